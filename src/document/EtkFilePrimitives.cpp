/*
 * Encodes and decodes the little-endian label-file format. A Reader cursor reads bytes, 32-bit
 * integers and length-prefixed UTF-16 strings in sequence. The get/put helpers reach fixed offsets
 * inside a block that is already sized, and the append helpers grow an output buffer. Every range
 * is checked, and any failure throws ParseError through fail, so callers unwind to wherever
 * ParseError is caught instead of testing return values.
 */
#include "document/EtkFilePrimitives.h"

#include "document/EtkDocument.h"
#include "language/Translation.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace marvolect::etkfile {

void fail(const QString& message)
{
    throw ParseError(message);
}

void require(bool condition, const QString& message)
{
    if (!condition)
        fail(message);
}

void failTruncated(qint64 position)
{
    fail(tx("Die Etikettendatei ist unvollständig (Byte %1).").arg(position));
}

QByteArrayView Reader::take(qint64 n)
{
    // The check runs before position moves, so a failed take leaves the cursor unchanged and
    // reports the offset where the read began.
    if (n < 0 || n > remaining())
        failTruncated(position);
    QByteArrayView view(data + position, n);
    position += n;
    return view;
}

// Reads relative to the current position without moving it.
QByteArrayView Reader::peek(qint64 offset, qint64 n) const
{
    // 64-bit sums: offset and n come from the file.
    if (offset < 0 || n < 0 || offset > size - position || n > size - position - offset)
        failTruncated(position + offset);
    return QByteArrayView(data + position + offset, n);
}

QString Reader::string()
{
    const qint64 start = position;
    const quint32 count = uint32();
    // Each unit takes two bytes, so with 10 bytes left at most 5 units fit. Dividing remaining()
    // avoids multiplying the file's count before it is checked. Resetting position makes the error
    // leave the cursor before the length field.
    if (qint64(count) > remaining() / 2) {
        position = start;
        fail(tx("Ungültige Textlänge in der Etikettendatei."));
    }
    // The string is allocated uninitialised and filled in place. The bytes come from take, which
    // has already bounds-checked them.
    QString text(qsizetype(count), Qt::Uninitialized);
    const QByteArrayView units = take(qint64(count) * 2);
    char16_t* dst = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < qsizetype(count); ++i)
        dst[i] = qFromLittleEndian<quint16>(units.data() + 2 * i);
    return text;
}

quint8 Reader::byte()
{
    return quint8(take(1)[0]);
}

qint32 Reader::int32()
{
    return qFromLittleEndian<qint32>(take(4).data());
}

quint32 Reader::uint32()
{
    return qFromLittleEndian<quint32>(take(4).data());
}

namespace {

void checkRange(qint64 blockSize, qint64 offset, qint64 n)
{
    // Block offsets are the program's own constants; a miss is a bug, but
    // it must not read out of bounds either.
    Q_ASSERT(offset >= 0 && offset + n <= blockSize);
    // This repeats the assertion as a real check, because Q_ASSERT compiles away in release
    // builds.
    if (offset < 0 || offset + n > blockSize)
        failTruncated(offset);
}

} // namespace

quint8 getByte(QByteArrayView block, qint64 offset)
{
    checkRange(block.size(), offset, 1);
    return quint8(block[offset]);
}

qint32 getInt(QByteArrayView block, qint64 offset)
{
    checkRange(block.size(), offset, 4);
    return qFromLittleEndian<qint32>(block.data() + offset);
}

quint32 getUInt(QByteArrayView block, qint64 offset)
{
    checkRange(block.size(), offset, 4);
    return qFromLittleEndian<quint32>(block.data() + offset);
}

double getRawDouble(QByteArrayView block, qint64 offset)
{
    checkRange(block.size(), offset, 8);
    const quint64 bits = qFromLittleEndian<quint64>(block.data() + offset);
    double value;
    // memcpy reinterprets the 64 bits as a double without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double readDouble(QByteArrayView block, qint64 offset)
{
    const double value = getRawDouble(block, offset);
    // Called for every stored double: translate only on failure.
    if (!(std::isfinite(value) && std::fabs(value) <= 99999.0))
        fail(tx("Ungültiger Maßwert in der Etikettendatei."));
    return value;
}

void putByte(QByteArray& block, qint64 offset, quint8 value)
{
    checkRange(block.size(), offset, 1);
    block[offset] = char(value);
}

void putInt(QByteArray& block, qint64 offset, qint32 value)
{
    checkRange(block.size(), offset, 4);
    qToLittleEndian<qint32>(value, block.data() + offset);
}

void putUInt(QByteArray& block, qint64 offset, quint32 value)
{
    checkRange(block.size(), offset, 4);
    qToLittleEndian<quint32>(value, block.data() + offset);
}

void putDouble(QByteArray& block, qint64 offset, double value)
{
    checkRange(block.size(), offset, 8);
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, block.data() + offset);
}

void appendByte(QByteArray& out, quint8 value)
{
    out.append(char(value));
}

void appendInt(QByteArray& out, qint32 value)
{
    char buffer[4];
    qToLittleEndian<qint32>(value, buffer);
    out.append(buffer, 4);
}

void appendUInt(QByteArray& out, quint32 value)
{
    char buffer[4];
    qToLittleEndian<quint32>(value, buffer);
    out.append(buffer, 4);
}

void appendDouble(QByteArray& out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char buffer[8];
    qToLittleEndian<quint64>(bits, buffer);
    out.append(buffer, 8);
}

void appendString(QByteArray& out, const QString& text)
{
    // The check happens before anything is appended, so out is unchanged when the text is too
    // long.
    if (text.size() > MaxStringUnits)
        fail(tx("Ein Text ist für das ETK-Format zu lang."));
    appendUInt(out, quint32(text.size()));
    const qsizetype start = out.size();
    // The buffer grows once, then each UTF-16 unit is written little-endian at start + 2i.
    out.resize(start + text.size() * 2);
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(units[i], out.data() + start + 2 * i);
}

void warn(EtkDocument& doc, const QString& message)
{
    // This forwards to addEtkWarning, which does the duplicate check.
    addEtkWarning(doc, message);
}

} // namespace marvolect::etkfile

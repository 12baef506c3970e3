#pragma once
// Byte-level primitives shared by the label-file readers and writers: the
// bounds-checked read cursor, the exception they fail with, the string
// encoding and the little-endian field helpers. Internal to the document
// subsystem.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace marvolect {

struct EtkDocument;

namespace etkfile {

// The one exception of the label-file code; holds the finished message.
class ParseError
{
public:
    explicit ParseError(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

[[noreturn]] void fail(const QString& message);
void require(bool condition, const QString& message);
[[noreturn]] void failTruncated(qint64 position);

// The writer's limit for one string, in UTF-16 units.
inline constexpr qint64 MaxStringUnits = 0x4000000;
// Largest label file, writer output and clipboard image.
inline constexpr qint64 MaxFileBytes = 134217728;

// A cursor over bytes it does not own; copies are independent cursors.
class Reader
{
public:
    Reader() = default;
    explicit Reader(QByteArrayView bytes) : data(bytes.data()), size(bytes.size()) {}

    const char* data = nullptr;
    qint64 size = 0;
    qint64 position = 0;

    qint64 remaining() const { return size - position; }
    bool atEnd() const { return position >= size; }

    // The next n bytes; a failed take leaves the position where it was.
    QByteArrayView take(qint64 n);
    QByteArrayView peek(qint64 offset, qint64 n) const;
    QString string();
    quint8 byte();
    qint32 int32();
    quint32 uint32();
};

// Fixed-offset access into a block whose size the caller has checked.
quint8 getByte(QByteArrayView block, qint64 offset);
qint32 getInt(QByteArrayView block, qint64 offset);
quint32 getUInt(QByteArrayView block, qint64 offset);
double getRawDouble(QByteArrayView block, qint64 offset);
// A stored measure: finite and within +-99999, else a ParseError.
double readDouble(QByteArrayView block, qint64 offset);

void putByte(QByteArray& block, qint64 offset, quint8 value);
void putInt(QByteArray& block, qint64 offset, qint32 value);
void putUInt(QByteArray& block, qint64 offset, quint32 value);
void putDouble(QByteArray& block, qint64 offset, double value);

void appendByte(QByteArray& out, quint8 value);
void appendInt(QByteArray& out, qint32 value);
void appendUInt(QByteArray& out, quint32 value);
void appendDouble(QByteArray& out, double value);
void appendString(QByteArray& out, const QString& text);

// Adds a warning once (exact, case-sensitive comparison).
void warn(EtkDocument& doc, const QString& message);

} // namespace etkfile
} // namespace marvolect

/*
 * Builds the bytes of EMF records. Record collects little-endian 32-bit fields after a type and a
 * zero size placeholder, and bytes() pads the record to four bytes and writes its real size.
 * header() lays out the 108-byte header record, with a reference device derived from the
 * units-per-millimetre ratio. Once the file is complete, patchHeader() overwrites the header's
 * byte, record and handle counts. dibHeader() and dibBits() together form a 32-bit bottom-up
 * bitmap with an alpha mask.
 */
#include "document/EmfRecords.h"

#include <QColor>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace marvolect::emf {

namespace {

constexpr quint32 EmfSignature = 0x464D4520;
constexpr qsizetype HeaderSize = 108;

void putU32(QByteArray& bytes, qsizetype offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

// The reference device: the ratio device units per millimetre of each axis
// as precisely as 32-bit fields allow.
void referenceDevice(double unitsPerMm, qint32& device, qint32& millimetres)
{
    // Non-finite or non-positive ratios fall back to 1. The millimetre count is as large as fits,
    // capped at 100000, so that device = perMm × millimetres stays within 2e9. For 10 units per
    // mm, 2e9/10 is capped to 100000 mm and device becomes 1000000. For 100000 units per mm,
    // millimetres is 20000 and device is 2e9.
    const double perMm = std::isfinite(unitsPerMm) && unitsPerMm > 0 ? unitsPerMm : 1;
    millimetres = qint32(std::clamp(std::floor(2e9 / std::max(perMm, 1.0)), 1.0, 100000.0));
    device = qint32(std::clamp(std::round(perMm * millimetres), 1.0, 2e9));
}

} // namespace

Record::Record(metafile::EmfRecord type)
{
    u32(quint32(type));
    u32(0);
}

Record& Record::u32(quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    m_bytes.append(bytes, 4);
    return *this;
}

Record& Record::color(const QColor& c)
{
    // Packs red into the lowest byte, then green and blue, and leaves the top byte zero; the
    // colour's alpha is dropped.
    return u32(quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16);
}

Record& Record::raw(const QByteArray& bytes)
{
    m_bytes.append(bytes);
    return *this;
}

QByteArray Record::bytes() const
{
    QByteArray out = m_bytes;
    // Pads to a multiple of four (13 bytes grow to 16) and only then writes that total over the
    // zero size the constructor put at offset 4; size() excludes this padding.
    out.append(QByteArray((4 - out.size() % 4) % 4, '\0'));
    putU32(out, 4, quint32(out.size()));
    return out;
}

Record header(const QRectF& bounds, const QSizeF& sizeMm)
{
    const double perMmX = bounds.width() / sizeMm.width();
    const double perMmY = bounds.height() / sizeMm.height();
    qint32 deviceX, deviceY, mmX, mmY;
    referenceDevice(perMmX, deviceX, mmX);
    referenceDevice(perMmY, deviceY, mmY);
    const auto hundredths = [](double v) { return qint32(std::clamp(std::round(v * 100), -2e9, 2e9)); };
    // The player takes the frame back with the reference device's ratio.
    const double px = double(deviceX) / mmX, py = double(deviceY) / mmY;
    const qint32 left = hundredths(bounds.left() / px), top = hundredths(bounds.top() / py);
    const QRect frame(QPoint(left, top),
                      QPoint(left + hundredths(sizeMm.width()), top + hundredths(sizeMm.height())));
    const auto device = [](double v) { return qint32(std::clamp(v, -2e9, 2e9)); };
    // The bounds box is in inclusive integer device units: the floor of left and top, and the ceil
    // of right and bottom minus one, so 0..1000 becomes 0..999.
    const QRect box(QPoint(device(std::floor(bounds.left())), device(std::floor(bounds.top()))),
                    QPoint(device(std::ceil(bounds.right()) - 1), device(std::ceil(bounds.bottom()) - 1)));
    Record r(metafile::EmfRecord::Header);
    r.rect(box).rect(frame).u32(EmfSignature).u32(0x10000);
    r.u32(0).u32(0).u32(0);       // bytes, records, handles (patched)
    r.u32(0).u32(0).u32(0);       // no description, no palette
    r.i32(deviceX).i32(deviceY).i32(mmX).i32(mmY);
    r.u32(0).u32(0).u32(0);       // no pixel format, no OpenGL
    // The reference size in micrometres, mm × 1000, capped so it stays within a signed 32-bit
    // field.
    r.i32(std::min<qint64>(qint64(mmX) * 1000, 2'000'000'000));
    r.i32(std::min<qint64>(qint64(mmY) * 1000, 2'000'000'000));
    Q_ASSERT(r.size() == HeaderSize);
    return r;
}

void patchHeader(QByteArray& file, quint32 records, quint16 handles)
{
    // Files shorter than a header are left alone. Offsets 48, 52 and 56 are the byte, record and
    // handle count fields that header() left at zero.
    if (file.size() < HeaderSize)
        return;
    putU32(file, 48, quint32(file.size()));
    putU32(file, 52, records);
    putU32(file, 56, handles);
}

QByteArray dibHeader(const QSize& size)
{
    QByteArray bytes(108, '\0');
    const auto at = [&](qsizetype offset, quint32 value) { putU32(bytes, offset, value); };
    at(0, 108);
    at(4, quint32(size.width()));
    at(8, quint32(size.height())); // positive: rows bottom-up
    qToLittleEndian<quint16>(1, bytes.data() + 12);  // planes
    qToLittleEndian<quint16>(32, bytes.data() + 14); // bits per pixel
    at(16, 3);                                       // BI_BITFIELDS
    at(20, quint32(qint64(size.width()) * size.height() * 4));
    at(40, 0x00FF0000);
    at(44, 0x0000FF00);
    at(48, 0x000000FF);
    at(52, 0xFF000000);
    at(56, 0x73524742); // sRGB
    return bytes;
}

QByteArray dibBits(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const qsizetype row = qsizetype(argb.width()) * 4;
    QByteArray bits(row * argb.height(), Qt::Uninitialized);
    for (int y = 0; y < argb.height(); ++y) {
        // Rows are written from the last scanline up, because the header's positive height
        // declares bottom-up order. Each ARGB32 pixel stored little-endian gives the blue, green,
        // red, alpha byte order that dibHeader's masks describe.
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(argb.height() - 1 - y));
        char* out = bits.data() + row * y;
        for (int x = 0; x < argb.width(); ++x)
            qToLittleEndian<quint32>(line[x], out + 4 * x);
    }
    return bits;
}

} // namespace marvolect::emf

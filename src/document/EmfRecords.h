#pragma once
// Encoding of the EMF records the writer emits (little-endian, each record a
// multiple of four bytes). Internal to the metafile code.

#include "document/MetafileRecordTypes_p.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSizeF>

namespace marvolect::emf {

// Combination modes of the clip records.
constexpr quint32 RgnAnd = 1;
constexpr quint32 RgnCopy = 5;
constexpr quint32 SrcCopy = 0x00CC0020;
constexpr quint32 SrcAnd = 0x008800C6;

// One record: type and size first, the size filled in by bytes().
class Record
{
public:
    explicit Record(metafile::EmfRecord type);
    Record& u32(quint32 value);
    Record& i32(qint32 value) { return u32(quint32(value)); }
    Record& point(const QPoint& p) { return i32(p.x()).i32(p.y()); }
    Record& rect(const QRect& r) { return i32(r.left()).i32(r.top()).i32(r.right()).i32(r.bottom()); }
    Record& color(const QColor& c);
    Record& raw(const QByteArray& bytes);
    qsizetype size() const { return m_bytes.size(); }
    QByteArray bytes() const;

private:
    QByteArray m_bytes;
};

// The header of a file covering `bounds` (device units) with the given
// millimetre size; the counts are patched by patchHeader once the file ends.
Record header(const QRectF& bounds, const QSizeF& sizeMm);
void patchHeader(QByteArray& file, quint32 records, quint16 handles);

// A 32-bit bottom-up DIB with alpha: the BITMAPV4 header and the pixel rows.
QByteArray dibHeader(const QSize& size);
QByteArray dibBits(const QImage& image);

} // namespace marvolect::emf

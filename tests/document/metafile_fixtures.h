/*
 * Builds EMF and WMF byte streams in memory for the metafile tests and replays them. Le appends
 * little-endian fields to a growing QByteArray, and every other builder writes through it. Emf and
 * Wmf collect records in their records buffer through add or rawRecord; only bytes() puts the
 * header in front (and by default the end record behind), so the header's size fields match
 * whatever was appended before that call. makeDib produces a DIB whose header and bits the bitmap
 * record builders embed. play reads bytes back through readMetafile and rasterOf at one pixel per
 * picture unit, and the colour and box helpers inspect that raster; richEmf and richWmf chain many
 * builders into one metafile each.
 */
#pragma once
// Builders for hand-made EMF and WMF bytes, record by record, and a few
// metafiles that exercise most record types (used by the feature tests and
// by the prefix and mutation runs).

#include "document/MetafilePicture.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstring>

namespace mvtest {

// Little-endian field writer.
struct Le
{
    // Fields are appended here in call order; nothing is removed or rewritten.
    QByteArray bytes;

    // Keeps only the low byte, so u8(0x1FF) writes 0xFF; every wider writer ends up here, low byte
    // first.
    Le& u8(quint32 v)
    {
        bytes.append(char(v & 0xFF));
        return *this;
    }
    // Low byte first: u16(0x1234) appends 0x34 then 0x12, and bits above 16 are dropped.
    Le& u16(quint32 v) { return u8(v).u8(v >> 8); }
    // Negative values go through their two's-complement low 16 bits, so i16(-1) writes FF FF and
    // i16(70000) wraps to 4464 (70000 − 65536).
    Le& i16(qint32 v) { return u16(quint32(v) & 0xFFFF); }
    // Two 16-bit halves, low half first, which gives the four bytes in little-endian order.
    Le& u32(quint32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Le& i32(qint32 v) { return u32(quint32(v)); }
    // Writes the raw IEEE bit pattern; memcpy copies the bits without numeric conversion, so
    // f32(1) writes 00 00 80 3F.
    Le& f32(float f)
    {
        quint32 v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    // Red, green, blue, then a zero byte, so Red writes FF 00 00 00; alpha is not stored.
    Le& color(const QColor& c) { return u8(c.red()).u8(c.green()).u8(c.blue()).u8(0); }
    // RECTL: left, top, right, bottom.
    Le& rectl(int left, int top, int right, int bottom) { return i32(left).i32(top).i32(right).i32(bottom); }
    Le& raw(const QByteArray& b)
    {
        bytes.append(b);
        return *this;
    }
    Le& zeros(int n)
    {
        bytes.append(QByteArray(n, '\0'));
        return *this;
    }
    // UTF-16 code units, each little-endian, with no terminator; callers add any padding or zeros
    // themselves.
    Le& utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    qsizetype size() const { return bytes.size(); }
    // Lets a builder chain be passed wherever a QByteArray is expected, as in add(type, Le()...).
    operator QByteArray() const { return bytes; }
};

// EMF record types used by the tests.
enum Emr : quint32 {
    EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14, EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
    EMR_CREATEPALETTE = 49, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57,
    EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70, EMR_FILLRGN = 71, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_ALPHABLEND = 114, EMR_GRADIENTFILL = 118,
};

// An EMF: the 88-byte header, the records, and EMR_EOF unless left out.
class Emf
{
public:
    // frame in hundredths of a millimetre; device and millimetre sizes of
    // the reference device (96 dpi by default).
    explicit Emf(QRect frame = QRect(QPoint(0, 0), QPoint(2540, 2540)), QRect bounds = QRect(QPoint(0, 0), QPoint(99, 99)),
                 QSize device = QSize(9600, 9600), QSize millimetres = QSize(2540, 2540))
        : frame(frame), bounds(bounds), device(device), millimetres(millimetres)
    {
    }

    // Both rectangles go into the header as QRect::right()/bottom(), which are inclusive; the
    // default frame spans 2540 hundredths of a millimetre, 25.4 mm, and 9600 device units per 2540
    // mm give 96 units per 25.4 mm.
    QRect frame, bounds;
    QSize device, millimetres;
    // Record bytes in order, without header or end record; bytes() adds those.
    QByteArray records;
    // Counts records added through add only; rawRecord leaves it alone. The header writes count +
    // 2.
    int count = 0;

    // Appends a record: type, size, then the parameters padded to 4 bytes.
    Emf& add(quint32 type, const QByteArray& params = {})
    {
        // Pads a copy to a multiple of 4: 5 parameter bytes become 8, and the size field is 8 + 8
        // = 16, counting the type and size words.
        QByteArray p = params;
        while (p.size() % 4)
            p.append('\0');
        records.append(Le().u32(type).u32(quint32(8 + p.size())).raw(p).bytes);
        ++count;
        return *this;
    }
    // Raw bytes in the record stream (for malformed records).
    Emf& rawRecord(const QByteArray& bytes)
    {
        records.append(bytes);
        return *this;
    }

    // Writes the fixed 88 bytes: type 1 and size 88 (8), bounds and frame (32), signature,
    // version, total size and record count (16), two 16-bit fields (4), three zero words (12), and
    // the device and millimetre sizes (16). total must already include these 88 bytes.
    QByteArray header(qint64 total) const
    {
        Le h;
        h.u32(1).u32(88);
        h.rectl(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
        h.rectl(frame.left(), frame.top(), frame.right(), frame.bottom());
        // The signature lands at byte offset 40 (8 + 32), which is where the writer test looks for
        // it.
        h.u32(0x464D4520).u32(0x10000).u32(quint32(total)).u32(quint32(count + 2)).u16(16).u16(0);
        h.u32(0).u32(0).u32(0);
        h.i32(device.width()).i32(device.height()).i32(millimetres.width()).i32(millimetres.height());
        return h;
    }

    QByteArray bytes(bool eof = true) const
    {
        QByteArray body = records;
        // With eof false the stream ends right after the last added or raw record.
        if (eof)
            body.append(Le().u32(EMR_EOF).u32(20).u32(0).u32(16).u32(20).bytes);
        // Built after the body so the total is known: with no records and the end record that is
        // 88 + 20 = 108 bytes.
        const QByteArray head = header(88 + body.size());
        return head + body;
    }

    // --- record helpers -----------------------------------------------------

    Emf& rectangle(int l, int t, int r, int b) { return add(EMR_RECTANGLE, Le().rectl(l, t, r, b)); }
    Emf& ellipse(int l, int t, int r, int b) { return add(EMR_ELLIPSE, Le().rectl(l, t, r, b)); }
    Emf& pen(quint32 index, quint32 style, int width, const QColor& c)
    {
        return add(EMR_CREATEPEN, Le().u32(index).u32(style).i32(width).i32(0).color(c));
    }
    Emf& brush(quint32 index, quint32 style, const QColor& c, quint32 hatch = 0)
    {
        return add(EMR_CREATEBRUSHINDIRECT, Le().u32(index).u32(style).color(c).u32(hatch));
    }
    // Creates the brush with style 0 and selects it at once, so shapes added after it use that
    // index.
    Emf& solidBrush(quint32 index, const QColor& c) { return brush(index, 0, c).select(index); }
    Emf& select(quint32 index) { return add(EMR_SELECTOBJECT, Le().u32(index)); }
    Emf& nullPen() { return select(0x80000008); }
    Emf& pair(quint32 type, int a, int b) { return add(type, Le().i32(a).i32(b)); }
    Emf& value(quint32 type, quint32 v) { return add(type, Le().u32(v)); }
    // Polygon-like records with 32-bit points (bounds RECTL left zero).
    Emf& points(quint32 type, const QList<QPoint>& pts)
    {
        // A zeroed 16-byte bounds and the count, then 32-bit x, y pairs; three points give 16 + 4
        // + 24 = 44 parameter bytes.
        Le p;
        p.rectl(0, 0, 0, 0).u32(quint32(pts.size()));
        for (const QPoint& q : pts)
            p.i32(q.x()).i32(q.y());
        return add(type, p);
    }
    // Same layout with 16-bit coordinates, which wrap outside −32768..32767 through i16.
    Emf& points16(quint32 type, const QList<QPoint>& pts)
    {
        Le p;
        p.rectl(0, 0, 0, 0).u32(quint32(pts.size()));
        for (const QPoint& q : pts)
            p.i16(q.x()).i16(q.y());
        return add(type, p);
    }
    // The box is written with exclusive right and bottom, left + width: QRect(40, 40, 20, 20)
    // becomes 40, 40, 60, 60, where QRect::right() would give 59. start and end follow as two
    // 32-bit points.
    Emf& arc(quint32 type, QRect box, QPoint start, QPoint end)
    {
        return add(type, Le()
                             .rectl(box.left(), box.top(), box.left() + box.width(), box.top() + box.height())
                             .i32(start.x())
                             .i32(start.y())
                             .i32(end.x())
                             .i32(end.y()));
    }
    // RGNDATA with the given rectangles (right and bottom exclusive).
    static QByteArray region(const QList<QRect>& rects)
    {
        // A 32-byte header (size 32, type 1, rectangle count, 16 bytes per rectangle, zero
        // bounds), then one exclusive RECTL per rectangle; two rectangles give 32 + 32 = 64 bytes.
        Le r;
        r.u32(32).u32(1).u32(quint32(rects.size())).u32(quint32(16 * rects.size())).rectl(0, 0, 0, 0);
        for (const QRect& q : rects)
            r.rectl(q.left(), q.top(), q.left() + q.width(), q.top() + q.height());
        return r;
    }
    Emf& clipRegion(const QList<QRect>& rects, quint32 mode)
    {
        const QByteArray rgn = region(rects);
        // Parameters are the region's byte size, the mode, then the region itself.
        return add(EMR_EXTSELECTCLIPRGN, Le().u32(quint32(rgn.size())).u32(mode).raw(rgn));
    }
    Emf& font(quint32 index, int height, const QString& face = QStringLiteral("Liberation Sans"),
              int weight = 400, int escapement = 0)
    {
        // Height, width 0, escapement written twice, weight, then eight zero bytes, then a 32-unit
        // UTF-16 face field.
        Le f;
        f.u32(index).i32(height).i32(0).i32(escapement).i32(escapement).i32(weight);
        f.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
        // Cut to 31 characters so at least one zero unit ends the name: "Liberation Sans" has 15,
        // followed by 2 × 17 = 34 zero bytes, filling 64.
        QString name = face.left(31);
        f.utf16(name).zeros(2 * (32 - name.size()));
        return add(EMR_EXTCREATEFONTINDIRECTW, f);
    }
    // EMR_EXTTEXTOUTW with the text after the fixed part and an optional
    // spacing array after the text.
    Emf& text(QPoint reference, const QString& s, const QList<int>& dx = {}, quint32 options = 0,
              QRect rect = QRect(), bool ansi = false)
    {
        Le p;
        // Fixed part: a zeroed bounds, then 1 and two scale floats of 1.
        p.rectl(0, 0, 0, 0).u32(1).f32(1).f32(1);
        // Offsets count from the record start: 8 bytes of type and size, 28 of the fixed part
        // above, and 40 for reference, length, string offset, options, rectangle and spacing
        // offset, 8 + 28 + 40 = 76.
        const quint32 offString = 76;
        // "Ab" in UTF-16 is 4 bytes, already a multiple of 4, so the spacing array starts at 80;
        // ANSI "xyz" is 3 bytes, padded to 4. An empty dx leaves the spacing offset 0.
        const int textBytes = ansi ? s.size() : 2 * s.size();
        const int padded = (textBytes + 3) / 4 * 4;
        const quint32 offDx = dx.isEmpty() ? 0 : offString + padded;
        // The length field counts characters, not bytes.
        p.i32(reference.x()).i32(reference.y()).u32(quint32(s.size())).u32(offString).u32(options);
        // A null rectangle writes zeros; any other uses exclusive right and bottom as in arc.
        if (rect.isNull())
            p.rectl(0, 0, 0, 0);
        else
            p.rectl(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
        p.u32(offDx);
        if (ansi)
            p.raw(s.toLatin1());
        else
            p.utf16(s);
        p.zeros(padded - textBytes);
        for (int d : dx) {
            p.i32(d);
            // With option bit 0x2000 set, each spacing value is followed by a zero, doubling the
            // array.
            if (options & 0x2000)
                p.i32(0);
        }
        // The ansi flag picks both the string encoding above and the record type, so the two
        // always agree.
        return add(ansi ? EMR_EXTTEXTOUTA : EMR_EXTTEXTOUTW, p);
    }
};

// A WMF, raw or with the placeable header: records and META_EOF.
class Wmf
{
public:
    // placeable puts a 22-byte header in front; box and unitsPerInch go only into that header, so
    // with placeable false they are not written.
    explicit Wmf(bool placeable = true, QRect box = QRect(0, 0, 100, 100), quint16 unitsPerInch = 96)
        : placeable(placeable), box(box), unitsPerInch(unitsPerInch)
    {
    }

    bool placeable;
    QRect box;
    quint16 unitsPerInch;
    QByteArray records;

    // Appends a record: size in words, function, parameters padded to 2.
    Wmf& add(quint16 function, const QByteArray& params = {})
    {
        // Pads to even length: 3 parameter bytes become 4, and the size field is (6 + 4) / 2 = 5
        // words, counting the 4-byte size and the 2-byte function.
        QByteArray p = params;
        if (p.size() % 2)
            p.append('\0');
        records.append(Le().u32(quint32((6 + p.size()) / 2)).u16(function).raw(p).bytes);
        return *this;
    }
    Wmf& rawRecord(const QByteArray& bytes)
    {
        records.append(bytes);
        return *this;
    }

    QByteArray bytes(bool eof = true) const
    {
        QByteArray body = records;
        // The end record is 3 words: size 3 and function 0, with no parameters.
        if (eof)
            body.append(Le().u32(3).u16(0).bytes);
        Le h;
        if (placeable) {
            Le p;
            // A 32-bit key, a zero 16-bit field, the box with exclusive right and bottom, units
            // per inch and a zero 32-bit field: 20 bytes in all.
            p.u32(0x9AC6CDD7).u16(0);
            p.i16(box.left()).i16(box.top()).i16(box.left() + box.width()).i16(box.top() + box.height());
            p.u16(unitsPerInch).u32(0);
            // The checksum is the XOR of those ten little-endian 16-bit words, appended as bytes
            // 21 and 22.
            quint16 sum = 0;
            for (int i = 0; i < 20; i += 2)
                sum ^= quint16(uchar(p.bytes[i]) | uchar(p.bytes[i + 1]) << 8);
            p.u16(sum);
            h.raw(p);
        }
        // An 18-byte (9-word) header whose size field counts header plus records in words: an
        // empty metafile with its 6-byte end record gives (18 + 6) / 2 = 12.
        h.u16(1).u16(9).u16(0x0300).u32(quint32((18 + body.size()) / 2)).u16(8).u32(64).u16(0);
        return h.bytes + body;
    }

    // --- record helpers (points are stored y first) -------------------------

    Wmf& yx(quint16 function, int x, int y) { return add(function, Le().i16(y).i16(x)); }
    Wmf& windowOrg(int x, int y) { return yx(0x020B, x, y); }
    // Both go through yx, so windowExt(400, 200) writes 200 before 400.
    Wmf& windowExt(int x, int y) { return yx(0x020C, x, y); }
    // rect16 order: bottom, right, top, left.
    static Le rect16(int l, int t, int r, int b) { return Le().i16(b).i16(r).i16(t).i16(l); }
    Wmf& rectangle(int l, int t, int r, int b) { return add(0x041B, rect16(l, t, r, b)); }
    Wmf& ellipse(int l, int t, int r, int b) { return add(0x0418, rect16(l, t, r, b)); }
    // Style, width, a zero, then the colour.
    Wmf& pen(quint16 style, int width, const QColor& c)
    {
        return add(0x02FA, Le().u16(style).i16(width).i16(0).color(c));
    }
    Wmf& brush(quint16 style, const QColor& c, quint16 hatch = 0)
    {
        return add(0x02FC, Le().u16(style).color(c).u16(hatch));
    }
    Wmf& select(quint16 index) { return add(0x012D, Le().u16(index)); }
    Wmf& remove(quint16 index) { return add(0x01F0, Le().u16(index)); }
    Wmf& font(int height, const QByteArray& face = "Liberation Sans", int weight = 400)
    {
        Le f;
        // Height, three zero 16-bit fields, weight, eight zero bytes, then the face bytes and a
        // zero terminator; add pads the result to even length.
        f.i16(height).i16(0).i16(0).i16(0).i16(weight).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
        f.raw(face).u8(0);
        return add(0x02FB, f);
    }
    Wmf& polygon(quint16 function, const QList<QPoint>& pts)
    {
        Le p;
        // Count, then x before y, unlike the yx helpers.
        p.i16(int(pts.size()));
        for (const QPoint& q : pts)
            p.i16(q.x()).i16(q.y());
        return add(function, p);
    }
};

// A bottom-up BITMAPINFOHEADER DIB with a colour table (bit count 1, 4 or 8)
// or without (24); rows are given top row first as palette indexes or RGB.
struct Dib
{
    QByteArray header; // BITMAPINFOHEADER and colour table
    QByteArray bits;
    // Header and colour table directly followed by the bits, the form richWmf embeds in its bitmap
    // records.
    QByteArray packed() const { return header + bits; }
};

// Rows are given top first and written bottom up; a negative clrUsed takes the palette size, any
// other value is written unchanged.
inline Dib makeDib(int width, const QList<QList<quint32>>& rowsTopFirst, int bitCount,
                   const QList<QColor>& palette = {}, qint64 clrUsed = -1)
{
    if (clrUsed < 0)
        clrUsed = palette.size();
    const int height = int(rowsTopFirst.size());
    Dib dib;
    Le h;
    // A 40-byte header with positive height (bottom-up rows), 1 plane, compression 0, image size
    // 0, 2835 in both resolution fields, clrUsed and 0 important colours.
    h.u32(40).i32(width).i32(height).u16(1).u16(bitCount).u32(0).u32(0).i32(2835).i32(2835).u32(quint32(clrUsed)).u32(0);
    // Palette entries are stored blue, green, red, zero, the reverse of Le::color.
    for (const QColor& c : palette)
        h.u8(c.blue()).u8(c.green()).u8(c.red()).u8(0);
    dib.header = h;
    // Rows pad to 4 bytes: width 2 at 8 bits gives (16 + 31) / 32 × 4 = 4, at 24 bits (48 + 31) /
    // 32 × 4 = 8.
    const int stride = (width * bitCount + 31) / 32 * 4;
    // Starts from the last given row so the bottom row comes first, matching the positive height.
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            // Each row must hold at least width entries; they are indexed directly.
            const quint32 v = rowsTopFirst[y][x];
            if (bitCount == 24) {
                // Low byte first, so 0xFF0000 is stored 00 00 FF and 0x00FF00 as 00 FF 00.
                row[3 * x] = char(v & 0xFF);
                row[3 * x + 1] = char((v >> 8) & 0xFF);
                row[3 * x + 2] = char((v >> 16) & 0xFF);
            } else if (bitCount == 8) {
                row[x] = char(v);
            } else if (bitCount == 4) {
                // Even x fills the high nibble, odd x the low one: indexes 1, 2 give 0x12. Values
                // are not masked, so they must fit in 4 bits.
                row[x / 2] = char(row[x / 2] | (v << (x % 2 ? 0 : 4)));
            } else if (bitCount == 1) {
                // x = 0 lands in bit 7: pixels 1, 0, 1 give 0xA0.
                row[x / 8] = char(row[x / 8] | (v << (7 - x % 8)));
            }
        }
        dib.bits.append(row);
    }
    return dib;
}

// EMR_STRETCHDIBITS drawing the DIB into the destination.
inline QByteArray stretchDibits(QRect destination, const Dib& dib, QRect source, quint32 rop = 0x00CC0020)
{
    // 80 is 8 bytes of type and size plus 72 fixed parameter bytes: bounds 16, destination origin
    // 8, source rectangle 16, four offset and size fields 16, usage and operation 8, destination
    // size 8.
    const quint32 offBmi = 80;
    // The bits start right after the header and colour table.
    const quint32 offBits = offBmi + quint32(dib.header.size());
    Le p;
    p.rectl(0, 0, 0, 0).i32(destination.x()).i32(destination.y());
    p.i32(source.x()).i32(source.y()).i32(source.width()).i32(source.height());
    p.u32(offBmi).u32(quint32(dib.header.size())).u32(offBits).u32(quint32(dib.bits.size()));
    p.u32(0).u32(rop).i32(destination.width()).i32(destination.height());
    p.raw(dib.header).raw(dib.bits);
    return p;
}

// EMR_BITBLT; without a DIB it fills its destination.
inline QByteArray bitBlt(QRect destination, quint32 rop, const Dib* dib = nullptr, QPoint source = {})
{
    Le p;
    p.rectl(0, 0, 0, 0).i32(destination.x()).i32(destination.y()).i32(destination.width()).i32(destination.height());
    p.u32(rop).i32(source.x()).i32(source.y());
    p.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0xFFFFFF).u32(0); // xformSrc, bkColor, usage
    // 100 is 8 bytes of type and size plus 92 fixed parameter bytes: bounds, destination,
    // operation, source origin, the six-float transform, background colour, usage and the four
    // offset and size fields.
    const quint32 offBmi = 100;
    if (dib) {
        p.u32(offBmi).u32(quint32(dib->header.size())).u32(offBmi + quint32(dib->header.size()));
        p.u32(quint32(dib->bits.size()));
        p.raw(dib->header).raw(dib->bits);
    } else {
        // Without a DIB the offsets and sizes stay zero and no bitmap follows.
        p.u32(0).u32(0).u32(0).u32(0);
    }
    return p;
}

// Full-intensity colours shared by the fixtures and the tests; near() compares rasters against
// them.
inline const QColor Red(255, 0, 0), Green(0, 255, 0), Blue(0, 0, 255), Black(0, 0, 0), White(255, 255, 255);

// Rasterised at one image pixel per picture unit.
inline QImage rasterOf(const marvolect::MetafilePicture& picture)
{
    // The raster size is the picture bounds rounded to whole pixels, so a width of 99.6 becomes
    // 100.
    return marvolect::rasterizeMetafile(
        picture, QSize(qRound(picture.bounds.width()), qRound(picture.bounds.height())));
}

// The colour at picture coordinates (x, y) of a 1:1 raster.
inline QColor pixelAt(const QImage& image, const marvolect::MetafilePicture& picture, double x, double y)
{
    // Shifts by the bounds origin and truncates with int(): with bounds at x = 10, x = 15.9 reads
    // column 5.
    return image.pixelColor(int(x - picture.bounds.x()), int(y - picture.bounds.y()));
}

// A replayed metafile and its 1:1 raster (both empty when there is no
// picture).
struct Played
{
    // Left default-constructed when readMetafile gives nothing; image then stays a null QImage.
    marvolect::MetafilePicture picture;
    QImage image;
    QColor at(double x, double y) const { return pixelAt(image, picture, x, y); }
    bool empty(double x, double y) const { return at(x, y).alpha() == 0; }
};

inline Played play(const QByteArray& bytes)
{
    Played played;
    // Only a present result is copied and rasterised; otherwise both members keep their defaults.
    if (const auto picture = marvolect::readMetafile(bytes)) {
        played.picture = *picture;
        played.image = rasterOf(*picture);
    }
    return played;
}

inline Played play(const Emf& emf)
{
    // Uses the default bytes(), so the end record is included.
    return play(emf.bytes());
}

// Within a pixel or two of the expected rectangle (antialiased edges).
inline bool closeTo(const QRect& actual, const QRect& expected, int tolerance = 1)
{
    // Compares all four edges using QRect's inclusive right and bottom; each may differ by up to
    // tolerance.
    return std::abs(actual.left() - expected.left()) <= tolerance
           && std::abs(actual.top() - expected.top()) <= tolerance
           && std::abs(actual.right() - expected.right()) <= tolerance
           && std::abs(actual.bottom() - expected.bottom()) <= tolerance;
}

// Points alternating between the left and right edges of a 96-unit square:
// a polygon of them crosses itself at nearly every edge.
inline QList<QPoint> crossingPoints(int count)
{
    QList<QPoint> points;
    for (int i = 0; i < count; ++i)
        points.append(i % 2 ? QPoint(0, i % 96) : QPoint(96, (i * 7) % 96));
    return points;
}

// Whether a colour is that colour, opaque, within a small tolerance.
inline bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    // Alpha above 250 is required first, so a half-transparent edge pixel fails however close its
    // colour is.
    return a.alpha() > 250 && std::abs(a.red() - b.red()) <= tolerance
           && std::abs(a.green() - b.green()) <= tolerance && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The bounding box of pixels that are not transparent.
inline QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                box |= QRect(x, y, 1, 1);
    return box;
}

// --- metafiles that exercise most record types ------------------------------

inline QByteArray richEmf()
{
    // One EMF that runs state, shape, path, clip, text, bitmap and transform records through a
    // single stream, ending with the default end record.
    Emf e;
    // dib8 is 2 × 2 with a two-entry palette; dib24 is 2 × 2 with direct colours.
    const Dib dib8 = makeDib(2, {{0, 1}, {1, 0}}, 8, {Red, Blue});
    const Dib dib24 = makeDib(2, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, 24);
    e.add(EMR_SETBKMODE, Le().u32(1));
    // Object indexes used below: brush 1, pen 2, font 3, pattern brush 4, extended pen 5, each
    // selected by that number.
    e.solidBrush(1, Green).pen(2, 0, 3, Blue).select(2).rectangle(5, 5, 30, 30);
    // The ellipse is the only shape between SAVEDC and the RESTOREDC of −1, after the map mode,
    // extent and scaling records.
    e.add(EMR_SAVEDC).pair(EMR_SETMAPMODE, 8, 0).pair(EMR_SETWINDOWEXTEX, 200, 200).pair(EMR_SETVIEWPORTEXTEX, 100, 100);
    e.add(EMR_SCALEVIEWPORTEXTEX, Le().i32(1).i32(1).i32(1).i32(1));
    e.ellipse(10, 10, 60, 60).add(EMR_RESTOREDC, Le().i32(-1));
    // The arc direction is set before all four arc records.
    e.value(EMR_SETARCDIRECTION, 2).arc(EMR_PIE, QRect(40, 40, 20, 20), QPoint(60, 50), QPoint(50, 40));
    e.arc(EMR_CHORD, QRect(60, 10, 20, 20), QPoint(80, 20), QPoint(70, 10));
    e.arc(EMR_ARC, QRect(60, 60, 20, 20), QPoint(80, 70), QPoint(70, 60));
    e.arc(EMR_ARCTO, QRect(10, 60, 20, 20), QPoint(30, 70), QPoint(20, 60));
    e.points(EMR_POLYGON, {{1, 1}, {20, 1}, {10, 20}}).points16(EMR_POLYLINE16, {{0, 90}, {90, 90}, {90, 0}});
    e.points(EMR_POLYBEZIER, {{0, 0}, {10, 30}, {30, 10}, {40, 40}}).pair(EMR_MOVETOEX, 5, 5);
    e.points16(EMR_POLYBEZIERTO16, {{10, 0}, {20, 10}, {30, 30}}).points(EMR_POLYLINETO, {{50, 5}, {55, 9}});
    // Two polygons, 6 points in all, 3 each, then their 32-bit coordinates.
    e.add(EMR_POLYPOLYGON, Le().rectl(0, 0, 0, 0).u32(2).u32(6).u32(3).u32(3)
                               .i32(70).i32(70).i32(90).i32(70).i32(80).i32(90)
                               .i32(70).i32(95).i32(90).i32(95).i32(80).i32(99));
    // One polyline of 2 points with 16-bit coordinates.
    e.add(EMR_POLYPOLYLINE16, Le().rectl(0, 0, 0, 0).u32(1).u32(2).u32(2).i16(0).i16(0).i16(99).i16(99));
    // A closed triangle path that is stroked and filled, then a rectangle path selected as a clip
    // with mode 5.
    e.add(EMR_BEGINPATH).pair(EMR_MOVETOEX, 20, 20).pair(EMR_LINETO, 40, 20).pair(EMR_LINETO, 30, 40);
    e.add(EMR_CLOSEFIGURE).add(EMR_ENDPATH).add(EMR_STROKEANDFILLPATH);
    e.add(EMR_BEGINPATH).rectangle(0, 0, 50, 50).add(EMR_ENDPATH).value(EMR_SELECTCLIPPATH, 5);
    e.add(EMR_INTERSECTCLIPRECT, Le().rectl(5, 5, 95, 95)).add(EMR_EXCLUDECLIPRECT, Le().rectl(40, 40, 45, 45));
    e.clipRegion({QRect(0, 0, 60, 60), QRect(30, 30, 60, 60)}, 2);
    // Bounds, the region's byte size, brush index 1, then the region; the region is built twice so
    // the size field matches the bytes.
    e.add(EMR_FILLRGN, Le().rectl(0, 0, 0, 0).u32(quint32(Emf::region({QRect(1, 1, 5, 5)}).size())).u32(1)
                           .raw(Emf::region({QRect(1, 1, 5, 5)})));
    // Font 3 of height −12, then UTF-16 text with a spacing array and rectangle, and ANSI text
    // with neither.
    e.font(3, -12).select(3).value(EMR_SETTEXTALIGN, 6 | 24).add(EMR_SETTEXTCOLOR, Le().color(Red));
    e.text(QPoint(50, 50), QStringLiteral("Ab"), {7, 7}, 2 | 4, QRect(30, 30, 40, 30));
    e.text(QPoint(20, 80), QStringLiteral("xyz"), {}, 0, QRect(), true);
    e.add(EMR_STRETCHDIBITS, stretchDibits(QRect(70, 70, 20, 20), dib8, QRect(0, 0, 2, 2)));
    e.add(EMR_BITBLT, bitBlt(QRect(0, 90, 10, 10), 0x008800C6, &dib24));
    e.add(EMR_BITBLT, bitBlt(QRect(90, 0, 10, 10), 0x00F00021));
    // Index 4, usage 0, then offsets from the record start: 8 + 24 = 32 for the header, 32 plus
    // its size for the bits.
    e.add(EMR_CREATEDIBPATTERNBRUSHPT, Le().u32(4).u32(0).u32(32).u32(quint32(dib8.header.size())).u32(32 + quint32(dib8.header.size()))
                                           .u32(quint32(dib8.bits.size())).raw(dib8.header).raw(dib8.bits));
    e.select(4).rectangle(60, 60, 80, 80);
    // Index 5, four zero offset and size fields, then style, width 4, brush style 0, Red, a zero
    // hatch and zero style entries.
    e.add(EMR_EXTCREATEPEN, Le().u32(5).u32(0).u32(0).u32(0).u32(0).u32(0x10000 | 0x2201).u32(4).u32(0).color(Red).u32(0).u32(0));
    e.select(5).points(EMR_POLYLINE, {{0, 50}, {100, 50}});
    // The sheared world transform with translation 5, 5 is set just before one rectangle; the
    // modify record then carries an identity matrix and mode 1.
    e.add(EMR_SETWORLDTRANSFORM, Le().f32(1).f32(0.2f).f32(0).f32(1).f32(5).f32(5)).rectangle(10, 10, 20, 20);
    e.add(EMR_MODIFYWORLDTRANSFORM, Le().f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(1));
    // ANGLEARC carries no parameters, only its 8-byte type and size, and the comment has a zero
    // data length.
    e.add(EMR_DELETEOBJECT, Le().u32(5)).add(EMR_ANGLEARC).add(EMR_GDICOMMENT, Le().u32(0));
    return e.bytes();
}

inline QByteArray richWmf(bool placeable)
{
    // Placeable box 200 × 100 at 1440 units per inch, while the window set below spans 400 × 200
    // units.
    Wmf w(placeable, QRect(0, 0, 200, 100), 1440);
    const Dib dib = makeDib(2, {{0, 1}, {1, 0}}, 8, {Red, Blue});
    w.windowOrg(0, 0).windowExt(400, 200);
    // Objects are selected by table index in creation order: 0 for the brush, 1 for the pen, 2 for
    // the font and 3 for the pattern brush; remove(1) later deletes the pen.
    w.add(0x0102, Le().u16(1)).brush(0, Green).select(0).pen(0, 2, Blue).select(1);
    w.rectangle(10, 10, 100, 100).ellipse(120, 10, 200, 100).add(0x001E);
    // These raw-number records put their coordinate words before a box written in rect16's bottom,
    // right, top, left order.
    w.add(0x061C, Le().i16(10).i16(10).raw(Wmf::rect16(220, 10, 300, 100)));
    w.add(0x0817, Le().i16(10).i16(320).i16(50).i16(360).raw(Wmf::rect16(310, 10, 390, 90)));
    w.add(0x081A, Le().i16(110).i16(50).i16(150).i16(90).raw(Wmf::rect16(10, 110, 90, 190)));
    w.add(0x0830, Le().i16(110).i16(150).i16(150).i16(190).raw(Wmf::rect16(110, 110, 190, 190)));
    w.add(0x0127, Le().i16(-1));
    w.polygon(0x0324, {{200, 110}, {300, 110}, {250, 190}}).polygon(0x0325, {{0, 0}, {399, 199}});
    // Two polygons of 3 points each, given as count, the two sizes, then six x, y pairs.
    w.add(0x0538, Le().i16(2).i16(3).i16(3).i16(300).i16(110).i16(390).i16(110).i16(350).i16(150)
                      .i16(300).i16(160).i16(390).i16(160).i16(350).i16(199));
    w.yx(0x0214, 0, 100).yx(0x0213, 400, 100);
    w.add(0x0416, Wmf::rect16(5, 5, 395, 195)).add(0x0415, Wmf::rect16(100, 50, 120, 60));
    w.font(-20).select(2).add(0x012E, Le().u16(24)).add(0x0209, Le().color(Red));
    // A 3-character string padded with a zero to even length, then two coordinates.
    w.add(0x0521, Le().i16(3).raw("abc").u8(0).i16(30).i16(20));
    w.add(0x0A32, Le().i16(60).i16(40).i16(2).u16(2).i16(30).i16(30).i16(90).i16(70).raw("Hi").i16(8).i16(8));
    // The bitmap records carry dib.packed() after their fixed words; the second 0x0940 record has
    // no bitmap and ends after its coordinates.
    w.add(0x0F43, Le().u32(0x00CC0020).u16(0).i16(2).i16(2).i16(0).i16(0).i16(40).i16(40).i16(150).i16(340).raw(dib.packed()));
    w.add(0x0B41, Le().u32(0x00CC0020).i16(2).i16(2).i16(0).i16(0).i16(20).i16(20).i16(10).i16(10).raw(dib.packed()));
    w.add(0x0940, Le().u32(0x00CC0020).i16(0).i16(0).i16(2).i16(2).i16(170).i16(10).raw(dib.packed()));
    w.add(0x0940, Le().u32(0x00CC0020).u16(0).i16(0).i16(0).i16(5).i16(5).i16(0).i16(0));
    w.add(0x061D, Le().u32(0x00000042).i16(5).i16(5).i16(190).i16(390));
    // Creates object 3 from the packed DIB, selects it and fills a rectangle with it.
    w.add(0x0142, Le().u16(3).u16(0).raw(dib.packed())).select(3).rectangle(0, 150, 30, 199);
    // Records with no or one parameter word, before the end record that bytes() appends.
    w.add(0x01F9).add(0x00F7).add(0x06FF).remove(1).add(0x0105, Le().u16(1)).add(0x0626, Le().u16(0));
    w.add(0x0103, Le().i16(7)).add(0x0410, Le().i16(1).i16(1).i16(1).i16(1)).add(0x020F, Le().i16(0).i16(0));
    return w.bytes();
}

} // namespace mvtest

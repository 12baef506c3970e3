// The WMF replay: the placeable and metafile headers, the window scan for
// metafiles without a box, the record loop and one case per record
// function, each handed to the player's state and drawing operations.

#include "document/MetafilePicture_p.h"

#include <set>

namespace marvolect::metafile {

namespace {

// Calls handle(record, function, size in bytes) for each record from first
// on, until a malformed record header (Malformed) or until handle returns
// false (Finished).
template <typename Handle>
LoopEnd walkWmf(const Bytes& file, qint64 first, Handle handle)
{
    // A record starts with its size in 16-bit words as a 32-bit value and then its 16-bit
    // function, so at least 6 bytes must be left to read a header. Fewer trailing bytes end the
    // loop as Finished rather than Malformed.
    qint64 o = first;
    while (file.size - o >= 6) {
        // The copy is rebased on the record, so each field is read at an offset from the record's
        // own start: the size is at 0 and the function at 4.
        Bytes r = file;
        r.base = o;
        const qint64 words = r.u32(0);
        const auto function = WmfRecord(r.u16(4));
        // A size below 3 words cannot even cover the 6-byte header, and a size of 0 would leave o
        // where it is and loop forever. For example, with 10 bytes left, a record claiming 6 words
        // (12 bytes) runs past the end and is Malformed.
        if (words < 3 || 2 * words > file.size - o)
            return LoopEnd::Malformed;
        if (!handle(r, function, 2 * words))
            return LoopEnd::Finished;
        o += 2 * words;
    }
    return LoopEnd::Finished;
}

// Replays one metafile's records onto a Player and keeps the GDI object table that the create,
// select and delete records index into.
class WmfReplay
{
public:
    WmfReplay(Player& player, const Bytes& file) : p(player), file(file) {}

    Player& p;
    Bytes file;
    // Slots are indexed as the file numbers its objects. A deleted object leaves a default
    // GdiObject in its slot, so the indexes of the objects after it stay put.
    QList<GdiObject> objects;
    // The indexes of the empty slots, so that a create record finds the
    // first one without walking a table that may have grown huge.
    std::set<qsizetype> freeSlots;

    // The point list, charged before it is read.
    QPolygonF points(const Bytes& r, qint64 offset, int count) const
    {
        // Each point takes 4 bytes, two 16-bit values. The charge is asked only for a positive
        // count whose bytes lie inside the record. A refused charge yields an empty polygon, so
        // nothing is drawn for it.
        if (count > 0 && r.fits(offset, 4 * qint64(count)) && !p.chargeElements(count, PointCost))
            return {};
        return wmfPoints(r, offset, count);
    }

    void create(const GdiObject& object)
    {
        // The set is ordered, so begin() is the lowest free index. For example, with objects 0..3,
        // deleting 3 and then 1 gives {1, 3}. The next create fills 1, the one after fills 3, and
        // only then does the table grow to 4.
        if (freeSlots.empty()) {
            objects.append(object);
            return;
        }
        objects[*freeSlots.begin()] = object;
        freeSlots.erase(freeSlots.begin());
    }

    // The record from offset to its end, empty when offset is not inside it.
    static QByteArrayView tail(const Bytes& r, qint64 offset, qint64 recordBytes)
    {
        // For example, in a 24-byte record an offset of 24 gives an empty view, so the decoder is
        // handed no bytes.
        if (offset >= recordBytes)
            return {};
        return r.view(offset, recordBytes - offset);
    }

    // The raster operation is the 32-bit value right after the header. The rectangles' fields are
    // stored last-first, so the x of a rectangle sits at a higher offset than its y, width and
    // height.
    void block(const Bytes& r, WmfRecord function, qint64 recordBytes)
    {
        const quint32 rop = r.u32(6);
        QRectF destination, source;
        QImage image;
        switch (function) {
        case WmfRecord::PatBlt:
            destination = QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10));
            break;
        case WmfRecord::DibBitBlt:
            // A 24-byte record ends right after its fields, which sit two bytes further on than in
            // the longer layout. Its tail from 24 is therefore empty.
            if (recordBytes == 24) {
                source = QRectF(r.i16(14), r.i16(12), r.i16(18), r.i16(16));
                destination = QRectF(r.i16(22), r.i16(20), r.i16(18), r.i16(16));
                image = p.decodePacked(tail(r, 24, recordBytes));
            } else {
                source = QRectF(r.i16(12), r.i16(10), r.i16(16), r.i16(14));
                destination = QRectF(r.i16(20), r.i16(18), r.i16(16), r.i16(14));
                image = p.decodePacked(tail(r, 22, recordBytes));
            }
            break;
        case WmfRecord::DibStretchBlt:
            source = QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10));
            destination = QRectF(r.i16(24), r.i16(22), r.i16(20), r.i16(18));
            image = p.decodePacked(tail(r, 26, recordBytes));
            break;
        case WmfRecord::StretchDib: {
            // The bitmap is decoded first, because its height is needed to place the source
            // rectangle.
            image = p.decodePacked(tail(r, 28, recordBytes));
            const double srcHeight = r.i16(12), srcWidth = r.i16(14), ySrc = r.i16(16), xSrc = r.i16(18);
            // The source y is counted from the bitmap's bottom row. For example, with an image 100
            // high, ySrc 10 and srcHeight 30, the source top is 100 - 40 = 60.
            source = QRectF(xSrc, image.height() - (ySrc + srcHeight), srcWidth, srcHeight);
            destination = QRectF(r.i16(26), r.i16(24), r.i16(22), r.i16(20));
            break;
        }
        default: break;
        }
        // Once the player reports its budget spent, for instance after a large decode, nothing
        // more is drawn.
        if (p.exhausted())
            return;
        // PatBlt never has an image, and neither does a blit whose bitmap did not decode. Either
        // way the destination is filled with the current brush combined with the raster operation.
        if (!image.isNull())
            p.image(image, destination, source, rop);
        else
            p.fillDestination(destination, blitBrush(p.state.brush, rop));
    }

    void extTextOut(const Bytes& r, qint64 recordBytes)
    {
        // The reference point is stored y first, at 6, then x, at 8. The character count is at 10
        // and the options are at 12.
        const QPointF reference(r.i16(8), r.i16(6));
        const qint64 count = r.i16(10);
        const quint32 options = r.u16(12);
        QRectF rect;
        qint64 start = 14;
        // When either bit of 6 is set, a rectangle of four 16-bit values (left, top, right,
        // bottom) precedes the text, so the string starts at 22 instead of 14.
        if (options & 6) {
            const double left = r.i16(14), top = r.i16(16), right = r.i16(18), bottom = r.i16(20);
            rect = QRectF(left, top, right - left, bottom - top);
            start = 22;
        }
        // A refused charge drops the whole record. A negative count leaves the text empty and
        // reads no spacing.
        if (count > 0 && r.fits(start, count) && !p.chargeElements(count, CharacterCost))
            return;
        QString text;
        if (count >= 0)
            text = latin1(r.view(start, count));
        QList<double> spacing;
        // The string is padded to an even length before the optional spacing array. For example,
        // with start 14 and count 5, the spacing begins at 20 and spans 10 bytes, and it is read
        // only if those bytes end within the record.
        const qint64 s = start + count + (count & 1);
        if (count > 0 && s + 2 * count <= recordBytes && r.take(s, 2 * count)) {
            spacing.reserve(count);
            for (qint64 i = 0; i < count; ++i)
                spacing.append(r.i16(s + 2 * i));
        }
        p.text(reference, text, spacing, options, rect);
    }

    GdiObject font(const Bytes& r, qint64 recordBytes) const
    {
        GdiObject object;
        // Kind 3 is the value this file gives fonts; pens get 1, brushes 2 and the palette and
        // region placeholders 4.
        object.kind = 3;
        object.height = r.i16(6);
        // The escapement is stored in tenths, so 900 becomes 90.
        object.escapement = r.i16(10) / 10.0;
        object.weight = r.i16(14);
        object.italic = r.u8(16) != 0;
        object.underline = r.u8(17) != 0;
        object.strikeOut = r.u8(18) != 0;
        // The face name is at most 32 bytes from offset 24. For example, a 40-byte record gives n
        // = 16, and a record shorter than 24 bytes gives a negative n and no face.
        const qint64 n = std::min<qint64>(recordBytes - 24, 32);
        if (n >= 0 && r.fits(24, n)) {
            QByteArrayView face = r.view(24, n);
            // The name is cut at its first NUL. A blank name leaves the face unset.
            if (const qsizetype nul = face.indexOf('\0'); nul >= 0)
                face = face.first(nul);
            if (!face.trimmed().isEmpty())
                object.face = latin1(face);
        }
        return object;
    }

    // Handles one record; false for META_EOF.
    bool record(const Bytes& r, WmfRecord function, qint64 recordBytes)
    {
        DcState& s = p.state;
        switch (function) {
        case WmfRecord::Eof: return false;
        // These records are accepted without effect. Unlike the default case, they are not counted
        // as unsupported.
        case WmfRecord::RealizePalette:
        case WmfRecord::SetPalEntries:
        case WmfRecord::SetBkMode:
        case WmfRecord::SetRop2:
        case WmfRecord::SetStretchBltMode:
        case WmfRecord::SelectClipRegion:
        case WmfRecord::ResizePalette:
        case WmfRecord::OffsetClipRgn:
        case WmfRecord::SetMapperFlags:
        case WmfRecord::SelectPalette:
        case WmfRecord::AnimatePalette:
        case WmfRecord::Escape:
            break;
        case WmfRecord::SaveDc: p.save(); break;
        case WmfRecord::RestoreDc: p.restore(r.i16(6)); break;
        case WmfRecord::SetMapMode: {
            const qint16 mode = r.i16(6);
            // Only 7 and 8 are taken; any other value keeps the mode already set, which readWmf
            // starts at 8.
            if (mode == 7 || mode == 8)
                s.mapMode = mode;
            break;
        }
        // The value 2 selects winding; every other value selects odd-even.
        case WmfRecord::SetPolyFillMode: s.fillRule = r.u16(6) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case WmfRecord::SetTextAlign: s.textAlign = r.u16(6); break;
        case WmfRecord::SetBkColor: s.backgroundColor = r.color(6); break;
        case WmfRecord::SetTextColor: s.textColor = r.color(6); break;
        // As with the other point records, y is stored at 6 before x at 8.
        case WmfRecord::SetWindowOrg: s.windowOrg = QPointF(r.i16(8), r.i16(6)); break;
        case WmfRecord::SetWindowExt: s.windowExt = QSizeF(r.i16(8), r.i16(6)); break;
        case WmfRecord::SetViewportOrg: s.viewportOrg = QPointF(r.i16(8), r.i16(6)); break;
        case WmfRecord::SetViewportExt: s.viewportExt = QSizeF(r.i16(8), r.i16(6)); break;
        case WmfRecord::OffsetWindowOrg: s.windowOrg += QPointF(r.i16(8), r.i16(6)); break;
        case WmfRecord::OffsetViewportOrg: s.viewportOrg += QPointF(r.i16(8), r.i16(6)); break;
        case WmfRecord::ScaleWindowExt:
        case WmfRecord::ScaleViewportExt:
            // The four parameters are passed from the one at 12 down to the one at 6, the reverse
            // of their order in the record.
            scaleExtent(function == WmfRecord::ScaleWindowExt ? s.windowExt : s.viewportExt, r.i16(12), r.i16(10),
                        r.i16(8), r.i16(6));
            break;
        case WmfRecord::MoveTo: s.position = QPointF(r.i16(8), r.i16(6)); break;

        case WmfRecord::SelectObject: {
            const quint16 index = r.u16(6);
            // An index past the table is ignored.
            if (index < objects.size())
                p.select(objects.at(index));
            break;
        }
        case WmfRecord::DeleteObject: {
            const quint16 index = r.u16(6);
            // A repeated delete of the same index adds nothing more to the set, so create never
            // hands one slot out twice.
            if (index < objects.size()) {
                objects[index] = GdiObject();
                freeSlots.insert(index);
            }
            break;
        }
        case WmfRecord::CreatePenIndirect: {
            GdiObject pen;
            pen.kind = 1;
            const qint16 width = r.i16(8);
            // The pen style is at 6, the width at 8 and the color at 12. The flag passed last is
            // true only for widths above 1.
            pen.pen = penFor(r.u16(6), width, r.color(12), width > 1);
            create(pen);
            break;
        }
        case WmfRecord::CreateBrushIndirect: {
            GdiObject brush;
            brush.kind = 2;
            brush.brush = brushFor(r.u16(6), r.color(8), r.u16(12));
            create(brush);
            break;
        }
        case WmfRecord::CreateFontIndirect: create(font(r, recordBytes)); break;
        case WmfRecord::DibCreatePatternBrush: {
            GdiObject brush;
            brush.kind = 2;
            const QImage image = p.decodePacked(tail(r, 10, recordBytes));
            // The packed bitmap starts at 10. A bitmap that does not decode gives a gray brush, as
            // CreatePatternBrush always does.
            brush.brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image);
            create(brush);
            break;
        }
        case WmfRecord::CreatePatternBrush: {
            GdiObject brush;
            brush.kind = 2;
            brush.brush = QBrush(Qt::gray);
            create(brush);
            break;
        }
        case WmfRecord::CreatePalette:
        // Palettes and regions are not used, but they still take a slot, so the file's later
        // object indexes point at the right entries.
        case WmfRecord::CreateRegion: {
            GdiObject placeholder;
            placeholder.kind = 4;
            create(placeholder);
            break;
        }

        case WmfRecord::LineTo: p.lineTo(QPointF(r.i16(8), r.i16(6))); break;
        // The count is at 6 and the points start at 8.
        case WmfRecord::Polygon: p.polygon(points(r, 8, r.i16(6))); break;
        case WmfRecord::Polyline: p.polyline(points(r, 8, r.i16(6))); break;
        case WmfRecord::PolyPolygon: {
            // The record holds n 16-bit point counts from offset 8, then all the points. For
            // example, with n = 2 and counts 3 and 4, the points start at 12 and the second
            // polygon starts 12 bytes later, at 24.
            const qint64 n = r.i16(6);
            if (n < 1 || !r.take(8, 2 * n))
                break;
            QList<QPolygonF> polygons;
            polygons.reserve(n);
            qint64 offset = 8 + 2 * n;
            for (qint64 j = 0; j < n; ++j) {
                const qint16 count = r.i16(8 + 2 * j);
                polygons.append(points(r, offset, count));
                offset += 4 * qint64(count);
            }
            p.polyPolygon(polygons);
            break;
        }
        case WmfRecord::Ellipse: p.ellipse(rect16(r, 6)); break;
        case WmfRecord::Rectangle: p.rectangle(rect16(r, 6)); break;
        case WmfRecord::RoundRect: p.roundRect(rect16(r, 10), QSizeF(r.i16(8), r.i16(6))); break;
        case WmfRecord::Arc:
        case WmfRecord::Chord:
        case WmfRecord::Pie: {
            // The kind passed on is 0 for Arc, 1 for Chord and 2 for Pie.
            const int kind = function == WmfRecord::Arc ? 0 : function == WmfRecord::Chord ? 1 : 2;
            // The bounding rectangle is at 14. The point read from 12/10 is passed before the
            // point read from 8/6.
            p.arc(rect16(r, 14), QPointF(r.i16(12), r.i16(10)), QPointF(r.i16(8), r.i16(6)), kind);
            break;
        }
        case WmfRecord::ExcludeClipRect: p.excludeClipRect(rect16(r, 6)); break;
        case WmfRecord::IntersectClipRect: p.intersectClipRect(rect16(r, 6)); break;

        case WmfRecord::TextOut: {
            const qint64 length = r.i16(6);
            // A refused charge drops the whole record.
            if (length > 0 && r.fits(8, length) && !p.chargeElements(length, CharacterCost))
                break;
            QString text;
            if (length >= 0)
                text = latin1(r.view(8, length));
            // The string is padded to even length, and y and x follow it. For example, length 5
            // pads to 6, which puts y at 14 and x at 16.
            const qint64 even = length + (length & 1);
            p.text(QPointF(r.i16(10 + even), r.i16(8 + even)), text, {}, 0, QRectF());
            break;
        }
        case WmfRecord::ExtTextOut: extTextOut(r, recordBytes); break;

        case WmfRecord::PatBlt:
        case WmfRecord::DibBitBlt:
        case WmfRecord::DibStretchBlt:
        case WmfRecord::StretchDib: block(r, function, recordBytes); break;

        // Counted so that the picture can report how many records it could not show.
        default: ++p.unsupported; break;
        }
        return true;
    }

    LoopEnd run(qint64 first)
    {
        bool capped = false;
        // capped is set when the player refuses to count another record, or when its budget is
        // spent after a record. In either case the loop ends as Stopped. An Eof record ends it as
        // Finished.
        const LoopEnd end = walkWmf(file, first, [&](const Bytes& r, WmfRecord function, qint64 recordBytes) {
            if (!p.countRecord()) {
                capped = true;
                return false;
            }
            if (!record(r, function, recordBytes))
                return false;
            capped = p.exhausted();
            return !capped;
        });
        return capped ? LoopEnd::Stopped : end;
    }
};

// The window the records set, for a metafile without a placeable box.
QRectF scanWindow(const Bytes& file, qint64 first)
{
    // An origin of (0, 0) is the same as none set, so the first nonzero SetWindowOrg is kept. Any
    // extent that is not positive in both directions is replaced by a later one.
    QPointF origin(0, 0);
    QSizeF extent(-1, -1);
    walkWmf(file, first, [&](const Bytes& r, WmfRecord function, qint64) {
        if (function == WmfRecord::SetWindowOrg && origin == QPointF(0, 0))
            origin = QPointF(r.i16(8), r.i16(6));
        else if (function == WmfRecord::SetWindowExt && !(extent.width() > 0 && extent.height() > 0))
            extent = QSizeF(r.i16(8), r.i16(6));
        // The scan stops at Eof, and a malformed record only ends it early; the loop's result is
        // not used.
        return function != WmfRecord::Eof;
    });
    // Without a positive extent, the result is an empty rectangle, and readWmf then measures what
    // was drawn.
    if (extent.width() > 0 && extent.height() > 0)
        return QRectF(origin, extent);
    return {};
}

} // namespace

std::optional<WmfGeometry> wmfGeometry(QByteArrayView bytes)
{
    const Bytes file{bytes.size(), reinterpret_cast<const uchar*>(bytes.data()), 0};
    WmfGeometry g;
    double unitsPerInch = 0;
    qint64 h = 0;
    // The placeable header holds the box corners at 6 to 12 and the units per inch at 14, and is
    // 22 bytes long. It must be followed by at least the type and the header size, hence 26 bytes.
    if (file.u32(0) == PlaceableKey) {
        g.box = QRectF(QPointF(file.i16(6), file.i16(8)), QPointF(file.i16(10), file.i16(12))).normalized();
        unitsPerInch = file.u16(14);
        if (file.size < 26)
            return std::nullopt;
        h = 22;
    } else if (file.size < 4) {
        return std::nullopt;
    }
    const quint16 type = file.u16(h);
    // The type must be 1 or 2, and the header must be 9 words long. Records therefore start 18
    // bytes after h.
    if ((type != 1 && type != 2) || file.u16(h + 2) != 9)
        return std::nullopt;
    g.firstRecord = h + 18;
    // There must be room for at least one 6-byte record header. Without a placeable header, for
    // example, that takes 24 bytes.
    g.hasRecords = file.size > h + 23;
    if (!(g.box.width() > 0 && g.box.height() > 0))
        g.box = g.hasRecords ? scanWindow(file, g.firstRecord) : QRectF();
    // For example, 1440 units per inch gives about 56.69 units per millimetre.
    g.unitsPerMm = unitsPerInch > 0 ? unitsPerInch / 25.4 : DefaultPixelsPerMm;
    return g;
}

std::optional<MetafilePicture> readWmf(QByteArrayView bytes, bool* tooLarge)
{
    const std::optional<WmfGeometry> g = wmfGeometry(bytes);
    if (!g)
        return std::nullopt;
    const Bytes file{bytes.size(), reinterpret_cast<const uchar*>(bytes.data()), 0};
    const bool boxed = g->box.width() > 0 && g->box.height() > 0;

    MetafilePicture result;
    {
        QPainter painter;
        beginPicture(painter, result.picture);
        Player player(&painter, g->unitsPerMm);
        player.state.mapMode = 8;
        if (boxed) {
            // The window and viewport start equal to the box, and the view is the box.
            player.state.windowOrg = player.state.viewportOrg = g->box.topLeft();
            player.state.windowExt = player.state.viewportExt = g->box.size();
            player.view = g->box;
        }
        LoopEnd end = LoopEnd::Finished;
        if (g->hasRecords) {
            WmfReplay replay(player, player.budgeted(file));
            end = replay.run(g->firstRecord);
        }
        // The painter must be ended before the picture's bounding rectangle is read.
        painter.end();
        if (tooLarge)
            *tooLarge = player.refused;
        if (player.refused || brokenFromStart(player, end))
            return std::nullopt;
        if (boxed) {
            result.bounds = g->box;
        } else {
            const QRect drawn = result.picture.boundingRect();
            // A rectangle whose right lies left of its left means nothing was drawn, so there is
            // no picture to return.
            if (drawn.right() < drawn.left() || drawn.bottom() < drawn.top())
                return std::nullopt;
            // QRect's right() is left + width - 1, hence the +1; the sum is taken in double so it
            // cannot overflow int. For example, left 0 and right 99 give a width of 100.
            result.bounds = QRectF(drawn.left(), drawn.top(), double(drawn.right()) - drawn.left() + 1,
                                   double(drawn.bottom()) - drawn.top() + 1);
            // Only now are the bounds known that the drawing work is judged by.
            if (!(player.drawingWork(result.bounds) <= DrawingBudget)) {
                if (tooLarge)
                    *tooLarge = true;
                return std::nullopt;
            }
        }
        result.unsupported = player.unsupported;
    }
    // For example, a width of 1440 at about 56.69 units per millimetre is 25.4 mm.
    result.widthMm = result.bounds.width() / g->unitsPerMm;
    result.heightMm = result.bounds.height() / g->unitsPerMm;
    return result;
}

} // namespace marvolect::metafile

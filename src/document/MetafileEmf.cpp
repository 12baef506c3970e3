// The EMF replay: the header's reference device, the record loop and one
// case per record type, each handed to the player's state and drawing
// operations.

#include "document/MetafilePicture_p.h"

#include <QMap>

namespace marvolect::metafile {

namespace {

// Replays one EMF record by record onto the player. Objects that records create are kept in
// objects under the handle index each record names, so a later SelectObject or FillRgn can find
// them until DeleteObject removes them.
class EmfReplay
{
public:
    EmfReplay(Player& player, const Bytes& file) : p(player), file(file) {}

    Player& p;
    Bytes file;
    // Handle index to created object. Creating under an index already in use replaces the earlier
    // object, as QMap::insert does.
    QMap<quint32, GdiObject> objects;

    // The bytes at offset and length from the record's start, empty when
    // they do not all lie within the metafile.
    QByteArrayView part(const Bytes& r, quint32 offset, quint32 length) const
    {
        return r.view(offset, length);
    }

    // The point list, charged before it is read (a list that does not fit
    // reads as empty and costs nothing).
    QPolygonF points(const Bytes& r, qint64 offset, quint32 count, bool wide) const
    {
        // Each point takes two 32-bit values when wide and two 16-bit values otherwise, so 3 wide
        // points need 24 bytes from offset. The byte check runs first, so a list that does not fit
        // charges no budget; a refused charge also yields an empty list.
        if (!r.fits(offset, (wide ? 8 : 4) * qint64(count)) || !p.chargeElements(count, PointCost))
            return {};
        return pointList(r, offset, count, wide);
    }

    // Reads a poly-poly record: the polygon count at 24, the total point count at 28, then one
    // 32-bit point count per polygon from 32, with all the points packed after that table.
    QList<QPolygonF> polygonList(const Bytes& r, bool wide) const
    {
        QList<QPolygonF> polygons;
        const quint32 count = r.u32(24);
        const quint32 total = r.u32(28);
        // The count table itself must lie in the record, or no polygons are read.
        if (!r.take(32, 4 * qint64(count)))
            return polygons;
        // Points begin right after the table: with 3 polygons they start at 32 + 12 = 44.
        qint64 offset = 32 + 4 * qint64(count);
        qint64 sum = 0;
        for (qint64 j = 0; j < count; ++j) {
            const quint32 n = r.u32(32 + 4 * j);
            sum += n;
            // The running sum may not pass the declared total. With counts 4 and 5 and a total of
            // 8, the first polygon is kept and reading stops at the second.
            if (sum > total)
                break;
            // A polygon whose points do not fit is appended empty, and offset still advances past
            // its declared size.
            polygons.append(points(r, offset, n, wide));
            offset += (wide ? 8 : 4) * qint64(n);
        }
        return polygons;
    }

    // BitBlt, StretchBlt and AlphaBlend share this layout: the destination rectangle at 24, the
    // source origin at 44, and the bitmap info and bits offsets and sizes from 84.
    void blit(const Bytes& r, EmfRecord type)
    {
        const QRectF destination(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        // AlphaBlend has no raster operation at 40, so it is drawn as a plain copy.
        const quint32 rop = type == EmfRecord::AlphaBlend ? SrcCopy : r.u32(40);
        const quint32 cbBmi = r.u32(88);
        // Without a bitmap only the destination takes part. It is filled with the brush that
        // blitBrush derives from the current brush and rop, unless rop keeps the destination
        // unchanged.
        if (cbBmi == 0) {
            if (rop == KeepDestination)
                return;
            p.fillDestination(destination, blitBrush(p.state.brush, rop));
            return;
        }
        const QImage image = p.decode(part(r, r.u32(84), cbBmi), part(r, r.u32(92), r.u32(96)));
        // BitBlt copies a source the size of the destination. StretchBlt and AlphaBlend read their
        // own source size from 100 and 104.
        QRectF source(r.i32(44), r.i32(48), destination.width(), destination.height());
        if (type != EmfRecord::BitBlt)
            source.setSize(QSizeF(r.i32(100), r.i32(104)));
        p.image(image, destination, source, rop);
    }

    void textOut(const Bytes& r, bool wide)
    {
        const QPointF reference(r.i32(36), r.i32(40));
        const quint32 count = r.u32(44);
        const quint32 offString = r.u32(48);
        const quint32 options = r.u32(52);
        const QRectF rect = rect32(r, 56);
        const quint32 offDx = r.u32(72);
        // Characters are charged only when the whole string lies in the record. A string that does
        // not fit costs nothing and reads as empty below.
        if (r.fits(offString, (wide ? 2 : 1) * qint64(count)) && !p.chargeElements(count, CharacterCost))
            return;
        QString text;
        if (wide) {
            // The view is empty when the UTF-16 units do not all lie in the record, which leaves
            // text empty.
            const QByteArrayView units = r.view(offString, 2 * qint64(count));
            if (!units.isEmpty()) {
                text.resize(count);
                for (qint64 i = 0; i < count; ++i)
                    text[i] = QChar(r.u16(offString + 2 * i));
            }
        } else {
            text = latin1(r.view(offString, count));
        }
        QList<double> spacing;
        // Spacing is read only when an offset is given and count 32-bit values fit there;
        // otherwise an empty list is passed.
        if (offDx != 0 && r.fits(offDx, 4 * qint64(count))) {
            // With option bit 0x2000 each entry is 8 bytes wide, and only its first 32-bit value
            // is kept.
            const qint64 stride = (options & 0x2000) ? 8 : 4;
            // The 8-byte stride needs twice the bytes checked above, so the range is checked
            // again.
            if (r.take(offDx, stride * qint64(count))) {
                spacing.reserve(count);
                for (qint64 i = 0; i < count; ++i)
                    spacing.append(r.i32(offDx + stride * i));
            }
        }
        p.text(reference, text, spacing, options, rect);
    }

    // Builds a font object. Escapement is stored in tenths of a degree, so 900 becomes 90.
    GdiObject font(const Bytes& r) const
    {
        GdiObject object;
        object.kind = 3;
        object.height = r.i32(12);
        object.escapement = r.i32(20) / 10.0;
        object.weight = r.i32(28);
        object.italic = r.u8(32) != 0;
        object.underline = r.u8(33) != 0;
        object.strikeOut = r.u8(34) != 0;
        // The face name is up to 32 UTF-16 units from 40, ending at byte 104. It is read only when
        // all of them lie in the record, and it stops at the first zero unit.
        if (r.fits(0, 104)) {
            QString face;
            for (int i = 0; i < 32; ++i) {
                const quint16 unit = r.u16(40 + 2 * i);
                if (unit == 0)
                    break;
                face.append(QChar(unit));
            }
            // A blank face leaves object.face unset.
            if (!face.trimmed().isEmpty())
                object.face = face;
        }
        return object;
    }

    // Handles one record; false for EMR_EOF.
    bool record(const Bytes& r, EmfRecord type)
    {
        DcState& s = p.state;
        switch (type) {
        // These records change nothing the player draws. They break out of the switch without
        // counting as unsupported.
        case EmfRecord::Header:
        case EmfRecord::SetBrushOrgEx:
        case EmfRecord::SetPixelV:
        case EmfRecord::SetMapperFlags:
        case EmfRecord::SetBkMode:
        case EmfRecord::SetRop2:
        case EmfRecord::SetStretchBltMode:
        case EmfRecord::SetColorAdjustment:
        case EmfRecord::OffsetClipRgn:
        case EmfRecord::SetMetaRgn:
        case EmfRecord::SelectPalette:
        case EmfRecord::SetPaletteEntries:
        case EmfRecord::ResizePalette:
        case EmfRecord::RealizePalette:
        case EmfRecord::SetMiterLimit:
        case EmfRecord::FlattenPath:
        case EmfRecord::WidenPath:
        case EmfRecord::GdiComment:
        case EmfRecord::SetIcmMode:
        case EmfRecord::SetLayout:
        case EmfRecord::SetLinkedUfis:
        case EmfRecord::SetTextJustification:
            break;
        // run turns this false into LoopEnd::Finished.
        case EmfRecord::Eof: return false;
        case EmfRecord::SetWindowExtEx: s.windowExt = QSizeF(r.i32(8), r.i32(12)); break;
        case EmfRecord::SetWindowOrgEx: s.windowOrg = QPointF(r.i32(8), r.i32(12)); break;
        case EmfRecord::SetViewportExtEx: s.viewportExt = QSizeF(r.i32(8), r.i32(12)); break;
        case EmfRecord::SetViewportOrgEx: s.viewportOrg = QPointF(r.i32(8), r.i32(12)); break;
        case EmfRecord::SetMapMode: s.mapMode = r.i32(8); break;
        // Mode 2 selects winding fill; any other value selects even-odd.
        case EmfRecord::SetPolyFillMode: s.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case EmfRecord::SetTextAlign: s.textAlign = r.u32(8); break;
        case EmfRecord::SetTextColor: s.textColor = r.color(8); break;
        case EmfRecord::SetBkColor: s.backgroundColor = r.color(8); break;
        case EmfRecord::MoveToEx:
            s.position = QPointF(r.i32(8), r.i32(12));
            // Inside an open path the move also starts a new subpath.
            if (p.pathOpen)
                p.path.moveTo(s.position);
            break;
        case EmfRecord::ScaleViewportExtEx:
        case EmfRecord::ScaleWindowExtEx:
            // Both records share one layout and differ only in which extent is scaled.
            scaleExtent(type == EmfRecord::ScaleViewportExtEx ? s.viewportExt : s.windowExt, r.i32(8), r.i32(12),
                        r.i32(16), r.i32(20));
            break;
        case EmfRecord::SaveDc: p.save(); break;
        case EmfRecord::RestoreDc: p.restore(r.i32(8)); break;
        case EmfRecord::SetWorldTransform: s.world = xform(r, 8); break;
        case EmfRecord::ModifyWorldTransform:
            // The mode follows the six transform floats at 8..31.
            switch (r.u32(32)) {
            case 1: s.world = QTransform(); break; // MWT_IDENTITY
            // Qt composes a*b as a then b, so the record's transform applies before the current
            // world transform. Case 3 applies it after.
            case 2: s.world = xform(r, 8) * s.world; break; // MWT_LEFTMULTIPLY
            case 3: s.world = s.world * xform(r, 8); break; // MWT_RIGHTMULTIPLY
            case 4: s.world = xform(r, 8); break; // MWT_SET
            // Unknown modes leave the world transform unchanged.
            default: break;
            }
            break;
        // Direction 2 is clockwise; any other value sets counter-clockwise.
        case EmfRecord::SetArcDirection: s.clockwise = r.u32(8) == 2; break;

        case EmfRecord::SelectObject: {
            const quint32 index = r.u32(8);
            // Indices with the top bit set name stock objects. Others are looked up among created
            // objects, and an unknown index selects nothing.
            if (index & 0x80000000u)
                p.select(stockObject(index));
            else if (const auto it = objects.constFind(index); it != objects.constEnd())
                p.select(it.value());
            break;
        }
        case EmfRecord::CreatePen: {
            GdiObject pen;
            // Kind 1 marks pens, 2 brushes, 3 fonts and 4 palette placeholders; FillRgn tests for
            // kind 2.
            pen.kind = 1;
            const qint32 width = r.i32(16);
            pen.pen = penFor(r.u32(12), width, r.color(24), width > 1);
            objects.insert(r.u32(8), pen);
            break;
        }
        case EmfRecord::CreateBrushIndirect: {
            GdiObject brush;
            brush.kind = 2;
            brush.brush = brushFor(r.u32(12), r.color(16), r.u32(20));
            objects.insert(r.u32(8), brush);
            break;
        }
        case EmfRecord::DeleteObject: objects.remove(r.u32(8)); break;
        // A palette is stored only as a placeholder, so its index is occupied and can be selected
        // or deleted like any other object.
        case EmfRecord::CreatePalette: {
            GdiObject placeholder;
            placeholder.kind = 4;
            objects.insert(r.u32(8), placeholder);
            break;
        }
        case EmfRecord::ExtCreateFontIndirectW: objects.insert(r.u32(8), font(r)); break;
        case EmfRecord::CreateMonoBrush:
        case EmfRecord::CreateDibPatternBrushPt: {
            GdiObject brush;
            brush.kind = 2;
            const QImage image = p.decode(part(r, r.u32(16), r.u32(20)), part(r, r.u32(24), r.u32(28)));
            // A bitmap that fails to decode falls back to a solid gray brush.
            brush.brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image);
            objects.insert(r.u32(8), brush);
            break;
        }
        case EmfRecord::ExtCreatePen: {
            GdiObject pen;
            pen.kind = 1;
            const quint32 style = r.u32(28);
            // Brush style 1 at 36 gives no pen. Otherwise the style, width and color build the
            // pen, with style bit 0x10000 passed as the last flag.
            if (r.u32(36) == 1)
                pen.pen = QPen(Qt::NoPen);
            else
                pen.pen = penFor(style, r.u32(32), r.color(40), (style & 0x10000) != 0);
            objects.insert(r.u32(8), pen);
            break;
        }

        // Each single-list record has its point count at 24 and its points from 28. The 16
        // variants pass wide as false.
        case EmfRecord::PolyBezier: p.polyBezier(points(r, 28, r.u32(24), true), false); break;
        case EmfRecord::PolyBezier16: p.polyBezier(points(r, 28, r.u32(24), false), false); break;
        case EmfRecord::Polygon: p.polygon(points(r, 28, r.u32(24), true)); break;
        case EmfRecord::Polygon16: p.polygon(points(r, 28, r.u32(24), false)); break;
        case EmfRecord::Polyline: p.polyline(points(r, 28, r.u32(24), true)); break;
        case EmfRecord::Polyline16: p.polyline(points(r, 28, r.u32(24), false)); break;
        case EmfRecord::PolyBezierTo: p.polyBezier(points(r, 28, r.u32(24), true), true); break;
        case EmfRecord::PolyBezierTo16: p.polyBezier(points(r, 28, r.u32(24), false), true); break;
        case EmfRecord::PolyLineTo:
        case EmfRecord::PolyLineTo16: {
            // PolyLineTo reads 32-bit points and PolyLineTo16 reads 16-bit points; each point goes
            // through lineTo in order.
            for (const QPointF& point : points(r, 28, r.u32(24), type == EmfRecord::PolyLineTo))
                p.lineTo(point);
            break;
        }
        case EmfRecord::PolyPolyline:
        case EmfRecord::PolyPolyline16:
            for (const QPolygonF& polygon : polygonList(r, type == EmfRecord::PolyPolyline))
                p.polyline(polygon);
            break;
        case EmfRecord::PolyPolygon:
        case EmfRecord::PolyPolygon16:
            // PolyPolygon draws only when its count table fits; an empty result draws nothing.
            if (r.fits(32, 4 * qint64(r.u32(24))))
                p.polyPolygon(polygonList(r, type == EmfRecord::PolyPolygon));
            break;
        case EmfRecord::Ellipse: p.ellipse(rect32(r, 8)); break;
        case EmfRecord::Rectangle: p.rectangle(rect32(r, 8)); break;
        case EmfRecord::RoundRect: p.roundRect(rect32(r, 8), QSizeF(r.i32(24), r.i32(28))); break;
        case EmfRecord::Arc:
        case EmfRecord::Chord:
        case EmfRecord::Pie:
            // The last argument is the distance from Arc in the enum, which relies on Arc, Chord
            // and Pie being consecutive values.
            p.arc(rect32(r, 8), QPointF(r.i32(24), r.i32(28)), QPointF(r.i32(32), r.i32(36)),
                  int(type) - int(EmfRecord::Arc));
            break;
        case EmfRecord::ArcTo: {
            const QPointF start(r.i32(24), r.i32(28)), end(r.i32(32), r.i32(36));
            // A line first joins the current position to the arc's start.
            p.lineTo(start);
            p.arc(rect32(r, 8), start, end, 0);
            // Afterwards the current position, and any open path, continues from the arc's end
            // point.
            s.position = end;
            if (p.pathOpen)
                p.path.moveTo(end);
            break;
        }
        case EmfRecord::LineTo: p.lineTo(QPointF(r.i32(8), r.i32(12))); break;

        case EmfRecord::BeginPath:
            p.pathOpen = true;
            // Beginning a path discards any earlier one.
            p.path = QPainterPath();
            break;
        case EmfRecord::EndPath: p.pathOpen = false; break;
        case EmfRecord::CloseFigure:
            if (p.pathOpen)
                p.path.closeSubpath();
            break;
        case EmfRecord::FillPath: p.strokeAndFill(true, false); break;
        case EmfRecord::StrokeAndFillPath: p.strokeAndFill(true, true); break;
        case EmfRecord::StrokePath: p.strokeAndFill(false, true); break;
        case EmfRecord::SelectClipPath: {
            // The path is mapped through the player's current transform. With a non-finite
            // transform the clip is skipped, but the path is still cleared.
            const QTransform t = p.transform();
            if (isFinite(t))
                p.combineClip(t.map(p.path), r.u32(8));
            p.path = QPainterPath();
            break;
        }
        case EmfRecord::AbortPath:
            p.pathOpen = false;
            p.path = QPainterPath();
            break;
        case EmfRecord::ExcludeClipRect: p.excludeClipRect(rect32(r, 8)); break;
        case EmfRecord::IntersectClipRect: p.intersectClipRect(rect32(r, 8)); break;
        case EmfRecord::ExtSelectClipRgn: {
            const quint32 size = r.u32(8), mode = r.u32(12);
            // Size 0 with mode 5 removes the clip instead of combining a region.
            if (size == 0 && mode == 5) {
                p.removeClip();
                break;
            }
            const QPainterPath region = regionPath(r, 16, size, p.stopped);
            // The clip changes only while the player's budget is not exhausted after reading the
            // region.
            if (!p.exhausted())
                p.combineClip(region, mode);
            break;
        }
        case EmfRecord::FillRgn: {
            const quint32 index = r.u32(28);
            // The brush is resolved like SelectObject. The record is skipped unless the index
            // names a brush.
            GdiObject object = (index & 0x80000000u) ? stockObject(index) : objects.value(index);
            if (object.kind != 2)
                break;
            const QPainterPath region = regionPath(r, 32, r.u32(24), p.stopped);
            if (!p.exhausted())
                p.fillRegion(region, object.brush);
            break;
        }

        case EmfRecord::ExtTextOutA: textOut(r, false); break;
        case EmfRecord::ExtTextOutW: textOut(r, true); break;

        case EmfRecord::BitBlt:
        case EmfRecord::StretchBlt:
        case EmfRecord::AlphaBlend: blit(r, type); break;
        case EmfRecord::SetDiBitsToDevice: {
            // The destination origin is at 24 and its size at 40; an empty source rectangle is
            // passed.
            const QImage image = p.decode(part(r, r.u32(48), r.u32(52)), part(r, r.u32(56), r.u32(60)));
            p.image(image, QRectF(r.i32(24), r.i32(28), r.i32(40), r.i32(44)), QRectF(), SrcCopy);
            break;
        }
        case EmfRecord::StretchDiBits: {
            const QImage image = p.decode(part(r, r.u32(48), r.u32(52)), part(r, r.u32(56), r.u32(60)));
            if (image.isNull())
                break;
            const double xSrc = r.i32(32), ySrc = r.i32(36), cxSrc = r.i32(40), cySrc = r.i32(44);
            // The source is flipped vertically. For a 100-pixel-high image with ySrc 10 and cySrc
            // 30, the top becomes 100 - 40 = 60.
            const QRectF source(xSrc, image.height() - (ySrc + cySrc), cxSrc, cySrc);
            // The destination size is at 72 and 76, and the raster operation at 68.
            p.image(image, QRectF(r.i32(24), r.i32(28), r.i32(72), r.i32(76)), source, r.u32(68));
            break;
        }

        // Any record type not listed is skipped and counted in p.unsupported.
        default: ++p.unsupported; break;
        }
        return true;
    }

    static QTransform xform(const Bytes& r, qint64 offset)
    {
        // Six floats from offset, in QTransform's order m11, m12, m21, m22, dx, dy.
        return QTransform(r.f32(offset), r.f32(offset + 4), r.f32(offset + 8), r.f32(offset + 12),
                          r.f32(offset + 16), r.f32(offset + 20));
    }

    LoopEnd run()
    {
        qint64 o = 0;
        // Every record needs at least its 8-byte type-and-size header.
        while (file.size - o >= 8) {
            // r views the whole file with its base moved to the record, so every offset read from
            // it is record-relative.
            Bytes r = file;
            r.base = o;
            const auto type = EmfRecord(r.u32(0));
            const qint64 size = r.u32(4);
            // A record size must be at least 8, a multiple of 4, and within what is left of the
            // file.
            if (size < 8 || size % 4 != 0 || size > file.size - o) {
                // A bare header shorter than its own size still names the
                // picture; a broken record after it ends the replay.
                return o == 0 ? LoopEnd::Finished : LoopEnd::Malformed;
            }
            // The record is counted before it is handled; a refusal stops the replay.
            if (!p.countRecord())
                return LoopEnd::Stopped;
            if (!record(r, type))
                return LoopEnd::Finished;
            if (p.exhausted())
                return LoopEnd::Stopped;
            o += size;
        }
        return LoopEnd::Finished;
    }
};

} // namespace

// Accepts only bytes whose record type at 0 is 1 and whose signature at 40 matches.
std::optional<EmfGeometry> emfGeometry(QByteArrayView bytes)
{
    const Bytes file{bytes.size(), reinterpret_cast<const uchar*>(bytes.data()), 0};
    if (bytes.size() < 44 || file.u32(0) != 1 || file.u32(40) != EmfSignature)
        return std::nullopt;
    const QRectF headerBounds = rect32(file, 8);
    const QRectF frame = rect32(file, 24);
    const qint32 deviceX = file.i32(72), deviceY = file.i32(76);
    const qint32 mmX = file.i32(80), mmY = file.i32(84);
    EmfGeometry g;
    // Reference-device pixels per millimetre. For example, 1920 pixels over 320 mm gives 6. A
    // non-positive value falls back to the default.
    g.px = deviceX > 0 && mmX > 0 ? double(deviceX) / mmX : DefaultPixelsPerMm;
    g.py = deviceY > 0 && mmY > 0 ? double(deviceY) / mmY : DefaultPixelsPerMm;
    // The frame is in hundredths of a millimetre: a frame 21000 wide at 6 px/mm spans 1260 pixels
    // and 210 mm.
    if (frame.width() > 0 && frame.height() > 0) {
        const QPointF a(frame.left() / 100 * g.px, frame.top() / 100 * g.py);
        const QPointF b((frame.left() + frame.width()) / 100 * g.px, (frame.top() + frame.height()) / 100 * g.py);
        g.bounds = QRectF(a, b).normalized();
        g.widthMm = std::abs(frame.width() / 100);
        g.heightMm = std::abs(frame.height() / 100);
    } else {
        // Without a usable frame the header bounds are treated as inclusive, so 0..99 yields a
        // width of 100 pixels.
        const QRectF n = headerBounds.normalized();
        g.bounds = QRectF(n.x(), n.y(), n.width() + 1, n.height() + 1);
        g.widthMm = (n.width() + 1) / g.px;
        g.heightMm = (n.height() + 1) / g.py;
    }
    return g;
}

std::optional<MetafilePicture> readEmf(QByteArrayView bytes, bool* tooLarge)
{
    const std::optional<EmfGeometry> g = emfGeometry(bytes);
    // No picture without an EMF header and positive bounds.
    if (!g || !(g->bounds.width() > 0 && g->bounds.height() > 0))
        return std::nullopt;
    const Bytes file{bytes.size(), reinterpret_cast<const uchar*>(bytes.data()), 0};
    MetafilePicture result;
    {
        QPainter painter;
        beginPicture(painter, result.picture);
        Player player(&painter, g->px);
        player.view = g->bounds;
        // The replay reads the file through player.budgeted, so the reads stay charged against the
        // player's budget.
        EmfReplay replay(player, player.budgeted(file));
        const LoopEnd end = replay.run();
        // The painter is ended before the results are checked, so the picture holds everything
        // recorded.
        painter.end();
        if (tooLarge)
            *tooLarge = player.refused;
        // A size refusal, or what brokenFromStart judges from the player and the loop's ending,
        // yields no value. Other malformed records only shorten the picture.
        if (player.refused || brokenFromStart(player, end))
            return std::nullopt;
        result.unsupported = player.unsupported;
    }
    result.bounds = g->bounds;
    result.widthMm = g->widthMm;
    result.heightMm = g->heightMm;
    return result;
}

} // namespace marvolect::metafile

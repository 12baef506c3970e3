// The metafile player's state: pens, brushes and fonts as GDI objects, the
// mapping from logical units to the picture, the device-context stack and
// the clip, each within the replay's caps.

#include "document/MetafilePicture_p.h"

namespace marvolect::metafile {

// Builds a pen from a style word whose low four bits pick the dash, bits 8 to 11 the cap and bits
// 12 to 15 the join. Style 5 in the low bits yields no pen before any of that is read.
QPen penFor(quint32 style, double width, const QColor& color, bool geometric)
{
    if ((style & 0xF) == 5)
        return QPen(Qt::NoPen);
    QPen pen(color);
    // A geometric pen with a positive width scales with the mapping. Any other pen is cosmetic and
    // one pixel wide, so a width of 0 still draws a thin visible line.
    if (geometric && width > 0) {
        pen.setWidthF(width);
        pen.setCosmetic(false);
    } else {
        pen.setWidthF(1);
        pen.setCosmetic(true);
    }
    switch (style & 0xF) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    switch ((style >> 8) & 0xF) {
    case 1: pen.setCapStyle(Qt::SquareCap); break;
    case 2: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch ((style >> 12) & 0xF) {
    case 1: pen.setJoinStyle(Qt::BevelJoin); break;
    case 2: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

// Style 1 gives no brush and style 2 a hatch. Every other style is solid, so pattern styles this
// player cannot read still fill with their colour.
QBrush brushFor(quint32 style, const QColor& color, quint32 hatch)
{
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    if (style == 1)
        return QBrush(Qt::NoBrush);
    if (style == 2)
        return QBrush(color, hatch <= 5 ? hatches[hatch] : Qt::SolidPattern);
    return QBrush(color);
}

// Indexes outside the listed cases leave kind 0, which select ignores, so an unknown stock object
// changes nothing.
GdiObject stockObject(quint32 index)
{
    GdiObject object;
    const auto brush = [&](const QBrush& b) {
        object.kind = 2;
        object.brush = b;
    };
    const auto pen = [&](const QPen& p) {
        object.kind = 1;
        object.pen = p;
    };
    const auto font = [&](const char* face) {
        object.kind = 3;
        object.face = QString::fromLatin1(face);
    };
    // The high bit of the index is masked off before the switch, so an index with and without it
    // picks the same object.
    switch (index & 0x7FFFFFFF) {
    case 0: brush(QBrush(Qt::white)); break;
    case 1: brush(QBrush(QColor(192, 192, 192))); break;
    case 2: brush(QBrush(QColor(128, 128, 128))); break;
    case 3: brush(QBrush(QColor(64, 64, 64))); break;
    case 4: brush(QBrush(Qt::black)); break;
    case 5: brush(QBrush(Qt::NoBrush)); break;
    case 6: pen(penFor(0, 0, Qt::white, false)); break;
    case 7: pen(penFor(0, 0, Qt::black, false)); break;
    case 8: pen(QPen(Qt::NoPen)); break;
    case 10:
    case 11:
    case 16: font("Courier New"); break;
    case 12:
    case 13:
    case 14:
    case 17: font("Arial"); break;
    case 18: brush(QBrush(Qt::white)); break;
    case 19: pen(penFor(0, 0, Qt::black, false)); break;
    default: break;
    }
    return object;
}

// The extent scaled by xNum / xDenom and yNum / yDenom; unchanged when a
// denominator is 0.
void scaleExtent(QSizeF& ext, double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom != 0 && yDenom != 0)
        ext = QSizeF(ext.width() * xNum / xDenom, ext.height() * yNum / yDenom);
}

bool isFinite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m13())
           && std::isfinite(t.m21()) && std::isfinite(t.m22()) && std::isfinite(t.m23())
           && std::isfinite(t.m31()) && std::isfinite(t.m32()) && std::isfinite(t.m33());
}

QBrush blitBrush(const QBrush& current, quint32 rop)
{
    if (rop == Blackness)
        return QBrush(Qt::black);
    if (rop == Whiteness)
        return QBrush(Qt::white);
    return current;
}

// Builds the logical-to-output scale from the map mode. With u output units per millimetre, mode 2
// maps one logical unit to 0.1 mm (sx = 0.1 * u). The negated sy in modes 2 to 6 makes y grow
// upward.
QTransform Player::mapping() const
{
    const double u = unitsPerMm;
    double sx = 1, sy = 1;
    switch (state.mapMode) {
    case 2: sx = 0.1 * u; sy = -0.1 * u; break;
    case 3: sx = 0.01 * u; sy = -0.01 * u; break;
    case 4: sx = 0.254 * u; sy = -0.254 * u; break;
    case 5: sx = 0.0254 * u; sy = -0.0254 * u; break;
    case 6: sx = 0.017638888888888888 * u; sy = -0.017638888888888888 * u; break;
    case 7:
    case 8:
        // A zero window extent leaves that axis at scale 1 instead of dividing by zero.
        sx = state.windowExt.width() != 0 ? state.viewportExt.width() / state.windowExt.width() : 1;
        sy = state.windowExt.height() != 0 ? state.viewportExt.height() / state.windowExt.height() : 1;
        // Mode 7 gives both axes the smaller magnitude and keeps each sign. For example, viewport
        // 200 by -100 over window 100 by 100 gives sx 2 and sy -1, which become 1 and -1.
        if (state.mapMode == 7) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    // The offset places the window origin on the viewport origin. For example, window origin (10,
    // 0), viewport origin (0, 0) and sx 2 map logical x 10 to output x 0.
    return QTransform(sx, 0, 0, sy, state.viewportOrg.x() - state.windowOrg.x() * sx,
                      state.viewportOrg.y() - state.windowOrg.y() * sy);
}

// Sets the painter up for one drawing operation; false when the mapping
// has overflowed, in which case nothing is drawn.
bool Player::apply(bool fill)
{
    const QTransform t = transform();
    if (!isFinite(t))
        return false;
    // The transform is only set when it changes. Clip code resets it to identity, which forces the
    // next operation to set it again.
    if (painter->transform() != t)
        painter->setTransform(t);
    painter->setPen(state.pen);
    if (fill) {
        if (!useBrush(state.brush))
            return false;
    } else {
        painter->setBrush(Qt::NoBrush);
    }
    return true;
}

// A texture brush is written into the picture (with its image) each time
// it becomes the painter's brush, so those pixels count.
bool Player::useBrush(const QBrush& brush)
{
    if (brush.style() == Qt::TexturePattern && !(painter->brush() == brush)) {
        const QImage texture = brush.textureImage();
        if (!chargePixels(qint64(texture.width()) * texture.height()))
            return false;
    }
    painter->setBrush(brush);
    return true;
}

// The budget only falls, and stopped stays set once it is below zero. From then on every charge
// fails, even for zero pixels.
bool Player::chargePixels(qint64 pixels)
{
    pixelBudget -= pixels;
    if (pixelBudget < 0)
        stopped = true;
    return !stopped;
}

// Decodes a DIB within the replay's pixel budget.
QImage Player::decode(QByteArrayView header, QByteArrayView bits)
{
    QImage image = dibImage(header, bits);
    // A decoded image that overruns the budget is dropped entirely and returned null, like one
    // that did not decode.
    if (!image.isNull() && !chargePixels(qint64(image.width()) * image.height()))
        return {};
    return image;
}

QImage Player::decodePacked(QByteArrayView dib)
{
    QImage image = packedDib(dib);
    if (!image.isNull() && !chargePixels(qint64(image.width()) * image.height()))
        return {};
    return image;
}

void Player::select(const GdiObject& object)
{
    switch (object.kind) {
    case 1: state.pen = object.pen; break;
    case 2: state.brush = object.brush; break;
    case 3:
        state.fontHeight = object.height;
        state.fontWeight = object.weight;
        state.italic = object.italic;
        state.underline = object.underline;
        state.strikeOut = object.strikeOut;
        state.escapement = object.escapement;
        state.fontFace = object.face;
        break;
    default: break;
    }
}

// Saving past MaxSavedStates stops the replay instead of silently dropping the state, since later
// restores would otherwise pick the wrong entry.
void Player::save()
{
    if (saved.size() >= MaxSavedStates) {
        stopped = true;
        return;
    }
    saved.append(state);
}

// A positive index counts saved states from 1 at the bottom, and a negative one counts back from
// the top. With three saved, -1 restores the third and 2 the second. Either way the restored entry
// and all above it are popped. Zero or an index past the stack is ignored.
void Player::restore(qint64 index)
{
    const qint64 n = saved.size();
    qint64 target;
    if (index > 0) {
        if (index - 1 >= n)
            return;
        target = index - 1;
    } else if (index < 0) {
        if (n + index < 0)
            return;
        target = n + index;
    } else {
        return;
    }
    state = saved.at(target);
    saved.resize(target);
    // Clip paths are stored in output coordinates, so the painter is reset to identity before the
    // clip is set. The next apply sets the drawing transform again.
    painter->resetTransform();
    if (state.clipping) {
        if (!chargeClip(state.clipPath.elementCount()))
            return;
        painter->setClipPath(state.clipPath, Qt::ReplaceClip);
    } else {
        painter->setClipping(false);
    }
}

bool Player::chargeClip(qint64 elements)
{
    clipBudget -= elements;
    if (clipBudget < 0)
        stopped = true;
    return !stopped;
}

void Player::setClip(const QPainterPath& clip)
{
    if (!chargeClip(clip.elementCount()))
        return;
    state.clipPath = clip;
    state.clipping = true;
    painter->resetTransform();
    painter->setClipPath(clip, Qt::ReplaceClip);
}

// Whether a boolean operation on these two paths stays within the caps.
bool Player::mayCombine(const QPainterPath& a, const QPainterPath& b)
{
    const qint64 ea = a.elementCount(), eb = b.elementCount();
    // The product test comes first. It rejects one operation on two large outlines even while the
    // total budget still has room, and either failure stops the replay.
    if (ea * eb > MaxClipOperandProduct || !chargeClip(ea + eb)) {
        stopped = true;
        return false;
    }
    return true;
}

// A square two million units wide around the origin, used as everything for clips that are defined
// by what they remove.
QPainterPath Player::outside()
{
    QPainterPath all;
    all.addRect(QRectF(-1000000, -1000000, 2000000, 2000000));
    return all;
}

// The rectangle in output coordinates; false when the mapping has
// overflowed, in which case the clip stays as it is.
bool Player::mappedRect(const QRectF& r, QPainterPath& p) const
{
    const QTransform t = transform();
    if (!isFinite(t))
        return false;
    // The rectangle is normalised and mapped here, so the stored clip is in output coordinates and
    // unaffected by later mapping changes.
    p.addRect(r.normalized());
    p = t.map(p);
    return true;
}

void Player::intersectClipRect(const QRectF& r)
{
    QPainterPath p;
    if (!mappedRect(r, p))
        return;
    if (!state.clipping) {
        setClip(p);
    } else if (mayCombine(state.clipPath, p)) {
        setClip(state.clipPath.intersected(p));
    }
}

void Player::excludeClipRect(const QRectF& r)
{
    QPainterPath p;
    if (!mappedRect(r, p))
        return;
    // With no clip yet, excluding a rectangle subtracts it from the large outside square.
    const QPainterPath from = state.clipping ? state.clipPath : outside();
    if (mayCombine(from, p))
        setClip(from.subtracted(p));
}

void Player::combineClip(const QPainterPath& p, qint64 mode)
{
    // Without a current clip, mode 4 subtracts p from the outside square. Every other mode takes p
    // as the new clip.
    if (!state.clipping) {
        if (mode == 4) {
            const QPainterPath all = outside();
            if (mayCombine(all, p))
                setClip(all.subtracted(p));
        } else {
            setClip(p);
        }
        return;
    }
    const QPainterPath& c = state.clipPath;
    switch (mode) {
    case 1:
        if (mayCombine(c, p))
            setClip(c.intersected(p));
        break;
    case 2:
        if (mayCombine(c, p))
            setClip(c.united(p));
        break;
    case 3:
        // The two operands are charged twice, once for the union and once for the intersection,
        // before the difference of those results is charged in turn.
        if (mayCombine(c, p) && mayCombine(c, p)) {
            const QPainterPath u = c.united(p);
            const QPainterPath i = c.intersected(p);
            if (mayCombine(u, i))
                setClip(u.subtracted(i));
        }
        break;
    case 4:
        if (mayCombine(c, p))
            setClip(c.subtracted(p));
        break;
    case 5: setClip(p); break;
    // Unknown modes leave clipping on with an empty path.
    default: setClip(QPainterPath()); break;
    }
}

void Player::removeClip()
{
    // Both the state and the painter drop the clip, so a later restore of this state does not
    // bring an old path back.
    state.clipping = false;
    state.clipPath = QPainterPath();
    painter->resetTransform();
    painter->setClipping(false);
}

// Starts the painter for a replay onto the picture.
void beginPicture(QPainter& painter, QPicture& picture)
{
    painter.begin(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
}

} // namespace marvolect::metafile

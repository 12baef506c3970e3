// Numbering and formatting-frame layout.

#include "document/EtkLayout.h"

#include "document/EtkDocument.h"
#include "document/EtkGeometry.h"
#include "language/Translation.h"

#include <QSizeF>

#include <algorithm>
#include <climits>
#include <cmath>

namespace marvolect {

namespace {

// Tolerance used by setEtkObjectBounds when comparing a new box with the stored one, so that
// floating-point noise is not taken as a move or a resize.
constexpr double sizeEpsilon = 1e-6;

bool isText(const EtkObject& object)
{
    return object.kind == ObjectKind::Text;
}

// A non-empty relative placement takes precedence over the alignment mode in placeInFrame.
// setEtkObjectBounds writes it for texts and barcodes; clearBinding and a changed assignment reset
// it to an empty rectangle.
bool placedByRelativePlacement(const EtkObject& object)
{
    return object.framePlacement.width() > 0 && object.framePlacement.height() > 0;
}

QRectF boxOf(const EtkObject& object)
{
    return QRectF(object.x, object.y, object.width, object.height);
}

void setBox(EtkObject& object, const QRectF& box)
{
    object.x = box.x();
    object.y = box.y();
    object.width = box.width();
    object.height = box.height();
}

// (own width, own height) of a box for the object's quarter turn.
QSizeF ownSize(double width, double height, int turn)
{
    // Any rotation that is not a multiple of 180 swaps the sides. For example, a 30 x 10 box at
    // turn 90 has an own size of 10 x 30.
    return turn % 180 == 0 ? QSizeF(width, height) : QSizeF(height, width);
}

void storeOwnSize(EtkObject& object)
{
    // setEtkObjectBounds compares the own size of a new box with these stored values to tell a
    // resize from a plain move.
    const QSizeF own = ownSize(object.width, object.height, object.rotation);
    object.storedWidth = own.width();
    object.storedHeight = own.height();
}

// Where a formatting frame lies: its list and its position there.
struct FrameSlot
{
    // A null list, with index -1, means no frame was found, so callers test list before indexing.
    QList<EtkObject>* list = nullptr;
    qsizetype index = -1;
};

// The formatting frame numbered `number` with a non-empty box, searched in
// the drawing order first.
FrameSlot findFrameSlot(EtkDocument& document, int number)
{
    // Zero means "not bound" and negative numbers are unnumbered, so neither can name a frame.
    if (number <= 0)
        return {};
    // The drawing order is searched before outsideObjects, so of two frames with the same number
    // the drawn one wins. A frame with zero width or height is skipped as if it were missing.
    for (QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            const EtkObject& object = list->at(i);
            if (object.kind == ObjectKind::Frame && object.frameNumber == number && object.width > 0
                && object.height > 0)
                return {list, i};
        }
    }
    return {};
}

// The inner area of the frame an object is bound to; none when the frame is
// missing or empty. A formatting frame is never placed into a frame.
std::optional<QRectF> frameInnerOf(EtkDocument& document, const EtkObject& object)
{
    if (object.kind == ObjectKind::Frame)
        return std::nullopt;
    const FrameSlot slot = findFrameSlot(document, object.frameIndex);
    if (!slot.list)
        return std::nullopt;
    const EtkObject& frame = slot.list->at(slot.index);
    return etkFrameInnerArea(QRectF(frame.x, frame.y, frame.width, frame.height));
}

void clearBinding(EtkObject& object)
{
    object.frameIndex = 0;
    object.framePlacement = QRectF();
    object.frameOffsetMm = 0;
    // With savedBounds reset, the next binding saves the object's box at that moment as its free
    // size.
    object.savedBounds.reset();
}

// The saved box turned with the object from turn `from` to turn `to`, about
// its anchor corner.
QRectF turnedSavedBox(const QRectF& saved, int from, int to)
{
    const QSizeF own = ownSize(saved.width(), saved.height(), from);
    // Example: a saved box of 20 x 10 at turn 0, turned to 90, keeps its own size of 20 x 10. It
    // is rebuilt about the same anchor corner as a 10 x 20 box.
    return etkBoxAtAnchor(etkAnchorOf(saved, from), own.width(), own.height(), to);
}

void placeInFrame(EtkObject& object, const QRectF& inner)
{
    // The box from before the first placement is kept across layouts, so repeated placements do
    // not shrink the object to its last placed box.
    if (!object.savedBounds)
        object.savedBounds = boxOf(object);
    const double left = inner.x();
    const double top = inner.y();
    const double innerW = inner.width();
    const double innerH = inner.height();
    const double offset = object.frameOffsetMm;
    // The frame offset is also the text offset, except under a relative placement, which positions
    // the object exactly.
    object.textOffsetMm = offset;

    if (placedByRelativePlacement(object)) {
        const QRectF& p = object.framePlacement;
        object.textOffsetMm = 0;
        // Example: an inner area at (10, 20) of 50 x 30 with placement (0.1, 0.2, 0.5, 0.5) gives
        // the box (15, 26, 25, 15).
        setBox(object, QRectF(left + p.x() * innerW, top + p.y() * innerH, p.width() * innerW,
                              p.height() * innerH));
    } else if (isText(object)) {
        // A text without a relative placement fills the whole inner area; the alignment reaches it
        // as its fit mode below.
        setBox(object, inner);
    } else if (object.frameAlignment == 4) {
        setBox(object, inner);
    } else {
        const double sw = object.savedBounds->width();
        const double sh = object.savedBounds->height();
        // The saved height is kept only when it is positive and below the inner height. The offset
        // is then limited so that the bottom stays inside: with an inner height of 30, a height of
        // 10 and an offset of 25, y becomes top + 20.
        const double height = (sh > 0 && sh < innerH) ? sh : innerH;
        const double y = top + std::min(offset, innerH - height);
        double width = innerW;
        double x = left;
        const int mode = object.frameAlignment;
        // Modes 0 to 2 keep the saved width, capped at the inner width. Mode 0 centres it, mode 2
        // aligns it right and mode 1 leaves it at the left edge; mode 3 spans the inner width.
        // Example: an inner width of 50 and a saved width of 20 under mode 0 give x = left + 15.
        if (mode == 0 || mode == 1 || mode == 2) {
            width = (sw > 0 && sw < innerW) ? sw : innerW;
            if (mode == 0)
                x = left + (innerW - width) / 2;
            else if (mode == 2)
                x = left + innerW - width;
        }
        setBox(object, QRectF(x, y, width, height));
    }
    storeOwnSize(object);
    // setEtkObjectBounds rescales text only while textFitMode is negative, so a bound text is
    // never rescaled by a resize.
    if (isText(object))
        object.textFitMode = object.frameAlignment;
}

// The next number after `counter`; at the very top of the range the lowest
// number no object of that kind uses, so numbers stay positive and distinct.
qint32 nextNumber(qint32& counter, const EtkDocument& document, ObjectKind kind)
{
    // Normally the counter moves past the highest number seen; a negative counter restarts at 1.
    // Once the counter is at INT_MAX it stays there, and each call scans for the lowest unused
    // number of the kind.
    if (counter < INT_MAX) {
        counter = std::max(counter, 0) + 1;
        return counter;
    }
    auto numberOf = [kind](const EtkObject& o) {
        return kind == ObjectKind::Frame ? o.frameNumber : o.number;
    };
    // The caller stores the returned number on its object before the next call, so the following
    // scan counts it as used.
    for (qint32 candidate = 1;; ++candidate) {
        bool used = false;
        for (const QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
            for (const EtkObject& o : *list)
                used = used || (o.kind == kind && numberOf(o) == candidate);
        }
        if (!used)
            return candidate;
    }
}

void numberObjects(EtkDocument& document)
{
    // The first pass finds the highest numbers in use so that new numbers never collide with them.
    // The frame counter is local to this call, while the text and barcode counters persist in the
    // document.
    qint32 maxFrame = 0;
    for (const QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
        for (const EtkObject& object : *list) {
            if (object.kind == ObjectKind::Frame)
                maxFrame = std::max(maxFrame, object.frameNumber);
            else if (object.kind == ObjectKind::Text)
                document.lastTextNumber = std::max(document.lastTextNumber, object.number);
            else if (object.kind == ObjectKind::Barcode)
                document.lastBarcodeNumber = std::max(document.lastBarcodeNumber, object.number);
        }
    }
    // The second pass numbers every object whose number is zero or negative, in drawing order and
    // then outside order. Duplicate positive numbers are left as they are.
    for (QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            EtkObject& object = (*list)[i];
            if (object.kind == ObjectKind::Frame && object.frameNumber <= 0)
                object.frameNumber = nextNumber(maxFrame, document, ObjectKind::Frame);
            else if (object.kind == ObjectKind::Text && object.number <= 0)
                object.number = nextNumber(document.lastTextNumber, document, ObjectKind::Text);
            else if (object.kind == ObjectKind::Barcode && object.number <= 0)
                object.number = nextNumber(document.lastBarcodeNumber, document, ObjectKind::Barcode);
        }
    }
}

void placeObjects(EtkDocument& document)
{
    bool missingFrame = false;
    for (QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            EtkObject& object = (*list)[i];
            // When the object was turned since the last layout, its saved free box is turned with
            // it. layoutRotation then records which turn the saved box belongs to.
            if (object.savedBounds && object.rotation != object.layoutRotation)
                object.savedBounds = turnedSavedBox(*object.savedBounds, object.layoutRotation,
                                                    object.rotation);
            object.layoutRotation = object.rotation;
            if (object.frameIndex > 0) {
                // Frames are never placed, so the inner area found here stays valid.
                if (const std::optional<QRectF> inner = frameInnerOf(document, object)) {
                    placeInFrame(object, *inner);
                    continue;
                }
                // A binding to a missing or empty frame is dropped and the object keeps its
                // current box. A single warning covers all such objects.
                missingFrame = true;
                clearBinding(object);
                object.textOffsetMm = 0;
            }
            // Unbound and freshly released objects record their own size here; bound objects do so
            // inside placeInFrame.
            storeOwnSize(object);
        }
    }
    if (missingFrame)
        addEtkWarning(document,
                      tx("Mindestens eine Zuordnung verweist auf einen fehlenden oder leeren Formatierungsrahmen."));
}

double clamp01(double value)
{
    // NaN stays NaN rather than tripping std::clamp's ordering.
    return value < 0 ? 0 : (value > 1 ? 1 : value);
}

// The box limited to the inner area and moved into it; `keepAspect` scales
// it to fit instead of cutting each side.
QRectF boxInside(const QRectF& box, const QRectF& inner, bool keepAspect)
{
    // Each side is limited to the inner size. With keepAspect the box is scaled into that limit
    // instead: a 40 x 20 box in a 30 x 30 area becomes 30 x 15, and without keepAspect it becomes
    // 30 x 20.
    const QSizeF limit(std::min(box.width(), inner.width()), std::min(box.height(), inner.height()));
    const QSizeF size = keepAspect ? box.size().scaled(limit, Qt::KeepAspectRatio) : limit;
    const double left = inner.x();
    const double top = inner.y();
    // A box that starts left of or above the inner area is pushed to its edge. Otherwise it is
    // moved back only as far as needed to keep its far side inside.
    const double x = box.x() < left ? left
                                    : std::min(box.x(), std::max(left, left + inner.width() - size.width()));
    const double y = box.y() < top ? top
                                   : std::min(box.y(), std::max(top, top + inner.height() - size.height()));
    return QRectF(QPointF(x, y), size);
}

} // namespace

QRectF etkFrameInnerArea(const QRectF& frameBox)
{
    // The inset is a quarter of the side, up to 1.5: a 4 mm side loses 1 mm at each end and keeps
    // 2 mm, while a 20 mm side keeps 17 mm.
    const double insetX = std::min(frameBox.width() / 4, 1.5);
    const double insetY = std::min(frameBox.height() / 4, 1.5);
    return QRectF(frameBox.x() + insetX, frameBox.y() + insetY, frameBox.width() - 2 * insetX,
                  frameBox.height() - 2 * insetY);
}

void updateEtkLayout(EtkDocument& document)
{
    // Numbering runs first so that newly numbered frames can be found when bindings are resolved.
    numberObjects(document);
    placeObjects(document);
}

void setEtkObjectBounds(EtkDocument& document, qint64 index, const QRectF& box)
{
    if (index < 0 || index >= document.objects.size() || box.width() < 0 || box.height() < 0)
        return;
    EtkObject& object = document.objects[index];
    const QSizeF own = ownSize(box.width(), box.height(), object.rotation);
    const double f = own.width();
    const double g = own.height();
    // f and g are the own size of the requested box; only they, not the rotated box, are compared
    // with the stored own size.
    const bool ownSizeChanged = std::abs(f - object.storedWidth) >= sizeEpsilon
        || std::abs(g - object.storedHeight) >= sizeEpsilon;
    // An unchanged box still runs the layout, so numbers and placements are refreshed.
    if (std::abs(box.x() - object.x) < sizeEpsilon && std::abs(box.y() - object.y) < sizeEpsilon
        && std::abs(box.width() - object.width) < sizeEpsilon
        && std::abs(box.height() - object.height) < sizeEpsilon) {
        updateEtkLayout(document);
        return;
    }

    const std::optional<QRectF> inner =
        object.frameIndex > 0 ? frameInnerOf(document, object) : std::nullopt;
    if (!inner) {
        // A free text with no fit mode scales its text height by the vertical ratio and its width
        // percent by the horizontal ratio over the vertical one, clamped to 1..1000. Example:
        // going from 40 x 10 to 80 x 20 gives rx = ry = 2, so the height doubles and the percent
        // stays the same.
        if (isText(object) && ownSizeChanged && object.textFitMode < 0 && object.storedWidth > 0
            && object.storedHeight > 0 && f > 0 && g > 0) {
            const double ry = g / object.storedHeight;
            const double rx = f / object.storedWidth;
            if (object.textHeightMm > 0)
                object.textHeightMm *= ry;
            object.textWidthPercent = std::clamp(rx * object.textWidthPercent / ry, 1.0, 1000.0);
        }
        setBox(object, box);
        updateEtkLayout(document);
        return;
    }
    // A bound object cannot take an empty box; the layout simply places it in its frame again.
    if (box.width() <= 0 || box.height() <= 0) {
        updateEtkLayout(document);
        return;
    }

    if (object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode) {
        // The aspect ratio is kept only when the object was turned since the last layout. The
        // result is stored as fractions of the inner area, and placeInFrame applies these ahead of
        // the alignment mode.
        const QRectF placed = boxInside(box, *inner, object.rotation != object.layoutRotation);
        const double l = clamp01((placed.x() - inner->x()) / inner->width());
        const double t = clamp01((placed.y() - inner->y()) / inner->height());
        const double r = clamp01((placed.right() - inner->x()) / inner->width());
        const double b = clamp01((placed.bottom() - inner->y()) / inner->height());
        object.framePlacement = QRectF(l, t, r - l, b - t);
        // A text that became taller is marked for height fitting.
        if (isText(object) && ownSizeChanged && g > object.storedHeight)
            object.textHeightFit = true;
        updateEtkLayout(document);
        return;
    }

    if (ownSizeChanged) {
        // A resized graphic or shape keeps the new size (within the inner
        // area) as its own size in the frame, at its new distance from the top.
        const QRectF placed = boxInside(box, *inner, object.rotation != object.layoutRotation);
        // The placed box becomes the new free size, and its distance from the top of the inner
        // area becomes the offset that placeInFrame uses for y.
        object.savedBounds = placed;
        object.layoutRotation = object.rotation;
        object.frameOffsetMm = placed.y() - inner->y();
        updateEtkLayout(document);
        return;
    }

    // Only moved: the frame takes all its members along.
    const double dx = box.x() - object.x;
    const double dy = box.y() - object.y;
    const qint32 frameNumber = object.frameIndex;
    auto shift = [dx, dy](EtkObject& o) {
        o.x += dx;
        o.y += dy;
        if (o.savedBounds)
            o.savedBounds->translate(dx, dy);
    };
    const FrameSlot frame = findFrameSlot(document, frameNumber);
    for (EtkObject& o : document.objects) {
        if (o.kind != ObjectKind::Frame && o.frameIndex == frameNumber)
            shift(o);
    }
    // The frame exists here because frameInnerOf has just found it under the same number.
    shift((*frame.list)[frame.index]);
    updateEtkLayout(document);
}

bool setEtkFrameAssignment(EtkDocument& document, qint64 index, int frame, int mode)
{
    // Negative frame numbers and modes outside 0..4 are rejected before anything changes.
    if (index < 0 || index >= document.objects.size() || frame < 0 || mode < 0 || mode > 4)
        return false;
    if (document.objects.at(index).kind == ObjectKind::Frame)
        return false;
    if (frame > 0) {
        if (!findFrameSlot(document, frame).list)
            return false;
        EtkObject& object = document.objects[index];
        // Assigning the same frame and mode again keeps the offset and the relative placement. Any
        // change resets both, so the object is placed afresh by its mode.
        if (object.frameIndex != frame || object.frameAlignment != mode) {
            if (!object.savedBounds)
                object.savedBounds = boxOf(object);
            object.frameOffsetMm = 0;
            object.framePlacement = QRectF();
            object.frameIndex = frame;
            object.frameAlignment = mode;
        }
        updateEtkLayout(document);
        return true;
    }
    EtkObject& object = document.objects[index];
    if (object.frameIndex > 0) {
        // A text released from mode 4, where it filled the frame, is marked for height fitting.
        if (isText(object) && object.frameAlignment == 4)
            object.textHeightFit = true;
        clearBinding(object);
    }
    // The layout runs even when the object was not bound, so releasing is also a refresh.
    updateEtkLayout(document);
    return true;
}

} // namespace marvolect

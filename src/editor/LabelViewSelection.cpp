// The selection outside of commits (clicks, toggles, select all, marquee),
// its read-only views, hit testing and the handles, and how painting shows
// the marquee, the selection outline and the handles.

#include "editor/LabelView.h"

#include "document/EtkGeometry.h"
#include "editor/EditorGeometry.h"
#include "language/Translation.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace marvolect {

namespace {

// Items this small (or smaller) have no room for the 16 px margins.
constexpr double kMinimumItemSize = 32;
// How far outside a shown frame its edge still catches the pointer (px).
constexpr double kFrameBand = 3;
// Margin around the item for clipping handles that stick out of it (px).
constexpr double kHandleClip = 16;

// One item pixel in page millimetres.
double pixelMm(const QTransform& t)
{
    // m11 is the horizontal scale in item pixels per page millimetre, so its inverse is one pixel
    // in mm; at 4 px/mm that is 0.25 mm. A scale near zero falls back to 100 instead of dividing
    // by it.
    return std::abs(t.m11()) > 0.01 ? 1 / std::abs(t.m11()) : 100;
}

// Whether a page point lies inside an unfilled rectangle or oval, away from
// its outline (within the stroke and three pixels of it counts as outline).
bool hollowShapeInside(const EtkObject& object, const QPointF& pageMm, double pixel)
{
    // Only unfilled shapes of type 0 (tested as a rectangle) and type 2 (tested as an ellipse) can
    // have a see-through inside.
    if (object.kind != ObjectKind::Shape || object.filled || (object.shapeType != 0 && object.shapeType != 2))
        return false;
    const QRectF r(object.x, object.y, object.width, object.height);
    // For a freely turned object the point is turned back into the object's unturned rectangle.
    const QPointF q = hasFreeAngle(object.angleDeg) ? freeTurn(object).inverted().map(pageMm) : pageMm;
    // A negative stroke counts as 0. For example, a 0.5 mm stroke at 0.25 mm per pixel gives a
    // band of 1.25 mm.
    const double band = std::max(0.0, object.strokeMm) + 3 * pixel;
    if (object.shapeType == 0)
        return r.adjusted(band, band, -band, -band).contains(q);
    const double rx = r.width() / 2, ry = r.height() / 2;
    // The comparison is written negated so that NaN radii also return false, as does an ellipse
    // too thin for the band.
    if (!(rx > band) || !(ry > band))
        return false;
    const QPointF d = q - r.center();
    // The normalised radius is 1 on the outline. Scaling its distance from 1 by the smaller
    // semi-axis approximates the distance in mm. For rx = ry = 10 and band 1, a point 8 mm from
    // the centre gives 0.2 × 10 = 2 > 1, so it counts as inside.
    const double radius = std::hypot(d.x() / rx, d.y() / ry);
    return std::abs(radius - 1) * std::min(rx, ry) > band;
}

QPen outlinePen(const QColor& color, Qt::PenStyle style)
{
    return QPen(QBrush(color), 1.0, style, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

int LabelView::selectedIndex() const
{
    // The last index in the list is the one returned; -1 means nothing is selected.
    return m_currentState.selectedIndices.isEmpty() ? -1 : m_currentState.selectedIndices.last();
}

// After validSelection, every object sharing a positive group number with a selected one is
// appended in object order, so groups are always selected whole.
void LabelView::setSelection(QList<int> indices)
{
    const QList<EtkObject>& objects = m_currentState.document.objects;
    indices = validSelection(indices, objects.size());
    QSet<int> groups;
    for (int index : indices) {
        if (objects.at(index).group > 0)
            groups.insert(objects.at(index).group);
    }
    if (!groups.isEmpty()) {
        for (int i = 0; i < objects.size(); ++i) {
            if (groups.contains(objects.at(i).group) && !indices.contains(i))
                indices.append(i);
        }
    }
    // The list is compared in order. An unchanged selection emits nothing and keeps the rotation
    // pivot, which any real change resets.
    if (indices == m_currentState.selectedIndices)
        return;
    m_currentState.selectedIndices = indices;
    m_currentState.rotationPivot.reset();
    emit selectionChanged();
    update();
}

void LabelView::selectObject(int index, bool toggle)
{
    // A miss clears the selection on a plain click and is ignored when toggling.
    if (index < 0 || index >= m_currentState.document.objects.size()) {
        if (!toggle)
            setSelection({});
        return;
    }
    if (!toggle) {
        setSelection({index});
        return;
    }
    QList<int> selection = m_currentState.selectedIndices;
    // Toggling removes the index if it is present and appends it otherwise. The result still goes
    // through group expansion.
    if (!selection.removeOne(index))
        selection.append(index);
    setSelection(selection);
}

void LabelView::selectAt(double x, double y)
{
    const int hit = objectAt(QPointF(x, y));
    // A hit on an already selected object keeps the whole current selection instead of narrowing
    // it to that object.
    if (hit >= 0 && m_currentState.selectedIndices.contains(hit))
        return;
    selectObject(hit, false);
}

bool LabelView::selectGroupMemberAt(double x, double y)
{
    const int hit = objectAt(QPointF(x, y));
    if (hit < 0 || m_currentState.document.objects.at(hit).group <= 0)
        return false;
    // The one object alone, without the rest of its group.
    if (m_currentState.selectedIndices != QList<int>{hit}) {
        m_currentState.selectedIndices = {hit};
        m_currentState.rotationPivot.reset();
        emit selectionChanged();
        update();
    }
    return true;
}

void LabelView::selectAll()
{
    QList<int> all;
    for (int i = 0; i < m_currentState.document.objects.size(); ++i)
        all.append(i);
    setSelection(all);
}

void LabelView::selectInMarquee(const QRectF& rect)
{
    QList<int> inside;
    const QList<EtkObject>& objects = m_currentState.document.objects;
    for (int i = 0; i < objects.size(); ++i) {
        // Frames can only be marquee-selected while they are shown. Any object whose grown extent
        // lies only partly inside the rectangle is left out.
        if (objects.at(i).kind == ObjectKind::Frame && !m_showFormatFrames)
            continue;
        if (rect.contains(grownExtent(objects.at(i))))
            inside.append(i);
    }
    setSelection(inside);
}

QList<int> LabelView::ordered(QList<int> indices)
{
    // Returns an ascending copy; {5, 2, 7} becomes {2, 5, 7}, and duplicates are kept.
    std::sort(indices.begin(), indices.end());
    return indices;
}

QRectF LabelView::selectionBounds() const
{
    QRectF bounds(0, 0, 0, 0);
    for (int index : m_currentState.selectedIndices) {
        const QRectF extent = grownExtent(m_currentState.document.objects.at(index));
        // While the running rectangle has zero width or height it is replaced rather than united,
        // so the 0,0 start never enters the bounds. An empty selection yields 0,0,0,0.
        bounds = bounds.width() == 0 || bounds.height() == 0 ? extent : (bounds | extent);
    }
    return bounds;
}

const EtkObject* LabelView::turnedSelection() const
{
    // Only a single selected object with a free angle qualifies. Otherwise callers fall back to
    // the axis-aligned selection bounds.
    if (m_currentState.selectedIndices.size() != 1)
        return nullptr;
    const EtkObject& object = m_currentState.document.objects.at(m_currentState.selectedIndices.first());
    return hasFreeAngle(object.angleDeg) ? &object : nullptr;
}

QRectF LabelView::labelBounds() const
{
    const EtkDocument& d = m_currentState.document;
    // The label rectangle in page mm, starting at the first label's offset.
    return QRectF(d.firstX, d.firstY, d.labelWidth, d.labelHeight);
}

QRectF LabelView::pageBounds() const
{
    const EtkDocument& d = m_currentState.document;
    return QRectF(0, 0, d.pageWidth, d.pageHeight);
}

QVariantMap LabelView::selectionArea() const
{
    if (!documentOpen() || m_currentState.selectedIndices.isEmpty())
        return {};
    bool frameBound = false;
    // frameBound becomes true if any selected object has a nonzero frameIndex. The position is
    // given relative to the label's top-left corner.
    for (int index : m_currentState.selectedIndices)
        frameBound = frameBound || m_currentState.document.objects.at(index).frameIndex != 0;
    const QRectF b = selectionBounds();
    const QRectF label = labelBounds();
    return {{QStringLiteral("count"), int(m_currentState.selectedIndices.size())},
            {QStringLiteral("frameBound"), frameBound},
            {QStringLiteral("x"), b.x() - label.x()},
            {QStringLiteral("y"), b.y() - label.y()},
            {QStringLiteral("width"), b.width()},
            {QStringLiteral("height"), b.height()}};
}

bool LabelView::freeRotationAvailable() const
{
    // Editing must be unlocked and the selection non-empty. A single frame or locked object in the
    // selection disables free rotation for all of it.
    if (!documentOpen() || m_editingLocked || m_currentState.selectedIndices.isEmpty())
        return false;
    for (int index : m_currentState.selectedIndices) {
        const EtkObject& object = m_currentState.document.objects.at(index);
        if (object.kind == ObjectKind::Frame || object.locked)
            return false;
    }
    return true;
}

double LabelView::freeRotationAngle() const
{
    // A selection of several objects reports 0 rather than any one object's angle.
    if (m_currentState.selectedIndices.size() != 1)
        return 0;
    return etkCounterclockwiseAngle(m_currentState.document.objects.at(m_currentState.selectedIndices.first()));
}

bool LabelView::selectionLocked()
{
    for (int index : m_currentState.selectedIndices) {
        // Sets an error status at the first locked object and returns true, so the caller can give
        // up the change.
        if (m_currentState.document.objects.at(index).locked) {
            setStatus(tx("Mindestens ein gewähltes Objekt ist gesperrt. Zum Ändern zuerst „Objekt entsperren“ wählen."),
                      true);
            return true;
        }
    }
    return false;
}

// Takes item pixels. A turned single object is tested in page mm with one pixel of tolerance.
// Otherwise the box is tested in item pixels, grown by 1 px on each side, and a box with no area
// never contains the point.
bool LabelView::insideSelection(const QPointF& itemPoint) const
{
    const QTransform t = pageTransform();
    if (const EtkObject* turned = turnedSelection())
        return etkObjectContains(*turned, t.inverted().map(itemPoint), pixelMm(t));
    const QRectF box = t.mapRect(selectionBounds());
    if (!(box.width() > 0) || !(box.height() > 0))
        return false;
    return box.adjusted(-1, -1, 1, 1).contains(itemPoint);
}

bool LabelView::selectionContainsPoint(double x, double y) const
{
    if (!documentOpen() || m_currentState.selectedIndices.isEmpty())
        return false;
    return insideSelection(QPointF(x, y));
}

// Picks the object under an item point. Among plain objects the lowest index wins. Without a frame
// edge involved the order is: a plain object, then the hollow inside of a shape, then the inside
// of a frame.
int LabelView::objectAt(const QPointF& p) const
{
    // It always misses when no document is open, when the item is at most 32 px in either
    // direction, or when the point lies off the page.
    if (!documentOpen() || width() <= kMinimumItemSize || height() <= kMinimumItemSize)
        return -1;
    const QTransform t = pageTransform();
    if (!t.mapRect(pageBounds()).contains(p))
        return -1;
    const QPointF q = t.inverted().map(p);
    const double tolerance = pixelMm(t);
    int objectHit = -1, frameEdge = -1, frameInside = -1, hollowInside = -1;
    const QList<EtkObject>& objects = m_currentState.document.objects;
    for (int i = 0; i < objects.size(); ++i) {
        const EtkObject& object = objects.at(i);
        if (object.kind != ObjectKind::Frame) {
            if (objectHit >= 0)
                continue;
            // Unturned objects are at least 0.1 mm in each direction, so a zero-width line can
            // still be hit.
            const bool hit = hasFreeAngle(object.angleDeg)
                ? etkObjectContains(object, q, tolerance)
                : t.mapRect(QRectF(object.x, object.y, std::max(0.1, object.width), std::max(0.1, object.height)))
                      .contains(p);
            if (!hit)
                continue;
            // The inside of an unfilled rectangle or oval shows what lies
            // under it, so a click there reaches that first.
            if (hollowShapeInside(object, q, tolerance)) {
                if (hollowInside < 0)
                    hollowInside = i;
                continue;
            }
            objectHit = i;
            continue;
        }
        if (!m_showFormatFrames)
            continue;
        const QRectF r = t.mapRect(QRectF(object.x, object.y, object.width, object.height));
        if (!r.adjusted(-kFrameBand, -kFrameBand, kFrameBand, kFrameBand).contains(p))
            continue;
        // The frame's edge width is a fifth of its shorter side, clamped to 1 to 2 px; a 100 × 40
        // px frame gives 8, clamped to 2. Up to 3 px outside the frame still counts as edge.
        const double e = std::clamp(std::min(r.width(), r.height()) / 5, 1.0, 2.0);
        if (r.adjusted(e, e, -e, -e).contains(p)) {
            if (frameInside < 0)
                frameInside = i;
        } else if (frameEdge < 0) {
            frameEdge = i;
        }
    }
    if (frameEdge >= 0) {
        // A frame edge wins, unless the object hit is itself a member of that frame (its
        // frameIndex equals the frame's frameNumber).
        if (objectHit >= 0) {
            const int member = objects.at(objectHit).frameIndex;
            if (member != 0 && member == objects.at(frameEdge).frameNumber)
                return objectHit;
        }
        return frameEdge;
    }
    if (objectHit >= 0)
        return objectHit;
    return hollowInside >= 0 ? hollowInside : frameInside;
}

QPolygonF LabelView::selectionOutline(const QTransform& pageToItem) const
{
    // A turned single object gives a rotated quadrilateral. Otherwise the result is the corners of
    // the axis-aligned bounds in item pixels.
    if (const EtkObject* turned = turnedSelection()) {
        const QRectF stored(turned->x, turned->y, turned->width, turned->height);
        return pageToItem.map(freeTurn(*turned).map(corners(stored)));
    }
    return corners(pageToItem.mapRect(selectionBounds()));
}

HandlePoints LabelView::selectionHandles(const QTransform& pageToItem) const
{
    return handles(selectionOutline(pageToItem));
}

// Draws the translucent marquee, the outline of the selection and its 8 × 8 px handles. During a
// move the outline follows the drag offsets, and during a handle drag it follows m_dragRect.
void LabelView::paintSelection(QPainter& painter, const QTransform& t) const
{
    const QColor blue(QStringLiteral("#1d64ad"));
    const QPen dashed = outlinePen(blue, Qt::DashLine);
    const bool dragPreview = m_dragStarted && !m_marqueeActive;
    painter.setPen(dashed);
    if (m_dragStarted && m_marqueeActive && m_dragRect.width() > 0 && m_dragRect.height() > 0) {
        painter.setBrush(QColor(0x1d, 0x64, 0xad, 28));
        painter.drawRect(t.mapRect(m_dragRect));
    }
    const QList<int>& selection = m_currentState.selectedIndices;
    if (selection.isEmpty())
        return;
    painter.setBrush(Qt::NoBrush);
    const QList<EtkObject>& objects = m_currentState.document.objects;
    auto offsetOf = [&](int index) {
        // Objects without a drag offset are drawn unmoved.
        return index < m_editorDrag.offsets.size() ? m_editorDrag.offsets.at(index) : QPointF();
    };
    QPolygonF handleOutline;
    if (const EtkObject* turned = turnedSelection()) {
        // The red outline is grown by one pixel, expressed in mm, so it stays clear of the
        // object's own edge.
        const double l = pixelMm(t);
        QPolygonF outline;
        // While a handle turns or resizes a freely turned object, the outline comes from the
        // drag's rectangle and turn rather than from the stored object.
        if (dragPreview && m_dragHandle >= 0 && hasFreeAngle(m_dragFreeAngle)) {
            outline = m_dragTurn.map(corners(m_dragRect.adjusted(-l, -l, l, l)));
        } else {
            const QRectF stored(turned->x, turned->y, turned->width, turned->height);
            outline = freeTurn(*turned).map(corners(stored.adjusted(-l, -l, l, l)));
            if (dragPreview)
                outline.translate(offsetOf(selection.first()));
        }
        outline = t.map(outline);
        painter.setPen(outlinePen(QColor(230, 0, 0), Qt::DotLine));
        painter.drawPolygon(outline);
        handleOutline = outline;
    } else {
        QRectF bounds;
        if (!dragPreview) {
            // Outside a drag each object gets its own dashed box, and the solid box around the
            // whole selection follows.
            for (int index : selection)
                painter.drawRect(t.mapRect(grownExtent(objects.at(index))));
            bounds = selectionBounds();
        } else if (m_dragHandle < 0) {
            for (int index : selection) {
                const QRectF extent = grownExtent(objects.at(index)).translated(offsetOf(index));
                bounds = bounds.isNull() ? extent : (bounds | extent);
            }
        } else {
            bounds = m_dragRect;
        }
        const QRectF mapped = t.mapRect(bounds);
        painter.setPen(outlinePen(blue, Qt::SolidLine));
        painter.drawRect(mapped);
        handleOutline = corners(mapped);
    }
    // A small object's handles show only outside it, where they catch the pointer.
    painter.save();
    // The path holds the enlarged item rectangle plus the outline. Under QPainterPath's default
    // odd-even fill the outline's interior is excluded. The 16 px margin keeps handles at the
    // item's edge from being cut.
    if (smallOutline(handleOutline)) {
        QPainterPath outside;
        outside.addRect(QRectF(-kHandleClip, -kHandleClip, width() + 2 * kHandleClip, height() + 2 * kHandleClip));
        outside.addPolygon(handleOutline);
        painter.setClipPath(outside, Qt::IntersectClip);
    }
    painter.setPen(outlinePen(QColor(150, 0, 0), Qt::SolidLine));
    painter.setBrush(QColor(220, 0, 0));
    for (const QPointF& point : handles(handleOutline))
        painter.drawRect(QRectF(point - QPointF(4, 4), QSizeF(8, 8)));
    painter.restore();
}

} // namespace marvolect

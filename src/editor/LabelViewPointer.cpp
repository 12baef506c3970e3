// The pointer on the canvas: clicks select, drags move, resize or draw a
// marquee, and the cursor shows what a press would do. A drag only previews;
// the release commits once.

#include "editor/LabelView.h"

#include "document/EtkGeometry.h"
#include "document/EtkLayout.h"
#include "editor/EditorGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>

#include <cmath>

namespace marvolect {

namespace {

// Handles the pointer on the canvas. mousePressEvent chooses between a resize handle, a move and a
// marquee. It records the press point, its millimetre position and the inverse page transform, and
// sets keepMouseGrab. dragMove builds only a preview: m_dragRect, per-object offsets for moves,
// and hidden objects for resizes. mouseReleaseEvent calls dragMove once more, snapshots that
// state, clears it with resetDrag and hands it to finishDrag, which commits a marquee selection, a
// nudge or new bounds. mouseUngrabEvent drops a drag without committing. wantedCursor and
// updatePointerCursor set the hover cursor, while drags and pans push an application override
// cursor.
constexpr double kMinimumItemSize = 32;
// A marquee starts after this many pixels on either axis.
constexpr double kMarqueeStart = 3;
// Smallest box a resize leaves (mm), unless the box was smaller already.
constexpr double kMinimumSize = 0.1;
// Turned objects are not kept on the page while resized.
constexpr double kUnlimited = 1000000;

// Adding 1 turns qFuzzyCompare into an absolute comparison near zero, where plain qFuzzyCompare(0,
// 1e-13) is false.
bool fuzzyEqual(const QRectF& a, const QRectF& b)
{
    auto same = [](double x, double y) { return qFuzzyCompare(1 + x, 1 + y); };
    return same(a.x(), b.x()) && same(a.y(), b.y()) && same(a.width(), b.width()) && same(a.height(), b.height());
}

// One axis of `pageMoveOffset`.
double clampedMove(double nearEdge, double size, double page, double offset)
{
    // A box already outside the page is not pulled in, only kept from going further out. e.g. x 5,
    // width 20 on a 100 mm page allows -5..75; at x -3 the lower limit is 0, so a move of -2
    // becomes 0.
    const double lower = std::min(0.0, -nearEdge);
    const double upper = std::max(0.0, page - (nearEdge + size));
    return lower > offset ? lower : std::min(upper, offset);
}

QRectF storedRect(const EtkObject& object)
{
    return QRectF(object.x, object.y, object.width, object.height);
}

} // namespace

QPointF LabelView::pageMoveOffset(const QRectF& box, const QPointF& offset) const
{
    const EtkDocument& d = m_currentState.document;
    return QPointF(clampedMove(box.x(), box.width(), d.pageWidth, offset.x()),
                   clampedMove(box.y(), box.height(), d.pageHeight, offset.y()));
}

QPointF LabelView::snapped(const QPointF& p) const
{
    // The negated test also turns snapping off for a NaN spacing.
    if (!m_snapToGrid || !(m_gridMm > 0))
        return p;
    const EtkDocument& d = m_currentState.document;
    const double g = m_gridMm;
    // Rounds to the nearest line of the grid through the first label's origin, e.g. firstX 7.5,
    // grid 2, x 10.2 gives 7.5 + 2*round(1.35) = 9.5.
    return QPointF(d.firstX + g * std::round((p.x() - d.firstX) / g), d.firstY + g * std::round((p.y() - d.firstY) / g));
}

void LabelView::translateSelection(EtkDocument& document, const QPointF& offset) const
{
    const QList<int>& selection = m_currentState.selectedIndices;
    // Collects the frame numbers of selected frames. A non-frame adds 0, which matches no member
    // because only frameIndex > 0 is checked.
    QSet<int> frames;
    for (int index : selection) {
        if (index < document.objects.size())
            frames.insert(document.objects.at(index).kind == ObjectKind::Frame ? document.objects.at(index).frameNumber
                                                                               : 0);
    }
    for (int index : selection) {
        if (index >= document.objects.size())
            continue;
        const EtkObject& object = document.objects.at(index);
        // Members of a selected frame are skipped because their frame is moved in the same loop.
        if (object.frameIndex > 0) {
            if (frames.contains(object.frameIndex))
                continue;
            // A graphic or shape shifts its whole frame; later members must not move twice.
            if (object.kind == ObjectKind::Graphic || object.kind == ObjectKind::Shape)
                frames.insert(object.frameIndex);
        }
        // The stored box is translated, not the turned extent.
        setEtkObjectBounds(document, index, storedRect(object).translated(offset));
    }
}

QRectF LabelView::placeTurnedBounds(const EtkObject& object, const QRectF& rect)
{
    // Only a free-angle object outside any frame is adjusted.
    if (!hasFreeAngle(object.angleDeg) || object.frameIndex >= 1)
        return rect;
    // The new box is placed so that its anchor lands at the old anchor plus the anchor shift
    // turned by the object's angle. At angle 0 the translation is zero.
    const QPointF a0 = etkAnchorOf(storedRect(object), object.rotation);
    const QPointF a1 = etkAnchorOf(rect, object.rotation);
    const QPointF e = QTransform().rotate(object.angleDeg).map(a1 - a0);
    return rect.translated(a0 + e - a1);
}

bool LabelView::nudgeSelected(double dx, double dy)
{
    if (selectionLocked() || m_currentState.selectedIndices.isEmpty() || !std::isfinite(dx) || !std::isfinite(dy))
        return false;
    // After page clamping a zero offset commits nothing, so no empty undo step is recorded.
    const QPointF offset = pageMoveOffset(selectionBounds(), QPointF(dx, dy));
    if (offset.isNull())
        return false;
    EtkDocument copy = m_currentState.document;
    translateSelection(copy, offset);
    return commit(std::move(copy), m_currentState.selectedIndices);
}

void LabelView::mousePressEvent(QMouseEvent* event)
{
    // Ignored presses reach the items underneath, e.g. during a viewport pan or with a locked
    // editor.
    if (m_editingLocked || m_viewportPanning || event->button() != Qt::LeftButton || !documentOpen()
        || width() <= kMinimumItemSize || height() <= kMinimumItemSize) {
        event->ignore();
        return;
    }
    forceActiveFocus(Qt::MouseFocusReason);
    m_hoverPoint = event->scenePosition();
    const QTransform t = pageTransform();
    const QPointF p = event->position();
    // Shift or Ctrl adds the hit object to the selection without starting a drag; a miss changes
    // nothing.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        const int hit = objectAt(p);
        if (hit >= 0)
            selectObject(hit, true);
        updatePointerCursor();
        event->accept();
        return;
    }
    int handle = -1;
    bool marquee = false;
    const QList<int>& selection = m_currentState.selectedIndices;
    if (!selection.isEmpty())
        handle = outlineHandleAt(selectionOutline(t), p);
    // With several objects selected, a press inside their outline keeps them for a move. A single
    // selected box also wins when the press inside it hits nothing. Otherwise the hit object, or
    // nothing, becomes the selection, and a miss starts a marquee.
    if (handle < 0 && !(selection.size() > 1 && insideSelection(p))) {
        int hit = objectAt(p);
        if (selection.size() <= 1 && hit < 0 && !selection.isEmpty() && insideSelection(p))
            hit = selection.first();
        if (hit < 0 || !selection.contains(hit))
            selectObject(hit, false);
        marquee = hit < 0;
    }
    // Cleared first so no state from an earlier drag mixes with this press.
    resetDrag();
    m_pressPoint = p;
    // Later moves map through the press-time transform, keeping the drag consistent with where it
    // began.
    m_pressInverse = t.inverted();
    m_pressPointMm = m_pressInverse.map(p);
    m_dragHandle = handle;
    m_marqueeActive = marquee;
    // A turned selection stores its angle and turn, which the cursor and a resize work against.
    if (const EtkObject* turned = turnedSelection()) {
        m_dragFreeAngle = turned->angleDeg;
        m_dragTurn = freeTurn(*turned);
    }
    // keepMouseGrab marks a drag of ours; move, release and ungrab all check it.
    setKeepMouseGrab(true);
    if (!marquee && window())
        setDragCursor(handle >= 0 ? dragCursor(handle, m_dragFreeAngle) : Qt::SizeAllCursor);
    updatePointerCursor();
    event->accept();
}

void LabelView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a press of ours are passed on.
    if (!keepMouseGrab()) {
        event->ignore();
        return;
    }
    dragMove(event->position());
    event->accept();
}

void LabelView::dragMove(const QPointF& p)
{
    const QPointF d = p - m_pressPoint;
    const QPointF c = m_pressInverse.map(p);
    if (m_marqueeActive) {
        // Once a marquee has started, every move updates it, clipped to the page.
        if (!m_dragStarted && std::max(std::abs(d.x()), std::abs(d.y())) < kMarqueeStart)
            return;
        m_dragRect = QRectF(m_pressPointMm, c).normalized().intersected(pageBounds());
        m_dragStarted = true;
        update();
        return;
    }
    // Moves and resizes use the platform drag distance on the sum of both axes, e.g. with 10 px a
    // (6, 5) move starts.
    if (!m_dragStarted && std::abs(d.x()) + std::abs(d.y()) < QGuiApplication::styleHints()->startDragDistance())
        return;
    // A locked selection can still be pressed and selected but shows no preview.
    if (selectionLocked())
        return;
    QPointF delta = c - m_pressPointMm;
    const QRectF b = selectionBounds();
    const QList<int>& selection = m_currentState.selectedIndices;
    const EtkDocument& document = m_currentState.document;
    if (m_dragHandle < 0) {
        // The move is clamped, its top-left snapped, then clamped again so snapping cannot push
        // the box past the page.
        QPointF o = pageMoveOffset(b, delta);
        if (m_snapToGrid)
            o = pageMoveOffset(b, snapped(b.topLeft() + o) - b.topLeft());
        const QRectF r = b.translated(o);
        // An unchanged preview rect skips the copy and repaint.
        if (m_dragStarted && fuzzyEqual(r, m_dragRect))
            return;
        // The move is applied to a copy only to measure it. One offset per object, zero for
        // unmoved ones, goes to the renderer's preview, and the document stays untouched.
        EtkDocument copy = document;
        translateSelection(copy, o);
        m_editorDrag.offsets.clear();
        for (qsizetype j = 0; j < copy.objects.size(); ++j) {
            const EtkObject& moved = copy.objects.at(j);
            const EtkObject& before = document.objects.at(j);
            m_editorDrag.offsets.append(QPointF(moved.x - before.x, moved.y - before.y));
        }
        m_dragStarted = true;
        m_dragRect = r;
        update();
        return;
    }
    // On the first resize move, the selected objects and the members of selected frames are hidden
    // so only the preview box shows.
    if (!m_dragStarted) {
        QSet<int> frames;
        for (int index : selection) {
            m_editorDrag.hidden.insert(index);
            const EtkObject& object = document.objects.at(index);
            if (object.kind == ObjectKind::Frame && object.frameNumber > 0)
                frames.insert(object.frameNumber);
        }
        for (qsizetype j = 0; j < document.objects.size(); ++j) {
            if (frames.contains(document.objects.at(j).frameIndex))
                m_editorDrag.hidden.insert(j);
        }
    }
    // A single turned object is resized in its own unturned frame: the delta is turned back by the
    // angle, the stored box is the base, and no page limits apply.
    const bool turned = hasFreeAngle(m_dragFreeAngle) && selection.size() == 1;
    QRectF base = b;
    // Taking the union with the page keeps a box that is partly off the page from being pulled in.
    QRectF limits = b | pageBounds();
    if (turned) {
        delta = QTransform().rotate(-m_dragFreeAngle).map(delta);
        base = storedRect(document.objects.at(selection.first()));
        limits = QRectF(QPointF(-kUnlimited, -kUnlimited), QPointF(kUnlimited, kUnlimited));
    }
    // The minimum is 0.1 mm, or the current size if it is already smaller, so an existing tiny box
    // is not grown.
    const double minW = std::min(base.width(), kMinimumSize);
    const double minH = std::min(base.height(), kMinimumSize);
    const int h = m_dragHandle;
    // Handles run clockwise from the top-left: 0 top-left, 1 top, 2 top-right, 3 right, 4
    // bottom-right, 5 bottom, 6 bottom-left, 7 left.
    const bool left = h == 0 || h == 6 || h == 7, right = h == 2 || h == 3 || h == 4;
    const bool top = h == 0 || h == 1 || h == 2, bottom = h == 4 || h == 5 || h == 6;
    QRectF box = base;
    // e.g. left 10, right 30, delta -15, limit 0 gives min(29.9, max(0, -5)) = 0.
    if (left)
        box.setLeft(std::min(base.right() - minW, std::max(limits.left(), base.left() + delta.x())));
    if (right)
        box.setRight(std::min(limits.right(), std::max(base.left() + minW, base.right() + delta.x())));
    if (top)
        box.setTop(std::min(base.bottom() - minH, std::max(limits.top(), base.top() + delta.y())));
    if (bottom)
        box.setBottom(std::min(limits.bottom(), std::max(base.top() + minH, base.bottom() + delta.y())));
    // A moved edge takes its snapped value only if the box keeps its minimum size; otherwise the
    // unsnapped edge stays.
    if (m_snapToGrid && !turned) {
        const QPointF tl = snapped(box.topLeft());
        const QPointF br = snapped(box.bottomRight());
        if (left && box.right() - minW > tl.x())
            box.setLeft(tl.x());
        if (right && br.x() > box.left() + minW)
            box.setRight(br.x());
        if (top && box.bottom() - minH > tl.y())
            box.setTop(tl.y());
        if (bottom && br.y() > box.top() + minH)
            box.setBottom(br.y());
    }
    m_dragStarted = true;
    m_dragRect = box;
    update();
}

void LabelView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !keepMouseGrab()) {
        event->ignore();
        return;
    }
    // A release without any move events still updates the preview. Its state is then copied
    // because resetDrag clears it.
    dragMove(event->position());
    const bool started = m_dragStarted, marquee = m_marqueeActive;
    const int handle = m_dragHandle;
    const double freeAngle = m_dragFreeAngle;
    const QRectF rect = m_dragRect;
    resetDrag();
    setKeepMouseGrab(false);
    restoreDragCursor();
    m_hoverPoint.reset();
    // The hover point is kept only when the release lands on the item.
    if (contains(event->position()))
        m_hoverPoint = event->scenePosition();
    // A plain click commits nothing.
    if (started)
        finishDrag(marquee, handle, freeAngle, rect);
    update();
    updatePointerCursor();
    event->accept();
}

void LabelView::finishDrag(bool marquee, int handle, double freeAngle, const QRectF& rect)
{
    if (marquee) {
        selectInMarquee(rect);
        return;
    }
    const QList<int> selection = m_currentState.selectedIndices;
    const EtkDocument& document = m_currentState.document;
    const QRectF b = selectionBounds();
    if (handle < 0) {
        // A move is committed as a nudge from the current bounds to the preview. nudgeSelected
        // clamps again and skips a zero offset.
        nudgeSelected(rect.x() - b.x(), rect.y() - b.y());
        return;
    }
    EtkDocument copy = document;
    // For a single turned object the preview rect is its unturned stored box, placed through
    // placeTurnedBounds.
    if (hasFreeAngle(freeAngle) && selection.size() == 1) {
        const EtkObject& object = document.objects.at(selection.first());
        if (fuzzyEqual(rect, storedRect(object)))
            return;
        setEtkObjectBounds(copy, selection.first(), placeTurnedBounds(object, rect));
        commit(std::move(copy), selection);
        return;
    }
    if (fuzzyEqual(rect, b))
        return;
    // e.g. bounds 20x10 resized to 30x10 give sx 1.5, so a point 4 mm from the left edge ends up 6
    // mm from the new edge.
    const double sx = rect.width() / b.width(), sy = rect.height() / b.height();
    auto scaled = [&](const QPointF& p) {
        return rect.topLeft() + QPointF((p.x() - b.x()) * sx, (p.y() - b.y()) * sy);
    };
    QSet<int> frames;
    for (int index : selection) {
        if (document.objects.at(index).kind == ObjectKind::Frame && document.objects.at(index).frameNumber >= 1)
            frames.insert(document.objects.at(index).frameNumber);
    }
    for (int index : selection) {
        const EtkObject& object = document.objects.at(index);
        if (object.frameIndex >= 1 && frames.contains(object.frameIndex))
            continue; // its frame lays it out
        const QRectF stored = storedRect(object);
        // A turned object keeps its size and only moves, so that its extent's top-left lands on
        // the scaled point.
        if (hasFreeAngle(object.angleDeg)) {
            const QPointF e = etkObjectExtent(object).topLeft();
            setEtkObjectBounds(copy, index, stored.translated(scaled(e) - e));
        } else {
            setEtkObjectBounds(copy, index,
                               QRectF(scaled(stored.topLeft()), QSizeF(stored.width() * sx, stored.height() * sy)));
        }
    }
    commit(std::move(copy), selection);
}

void LabelView::mouseUngrabEvent()
{
    // Only a drag of ours has anything to drop; the end of a plain click lands here too.
    if (!keepMouseGrab())
        return;
    // The preview is dropped without committing.
    resetDrag();
    setKeepMouseGrab(false);
    ungrabMouse();
    // During a pan the override cursor belongs to the pan, and endViewportPan restores it.
    if (!m_viewportPanning)
        restoreDragCursor();
    m_hoverPoint.reset();
    updatePointerCursor();
    update();
}

void LabelView::resetDrag()
{
    m_pressPoint = QPointF();
    m_pressInverse = QTransform();
    m_dragRect = QRectF();
    m_pressPointMm = QPointF();
    m_dragHandle = -1;
    m_dragStarted = false;
    m_marqueeActive = false;
    m_editorDrag = {};
    m_dragFreeAngle = 0;
    m_dragTurn = QTransform();
}

void LabelView::hoverEnterEvent(QHoverEvent* event)
{
    m_hoverPoint = event->scenePosition();
    updatePointerCursor();
    event->ignore();
}

void LabelView::hoverMoveEvent(QHoverEvent* event)
{
    m_hoverPoint = event->scenePosition();
    updatePointerCursor();
    event->ignore();
}

void LabelView::hoverLeaveEvent(QHoverEvent* event)
{
    m_hoverPoint.reset();
    updatePointerCursor();
    event->accept();
}

Qt::CursorShape LabelView::wantedCursor() const
{
    const QList<int>& selection = m_currentState.selectedIndices;
    // The arrow cursor is used when nothing is hovered or selected, during a drag, and when the
    // view is hidden, disabled, locked or has no document.
    if (!m_hoverPoint || selection.isEmpty() || keepMouseGrab() || !isVisible() || !isEnabled() || m_editingLocked
        || !documentOpen())
        return Qt::ArrowCursor;
    const QPointF q = mapFromScene(*m_hoverPoint);
    if (!contains(q))
        return Qt::ArrowCursor;
    // Handles take priority. A single selection passes its angle so the cursor matches the turned
    // handle.
    const int handle = outlineHandleAt(selectionOutline(pageTransform()), q);
    if (handle >= 0) {
        const double angle =
            selection.size() == 1 ? m_currentState.document.objects.at(selection.first()).angleDeg : 0.0;
        return dragCursor(handle, angle);
    }
    if (!insideSelection(q))
        return Qt::ArrowCursor;
    const int hit = objectAt(q);
    // Inside the selection, the move cursor shows over empty space, over a multiple selection or
    // over the selected object. Over another object the arrow shows, since a press there would
    // select it.
    if (hit < 0 || selection.size() > 1 || hit == selection.first())
        return Qt::SizeAllCursor;
    return Qt::ArrowCursor;
}

void LabelView::updatePointerCursor()
{
    // While an override cursor is active it decides the shape, so the hover cursor is left alone.
    if (m_overrideCursorActive)
        return;
    const Qt::CursorShape shape = wantedCursor();
    QWindow* const shown = window();
    // The window cursor is released when the arrow is wanted or the item now sits in another
    // window.
    if (shape == Qt::ArrowCursor || shown != m_cursorWindow)
        restoreHoverCursor();
    if (shape != m_cursorShape) {
        if (shape == Qt::ArrowCursor)
            unsetCursor();
        else
            setCursor(QCursor(shape));
        m_cursorShape = shape;
    }
    if (shape != Qt::ArrowCursor && shown) {
        // The window cursor is also set and remembered, so restoreHoverCursor can unset it later.
        if (shown->cursor().shape() != shape)
            shown->setCursor(QCursor(shape));
        m_cursorWindow = shown;
    }
}

void LabelView::restoreHoverCursor()
{
    // The window cursor is unset only if it still shows our shape, leaving a cursor set by others
    // in place.
    if (m_cursorWindow && m_cursorWindow->cursor().shape() == m_cursorShape)
        m_cursorWindow->unsetCursor();
    m_cursorWindow.clear();
}

void LabelView::setDragCursor(Qt::CursorShape shape)
{
    // m_overrideCursorActive pairs each push with one restoreOverrideCursor in restoreDragCursor.
    QGuiApplication::setOverrideCursor(QCursor(shape));
    m_overrideCursorActive = true;
}

void LabelView::restoreDragCursor()
{
    if (!m_overrideCursorActive)
        return;
    m_overrideCursorActive = false;
    QGuiApplication::restoreOverrideCursor();
}

bool LabelView::beginViewportPan()
{
    // A pan cannot start during a drag or another pan.
    if (!documentOpen() || !window() || keepMouseGrab() || m_viewportPanning)
        return false;
    m_viewportPanning = true;
    setDragCursor(Qt::SizeAllCursor);
    return true;
}

void LabelView::endViewportPan()
{
    if (!m_viewportPanning)
        return;
    m_viewportPanning = false;
    restoreDragCursor();
    updatePointerCursor();
}

} // namespace marvolect

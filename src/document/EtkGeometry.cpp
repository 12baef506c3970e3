// Object geometry: anchors, free-angle outlines, hit tests, label pitch.

#include "document/EtkGeometry.h"

#include "document/EtkDocument.h"

#include <QTransform>

#include <cmath>

namespace marvolect {

namespace {

// Rotation by `angle` degrees clockwise as seen (y down) about `pivot`.
QTransform turnAbout(const QPointF& pivot, double angle)
{
    // Because of the translate, rotate, translate-back sequence, the pivot stays fixed while every
    // other point turns about it.
    QTransform transform;
    transform.translate(pivot.x(), pivot.y());
    transform.rotate(angle);
    transform.translate(-pivot.x(), -pivot.y());
    return transform;
}

QRectF boxOf(const EtkObject& object)
{
    return QRectF(object.x, object.y, object.width, object.height);
}

} // namespace

double etkNormalizedAngle(double angle)
{
    if (!std::isfinite(angle))
        return 0;
    // remainder rounds to the nearest multiple of 360, so 270 gives -90 and 190 gives -170.
    const double r = std::remainder(angle, 360.0);
    return std::abs(r) < 1e-9 ? 0.0 : r;
}

QPointF etkAnchorOf(const QRectF& box, int turn)
{
    // Not normalised: QRectF's right() and bottom() are x + w and y + h as stored.
    const double x = box.x();
    const double y = box.y();
    // Only exact quarter turns select a corner, so a value such as 45 falls through to the top
    // left.
    switch (turn) {
    case 90:
        return {x, y + box.height()};
    case 180:
        return {x + box.width(), y + box.height()};
    case 270:
        return {x + box.width(), y};
    default:
        return {x, y};
    }
}

QPointF etkObjectAnchor(const EtkObject& object)
{
    return etkAnchorOf(boxOf(object), object.rotation);
}

QRectF etkBoxAtAnchor(const QPointF& anchor, double ownWidth, double ownHeight, int turn)
{
    // For 90 and 270 the width and height swap. With anchor (10,20), own size 30x5 and turn 90,
    // the box is (10,-10,5,30), whose bottom left, as etkAnchorOf gives for 90, is (10,20) again.
    const double b = ownWidth;
    const double a = ownHeight;
    switch (turn) {
    case 90:
        return QRectF(anchor.x(), anchor.y() - b, a, b);
    case 180:
        return QRectF(anchor.x() - b, anchor.y() - a, b, a);
    case 270:
        return QRectF(anchor.x() - a, anchor.y(), a, b);
    default:
        return QRectF(anchor.x(), anchor.y(), b, a);
    }
}

double etkCounterclockwiseAngle(const EtkObject& object)
{
    // Rotation 90 with angle 30 gives 60. Rotation 0 with angle 30 gives -30, which the last step
    // lifts to 330.
    const double a = double(object.rotation) - object.angleDeg;
    if (!std::isfinite(a))
        return 0;
    const double r = std::remainder(a, 360.0);
    if (std::abs(r) < 1e-9)
        return 0;
    return r < 0 ? r + 360.0 : r;
}

QPolygonF etkObjectOutline(const EtkObject& object)
{
    const double x = object.x;
    const double y = object.y;
    const double w = object.width;
    const double h = object.height;
    QPolygonF corners{QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)};
    // An exact zero skips the transform and returns the corners as stored.
    if (object.angleDeg == 0)
        return corners;
    return turnAbout(etkObjectAnchor(object), object.angleDeg).map(corners);
}

QRectF etkObjectExtent(const EtkObject& object)
{
    if (object.angleDeg == 0)
        return boxOf(object);
    return etkObjectOutline(object).boundingRect();
}

bool etkObjectContains(const EtkObject& object, const QPointF& point, double tolerance)
{
    QPointF p = point;
    // The point is turned back by the negative angle into the box's unturned frame, so the plain
    // axis-aligned test below applies.
    if (object.angleDeg != 0)
        p = turnAbout(etkObjectAnchor(object), -object.angleDeg).map(p);
    return object.x - tolerance <= p.x() && p.x() <= object.x + object.width + tolerance
        && object.y - tolerance <= p.y() && p.y() <= object.y + object.height + tolerance;
}

QPointF labelGridPitch(const EtkDocument& document)
{
    const double across = document.labelWidth + document.spacingX;
    const double down = document.labelHeight + document.spacingY;
    const int turn = document.rotation;
    // Turn 0 steps (+across, +down), 90 steps (+across, -down), 180 steps (-across, -down) and 270
    // steps (-across, +down).
    return {turn < 180 ? across : -across, (turn == 90 || turn == 180) ? -down : down};
}

} // namespace marvolect

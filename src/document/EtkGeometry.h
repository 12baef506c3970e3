#pragma once
// How an object's box, quarter turn and free angle combine, and the step
// between neighbouring labels. Pure functions; mm and degrees.

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

namespace marvolect {

struct EtkObject;
struct EtkDocument;

// IEEE remainder by 360, in [-180, 180]; non-finite angles and values
// within 1e-9 of 0 give 0.
double etkNormalizedAngle(double angle);

// The box corner on which the object's own top-left corner lies after a
// counterclockwise quarter turn (top left for 0 and any other value).
QPointF etkAnchorOf(const QRectF& box, int turn);
QPointF etkObjectAnchor(const EtkObject& object);
// The box of the given own width and height whose anchor corner for `turn`
// lies on `anchor`.
QRectF etkBoxAtAnchor(const QPointF& anchor, double ownWidth, double ownHeight, int turn);

// rotation - angleDeg in [0, 360).
double etkCounterclockwiseAngle(const EtkObject& object);

// The four box corners turned by the free angle about the anchor.
QPolygonF etkObjectOutline(const EtkObject& object);
// The axis-aligned bounding box of the outline.
QRectF etkObjectExtent(const EtkObject& object);
// Whether the point hits the turned box widened by the tolerance on each side.
bool etkObjectContains(const EtkObject& object, const QPointF& point, double tolerance);

// The step from one label to the next across and down, by page rotation.
QPointF labelGridPitch(const EtkDocument& document);

} // namespace marvolect

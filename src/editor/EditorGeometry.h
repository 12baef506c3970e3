#pragma once
// Small geometry shared by the view's painting, pointer handling and
// insertion: rectangle corners, the eight handle points, an object's hit box
// and its free turn. Internal to the editor; mm or item pixels as noted.

#include "document/EtkDocument.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <array>

namespace marvolect {

using HandlePoints = std::array<QPointF, 8>;

// Top-left, top-right, bottom-right, bottom-left.
QPolygonF corners(const QRectF& rect);
// Clockwise from the first corner: corners and edge middles of a quadrilateral.
HandlePoints handles(const QPolygonF& quad);
// The object's extent with each side at least 0.1 mm.
QRectF grownExtent(const EtkObject& object);
// The object's free angle about its anchor (clockwise on the y-down page).
QTransform freeTurn(const EtkObject& object);
// The handle within 5 px on both axes, nearest first, lower index on a tie; -1 for none.
int handleAt(const HandlePoints& points, const QPointF& point);
// Whether a selection outline (four corners in item pixels) is too small on
// either side for its handles to leave room for a press on its body.
bool smallOutline(const QPolygonF& outline);
// The handle of an outline that a press at `point` takes: as `handleAt`,
// except that a small outline's handles take no point inside it.
int outlineHandleAt(const QPolygonF& outline, const QPointF& point);
// The resize cursor of a handle, turned with the object by whole 45° steps.
Qt::CursorShape dragCursor(int handle, double angle);
// Whether an angle counts as a free turn (NaN does).
inline bool hasFreeAngle(double angle)
{
    return !(angle == 0);
}
// Indices inside the drawing order, each once, in the order given.
QList<int> validSelection(const QList<int>& selection, qsizetype objectCount);
// Removes the objects at the given indices, each once, whatever their order.
void removeObjectsAt(QList<EtkObject>& objects, const QList<int>& indices);

// Turns the contents of `rect` counterclockwise by a quarter turn (90, 180
// or 270; other values only rotate) and puts the turned rectangle on the
// same top-left corner.
QTransform rotationTransform(const QRectF& rect, int degrees);
// Adds a quarter turn to an object: its turn (also as the turn its saved
// bounds refer to), its box and saved bounds through `objectTransform`, and
// its frame placement through `placementTransform` when that has a size.
void rotateObjectGeometry(EtkObject& object, int degrees, const QTransform& objectTransform,
                          const QTransform& placementTransform);

} // namespace marvolect

/*
 * Stateless helpers on rectangles, four-corner outlines and EtkObject boxes. `handles` turns an
 * outline into eight points, with corners at even indices and edge middles at odd ones. `handleAt`
 * and `outlineHandleAt` pick the point under a press, and a small outline's body is kept free so
 * the object can still be moved. `dragCursor` maps the chosen index to a resize cursor.
 * `rotationTransform` builds the quarter-turn mapping that `rotateObjectGeometry` applies to an
 * object's box, saved bounds and frame placement.
 */
#include "editor/EditorGeometry.h"

#include "document/EtkGeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace marvolect {

namespace {

// Handles are caught within this many pixels on each axis.
constexpr double kHandleReach = 5;
// Below four reaches on a side the handles of both edges would cover the
// body, so a small object could only be resized, never moved.
constexpr double kSmallOutline = 4 * kHandleReach;

// Side lengths of an outline from its first corner.
QPointF sides(const QPolygonF& outline)
{
    // Width runs from corner 0 to corner 1 and height from corner 0 to corner 3, so the outline
    // must follow the corner order of `corners()`.
    return QPointF(QLineF(outline.at(0), outline.at(1)).length(), QLineF(outline.at(0), outline.at(3)).length());
}

// Strictly inside an outline whose sides are at right angles; edges are outside.
bool strictlyInside(const QPolygonF& outline, const QPointF& point)
{
    const QPointF u = outline.at(1) - outline.at(0);
    const QPointF v = outline.at(3) - outline.at(0);
    const double uu = QPointF::dotProduct(u, u), vv = QPointF::dotProduct(v, v);
    // A side of zero length has no inside; the negated test also rejects NaN.
    if (!(uu > 0) || !(vv > 0))
        return false;
    const QPointF d = point - outline.at(0);
    // `s` and `t` are the point's fractions along each side. In a 10×10 square at the origin,
    // (5,5) gives 0.5 and 0.5, while (10,5) gives s = 1 and counts as outside.
    const double s = QPointF::dotProduct(d, u) / uu, t = QPointF::dotProduct(d, v) / vv;
    return s > 0 && s < 1 && t > 0 && t < 1;
}

} // namespace

QPolygonF corners(const QRectF& rect)
{
    return QPolygonF({rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()});
}

HandlePoints handles(const QPolygonF& quad)
{
    HandlePoints points;
    // With fewer than four points, all eight handles stay default-constructed.
    if (quad.size() < 4)
        return points;
    for (int i = 0; i < 4; ++i) {
        points[2 * i] = quad.at(i);
        // For the rectangle of `corners()`, index 1 is the top middle, 3 the right middle, 5 the
        // bottom middle and 7 the left middle.
        points[2 * i + 1] = (quad.at(i) + quad.at((i + 1) % 4)) / 2;
    }
    return points;
}

QRectF grownExtent(const EtkObject& object)
{
    QRectF extent = etkObjectExtent(object);
    extent.setWidth(std::max(extent.width(), 0.1));
    extent.setHeight(std::max(extent.height(), 0.1));
    return extent;
}

QTransform freeTurn(const EtkObject& object)
{
    const QPointF anchor = etkObjectAnchor(object);
    QTransform turn;
    turn.translate(anchor.x(), anchor.y());
    turn.rotate(object.angleDeg);
    turn.translate(-anchor.x(), -anchor.y());
    return turn;
}

int handleAt(const HandlePoints& points, const QPointF& point)
{
    int best = -1;
    double bestDistance = 0;
    for (int k = 0; k < int(points.size()); ++k) {
        const QPointF d = points[k] - point;
        // The reach is a square per axis, not a circle. Only handles inside it are ranked by
        // squared distance, and the strict `<` keeps the lower index on a tie.
        if (std::abs(d.x()) > kHandleReach || std::abs(d.y()) > kHandleReach)
            continue;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (best < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

bool smallOutline(const QPolygonF& outline)
{
    if (outline.size() < 4)
        return false;
    const QPointF side = sides(outline);
    // An outline of 18 × 40 px is small, because 18 < 20.
    return side.x() < kSmallOutline || side.y() < kSmallOutline;
}

int outlineHandleAt(const QPolygonF& outline, const QPointF& point)
{
    if (outline.size() < 4 || (smallOutline(outline) && strictlyInside(outline, point)))
        return -1;
    return handleAt(handles(outline), point);
}

Qt::CursorShape dragCursor(int handle, double angle)
{
    static constexpr Qt::CursorShape axes[] = {Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                               Qt::SizeBDiagCursor};
    // lround of a huge angle is undefined; only the step modulo 4 matters.
    const long k = std::isfinite(angle) ? long(std::fmod(std::round(angle / 45), 4.0)) : 0;
    // `fmod` keeps the sign, so a negative angle gives a negative `k`, and the double modulo
    // brings the step into 0..3. Handle 0 at 0° gives step 1, `SizeFDiagCursor`. At -90°, `k` is
    // -2, so 0 - 2 + 1 = -1 wraps to 3, `SizeBDiagCursor`. Handles 4 to 7 repeat handles 0 to 3.
    const long step = ((handle + k + 1) % 4 + 4) % 4;
    return axes[step];
}

QList<int> validSelection(const QList<int>& selection, qsizetype objectCount)
{
    QList<int> valid;
    for (int index : selection) {
        if (index >= 0 && index < objectCount && !valid.contains(index))
            valid.append(index);
    }
    return valid;
}

void removeObjectsAt(QList<EtkObject>& objects, const QList<int>& indices)
{
    // From the highest index down, so no removal shifts one still to come;
    // a repeated index would otherwise take its neighbour along.
    QList<int> sorted = validSelection(indices, objects.size());
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype i = sorted.size() - 1; i >= 0; --i)
        objects.removeAt(sorted.at(i));
}

QTransform rotationTransform(const QRectF& rect, int degrees)
{
    // Qt applies the last call first: shift to the origin, turn by -degrees, then shift so the
    // turned box's top-left lands on the rect's. For (10,20,30,40) at 90°, corner (40,20) goes to
    // (10,20) and (10,60) goes to (50,50), giving a 40×30 box at (10,20).
    QTransform t;
    t.translate(rect.x(), rect.y());
    if (degrees == 180)
        t.translate(rect.width(), rect.height());
    else if (degrees == 270)
        t.translate(rect.height(), 0);
    else if (degrees == 90)
        t.translate(0, rect.width());
    t.rotate(-degrees);
    t.translate(-rect.x(), -rect.y());
    return t;
}

void rotateObjectGeometry(EtkObject& object, int degrees, const QTransform& objectTransform,
                          const QTransform& placementTransform)
{
    // The sum is taken in `qint64` so a large rotation cannot overflow. 270 + 180 gives 90, and 0
    // - 90 gives 270.
    object.rotation = int(((qint64(object.rotation) + degrees) % 360 + 360) % 360);
    object.layoutRotation = object.rotation;
    // `mapRect` returns the bounding box of the mapped rectangle, which is exact for quarter
    // turns.
    const QRectF box = objectTransform.mapRect(QRectF(object.x, object.y, object.width, object.height));
    object.x = box.x();
    object.y = box.y();
    object.width = box.width();
    object.height = box.height();
    if (object.savedBounds)
        object.savedBounds = objectTransform.mapRect(*object.savedBounds);
    // A frame placement without positive width and height is left as it is.
    if (object.framePlacement.width() > 0 && object.framePlacement.height() > 0)
        object.framePlacement = placementTransform.mapRect(object.framePlacement);
}

} // namespace marvolect

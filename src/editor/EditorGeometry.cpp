#include "editor/EditorGeometry.h"

#include "document/EtkGeometry.h"

#include <cmath>

namespace marvolect {

namespace {

// Handles are caught within this many pixels on each axis.
constexpr double kHandleReach = 5;

} // namespace

QPolygonF corners(const QRectF& rect)
{
    return QPolygonF({rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()});
}

HandlePoints handles(const QPolygonF& quad)
{
    HandlePoints points;
    if (quad.size() < 4)
        return points;
    for (int i = 0; i < 4; ++i) {
        points[2 * i] = quad.at(i);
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

Qt::CursorShape dragCursor(int handle, double angle)
{
    static constexpr Qt::CursorShape axes[] = {Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                               Qt::SizeBDiagCursor};
    // lround of a huge angle is undefined; only the step modulo 4 matters.
    const long k = std::isfinite(angle) ? long(std::fmod(std::round(angle / 45), 4.0)) : 0;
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

} // namespace marvolect

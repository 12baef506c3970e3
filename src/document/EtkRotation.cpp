// Turning objects in quarter-turn steps or by a free angle.

#include "document/EtkRotation.h"

#include "document/EtkDocument.h"
#include "document/EtkGeometry.h"

#include <QRectF>
#include <QTransform>

#include <cmath>
#include <vector>

namespace marvolect {

namespace {

// Turns a set of objects in two passes, so a refused request changes nothing. The first pass
// checks each index and geometry, works out a target angle, splits it into a quarter turn and a
// remaining free angle, and grows a common bounding box. The second pass runs only when some
// object actually changes: it writes the new angles and moves each anchor about one pivot. Objects
// with a frameIndex above 0 only take the new angles.
struct PlannedTurn
{
    // Position in document.objects, checked before planning.
    qsizetype index = 0;
    // The object's anchor before the turn, moved about the pivot in the second pass.
    QPointF anchor;
    // Quarter turn written to rotation: 0, 90, 180 or 270.
    int turn = 0;
    // What remains of the target after the nearest multiple of 90, written to angleDeg.
    double freeAngle = 0;
    // Normalised target minus current angle; when it is 0 for every object, the call returns
    // false.
    double change = 0;
};

bool isFinite(const QRectF& r)
{
    // Checks the right and bottom edges too, so a finite corner with an overflowing width is still
    // refused.
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.x() + r.width())
        && std::isfinite(r.y() + r.height());
}

} // namespace

bool rotateEtkObjects(EtkDocument& document, const QList<int>& indices, const EtkRotationRequest& request)
{
    if (indices.isEmpty() || !std::isfinite(request.angle))
        return false;

    std::vector<PlannedTurn> plan;
    plan.reserve(size_t(indices.size()));
    QRectF common;
    bool haveCommon = false;
    for (const int index : indices) {
        if (index < 0 || index >= document.objects.size())
            return false;
        const EtkObject& object = document.objects.at(index);
        const QRectF extent = etkObjectExtent(object);
        const QPointF anchor = etkObjectAnchor(object);
        if (!isFinite(extent) || !std::isfinite(anchor.x()) || !std::isfinite(anchor.y()))
            return false;

        // The angle as seen combines the free angle and the quarter turn; rotation is subtracted
        // because turn is stored as the negated quarter count.
        const double current = etkNormalizedAngle(object.angleDeg - object.rotation);
        double target = 0;
        if (!request.free) {
            // A step goes to the next multiple of 90 in the sign's direction. From 30, a positive
            // step gives 90 and a negative one 0; from 90, they give 180 and 0. The 1e-9 lets a
            // value a rounding error off a multiple count as that multiple.
            target = request.angle > 0 ? 90 * (std::floor(current / 90 + 1e-9) + 1)
                                       : 90 * (std::ceil(current / 90 - 1e-9) - 1);
        } else if (!request.absolute) {
            target = current + request.angle;
        } else {
            target = request.angle;
        }
        // For target 135, k is 2, so turn is 180 and freeAngle is the normalised -45. For target
        // 100, k is 1, so turn is 270 and freeAngle is 10.
        const double k = std::round(target / 90); // halves away from zero
        double quarter = std::fmod(-k, 4.0);
        if (quarter < 0)
            quarter += 4;
        PlannedTurn planned;
        planned.index = index;
        planned.anchor = anchor;
        planned.turn = 90 * int(quarter);
        planned.freeAngle = etkNormalizedAngle(target - 90 * k);
        planned.change = etkNormalizedAngle(target - current);
        plan.push_back(planned);

        // QRectF::united skips empty rectangles, so grow by the corners.
        const QRectF normal = extent.normalized();
        if (!haveCommon) {
            common = normal;
            haveCommon = true;
        } else {
            common.setLeft(std::min(common.left(), normal.left()));
            common.setTop(std::min(common.top(), normal.top()));
            common.setRight(std::max(common.right(), normal.right()));
            common.setBottom(std::max(common.bottom(), normal.bottom()));
        }
    }

    bool turnsSomething = false;
    for (const PlannedTurn& planned : plan)
        turnsSomething = turnsSomething || planned.change != 0;
    if (!turnsSomething)
        return false;

    // A single object turns about its own anchor unless aroundCenter is set; several turn about
    // the common box's top-left corner or centre.
    const bool single = plan.size() == 1;
    QPointF pivot = common.topLeft();
    if (request.aroundCenter)
        pivot = common.center();
    else if (single)
        pivot = plan.front().anchor;

    for (const PlannedTurn& planned : plan) {
        EtkObject& object = document.objects[planned.index];
        const bool frame = object.kind == ObjectKind::Frame;
        // These objects keep their position and only their angles change; frames also drop any
        // free angle.
        if (object.frameIndex > 0) {
            object.rotation = planned.turn;
            object.angleDeg = frame ? 0 : planned.freeAngle;
            continue;
        }
        // width and height are as drawn and are swapped by an odd quarter turn, so this recovers
        // the unturned size.
        const bool upright = object.rotation % 180 == 0;
        const double ownWidth = upright ? object.width : object.height;
        const double ownHeight = upright ? object.height : object.width;
        QTransform turn;
        turn.translate(pivot.x(), pivot.y());
        // One object moves by its own actual change; several move their anchors by the requested
        // angle.
        turn.rotate(single ? planned.change : request.angle);
        turn.translate(-pivot.x(), -pivot.y());
        const QPointF p = turn.map(planned.anchor);
        object.rotation = planned.turn;
        object.angleDeg = frame ? 0 : planned.freeAngle;
        const QRectF box = etkBoxAtAnchor(p, ownWidth, ownHeight, planned.turn);
        object.x = box.x();
        object.y = box.y();
        object.width = box.width();
        object.height = box.height();
        object.storedWidth = ownWidth;
        object.storedHeight = ownHeight;
    }
    return true;
}

} // namespace marvolect

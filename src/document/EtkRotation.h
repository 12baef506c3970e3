#pragma once
// Turning a set of objects in quarter-turn steps or by a free angle.

#include <QList>

namespace marvolect {

struct EtkDocument;

struct EtkRotationRequest
{
    double angle = 0;          // degrees, clockwise as seen
    bool free = false;         // false: quarter-turn step in the sign's direction
    bool absolute = false;     // with free: angle is the target angle
    bool aroundCenter = false; // turn about the centre of the common bounding box
};

// Turns the objects at the listed positions of the drawing order as one
// edit; false, with nothing changed, when the request is refused or turns
// nothing. Does not lay the document out.
bool rotateEtkObjects(EtkDocument& document, const QList<int>& indices,
                      const EtkRotationRequest& request);

} // namespace marvolect

/*
 * Quarter-turn rotations and opaque colours read through readNumber, each leaving its target
 * unchanged on failure.
 */
#include "editor/MapReaders.h"

namespace marvolect {

bool readRotation(const QVariantMap& map, int& rotation)
{
    int value = rotation;
    // 45 lies in range but fails the step check; 360 fails the range.
    if (!readNumber(map, QStringLiteral("rotation"), value, 0, 270) || value % 90 != 0)
        return false;
    rotation = value;
    return true;
}

bool readColor(const QVariantMap& map, const QString& key, QColor& color)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return true;
    const QColor parsed = QColor::fromString(it->toString());
    if (!parsed.isValid() || parsed.alpha() != 255)
        return false;
    color = parsed;
    return true;
}

} // namespace marvolect

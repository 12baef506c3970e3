#pragma once
// Readers of single keys of the maps the QML dialogs hand to the view. One
// rule for every back end: an absent key leaves the target unchanged; a
// present value must convert, be finite, lie in its range and, for whole
// numbers, be integral, or the read fails and the target keeps its value.
// Internal to the editor.

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <type_traits>

namespace marvolect {

// The entry's QVariant::toBool when present.
void readFlag(const QVariantMap& map, const QString& key, bool& value);

// A number within [minimum, maximum]; for int also without a fraction.
// Numbers given as text convert; NaN and infinity are refused.
template <typename T>
bool readNumber(const QVariantMap& map, const QString& key, T& value, double minimum, double maximum);

extern template bool readNumber<int>(const QVariantMap&, const QString&, int&, double, double);
extern template bool readNumber<double>(const QVariantMap&, const QString&, double&, double, double);

// "rotation": 0, 90, 180 or 270.
bool readRotation(const QVariantMap& map, int& rotation);

// A colour QColor::fromString accepts, fully opaque.
bool readColor(const QVariantMap& map, const QString& key, QColor& color);

} // namespace marvolect

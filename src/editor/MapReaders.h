#pragma once
// Single keys out of the maps QML hands to the view. An absent key leaves
// its target unchanged; a present value must convert, be finite, lie in its
// range and, for whole-number fields, be integral, or the read fails and the
// target keeps its value. Internal to the editor; every back end of the view
// reads its maps through these.

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <cmath>
#include <type_traits>

namespace marvolect {

// A present key sets `value` to the entry's boolean value.
inline void readFlag(const QVariantMap& map, const QString& key, bool& value)
{
    const auto it = map.constFind(key);
    if (it != map.constEnd())
        value = it->toBool();
}

template <typename T>
bool readNumber(const QVariantMap& map, const QString& key, T& value, double minimum, double maximum)
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, double>);
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return true;
    bool ok = false;
    const double number = it->toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < minimum || number > maximum)
        return false;
    if constexpr (std::is_same_v<T, int>) {
        if (number != std::trunc(number))
            return false;
        value = int(number);
    } else {
        value = number;
    }
    return true;
}

// "rotation" as 0, 90, 180 or 270.
bool readRotation(const QVariantMap& map, int& rotation);
// A present key must name a fully opaque colour.
bool readColor(const QVariantMap& map, const QString& key, QColor& color);

} // namespace marvolect

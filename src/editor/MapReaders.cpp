#include "editor/MapReaders.h"

#include <cmath>

namespace marvolect {

void readFlag(const QVariantMap& map, const QString& key, bool& value)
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

template bool readNumber<int>(const QVariantMap&, const QString&, int&, double, double);
template bool readNumber<double>(const QVariantMap&, const QString&, double&, double, double);

bool readRotation(const QVariantMap& map, int& rotation)
{
    int value = rotation;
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

/*
 * Pure geometry for the main window and its label windows: restored size, cascade and tiling,
 * title-bar slots, kept-inside frames, zoom steps, page fitting and ruler steps. The free
 * functions do the arithmetic. The WindowLayout singleton forwards QML arguments to them, turning
 * widths and heights into sizes and QVariant maps and lists into the plain types and back. Every
 * function depends only on its arguments, with no shared state.
 */
#include "shell/WindowLayout.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace marvolect {

namespace {

// A finite number of the variant, else nothing usable.
bool finiteNumber(const QVariant& value, double& number)
{
    bool ok = false;
    number = value.toDouble(&ok);
    return ok && std::isfinite(number);
}

int clampedInt(double value)
{
    // Stored values far beyond any screen stay representable.
    return int(std::clamp(value, -1e6, 1e6));
}

double constrain(double value, double low, double high)
{
    // When low exceeds high, high wins, then 0 is the floor: value 50, low 180, high 120 gives
    // 120.
    return std::max(0.0, std::min(high, std::max(low, value)));
}

} // namespace

RestoredGeometry restoredWindowGeometry(const QVariantMap& stored, QSize available)
{
    RestoredGeometry result;
    result.rect = QRect(0, 0, kMainDefaultWidth, kMainDefaultHeight);
    double width = 0, height = 0;
    if (!finiteNumber(stored.value(QStringLiteral("width")), width)
        || !finiteNumber(stored.value(QStringLiteral("height")), height) || width <= 0 || height <= 0)
        return result;
    double x = 0, y = 0;
    if (!finiteNumber(stored.value(QStringLiteral("x")), x))
        x = 0;
    if (!finiteNumber(stored.value(QStringLiteral("y")), y))
        y = 0;
    // The minimum size beats the available area: a stored width of 3000 on 1920 px gives 1920, but
    // on 800 px it gives 840.
    const int w = std::max(kMainMinimumWidth, std::min(clampedInt(width), available.width()));
    const int h = std::max(kMainMinimumHeight, std::min(clampedInt(height), available.height()));
    // Wholly on the available area: a window kept 100 px from the far edge
    // would otherwise open almost entirely off screen.
    const int left = std::max(0, std::min(clampedInt(x), available.width() - w));
    // x 1900 with w 1000 on 1920 px gives left 920. When the window is larger than the area, the
    // difference is negative and the outer max puts it at 0.
    const int top = std::max(0, std::min(clampedInt(y), available.height() - h));
    result.rect = QRect(left, top, w, h);
    // A missing key reads as false, so the window opens unmaximized.
    result.maximized = stored.value(QStringLiteral("maximized")).toBool();
    result.restored = true;
    return result;
}

QRectF cascadedRect(int index, QSizeF workspace)
{
    // The double modulo wraps negative indexes too: -1 gives step 7, offset 175; 9 gives step 1,
    // offset 25.
    const double offset = double(((index % kCascadeSteps) + kCascadeSteps) % kCascadeSteps) * 25;
    // Workspace 1000 by 700 gives 790 by 546, placed at 8, 8 for index 0.
    const double width = std::max(kDocumentMinimumWidth, std::floor(0.79 * workspace.width()));
    const double height = std::max(kDocumentMinimumHeight, std::floor(0.78 * workspace.height()));
    // A window wider than the workspace starts at x 0, not at a negative x.
    const double x = std::max(0.0, std::min(offset + 8, workspace.width() - width));
    const double y = std::max(0.0, std::min(offset + 8, workspace.height() - height));
    return QRectF(x, y, width, height);
}

QList<QRectF> arrangedRects(const QString& mode, int count, QSizeF workspace)
{
    QList<QRectF> result;
    if (count <= 0)
        return result;
    if (mode == QLatin1String("cascade")) {
        for (int i = 0; i < count; ++i)
            result.append(cascadedRect(i, workspace));
        return result;
    }
    const bool horizontal = mode == QLatin1String("horizontal");
    if (!horizontal && mode != QLatin1String("vertical"))
        return result;
    // The number of bands of at least 184 px (columns) or 120 px (rows) that fit.
    const double fitting =
        horizontal ? std::floor(workspace.width() / 184) : std::floor(workspace.height() / 120);
    const int bands = int(std::min<double>(count, std::max(1.0, fitting)));
    const int across = (count + bands - 1) / bands;
    // Horizontal with count 5 on 600 px: fitting 3, bands 3, across 2, so 3 columns of 200 px in 2
    // rows.
    const int columns = horizontal ? bands : across;
    const int rows = horizontal ? across : bands;
    const double cellWidth = workspace.width() / columns;
    const double cellHeight = workspace.height() / rows;
    for (int i = 0; i < count; ++i) {
        // Horizontal fills row by row; vertical fills column by column.
        const int column = horizontal ? i % columns : i / rows;
        const int row = horizontal ? i / columns : i % rows;
        // A 2 px inset on every side leaves a 4 px gap between neighbours.
        result.append(QRectF(column * cellWidth + 2, row * cellHeight + 2, cellWidth - 4, cellHeight - 4));
    }
    return result;
}

QRectF iconicRect(int slot, QSizeF workspace)
{
    // Width 1000 gives 5 per row; slot 7 sits at x 364 in the second row from the bottom, y =
    // height − 58.
    const int perRow = std::max(1, int(std::floor(workspace.width() / kIconicPitch)));
    const int s = std::max(0, slot);
    const double x = (s % perRow) * kIconicPitch;
    // Rows stack upward from the bottom edge and stop at 0 when the workspace is too low.
    const double y = std::max(0.0, workspace.height() - kIconicHeight * (1 + s / perRow));
    return QRectF(x, y, kIconicWidth, kIconicHeight);
}

QRectF windowedFrame(const QRectF& windowed, QSizeF workspace)
{
    const double width = constrain(windowed.width(), kDocumentMinimumWidth, workspace.width());
    const double height = constrain(windowed.height(), kDocumentMinimumHeight, workspace.height());
    // x stays between 0 and the room left beside the width, so the frame never leaves the
    // workspace.
    const double x = constrain(windowed.x(), 0, workspace.width() - width);
    const double y = constrain(windowed.y(), 0, workspace.height() - height);
    return QRectF(x, y, width, height);
}

int nextZoomIndex(const QList<double>& levelPercents, double currentPercent, int direction)
{
    // Index 0 is skipped in both directions. The 0.001 margin treats a current value equal to a
    // level as being on it: levels fit, 50, 100, 200 at 100 give 3 for +1 and 1 for −1.
    const int last = int(levelPercents.size()) - 1;
    if (direction > 0) {
        for (int i = 1; i <= last; ++i) {
            if (levelPercents.at(i) > currentPercent + 0.001)
                return i;
        }
    } else if (direction < 0) {
        for (int i = last; i >= 1; --i) {
            if (levelPercents.at(i) < currentPercent - 0.001)
                return i;
        }
    }
    return -1;
}

double fitScale(QSizeF viewport, QSizeF page)
{
    if (page.width() <= 0 || page.height() <= 0)
        return 1;
    // 32 is 16 px on each side. Viewport 800 by 600 and page 100 by 50 mm give min(7.68, 11.36) =
    // 7.68; the 0.01 floor keeps a tiny viewport from yielding zero or a negative scale.
    return std::max(0.01, std::min((viewport.width() - 32) / page.width(), (viewport.height() - 32) / page.height()));
}

double rulerMajorStep(double pixelsPerMillimeter)
{
    const double scale = std::max(pixelsPerMillimeter, 1e-6);
    // The smallest multiple of 10 mm spanning at least 34 px: 2 px/mm gives 20 mm, 5 px/mm gives
    // 10 mm. The 1e-6 floor prevents a division by zero.
    return 10 * std::max(1.0, std::ceil(34 / (10 * scale)));
}

int rulerDivisions(double pixelsPerMillimeter)
{
    // A labelled step wider than 62 px gets 10 divisions: 7 px/mm gives 70 px and 10; 5 px/mm
    // gives 50 px and 5.
    return rulerMajorStep(pixelsPerMillimeter) * pixelsPerMillimeter > 62 ? 10 : 5;
}

QObject* WindowLayout::create(QQmlEngine*, QJSEngine*)
{
    return new WindowLayout;
}

QVariantMap WindowLayout::restoredGeometry(const QVariantMap& stored, int availableWidth, int availableHeight) const
{
    const RestoredGeometry geometry = restoredWindowGeometry(stored, QSize(availableWidth, availableHeight));
    // The same keys that restoredWindowGeometry reads, plus "restored".
    return {{QStringLiteral("x"), geometry.rect.x()},
            {QStringLiteral("y"), geometry.rect.y()},
            {QStringLiteral("width"), geometry.rect.width()},
            {QStringLiteral("height"), geometry.rect.height()},
            {QStringLiteral("maximized"), geometry.maximized},
            {QStringLiteral("restored"), geometry.restored}};
}

QRectF WindowLayout::cascadedRect(int index, double width, double height) const
{
    return marvolect::cascadedRect(index, QSizeF(width, height));
}

QVariantList WindowLayout::arrangedRects(const QString& mode, int count, double width, double height) const
{
    QVariantList result;
    for (const QRectF& rect : marvolect::arrangedRects(mode, count, QSizeF(width, height)))
        result.append(rect);
    return result;
}

QRectF WindowLayout::iconicRect(int slot, double width, double height) const
{
    return marvolect::iconicRect(slot, QSizeF(width, height));
}

QRectF WindowLayout::windowedFrame(const QRectF& windowed, double width, double height) const
{
    return marvolect::windowedFrame(windowed, QSizeF(width, height));
}

int WindowLayout::nextZoomIndex(const QVariantList& levels, double currentPercent, int direction) const
{
    QList<double> percents;
    for (const QVariant& level : levels)
        percents.append(level.toMap().value(QStringLiteral("value")).toDouble());
    return marvolect::nextZoomIndex(percents, currentPercent, direction);
}

double WindowLayout::fitScale(double viewportWidth, double viewportHeight, double pageWidth, double pageHeight) const
{
    return marvolect::fitScale(QSizeF(viewportWidth, viewportHeight), QSizeF(pageWidth, pageHeight));
}

double WindowLayout::rulerMajorStep(double pixelsPerMillimeter) const
{
    return marvolect::rulerMajorStep(pixelsPerMillimeter);
}

int WindowLayout::rulerDivisions(double pixelsPerMillimeter) const
{
    return marvolect::rulerDivisions(pixelsPerMillimeter);
}

QString WindowLayout::formatNumber(double value, int decimals, bool trimZero) const
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // In a German locale, 3 with 2 decimals and trimZero gives "3,00" and then "3"; 2.5 stays
    // "2,50".
    QString text = locale.toString(value, 'f', std::clamp(decimals, 0, 6));
    if (trimZero && decimals > 0) {
        const QString zeros = locale.decimalPoint() + QString(decimals, locale.zeroDigit().at(0));
        if (text.endsWith(zeros))
            text.chop(zeros.size());
    }
    // A small negative value rounds to "-0", for example -0.4 with 0 decimals, and is shown as
    // "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString WindowLayout::fileName(const QUrl& url) const
{
    // Any URL that is not a local file yields an empty name.
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : QString();
}

} // namespace marvolect

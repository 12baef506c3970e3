#pragma once
// The geometry of the main window and its workspace of label windows: the
// restored window size, cascading and arranging label windows, their frames,
// zoom steps and ruler divisions. Plain functions, and one QML singleton
// ("WindowLayout" in "MarvolectVyx" 1.0) that hands them to the QML files.

#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

class QQmlEngine;
class QJSEngine;

namespace marvolect {

// Smallest label window, and the frame of one shown as a title bar only.
inline constexpr double kDocumentMinimumWidth = 180;
inline constexpr double kDocumentMinimumHeight = 116;
inline constexpr double kIconicWidth = 180;
inline constexpr double kIconicHeight = 29;
inline constexpr double kIconicPitch = 182;
// Cascaded windows start over after this many steps.
inline constexpr int kCascadeSteps = 8;

// The main window without a usable stored geometry, and its smallest size.
inline constexpr int kMainDefaultWidth = 1320;
inline constexpr int kMainDefaultHeight = 820;
inline constexpr int kMainMinimumWidth = 840;
inline constexpr int kMainMinimumHeight = 500;

struct RestoredGeometry
{
    QRect rect;
    bool maximized = false;
    bool restored = false; // false: the default size, placed by the platform
};

// The stored {x, y, width, height, maximized} fitted wholly onto the available
// desktop; anything unusable (no positive size, not a number) keeps the default.
RestoredGeometry restoredWindowGeometry(const QVariantMap& stored, QSize available);

QRectF cascadedRect(int index, QSizeF workspace);
// "cascade", "horizontal" or "vertical"; empty for an unknown mode or no windows.
QList<QRectF> arrangedRects(const QString& mode, int count, QSizeF workspace);
QRectF iconicRect(int slot, QSizeF workspace);
// A windowed rectangle kept inside the workspace, at least the minimum size.
QRectF windowedFrame(const QRectF& windowed, QSizeF workspace);

// The zoom level one step in `direction` (+1, -1) from `currentPercent`;
// index 0 (fit) is never returned; -1 when there is none.
int nextZoomIndex(const QList<double>& levelPercents, double currentPercent, int direction);
// Pixels per millimetre fitting the page into the viewport with 16 px around it.
double fitScale(QSizeF viewport, QSizeF page);

// The ruler's labelled step in millimetres and its number of divisions.
double rulerMajorStep(double pixelsPerMillimeter);
int rulerDivisions(double pixelsPerMillimeter);

class WindowLayout : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    static QObject* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QVariantMap restoredGeometry(const QVariantMap& stored, int availableWidth,
                                             int availableHeight) const;
    Q_INVOKABLE QRectF cascadedRect(int index, double width, double height) const;
    Q_INVOKABLE QVariantList arrangedRects(const QString& mode, int count, double width, double height) const;
    Q_INVOKABLE QRectF iconicRect(int slot, double width, double height) const;
    Q_INVOKABLE QRectF windowedFrame(const QRectF& windowed, double width, double height) const;
    Q_INVOKABLE int nextZoomIndex(const QVariantList& levels, double currentPercent, int direction) const;
    Q_INVOKABLE double fitScale(double viewportWidth, double viewportHeight, double pageWidth,
                                double pageHeight) const;
    Q_INVOKABLE double rulerMajorStep(double pixelsPerMillimeter) const;
    Q_INVOKABLE int rulerDivisions(double pixelsPerMillimeter) const;
    // A number with `decimals` places in the current locale, without group
    // separators; `trimZero` drops a decimal part of zeros.
    Q_INVOKABLE QString formatNumber(double value, int decimals, bool trimZero) const;
    // The file name of a local file URL, decoded; empty for any other.
    Q_INVOKABLE QString fileName(const QUrl& url) const;
};

} // namespace marvolect

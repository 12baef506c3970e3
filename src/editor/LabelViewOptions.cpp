// View options: grid, snapping, printable area, turns about the centre and
// formatting frames. Each view keeps its own copy; every change is stored so
// the next view starts with it.

#include "editor/LabelView.h"

#include "editor/EditorSettings.h"

#include <algorithm>

namespace marvolect {

namespace {

// Keeps the canvas view options: grid spacing, grid display, snapping, printable-area display,
// turning about the centre, format frames and the editing lock. readViewOptions loads the stored
// options with defaults, and clampedGrid holds the spacing between kGridMinMm and kGridMaxMm, so
// NaN or a stored 0 becomes the minimum. Each setter returns early when nothing changed. The grid
// and boolean options are written back to applicationSettings and announced through gridChanged,
// and a repaint follows only for options that change the drawing. Format frames and the editing
// lock stay with this view and are never stored.
double clampedGrid(double mm)
{
    // NaN compares false both ways and would slip through std::clamp.
    if (!(mm >= LabelView::kGridMinMm))
        return LabelView::kGridMinMm;
    return std::min(mm, LabelView::kGridMaxMm);
}

} // namespace

void LabelView::readViewOptions()
{
    const QSettings settings = applicationSettings();
    // The spacing is clamped on reading too, so an out-of-range value in the settings can never
    // reach the grid loops in paint.
    m_gridMm = clampedGrid(settings.value(QStringLiteral("display/gridMm"), 1.0).toDouble());
    m_showGrid = settings.value(QStringLiteral("display/showGrid"), false).toBool();
    m_snapToGrid = settings.value(QStringLiteral("display/snapToGrid"), false).toBool();
    m_showPrintableArea = settings.value(QStringLiteral("display/showPrintableArea"), true).toBool();
    m_rotateAroundCenter = settings.value(QStringLiteral("display/rotateAroundCenter"), false).toBool();
}

void LabelView::setShowFormatFrames(bool show)
{
    if (show == m_showFormatFrames)
        return;
    m_showFormatFrames = show;
    emit showFormatFramesChanged();
    update();
}

void LabelView::setEditingLocked(bool locked)
{
    // This emits no signal and triggers no repaint; mousePressEvent and wantedCursor read the flag
    // at each event.
    m_editingLocked = locked;
}

void LabelView::setGridMm(double mm)
{
    const double value = clampedGrid(mm);
    // The comparison runs after clamping, so asking for 0 while already at the minimum stores and
    // signals nothing.
    if (qFuzzyCompare(value, m_gridMm))
        return;
    m_gridMm = value;
    applicationSettings().setValue(QStringLiteral("display/gridMm"), value);
    emit gridChanged();
    update();
}

// Every boolean option reports through gridChanged. The return value tells callers whether to
// repaint, so an unchanged value never writes the settings.
bool LabelView::changeOption(bool& option, bool value, const char* key)
{
    if (value == option)
        return false;
    option = value;
    applicationSettings().setValue(QLatin1String(key), value);
    emit gridChanged();
    return true;
}

void LabelView::setShowGrid(bool show)
{
    if (changeOption(m_showGrid, show, "display/showGrid"))
        update();
}

void LabelView::setSnapToGrid(bool snap)
{
    // Snapping only affects later drags, so there is no repaint here.
    changeOption(m_snapToGrid, snap, "display/snapToGrid");
}

void LabelView::setShowPrintableArea(bool show)
{
    if (changeOption(m_showPrintableArea, show, "display/showPrintableArea"))
        update();
}

void LabelView::setRotateAroundCenter(bool around)
{
    changeOption(m_rotateAroundCenter, around, "display/rotateAroundCenter");
}

} // namespace marvolect

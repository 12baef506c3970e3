// View options: grid, snapping, printable area, turns about the centre and
// formatting frames. Each view keeps its own copy; every change is stored so
// the next view starts with it.

#include "editor/LabelView.h"

#include "editor/EditorSettings.h"

#include <algorithm>

namespace marvolect {

namespace {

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
    m_editingLocked = locked;
}

void LabelView::setGridMm(double mm)
{
    const double value = clampedGrid(mm);
    if (qFuzzyCompare(value, m_gridMm))
        return;
    m_gridMm = value;
    applicationSettings().setValue(QStringLiteral("display/gridMm"), value);
    emit gridChanged();
    update();
}

void LabelView::setShowGrid(bool show)
{
    if (show == m_showGrid)
        return;
    m_showGrid = show;
    applicationSettings().setValue(QStringLiteral("display/showGrid"), show);
    emit gridChanged();
    update();
}

void LabelView::setSnapToGrid(bool snap)
{
    if (snap == m_snapToGrid)
        return;
    m_snapToGrid = snap;
    applicationSettings().setValue(QStringLiteral("display/snapToGrid"), snap);
    emit gridChanged();
}

void LabelView::setShowPrintableArea(bool show)
{
    if (show == m_showPrintableArea)
        return;
    m_showPrintableArea = show;
    applicationSettings().setValue(QStringLiteral("display/showPrintableArea"), show);
    emit gridChanged();
    update();
}

void LabelView::setRotateAroundCenter(bool around)
{
    if (around == m_rotateAroundCenter)
        return;
    m_rotateAroundCenter = around;
    applicationSettings().setValue(QStringLiteral("display/rotateAroundCenter"), around);
    emit gridChanged();
}

} // namespace marvolect

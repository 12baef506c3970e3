// Qt's widget font and colour dialogs: they lay out their own texts in any
// language, which the Qt Quick ones cut, and open on the value given.

#include "editor/LabelView.h"

#include <QColorDialog>
#include <QFontDialog>

namespace marvolect {

QVariant LabelView::chooseFont(const QFont& current, const QString& title) const
{
    QFontDialog dialog(current);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFont();
}

QVariant LabelView::chooseColour(const QVariant& current, const QString& title) const
{
    // The draft keeps colours as their names.
    QColor start = current.typeId() == QMetaType::QString ? QColor::fromString(current.toString())
                                                          : current.value<QColor>();
    QColorDialog dialog(start.isValid() ? start : QColor(Qt::black));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedColor();
}

} // namespace marvolect

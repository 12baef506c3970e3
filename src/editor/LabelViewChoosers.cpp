// Qt's widget font and colour dialogs: they lay out their own texts in any
// language, which the Qt Quick ones cut, and open on the value given.

#include "editor/LabelView.h"

#include "editor/FileChooser.h"

#include <QColorDialog>
#include <QFontDialog>

namespace marvolect {

namespace {

// Qt's own dialog on every desktop, modal over the program; true when accepted.
template<typename Dialog>
bool accepted(Dialog& dialog, const QString& title)
{
    dialog.setOption(Dialog::DontUseNativeDialog);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    const ChooserShown shown;
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QVariant LabelView::chooseFont(const QFont& current, const QString& title) const
{
    QFontDialog dialog(current);
    return accepted(dialog, title) ? QVariant(dialog.selectedFont()) : QVariant();
}

QVariant LabelView::chooseColour(const QVariant& current, const QString& title) const
{
    // The draft keeps colours as their names.
    const QColor start = current.typeId() == QMetaType::QString ? QColor::fromString(current.toString())
                                                                : current.value<QColor>();
    QColorDialog dialog(start.isValid() ? start : QColor(Qt::black));
    return accepted(dialog, title) ? QVariant(dialog.selectedColor()) : QVariant();
}

} // namespace marvolect

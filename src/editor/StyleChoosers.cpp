#include "editor/StyleChoosers.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QWindow>

namespace marvolect {

WidgetDialogHost::WidgetDialogHost(QObject* parent)
    : QObject(parent)
{
}

WidgetDialogHost::~WidgetDialogHost()
{
    delete m_dialog.data();
}

bool WidgetDialogHost::visible() const
{
    return m_dialog && m_dialog->isVisible();
}

void WidgetDialogHost::open()
{
    if (visible())
        return;
    delete m_dialog.data();
    QDialog* dialog = make(m_title);
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        dialog->deleteLater();
        emit visibleChanged();
        if (result != QDialog::Accepted) {
            emit rejected();
            return;
        }
        take(*dialog);
        emit changed();
        emit accepted();
    });
    // Over the program's window, Qt's own widgets on every desktop.
    dialog->winId();
    if (QWindow* window = QGuiApplication::focusWindow(); window && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(window);
    dialog->open();
    emit visibleChanged();
}

void WidgetDialogHost::reject()
{
    if (visible())
        m_dialog->reject();
}

FontPicker::FontPicker(QObject* parent)
    : WidgetDialogHost(parent)
{
}

QDialog* FontPicker::make(const QString& title)
{
    auto* dialog = new QFontDialog(m_font);
    dialog->setObjectName(QStringLiteral("fontPickerDialog"));
    dialog->setWindowTitle(title);
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    return dialog;
}

void FontPicker::take(QDialog& dialog)
{
    m_font = static_cast<QFontDialog&>(dialog).selectedFont();
}

ColourPicker::ColourPicker(QObject* parent)
    : WidgetDialogHost(parent)
{
}

QDialog* ColourPicker::make(const QString& title)
{
    auto* dialog = new QColorDialog(m_colour);
    dialog->setObjectName(QStringLiteral("colourPickerDialog"));
    dialog->setWindowTitle(title);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    return dialog;
}

void ColourPicker::take(QDialog& dialog)
{
    m_colour = static_cast<QColorDialog&>(dialog).selectedColor();
}

} // namespace marvolect

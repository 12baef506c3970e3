/*
 * Offers Qt's widget font and colour dialogs as QML objects. open() builds a new non-native dialog
 * seeded with the current value and shows it window-modal over the focused window. When the dialog
 * finishes it is deleted later and visibleChanged fires; on acceptance the chosen value is stored,
 * then changed and accepted fire, otherwise only rejected. Because m_dialog is a QPointer, it
 * becomes null once that deletion happens.
 */
#include "editor/StyleChoosers.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QWindow>

namespace marvolect {

namespace {

// Over the program's window, Qt's own widgets on every desktop.
void present(QDialog& dialog)
{
    // winId() creates the native window, so windowHandle() is non-null before the transient parent
    // is set.
    dialog.winId();
    if (QWindow* window = QGuiApplication::focusWindow(); window && dialog.windowHandle())
        dialog.windowHandle()->setTransientParent(window);
    dialog.open();
}

} // namespace

FontPicker::FontPicker(QObject* parent)
    : QObject(parent)
{
}

FontPicker::~FontPicker()
{
    // Deleting a null QPointer's data does nothing, so a picker whose dialog was already deleted
    // ends cleanly.
    delete m_dialog.data();
}

bool FontPicker::visible() const
{
    return m_dialog && m_dialog->isVisible();
}

void FontPicker::open()
{
    // A second open while the dialog is shown is ignored, so one picker never has two dialogs
    // open.
    if (visible())
        return;
    // A finished dialog may still await its deleteLater; it is deleted here before a new one
    // replaces it.
    delete m_dialog.data();
    auto* dialog = new QFontDialog(m_font);
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("fontPickerDialog"));
    dialog->setWindowTitle(m_title);
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        dialog->deleteLater();
        // visibleChanged fires before the value changes, because the dialog is already hidden when
        // finished arrives.
        emit visibleChanged();
        if (result != QDialog::Accepted) {
            emit rejected();
            return;
        }
        m_font = dialog->selectedFont();
        emit changed();
        emit accepted();
    });
    present(*dialog);
    emit visibleChanged();
}

void FontPicker::reject()
{
    if (visible())
        m_dialog->reject();
}

ColourPicker::ColourPicker(QObject* parent)
    : QObject(parent)
{
}

ColourPicker::~ColourPicker()
{
    delete m_dialog.data();
}

bool ColourPicker::visible() const
{
    return m_dialog && m_dialog->isVisible();
}

void ColourPicker::open()
{
    if (visible())
        return;
    // Same order as FontPicker::open: a shown dialog is kept, an older hidden one is deleted
    // first.
    delete m_dialog.data();
    auto* dialog = new QColorDialog(m_colour);
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("colourPickerDialog"));
    dialog->setWindowTitle(m_title);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        dialog->deleteLater();
        emit visibleChanged();
        if (result != QDialog::Accepted) {
            emit rejected();
            return;
        }
        m_colour = dialog->selectedColor();
        emit changed();
        emit accepted();
    });
    present(*dialog);
    emit visibleChanged();
}

void ColourPicker::reject()
{
    if (visible())
        m_dialog->reject();
}

} // namespace marvolect

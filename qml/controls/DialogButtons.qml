// The button row of the program's dialogs: one order everywhere, whatever
// the desktop: the confirming buttons (OK, Speichern, Ja) before
// "Abbrechen", help at the left.
import QtQuick
import QtQuick.Controls

DialogButtonBox {
    id: box

    buttonLayout: DialogButtonBox.KdeLayout
    // The box shares out its row only when it changes itself: after a
    // language switch a button whose text changed kept its text's width
    // while the others kept their share. A new layout is asked for.
    onContentWidthChanged: {
        box.buttonLayout = DialogButtonBox.WinLayout
        box.buttonLayout = DialogButtonBox.KdeLayout
    }
}

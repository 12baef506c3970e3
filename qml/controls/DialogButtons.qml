// The button row of the program's dialogs: one order everywhere, whatever
// the desktop: the confirming buttons (OK, Speichern, Ja) before
// "Abbrechen", help at the left.
import QtQuick
import QtQuick.Controls

DialogButtonBox {
    buttonLayout: DialogButtonBox.KdeLayout
}

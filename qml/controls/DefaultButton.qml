// The default button of a dialog (OK, Drucken, Speichern, Weiter): the one
// that confirms, drawn alike in every dialog of the program.
import QtQuick
import QtQuick.Controls

Button {
    highlighted: true
}

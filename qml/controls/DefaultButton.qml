// The default button of a dialog (OK, Drucken, Speichern, Weiter): the one
// that confirms, drawn alike in every dialog of the program. Disabled, it
// loses its dark face, which would still look like it could be pressed.
import QtQuick
import QtQuick.Controls

Button {
    highlighted: enabled
}

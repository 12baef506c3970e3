// A text area in the frame of a text field, so that typed text stands in a
// visible box and the focused one shows it.
import QtQuick
import QtQuick.Controls

TextArea {
    id: area

    padding: 6
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: area.palette.base
        border.width: area.activeFocus ? 2 : 1
        border.color: area.activeFocus ? area.palette.highlight : area.palette.mid
    }
}

// A button with a swatch of the key's colour; opens the colour dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Button {
    id: colourButton

    required property var dialog
    required property string key

    objectName: "objectDialogColour_" + key
    onClicked: dialog.chooseColour(key)
    contentItem: RowLayout {
        spacing: 6
        Rectangle {
            implicitWidth: 15
            implicitHeight: 15
            color: colourButton.dialog.draft[colourButton.key] || "#000000"
            border.color: "#858c95"
        }
        Label {
            text: colourButton.text
            color: colourButton.enabled ? "#1f2a36" : "#8a939c"
        }
    }
}

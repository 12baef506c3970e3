// "Schriftart": the family on a button that opens the font dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: chooser

    required property var dialog
    readonly property string family: dialog.draft.fontFamily || ""

    spacing: 2
    Label { text: qsTr("Schriftart") }
    Button {
        objectName: "objectDialogFont"
        text: (chooser.family.length > 0 ? chooser.family : qsTr("Systemschrift")) + " …"
        Accessible.name: qsTr("Schriftart")
        Layout.preferredWidth: 220
        onClicked: chooser.dialog.chooseFont()
    }
}

// "Info zu Marvolect Vyx": the program's name, Qt line and version; Return,
// Space and Escape close it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    title: qsTr("Info zu Marvolect Vyx")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 380
    padding: 12

    contentItem: RowLayout {
        spacing: 12
        Image {
            source: "qrc:/assets/Marvolect.ico"
            sourceSize: Qt.size(36, 36)
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            spacing: 4
            Label {
                objectName: "aboutVersion"
                text: "Marvolect Vyx – Qt " + Qt.application.version
                font.weight: Font.DemiBold
            }
            Label { text: qsTr("Visuelle Etikettengestaltung") }
        }
    }

    // "Schließen" has the focus: Space presses it, and Return and Enter
    // close the dialog as Escape does.
    onOpened: closeButton.forceActiveFocus(Qt.TabFocusReason)

    footer: DialogButtons {
        DefaultButton {
            id: closeButton
            objectName: "aboutClose"
            text: qsTr("Schließen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            Keys.onReturnPressed: dialog.reject()
            Keys.onEnterPressed: dialog.reject()
        }
    }
}

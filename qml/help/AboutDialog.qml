// "Info zu Marvolect Vyx": the program's name, Qt line and version.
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

    footer: DialogButtons {
        Button {
            objectName: "aboutClose"
            text: qsTr("Schließen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

// "Laufende Druckaufträge": the program is to close while labels still
// print. Finish them, cancel them, or go on working.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    // cancel: the running prints are to be cancelled before closing.
    signal quitRequested(bool cancel)

    title: qsTr("Laufende Druckaufträge")
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(620, (parent ? parent.width : 644) - 24)
    padding: 18
    anchors.centerIn: parent

    Label {
        objectName: "runningPrintsText"
        width: parent.width
        text: qsTr("Marvolect Vyx wartet beim Beenden auf die laufenden Druckaufträge.")
        wrapMode: Text.Wrap
    }

    footer: DialogButtons {
        // Each button as wide as its text: the long answers must not be cut.
        alignment: Qt.AlignRight
        DefaultButton {
            objectName: "finishPrintsAndQuit"
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            text: qsTr("Fertig drucken und beenden")
            onClicked: dialog.quitRequested(false)
        }
        Button {
            objectName: "cancelPrintsAndQuit"
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            text: qsTr("Druck abbrechen und beenden")
            onClicked: dialog.quitRequested(true)
        }
        Button {
            objectName: "keepWorking"
            text: qsTr("Weiterarbeiten")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

// "Datenquelle und Kopierfelder": the data-source pane of the one selected
// text or barcode; OK applies the whole map and stays open when refused.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor
    property bool showError: false

    title: qsTr("Datenquelle und Kopierfelder")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 720
    padding: 12

    function load() {
        pane.load()
        showError = false
    }

    // OK: true closes, false shows the view's message.
    function confirm() {
        if (editor.applyVariableSettings(pane.settings())) {
            showError = false
            close()
            return true
        }
        showError = true
        return false
    }

    onOpened: pane.focusFirst()

    contentItem: ColumnLayout {
        spacing: 8

        ObjectDataSource {
            id: pane
            objectName: "dataSourcePane"
            editor: dialog.editor
            Layout.fillWidth: true
        }

        Label {
            objectName: "variableDialogStatus"
            visible: dialog.showError
            text: dialog.editor.status
            color: "#9e242b"
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "variableDialogOk"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.confirm()
        }
        Button {
            objectName: "variableDialogCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

// "Datenbankanmeldung": the password of the label's database user, handed to
// the view and then forgotten; the waiting command runs after OK only, and
// only once the view could log in with it. A refused password asks again.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor
    property string user: ""
    // The command waiting for the login.
    property var pending: null
    // Why the last password was refused; empty while none was.
    property string failure: ""

    title: qsTr("Datenbankanmeldung")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 360
    padding: 12

    function ask(action) {
        pending = action
        user = String(editor.databaseSettings.user || "")
        failure = ""
        passwordField.clear()
        open()
    }

    function confirm() {
        const accepted = editor.setDatabasePassword(passwordField.text)
        passwordField.clear()
        if (!accepted) {
            failure = editor.status
            passwordField.forceActiveFocus()
            return
        }
        const action = pending
        pending = null
        failure = ""
        close()
        if (action)
            action()
    }

    onOpened: passwordField.forceActiveFocus()
    onApplied: confirm()
    // Cancel, Escape or OK: nothing typed stays behind.
    onClosed: {
        passwordField.clear()
        pending = null
    }

    contentItem: GridLayout {
        columns: 2
        columnSpacing: 8
        rowSpacing: 8
        Label { text: qsTr("Benutzer") }
        Label {
            objectName: "databaseLoginUser"
            text: dialog.user
            textFormat: Text.PlainText
        }
        Label { text: qsTr("Passwort") }
        TextField {
            id: passwordField
            objectName: "databaseLoginPassword"
            echoMode: TextInput.Password
            Accessible.name: qsTr("Datenbankpasswort")
            Layout.preferredWidth: 220
            onAccepted: dialog.confirm()
        }
        Label {
            objectName: "databaseLoginFailure"
            visible: dialog.failure.length > 0
            text: dialog.failure
            textFormat: Text.PlainText
            color: "#9e242b"
            wrapMode: Text.Wrap
            Layout.columnSpan: 2
            Layout.fillWidth: true
            Layout.maximumWidth: 336
        }
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "databaseLoginOk"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
        Button {
            objectName: "databaseLoginCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

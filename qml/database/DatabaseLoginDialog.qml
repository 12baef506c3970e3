// "Datenbankanmeldung": the password of the label's database user, handed to
// the view and then forgotten; the waiting command runs after OK only.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    id: dialog

    required property var editor
    property string user: ""
    // The command waiting for the login.
    property var pending: null

    title: qsTr("Datenbankanmeldung")
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 360
    padding: 12

    function ask(action) {
        pending = action
        user = String(editor.databaseSettings.user || "")
        passwordField.clear()
        open()
    }

    function confirm() {
        const action = pending
        pending = null
        editor.setDatabasePassword(passwordField.text)
        passwordField.clear()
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
    }

    footer: DialogButtonBox {
        Button {
            objectName: "databaseLoginOk"
            text: qsTr("OK")
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
        Button {
            objectName: "databaseLoginCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

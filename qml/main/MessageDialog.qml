// The main window's message box: one text and "OK", which Enter and Escape
// press as well.
import QtQuick
import QtQuick.Controls
import "../controls"

Dialog {
    id: dialog

    function show(text) {
        messageText.text = text
        open()
    }

    title: "Marvolect Vyx"
    modal: true
    closePolicy: Popup.CloseOnEscape
    focus: true
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 520) - 40)
    footer: DialogButtons {
        DefaultButton {
            objectName: "messageOk"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    Label {
        id: messageText
        objectName: "messageText"
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        focus: true
        Keys.onReturnPressed: dialog.accept()
        Keys.onEnterPressed: dialog.accept()
    }
}

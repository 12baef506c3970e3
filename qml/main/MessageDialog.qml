// The main window's message box: one text and "OK", which Enter and Escape
// press as well.
import QtQuick
import QtQuick.Controls

Dialog {
    id: dialog

    function show(text) {
        messageText.text = text
        open()
    }

    title: "Marvolect Vyx"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 520) - 40)
    standardButtons: Dialog.Ok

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

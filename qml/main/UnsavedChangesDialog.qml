// "Ungespeicherte Änderungen": save, discard or keep a label before its
// window closes. The answer is handed on only once the dialog has closed,
// so a save dialog opened in reply does not stack on this one.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    property string documentTitle: ""
    property bool canSave: true
    // "save", "discard" or empty for every other way of closing.
    property string answer: ""

    signal answered(string answer)

    function ask(titleText) {
        documentTitle = titleText
        answer = ""
        open()
    }

    function reply(choice) {
        answer = choice
        close()
    }

    title: qsTr("Ungespeicherte Änderungen")
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(460, (parent ? parent.width : 492) - 32)
    padding: 18
    anchors.centerIn: parent

    onClosed: answered(answer)

    Label {
        objectName: "unsavedText"
        width: parent.width
        text: qsTr("Änderungen an „") + dialog.documentTitle + qsTr("“ speichern?")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "unsavedSave"
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            text: qsTr("Speichern")
            enabled: dialog.canSave
            onClicked: dialog.reply("save")
        }
        Button {
            objectName: "unsavedDiscard"
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            text: qsTr("Verwerfen")
            onClicked: dialog.reply("discard")
        }
        Button {
            objectName: "unsavedCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

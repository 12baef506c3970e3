// Asked for while the label still prints: the print dialog follows by itself
// once that print has ended. Closing the dialog drops the request.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    id: dialog
    objectName: "printWaitDialog"

    // {document, withRecords, withLinks, recordNumbers}; null without a request.
    property var request: null
    readonly property QtObject editor: request !== null && request.document ? request.document.editor : null

    // The print the request waited for has ended; the dialog has closed.
    signal printFinished(var request)

    function wait(document, withRecords, withLinks, recordNumbers) {
        request = { document: document, withRecords: withRecords, withLinks: withLinks,
                    recordNumbers: recordNumbers }
        open()
    }

    title: qsTr("Auf laufenden Druck warten")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    padding: 18

    onClosed: request = null

    Connections {
        target: dialog.editor
        function onPrintingChanged() {
            if (dialog.editor.printing || !dialog.visible)
                return
            const finished = dialog.request
            dialog.close()
            Qt.callLater(() => dialog.printFinished(finished))
        }
    }

    contentHeight: message.implicitHeight

    Label {
        id: message
        width: dialog.availableWidth
        text: qsTr("Der nächste Druckdialog öffnet sich, sobald der laufende Auftrag abgeschlossen ist.")
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Button {
            objectName: "printWaitCancel"
            text: qsTr("Laufenden Druck abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: {
                if (dialog.editor)
                    dialog.editor.cancelCurrentPrint()
            }
        }
        Button {
            objectName: "printWaitBack"
            text: qsTr("Zurück")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

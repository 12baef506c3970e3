// Shown while a PDF page is imported in the background: a busy sign and
// "Abbrechen", which ends the import at once.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    id: dialog

    signal cancelRequested()

    title: qsTr("PDF importieren")
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(420, (parent ? parent.width : 444) - 24)
    padding: 18
    anchors.centerIn: parent

    onRejected: cancelRequested()

    RowLayout {
        width: parent.width
        spacing: 12

        // Stopped as the dialog starts to close, while it is still shown:
        // stopped only once hidden, the sign would go on asking for frames
        // where Qt Quick renders on a thread of its own.
        BusyIndicator {
            objectName: "pdfImportBusy"
            running: dialog.opened
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
        }
        Label {
            objectName: "pdfImportProgressText"
            Layout.fillWidth: true
            text: qsTr("Die PDF-Seite wird übernommen …")
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "pdfImportAbort"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

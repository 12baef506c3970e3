// Shown while the active label's database rows are read on a worker: a busy
// sign and "Abbrechen", which ends the read (Escape does the same); the
// label and the records shown before stay as they were. Every other input
// is held back meanwhile, so the panel never takes the focus.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    id: dialog

    required property var view
    readonly property bool loading: view !== null && view.databaseLoading

    title: qsTr("Datenbank")
    modal: true
    closePolicy: Popup.NoAutoClose
    width: Math.min(420, (parent ? parent.width : 444) - 24)
    padding: 18
    anchors.centerIn: parent

    onLoadingChanged: if (!loading) close()
    onRejected: view.cancelDatabaseLoad()

    // A read that is over at once shows no panel.
    Timer {
        interval: 300
        running: dialog.loading
        onTriggered: dialog.open()
    }

    RowLayout {
        width: parent.width
        spacing: 12

        BusyIndicator {
            objectName: "databaseLoadBusy"
            running: dialog.visible
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
        }
        Label {
            objectName: "databaseLoadText"
            Layout.fillWidth: true
            text: qsTr("Die Datenbanksätze werden gelesen …")
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        Button {
            // The one control that takes the pointer while the rows are read.
            objectName: "busyAbort"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

// Shown while the active label's database rows are read, or a long SQL
// script of the SQLite workbench runs, on a worker: a busy sign, the view's
// status as the work began, and "Abbrechen", which ends the work (Escape
// does the same); the label, the records shown before and the SQLite file
// stay as they were. Every other input is held back meanwhile, so the panel
// never takes the focus.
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

    // What the work is, as the view said when it began.
    property string work: ""

    onLoadingChanged: {
        if (loading)
            work = view.status
        else
            close()
    }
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

        // Stopped while still shown (as the PDF import's busy sign).
        BusyIndicator {
            objectName: "databaseLoadBusy"
            running: dialog.opened
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
        }
        Label {
            objectName: "databaseLoadText"
            Layout.fillWidth: true
            text: dialog.work
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        Button {
            // The one control that takes the pointer while the work runs.
            objectName: "busyAbort"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

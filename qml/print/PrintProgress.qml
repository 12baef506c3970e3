// The progress of one print task: its title, message and progress with a
// cancel button while it runs, a close button afterwards. A print that ended
// without failure closes itself after six seconds, unless labels printed the
// embedded picture in place of their own; the host removes the panel and
// dismisses the task.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Frame {
    id: panel
    objectName: "printProgress"

    required property QtObject task
    property string title: task.title

    signal dismissed()

    padding: 10
    background: Rectangle {
        color: panel.palette.window
        border.color: "#9ba7b3"
        radius: 4
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 5

        Label {
            Layout.fillWidth: true
            objectName: "printProgressTitle"
            text: qsTr("Drucken · ") + panel.title
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideMiddle
        }

        Label {
            objectName: "printProgressMessage"
            Layout.fillWidth: true
            text: panel.task.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: panel.task.failed ? "#9e242b" : panel.palette.windowText
        }

        ProgressBar {
            Layout.fillWidth: true
            visible: panel.task.running
            indeterminate: panel.task.partTotal === 0 && panel.task.total === 0
            from: 0
            to: Math.max(1, panel.task.partTotal !== 0 ? panel.task.partTotal : panel.task.total)
            value: panel.task.partTotal !== 0 ? panel.task.partCompleted : panel.task.completed
            Accessible.name: qsTr("Druckfortschritt")
        }

        Button {
            objectName: "printProgressAction"
            Layout.alignment: Qt.AlignRight
            text: panel.task.running ? qsTr("Abbrechen") : qsTr("Schließen")
            enabled: !panel.task.cancelling
            onClicked: {
                if (panel.task.running)
                    panel.task.cancel()
                else
                    panel.dismissed()
            }
        }
    }

    Timer {
        objectName: "printProgressDismissal"
        interval: 6000
        running: !panel.task.running && !panel.task.failed && !panel.task.standInPictures
        onTriggered: panel.dismissed()
    }
}

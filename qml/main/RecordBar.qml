// The database records of the active label: which one is shown, stepping
// through them and going back to the label's own values.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: bar

    required property var main
    readonly property var view: main.view

    objectName: "recordBar"
    implicitHeight: 32
    color: "#f0f0f0"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 6
        Label {
            objectName: "recordText"
            Layout.fillWidth: true
            color: bar.main.muted
            elide: Text.ElideRight
            text: bar.view.databaseRecord > 0
                ? qsTr("Datensatz ") + bar.view.databaseRecord + qsTr(" von ") + bar.view.databaseRecordCount
                : bar.view.databaseRecordCount + qsTr(" Datenbanksätze")
        }
        Button {
            objectName: "previousRecord"
            text: "\u2039"
            enabled: bar.view.databaseRecord > 1
            onClicked: bar.view.showDatabaseRecord(bar.view.databaseRecord - 1)
        }
        Button {
            objectName: "nextRecord"
            text: "\u203A"
            enabled: bar.view.databaseRecord < bar.view.databaseRecordCount
            onClicked: bar.view.showDatabaseRecord(bar.view.databaseRecord + 1)
        }
        Button {
            objectName: "savedValues"
            text: qsTr("Gespeicherte Werte")
            enabled: bar.view.databaseRecord > 0
            onClicked: bar.view.showSavedValues()
        }
    }
}

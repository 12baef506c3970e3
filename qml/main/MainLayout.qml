// The main window's contents from top to bottom: the standard tool bar; the
// object tool bar, the object list, the tab bar over the workspace of label
// windows and the property panel side by side; the record bar and the status
// bar.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: layout

    required property var main
    // Where the label windows and their property panels are placed.
    readonly property alias workspace: workspace
    readonly property alias inspectorHost: inspectorHost

    spacing: 0

    StandardToolBar {
        actions: layout.main.actions
        objectActions: layout.main.objectActions
        visible: layout.main.displaySettings.standardToolbar
        Layout.fillWidth: true
        Layout.preferredHeight: 40
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 0

        ObjectToolBar {
            main: layout.main
            objectActions: layout.main.objectActions
            visible: layout.main.displaySettings.objectToolbar && !layout.main.program.editingLocked
            Layout.fillHeight: true
            Layout.preferredWidth: 43
        }

        ObjectListPanel {
            main: layout.main
            visible: layout.main.view.documentOpen && layout.main.displaySettings.objectList
                     && !layout.main.program.editingLocked
            Layout.fillHeight: true
            Layout.preferredWidth: 168
            Layout.minimumWidth: 142
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            DocumentTabBar {
                main: layout.main
                visible: layout.main.documents.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 28
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: layout.main.workspaceColor

                Item {
                    id: workspace
                    objectName: "workspace"
                    anchors.fill: parent
                    clip: true
                }

                Column {
                    anchors.centerIn: parent
                    visible: layout.main.documents.length === 0
                    spacing: 14
                    Label {
                        objectName: "workspaceEmpty"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Etikett erstellen oder öffnen")
                        font.pixelSize: 17
                        color: layout.main.ink
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        Button {
                            objectName: "workspaceNew"
                            action: layout.main.actions.newLabel
                            highlighted: true
                            visible: !layout.main.program.editingLocked
                        }
                        Button {
                            objectName: "workspaceOpen"
                            action: layout.main.actions.openLabel
                        }
                    }
                }
            }
        }

        Rectangle {
            visible: layout.main.displaySettings.properties && !layout.main.program.editingLocked
            Layout.fillHeight: true
            Layout.preferredWidth: 242
            Layout.minimumWidth: 218
            color: "#ffffff"
            border.color: "#d1d6db"

            Item {
                id: inspectorHost
                objectName: "inspectorHost"
                anchors.fill: parent
            }

            Column {
                visible: layout.main.activeDocument === null
                x: 10
                y: 10
                spacing: 8
                Label {
                    text: qsTr("Eigenschaften")
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Label {
                    text: qsTr("Kein Etikett geöffnet")
                    color: layout.main.muted
                }
            }
        }
    }

    RecordBar {
        main: layout.main
        visible: layout.main.view.databaseRecordCount > 0
        Layout.fillWidth: true
    }

    MainStatusBar {
        main: layout.main
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
    }
}

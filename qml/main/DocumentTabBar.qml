// The tabs of the open label windows above the workspace: a click activates,
// a middle click asks to close, a right click offers "Schließen".
import QtQuick
import QtQuick.Controls
import "../controls"

Rectangle {
    id: bar

    required property var main

    objectName: "documentTabs"
    color: "#ececec"

    Row {
        height: parent.height
        Repeater {
            model: bar.main.documents
            Rectangle {
                id: tab
                required property var modelData
                readonly property bool current: modelData === bar.main.activeDocument
                objectName: "documentTab"
                width: Math.min(240, caption.implicitWidth + 24)
                height: bar.height
                color: current ? "#ffffff" : tabMouse.containsMouse ? "#f7f9fb" : "#ececec"
                border.color: current && tab.modelData.editor.activeFocus ? "#8ab1d5" : "#ccd0d4"
                Text {
                    id: caption
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: tab.modelData.title + (tab.modelData.dirty ? " *" : "")
                    color: bar.main.ink
                    font.pixelSize: 13
                    font.weight: tab.current ? Font.DemiBold : Font.Normal
                }
                MouseArea {
                    id: tabMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.MiddleButton) {
                            tab.modelData.closeRequested()
                            return
                        }
                        bar.main.activateDocument(tab.modelData)
                        if (mouse.button === Qt.RightButton)
                            tabMenu.popup()
                    }
                }
                Menu {
                    id: tabMenu
                    MenuItem {
                        text: qsTr("Schließen")
                        enabled: !bar.main.documentCommandsBlocked
                        onTriggered: tab.modelData.closeRequested()
                    }
                }
            }
        }

        ToolButton {
            objectName: "restoreWorkspaceButton"
            visible: bar.main.workspaceMaximized
            width: 28
            height: bar.height
            icon.source: bar.main.symbol("maximize")
            display: AbstractButton.IconOnly
            Accessible.name: qsTr("Etikettenfenster wiederherstellen")
            ToolTip.text: Accessible.name
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onClicked: bar.main.workspaceMaximized = false
        }
        VclToolButton {
            objectName: "closeTabButton"
            visible: bar.main.workspaceMaximized
            implicitWidth: 28
            height: bar.height
            action: bar.main.actions.closeLabel
        }
    }
}

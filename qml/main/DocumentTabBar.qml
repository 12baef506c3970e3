// The tabs of the open label windows above the workspace: a click activates,
// a middle click asks to close, a right click offers "Schließen". More tabs
// than fit scroll (wheel, the arrows at the end); the active one is kept in
// view, and the buttons at the right always stay.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Rectangle {
    id: bar

    required property var main

    objectName: "documentTabs"
    color: "#ececec"

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: tabs
            objectName: "documentTabList"
            // As wide as its tabs, so that the buttons follow them, and no
            // wider than there is room for.
            Layout.fillWidth: true
            Layout.preferredWidth: contentWidth
            Layout.maximumWidth: contentWidth
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            clip: true
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            model: bar.main.documentModel
            currentIndex: bar.main.documents.indexOf(bar.main.activeDocument)
            highlightFollowsCurrentItem: false
            readonly property bool overflowing: contentWidth > width + 0.5

            // The active tab comes into view; positions settle after the list has laid out.
            onCurrentIndexChanged: Qt.callLater(showCurrent)
            onWidthChanged: Qt.callLater(showCurrent)
            function showCurrent() {
                if (currentIndex < 0)
                    return
                // Tabs made on the way take their true widths; the second pass counts them.
                positionViewAtIndex(currentIndex, ListView.Contain)
                forceLayout()
                positionViewAtIndex(currentIndex, ListView.Contain)
            }
            function scrollBy(pixels) {
                contentX = Math.max(originX, Math.min(originX + contentWidth - width, contentX + pixels))
            }

            WheelHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: (event) => {
                    const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                    tabs.scrollBy(-delta / 2)
                }
            }

            delegate: Rectangle {
                id: tab
                required property var document
                readonly property bool current: document === bar.main.activeDocument
                objectName: "documentTab"
                width: Math.min(240, caption.implicitWidth + 24)
                height: ListView.view.height
                color: current ? "#ffffff" : tabMouse.containsMouse ? "#f7f9fb" : "#ececec"
                border.color: current && tab.document.editor.activeFocus ? "#8ab1d5" : "#ccd0d4"
                Text {
                    id: caption
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: tab.document.title + (tab.document.dirty ? " *" : "")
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
                            tab.document.closeRequested()
                            return
                        }
                        bar.main.activateDocument(tab.document)
                        if (mouse.button === Qt.RightButton)
                            tabMenu.popup()
                    }
                }
                Menu {
                    id: tabMenu
                    MenuItem {
                        text: qsTr("Schließen")
                        enabled: !bar.main.documentCommandsBlocked
                        onTriggered: tab.document.closeRequested()
                    }
                }
            }
        }

        component ScrollButton: ToolButton {
            required property int direction
            visible: tabs.overflowing
            enabled: direction < 0 ? tabs.contentX > tabs.originX + 0.5
                                   : tabs.contentX + tabs.width < tabs.originX + tabs.contentWidth - 0.5
            Layout.preferredWidth: 22
            Layout.fillHeight: true
            autoRepeat: true
            onClicked: tabs.scrollBy(direction * 120)
        }
        ScrollButton {
            objectName: "tabsScrollLeft"
            direction: -1
            text: "‹"
            Accessible.name: qsTr("Reiter nach links blättern")
        }
        ScrollButton {
            objectName: "tabsScrollRight"
            direction: 1
            text: "›"
            Accessible.name: qsTr("Reiter nach rechts blättern")
        }

        ToolButton {
            objectName: "restoreWorkspaceButton"
            visible: bar.main.workspaceMaximized
            Layout.preferredWidth: 28
            Layout.fillHeight: true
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
            Layout.preferredWidth: 28
            Layout.fillHeight: true
            action: bar.main.actions.closeLabel
        }
        Item {
            Layout.fillWidth: true
        }
    }
}

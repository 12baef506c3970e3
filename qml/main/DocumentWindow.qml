// A label window inside the main window's workspace: title bar with its
// buttons, moving, resizing, maximising and minimising. The main window acts
// on its requests; the frames come from WindowLayout.
import QtQuick
import QtQuick.Controls
import MarvolectVyx

FocusScope {
    id: frame

    default property alias content: client.data
    property string title
    property bool dirty: false
    property bool active: false
    property bool maximized: false
    property bool minimized: false
    property int minimizedSlot: 0
    property rect windowedRect: Qt.rect(0, 0, 640, 460)
    readonly property real minimumWidth: 180
    readonly property real minimumHeight: 116
    readonly property bool iconic: minimized && !maximized
    readonly property real workspaceWidth: parent ? parent.width : 0
    readonly property real workspaceHeight: parent ? parent.height : 0
    readonly property rect frameRect: maximized
        ? Qt.rect(0, 0, workspaceWidth, workspaceHeight)
        : iconic ? WindowLayout.iconicRect(minimizedSlot, workspaceWidth, workspaceHeight)
                 : WindowLayout.windowedFrame(windowedRect, workspaceWidth, workspaceHeight)

    signal activationRequested()
    signal closeRequested()
    signal maximizeRequested()
    signal minimizeRequested()

    x: frameRect.x
    y: frameRect.y
    width: frameRect.width
    height: frameRect.height

    Rectangle {
        anchors.fill: parent
        color: "#e8eef6"
        border.width: frame.maximized ? 0 : 1
        border.color: frame.active ? "#7899b7" : "#9daeba"
    }

    component TitleButton: AbstractButton {
        id: button
        property string hint
        width: 25
        height: 25
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        Accessible.name: hint
        ToolTip.text: hint
        ToolTip.visible: hovered
        ToolTip.delay: 600
        contentItem: Text {
            text: button.text
            font.pixelSize: 14
            color: "#182534"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 3
            color: button.hovered || button.pressed || button.activeFocus ? "#c6def3" : "transparent"
        }
    }

    Rectangle {
        id: titleBar
        objectName: "titleBar"
        visible: !frame.maximized
        x: 1
        y: 1
        width: parent.width - 2
        height: 27
        color: frame.active ? "#dcecfb" : "#ebedf0"

        MouseArea {
            id: titleDrag
            anchors.fill: parent
            property point pressedAt
            property rect startRect
            onPressed: (mouse) => {
                pressedAt = mapToItem(frame.parent, mouse.x, mouse.y)
                startRect = frame.frameRect
                frame.activationRequested()
            }
            onPositionChanged: (mouse) => {
                if (!pressed || !frame.active || frame.maximized || frame.iconic)
                    return
                const at = mapToItem(frame.parent, mouse.x, mouse.y)
                const moved = WindowLayout.windowedFrame(
                    Qt.rect(startRect.x + at.x - pressedAt.x, startRect.y + at.y - pressedAt.y,
                            startRect.width, startRect.height),
                    frame.workspaceWidth, frame.workspaceHeight)
                frame.windowedRect = moved
            }
            onDoubleClicked: frame.iconic ? frame.minimizeRequested() : frame.maximizeRequested()
        }

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.right: buttons.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: frame.title + (frame.dirty ? " *" : "")
            elide: Text.ElideRight
            color: "#182534"
            font.pixelSize: 13
            font.weight: frame.active ? Font.DemiBold : Font.Normal
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 1
            anchors.verticalCenter: parent.verticalCenter
            TitleButton {
                objectName: "minimizeButton"
                text: frame.iconic ? "\u2750" : "\u2013"
                hint: frame.iconic ? qsTr("Etikettenfenster wiederherstellen") : qsTr("Etikettenfenster verkleinern")
                onClicked: frame.minimizeRequested()
            }
            TitleButton {
                objectName: "maximizeButton"
                visible: !frame.iconic
                text: frame.maximized ? "\u2750" : "\u25A1"
                hint: qsTr("Etikettenfenster maximieren")
                onClicked: frame.maximizeRequested()
            }
            TitleButton {
                objectName: "closeButton"
                text: "\u00D7"
                hint: qsTr("Etikett schließen")
                onClicked: frame.closeRequested()
            }
        }
    }

    Item {
        id: client
        visible: !frame.iconic
        x: frame.maximized ? 0 : 1
        y: frame.maximized ? 0 : titleBar.height + 1
        width: parent.width - 2 * x
        height: parent.height - y - (frame.maximized ? 0 : 1)
        clip: true
    }

    // Any button on an inactive window's client area activates it, and the
    // press goes on to the canvas.
    MouseArea {
        anchors.fill: client
        enabled: !frame.active
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            frame.activationRequested()
            mouse.accepted = false
        }
    }

    MouseArea {
        objectName: "resizeGrip"
        visible: !frame.maximized && !frame.iconic
        width: 16
        height: 16
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        cursorShape: Qt.SizeFDiagCursor
        property point pressedAt
        property rect startRect
        onPressed: (mouse) => {
            pressedAt = mapToItem(frame.parent, mouse.x, mouse.y)
            startRect = frame.frameRect
            frame.activationRequested()
        }
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            const at = mapToItem(frame.parent, mouse.x, mouse.y)
            const right = frame.workspaceWidth - startRect.x
            const bottom = frame.workspaceHeight - startRect.y
            const width = Math.max(frame.minimumWidth, Math.min(right, startRect.width + at.x - pressedAt.x))
            const height = Math.max(frame.minimumHeight, Math.min(bottom, startRect.height + at.y - pressedAt.y))
            frame.windowedRect = Qt.rect(startRect.x, startRect.y, width, height)
        }
        Text {
            anchors.fill: parent
            text: "\u25E2"
            color: "#9daeba"
            font.pixelSize: 11
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignBottom
        }
    }
}

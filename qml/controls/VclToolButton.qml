// Icon-only tool button of the tool bars and panels, with tool tip,
// shortcut hint and the status-bar hint of the main window.
import QtQuick
import QtQuick.Controls

ToolButton {
    id: control

    // Drawn as pressed, for the insert tool that is active.
    property bool marksActiveTool: false
    // " (Strg+Umschalt+S)" for an action with a written shortcut; empty for
    // standard keys, which have no one text.
    readonly property string shortcutText: {
        const shortcut = control.action ? control.action.shortcut : undefined
        if (typeof shortcut !== "string" || shortcut.length === 0)
            return ""
        const written = shortcut.split(qsTr("Ctrl")).join(qsTr("Strg"))
                                .split(qsTr("Shift")).join(qsTr("Umschalt"))
        return " (" + written + ")"
    }
    readonly property string hintText: Accessible.name + shortcutText

    implicitWidth: 33
    implicitHeight: 32
    padding: 6
    display: AbstractButton.IconOnly
    hoverEnabled: true

    Accessible.name: control.text.replace(/&/g, "")
    ToolTip.text: hintText
    // A modal dialog opened from here takes the pointer without a hover
    // leave: its tip must not stay on top of the dialog.
    readonly property bool underDialog: {
        const window = ApplicationWindow.window
        return !!(window && window.documentCommandsBlocked)
    }
    ToolTip.visible: hovered && hintText.length > 0 && !underDialog
    ToolTip.delay: 500

    // The status bar repeats the hint; a bare window or dialog has none.
    function setHoverHint(hint) {
        const window = ApplicationWindow.window
        if (window && window.hoverHint !== undefined)
            window.hoverHint = hint
    }
    onHoveredChanged: setHoverHint(hovered ? hintText : "")

    contentItem: Item {
        Image {
            anchors.centerIn: parent
            width: 20
            height: 20
            sourceSize: Qt.size(20, 20)
            fillMode: Image.PreserveAspectFit
            source: control.icon.source
            opacity: control.enabled ? 1 : 0.35
        }
    }

    background: Rectangle {
        readonly property bool emphasised: control.down || control.checked || control.marksActiveTool
        readonly property bool outlined: (control.enabled && control.hovered) || control.visualFocus
        radius: 2
        color: emphasised ? "#cfe7fb" : outlined ? "#e8f3fc" : "transparent"
        border.width: emphasised || outlined ? 1 : 0
        border.color: "#a5c8e5"
    }
}

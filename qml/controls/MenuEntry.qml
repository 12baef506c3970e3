// A menu entry of the program's menus: its symbol, check mark or nothing in
// one column, so all texts line up; the action's keys at the right; a
// disabled entry greyed (by the palette) and never lit under the pointer.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import MarvolectVyx

MenuItem {
    id: control

    readonly property int symbolRoom: 20
    // A command that a focused text field keeps its key from names it in
    // `keys`; the menu shows it all the same.
    property var keys: action ? (action.keys !== undefined ? action.keys : action.shortcut) : undefined
    readonly property string shortcutText: {
        // Key names are Qt's translated words: a translated text read here
        // makes the engine's retranslation after a language switch read them
        // again, in the menu bar's menus and in popup menus alike.
        void qsTr("Strg")
        return keys !== undefined ? WindowLayout.shortcutText(keys) : ""
    }

    // Qt arms an action's key on every entry of the action whenever the key
    // is set (at the start, and each time a text field of the window takes
    // or gives back the keys), on the entries of closed menus too. A closed
    // menu is in no window, so no modal dialog holds such a key back: Del or
    // Ctrl+Z under a dialog would act on the label behind it. Set anew, an
    // entry that is not shown takes no key; it takes it when its menu opens.
    function dropHiddenKey() {
        const shown = control.action
        if (control.visible || !shown || !shown.shortcut)
            return
        control.action = null
        control.action = shown
    }
    Connections {
        target: control.action
        function onShortcutChanged() {
            control.dropHiddenKey()
        }
    }
    Component.onCompleted: dropHiddenKey()

    // Under a pointer that rests while the menu scrolls, no highlight.
    hoverEnabled: Application.styleHints.useHoverEffects && !(menu && menu.pointerRests === true)
    implicitHeight: Math.max(26, implicitContentHeight + topPadding + bottomPadding)
    padding: 3
    leftPadding: 8
    rightPadding: 8
    spacing: 8
    icon.width: symbolRoom
    icon.height: symbolRoom
    icon.color: control.palette.windowText

    contentItem: Item {
        readonly property real arrowRoom: control.subMenu && control.arrow ? control.arrow.width + control.spacing : 0
        implicitWidth: control.symbolRoom + control.spacing + label.implicitWidth
                       + (keysLabel.text.length > 0 ? 32 + keysLabel.implicitWidth : 0) + arrowRoom
        implicitHeight: Math.max(control.symbolRoom, label.implicitHeight)

        IconLabel {
            id: label
            readonly property bool hasSymbol: String(control.icon.source).length > 0
            x: hasSymbol ? 0 : control.symbolRoom + control.spacing
            width: Math.min(implicitWidth, parent.width - x - parent.arrowRoom
                            - (keysLabel.text.length > 0 ? 32 + keysLabel.implicitWidth : 0))
            height: parent.height
            spacing: control.spacing
            mirrored: control.mirrored
            display: hasSymbol ? control.display : AbstractButton.TextOnly
            alignment: Qt.AlignLeft | Qt.AlignVCenter
            icon: control.icon
            text: control.text
            font: control.font
            color: control.palette.windowText
        }
        Text {
            id: keysLabel
            objectName: "shortcutText"
            anchors.right: parent.right
            anchors.rightMargin: parent.arrowRoom
            anchors.verticalCenter: parent.verticalCenter
            text: control.shortcutText
            font: control.font
            color: control.palette.windowText
            opacity: control.enabled ? 0.75 : 1
        }
    }

    indicator: ColorImage {
        x: control.leftPadding + (control.symbolRoom - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.symbolRoom
        height: control.symbolRoom
        fillMode: Image.PreserveAspectFit
        visible: control.checked
        source: control.checkable ? "qrc:/qt-project.org/imports/QtQuick/Controls/Basic/images/check.png" : ""
        color: control.palette.windowText
        defaultColor: "#353637"
    }

    background: Rectangle {
        implicitWidth: 200
        x: 1
        y: 1
        width: control.width - 2
        height: control.height - 2
        color: !control.enabled ? "transparent"
            : control.down ? control.palette.midlight
            : control.highlighted ? control.palette.light : "transparent"
    }
}

// The standard tool bar: one scrolling row of the window's actions, in
// groups with dividers between them.
import QtQuick
import QtQuick.Controls
import "../controls"

Rectangle {
    id: bar

    required property var actions
    required property var objectActions

    color: "#ffffff"
    implicitHeight: 40

    component Divider: Rectangle {
        width: 1
        height: 24
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        color: "#bec4ca"
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#d2d5d7"
    }

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.topMargin: 3
        anchors.bottomMargin: 3
        contentWidth: row.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            objectName: "standardToolBar"
            height: parent.height
            spacing: 3
            VclToolButton { objectName: "toolNew"; action: bar.actions.newLabel }
            VclToolButton { objectName: "toolOpen"; action: bar.actions.openLabel }
            VclToolButton { objectName: "toolSave"; action: bar.actions.save }
            Divider {}
            VclToolButton { objectName: "toolPreview"; action: bar.actions.preview }
            VclToolButton { objectName: "toolPrint"; action: bar.actions.printLabel }
            Divider {}
            VclToolButton { objectName: "toolUndo"; action: bar.actions.undo }
            VclToolButton { objectName: "toolRedo"; action: bar.actions.redo }
            Divider {}
            VclToolButton { objectName: "toolCut"; action: bar.actions.cut }
            VclToolButton { objectName: "toolCopy"; action: bar.actions.copy }
            VclToolButton { objectName: "toolPaste"; action: bar.actions.paste }
            VclToolButton { objectName: "toolDelete"; action: bar.actions.remove }
            Divider {}
            Repeater {
                model: bar.objectActions.alignments
                VclToolButton {
                    required property var modelData
                    required property int index
                    objectName: "toolAlign" + index
                    action: modelData
                }
            }
            Divider {}
            VclToolButton { objectName: "toolRotateLeft"; action: bar.objectActions.rotateLeft }
            VclToolButton { objectName: "toolRotateRight"; action: bar.objectActions.rotateRight }
            VclToolButton { objectName: "toolTurnLabel"; action: bar.objectActions.turnLabel }
            Divider {}
            VclToolButton { objectName: "toolPrintVariable"; action: bar.actions.printVariable }
        }
    }
}

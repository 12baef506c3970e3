// The context menu of a label window's canvas, opened at a point.
import QtQuick
import QtQuick.Controls
import "../controls"

Menu {
    id: menu

    required property var actions
    required property var objectActions

    objectName: "canvasContextMenu"
    width: 278
    delegate: MenuEntry {}

    // Opens over the canvas of `document` at `point` (canvas item pixels).
    function openAt(document, point) {
        objectActions.pastePoint = point
        const inWindow = document.editor.mapToItem(parent, point.x, point.y)
        popup(inWindow.x, inWindow.y)
    }

    MenuEntry { action: menu.objectActions.objectSettings }
    MenuEntry { action: menu.objectActions.dataSource }
    MenuSeparator {}
    MenuEntry { action: menu.actions.cut }
    MenuEntry { action: menu.actions.copy }
    MenuEntry { action: menu.objectActions.pasteHere }
    MenuEntry { action: menu.actions.duplicate }
    MenuSeparator {}
    MenuEntry { action: menu.objectActions.rotateLeft }
    MenuEntry { action: menu.objectActions.rotateRight }
    MenuEntry { action: menu.objectActions.toFront }
    MenuEntry { action: menu.objectActions.toBack }
    MenuEntry { action: menu.actions.remove }
    MenuSeparator {}
    MenuEntry { action: menu.actions.labelFormat }
}

// The context menu of a label window's canvas, opened at a point.
import QtQuick
import QtQuick.Controls

Menu {
    id: menu

    required property var actions
    required property var objectActions

    objectName: "canvasContextMenu"
    width: 278

    // Opens over the canvas of `document` at `point` (canvas item pixels).
    function openAt(document, point) {
        objectActions.pastePoint = point
        const inWindow = document.editor.mapToItem(parent, point.x, point.y)
        popup(inWindow.x, inWindow.y)
    }

    MenuItem { action: menu.objectActions.objectSettings }
    MenuItem { action: menu.objectActions.dataSource }
    MenuSeparator {}
    MenuItem { action: menu.actions.cut }
    MenuItem { action: menu.actions.copy }
    MenuItem { action: menu.objectActions.pasteHere }
    MenuItem { action: menu.actions.duplicate }
    MenuSeparator {}
    MenuItem { action: menu.objectActions.rotateLeft }
    MenuItem { action: menu.objectActions.rotateRight }
    MenuItem { action: menu.objectActions.toFront }
    MenuItem { action: menu.objectActions.toBack }
    MenuItem { action: menu.actions.remove }
    MenuSeparator {}
    MenuItem { action: menu.actions.labelFormat }
}

// A menu of the program: MenuEntry entries, as wide as designed or as its
// widest entry needs.
import QtQuick
import QtQuick.Controls

Menu {
    id: menu

    property real designedWidth: 200
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }

    // Entries scrolled under a pointer that rests do not take the highlight
    // from the keys: the entries follow the pointer again once it moves.
    property bool pointerRests: false
    property point restingAt

    delegate: MenuEntry {}
    // A menu cut to the room in the window scrolls: by the wheel, and to the
    // entry the keys reach.
    contentItem: ListView {
        id: list
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > menu.height : false
        clip: true
        currentIndex: menu.currentIndex
        onCurrentIndexChanged: if (interactive && currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        onContentYChanged: {
            menu.pointerRests = true
            menu.restingAt = pointer.point.scenePosition
        }
        HoverHandler {
            id: pointer
            onPointChanged: {
                const at = point.scenePosition
                if (menu.pointerRests && (at.x !== menu.restingAt.x || at.y !== menu.restingAt.y))
                    menu.pointerRests = false
            }
        }
        ScrollIndicator.vertical: ScrollIndicator {}
        WheelHandler {
            enabled: list.interactive
            onWheel: (event) => {
                const delta = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y
                list.contentY = Math.max(0, Math.min(list.contentHeight - list.height, list.contentY - delta))
            }
        }
    }
    width: Math.max(designedWidth, widestEntry + leftPadding + rightPadding)
}

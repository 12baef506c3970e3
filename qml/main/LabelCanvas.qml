// The scrollable, zoomable canvas around one LabelView: rulers, placing new
// objects, arrow-key moves and middle-button panning.
import QtQuick
import QtQuick.Controls
import MarvolectVyx

Item {
    id: canvas

    required property var zoomLevels
    property int zoomIndex: 0
    property bool showRulers: true
    property bool showFormatFrames: true
    property bool editingLocked: false
    property bool savingLocked: false
    property int placementKind: -1
    property url placementImage
    property alias editor: view
    property point cursorMm: Qt.point(0, 0)
    property bool hasCursor: false
    // The zoom in percent, also for the fitted page.
    readonly property real zoomPercent: pixelsPerMillimeter * 25.4 / 0.96
    readonly property int zoomInIndex: nextZoomIndex(1)
    readonly property int zoomOutIndex: nextZoomIndex(-1)
    readonly property real pixelsPerMillimeter: {
        const level = zoomLevels[zoomIndex]
        if (level && level.value > 0)
            return level.value * 0.96 / 25.4
        return WindowLayout.fitScale(viewport.width, viewport.height, view.pageWidth, view.pageHeight)
    }
    readonly property var firstLabel: view.documentOpen ? view.pageSettings : ({})
    readonly property real firstX: firstLabel.firstX !== undefined ? firstLabel.firstX : 0
    readonly property real firstY: firstLabel.firstY !== undefined ? firstLabel.firstY : 0
    readonly property real rulerWidth: showRulers ? 23 : 0
    readonly property real rulerHeight: showRulers ? 22 : 0

    // The fitted page follows the viewport's size (a label window arranged
    // smaller): "before" changes with the scale, so the page is found anew.
    onPixelsPerMillimeterChanged: if (zoomIndex === 0) originScroll.restart()

    signal contextRequested(point point)
    signal editRequested(point point)
    signal objectPlaced(int kind)

    function nextZoomIndex(direction) {
        const level = zoomLevels[zoomIndex]
        const current = level && level.value > 0 ? level.value : zoomPercent
        return WindowLayout.nextZoomIndex(zoomLevels, current, direction)
    }

    // Scrolls once the layout has settled. A timer of the canvas, where a
    // call queued with Qt.callLater would keep the context of a closed
    // canvas alive as long as the program runs.
    Timer {
        id: originScroll
        interval: 0
        onTriggered: canvas.scrollToOrigin()
    }

    function scrollToOrigin() {
        viewport.contentX = viewport.before
        viewport.contentY = viewport.before
    }

    // Zooms about a point of the viewport (the pointer for the wheel), by
    // default its centre: the page point there stays there.
    function setZoom(index, anchor) {
        if (index < 0 || index >= zoomLevels.length || index === zoomIndex)
            return
        if (index === 0) {
            zoomIndex = 0
            scrollToOrigin()
            return
        }
        const ax = anchor === undefined ? viewport.width / 2 : anchor.x
        const ay = anchor === undefined ? viewport.height / 2 : anchor.y
        const scale = pixelsPerMillimeter
        const mmX = (viewport.contentX + ax - view.x - 16) / scale
        const mmY = (viewport.contentY + ay - view.y - 16) / scale
        zoomIndex = index
        viewport.contentX = Math.max(0, Math.min(viewport.contentWidth - viewport.width,
                                                 view.x + 16 + mmX * pixelsPerMillimeter - ax))
        viewport.contentY = Math.max(0, Math.min(viewport.contentHeight - viewport.height,
                                                 view.y + 16 + mmY * pixelsPerMillimeter - ay))
    }

    function beginPlacement(kind, image) {
        placementKind = kind
        placementImage = image === undefined ? "" : image
        view.forceActiveFocus()
    }

    function pasteAtVisibleOrigin() {
        return view.pasteObjectAt(Math.max(16, viewport.contentX - view.x + 1),
                                  Math.max(16, viewport.contentY - view.y + 1))
    }

    Rectangle {
        anchors.fill: parent
        color: "#e8eef6"
    }

    Rectangle {
        objectName: "rulerCorner"
        visible: canvas.showRulers
        width: canvas.rulerWidth
        height: canvas.rulerHeight
        color: "#f0f3f7"
        Text {
            anchors.centerIn: parent
            text: (canvas.firstLabel.rotation !== undefined ? canvas.firstLabel.rotation : 0) + "\u00B0"
            font.pixelSize: 9
            color: "#25354a"
        }
    }

    WorkspaceRuler {
        objectName: "horizontalRuler"
        visible: canvas.showRulers
        x: canvas.rulerWidth
        width: viewport.width
        height: canvas.rulerHeight
        pixelsPerMillimeter: canvas.pixelsPerMillimeter
        origin: view.x + 16 - viewport.contentX + canvas.firstX * canvas.pixelsPerMillimeter
        pointerPosition: canvas.hasCursor ? hover.point.position.x + view.x - viewport.contentX : -1
    }

    WorkspaceRuler {
        objectName: "verticalRuler"
        visible: canvas.showRulers
        vertical: true
        y: canvas.rulerHeight
        width: canvas.rulerWidth
        height: viewport.height
        pixelsPerMillimeter: canvas.pixelsPerMillimeter
        origin: view.y + 16 - viewport.contentY + canvas.firstY * canvas.pixelsPerMillimeter
        pointerPosition: canvas.hasCursor ? hover.point.position.y + view.y - viewport.contentY : -1
    }

    Flickable {
        id: viewport
        objectName: "viewport"
        x: canvas.rulerWidth
        y: canvas.rulerHeight
        width: canvas.width - x
        height: canvas.height - y
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        // Room to pan beyond the page.
        readonly property real before: view.documentOpen ? 300 * canvas.pixelsPerMillimeter : 0
        readonly property real after: view.documentOpen ? 800 * canvas.pixelsPerMillimeter : 0
        readonly property real itemWidth: view.documentOpen ? view.pageWidth * canvas.pixelsPerMillimeter + 32 : width
        readonly property real itemHeight: view.documentOpen ? view.pageHeight * canvas.pixelsPerMillimeter + 32 : height
        readonly property real centreX: Math.max(0, (width - itemWidth) / 2)
        readonly property real centreY: Math.max(0, (height - itemHeight) / 2)
        contentWidth: view.documentOpen ? before + 2 * centreX + itemWidth + after : width
        contentHeight: view.documentOpen ? before + 2 * centreY + itemHeight + after : height

        // The room to pan is always there; a scroll bar is shown only while
        // the page does not lie wholly in view in its direction.
        readonly property bool pageCutX: view.x < contentX - 0.5 || view.x + view.width > contentX + width + 0.5
        readonly property bool pageCutY: view.y < contentY - 0.5 || view.y + view.height > contentY + height + 0.5
        ScrollBar.horizontal: ScrollBar {
            id: horizontalBar
            policy: viewport.pageCutX ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        ScrollBar.vertical: ScrollBar {
            id: verticalBar
            policy: viewport.pageCutY ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        // A click on the grey workspace around the page clears the selection.
        MouseArea {
            objectName: "workspaceArea"
            width: viewport.contentWidth
            height: viewport.contentHeight
            enabled: canvas.placementKind < 0 && !canvas.editingLocked
            onPressed: {
                view.forceActiveFocus()
                view.selectObject(-1, false)
            }
        }

        LabelView {
            id: view
            objectName: "labelView"
            x: viewport.before + viewport.centreX
            y: viewport.before + viewport.centreY
            width: viewport.itemWidth
            height: viewport.itemHeight
            focus: true
            showFormatFrames: canvas.showFormatFrames
            editingLocked: canvas.editingLocked
            savingLocked: canvas.savingLocked
            // Every edit reports a changed document; only another label
            // starts at its origin.
            property string placedSource: "-"
            onDocumentChanged: {
                if (!documentOpen || String(sourceUrl) === placedSource)
                    return
                placedSource = String(sourceUrl)
                originScroll.restart()
            }

            HoverHandler {
                id: hover
                onPointChanged: canvas.updateCursor()
                onHoveredChanged: canvas.updateCursor()
            }

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => canvas.contextRequested(point.position)
            }

            TapHandler {
                acceptedButtons: Qt.LeftButton
                acceptedModifiers: Qt.NoModifier
                gesturePolicy: TapHandler.DragThreshold
                onTapped: (point) => {
                    if (tapCount === 2 && canvas.placementKind < 0)
                        canvas.editRequested(point.position)
                }
            }

            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Escape && canvas.placementKind >= 0) {
                    canvas.placementKind = -1
                    event.accepted = true
                    return
                }
                if (event.key === Qt.Key_Escape && view.selectedCount > 0) {
                    view.selectObject(-1, false)
                    event.accepted = true
                    return
                }
                const arrows = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down]
                if (arrows.indexOf(event.key) < 0 || view.selectedCount === 0 || canvas.editingLocked
                        || (event.modifiers & Qt.AltModifier))
                    return
                event.accepted = true
                const control = (event.modifiers & Qt.ControlModifier) !== 0
                const fine = control || (event.modifiers & Qt.ShiftModifier) !== 0
                const step = fine ? 1 / canvas.pixelsPerMillimeter : 0.1
                const dx = event.key === Qt.Key_Left ? -step : event.key === Qt.Key_Right ? step : 0
                const dy = event.key === Qt.Key_Up ? -step : event.key === Qt.Key_Down ? step : 0
                if (control) {
                    if (view.selectedCount === 1)
                        view.resizeSelected(dx, dy)
                } else {
                    view.nudgeSelected(dx, dy)
                }
            }

            // The click that places a new object.
            MouseArea {
                objectName: "placementArea"
                anchors.fill: parent
                enabled: canvas.placementKind >= 0 && !canvas.editingLocked
                cursorShape: Qt.CrossCursor
                onClicked: (mouse) => {
                    const kind = canvas.placementKind
                    if (view.addObjectAt(kind, canvas.placementImage, mouse.x, mouse.y)) {
                        canvas.placementKind = -1
                        canvas.objectPlaced(kind)
                    }
                }
            }
        }
    }

    // Wheel zoom and middle-button panning over the viewport; other buttons
    // go on to the view.
    MouseArea {
        id: panArea
        objectName: "panArea"
        x: viewport.x
        y: viewport.y
        width: viewport.width
        height: viewport.height
        acceptedButtons: Qt.MiddleButton
        property point last
        onPressed: (mouse) => {
            if ((mouse.buttons & (Qt.LeftButton | Qt.RightButton)) || !view.beginViewportPan()) {
                mouse.accepted = false
                return
            }
            last = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: (mouse) => {
            viewport.contentX = Math.max(0, Math.min(viewport.contentWidth - viewport.width,
                                                     viewport.contentX - (mouse.x - last.x)))
            viewport.contentY = Math.max(0, Math.min(viewport.contentHeight - viewport.height,
                                                     viewport.contentY - (mouse.y - last.y)))
            last = Qt.point(mouse.x, mouse.y)
        }
        onReleased: view.endViewportPan()
        onCanceled: view.endViewportPan()
        onWheel: (wheel) => {
            if (wheel.buttons !== Qt.NoButton)
                return
            const vertical = wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.pixelDelta.y
            const overBar = (verticalBar.visible && wheel.x >= width - verticalBar.width)
                || (horizontalBar.visible && wheel.y >= height - horizontalBar.height)
            if (!overBar && vertical !== 0) {
                canvas.setZoom(vertical > 0 ? canvas.zoomInIndex : canvas.zoomOutIndex, Qt.point(wheel.x, wheel.y))
                return
            }
            // Over a scroll bar, or sideways: scroll.
            const dx = wheel.angleDelta.x !== 0 ? wheel.angleDelta.x : wheel.pixelDelta.x
            viewport.contentX = Math.max(0, Math.min(viewport.contentWidth - viewport.width, viewport.contentX - dx))
            viewport.contentY = Math.max(0, Math.min(viewport.contentHeight - viewport.height,
                                                     viewport.contentY - vertical))
        }
    }

    function updateCursor() {
        const p = hover.point.position
        const scale = pixelsPerMillimeter
        const inPage = hover.hovered && view.documentOpen && p.x >= 16 && p.y >= 16
            && p.x <= 16 + view.pageWidth * scale && p.y <= 16 + view.pageHeight * scale
        const inViewport = p.x + view.x - viewport.contentX < viewport.width - (verticalBar.visible ? verticalBar.width : 0)
            && p.y + view.y - viewport.contentY < viewport.height - (horizontalBar.visible ? horizontalBar.height : 0)
        hasCursor = inPage && inViewport
        if (hasCursor)
            cursorMm = Qt.point((p.x - 16) / scale - firstX, (p.y - 16) / scale - firstY)
    }
}

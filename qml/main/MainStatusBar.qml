// The status bar: the status text, the pointer position, the selection, the
// page and label sizes and the zoom of the active label window.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MarvolectVyx

Rectangle {
    id: bar

    required property var main
    readonly property var view: main.view
    readonly property var document: main.activeDocument
    readonly property bool labelOpen: view.documentOpen
    readonly property bool placing: document !== null && document.placementKind >= 0
    readonly property string statusText: main.hoverHint.length > 0 ? main.hoverHint
        : main.operationError.length > 0 ? main.operationError
        : placing ? main.kindName(document.placementKind) + qsTr(" auf der Seite platzieren · Esc zum Abbrechen")
        : view.status.length > 0 ? view.status : qsTr("Bereit")
    readonly property var area: view.selectionArea

    objectName: "statusBar"
    color: "#f0f0f0"
    // A two-line message gets the room of both lines rather than running
    // over the bar's edge.
    implicitHeight: Math.max(31, status.implicitHeight + 8)

    function number(value) {
        return WindowLayout.formatNumber(value, 1, false)
    }

    component Separator: Rectangle {
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        color: "#d1d6db"
    }

    Rectangle {
        width: parent.width
        height: 1
        color: "#cdd3d9"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 1
        spacing: 7

        Label {
            id: status
            objectName: "statusText"
            Layout.fillWidth: true
            // Only the room the other fields leave: a long message must not
            // push them out of the window.
            Layout.preferredWidth: 0
            Layout.minimumWidth: 0
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: bar.statusText
            color: bar.main.operationError.length > 0 || bar.view.error ? "#9e242b" : bar.main.ink
            ToolTip.text: text
            ToolTip.visible: truncated && statusHover.hovered
            HoverHandler { id: statusHover }
        }
        Separator { visible: bar.labelOpen }
        Label {
            objectName: "cursorText"
            visible: bar.labelOpen
            Layout.preferredWidth: 142
            text: bar.document && bar.document.hasCursor
                ? "X " + bar.number(bar.document.cursorMm.x) + "   Y " + bar.number(bar.document.cursorMm.y) + qsTr(" mm")
                : ""
        }
        Separator { visible: bar.view.selectedCount > 0 }
        Label {
            objectName: "selectionText"
            visible: bar.view.selectedCount > 0
            text: (bar.view.selectedCount === 1
                   ? (bar.view.selection.label ? bar.view.selection.label : qsTr("Objekt"))
                   : bar.view.selectedCount + qsTr(" Objekte"))
                  + ": " + bar.number(bar.area.width || 0) + " \u00D7 " + bar.number(bar.area.height || 0) + qsTr(" mm")
        }
        Separator { visible: bar.labelOpen }
        Label {
            objectName: "sizeText"
            visible: bar.labelOpen
            text: qsTr("Seite ") + bar.main.pageSize + "   " + qsTr("Etikett ") + bar.main.labelSize
            ToolTip.text: bar.view.details
            ToolTip.visible: sizeHover.hovered && bar.view.details.length > 0
            HoverHandler { id: sizeHover }
        }
        Separator {}
        ToolButton {
            objectName: "zoomOut"
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            icon.source: bar.main.symbol("zoom-out")
            display: AbstractButton.IconOnly
            Accessible.name: qsTr("Verkleinern")
            enabled: bar.document !== null && bar.document.zoomOutIndex >= 0
            onClicked: bar.main.setZoom(bar.document.zoomOutIndex)
        }
        Slider {
            id: zoomSlider
            objectName: "zoomSlider"
            Layout.preferredHeight: 24
            Layout.preferredWidth: 120
            from: 0
            to: 10
            stepSize: 1
            snapMode: Slider.SnapAlways
            enabled: bar.document !== null
            // The knob stands at the level shown beside it, "Einpassen" at the start.
            value: bar.document !== null ? bar.document.zoomIndex : 0
            onMoved: bar.main.setZoom(Math.round(value))
            handle: Rectangle {
                x: zoomSlider.leftPadding + zoomSlider.visualPosition * (zoomSlider.availableWidth - width)
                y: zoomSlider.topPadding + (zoomSlider.availableHeight - height) / 2
                width: 14
                height: 14
                radius: 7
                color: zoomSlider.pressed ? "#cfe7fb" : "#ffffff"
                border.color: "#7899b7"
            }
        }
        ToolButton {
            objectName: "zoomIn"
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            icon.source: bar.main.symbol("zoom-in")
            display: AbstractButton.IconOnly
            Accessible.name: qsTr("Vergrößern")
            enabled: bar.document !== null && bar.document.zoomInIndex >= 0
            onClicked: bar.main.setZoom(bar.document.zoomInIndex)
        }
        Label {
            objectName: "zoomText"
            Layout.preferredWidth: 66
            horizontalAlignment: Text.AlignRight
            text: bar.document === null || bar.document.zoomIndex === 0 ? qsTr("Einpassen")
                : bar.main.zoomLevels[bar.document.zoomIndex].name
        }
    }
}

// The object tool bar: the select tool and the five insert tools; the tool
// whose insert mode is active stays marked until its object is placed.
import QtQuick
import QtQuick.Controls
import "../controls"

Rectangle {
    id: bar

    required property var main
    required property var objectActions
    readonly property int placement: main.activeDocument ? main.activeDocument.placementKind : -1

    color: "#ffffff"
    implicitWidth: 43

    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 1
        color: "#d1d6db"
    }

    Column {
        objectName: "objectToolBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 5
        spacing: 3
        VclToolButton { objectName: "toolSelect"; action: bar.objectActions.selectTool; marksActiveTool: bar.placement < 0 }
        VclToolButton { objectName: "toolText"; action: bar.objectActions.textTool; marksActiveTool: bar.placement === 0 }
        VclToolButton { objectName: "toolBarcode"; action: bar.objectActions.barcodeTool; marksActiveTool: bar.placement === 1 }
        VclToolButton { objectName: "toolGraphic"; action: bar.objectActions.graphicTool; marksActiveTool: bar.placement === 2 }
        VclToolButton { objectName: "toolShape"; action: bar.objectActions.shapeTool; marksActiveTool: bar.placement === 3 }
        VclToolButton { objectName: "toolFrame"; action: bar.objectActions.frameTool; marksActiveTool: bar.placement === 4 }
    }
}

// The objects of the active label, one row each; a click selects, with Ctrl
// or Shift it extends the selection; below them duplicate and delete.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Rectangle {
    id: panel

    required property var main
    readonly property var view: main.view

    color: "#ffffff"
    border.color: "#d1d6db"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        Label {
            text: qsTr("Objekte")
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        ListView {
            objectName: "objectList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: panel.view.objects
            delegate: Rectangle {
                id: row
                objectName: "objectListRow"
                required property var modelData
                required property int index
                readonly property bool selected: panel.view.selectedIndices.indexOf(index) >= 0
                width: ListView.view.width
                height: 24
                color: selected ? panel.main.palette.highlight : "transparent"
                Label {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: row.modelData.label ? row.modelData.label : panel.main.kindName(row.modelData.kind)
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: (mouse) => {
                        if (panel.main.propertiesPanel && !panel.main.propertiesPanel.commitEdits())
                            return
                        panel.view.selectObject(row.index,
                                                (mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier)) !== 0)
                    }
                }
            }
        }
        Row {
            spacing: 3
            VclToolButton { objectName: "objectListDuplicate"; action: panel.main.actions.duplicate }
            VclToolButton { objectName: "objectListDelete"; action: panel.main.actions.remove }
        }
    }
}

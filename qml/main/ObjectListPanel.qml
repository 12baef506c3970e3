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
    readonly property var objects: view.objects

    // The rows live in one model for the program's life, changed in place:
    // Qt's ListView keeps a connection to every model it is given, so a new
    // list on every edit and every change of label window piles them up.
    ListModel {
        id: rows
    }
    function showObjects() {
        while (rows.count > objects.length)
            rows.remove(rows.count - 1)
        for (let i = 0; i < objects.length; ++i) {
            const row = { label: objects[i].label, kind: objects[i].kind }
            if (i < rows.count)
                rows.set(i, row)
            else
                rows.append(row)
        }
    }
    onObjectsChanged: showObjects()
    Component.onCompleted: showObjects()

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
            model: rows
            delegate: Rectangle {
                id: row
                objectName: "objectListRow"
                required property string label
                required property int kind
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
                    text: row.label ? row.label : panel.main.kindName(row.kind)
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

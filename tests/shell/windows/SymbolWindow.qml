// A few symbols and the shared controls in one window.
import QtQuick
import QtQuick.Controls
import "qrc:/qml/controls"

ApplicationWindow {
    width: 360
    height: 150
    property string hoverHint: ""
    property int saved: 0
    Column {
        x: 10
        y: 10
        spacing: 10
        Row {
            spacing: 8
            Repeater {
                model: ["print", "save", "undo", "redo", "align-left", "align-top", "settings", "linked", "database"]
                Image {
                    objectName: modelData
                    width: 32
                    height: 32
                    sourceSize: Qt.size(32, 32)
                    source: "image://menusymbols/" + modelData
                }
            }
        }
        Row {
            spacing: 6
            VclToolButton {
                objectName: "saveButton"
                action: Action {
                    text: qsTr("&Speichern")
                    icon.source: "image://menusymbols/save"
                    shortcut: "Ctrl+Shift+S"
                    onTriggered: saved++
                }
            }
            VclToolButton { icon.source: "image://menusymbols/frame"; marksActiveTool: true }
            VclToolButton { icon.source: "image://menusymbols/delete"; enabled: false }
            NumericField { objectName: "number"; width: 100; text: "12,50" }
            NumericField { width: 90; text: "7"; readOnly: true }
        }
    }
}

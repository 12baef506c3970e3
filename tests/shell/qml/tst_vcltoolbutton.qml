import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/controls"

Item {
    id: area
    width: 400
    height: 300

    ShellTestCase {
        id: testCase
        name: "VclToolButton"

        Component {
            id: buttonComponent
            VclToolButton {
                property alias shortcut: buttonAction.shortcut
                action: Action {
                    id: buttonAction
                    text: qsTr("&Speichern unter")
                    icon.source: "image://menusymbols/save-as"
                }
            }
        }

        Component {
            id: windowComponent
            ApplicationWindow {
                property string hoverHint: "before"
                property alias button: windowButton
                width: 200
                height: 100
                visible: true
                VclToolButton {
                    id: windowButton
                    x: 10
                    y: 10
                    action: Action {
                        text: "&Drucken"
                        icon.source: "image://menusymbols/print"
                        shortcut: "Ctrl+P"
                    }
                }
            }
        }

        function test_shortcutText_data() {
            return [
                {tag: "control shift", shortcut: "Ctrl+Shift+S", de: " (Strg+Umschalt+S)", en: " (Ctrl+Shift+S)"},
                {tag: "control", shortcut: "Ctrl+P", de: " (Strg+P)", en: " (Ctrl+P)"},
                {tag: "function key", shortcut: "F5", de: " (F5)", en: " (F5)"},
                {tag: "standard key", shortcut: StandardKey.Save, de: "", en: ""},
                {tag: "none", shortcut: "", de: "", en: ""},
            ]
        }

        function test_shortcutText(data) {
            const button = createTemporaryObject(buttonComponent, area, {shortcut: data.shortcut})
            verify(button)
            compare(button.shortcutText, byLocale(data.de, data.en))
            compare(button.Accessible.name, "Speichern unter")
            compare(button.ToolTip.text, "Speichern unter" + byLocale(data.de, data.en))
        }

        function test_withoutAction() {
            const button = createTemporaryObject(Qt.createComponent("qrc:/qml/controls/VclToolButton.qml"), area,
                                                 {text: "Mehr", "icon.source": "image://menusymbols/add"})
            verify(button)
            compare(button.shortcutText, "")
            compare(button.width, 33)
            compare(button.height, 32)
            mouseMove(button)
            tryCompare(button, "hovered", true)
            mouseMove(area, 300, 250)
            tryCompare(button, "hovered", false)
        }

        function test_hoverSetsAndClearsTheHint() {
            const window = createTemporaryObject(windowComponent, area)
            verify(window)
            waitForRendering(window.contentItem)
            const button = window.button
            mouseMove(button)
            tryCompare(button, "hovered", true)
            compare(window.hoverHint, byLocale("Drucken (Strg+P)", "Drucken (Ctrl+P)"))
            compare(button.background.color, Qt.color("#e8f3fc"))
            mouseMove(window.contentItem, 150, 80)
            tryCompare(button, "hovered", false)
            compare(window.hoverHint, "")
            compare(button.background.color, Qt.color("transparent"))
        }

        function test_activeToolLooksPressed() {
            const button = createTemporaryObject(buttonComponent, area, {marksActiveTool: true})
            compare(button.background.color, Qt.color("#cfe7fb"))
            compare(button.background.border.color, Qt.color("#a5c8e5"))
            button.marksActiveTool = false
            compare(button.background.border.width, 0)
        }
    }
}

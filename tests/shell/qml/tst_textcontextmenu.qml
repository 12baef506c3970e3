import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/controls"

Item {
    id: area
    width: 400
    height: 300

    TextField {
        id: field
        width: 200
    }

    TextField {
        id: source
        y: 50
        width: 200
        text: "Ablage"
    }

    TextContextMenu {
        id: menu
    }

    ShellTestCase {
        id: testCase
        name: "TextContextMenu"

        function cleanup() {
            menu.close()
            tryCompare(menu, "visible", false)
            field.readOnly = false
            field.text = ""
        }

        // The entries in menu order: cut, copy, paste, (separator), select all.
        function entries() {
            return [menu.itemAt(0), menu.itemAt(1), menu.itemAt(2), menu.itemAt(4)]
        }

        function openOn(target) {
            menu.openFor(target, Qt.point(10, 10))
            tryCompare(menu, "opened", true)
            compare(menu.target, target)
        }

        function putOnClipboard(text) {
            source.text = text
            source.selectAll()
            source.copy()
            source.deselect()
        }

        function test_enabledEntries_data() {
            return [
                {tag: "empty", text: "", readOnly: false, select: false, enabled: [false, false, true, false]},
                {tag: "unselected", text: "Wert", readOnly: false, select: false, enabled: [false, false, true, true]},
                {tag: "selected", text: "Wert", readOnly: false, select: true, enabled: [true, true, true, true]},
                {tag: "read-only selected", text: "Wert", readOnly: true, select: true, enabled: [false, true, false, true]},
                {tag: "read-only empty", text: "", readOnly: true, select: false, enabled: [false, false, false, false]},
            ]
        }

        function test_enabledEntries(data) {
            putOnClipboard("Ablage")
            field.text = data.text
            field.readOnly = data.readOnly
            if (data.select)
                field.selectAll()
            openOn(field)
            compare(entries().map(entry => entry.enabled), data.enabled)
        }

        function test_entriesActOnTheTarget() {
            putOnClipboard("Ablage")
            field.text = "Wert"
            field.selectAll()
            openOn(field)
            mouseClick(entries()[0])
            tryCompare(menu, "visible", false)
            compare(field.text, "")
            verify(field.activeFocus)

            openOn(field)
            mouseClick(entries()[2])
            tryCompare(menu, "visible", false)
            compare(field.text, "Wert")

            openOn(field)
            mouseClick(entries()[3])
            tryCompare(menu, "visible", false)
            compare(field.selectedText, "Wert")

            openOn(field)
            mouseClick(entries()[1])
            tryCompare(menu, "visible", false)
            field.deselect()
            field.cursorPosition = 0
            field.forceActiveFocus()
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(field.text, "WertWert")
        }

        function test_worksOnTextAreas() {
            const textArea = createTemporaryObject(Qt.createComponent("QtQuick.Controls", "TextArea"), area,
                                               {y: 100, width: 200, height: 60, text: "Zeile"})
            verify(textArea)
            openOn(textArea)
            verify(!entries()[0].enabled)
            mouseClick(entries()[3])
            tryCompare(menu, "visible", false)
            compare(textArea.selectedText, "Zeile")
        }
    }
}

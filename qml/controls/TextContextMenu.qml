// Right-click menu of text fields and text areas.
import QtQuick
import QtQuick.Controls

ProgramMenu {
    id: menu

    property Item target: null

    function openFor(item, position) {
        target = item
        item.forceActiveFocus()
        popup(item, position)
    }

    MenuEntry {
        objectName: "cutEntry"
        keys: StandardKey.Cut
        text: qsTr("Ausschneiden")
        enabled: !!menu.target && !menu.target.readOnly && menu.target.selectedText.length > 0
        onTriggered: menu.target.cut()
    }
    MenuEntry {
        objectName: "copyEntry"
        keys: StandardKey.Copy
        text: qsTr("Kopieren")
        enabled: !!menu.target && menu.target.selectedText.length > 0
        onTriggered: menu.target.copy()
    }
    MenuEntry {
        objectName: "pasteEntry"
        keys: StandardKey.Paste
        text: qsTr("Einfügen")
        enabled: !!menu.target && !menu.target.readOnly && menu.target.canPaste
        onTriggered: menu.target.paste()
    }
    MenuSeparator {}
    MenuEntry {
        objectName: "selectAllEntry"
        keys: StandardKey.SelectAll
        text: qsTr("Alles markieren")
        enabled: !!menu.target && menu.target.length > 0
        onTriggered: menu.target.selectAll()
    }
}

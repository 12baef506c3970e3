// Right-click menu of text fields and text areas.
import QtQuick
import QtQuick.Controls

Menu {
    id: menu

    property Item target: null

    function openFor(item, position) {
        target = item
        item.forceActiveFocus()
        popup(item, position)
    }

    MenuItem {
        objectName: "cutEntry"
        text: qsTr("Ausschneiden")
        enabled: !!menu.target && !menu.target.readOnly && menu.target.selectedText.length > 0
        onTriggered: menu.target.cut()
    }
    MenuItem {
        objectName: "copyEntry"
        text: qsTr("Kopieren")
        enabled: !!menu.target && menu.target.selectedText.length > 0
        onTriggered: menu.target.copy()
    }
    MenuItem {
        objectName: "pasteEntry"
        text: qsTr("Einfügen")
        enabled: !!menu.target && !menu.target.readOnly && menu.target.canPaste
        onTriggered: menu.target.paste()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "selectAllEntry"
        text: qsTr("Alles markieren")
        enabled: !!menu.target && menu.target.length > 0
        onTriggered: menu.target.selectAll()
    }
}

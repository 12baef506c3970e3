// A check box on a flag, optionally inverted; checking it clears `excludes`.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

CheckBox {
    id: toggle

    required property var dialog
    required property string key
    property bool inverted: false
    property string excludes: ""

    objectName: "objectDialogToggle_" + key
    checked: !!dialog.draft[key] !== inverted
    onClicked: {
        const on = checked
        dialog.setField(key, on !== inverted)
        if (on && excludes.length > 0)
            dialog.setField(excludes, false)
    }
}

// A caption above a combo box; `values` default to the positions.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: choice

    required property var dialog
    required property string key
    property string caption
    property var names: []
    property var values: null
    property int boxWidth: 180
    readonly property var stored: dialog.draft[key]

    spacing: 2

    Label {
        text: choice.caption
        visible: text.length > 0
    }
    ComboBox {
        objectName: "objectDialogChoice_" + choice.key
        Accessible.name: choice.caption
        model: choice.names
        currentIndex: choice.values ? choice.values.indexOf(choice.stored)
                                    : (choice.stored === undefined ? -1 : Number(choice.stored))
        Layout.preferredWidth: choice.boxWidth
        onActivated: (index) => choice.dialog.setField(choice.key, choice.values ? choice.values[index] : index)
    }
}

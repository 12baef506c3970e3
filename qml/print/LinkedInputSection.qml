// The inputs of one linked label in the print dialog: its heading, a
// quantity box when its link leaves the quantity to the print, its rows.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

ColumnLayout {
    id: section

    // {"index", "label", "fields", "requiresQuantity"} of linkedVariableInputs().
    required property var modelData
    readonly property var rows: {
        const list = []
        for (let i = 0; i < rowRepeater.count; ++i)
            list.push(rowRepeater.itemAt(i))
        return list
    }
    readonly property int quantity: quantityField.acceptableInput ? quantityField.currentValue() : 0

    signal entered(var row)
    signal refused(string message)

    spacing: 4

    Label {
        Layout.fillWidth: true
        text: qsTr("Folgeetikett ") + section.modelData.index + " · " + section.modelData.label
        textFormat: Text.PlainText
        font.bold: true
        elide: Text.ElideMiddle
    }

    RowLayout {
        visible: section.modelData.requiresQuantity
        spacing: 8
        Label {
            Layout.preferredWidth: 170
            text: qsTr("Druckmenge")
        }
        NumericField {
            id: quantityField
            objectName: "linkedQuantity:" + section.modelData.index
            Layout.preferredWidth: 100
            decimals: 0
            minimumValue: 1
            maximumValue: 10000
            text: "1"
            Accessible.name: qsTr("Druckmenge")
        }
    }

    Repeater {
        id: rowRepeater
        model: section.modelData.fields
        delegate: VariableInputRow {
            Layout.fillWidth: true
            mainLabel: false
            onEntered: row => section.entered(row)
            onRefused: message => section.refused(message)
        }
    }
}

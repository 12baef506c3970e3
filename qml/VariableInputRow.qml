// One input of the print dialog: the field's caption and its editor, a
// text field or, with choices, a drop-down. Enter hands on to the dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RowLayout {
    id: row

    // The field map of the view ("index", "label", "value", "barcodeType", …).
    required property var modelData
    property bool mainLabel: true
    property bool edited: false
    readonly property int barcodeType: modelData.barcodeType || 0
    readonly property var choices: modelData.choices || []
    readonly property string value: choices.length > 0 ? choiceBox.currentText : textField.text

    // Enter in the row's editor.
    signal entered(var row)

    spacing: 8

    function setValue(text) {
        textField.text = text
        if (choices.length > 0)
            choiceBox.currentIndex = Math.max(0, choices.indexOf(text))
        edited = true
    }

    function clearInput() {
        textField.text = ""
        edited = true
    }

    // Shows the checked text where it differs from the typed one.
    function showValidated(text) {
        if (text !== value && choices.length === 0)
            textField.text = text
    }

    function focusEditor() {
        const editor = choices.length > 0 ? choiceBox : textField
        editor.forceActiveFocus()
        if (editor === textField)
            textField.selectAll()
    }

    Label {
        Layout.preferredWidth: 170
        text: row.modelData.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }

    TextField {
        id: textField
        objectName: "printInput:" + row.modelData.label
        Layout.fillWidth: true
        visible: row.choices.length === 0
        text: row.modelData.value
        maximumLength: row.modelData.maxLength > 0 ? row.modelData.maxLength : 32767
        inputMethodHints: row.modelData.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
        Accessible.name: row.modelData.label
        onTextEdited: row.edited = true
        Keys.onReturnPressed: row.entered(row)
        Keys.onEnterPressed: row.entered(row)
    }

    ComboBox {
        id: choiceBox
        objectName: "printChoice:" + row.modelData.label
        Layout.fillWidth: true
        visible: row.choices.length > 0
        model: row.choices
        currentIndex: Math.max(0, row.choices.indexOf(row.modelData.value))
        Accessible.name: row.modelData.label
        onActivated: row.edited = true
        Keys.onReturnPressed: row.entered(row)
        Keys.onEnterPressed: row.entered(row)
    }
}

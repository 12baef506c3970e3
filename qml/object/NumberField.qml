// A caption above a numeric field. The shown value is the stored value
// times `scale`; while the field has no focus it follows the draft.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

ColumnLayout {
    id: number

    required property var dialog
    required property string key
    property string caption
    property real from: 0
    property real to: 1250
    property int decimals: 2
    property real step: 1
    property real scale: 1
    property int fieldWidth: 110
    readonly property var stored: dialog.draft[key]

    spacing: 2
    onStoredChanged: input.show()

    Label {
        text: number.caption
        visible: text.length > 0
    }
    NumericField {
        id: input
        objectName: "objectDialogField_" + number.key
        Accessible.name: number.caption
        minimumValue: number.from
        maximumValue: number.to
        decimals: number.decimals
        stepSize: number.step
        Layout.preferredWidth: number.fieldWidth

        function show() {
            if (!activeFocus)
                setNumericText(Number(number.stored || 0) * number.scale)
        }

        Component.onCompleted: show()
        onActiveFocusChanged: show()
        // numericValue may still hold the text before this edit.
        onTextEdited: {
            if (!acceptableInput)
                return
            const value = currentValue() / number.scale
            number.dialog.setField(number.key, number.scale !== 1 ? Math.round(value) : value)
        }
    }
}

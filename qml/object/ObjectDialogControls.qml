// The controls the panes of the object dialog share. Each reads the dialog's
// draft and writes one key back through the dialog's setField; `dialog` is
// the ObjectPropertiesDialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

QtObject {
    // A caption above a numeric field. The shown value is the stored value
    // times `scale`; while the field has no focus it follows the draft.
    component NumberField: ColumnLayout {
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

    // A caption above a combo box; `values` default to the positions.
    component Choice: ColumnLayout {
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

    // A check box on a flag, optionally inverted; checking it clears `excludes`.
    component Toggle: CheckBox {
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

    // A button with a swatch of the key's colour; opens the colour dialog.
    component ColourButton: Button {
        id: colourButton

        required property var dialog
        required property string key

        objectName: "objectDialogColour_" + key
        onClicked: dialog.chooseColour(key)
        contentItem: RowLayout {
            spacing: 6
            Rectangle {
                implicitWidth: 15
                implicitHeight: 15
                color: colourButton.dialog.draft[colourButton.key] || "#000000"
                border.color: "#858c95"
            }
            Label {
                text: colourButton.text
                color: colourButton.enabled ? "#1f2a36" : "#8a939c"
            }
        }
    }

    // The quarter turn: "0°", "90° links", "180°", "90° rechts".
    component RotationChoice: Choice {
        key: "rotation"
        names: [qsTr("0°"), qsTr("90° links"), qsTr("180°"), qsTr("90° rechts")]
        values: [0, 90, 180, 270]
        boxWidth: 130
    }

    // "Position (mm)": the place relative to the label origin.
    component PositionGroup: GroupBox {
        id: position

        required property var dialog

        title: qsTr("Position (mm)")
        RowLayout {
            spacing: 12
            NumberField { dialog: position.dialog; key: "x"; caption: qsTr("Horizontal"); from: -1250 }
            NumberField { dialog: position.dialog; key: "y"; caption: qsTr("Vertikal"); from: -1250 }
        }
    }

    // The size of the box, with the corner radius of a rectangle and the
    // course of a line.
    component SizeGroup: GroupBox {
        id: size

        required property var dialog
        readonly property bool shape: dialog.kind === 3
        readonly property int shapeType: dialog.draft.shapeType || 0

        title: dialog.kind === 1 ? qsTr("Rahmengröße (mm)") : qsTr("Maße (mm)")
        GridLayout {
            columns: 2
            columnSpacing: 12
            rowSpacing: 6
            NumberField {
                dialog: size.dialog; key: "width"; caption: qsTr("Breite")
                from: size.shape ? 0.01 : 0; decimals: size.shape ? 3 : 2
            }
            NumberField {
                dialog: size.dialog; key: "height"; caption: qsTr("Höhe")
                from: size.shape ? 0.01 : 0; decimals: size.shape ? 3 : 2
            }
            NumberField {
                visible: size.shape && size.shapeType === 0
                dialog: size.dialog; key: "cornerRadiusMm"; caption: qsTr("Eckenradius")
                to: 10000; decimals: 3; step: 0.1
            }
            Choice {
                visible: size.shape && size.shapeType === 1
                dialog: size.dialog; key: "lineDirection"; caption: qsTr("Linienverlauf")
                names: [qsTr("Automatisch nach Maßen"), qsTr("Waagerecht"), qsTr("Senkrecht"),
                    qsTr("Diagonal fallend"), qsTr("Diagonal steigend")]
                Layout.columnSpan: 2
            }
        }
    }

    // "Schriftart": the family on a button that opens the font dialog.
    component FontChooser: ColumnLayout {
        id: chooser

        required property var dialog
        readonly property string family: dialog.draft.fontFamily || ""

        spacing: 2
        Label { text: qsTr("Schriftart") }
        Button {
            objectName: "objectDialogFont"
            text: (chooser.family.length > 0 ? chooser.family : qsTr("Systemschrift")) + " …"
            Accessible.name: qsTr("Schriftart")
            Layout.preferredWidth: 220
            onClicked: chooser.dialog.chooseFont()
        }
    }

    // "Schriftschnitt": bold and italic together; a text's free weight goes.
    component FontStyle: ColumnLayout {
        id: style

        required property var dialog

        spacing: 2
        Label { text: qsTr("Schriftschnitt") }
        ComboBox {
            objectName: "objectDialogFontStyle"
            Accessible.name: qsTr("Schriftschnitt")
            model: [qsTr("Normal"), qsTr("Fett"), qsTr("Kursiv"), qsTr("Fett kursiv")]
            currentIndex: (style.dialog.draft.bold ? 1 : 0) + (style.dialog.draft.italic ? 2 : 0)
            Layout.preferredWidth: 150
            onActivated: (index) => {
                if (style.dialog.kind === 0)
                    style.dialog.setField("textFontWeight", 0)
                style.dialog.setField("bold", (index & 1) !== 0)
                style.dialog.setField("italic", (index & 2) !== 0)
            }
        }
    }

    // "Ausgabe": hidden in print, repeated on the labels of a sheet.
    component OutputGroup: GroupBox {
        id: output

        required property var dialog

        title: qsTr("Ausgabe")
        ColumnLayout {
            spacing: 0
            Toggle { dialog: output.dialog; key: "printVisible"; inverted: true; text: qsTr("Im Druck ausblenden") }
            Toggle { dialog: output.dialog; key: "repeatOnSheet"; text: qsTr("In Etiketten duplizieren") }
        }
    }
}

// "Einstellungen" of a shape or formatting frame in the object dialog: the
// form, position and size, outline and fill.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: pane

    required property var dialog
    readonly property var draft: dialog.draft
    readonly property bool shape: dialog.kind === 3
    readonly property bool outlined: draft.strokeStyle !== 3
    readonly property bool filled: !!draft.filled

    spacing: 10

    GroupBox {
        title: qsTr("Form")
        visible: pane.shape
        Layout.fillWidth: true

        RowLayout {
            spacing: 16
            Repeater {
                model: [qsTr("Rechteck"), qsTr("Linie"), qsTr("Oval")]
                RadioButton {
                    required property int index
                    required property string modelData
                    objectName: "objectDialogShapeType" + index
                    text: modelData
                    checked: pane.draft.shapeType === index
                    onClicked: pane.dialog.setField("shapeType", index)
                }
            }
        }
    }

    Flow {
        spacing: 10
        Layout.fillWidth: true

        PositionGroup { dialog: pane.dialog }
        SizeGroup { dialog: pane.dialog }
    }

    GroupBox {
        title: qsTr("Kontur")
        Layout.fillWidth: true

        RowLayout {
            spacing: 12
            Choice {
                visible: pane.shape
                dialog: pane.dialog; key: "strokeStyle"; caption: qsTr("Stil")
                names: [qsTr("Durchgezogen"), qsTr("Gestrichelt"), qsTr("Gepunktet"), qsTr("Ohne Kontur")]
                boxWidth: 150
            }
            NumberField {
                visible: pane.shape
                enabled: pane.outlined
                dialog: pane.dialog; key: "strokeMm"; caption: qsTr("Strichstärke (mm)")
                to: 10000; decimals: 3; step: 0.1
            }
            ColourButton {
                enabled: !pane.shape || pane.outlined
                dialog: pane.dialog; key: "foreground"; text: qsTr("Randfarbe…")
                Layout.alignment: Qt.AlignBottom
            }
            RotationChoice { dialog: pane.dialog; caption: qsTr("Drehung") }
        }
    }

    GroupBox {
        title: qsTr("Füllung")
        visible: pane.shape && pane.draft.shapeType !== 1
        Layout.fillWidth: true

        GridLayout {
            columns: 4
            columnSpacing: 12
            Toggle {
                dialog: pane.dialog; key: "filled"; text: qsTr("Füllung aktivieren")
                Layout.columnSpan: 4
            }
            Choice {
                enabled: pane.filled
                dialog: pane.dialog; key: "shapeFillPattern"; caption: qsTr("Muster")
                names: [qsTr("Einfarbig"), qsTr("Diagonal (/)"), qsTr("Diagonal (\\)"), qsTr("Kreuz"),
                    qsTr("Diagonal gekreuzt"), qsTr("Waagerecht"), qsTr("Senkrecht")]
                boxWidth: 170
            }
            Choice {
                enabled: pane.filled
                dialog: pane.dialog; key: "fillOpacity"; caption: qsTr("Deckkraft")
                names: ["100 %", "75 %", "50 %", "25 %"]; values: [100, 75, 50, 25]
                boxWidth: 110
            }
            ColourButton {
                enabled: pane.filled
                dialog: pane.dialog; key: "background"; text: qsTr("Füllfarbe…")
                Layout.alignment: Qt.AlignBottom
            }
        }
    }

    OutputGroup { dialog: pane.dialog; visible: pane.shape }
}

// "Darstellung" of a text in the object dialog: font, size, spacing, colour,
// a sample of the first line, position and size.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: pane

    required property var dialog
    readonly property var draft: dialog.draft
    readonly property string sampleText: {
        const first = String(draft.text || "").split(/\r?\n/)[0]
        return first.length > 0 ? first : qsTr("Mustertext")
    }

    spacing: 10

    GroupBox {
        title: qsTr("Schrift")
        Layout.fillWidth: true

        GridLayout {
            anchors.fill: parent
            columns: 3
            columnSpacing: 12
            rowSpacing: 6

            FontChooser { dialog: pane.dialog }
            FontStyle { dialog: pane.dialog }
            RotationChoice { dialog: pane.dialog; caption: qsTr("Drehwinkel") }
            NumberField {
                dialog: pane.dialog; key: "textHeightMm"; caption: qsTr("Schriftgröße (mm)"); from: 0.01; to: 200
            }
            NumberField {
                dialog: pane.dialog; key: "textWidthPercent"; caption: qsTr("Breite (%)"); from: 1; to: 1000
            }
            NumberField {
                dialog: pane.dialog; key: "textLineSpacingPercent"; caption: qsTr("Zeilenabstand (%)")
                from: -90; to: 1000; decimals: 0
            }
            ColourButton {
                dialog: pane.dialog; key: "foreground"; text: qsTr("Schriftfarbe…")
                Layout.alignment: Qt.AlignBottom
            }
            Toggle {
                dialog: pane.dialog; key: "underline"; excludes: "strikeout"; text: qsTr("Unterstrichen")
                Layout.alignment: Qt.AlignBottom
            }
            Toggle {
                dialog: pane.dialog; key: "strikeout"; excludes: "underline"; text: qsTr("Durchgestrichen")
                Layout.alignment: Qt.AlignBottom
            }
        }
    }

    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true

        Label { text: qsTr("Schriftprobe") }
        Rectangle {
            color: "#ffffff"
            border.color: "#c7cbd1"
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: 48

            Text {
                objectName: "objectDialogSample"
                anchors.fill: parent
                anchors.margins: 8
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: pane.sampleText
                color: pane.draft.foreground || "#000000"
                font.family: pane.draft.fontFamily || "Sans Serif"
                font.weight: pane.draft.textFontWeight > 0 ? pane.draft.textFontWeight
                                                           : (pane.draft.bold ? Font.Bold : Font.Normal)
                font.italic: !!pane.draft.italic
                font.underline: !!pane.draft.underline
                font.strikeout: !!pane.draft.strikeout
                font.pixelSize: 26
            }
        }
    }

    Flow {
        spacing: 10
        Layout.fillWidth: true

        PositionGroup { dialog: pane.dialog }
        SizeGroup { dialog: pane.dialog }
    }
}

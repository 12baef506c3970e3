// "Formatierung" of the object dialog: the binding to a formatting frame and,
// for texts, how the text fits its box.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: pane

    required property var dialog
    readonly property var draft: dialog.draft
    readonly property bool inFrame: (draft.frameIndex || 0) > 0
    // "Ohne Rahmen", then every formatting frame by its number.
    readonly property var frames: {
        const result = [{ "name": qsTr("Ohne Rahmen"), "value": 0 }]
        for (const entry of dialog.editor.objects) {
            if (entry.kind === 4)
                result.push({ "name": qsTr("Rahmen ") + entry.frameIndex, "value": entry.frameIndex })
        }
        return result
    }

    spacing: 10

    GroupBox {
        title: qsTr("Ausrichtung am Formatrahmen")
        Layout.fillWidth: true

        ColumnLayout {
            spacing: 6
            RowLayout {
                spacing: 12
                Choice {
                    dialog: pane.dialog; key: "frameIndex"; caption: qsTr("Formatrahmen")
                    names: pane.frames.map(frame => frame.name); values: pane.frames.map(frame => frame.value)
                }
                Choice {
                    visible: pane.inFrame
                    dialog: pane.dialog; key: "frameAlignment"; caption: qsTr("Ausrichtung")
                    names: [qsTr("Zentriert"), qsTr("Linksbündig"), qsTr("Rechtsbündig"), qsTr("Maximale Breite"),
                        qsTr("Ausgefüllt")]
                }
            }
            Toggle {
                visible: pane.inFrame && (pane.dialog.original.frameIndex || 0) > 0
                dialog: pane.dialog; key: "frameAuto"; text: qsTr("Position und Größe automatisch anpassen")
            }
        }
    }

    GroupBox {
        title: qsTr("Text")
        visible: pane.dialog.kind === 0
        Layout.fillWidth: true

        RowLayout {
            spacing: 12
            Choice {
                visible: !pane.inFrame
                dialog: pane.dialog; key: "textFitMode"; caption: qsTr("In Textfeld einpassen")
                names: [qsTr("Unverändert"), qsTr("Zentriert"), qsTr("Linksbündig"), qsTr("Rechtsbündig"),
                    qsTr("Maximale Breite"), qsTr("Ausgefüllt")]
                values: [-1, 0, 1, 2, 3, 4]
            }
            NumberField {
                dialog: pane.dialog; key: "textOffsetMm"; caption: qsTr("Abstand oben (mm)"); to: 500
            }
            Toggle {
                dialog: pane.dialog; key: "textHeightFit"; text: qsTr("Texthöhe anpassen")
                Layout.alignment: Qt.AlignBottom
            }
        }
    }
}

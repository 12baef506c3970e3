// "Einstellungen" of a graphic in the object dialog: the image file, a
// preview in the object's box, scaling, mirroring, position and size.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: pane

    required property var dialog
    readonly property var draft: dialog.draft
    readonly property int options: draft.imageOptions || 0
    readonly property int turn: draft.rotation || 0
    readonly property bool sideways: turn === 90 || turn === 270

    spacing: 10

    GroupBox {
        title: qsTr("Bilddatei")
        Layout.fillWidth: true

        RowLayout {
            anchors.fill: parent
            spacing: 8
            TextField {
                objectName: "objectDialogImagePath"
                placeholderText: qsTr("Eingebettete Grafik")
                text: pane.dialog.graphicsFile.toString().length > 0
                      ? pane.dialog.editor.localFileReference(pane.dialog.graphicsFile, false)
                      : (pane.draft.text || "")
                Accessible.name: qsTr("Bilddatei")
                Layout.fillWidth: true
                onEditingFinished: pane.dialog.graphicsPathTyped(text)
            }
            Button {
                objectName: "objectDialogBrowseImage"
                text: qsTr("Durchsuchen…")
                onClicked: pane.dialog.browseGraphics()
            }
        }
    }

    RowLayout {
        spacing: 10
        Layout.fillWidth: true

        GroupBox {
            title: qsTr("Vorschau")
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop

            // The object's box (each side at least 1 mm) fitted with a 12 px margin.
            Rectangle {
                id: area
                objectName: "objectDialogPreview"
                readonly property real boxWidth: Math.max(1, pane.draft.width || 0)
                readonly property real boxHeight: Math.max(1, pane.draft.height || 0)
                readonly property real pixelsPerMm: Math.max(0, Math.min((width - 24) / boxWidth,
                                                                         (height - 24) / boxHeight))
                implicitWidth: 300
                implicitHeight: 112
                anchors.left: parent.left
                anchors.right: parent.right
                color: "#eef1f4"
                clip: true

                Rectangle {
                    id: box
                    anchors.centerIn: parent
                    width: area.boxWidth * area.pixelsPerMm
                    height: area.boxHeight * area.pixelsPerMm
                    color: (pane.options & 4) !== 0 ? "#ffffff" : "transparent"
                    border.color: "#858c95"
                    clip: true

                    // The unturned content, turned counterclockwise by the quarter turn.
                    Image {
                        id: picture
                        anchors.centerIn: parent
                        width: pane.sideways ? box.height : box.width
                        height: pane.sideways ? box.width : box.height
                        rotation: -pane.turn
                        source: pane.dialog.graphicsPreview
                        sourceSize.width: 380
                        sourceSize.height: 150
                        fillMode: [Image.Stretch, Image.PreserveAspectFit,
                            Image.PreserveAspectCrop][pane.draft.imageScaling || 0] || Image.Stretch
                        clip: true
                        transform: Scale {
                            origin.x: picture.width / 2
                            origin.y: picture.height / 2
                            xScale: (pane.options & 1) !== 0 ? -1 : 1
                            yScale: (pane.options & 2) !== 0 ? -1 : 1
                        }
                    }
                }
            }
        }
        OutputGroup { dialog: pane.dialog; Layout.alignment: Qt.AlignTop }
    }

    GroupBox {
        title: qsTr("Darstellung")
        Layout.fillWidth: true

        GridLayout {
            anchors.fill: parent
            columns: 3
            columnSpacing: 12
            rowSpacing: 4
            Choice {
                dialog: pane.dialog; key: "rotation"; caption: qsTr("Drehung im Uhrzeigersinn")
                names: [qsTr("0°"), qsTr("90°"), qsTr("180°"), qsTr("270°")]; values: [0, 270, 180, 90]
                boxWidth: 130
            }
            Choice {
                dialog: pane.dialog; key: "imageScaling"; caption: qsTr("Skalierung im Rahmen")
                names: [qsTr("Strecken"), qsTr("Einpassen"), qsTr("Zuschneiden")]; boxWidth: 150
            }
            Item { Layout.fillWidth: true }
            Repeater {
                model: [{ "bit": 1, "name": qsTr("Horizontal spiegeln") },
                    { "bit": 2, "name": qsTr("Vertikal spiegeln") },
                    { "bit": 4, "name": qsTr("Weißer Hintergrund") }]
                CheckBox {
                    required property var modelData
                    objectName: "objectDialogImageOption" + modelData.bit
                    text: modelData.name
                    checked: (pane.options & modelData.bit) !== 0
                    onClicked: pane.dialog.setGraphicsOption(modelData.bit, checked)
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
}

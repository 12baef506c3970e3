// The size of the box, with the corner radius of a rectangle and the
// course of a line.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

GroupBox {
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

// The "Etikett" tab of the page setup: label size, labels per sheet and gaps.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

ColumnLayout {
    id: tab

    required property var page
    property alias widthField: widthField
    property alias heightField: heightField
    property alias cornerRadiusField: cornerRadiusField
    property alias columnsField: columnsField
    property alias rowsField: rowsField
    property alias spacingXField: spacingXField
    property alias spacingYField: spacingYField

    spacing: 8

    component Measure: NumericField {
        Layout.preferredWidth: 110
        onTextEdited: tab.page.fieldEdited("")
    }

    GroupBox {
        title: qsTr("Etikettenmaße (mm)")
        Layout.fillWidth: true
        GridLayout {
            columns: 2
            columnSpacing: 10
            Label { text: qsTr("Breite"); Layout.preferredWidth: 110 }
            Measure {
                id: widthField
                objectName: "labelWidthField"
                minimumValue: 0.1
                Accessible.name: qsTr("Breite")
            }
            Label { text: qsTr("Höhe") }
            Measure {
                id: heightField
                objectName: "labelHeightField"
                minimumValue: 0.1
                Accessible.name: qsTr("Höhe")
            }
            Label { text: qsTr("Eckenradius") }
            Measure {
                id: cornerRadiusField
                objectName: "cornerRadiusField"
                Accessible.name: qsTr("Eckenradius")
            }
        }
    }
    GroupBox {
        title: qsTr("Etiketten pro Seite")
        Layout.fillWidth: true
        GridLayout {
            columns: 2
            columnSpacing: 10
            Label { text: qsTr("Nebeneinander"); Layout.preferredWidth: 110 }
            Measure {
                id: columnsField
                objectName: "columnsField"
                minimumValue: 1
                maximumValue: 99
                decimals: 0
                Accessible.name: qsTr("Nebeneinander")
            }
            Label { text: qsTr("Übereinander") }
            Measure {
                id: rowsField
                objectName: "rowsField"
                minimumValue: 1
                maximumValue: 99
                decimals: 0
                Accessible.name: qsTr("Übereinander")
            }
        }
    }
    GroupBox {
        title: qsTr("Abstände (mm)")
        Layout.fillWidth: true
        GridLayout {
            columns: 2
            columnSpacing: 10
            Label { text: qsTr("Waagerecht"); Layout.preferredWidth: 110 }
            Measure {
                id: spacingXField
                objectName: "spacingXField"
                Accessible.name: qsTr("Waagerecht")
            }
            Label { text: qsTr("Senkrecht") }
            Measure {
                id: spacingYField
                objectName: "spacingYField"
                Accessible.name: qsTr("Senkrecht")
            }
        }
    }
}

// "Position (mm)": the place relative to the label origin.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

GroupBox {
    id: position

    required property var dialog

    title: qsTr("Position (mm)")
    RowLayout {
        spacing: 12
        NumberField { dialog: position.dialog; key: "x"; caption: qsTr("Horizontal"); from: -1250 }
        NumberField { dialog: position.dialog; key: "y"; caption: qsTr("Vertikal"); from: -1250 }
    }
}

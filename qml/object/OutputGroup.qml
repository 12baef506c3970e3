// "Ausgabe": hidden in print, repeated on the labels of a sheet.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

GroupBox {
    id: output

    required property var dialog

    title: qsTr("Ausgabe")
    ColumnLayout {
        spacing: 0
        Toggle { dialog: output.dialog; key: "printVisible"; inverted: true; text: qsTr("Im Druck ausblenden") }
        Toggle { dialog: output.dialog; key: "repeatOnSheet"; text: qsTr("In Etiketten duplizieren") }
    }
}

// The "Datenbank" tab of the page setup: how database records are printed.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

GridLayout {
    id: tab

    required property var page
    property alias modeList: modeList
    property alias quantitySpin: quantitySpin
    property alias quantityFieldList: quantityFieldList
    property alias firstRecordSpin: firstRecordSpin
    property alias recordCountSpin: recordCountSpin

    columns: 2
    columnSpacing: 10
    rowSpacing: 8

    Label { text: qsTr("Datenbankdruck"); Layout.preferredWidth: 120 }
    ComboBox {
        id: modeList
        objectName: "databaseModeList"
        model: [qsTr("Einzelnen Datensatz auswählen"), qsTr("Feste Menge je Datensatz"),
                qsTr("Menge aus Datenbankfeld"), qsTr("Innerhalb der Seite wechseln")]
        Layout.fillWidth: true
        Accessible.name: qsTr("Datenbankdruck")
    }
    Label { text: qsTr("Menge"); visible: modeList.currentIndex === 1 }
    SpinBox {
        id: quantitySpin
        objectName: "quantitySpin"
        visible: modeList.currentIndex === 1
        from: 0
        to: 10000
        editable: true
        Accessible.name: qsTr("Menge")
    }
    Label { text: qsTr("Mengenfeld"); visible: modeList.currentIndex === 2 }
    ComboBox {
        id: quantityFieldList
        objectName: "quantityFieldList"
        visible: modeList.currentIndex === 2
        editable: true
        model: tab.page.editor ? tab.page.editor.databaseColumns : []
        Layout.fillWidth: true
        Accessible.name: qsTr("Mengenfeld")
    }
    Label { text: qsTr("Ab Datensatz") }
    SpinBox {
        id: firstRecordSpin
        objectName: "firstRecordSpin"
        from: 1
        to: 1000000
        editable: true
        Accessible.name: qsTr("Ab Datensatz")
    }
    Label { text: qsTr("Anzahl (0 = alle)") }
    SpinBox {
        id: recordCountSpin
        objectName: "recordCountSpin"
        from: 0
        to: 1000000
        editable: true
        Accessible.name: qsTr("Anzahl (0 = alle)")
    }
    // "Datenbank automatisch drucken" stays hidden; the dialog carries its value through.
    Item { Layout.fillHeight: true }
}

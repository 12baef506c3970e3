// The "Druck" tab of the page setup: order on the sheet, background image
// for pre-printed stock, driver settings in the label and driver features.
import QtQuick
import MarvolectVyx
import QtQuick.Controls
import QtQuick.Layouts
import "../print"

ColumnLayout {
    id: tab

    required property var page
    property bool storedBackground: false
    property alias settingsInLabelBox: settingsInLabelBox
    property alias featurePanel: featurePanel

    function load(values) {
        storedBackground = !!values.hasBackground
        cornerList.currentIndex = values.sheetCorner === undefined ? 0 : values.sheetCorner
        directionList.currentIndex = values.sheetDirection === undefined ? 1 : values.sheetDirection
        fitList.currentIndex = values.backgroundFit === undefined ? 1 : values.backgroundFit
        printBackgroundBox.checked = !!values.backgroundPrint
    }
    function values() {
        return {sheetCorner: cornerList.currentIndex, sheetDirection: directionList.currentIndex,
                backgroundFit: fitList.currentIndex, backgroundPrint: printBackgroundBox.checked}
    }
    function backgroundText() {
        const file = page.backgroundFile.toString()
        if (file.length > 0)
            return decodeURIComponent(file.substring(file.lastIndexOf("/") + 1))
        if (page.backgroundRemoved || !storedBackground)
            return qsTr("Kein Hintergrundbild")
        return qsTr("Hintergrundbild gespeichert")
    }

    spacing: 8

    GroupBox {
        title: qsTr("Reihenfolge auf dem Bogen")
        Layout.fillWidth: true
        GridLayout {
            anchors.fill: parent
            columns: 2
            columnSpacing: 10
            Label { text: qsTr("Beginnen"); Layout.preferredWidth: 80 }
            ComboBox {
                id: cornerList
                objectName: "sheetCornerList"
                model: [qsTr("oben links"), qsTr("oben rechts"), qsTr("unten rechts"), qsTr("unten links")]
                Layout.fillWidth: true
                Accessible.name: qsTr("Beginnen")
            }
            Label { text: qsTr("Weiter") }
            ComboBox {
                id: directionList
                objectName: "sheetDirectionList"
                model: [qsTr("zeilenweise (waagerecht zuerst)"), qsTr("spaltenweise (senkrecht zuerst)")]
                Layout.fillWidth: true
                Accessible.name: qsTr("Weiter")
            }
        }
    }
    GroupBox {
        title: qsTr("Hintergrundbild (Vordruck)")
        Layout.fillWidth: true
        GridLayout {
            anchors.fill: parent
            columns: 3
            columnSpacing: 8
            Label {
                objectName: "backgroundText"
                text: tab.backgroundText()
                elide: Text.ElideMiddle
                Layout.columnSpan: 3
                Layout.fillWidth: true
            }
            Button {
                objectName: "chooseBackground"
                text: qsTr("Bild wählen…")
                onClicked: backgroundDialog.open()
            }
            Button {
                objectName: "removeBackground"
                text: qsTr("Entfernen")
                enabled: tab.page.backgroundFile.toString().length > 0 || (tab.storedBackground && !tab.page.backgroundRemoved)
                onClicked: {
                    tab.page.backgroundFile = ""
                    tab.page.backgroundRemoved = true
                }
            }
            ComboBox {
                id: fitList
                objectName: "backgroundFitList"
                model: [qsTr("Originalgröße"), qsTr("Einpassen"), qsTr("Strecken")]
                Layout.fillWidth: true
                Accessible.name: qsTr("Platzierung")
            }
            CheckBox {
                id: printBackgroundBox
                objectName: "printBackgroundBox"
                text: qsTr("Hintergrundbild mitdrucken")
                Layout.columnSpan: 3
            }
        }
    }
    CheckBox {
        id: settingsInLabelBox
        objectName: "settingsInLabelBox"
        text: qsTr("Druckereinstellungen im Etikett speichern")
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTr("Druckhitze, Geschwindigkeit und weitere Treibereinstellungen reisen mit der Datei. Sie gelten nur für den gespeicherten Drucker.")
    }
    // Without a chosen printer the label prints on the default one.
    PrinterFeaturePanel {
        id: featurePanel
        Layout.fillWidth: true
        editor: tab.page.editor
        printerName: tab.page.chosenPrinter().length > 0 ? tab.page.chosenPrinter() : tab.page.editor.defaultPrinterName()
    }

    FileChooser {
        id: backgroundDialog
        purpose: "graphics"
        currentFolder: tab.page.editor.sourceUrl
        title: qsTr("Hintergrundbild wählen")
        nameFilters: [qsTr("Bilder (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.emf *.wmf)"), qsTr("Alle Dateien (*)")]
        onAccepted: {
            tab.page.backgroundFile = selectedFile
            tab.page.backgroundRemoved = false
        }
    }
}

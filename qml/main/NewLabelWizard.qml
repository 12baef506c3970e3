// A new label in three steps: printer and medium (roll or sheet), label size
// and sheet layout, summary. It changes nothing itself: "Fertigstellen"
// hands one page-settings map to the main window, which applies it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: wizard

    required property var editor
    property int step: 0
    property string message: ""
    property var printers: []
    property var papers: []
    property bool finished: false
    readonly property bool roll: rollChoice.checked
    readonly property var paper: paperList.currentIndex >= 0 && paperList.currentIndex < papers.length
        ? papers[paperList.currentIndex] : null
    readonly property real sheetWidth: paper ? paper.width : 210
    readonly property real sheetHeight: paper ? paper.height : 297
    readonly property string printer: printerList.currentIndex >= 0 && printerList.currentIndex < printers.length
        ? printers[printerList.currentIndex] : ""

    signal setupFinished(var values)

    onOpened: printerList.forceActiveFocus(Qt.TabFocusReason)

    function load() {
        step = 0
        message = ""
        finished = false
        printers = editor.printerNames()
        printerList.currentIndex = printers.length > 0 ? Math.max(0, printers.indexOf(editor.defaultPrinterName())) : -1
        refreshPapers()
        // A label printer: even its largest paper is narrower than a sheet.
        const shortSides = papers.map((entry) => Math.min(entry.width, entry.height))
        const largest = shortSides.length > 0 ? Math.max(...shortSides) : 0
        const labelPrinter = largest > 0 && largest < 120
        rollChoice.checked = labelPrinter
        sheetChoice.checked = !labelPrinter
        labelWidthField.setNumericText(labelPrinter ? 100 : 70)
        labelHeightField.setNumericText(labelPrinter ? 50 : 37)
        columnsBox.value = labelPrinter ? 1 : 3
        rowsBox.value = labelPrinter ? 1 : 8
        for (const field of [spacingXField, spacingYField, marginLeftField, marginTopField])
            field.setNumericText(0)
        landscapeBox.checked = false
    }

    function refreshPapers() {
        papers = printer.length > 0 ? editor.printerPaperSizes(printer) : []
        const a4 = papers.findIndex((entry) => Math.abs(entry.width - 210) <= 1 && Math.abs(entry.height - 297) <= 1)
        paperList.currentIndex = a4 >= 0 ? a4 : (papers.length > 0 ? 0 : -1)
    }

    function pageSize() {
        return landscapeBox.checked ? {width: sheetHeight, height: sheetWidth} : {width: sheetWidth, height: sheetHeight}
    }

    function usedSize() {
        const w = labelWidthField.numericValue
        const h = labelHeightField.numericValue
        return {
            width: marginLeftField.numericValue + columnsBox.value * w + (columnsBox.value - 1) * spacingXField.numericValue,
            height: marginTopField.numericValue + rowsBox.value * h + (rowsBox.value - 1) * spacingYField.numericValue
        }
    }

    function fits() {
        if (roll)
            return true
        const page = pageSize()
        const used = usedSize()
        return used.width <= page.width + 0.01 && used.height <= page.height + 0.01
    }

    function values() {
        const w = labelWidthField.numericValue
        const h = labelHeightField.numericValue
        if (roll) {
            return {printerName: printer, autoPageSize: true, labelWidth: w, labelHeight: h, pageWidth: w, pageHeight: h,
                    columns: 1, rows: 1, spacingX: 0, spacingY: 0, firstX: 0, firstY: 0, marginRight: 0,
                    marginBottom: 0, rotation: 0, paperId: 0}
        }
        const page = pageSize()
        const used = usedSize()
        return {printerName: printer, autoPageSize: false, labelWidth: w, labelHeight: h,
                pageWidth: page.width, pageHeight: page.height, columns: columnsBox.value, rows: rowsBox.value,
                spacingX: spacingXField.numericValue, spacingY: spacingYField.numericValue,
                firstX: marginLeftField.numericValue, firstY: marginTopField.numericValue,
                marginRight: Math.max(0, page.width - used.width), marginBottom: Math.max(0, page.height - used.height),
                rotation: 0, paperId: paper ? paper.id : 0}
    }

    function next() {
        message = ""
        if (step === 1 && !fits()) {
            message = qsTr("Die Etiketten passen mit diesen Maßen nicht auf das gewählte Papier.")
            return
        }
        if (step < 2) {
            ++step
            return
        }
        finished = true
        setupFinished(values())
    }

    function millimetres(value) {
        return labelWidthField.formatNumber(value, 1)
    }

    function summary() {
        let text = qsTr("Drucker: ") + (printer.length > 0 ? printer : qsTr("Standarddrucker"))
            + qsTr("\nEtikett: ") + millimetres(labelWidthField.numericValue) + " × "
            + millimetres(labelHeightField.numericValue) + qsTr(" mm")
        if (roll)
            return text + qsTr("\nRolle, Seite = Etikett")
        const page = pageSize()
        return text + qsTr("\nBogen ") + millimetres(page.width) + " × " + millimetres(page.height) + qsTr(" mm mit ")
            + columnsBox.value + " × " + rowsBox.value + qsTr(" Etiketten")
    }

    title: qsTr("Neues Etikett – Schritt ") + (step + 1) + qsTr(" von 3")
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(560, (parent ? parent.width : 584) - 24)
    padding: 12
    anchors.centerIn: parent

    component Measure: NumericField {
        Layout.preferredWidth: 104
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        StackLayout {
            currentIndex: wizard.step
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 6

                Label {
                    text: qsTr("Drucker")
                    font.bold: true
                }
                ComboBox {
                    id: printerList
                    objectName: "wizardPrinter"
                    model: wizard.printers
                    Layout.fillWidth: true
                    Accessible.name: qsTr("Drucker")
                    onActivated: wizard.refreshPapers()
                }
                Label {
                    text: qsTr("Druckmaterial")
                    font.bold: true
                    Layout.topMargin: 8
                }
                RadioButton {
                    id: rollChoice
                    objectName: "wizardRoll"
                    text: qsTr("Etikettenrolle – die Seite ist so groß wie ein Etikett (Thermodrucker)")
                }
                RadioButton {
                    id: sheetChoice
                    objectName: "wizardSheet"
                    text: qsTr("Etikettenbogen – mehrere Etiketten auf einem Blatt Papier")
                    checked: true
                }
                Label {
                    text: qsTr("Druckhitze, Geschwindigkeit und weitere Treibereinstellungen lassen sich später im Formatdialog unter „Druck“ einstellen.")
                    color: "#5d6670"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            GridLayout {
                columns: 4
                columnSpacing: 10
                rowSpacing: 6

                Label { text: qsTr("Etikettenbreite (mm)") }
                Measure {
                    id: labelWidthField
                    objectName: "wizardLabelWidth"
                    minimumValue: 1
                    maximumValue: 2000
                    Accessible.name: qsTr("Etikettenbreite (mm)")
                }
                Label { text: qsTr("Etikettenhöhe (mm)") }
                Measure {
                    id: labelHeightField
                    objectName: "wizardLabelHeight"
                    minimumValue: 1
                    maximumValue: 2000
                    Accessible.name: qsTr("Etikettenhöhe (mm)")
                }
                CheckBox {
                    id: landscapeBox
                    objectName: "wizardLandscape"
                    text: qsTr("Papier im Querformat")
                    visible: !wizard.roll
                    Layout.columnSpan: 4
                }
                Label { text: qsTr("Papier"); visible: !wizard.roll }
                ComboBox {
                    id: paperList
                    objectName: "wizardPaper"
                    visible: !wizard.roll
                    model: wizard.papers.map((entry) => entry.name + " (" + Math.round(entry.width) + " × "
                                             + Math.round(entry.height) + qsTr(" mm)"))
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    Accessible.name: qsTr("Papier")
                }
                Label { text: qsTr("Spalten"); visible: !wizard.roll }
                SpinBox {
                    id: columnsBox
                    objectName: "wizardColumns"
                    Layout.preferredWidth: 104
                    visible: !wizard.roll
                    from: 1
                    to: 99
                    editable: true
                    Accessible.name: qsTr("Spalten")
                }
                Label { text: qsTr("Zeilen"); visible: !wizard.roll }
                SpinBox {
                    id: rowsBox
                    objectName: "wizardRows"
                    Layout.preferredWidth: 104
                    visible: !wizard.roll
                    from: 1
                    to: 99
                    editable: true
                    Accessible.name: qsTr("Zeilen")
                }
                Label { text: qsTr("Abstand waagerecht"); visible: !wizard.roll }
                Measure {
                    id: spacingXField
                    objectName: "wizardSpacingX"
                    visible: !wizard.roll
                    maximumValue: 500
                    Accessible.name: qsTr("Abstand waagerecht")
                }
                Label { text: qsTr("Abstand senkrecht"); visible: !wizard.roll }
                Measure {
                    id: spacingYField
                    objectName: "wizardSpacingY"
                    visible: !wizard.roll
                    maximumValue: 500
                    Accessible.name: qsTr("Abstand senkrecht")
                }
                Label { text: qsTr("Rand links"); visible: !wizard.roll }
                Measure {
                    id: marginLeftField
                    objectName: "wizardMarginLeft"
                    visible: !wizard.roll
                    maximumValue: 500
                    Accessible.name: qsTr("Rand links")
                }
                Label { text: qsTr("Rand oben"); visible: !wizard.roll }
                Measure {
                    id: marginTopField
                    objectName: "wizardMarginTop"
                    visible: !wizard.roll
                    maximumValue: 500
                    Accessible.name: qsTr("Rand oben")
                }
            }

            ColumnLayout {
                spacing: 6

                Label {
                    text: qsTr("Übersicht")
                    font.bold: true
                }
                Label {
                    objectName: "wizardSummary"
                    text: wizard.step === 2 ? wizard.summary() : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        Label {
            objectName: "wizardMessage"
            text: wizard.message
            visible: text.length > 0
            color: "#9e242b"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        Button {
            objectName: "wizardBack"
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            text: qsTr("Zurück")
            enabled: wizard.step > 0
            onClicked: {
                wizard.message = ""
                --wizard.step
            }
        }
        DefaultButton {
            objectName: "wizardNext"
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            text: wizard.step < 2 ? qsTr("Weiter") : qsTr("Fertigstellen")
            onClicked: wizard.next()
        }
        Button {
            objectName: "wizardCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

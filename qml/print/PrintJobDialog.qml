// The print dialog: printer, start cell, quantities, rotation, records and
// linked labels, and the print inputs, turned into one option map for the
// view. Every input row is checked before anything starts.
import QtQuick
import MarvolectVyx
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog
    objectName: "printJobDialog"

    required property QtObject editor
    property var printers: []
    property var inputFields: []
    property var selectedRecords: []
    property var missingFields: []
    property var printerDetails: ({})
    property var driverOptions: ({})
    property var linkedInputResult: null
    property bool showError: false
    property int rotationDegrees: 0
    property string inputError: ""
    // The input row the error line speaks of.
    property var errorRow: null
    // Per label (its view): whether its last print took the database records.
    readonly property var recordsChosen: new Map()
    property string scanStatus: ""
    property QtObject scanTask: null
    property bool closeAfterScan: false
    readonly property bool scanning: scanTask !== null
    readonly property bool scannerMode: scannerBox.checked && scannerBox.enabled
    readonly property string printerName: printerBox.currentIndex >= 0 ? printerBox.currentText : ""
    readonly property string linkedInputError: groupBox.checked && linkedInputResult
                                               ? String(linkedInputResult.error || "") : ""
    readonly property bool showLinkedInputs: groupBox.checked && linkedInputResult !== null
                                             && linkedInputError.length === 0
                                             && linkedInputResult.sections.length > 0
    readonly property int columns: Math.max(1, editor.pageSettings.columns || 1)
    readonly property int rows: Math.max(1, editor.pageSettings.rows || 1)
    readonly property bool repeatsOnSheet: editor.pageSettings.repeatsOnSheet === true
    readonly property int capacity: repeatsOnSheet ? columns * rows : 1
    readonly property bool databaseActive: editor.databaseSettings !== undefined
                                           && editor.databaseSettings.active === true
    readonly property string linkedLabels: String(editor.printSettings.linkedLabels || "").trim()

    signal previewRequested(var options)
    signal printStarted(QtObject task)
    signal scanTaskReleased(QtObject task)

    title: qsTr("Drucken")
    modal: true
    closePolicy: scanning ? Popup.NoAutoClose : Popup.CloseOnEscape
    width: Math.min(610, (parent ? parent.width : 634) - 24)
    height: Math.min(760, (parent ? parent.height : 784) - 24)
    padding: 12
    anchors.centerIn: parent

    function load(withRecords, withLinks, recordNumbers) {
        printers = editor.printerNames()
        inputFields = editor.variableInputs
        selectedRecords = recordNumbers ? recordNumbers : []
        driverOptions = ({})
        const stored = String(editor.printSettings.printerName || "")
        const fallback = editor.defaultPrinterName()
        let chosen = printers.indexOf(stored)
        if (chosen < 0)
            chosen = printers.indexOf(fallback)
        if (chosen < 0 && printers.length > 0)
            chosen = 0
        printerBox.currentIndex = chosen
        singleLabels.checked = true
        quantityField.text = "1"
        startField.text = "1"
        copiesField.text = "1"
        setsField.text = "1"
        featurePanel.reload()
        firstRecordField.text = String(Math.max(1, Number(editor.printSettings.firstRecord) || 1))
        recordCountField.text = String(Math.max(0, Number(editor.printSettings.recordCount) || 0))
        rotationDegrees = 0
        databaseBox.checked = databaseActive && (withRecords === true || recordsChosen.get(editor) === true)
        missingFields = databaseActive ? editor.missingDatabaseFields() : []
        linkedInputResult = null
        groupBox.checked = false
        groupBox.checked = withLinks === true && linkedLabels.length > 0
        showError = false
        inputError = ""
        errorRow = null
        scannerBox.checked = false
        scanStatus = ""
        closeAfterScan = false
        flick.contentY = 0
    }

    onOpened: {
        const rows = allRows()
        if (rows.length > 0) {
            rows[0].focusEditor()
            Qt.callLater(scrollTo, rows[0]) // once the rows are laid out
        } else {
            // Nothing to type: Return prints.
            printButton.forceActiveFocus()
        }
    }

    function mainRows() {
        const list = []
        for (let i = 0; i < mainRepeater.count; ++i)
            list.push(mainRepeater.itemAt(i))
        return list
    }

    function allRows() {
        let list = mainRows()
        if (showLinkedInputs) {
            for (let i = 0; i < sectionRepeater.count; ++i)
                list = list.concat(sectionRepeater.itemAt(i).rows)
        }
        return list
    }

    // The row's error text ("" when it passes) and its input as typed (a
    // barcode's completed by its check). The print formats the input itself,
    // so the formatted text is only what gets checked.
    function rowCheck(row) {
        let value = row.value
        let printed = value
        let error = ""
        if (scannerMode && String(value).trim().length === 0)
            error = qsTr("Bitte einen Wert eingeben.")
        else if (row.mainLabel) {
            const result = editor.validateInput(row.modelData.index, value)
            if (!result.valid)
                error = result.error
            else if (result.formatted !== undefined)
                printed = result.formatted
        }
        if (error.length === 0 && row.barcodeType > 0) {
            const code = editor.checkBarcodeInput(row.barcodeType, printed, row.modelData.barcodeCheckDigit === true)
            if (!code.valid)
                error = code.error
            else if (printed === value)
                value = code.text
        }
        return { error: error, value: value }
    }

    // The checked text of a row, or null with the input error set and the
    // row focused.
    function checkRow(row) {
        const check = rowCheck(row)
        if (check.error.length > 0) {
            inputError = row.modelData.label + ":\n" + check.error
            errorRow = row
            row.focusCorrection()
            Qt.callLater(scrollTo, row) // after the error line took its room
            return null
        }
        inputError = ""
        errorRow = null
        row.showValidated(check.value)
        return check.value
    }

    // A corrected value takes its error line away at once.
    function recheckErrorRow() {
        if (errorRow && inputError.length > 0 && rowCheck(errorRow).error.length === 0) {
            inputError = ""
            errorRow = null
        }
    }

    function scrollTo(item) {
        const top = item.mapToItem(content, 0, 0).y
        if (top < flick.contentY || top + item.height > flick.contentY + flick.height)
            flick.contentY = Math.max(0, Math.min(top - 8, flick.contentHeight - flick.height))
    }

    // The option map of the dialog; null when a row fails its check.
    function options() {
        const inputs = {}
        for (const row of mainRows()) {
            const value = checkRow(row)
            if (value === null)
                return null
            inputs[String(row.modelData.index)] = value
        }
        const linkedInputs = {}
        const linkedQuantities = {}
        if (showLinkedInputs) {
            for (let i = 0; i < sectionRepeater.count; ++i) {
                const section = sectionRepeater.itemAt(i)
                const key = section.modelData.index
                const values = {}
                for (const row of section.rows) {
                    const value = checkRow(row)
                    if (value === null)
                        return null
                    if (row.edited || value !== row.modelData.value)
                        values[String(row.modelData.index)] = value
                }
                linkedInputs[key] = values
                if (section.modelData.requiresQuantity)
                    linkedQuantities[key] = section.quantity
            }
        }
        const sheets = wholeSheets.checked
        return {
            quantity: quantityField.currentValue() * (sheets ? capacity : 1),
            startSlot: sheets ? 1 : startField.currentValue(),
            copiesPerLabel: copiesField.currentValue(),
            labelSets: setsField.currentValue(),
            firstRecord: firstRecordField.currentValue(),
            recordCount: recordCountField.currentValue(),
            recordNumbers: databaseBox.checked ? selectedRecords : [],
            useDatabase: databaseBox.checked,
            includeLinkedLabels: groupBox.checked,
            rotation: rotationDegrees,
            driverResolution: driverOptions.resolution !== undefined ? driverOptions.resolution : -1,
            driverDuplex: driverOptions.duplex !== undefined ? driverOptions.duplex : -1,
            driverColor: driverOptions.color !== undefined ? driverOptions.color : -1,
            inputValues: inputs,
            linkedInputValues: linkedInputs,
            linkedQuantities: linkedQuantities
        }
    }

    function finishStart(task) {
        if (task) {
            recordsChosen.set(editor, databaseBox.checked)
            printStarted(task)
            close()
        } else {
            showError = true
        }
    }

    function startPrinting() {
        if (scanning || printerName.length === 0 || linkedInputError.length > 0)
            return
        if (scannerMode) {
            scanPrint()
            return
        }
        const map = options()
        if (map === null)
            return
        const task = editor.startPrint(printerName, map)
        const stored = String(editor.printSettings.printerName || "")
        if (task && printerName !== stored && !editor.editingLocked)
            editor.setPageSettings({ printerName: printerName })
        finishStart(task)
    }

    function clearInputs() {
        for (const row of allRows())
            row.clearInput()
        const rows = allRows()
        if (rows.length > 0)
            rows[0].focusEditor()
    }

    // One main label (and the chosen linked labels) per scan; the dialog
    // stays open for the next one.
    function scanPrint() {
        const map = options()
        if (map === null)
            return
        map.quantity = 1
        map.startSlot = startField.currentValue()
        const task = editor.startPrint(printerName, map)
        if (!task) {
            showError = true
            return
        }
        scanTask = task
        printStarted(task)
        task.finished.connect(function() { Qt.callLater(scanFinished, task) })
    }

    function scanFinished(task) {
        scanStatus = task.message
        scanTask = null
        if (closeAfterScan) {
            closeAfterScan = false
            close()
        } else if (task.succeeded) {
            clearInputs()
        } else {
            const rows = allRows()
            if (rows.length > 0)
                rows[0].focusEditor()
        }
        scanTaskReleased(task)
    }

    function printPdf() {
        const map = options()
        if (map === null)
            return
        // A print that would be refused is refused before the file is asked for.
        if (!editor.printAccepted(map)) {
            showError = true
            return
        }
        const base = String(editor.documentName).replace(/\.etk$/i, "")
        const file = editor.chooseSaveFile(qsTr("Druckauftrag als PDF speichern"),
                                           editor.suggestedOutputFile(base + "-Druck.pdf"),
                                           [qsTr("PDF-Dateien (*.pdf)")], "pdf", "", "printPdf")
        if (String(file).length > 0)
            finishStart(editor.startPrintPdf(file, map))
    }

    // Enter after a row's editor: on to the next row, after the last to "Drucken".
    function advanceFrom(row) {
        if (checkRow(row) === null)
            return
        const rows = allRows()
        const at = rows.indexOf(row)
        if (at >= 0 && at + 1 < rows.length)
            rows[at + 1].focusEditor()
        else if (scannerMode)
            scanPrint()
        else
            printButton.forceActiveFocus()
    }

    function applyValuesFile(url) {
        const result = editor.readValuesFile(url)
        if (result.error !== undefined) {
            inputError = result.error
            return
        }
        let filled = 0
        for (const row of mainRows()) {
            if (result.values[row.modelData.label] !== undefined) {
                row.setValue(String(result.values[row.modelData.label]))
                ++filled
            }
        }
        inputError = filled > 0 ? "" : qsTr("Die Datei enthält keine Werte für die Felder dieses Etiketts.")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: content.implicitHeight
            clip: true
            // The error line below takes its room from here: keep the row it
            // names in view.
            onHeightChanged: if (dialog.errorRow) dialog.scrollTo(dialog.errorRow)
            // A bar one can see and take whenever there is more below.
            ScrollBar.vertical: ScrollBar {
                objectName: "printScrollBar"
                policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                minimumSize: 0.1
            }

            ColumnLayout {
                id: content
                width: flick.width - 14
                spacing: 8

                // First: the choice of records is seen without scrolling.
                GroupBox {
                    title: qsTr("Datenbank und Etikettengruppe")
                    enabled: !dialog.scanning
                    Layout.fillWidth: true
                    visible: dialog.databaseActive || dialog.linkedLabels.length > 0
                    ColumnLayout {
                        anchors.fill: parent
                        CheckBox {
                            id: databaseBox
                            objectName: "printRecords"
                            text: qsTr("Datenbank-Datensätze drucken")
                            visible: dialog.databaseActive
                            enabled: dialog.databaseActive
                        }
                        Label {
                            objectName: "printMissingFields"
                            Layout.fillWidth: true
                            visible: dialog.missingFields.length > 0
                            wrapMode: Text.Wrap
                            text: dialog.missingFields.join("\n")
                        }
                        RowLayout {
                            visible: databaseBox.checked && dialog.selectedRecords.length === 0
                            Label { text: qsTr("Erster Datensatz") }
                            NumericField {
                                id: firstRecordField
                                Layout.preferredWidth: 100
                                decimals: 0
                                minimumValue: 1
                                maximumValue: 1000000
                                Accessible.name: qsTr("Erster Datensatz")
                            }
                            Label { text: qsTr("Anzahl (0 = alle)") }
                            NumericField {
                                id: recordCountField
                                Layout.preferredWidth: 100
                                decimals: 0
                                minimumValue: 0
                                maximumValue: 1000000
                                Accessible.name: qsTr("Anzahl (0 = alle)")
                            }
                        }
                        Label {
                            visible: databaseBox.checked && dialog.selectedRecords.length > 0
                            text: qsTr("%1 markierte Datensätze").arg(dialog.selectedRecords.length)
                        }
                        CheckBox {
                            id: groupBox
                            objectName: "printLinkedLabels"
                            text: qsTr("Verknüpfte Etiketten mitdrucken")
                            visible: dialog.linkedLabels.length > 0
                            enabled: dialog.linkedLabels.length > 0
                            onCheckedChanged: {
                                if (checked && (dialog.linkedInputResult === null
                                                || String(dialog.linkedInputResult.error || "").length > 0))
                                    dialog.linkedInputResult = dialog.editor.linkedVariableInputs()
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: groupBox.checked
                            wrapMode: Text.Wrap
                            text: qsTr("Beim Direktdruck werden gespeicherte Drucker der Folgeetiketten berücksichtigt.")
                        }
                    }
                }

                // Next: the inputs the print asks for, before any other setting.
                GroupBox {
                    title: qsTr("Variable Druckdaten")
                    Layout.fillWidth: true
                    visible: dialog.inputFields.length > 0 || dialog.showLinkedInputs
                    ColumnLayout {
                        anchors.fill: parent
                        CheckBox {
                            id: scannerBox
                            objectName: "scannerMode"
                            text: qsTr("Eingabe wiederholen (Scanner)")
                            enabled: dialog.printerName.length > 0 && !databaseBox.checked && !dialog.scanning
                                     && (dialog.inputFields.length > 0 || dialog.showLinkedInputs)
                            onToggled: if (checked) dialog.clearInputs()
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: dialog.scannerMode
                            wrapMode: Text.Wrap
                            text: qsTr("Eingabe in der letzten Zeile druckt ein Hauptetikett und die ausgewählten Folgeetiketten.")
                        }
                        Button {
                            objectName: "loadValues"
                            text: qsTr("Werte laden…")
                            visible: dialog.inputFields.length > 0
                            ToolTip.text: qsTr("Zeilen Name=Wert oder XML-Elemente variable mit dem Attribut name")
                            ToolTip.visible: hovered
                            onClicked: valuesDialogComponent.createObject(dialog).open()
                        }
                        Label {
                            visible: dialog.showLinkedInputs && dialog.inputFields.length > 0
                            text: qsTr("Hauptetikett")
                            font.bold: true
                        }
                        Repeater {
                            id: mainRepeater
                            model: dialog.inputFields
                            delegate: VariableInputRow {
                                Layout.fillWidth: true
                                enabled: !dialog.scanning
                                onEntered: row => dialog.advanceFrom(row)
                                onRefused: message => dialog.inputError = message
                            }
                        }
                        Repeater {
                            id: sectionRepeater
                            model: dialog.showLinkedInputs ? dialog.linkedInputResult.sections : []
                            delegate: LinkedInputSection {
                                Layout.fillWidth: true
                                enabled: !dialog.scanning
                                onEntered: row => dialog.advanceFrom(row)
                                onRefused: message => dialog.inputError = message
                            }
                        }
                    }
                }

                GroupBox {
                    title: qsTr("Drucker")
                    enabled: !dialog.scanning
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        RowLayout {
                            ComboBox {
                                id: printerBox
                                objectName: "printerChoice"
                                Layout.fillWidth: true
                                model: dialog.printers
                                displayText: currentIndex >= 0 ? currentText : qsTr("Kein Systemdrucker verfügbar")
                                Accessible.name: qsTr("Drucker")
                                onActivated: {
                                    dialog.driverOptions = ({})
                                    featurePanel.reload()
                                }
                            }
                            Button {
                                objectName: "printerOptions"
                                text: qsTr("Druckoptionen…")
                                enabled: dialog.printerName.length > 0
                                onClicked: {
                                    dialog.printerDetails = dialog.editor.printerDetails(dialog.printerName)
                                    driverDialog.open()
                                }
                            }
                            Button {
                                objectName: "printerProperties"
                                text: qsTr("Eigenschaften…")
                                enabled: dialog.printerName.length > 0
                                         && dialog.editor.printerSettingsAvailable(dialog.printerName)
                                onClicked: {
                                    if (!dialog.editor.showPrinterProperties(dialog.printerName))
                                        dialog.showError = dialog.editor.error
                                    featurePanel.reload()
                                }
                            }
                        }
                        PrinterFeaturePanel {
                            id: featurePanel
                            Layout.fillWidth: true
                            editor: dialog.editor
                            printerName: dialog.printerName
                        }
                    }
                }

                GroupBox {
                    title: qsTr("Startposition auf dem Blatt")
                    enabled: !dialog.scanning
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        RowLayout {
                            Label { text: qsTr("Erstes Etikett") }
                            NumericField {
                                id: startField
                                objectName: "startCell"
                                Layout.preferredWidth: 100
                                decimals: 0
                                minimumValue: 1
                                maximumValue: Math.max(1, dialog.capacity)
                                enabled: dialog.capacity > 1 && !wholeSheets.checked
                                Accessible.name: qsTr("Erstes Etikett")
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: {
                                let line = dialog.columns + (dialog.columns === 1 ? qsTr(" Spalte × ") : qsTr(" Spalten × "))
                                           + dialog.rows + (dialog.rows === 1 ? qsTr(" Zeile") : qsTr(" Zeilen"))
                                if (dialog.capacity > 1) {
                                    const corners = [qsTr("Oben links"), qsTr("Oben rechts"), qsTr("Unten rechts"),
                                                     qsTr("Unten links")]
                                    const corner = corners[dialog.editor.pageSettings.sheetCorner || 0] || corners[0]
                                    line += "\n" + corner + qsTr(" beginnen, dann ")
                                            + (dialog.editor.pageSettings.sheetDirection ? qsTr("spaltenweise")
                                                                                         : qsTr("zeilenweise"))
                                            + qsTr(" weiter.")
                                }
                                return line
                            }
                        }
                        OneLabelPerSheetHint {
                            Layout.fillWidth: true
                            editor: dialog.editor
                        }
                    }
                }

                GroupBox {
                    title: qsTr("Druckmenge")
                    enabled: !dialog.scanning && !dialog.scannerMode
                    Layout.fillWidth: true
                    GridLayout {
                        anchors.fill: parent
                        columns: 2
                        RadioButton {
                            id: singleLabels
                            objectName: "singleLabels"
                            text: qsTr("Einzeletiketten")
                            checked: true
                        }
                        RadioButton {
                            id: wholeSheets
                            objectName: "wholeSheets"
                            text: qsTr("Ganze Blätter")
                            enabled: dialog.capacity > 1 && dialog.capacity <= 10000
                            onToggled: if (checked) startField.text = "1"
                        }
                        Label { text: qsTr("Menge") }
                        NumericField {
                            id: quantityField
                            objectName: "quantity"
                            Layout.preferredWidth: 100
                            decimals: 0
                            minimumValue: 1
                            maximumValue: wholeSheets.checked ? Math.max(1, Math.floor(10000 / dialog.capacity)) : 10000
                            Accessible.name: qsTr("Menge")
                        }
                        Label {
                            text: qsTr("Kopien je Etikett")
                            ToolTip.text: qsTr("Jedes Etikett wird so oft gleich gedruckt, Zähler zählen erst danach weiter.")
                        }
                        NumericField {
                            id: copiesField
                            objectName: "copies"
                            Layout.preferredWidth: 100
                            decimals: 0
                            minimumValue: 1
                            maximumValue: 1000
                            Accessible.name: qsTr("Kopien je Etikett")
                        }
                        Label {
                            text: qsTr("Etikettensätze")
                            ToolTip.text: qsTr("Der ganze Druckauftrag wird so oft wiederholt.")
                        }
                        NumericField {
                            id: setsField
                            objectName: "sets"
                            Layout.preferredWidth: 100
                            decimals: 0
                            minimumValue: 1
                            maximumValue: 1000
                            Accessible.name: qsTr("Etikettensätze")
                        }
                    }
                }

                GroupBox {
                    title: qsTr("Drehung des Ausdrucks")
                    enabled: !dialog.scanning
                    Layout.fillWidth: true
                    RowLayout {
                        Repeater {
                            model: [0, 90, 180, 270]
                            delegate: RadioButton {
                                required property int modelData
                                text: modelData + "°"
                                checked: dialog.rotationDegrees === modelData
                                onToggled: if (checked) dialog.rotationDegrees = modelData
                            }
                        }
                    }
                }

            }
        }

        // The scanner print: its progress while it runs, afterwards its result.
        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.scanning || dialog.scanStatus.length > 0
            Label {
                objectName: "scanStatus"
                Layout.fillWidth: true
                text: dialog.scanning ? dialog.scanTask.message : dialog.scanStatus
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            ProgressBar {
                Layout.fillWidth: true
                visible: dialog.scanning
                indeterminate: dialog.scanning && dialog.scanTask.total === 0
                from: 0
                to: dialog.scanning ? Math.max(1, dialog.scanTask.total) : 1
                value: dialog.scanning ? dialog.scanTask.completed : 0
            }
        }

        Label {
            objectName: "printError"
            Layout.fillWidth: true
            readonly property string shown: dialog.linkedInputError.length > 0 ? dialog.linkedInputError
                                          : dialog.inputError.length > 0 ? dialog.inputError
                                          : dialog.editor.status
            visible: dialog.linkedInputError.length > 0 || dialog.inputError.length > 0 || dialog.showError
            text: shown
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#9e242b"
        }
    }

    Connections {
        target: dialog.errorRow
        ignoreUnknownSignals: true
        function onValueChanged() { dialog.recheckErrorRow() }
    }

    footer: DialogButtons {
        alignment: Qt.AlignRight
        Button {
            objectName: "printPreview"
            text: qsTr("Vorschau")
            enabled: !dialog.scanning && dialog.linkedInputError.length === 0
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: {
                const map = dialog.options()
                if (map !== null)
                    dialog.previewRequested(map)
            }
        }
        DefaultButton {
            id: printButton
            objectName: "printStart"
            text: qsTr("Drucken")
            enabled: !dialog.scanning && dialog.printerName.length > 0 && dialog.linkedInputError.length === 0
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.startPrinting()
            Keys.onReturnPressed: dialog.startPrinting()
            Keys.onEnterPressed: dialog.startPrinting()
        }
        Button {
            objectName: "printPdf"
            text: qsTr("Druck-PDF speichern…")
            enabled: !dialog.scanning && !dialog.scannerMode && dialog.linkedInputError.length === 0
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.printPdf()
        }
        Button {
            objectName: "printCancel"
            text: dialog.scanning ? qsTr("Druck abbrechen") : qsTr("Abbrechen")
            enabled: !dialog.closeAfterScan
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: {
                if (dialog.scanning) {
                    dialog.closeAfterScan = true
                    dialog.scanTask.cancel()
                } else {
                    dialog.close()
                }
            }
        }
    }

    // The driver values the print overrides; "Treibervorgabe" keeps the driver's.
    Dialog {
        id: driverDialog
        objectName: "driverOptionsDialog"
        title: qsTr("Druckereigenschaften")
        modal: true
        closePolicy: Popup.CloseOnEscape
        anchors.centerIn: parent
        footer: DialogButtons {
            DefaultButton {
                objectName: "driverOptionsOk"
                text: qsTr("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }

        function entries(values, name) {
            const list = [{ text: qsTr("Treibervorgabe"), value: -1 }]
            for (const value of values || [])
                list.push({ text: name(value), value: value })
            return list
        }

        onAboutToShow: {
            for (const box of [resolutionBox, duplexBox, colorBox]) {
                const chosen = dialog.driverOptions[box.optionKey]
                box.currentIndex = Math.max(0, box.indexOfValue(chosen !== undefined ? chosen : -1))
            }
        }
        onAccepted: dialog.driverOptions = { resolution: resolutionBox.currentValue,
                                             duplex: duplexBox.currentValue, color: colorBox.currentValue }

        GridLayout {
            columns: 2
            Label {
                Layout.columnSpan: 2
                text: dialog.printerDetails.name ? dialog.printerDetails.name : qsTr("Drucker nicht verfügbar")
                font.bold: true
            }
            Label { text: qsTr("Auflösung") }
            ComboBox {
                id: resolutionBox
                objectName: "driverResolution"
                readonly property string optionKey: "resolution"
                Layout.preferredWidth: 200
                textRole: "text"
                valueRole: "value"
                model: driverDialog.entries(dialog.printerDetails.resolutions, value => qsTr("%1 dpi").arg(value))
                Accessible.name: qsTr("Auflösung")
            }
            Label { text: qsTr("Duplex") }
            ComboBox {
                id: duplexBox
                objectName: "driverDuplex"
                readonly property string optionKey: "duplex"
                Layout.preferredWidth: 200
                textRole: "text"
                valueRole: "value"
                model: driverDialog.entries(dialog.printerDetails.duplexModes, value => {
                    const names = [qsTr("Einseitig"), qsTr("Automatisch"), qsTr("Lange Kante"), qsTr("Kurze Kante")]
                    return value >= 0 && value < names.length ? names[value] : String(value)
                })
                Accessible.name: qsTr("Duplex")
            }
            Label { text: qsTr("Farbmodus") }
            ComboBox {
                id: colorBox
                objectName: "driverColor"
                readonly property string optionKey: "color"
                Layout.preferredWidth: 200
                textRole: "text"
                valueRole: "value"
                model: driverDialog.entries(dialog.printerDetails.colorModes,
                                            value => value === 0 ? qsTr("Graustufen") : qsTr("Farbe"))
                Accessible.name: qsTr("Farbmodus")
            }
        }
    }

    Component {
        id: valuesDialogComponent
        FileChooser {
            title: qsTr("Werte für die Druckabfrage laden")
            purpose: "values"
            currentFolder: dialog.editor.sourceUrl
            nameFilters: [qsTr("Wertedateien (*.values *.defaults *.txt *.xml)"), qsTr("Alle Dateien (*)")]
            onAccepted: {
                dialog.applyValuesFile(selectedFile)
                destroy()
            }
            onRejected: destroy()
        }
    }
}

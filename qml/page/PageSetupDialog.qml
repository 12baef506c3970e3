// "Etikettenformat": the label's size and sheet grid, page, paper, margins,
// rotation, templates, database print settings, sheet order, background and
// printer. It changes nothing itself: OK hands one page-settings map to the
// caller, which applies it with setPageSettings.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor
    property var settings: ({})
    property string message: ""
    // Template and printer notes report successes too; only errors are red.
    property bool messageIsError: true
    property string linksDraft: ""
    property url backgroundFile
    property bool backgroundRemoved: false
    property var printerInfo: ({})
    property var manualPage: null
    property var limits: ({})
    property var paperSizes: []
    property var printers: [""]
    property int fixedQuantity: 1
    property bool automaticPrint: false
    readonly property bool databaseActive: !!(editor && editor.databaseSettings && editor.databaseSettings.active)
    readonly property string layoutMessage: layoutText()
    // The fields of the tabs, for the derived values below.
    readonly property alias labelWidthField: labelTab.widthField
    readonly property alias labelHeightField: labelTab.heightField
    readonly property alias cornerRadiusField: labelTab.cornerRadiusField
    readonly property alias columnsField: labelTab.columnsField
    readonly property alias rowsField: labelTab.rowsField
    readonly property alias spacingXField: labelTab.spacingXField
    readonly property alias spacingYField: labelTab.spacingYField
    readonly property alias paperList: paperPage.paperList
    readonly property alias rotationList: paperPage.rotationList
    readonly property alias autoPageBox: paperPage.autoPageBox
    readonly property alias pageWidthField: paperPage.pageWidthField
    readonly property alias pageHeightField: paperPage.pageHeightField
    readonly property alias leftField: paperPage.leftField
    readonly property alias topField: paperPage.topField
    readonly property alias rightField: paperPage.rightField
    readonly property alias bottomField: paperPage.bottomField
    readonly property alias databaseModeList: databasePage.modeList
    readonly property alias quantitySpin: databasePage.quantitySpin
    readonly property alias quantityFieldList: databasePage.quantityFieldList
    readonly property alias firstRecordSpin: databasePage.firstRecordSpin
    readonly property alias recordCountSpin: databasePage.recordCountSpin
    readonly property alias settingsInLabelBox: sheetPage.settingsInLabelBox
    readonly property var builtinPapers: [
        {id: 8, name: "A3", width: 297, height: 420},
        {id: 9, name: "A4", width: 210, height: 297},
        {id: 11, name: "A5", width: 148, height: 210},
        {id: 70, name: "A6", width: 105, height: 148},
        {id: 1, name: "Letter", width: 215.9, height: 279.4}
    ]

    signal applyRequested(var values)

    // ---- Numbers ----

    // A locale number without group separators, trailing zeros and a trailing decimal separator.
    function number(value, places) {
        const locale = Qt.locale()
        let written = Number(value).toLocaleString(locale, "f", places)
        if (locale.groupSeparator !== locale.decimalPoint && locale.groupSeparator.length > 0)
            written = written.split(locale.groupSeparator).join("")
        if (places > 0)
            written = written.replace(/0+$/, "")
        if (written.endsWith(locale.decimalPoint))
            written = written.slice(0, -locale.decimalPoint.length)
        return written
    }

    // ---- Derived values (mm) ----

    function currentRotation() {
        const stored = editor && editor.pageSettings ? editor.pageSettings.rotation : 0
        return stored === undefined ? 0 : stored
    }
    function xReversed() { return currentRotation() === 180 || currentRotation() === 270 }
    function yReversed() { return currentRotation() === 90 || currentRotation() === 180 }
    function chosenRotation() { return rotationList.currentIndex * 90 }
    function turn() { return (chosenRotation() - currentRotation() + 360) % 360 }
    function quarterTurn() { return turn() % 180 === 90 }
    function pitchX() { return labelWidthField.numericValue + spacingXField.numericValue }
    function pitchY() { return labelHeightField.numericValue + spacingYField.numericValue }
    function gridWidth() { return labelWidthField.numericValue + (columnsField.numericValue - 1) * pitchX() }
    function gridHeight() { return labelHeightField.numericValue + (rowsField.numericValue - 1) * pitchY() }
    function totalWidth() { return leftField.numericValue + gridWidth() + rightField.numericValue }
    function totalHeight() { return topField.numericValue + gridHeight() + bottomField.numericValue }
    function sheetWidth() { return autoPageBox.checked ? totalWidth() : pageWidthField.numericValue }
    function sheetHeight() { return autoPageBox.checked ? totalHeight() : pageHeightField.numericValue }
    // Width across the feed first.
    function physicalPaper(width, height) {
        return currentRotation() % 180 === 90 ? {width: height, height: width} : {width: width, height: height}
    }
    function samePaper(width, height, otherWidth, otherHeight) {
        const near = (a, b) => Math.abs(a - b) <= 0.05
        return (near(width, otherWidth) && near(height, otherHeight))
                || (near(width, otherHeight) && near(height, otherWidth))
    }

    function inputValid() {
        const fields = [labelWidthField, labelHeightField, cornerRadiusField, columnsField, rowsField, spacingXField,
                        spacingYField, leftField, topField, rightField, bottomField]
        if (!autoPageBox.checked)
            fields.push(pageWidthField, pageHeightField)
        return rotationList.currentIndex >= 0 && fields.every(field => field.acceptableInput)
    }

    function layoutText() {
        if (!inputValid())
            return qsTr("Bitte gültige Seiten- und Etikettenmaße eingeben.")
        const width = sheetWidth()
        const height = sheetHeight()
        if (width > 1250 || height > 1250)
            return qsTr("Die berechnete Seite ist größer als 1250 mm.")
        const physical = physicalPaper(width, height)
        const printWidth = limits.printWidth || 0
        if (printWidth > 0 && physical.width > printWidth + 0.05)
            return qsTr("„%1“ druckt höchstens %2 mm breit, die Seite ist %3 mm breit. Seite schmaler wählen oder die Druckbreite unter „Druckerinfo“ ändern.")
                .arg(limits.printer).arg(number(printWidth, 1)).arg(number(physical.width, 2))
        const mediaLength = limits.mediaLength || 0
        if (mediaLength > 0 && physical.height > mediaLength + 0.5)
            return qsTr("„%1“ nimmt höchstens %2 mm lange Seiten.").arg(limits.printer).arg(number(mediaLength, 1))
        const wide = totalWidth() > width + 0.000001
        const high = totalHeight() > height + 0.000001
        if (wide && high)
            return qsTr("Etiketten samt Rändern sind zu breit und zu hoch.")
        if (wide)
            return qsTr("Etiketten samt Rändern sind zu breit.")
        if (high)
            return qsTr("Etiketten samt Rändern sind zu hoch.")
        return ""
    }

    // "Seite" and "Etikett" below the preview, turned like it.
    function measure(width, height) {
        if (!inputValid())
            return "–"
        const sides = quarterTurn() ? [height, width] : [width, height]
        return number(sides[0], 2) + " × " + number(sides[1], 2) + " mm"
    }
    function sheetMeasure() { return measure(sheetWidth(), sheetHeight()) }
    function labelMeasure() { return measure(labelWidthField.numericValue, labelHeightField.numericValue) }

    // ---- Papers and printers ----

    function chosenPrinter() {
        return printerList.currentIndex > 0 ? printers[printerList.currentIndex] : ""
    }
    function chosenPaper() {
        return paperList.currentIndex >= 0 && paperList.currentIndex < paperSizes.length
                ? paperSizes[paperList.currentIndex] : paperSizes[0]
    }
    function buildPapers(printer) {
        const offered = editor.printerPaperSizes(printer)
        paperSizes = [{id: 0, name: qsTr("Benutzerdefiniert"), width: 0, height: 0}]
                .concat(offered.length > 0 ? offered : builtinPapers)
    }
    function paperIndexFor(id, width, height, custom) {
        const physical = physicalPaper(width, height)
        const fits = paper => samePaper(paper.width, paper.height, physical.width, physical.height)
        if (custom && id === 0)
            return 0
        if (id > 0) {
            for (let i = 1; i < paperSizes.length; ++i) {
                if (paperSizes[i].id === id && fits(paperSizes[i]))
                    return i
            }
        }
        for (let i = 1; i < paperSizes.length; ++i) {
            if (fits(paperSizes[i]))
                return i
        }
        return 0
    }
    function refreshLimits() {
        limits = editor.printerLimits(chosenPrinter())
    }
    function choosePaper(index) {
        paperList.currentIndex = index
        if (index <= 0)
            return
        const paper = paperSizes[index]
        const page = physicalPaper(paper.width, paper.height)
        pageWidthField.setNumericText(page.width)
        pageHeightField.setNumericText(page.height)
        reconcile("")
    }
    function choosePrinter(index) {
        const kept = chosenPaper()
        printerList.currentIndex = index
        buildPapers(chosenPrinter())
        let paperIndex = 0
        if (kept.id !== 0) {
            paperIndex = paperSizes.findIndex((paper, i) => i > 0 && paper.id === kept.id
                                              && samePaper(paper.width, paper.height, kept.width, kept.height))
            if (paperIndex < 0)
                paperIndex = Math.max(0, paperSizes.findIndex((paper, i) => i > 0
                                      && samePaper(paper.width, paper.height, kept.width, kept.height)))
        }
        paperList.currentIndex = paperIndex
        refreshLimits()
    }

    // ---- Margins ----

    // The margin opposite the edited one takes up what the page leaves over.
    function reconcile(edited) {
        if (autoPageBox.checked)
            return
        if (pageWidthField.acceptableInput && labelWidthField.acceptableInput && columnsField.acceptableInput
                && spacingXField.acceptableInput) {
            if (edited === "right")
                leftField.setNumericText(Math.max(0, pageWidthField.numericValue - gridWidth() - rightField.numericValue))
            else
                rightField.setNumericText(Math.max(0, pageWidthField.numericValue - gridWidth() - leftField.numericValue))
        }
        if (pageHeightField.acceptableInput && labelHeightField.acceptableInput && rowsField.acceptableInput
                && spacingYField.acceptableInput) {
            if (edited === "bottom")
                topField.setNumericText(Math.max(0, pageHeightField.numericValue - gridHeight() - bottomField.numericValue))
            else
                bottomField.setNumericText(Math.max(0, pageHeightField.numericValue - gridHeight() - topField.numericValue))
        }
    }
    function fieldEdited(edited) {
        if (edited === "page")
            paperList.currentIndex = 0
        Qt.callLater(reconcile, edited)
    }

    // Ticked, the page takes the size of the labels themselves: the margins
    // that filled the old page go to 0. Unticked without an edit in between,
    // the page and its margins come back.
    function setAutomaticPage(automatic) {
        autoPageBox.checked = automatic
        const margins = [leftField, topField, rightField, bottomField]
        if (automatic) {
            manualPage = {paper: paperList.currentIndex, width: pageWidthField.text, height: pageHeightField.text,
                          margins: margins.map(field => field.text)}
            for (const field of margins)
                field.setNumericText(0)
            manualPage.totalWidth = totalWidth()
            manualPage.totalHeight = totalHeight()
            return
        }
        if (manualPage && Math.abs(manualPage.totalWidth - totalWidth()) <= 0.005
                && Math.abs(manualPage.totalHeight - totalHeight()) <= 0.005) {
            pageWidthField.text = manualPage.width
            pageHeightField.text = manualPage.height
            paperList.currentIndex = manualPage.paper
            margins.forEach((field, i) => field.text = manualPage.margins[i])
        } else {
            pageWidthField.setNumericText(totalWidth())
            pageHeightField.setNumericText(totalHeight())
            paperList.currentIndex = paperIndexFor(0, totalWidth(), totalHeight(), false)
        }
        reconcile("")
    }

    // ---- Loading and the map ----

    function load(values) {
        templates.refresh("")
        loadFormat(values)
        const print = editor.printSettings
        databaseModeList.currentIndex = Math.max(0, Math.min(3, print.databasePrintMode || 0))
        const quantity = String(print.quantityField === undefined ? "" : print.quantityField).trim()
        const count = parseInt(quantity, 10)
        fixedQuantity = quantity === "0" ? 0 : (String(count) === quantity && count > 0 ? count : 1)
        quantitySpin.value = fixedQuantity
        quantityFieldList.editText = databaseModeList.currentIndex === 2 ? quantity : ""
        firstRecordSpin.value = print.firstRecord > 0 ? print.firstRecord : 1
        recordCountSpin.value = print.recordCount > 0 ? print.recordCount : 0
        automaticPrint = !!print.automaticDatabasePrint
        linksDraft = print.linkedLabels || ""
        sheetPage.load(values)
        backgroundFile = ""
        backgroundRemoved = false
        settingsInLabelBox.checked = !!values.printerSettingsInLabel
        sheetPage.featurePanel.reload()
        tabs.currentIndex = 2
        message = ""
    }

    function loadFormat(values) {
        settings = Object.assign({}, settings, values)
        const columns = values.columns || 1
        const rows = values.rows || 1
        labelWidthField.setNumericText(values.labelWidth)
        labelHeightField.setNumericText(values.labelHeight)
        pageWidthField.setNumericText(values.pageWidth)
        pageHeightField.setNumericText(values.pageHeight)
        columnsField.setNumericText(columns)
        rowsField.setNumericText(rows)
        spacingXField.setNumericText(values.spacingX || 0)
        spacingYField.setNumericText(values.spacingY || 0)
        cornerRadiusField.setNumericText(values.cornerRadius || 0)
        const reversedX = xReversed()
        const reversedY = yReversed()
        const left = Math.max(0, values.firstX - (reversedX ? (columns - 1) * (values.labelWidth + values.spacingX) : 0))
        const top = Math.max(0, values.firstY - (reversedY ? (rows - 1) * (values.labelHeight + values.spacingY) : 0))
        leftField.setNumericText(left)
        topField.setNumericText(top)
        rightField.setNumericText(Math.max(0, values.pageWidth - gridWidth() - left))
        bottomField.setNumericText(Math.max(0, values.pageHeight - gridHeight() - top))

        const printer = values.printerName || ""
        const installed = editor.printerNames()
        printers = [""].concat(installed).concat(printer.length > 0 && installed.indexOf(printer) < 0 ? [printer] : [])
        printerList.currentIndex = Math.max(0, printers.indexOf(printer))
        buildPapers(printer)
        paperList.currentIndex = paperIndexFor(values.paperId || 0, values.pageWidth, values.pageHeight,
                                               !!values.customPaper)
        rotationList.currentIndex = [0, 90, 180, 270].indexOf(values.rotation || 0)
        autoPageBox.checked = !!values.autoPageSize
        manualPage = null
        templates.loadNames(values.formatName || "", values.formatNotes || "")
        refreshLimits()
    }

    function formatValues() {
        const left = leftField.numericValue
        const top = topField.numericValue
        const custom = !autoPageBox.checked && paperList.currentIndex === 0
        return {
            labelWidth: labelWidthField.numericValue,
            labelHeight: labelHeightField.numericValue,
            pageWidth: sheetWidth(),
            pageHeight: sheetHeight(),
            columns: columnsField.numericValue,
            rows: rowsField.numericValue,
            spacingX: spacingXField.numericValue,
            spacingY: spacingYField.numericValue,
            firstX: left + (xReversed() ? gridWidth() - labelWidthField.numericValue : 0),
            firstY: top + (yReversed() ? gridHeight() - labelHeightField.numericValue : 0),
            marginRight: xReversed() ? left : rightField.numericValue,
            marginBottom: yReversed() ? top : bottomField.numericValue,
            cornerRadius: cornerRadiusField.numericValue,
            autoPageSize: autoPageBox.checked,
            rotation: chosenRotation(),
            paperId: autoPageBox.checked ? 0 : chosenPaper().id,
            customPaper: custom,
            formatName: templates.name().trim(),
            formatNotes: templates.notes(),
            printerName: chosenPrinter()
        }
    }

    function allValues() {
        const values = formatValues()
        values.linkedLabels = linksDraft
        Object.assign(values, sheetPage.values())
        if (backgroundFile.toString().length > 0)
            values.background = backgroundFile
        else if (backgroundRemoved)
            values.background = ""
        values.printerSettingsInLabel = settingsInLabelBox.checked
        if (databaseActive) {
            const mode = databaseModeList.currentIndex
            values.databasePrintMode = mode
            values.quantityField = mode === 1 ? String(quantitySpin.value) : quantityFieldList.editText
            values.firstRecord = firstRecordSpin.value
            values.recordCount = recordCountSpin.value
            values.automaticDatabasePrint = automaticPrint
        }
        return values
    }

    function presentError(text) {
        message = text
        messageIsError = true
    }

    // The view's last status, in red only when it is an error.
    function report() {
        message = editor.status
        messageIsError = editor.error
    }

    // "Drucker…": the driver's own settings; a paper it reports becomes the page.
    function editPrinter() {
        const physical = physicalPaper(sheetWidth(), sheetHeight())
        const result = editor.editPrinterSettings(chosenPrinter(), {width: physical.width, height: physical.height,
                                                                    paperId: chosenPaper().id})
        report()
        if (!result.accepted || autoPageBox.checked || !(result.paperWidth > 0))
            return
        if (samePaper(result.paperWidth, result.paperHeight, physical.width, physical.height))
            return
        const index = paperSizes.findIndex((paper, i) => i > 0 && paper.id === result.paperId
                                           && samePaper(paper.width, paper.height, result.paperWidth, result.paperHeight))
        if (index > 0) {
            choosePaper(index)
            return
        }
        paperList.currentIndex = 0
        const page = physicalPaper(result.paperWidth, result.paperHeight)
        pageWidthField.setNumericText(page.width)
        pageHeightField.setNumericText(page.height)
        reconcile("")
    }

    title: qsTr("Etikettenformat")
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(690, (parent ? parent.width : 714) - 24)
    padding: 12
    anchors.centerIn: parent

    onApplied: {
        if (layoutMessage.length === 0)
            applyRequested(allValues())
    }
    // It opens on "Seite", ready for the paper.
    onOpened: paperPage.focusFirst()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        // A disabled tab takes no hover: where the pointer is comes from here.
        HoverHandler { id: tabHover }

        TabBar {
            id: tabs
            objectName: "pageSetupTabs"
            Layout.fillWidth: true

            DialogTab { text: qsTr("Vorlagen"); objectName: "tabTemplates"; width: implicitWidth }
            DialogTab { text: qsTr("Etikett"); objectName: "tabLabel"; width: implicitWidth }
            DialogTab { text: qsTr("Seite"); objectName: "tabPage"; width: implicitWidth }
            DialogTab {
                id: databaseTab
                text: qsTr("Datenbank")
                objectName: "tabDatabase"
                width: implicitWidth
                enabled: dialog.databaseActive
                ToolTip.text: qsTr("Erst verfügbar, wenn das Etikett eine Datenbankverbindung hat (Datenbank › Verbindung definieren…).")
                ToolTip.visible: !enabled && tabHover.hovered
                                 && contains(mapFromItem(null, tabHover.point.scenePosition))
                ToolTip.delay: 500
            }
            DialogTab { text: qsTr("Etikettengruppe"); objectName: "tabLinks"; width: implicitWidth }
            DialogTab { text: qsTr("Druck"); objectName: "tabPrint"; width: implicitWidth }
        }

        Frame {
            Layout.fillWidth: true
            padding: 10

            RowLayout {
                anchors.fill: parent
                spacing: 12

                StackLayout {
                    currentIndex: tabs.currentIndex
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop

                    PageSetupTemplates {
                        id: templates
                        editor: dialog.editor
                        page: dialog
                    }
                    PageSetupLabel {
                        id: labelTab
                        page: dialog
                    }
                    PageSetupPaper {
                        id: paperPage
                        page: dialog
                    }
                    PageSetupDatabase {
                        id: databasePage
                        page: dialog
                    }
                    ColumnLayout {
                        spacing: 8

                        Label {
                            text: qsTr("Verknüpfte Etiketten")
                            font.bold: true
                        }
                        Label {
                            objectName: "linksDraftText"
                            text: dialog.linksDraft.length > 0 ? dialog.linksDraft : qsTr("Keine verknüpften Etiketten")
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        Button {
                            objectName: "editLinkedLabels"
                            text: qsTr("Etikettengruppe bearbeiten…")
                            onClicked: {
                                linkedLabelsDialog.load(dialog.linksDraft)
                                linkedLabelsDialog.open()
                            }
                        }
                    }
                    // The driver features make this tab the longest: it scrolls
                    // within the height the measures tabs need.
                    ScrollView {
                        id: sheetScroll
                        implicitHeight: Math.min(sheetPage.implicitHeight,
                                                 Math.max(labelTab.implicitHeight, paperPage.implicitHeight))
                        contentWidth: availableWidth
                        clip: true

                        PageSetupSheet {
                            id: sheetPage
                            page: dialog
                            width: sheetScroll.availableWidth - 14
                        }
                    }
                }

                ColumnLayout {
                    visible: tabs.currentIndex < 3
                    spacing: 4
                    Layout.preferredWidth: 220
                    Layout.maximumWidth: 250
                    Layout.alignment: Qt.AlignTop

                    Label {
                        text: qsTr("Vorschau")
                        font.bold: true
                    }
                    PageSetupPreview {
                        objectName: "pageSetupPreview"
                        valid: dialog.inputValid()
                        sheetWidth: dialog.sheetWidth()
                        sheetHeight: dialog.sheetHeight()
                        totalWidth: dialog.totalWidth()
                        totalHeight: dialog.totalHeight()
                        marginLeft: leftField.numericValue
                        marginTop: topField.numericValue
                        labelWidth: labelWidthField.numericValue
                        labelHeight: labelHeightField.numericValue
                        pitchX: dialog.pitchX()
                        pitchY: dialog.pitchY()
                        columns: columnsField.numericValue
                        rows: rowsField.numericValue
                        cornerRadius: cornerRadiusField.numericValue
                        turn: dialog.turn()
                        Layout.fillWidth: true
                        Layout.preferredHeight: 216
                        Layout.minimumHeight: 216
                    }
                    Label {
                        objectName: "previewSheet"
                        text: qsTr("Seite") + ": " + dialog.sheetMeasure()
                    }
                    Label {
                        objectName: "previewLabel"
                        text: qsTr("Etikett") + ": " + dialog.labelMeasure()
                    }
                }
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Label {
                text: qsTr("Drucker")
            }
            ComboBox {
                id: printerList
                objectName: "printerList"
                model: dialog.printers
                displayText: currentIndex <= 0 ? qsTr("System-Standarddrucker") : currentText
                Layout.fillWidth: true
                Accessible.name: qsTr("Drucker")
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    width: ListView.view ? ListView.view.width : implicitWidth
                    text: index === 0 ? qsTr("System-Standarddrucker") : modelData
                    highlighted: printerList.highlightedIndex === index
                }
                onActivated: (index) => dialog.choosePrinter(index)
            }
            Button {
                objectName: "printerInfoButton"
                text: qsTr("Druckerinfo")
                onClicked: {
                    const physical = dialog.physicalPaper(dialog.sheetWidth(), dialog.sheetHeight())
                    printerInfoDialog.printer = dialog.chosenPrinter()
                    printerInfoDialog.page = dialog.inputValid() ? {width: physical.width, height: physical.height} : {}
                    printerInfoDialog.open()
                }
            }
            Button {
                objectName: "printerSettingsButton"
                text: qsTr("Drucker…")
                enabled: !!dialog.editor && dialog.editor.printerSettingsAvailable(dialog.chosenPrinter())
                onClicked: dialog.editPrinter()
            }
        }

        Label {
            objectName: "pageSetupMessage"
            text: dialog.layoutMessage.length > 0 ? dialog.layoutMessage : dialog.message
            visible: text.length > 0
            color: dialog.layoutMessage.length > 0 || dialog.messageIsError ? "#9e242b" : palette.windowText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "pageSetupOk"
            text: qsTr("OK")
            enabled: dialog.layoutMessage.length === 0
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
        Button {
            objectName: "pageSetupCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    // The edited list becomes the draft; OK applies it with the rest.
    LinkedLabelsDialog {
        id: linkedLabelsDialog
        parent: dialog.parent
        editor: dialog.editor
        draftOnly: true
        onDraftAccepted: links => dialog.linksDraft = links
    }

    PageSetupPrinterInfo {
        id: printerInfoDialog
        parent: dialog.parent
        editor: dialog.editor
        onDetailsChanged: dialog.printerInfo = details
        onPrintWidthSet: dialog.refreshLimits()
    }
}

// The main window: its state and the functions its commands call. What it
// shows is in main/: MainLayout (tool bars, workspace of label windows, side
// panels, record and status bar), LabelWindow (one label with its canvas and
// inspector), the menus, actions and dialogs, and its ProgramPalette. A
// hidden LabelView (emptyView) answers the program-wide calls.
//
// objectNames the tests drive: emptyView, workspace, workspaceEmpty,
// documentTabs, documentTab, restoreWorkspaceButton, inspectorHost,
// objectList, recordBar, recordText, previousRecord, nextRecord,
// savedValues, statusBar, statusText, cursorText, selectionText, sizeText,
// zoomOut, zoomIn, zoomSlider, zoomText, messageDialog, messageText,
// startupTimer; per label window documentWindow (titleBar, minimizeButton,
// maximizeButton, closeButton, resizeGrip), labelCanvas (viewport,
// labelView, horizontalRuler, verticalRuler, rulerCorner, placementArea,
// panArea) and objectInspector (selectionName, inspectorX, inspectorY,
// inspectorWidth, inspectorHeight, freeAngle, inspectorRotation,
// inspectorSettings, inspectorGroupX, inspectorGroupY, inspectorPageSetup).
// The commands are the actions of MainActions and ObjectActions (properties
// `actions` and `objectActions`), shown by the menu bar, the tool bars
// (toolNew, toolAlign0…, toolSelect…) and the canvas context menu; the
// dialogs they open are in MainDialogs (property `dialogs`).
// Dialogs of the file commands: pageSetupDialog, newLabelWizard (wizardPrinter,
// wizardRoll, wizardSheet, wizardLabelWidth, wizardLabelHeight, wizardPaper,
// wizardColumns, wizardRows, wizardSummary, wizardMessage, wizardBack,
// wizardNext, wizardCancel), pdfImportDialog, pdfImportProgress (pdfImportBusy,
// pdfImportAbort), unsavedDialog (unsavedText,
// unsavedSave, unsavedDiscard, unsavedCancel), runningPrintsDialog
// (finishPrintsAndQuit, cancelPrintsAndQuit, keepWorking) and the file
// choosers openFileDialog, importFileDialog, pdfFileDialog, graphicFileDialog;
// saving and exporting show the editor's save dialog (a QFileDialog).
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import MarvolectVyx
import "controls"
import "main"
import "page"
import "print"

ApplicationWindow {
    id: window

    property var startFiles: []
    property string operationError: ""
    property var program: ({ editingLocked: false, savingLocked: false, startupEnabled: false, startupFile: "" })
    property bool startupFilePresent: false
    property bool startupFileMissing: false
    property bool startupReady: false
    property bool startupDocumentsOpened: false
    property string hoverHint: ""
    property string language: emptyView.language()
    property var displaySettings: ({ rulers: true, formatFrames: true, standardToolbar: true, objectToolbar: true,
                                     properties: true, objectList: false })
    property bool highContrast: false
    // Dialogs that block the document commands while visible, with their help
    // topics ({dialog, topic}); the dialogs of the window register here.
    property var modalDialogs: []
    // Print tasks shown as progress panels, in the order they started; a
    // task stays until its panel is dismissed or the print dialog releases it.
    property var printTasks: []
    readonly property var printTaskTitles: new Map()
    // Set while the program waits for the running prints before it closes.
    property bool quitAfterPrinting: false

    // The label windows and the one in front (Workspace), the label files
    // with closing and quitting (FileFlow) and PDF import (PdfImportFlow);
    // their state as the window's own for the views and tests.
    readonly property alias labelWindows: labelWindows
    readonly property alias files: fileFlow
    readonly property alias pdfImport: pdfImportFlow
    property alias documents: labelWindows.documents
    property alias activeDocument: labelWindows.activeDocument
    property alias workspaceMaximized: labelWindows.maximized
    property alias nextStackOrder: labelWindows.nextStackOrder
    readonly property alias documentModel: labelWindows.documentModel
    property alias pendingOperation: fileFlow.pendingOperation
    property alias pendingDocument: fileFlow.pendingDocument
    property alias saveTarget: fileFlow.saveTarget
    property alias closingApproved: fileFlow.closingApproved
    property alias newDocumentPending: fileFlow.newDocumentPending
    readonly property var view: activeDocument ? activeDocument.editor : emptyView
    readonly property var propertiesPanel: activeDocument ? activeDocument.inspector : null
    readonly property bool documentCommandsBlocked: !startupReady || fileFlow.busy
        || messageDialog.visible || modalDialogs.some((entry) => entry.dialog.visible)
    readonly property bool hasActivePrintTasks: printTasks.some((task) => task.running)
    readonly property bool editingText: activeFocusItem instanceof TextInput || activeFocusItem instanceof TextEdit
    readonly property var zoomLevels: [
        { name: qsTr("Seite einpassen"), value: 0 }, { name: "30 %", value: 30 }, { name: "50 %", value: 50 },
        { name: "75 %", value: 75 }, { name: "100 %", value: 100 }, { name: "150 %", value: 150 },
        { name: "200 %", value: 200 }, { name: "250 %", value: 250 }, { name: "300 %", value: 300 },
        { name: "350 %", value: 350 }, { name: "400 %", value: 400 }]
    readonly property var pageSettings: view.documentOpen ? view.pageSettings : ({})
    readonly property string labelSize: view.documentOpen ? formatSize(pageSettings.labelWidth, pageSettings.labelHeight) : ""
    readonly property string pageSize: view.documentOpen ? formatSize(pageSettings.pageWidth, pageSettings.pageHeight) : ""

    readonly property color ink: highContrast ? colors.system.windowText : colors.ink
    readonly property color muted: highContrast ? colors.system.windowText : "#4a5a69"
    readonly property color workspaceColor: highContrast ? colors.system.mid : "#e8eef6"
    // The commands of menus, tool bars and context menus, and the dialogs they open.
    readonly property alias actions: mainActions
    readonly property alias objectActions: objectCommands
    readonly property alias dialogs: mainDialogs
    // The hidden view of the program-wide calls, and where the label windows
    // and their property panels are placed.
    readonly property alias programView: emptyView
    readonly property alias workspace: layout.workspace
    readonly property alias inspectorHost: layout.inspectorHost

    signal objectPropertiesRequested(var document, bool newObject)
    signal pageSetupRequested(var document)
    signal objectMenuRequested(var document, point position)

    title: (activeDocument ? activeDocument.title + (activeDocument.dirty ? " *" : "") + " \u2014 " : "")
           + qsTr("Marvolect Vyx – Qt")
    width: 1320
    height: 820
    minimumWidth: 840
    minimumHeight: 500
    visible: true
    font.pixelSize: 13
    palette: ProgramPalette {
        id: colors
        highContrast: window.highContrast
    }

    LabelView {
        id: emptyView
        objectName: "emptyView"
        visible: false
    }

    function symbol(name) {
        return "image://menusymbols/" + name
    }

    function formatSize(width, height) {
        return WindowLayout.formatNumber(width, 1, true) + " \u00D7 " + WindowLayout.formatNumber(height, 1, true)
            + qsTr(" mm")
    }

    // The names of the object kinds (text, barcode, graphic, shape, formatting
    // frame) and of any other: properties, so that bindings reading them
    // follow a language switch.
    readonly property var kindNames: [qsTr("Text"), qsTr("Barcode"), qsTr("Grafik"), qsTr("Zeichenobjekt"),
                                      qsTr("Formatierungsrahmen")]
    readonly property string otherKindName: qsTr("Objekt")

    function kindName(kind) {
        return kind >= 0 && kind < kindNames.length ? kindNames[kind] : otherKindName
    }

    // Every failure passes here, so the same text twice is shown twice.
    function reportError(text) {
        operationError = text
        if (text.length > 0 && startupReady)
            showMessage(text)
    }

    function showMessage(text) {
        messageDialog.show(text)
    }

    function applyDisplaySettings(values) {
        const merged = Object.assign({}, displaySettings, values)
        displaySettings = merged
        emptyView.saveDisplayPreferences(merged)
    }

    function applyProgramSettings(values) {
        if (values.startupEnabled !== program.startupEnabled || String(values.startupFile) !== String(program.startupFile)) {
            startupFilePresent = false
            startupFileMissing = false
        }
        program = values
    }

    function setLanguage(code) {
        emptyView.setLanguage(code)
        language = emptyView.language()
        for (const document of documents)
            document.editor.retranslate()
    }

    function setZoom(index) {
        if (activeDocument)
            activeDocument.setZoom(index)
    }

    function openHelp() {
        const error = view.openProgramHelp(helpTopic())
        if (error.length > 0)
            reportError(error)
    }

    function helpTopic() {
        for (const entry of modalDialogs) {
            if (entry.dialog.visible)
                return typeof entry.topic === "function" ? entry.topic() : entry.topic
        }
        return ""
    }

    // The calls of the window's units that menus, scripts and tests reach
    // through the window.
    function activateDocument(document) { return labelWindows.activateDocument(document) }
    function removeDocument(document) { labelWindows.removeDocument(document) }
    function switchDocument(step) { labelWindows.switchDocument(step) }
    function arrangeDocuments(mode) { labelWindows.arrangeDocuments(mode) }
    function arrangeIcons() { labelWindows.arrangeIcons() }
    function minimizeDocument(document) { labelWindows.minimizeDocument(document) }
    function makeDocument(url, importOnly) { return fileFlow.makeDocument(url, importOnly) }
    function openEtikett(url) { return fileFlow.openEtikett(url) }
    function importEtikett(url) { return fileFlow.importEtikett(url) }
    function newEtikett() { return fileFlow.newEtikett() }
    function newEtikettWizard() { return fileFlow.newEtikettWizard() }
    function saveEtikett(document) { return fileFlow.saveEtikett(document) }
    function saveTo(document, url) { return fileFlow.saveTo(document, url) }
    function requestDocumentClose(document) { fileFlow.requestDocumentClose(document) }
    function showOpenDialog() { return fileFlow.showOpenDialog() }
    function showPdfExportDialog() { return fileFlow.showPdfExportDialog() }
    function showGraphicExportDialog() { return fileFlow.showGraphicExportDialog() }
    function choosePdfPage(url) { return pdfImportFlow.choosePdfPage(url) }

    function finishPrintingAndQuit(cancel) {
        if (cancel) {
            for (const task of printTasks)
                task.cancel()
        }
        quitAfterPrinting = true
        runningPrintsDialog.close()
        if (!hasActivePrintTasks)
            closeLater()
    }

    function closeWindow() {
        close()
    }

    // One close however many flows ask for it in the same turn.
    function closeLater() {
        Qt.callLater(closeWindow)
    }

    // Stays waiting to quit until the window is gone, so that nothing
    // finishing in the same turn (a waiting print request) starts anew.
    onHasActivePrintTasksChanged: {
        if (!hasActivePrintTasks && quitAfterPrinting)
            closeLater()
    }

    onClosing: (close) => {
        if (!fileFlow.approveClose()) {
            close.accepted = false
            return
        }
        if (hasActivePrintTasks) {
            close.accepted = false
            if (!quitAfterPrinting)
                runningPrintsDialog.open()
            return
        }
        quitAfterPrinting = false
        // Only a close that really happens stores where the window was.
        emptyView.saveWindowGeometry({ x: x, y: y, width: width, height: height,
                                       maximized: visibility === Window.Maximized })
    }

    RunningPrintsDialog {
        id: runningPrintsDialog
        objectName: "runningPrintsDialog"
        onQuitRequested: (cancel) => window.finishPrintingAndQuit(cancel)
        onRejected: window.closingApproved = false
        Component.onCompleted: window.modalDialogs = window.modalDialogs.concat([{ dialog: this, topic: "" }])
    }

    function openStartupDocuments() {
        if (startupDocumentsOpened)
            return
        startupDocumentsOpened = true
        startupReady = true
        if (startFiles.length > 0)
            fileFlow.openEtiketten(startFiles)
    }

    function checkStartupFile() {
        if (!program.startupEnabled || startFiles.length > 0)
            return
        if (!emptyView.startupFileExists(program.startupFile)) {
            startupFilePresent = false
            startupFileMissing = true
            return
        }
        if (startupFilePresent || documentCommandsBlocked)
            return
        const document = startupFileMissing ? labelWindows.documentUsing(program.startupFile) : null
        startupFilePresent = true
        startupFileMissing = false
        if (!document) {
            fileFlow.openEtikett(program.startupFile)
        } else if (document.dirty) {
            activateDocument(document)
            reportError(qsTr("Das Startetikett wurde neu angelegt. Dieses Fenster enthält ungespeicherte Änderungen."))
        } else if (document.editor.openDocument(program.startupFile)) {
            activateDocument(document)
        } else {
            reportError(document.editor.status)
        }
    }

    function canvasContext(document, point) {
        if (program.editingLocked || document !== activeDocument || !document.inspector.commitEdits())
            return
        if (!document.editor.selectionContainsPoint(point.x, point.y))
            document.editor.selectedIndex = -1
        objectMenuRequested(document, point)
    }

    function canvasEdit(document, point) {
        if (!document.inspector.commitEdits())
            return
        document.editor.selectAt(point.x, point.y)
        // A double click on a grouped object edits that object.
        if (document.editor.selectedCount > 1)
            document.editor.selectGroupMemberAt(point.x, point.y)
        if (document.editor.selectedCount === 0)
            pageSetupRequested(document)
        else
            objectPropertiesRequested(document, false)
    }

    // The object properties dialog, only for one selected object whose
    // panel edits could be committed; `creating` right after placing it.
    function showObjectProperties(creating) {
        if (program.editingLocked || view.selectedCount !== 1 || !panelCommitted())
            return false
        return mainDialogs.openObjectProperties(creating)
    }

    // The property panel's edits first; false leaves the command undone.
    function panelCommitted() {
        return !propertiesPanel || propertiesPanel.commitEdits()
    }

    // A shortcut that a focused text field keeps for itself.
    function outsideText(key) {
        return editingText ? "" : key
    }

    function withDatabaseLogin(action) {
        mainDialogs.withDatabaseLogin(action)
    }

    // A view option of every label window's view; each setter stores it too.
    function setGridOption(option, value) {
        const views = documents.length > 0 ? documents.map((document) => document.editor) : [emptyView]
        for (const target of views)
            target[option] = value
    }

    // ---- Printing: the print dialog (after the running print of the same
    // label when there is one), all records at once, the print tasks with
    // their progress panels, and the print preview.

    // The preview's "PDF exportieren…": the PDF export dialog of the active label.
    signal pdfExportRequested()
    onPdfExportRequested: showPdfExportDialog()

    function openPrint(withRecords, withLinks, recordNumbers) {
        if (!activeDocument || quitAfterPrinting || !panelCommitted())
            return false
        const numbers = recordNumbers ? recordNumbers : []
        if (view.printing)
            printWaitDialog.wait(activeDocument, withRecords === true, withLinks === true, numbers)
        else {
            printDialog.load(withRecords === true, withLinks === true, numbers)
            printDialog.open()
        }
        return true
    }

    // Only while the requesting label is still the one in front.
    function printAfterWaiting(request) {
        if (request && request.document === activeDocument && !quitAfterPrinting)
            openPrint(request.withRecords, request.withLinks, request.recordNumbers)
    }

    // Every record once, from the start of the sheet, on the label's own
    // printer when it is installed, else on the default printer.
    function printRecordsDirectly() {
        if (!activeDocument || quitAfterPrinting || !panelCommitted())
            return false
        if (view.printing)
            return openPrint(true, false)
        const stored = String(view.pageSettings.printerName || "")
        const printer = stored.length > 0 && view.printerNames().indexOf(stored) >= 0 ? stored : view.defaultPrinterName()
        if (printer.length === 0) {
            reportError(qsTr("Kein Drucker verfügbar."))
            return false
        }
        const task = view.startPrint(printer, {
            quantity: 1, startSlot: 1, firstRecord: 0, recordCount: -1, recordNumbers: [], useDatabase: true,
            includeLinkedLabels: false, rotation: 0, driverResolution: -1, driverDuplex: -1, driverColor: -1,
            inputValues: {}, linkedInputValues: {}, linkedQuantities: {}
        })
        if (!task) {
            reportError(view.status)
            return false
        }
        addPrintTask(task)
        return true
    }

    // A task's panel names the label as its tab does ("NONAME 1"), not by
    // the file name the label would get.
    function addPrintTask(task) {
        if (activeDocument)
            printTaskTitles.set(task, activeDocument.title)
        printTasks = printTasks.concat([task])
    }

    function printTaskTitle(task) {
        return printTaskTitles.has(task) ? printTaskTitles.get(task) : task.title
    }

    function dismissPrintTask(task) {
        printTaskTitles.delete(task)
        printTasks = printTasks.filter((entry) => entry !== task)
        task.dismiss()
    }

    // The pages of a job prepared with the print dialog's options.
    function previewPrint(options) {
        const editor = view
        const pages = editor.preparePrintPreview(options)
        if (pages > 0)
            printPreviewDialog.showJob(editor, pages)
        else
            printDialog.showError = true
    }

    // The open label as it prints (the preview action).
    function openLabelPreview() {
        if (!activeDocument || !panelCommitted())
            return false
        const url = view.printPreviewImage()
        if (String(url).length === 0)
            return false
        printPreviewDialog.showLabel(url)
        return true
    }

    PrintJobDialog {
        id: printDialog
        editor: window.view
        onPrintStarted: (task) => window.addPrintTask(task)
        onScanTaskReleased: (task) => window.dismissPrintTask(task)
        onPreviewRequested: (options) => window.previewPrint(options)
        Component.onCompleted: window.modalDialogs = window.modalDialogs.concat([{ dialog: printDialog, topic: "druck" }])
    }

    PrintWaitDialog {
        id: printWaitDialog
        width: Math.min(560, window.width - 24)
        onPrintFinished: (request) => window.printAfterWaiting(request)
        Component.onCompleted: window.modalDialogs = window.modalDialogs.concat([{ dialog: printWaitDialog, topic: "" }])
    }

    PrintPreviewDialog {
        id: printPreviewDialog
        width: Math.min(880, window.width - 40)
        height: Math.min(690, window.height - 52)
        documentTitle: window.activeDocument ? window.activeDocument.title : ""
        onPrintRequested: window.openPrint(false, false)
        onPdfExportRequested: window.pdfExportRequested()
        Component.onCompleted: window.modalDialogs = window.modalDialogs.concat([{ dialog: printPreviewDialog, topic: "druck" }])
    }

    PrintProgressColumn {
        z: 50
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        width: Math.min(350, window.width - 24)
        tasks: window.printTasks
        titleOf: (task) => window.printTaskTitle(task)
        onDismissed: (task) => window.dismissPrintTask(task)
    }

    onActiveChanged: if (active) highContrast = emptyView.highContrast()

    // A later success of the label in front replaces a window error in the
    // status bar.
    Connections {
        target: window.view
        function onStatusChanged() {
            if (!window.view.error)
                window.operationError = ""
        }
    }
    onObjectPropertiesRequested: (document, newObject) => showObjectProperties(newObject)
    onPageSetupRequested: (document) => fileFlow.openPageSetup()
    onObjectMenuRequested: (document, position) => canvasMenu.openAt(document, position)

    menuBar: MainMenuBar {
        main: window
        actions: mainActions
        objectActions: objectCommands
    }

    MainActions {
        id: mainActions
        main: window
        dialogs: mainDialogs
    }

    ObjectActions {
        id: objectCommands
        main: window
        dialogs: mainDialogs
    }

    Component.onCompleted: {
        highContrast = emptyView.highContrast()
        const geometry = WindowLayout.restoredGeometry(emptyView.windowGeometry(), Screen.desktopAvailableWidth,
                                                       Screen.desktopAvailableHeight)
        if (geometry.restored) {
            x = geometry.x
            y = geometry.y
            width = geometry.width
            height = geometry.height
            if (geometry.maximized)
                Qt.callLater(window.showMaximized)
        }
        displaySettings = Object.assign({}, displaySettings, emptyView.displayPreferences())
        program = emptyView.programPreferences()
        openStartupDocuments()
    }

    Timer {
        id: startupTimer
        objectName: "startupTimer"
        interval: 3000
        repeat: true
        running: window.startupReady && window.program.startupEnabled && window.startFiles.length === 0
        onTriggered: window.checkStartupFile()
    }

    Shortcut {
        sequences: [StandardKey.HelpContents]
        context: Qt.ApplicationShortcut
        autoRepeat: false
        onActivated: window.openHelp()
    }

    Shortcut {
        sequence: "Ctrl+H"
        context: Qt.ApplicationShortcut
        enabled: !window.editingText
        onActivated: window.openHelp()
    }

    Workspace {
        id: labelWindows
        main: window
        container: layout.workspace
    }

    FileFlow {
        id: fileFlow
        main: window
        workspace: labelWindows
        programView: emptyView
    }

    PdfImportFlow {
        id: pdfImportFlow
        main: window
        workspace: labelWindows
        programView: emptyView
    }

    MainLayout {
        id: layout
        anchors.fill: parent
        main: window
    }

    MainDialogs {
        id: mainDialogs
        main: window
    }

    CanvasContextMenu {
        id: canvasMenu
        actions: mainActions
        objectActions: objectCommands
    }

    MessageDialog {
        id: messageDialog
        objectName: "messageDialog"
    }

    // The right-click menu of every text field of the window and its dialogs.
    TextContextMenu {
        id: textMenu
        objectName: "textContextMenu"
    }
    TextMenuFilter {
        window: window
        menu: textMenu
    }
}

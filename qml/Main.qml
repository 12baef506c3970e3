// The main window and its parts. What it shows is in main/: MainLayout (tool
// bars, workspace of label windows, side panels, record and status bar),
// LabelWindow (one label with its canvas and inspector), the menus, actions
// and dialogs, and its ProgramPalette. What it does is in units of its own:
// Workspace (the label windows and the one in front), FileFlow (new, open,
// import, save, close and quit with unsaved labels), PdfImportFlow and
// PrintFlow (print dialog, print tasks, preview, quitting while printing).
// A hidden LabelView (emptyView) answers the program-wide calls.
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
// Dialogs of the file commands (in FileFlow, PdfImportFlow and PrintFlow):
// pageSetupDialog, newLabelWizard (wizardPrinter,
// wizardRoll, wizardSheet, wizardLabelWidth, wizardLabelHeight, wizardPaper,
// wizardColumns, wizardRows, wizardSummary, wizardMessage, wizardBack,
// wizardNext, wizardCancel), pdfImportDialog, pdfImportProgress (pdfImportBusy,
// pdfImportAbort), databaseLoadProgress (databaseLoadBusy, databaseLoadText,
// busyAbort), unsavedDialog (unsavedText,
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

    // The label windows (Workspace), the label files with closing and
    // quitting (FileFlow), PDF import (PdfImportFlow) and printing
    // (PrintFlow); their state as the window's own for the views and tests.
    readonly property alias labelWindows: labelWindows
    readonly property alias files: fileFlow
    readonly property alias pdfImport: pdfImportFlow
    readonly property alias printing: printFlow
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
    property alias printTasks: printFlow.printTasks
    property alias quitAfterPrinting: printFlow.quitAfterPrinting
    readonly property alias hasActivePrintTasks: printFlow.hasActivePrintTasks
    readonly property var view: activeDocument ? activeDocument.editor : emptyView
    readonly property var propertiesPanel: activeDocument ? activeDocument.inspector : null
    readonly property bool documentCommandsBlocked: !startupReady || fileFlow.busy || OpenChoosers.shown
        || messageDialog.visible || modalDialogs.some((entry) => entry.dialog.visible)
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

    // A message shown until now stays in the old language: it goes.
    function setLanguage(code) {
        emptyView.setLanguage(code)
        language = emptyView.language()
        operationError = ""
        emptyView.retranslate()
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

    onClosing: (close) => {
        if (!fileFlow.approveClose() || !printFlow.approveClose()) {
            close.accepted = false
            return
        }
        // Only a close that really happens stores where the window was.
        emptyView.saveWindowGeometry({ x: x, y: y, width: width, height: height,
                                       maximized: visibility === Window.Maximized })
    }

    function closeWindow() {
        close()
    }

    // One close however many flows ask for it in the same turn.
    function closeLater() {
        Qt.callLater(closeWindow)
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
    function openPrint(withRecords, withLinks, recordNumbers) {
        return printFlow.openPrint(withRecords, withLinks, recordNumbers)
    }
    function printRecordsDirectly() { return printFlow.printRecordsDirectly() }
    function openLabelPreview() { return printFlow.openLabelPreview() }
    function previewPrint(options) { printFlow.previewPrint(options) }
    function addPrintTask(task) { printFlow.addPrintTask(task) }

    // The preview's "PDF exportieren…": the PDF export dialog of the active label.
    signal pdfExportRequested()
    onPdfExportRequested: showPdfExportDialog()

    PrintProgressColumn {
        z: 50
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        width: Math.min(350, window.width - 24)
        tasks: printFlow.printTasks
        titleOf: (task) => printFlow.printTaskTitle(task)
        onDismissed: (task) => printFlow.dismissPrintTask(task)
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

    PrintFlow {
        id: printFlow
        main: window
    }

    DatabaseLoadProgress {
        objectName: "databaseLoadProgress"
        view: window.view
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

    // A file, folder, font or colour chooser is a window of its own, over
    // which this window still counts as active: its shortcuts would act on
    // the label behind it, and on a window given the focus meanwhile too.
    // An invisible modal popup over everything holds them back, as a QML
    // dialog does, for as long as a chooser is open.
    Popup {
        objectName: "chooserKeyBlock"
        visible: OpenChoosers.shown
        modal: true
        dim: false
        z: 1000
        closePolicy: Popup.NoAutoClose
        width: 0
        height: 0
        padding: 0
        background: null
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

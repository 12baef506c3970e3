// The main window's label files: new labels with their format dialog or
// wizard, opening and importing, saving and saving under another name, and
// closing a label window or the program with the question about unsaved
// labels (one at a time, each answered before the next is asked). The
// choosers are LabelFileDialogs; the windows are those of `workspace`.
import QtQuick
import MarvolectVyx
import "../page"

Item {
    id: flow

    required property var main
    required property var workspace
    // The window's hidden view, which keeps the last folders.
    required property var programView

    // "document" or "quit" while a close waits for answers or a save.
    property string pendingOperation: ""
    // The label window the unsaved question is about.
    property var pendingDocument: null
    // The label window whose save dialog runs.
    property var saveTarget: null
    // The label windows still to be asked about while the program closes.
    property var quitQueue: []
    // The unsaved labels have been dealt with; only running prints may still hold the close.
    property bool closingApproved: false
    // The new label window whose format dialog or wizard is open.
    property var newDocumentPending: null
    readonly property bool canSaveEtikett: !main.program.editingLocked && !main.program.savingLocked
    readonly property bool busy: pendingOperation !== "" || saveTarget !== null

    anchors.fill: parent

    // A label window in the workspace, its label read (or a new one); the
    // window is destroyed again and the editor's status returned on failure.
    function createDocument(url, importOnly) {
        const untitled = !url || String(url).length === 0
        return workspace.placeDocument((editor) => untitled ? editor.newDocument()
            : importOnly ? editor.importLegacyDocument(url) : editor.openDocument(url), untitled)
    }

    function makeDocument(url, importOnly) {
        if (!main.startupReady)
            return false
        const made = createDocument(url, importOnly === true)
        if (!made.document)
            main.reportError(made.error)
        return made.document !== null
    }

    function openEtikett(url) {
        const shown = workspace.documentUsing(url)
        if (shown)
            return workspace.activateDocument(shown)
        return makeDocument(url, false)
    }

    // One message for all files that failed, each line naming its file.
    function openEtiketten(urls) {
        const errors = []
        for (const url of urls) {
            const shown = workspace.documentUsing(url)
            if (shown) {
                workspace.activateDocument(shown)
                continue
            }
            if (!main.startupReady)
                continue
            const made = createDocument(url, false)
            if (!made.document)
                errors.push(qsTr("„%1“: ").arg(WindowLayout.fileName(url)) + made.error)
        }
        if (errors.length > 0)
            main.reportError(errors.join("\n"))
        else
            main.operationError = ""
        return errors.length === 0
    }

    function importEtikett(url) {
        if (main.program.editingLocked)
            return false
        const shown = workspace.documentUsing(url)
        if (!shown)
            return makeDocument(url, true)
        if (!shown.editor.legacyImportPending) {
            main.reportError(qsTr("Diese Datei hat kein unterstütztes Altformat."))
            return false
        }
        main.operationError = ""
        return workspace.activateDocument(shown)
    }

    function newEtikett() {
        if (main.program.editingLocked || !makeDocument("", false))
            return false
        const editor = workspace.activeDocument.editor
        if (editor.formatTemplateNames().indexOf("Standard") >= 0) {
            const format = editor.loadNamedFormatTemplate("Standard")
            if (format.labelWidth !== undefined)
                editor.setPageSettings(format)
        }
        newDocumentPending = workspace.activeDocument
        pageSetupDialog.load(editor.pageSettings)
        pageSetupDialog.open()
        return true
    }

    function newEtikettWizard() {
        if (main.program.editingLocked || !makeDocument("", false))
            return false
        newDocumentPending = workspace.activeDocument
        newLabelWizard.load()
        newLabelWizard.open()
        return true
    }

    // The label format of the active label (also the format of a new one).
    function openPageSetup() {
        if (!workspace.activeDocument || !main.panelCommitted())
            return false
        pageSetupDialog.load(main.view.pageSettings)
        pageSetupDialog.open()
        return true
    }

    function applyPageSetup(values) {
        const editor = main.view
        if (!editor.setPageSettings(values)) {
            pageSetupDialog.presentError(editor.status)
            return
        }
        if (newDocumentPending) {
            // Kept quietly for the next new label; only a failure is news.
            if (editor.saveNamedFormatTemplate("Standard", editor.pageSettings))
                editor.clearStatus()
            newDocumentPending = null
        }
        pageSetupDialog.close()
    }

    function finishWizard(values) {
        const editor = newDocumentPending ? newDocumentPending.editor : main.view
        if (!editor.setPageSettings(values)) {
            newLabelWizard.message = editor.status
            return
        }
        newDocumentPending = null
        newLabelWizard.close()
    }

    // Cancelling the format of a new label creates no label.
    function dropPendingDocument() {
        const document = newDocumentPending
        newDocumentPending = null
        if (document)
            workspace.removeDocument(document)
    }

    // The file choosers the menus open.
    function showOpenDialog() {
        fileDialogs.showOpen()
        return true
    }

    function showImportDialog() {
        if (main.program.editingLocked)
            return false
        fileDialogs.showImport()
        return true
    }

    function showPdfFileDialog() {
        if (main.program.editingLocked)
            return false
        fileDialogs.showPdf()
        return true
    }

    function showPdfExportDialog() {
        if (!workspace.activeDocument)
            return false
        fileDialogs.showPdfExport(workspace.activeDocument)
        return true
    }

    function showGraphicExportDialog() {
        if (!workspace.activeDocument || !main.panelCommitted())
            return false
        fileDialogs.showGraphicExport(workspace.activeDocument, main.view.selectedCount > 0)
        return true
    }

    function showGraphicFileDialog() {
        if (!workspace.activeDocument || main.program.editingLocked)
            return false
        fileDialogs.showGraphic()
        return true
    }

    // The file proposed for a label window's output (the active one's by
    // default): its name with `suffix`, "_Vyx" added when an imported old
    // label is saved; an empty URL without a window.
    function chooseOutput(suffix, document) {
        const target = document ? document : workspace.activeDocument
        if (!target)
            return ""
        let stem = (target.fileName.length > 0 ? target.fileName : target.untitledName).replace(/\.etk$/i, "")
        if (suffix.toLowerCase() === ".etk" && target.editor.legacyImportPending)
            stem += "_Vyx"
        return target.editor.suggestedOutputFile(stem + suffix)
    }

    // The save dialog runs to its end here; cancelling it ends the pending operation.
    function saveAs(document) {
        if (!document || workspace.documents.indexOf(document) < 0 || saveTarget !== null)
            return false
        saveTarget = document
        const file = fileDialogs.showSave(document)
        if (String(file).length > 0)
            saveDialogAccepted(file)
        else
            cancelSaveAs()
        return true
    }

    function cancelSaveAs() {
        saveTarget = null
        resetPendingOperation()
    }

    function saveDialogAccepted(url) {
        const document = saveTarget
        saveTarget = null
        programView.rememberFolder("labels", url)
        if (document && workspace.documents.indexOf(document) >= 0 && saveTo(document, url))
            Qt.callLater(runPendingOperation)
        else
            resetPendingOperation()
    }

    function saveTo(document, url) {
        const other = workspace.documentUsing(url)
        if (other && other !== document) {
            main.reportError(qsTr("Dieses Etikett ist bereits in einem anderen Fenster geöffnet."))
            return false
        }
        main.operationError = ""
        if (!document.inspector.commitEdits() || !document.editor.saveDocument(url)) {
            main.reportError(document.editor.status)
            return false
        }
        return true
    }

    function saveEtikett(document) {
        if (!document || workspace.documents.indexOf(document) < 0) {
            resetPendingOperation()
            return false
        }
        const editor = document.editor
        if (!document.inspector.commitEdits()) {
            main.reportError(editor.status)
            resetPendingOperation()
            return false
        }
        // Older files and imports keep their original: those go through the save dialog.
        if (editor.sourceUrl.toString().length > 0 && editor.documentVersion >= 11 && !editor.legacyImportPending) {
            if (!saveTo(document, editor.sourceUrl)) {
                resetPendingOperation()
                return false
            }
            runPendingOperation()
            return true
        }
        if (!saveAs(document)) {
            resetPendingOperation()
            return false
        }
        return true
    }

    function requestDocumentClose(document) {
        if (!document || workspace.documents.indexOf(document) < 0 || busy)
            return
        if (!document.dirty) {
            workspace.removeDocument(document)
            return
        }
        pendingOperation = "document"
        pendingDocument = document
        unsavedDialog.ask(document.title)
    }

    function answerUnsaved(answer) {
        if (answer === "save")
            Qt.callLater(savePendingDocument)
        else if (answer === "discard")
            runPendingOperation()
        else
            resetPendingOperation()
    }

    function savePendingDocument() {
        saveEtikett(pendingDocument)
    }

    function runPendingOperation() {
        if (pendingOperation === "document") {
            const document = pendingDocument
            resetPendingOperation()
            if (workspace.documents.indexOf(document) >= 0)
                workspace.removeDocument(document)
        } else if (pendingOperation === "quit") {
            quitQueue = quitQueue.slice(1)
            continueQuit()
        }
    }

    function resetPendingOperation() {
        pendingOperation = ""
        pendingDocument = null
        quitQueue = []
    }

    // Whether the window may close as far as its labels go; if not, the
    // question about each unsaved label starts (unless one already runs).
    function approveClose() {
        if (workspace.documents.length === 0 || closingApproved)
            return true
        if (busy)
            return false
        pendingOperation = "quit"
        quitQueue = workspace.documents.filter((document) => document.dirty)
        continueQuit()
        return false
    }

    function continueQuit() {
        quitQueue = quitQueue.filter((document) => workspace.documents.indexOf(document) >= 0 && document.dirty)
        if (quitQueue.length > 0) {
            pendingDocument = quitQueue[0]
            unsavedDialog.ask(pendingDocument.title)
            return
        }
        resetPendingOperation()
        closingApproved = true
        main.closeLater()
    }

    LabelFileDialogs {
        id: fileDialogs
        main: flow.main
        files: flow
        programView: flow.programView
    }

    PageSetupDialog {
        id: pageSetupDialog
        objectName: "pageSetupDialog"
        editor: flow.main.view
        onApplyRequested: (values) => flow.applyPageSetup(values)
        onClosed: flow.dropPendingDocument()
        Component.onCompleted: flow.main.modalDialogs = flow.main.modalDialogs.concat([{ dialog: this, topic: "format" }])
    }

    NewLabelWizard {
        id: newLabelWizard
        objectName: "newLabelWizard"
        editor: flow.main.view
        onSetupFinished: (values) => flow.finishWizard(values)
        onClosed: flow.dropPendingDocument()
        Component.onCompleted: flow.main.modalDialogs = flow.main.modalDialogs.concat([{ dialog: this, topic: "" }])
    }

    UnsavedChangesDialog {
        id: unsavedDialog
        objectName: "unsavedDialog"
        canSave: flow.canSaveEtikett
        onAnswered: (answer) => flow.answerUnsaved(answer)
        Component.onCompleted: flow.main.modalDialogs = flow.main.modalDialogs.concat([{ dialog: this, topic: "" }])
    }
}

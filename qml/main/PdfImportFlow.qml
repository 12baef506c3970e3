// A PDF page as a new label: the pages are counted off the GUI thread, the
// page dialog asks which page and how, and a label window's editor imports
// it in the background behind a progress dialog that can cancel it. The
// window joins `workspace` only when the import succeeded.
import QtQuick

Item {
    id: flow

    required property var main
    required property var workspace
    // The window's hidden view, which counts the pages.
    required property var programView

    // The label window whose editor imports a PDF page in the background.
    property var pdfImportDocument: null

    anchors.fill: parent

    // The page dialog opens once the pages are counted.
    function choosePdfPage(url) {
        if (main.program.editingLocked)
            return false
        programView.countPdfPages(url)
        return true
    }

    Connections {
        target: flow.programView
        function onPdfPagesCounted(url, pages, laterPages) {
            if (flow.main.program.editingLocked)
                return
            if (pages < 1) {
                flow.main.reportError(pages < 0 ? flow.programView.status : qsTr("Die PDF-Datei enthält keine Seite."))
                return
            }
            pdfImportDialog.load(url, pages)
            pdfImportDialog.laterPages = laterPages
            pdfImportDialog.open()
        }
    }

    function importPdf(url, page, asGraphic, dpi) {
        if (!main.startupReady || main.program.editingLocked || pdfImportDocument)
            return false
        const document = workspace.createWindow({ importing: true })
        if (!document.editor.importPdf(url, page, asGraphic, dpi)) {
            const error = document.editor.status
            workspace.destroyWindow(document)
            main.reportError(error)
            return false
        }
        pdfImportDocument = document
        document.editor.pdfImportFinished.connect(finishPdfImport)
        pdfImportProgress.open()
        return true
    }

    function finishPdfImport(ok) {
        const document = pdfImportDocument
        pdfImportDocument = null
        pdfImportProgress.close()
        if (!ok) {
            const error = document.editor.error ? document.editor.status : ""
            workspace.destroyWindow(document)
            if (error.length > 0)
                main.reportError(error)
            return
        }
        document.untitledName = document.editor.pdfImportName()
        document.importing = false
        workspace.addDocument(document)
        const skipped = document.editor.pdfImportSkipped()
        if (skipped > 0)
            main.showMessage(qsTr("Nicht übernommene PDF-Elemente: ") + skipped + "\n"
                             + qsTr("Die Grafikvariante zeigt die vollständige Seite."))
    }

    PdfImportDialog {
        id: pdfImportDialog
        objectName: "pdfImportDialog"
        onImportRequested: (source, page, asGraphic, dpi) => flow.importPdf(source, page, asGraphic, dpi)
        onHelpRequested: flow.main.openHelp()
        Component.onCompleted: flow.main.modalDialogs = flow.main.modalDialogs.concat([{ dialog: this, topic: "pdf-import" }])
    }

    PdfImportProgress {
        id: pdfImportProgress
        objectName: "pdfImportProgress"
        onCancelRequested: {
            if (flow.pdfImportDocument)
                flow.pdfImportDocument.editor.cancelPdfImport()
        }
        Component.onCompleted: flow.main.modalDialogs = flow.main.modalDialogs.concat([{ dialog: this, topic: "pdf-import" }])
    }
}

// The main window's file choosers, all of one kind (FileChooser: typed
// paths, the filter's extension, Return accepts): open, old label import,
// PDF file and add graphic start in the folder last used for their kind of
// file, else in the active label's folder; save, PDF export and graphic
// export go through the editor's save dialog, which proposes the label's
// name in the folder last used for its kind of file, else in the label's. Each hands the chosen file to the file flow (`files`) or the window
// (`main`).
import QtQuick
import MarvolectVyx

Item {
    id: dialogs

    required property var main
    // The file flow that takes the chosen labels.
    required property var files
    // The window's hidden view, which keeps the last folders.
    required property var programView
    readonly property alias openDialog: openDialog
    readonly property alias importDialog: importDialog
    readonly property alias pdfDialog: pdfDialog
    readonly property alias graphicDialog: graphicDialog
    readonly property var labelFilters: [qsTr("Marvolect-Etiketten (*.etk *.ETK)"), qsTr("Alle Dateien (*)")]
    // The folder the open dialog last took a label from; empty until then.
    property url openFolder

    // Where a chooser starts when its kind of file has no folder yet.
    function labelFolder() {
        const document = main.activeDocument
        return document && document.editor.sourceUrl.toString().length > 0 ? document.editor.sourceUrl
                                                                            : programView.lastFolder("labels")
    }

    function showOpen() {
        openDialog.currentFolder = labelFolder()
        openDialog.open()
    }

    function showImport() {
        importDialog.currentFolder = openFolder.toString().length > 0 ? openFolder : labelFolder()
        importDialog.open()
    }

    function showPdf() {
        pdfDialog.currentFolder = labelFolder()
        pdfDialog.open()
    }

    // The file a label window's label goes to, or an empty URL when the
    // user cancels: the window's name with `suffix` proposed in the folder
    // last used for its kind of file (`purpose`), else in the label's.
    function chooseSaveFile(document, title, filters, suffix, purpose, note) {
        const editor = editorOf(document)
        if (!editor)
            return ""
        return editor.chooseSaveFile(title, files.chooseOutput("." + suffix, document), filters, suffix,
                                     note === undefined ? "" : note, purpose)
    }

    // A label with a file of its own is proposed as that file.
    function showSave(document) {
        const editor = editorOf(document)
        const purpose = editor && editor.sourceUrl.toString().length > 0 ? "" : "labels"
        return chooseSaveFile(document, qsTr("Etikett speichern"), [qsTr("Marvolect-Etiketten (*.etk)")], "etk",
                              purpose)
    }

    function showPdfExport(document) {
        const file = chooseSaveFile(document, qsTr("Etikett als PDF exportieren"), [qsTr("PDF-Dateien (*.pdf)")], "pdf",
                                    "pdfExport")
        const editor = editorOf(document)
        if (String(file).length > 0 && editor && document.inspector.commitEdits() && !editor.exportPdf(file))
            main.reportError(editor.status)
    }

    function showGraphicExport(document, selectionOnly) {
        const filters = document.editor.graphicsExportNameFilters()
        const first = filters.length > 0 ? /\*\.(\w+)/.exec(filters[0]) : null
        const file = chooseSaveFile(document, selectionOnly ? qsTr("Auswahl als Grafik exportieren")
                                                            : qsTr("Etikett als Grafik exportieren"),
                                    filters, first ? first[1] : "png", "graphicExport",
                                    selectionOnly ? qsTr("Exportiert wird nur die Auswahl. Ohne Auswahl wird das ganze Etikett exportiert.")
                                                  : qsTr("Exportiert wird das ganze Etikett. Sind Objekte ausgewählt, wird nur die Auswahl exportiert."))
        const editor = editorOf(document)
        if (String(file).length > 0 && editor && !editor.exportGraphic(file, selectionOnly))
            main.reportError(editor.status)
    }

    function showGraphic() {
        graphicDialog.currentFolder = labelFolder()
        graphicDialog.open()
    }

    // The label window's editor when it is still open.
    function editorOf(document) {
        return document && main.documents.indexOf(document) >= 0 ? document.editor : null
    }

    // The folder of a chosen file.
    function folderOf(file) {
        const text = file.toString()
        return text.slice(0, text.lastIndexOf("/") + 1)
    }

    Component.onCompleted: {
        const entries = [openDialog, importDialog, pdfDialog, graphicDialog].map(
            (dialog) => ({ dialog: dialog, topic: "" }))
        main.modalDialogs = main.modalDialogs.concat(entries)
    }

    FileChooser {
        id: openDialog
        purpose: "labels"
        objectName: "openFileDialog"
        title: qsTr("Etikett öffnen")
        nameFilters: dialogs.labelFilters
        onAccepted: {
            dialogs.openFolder = dialogs.folderOf(selectedFile)
            dialogs.files.openEtikett(selectedFile)
        }
    }

    FileChooser {
        id: importDialog
        purpose: "labels"
        objectName: "importFileDialog"
        title: qsTr("Altes Etikett importieren")
        nameFilters: dialogs.labelFilters
        onAccepted: {
            if (dialogs.files.importEtikett(selectedFile))
                dialogs.openFolder = dialogs.folderOf(selectedFile)
        }
    }

    FileChooser {
        id: pdfDialog
        purpose: "pdf"
        objectName: "pdfFileDialog"
        title: qsTr("PDF-Datei auswählen")
        nameFilters: [qsTr("PDF-Dokumente (*.pdf)")]
        onAccepted: {
            dialogs.main.choosePdfPage(selectedFile)
        }
    }

    FileChooser {
        id: graphicDialog
        purpose: "graphics"
        objectName: "graphicFileDialog"
        title: qsTr("Grafik hinzufügen")
        nameFilters: [qsTr("Grafikdateien (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff *.emf *.wmf *.ico)"),
                      qsTr("Alle Dateien (*)")]
        onAccepted: {
            if (dialogs.main.activeDocument)
                dialogs.main.activeDocument.beginPlacement(2, selectedFile)
        }
    }
}

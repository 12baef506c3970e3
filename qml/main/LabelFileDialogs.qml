// The main window's file choosers: open, old label import, PDF file and add
// graphic as Qt Quick dialogs; save, PDF export and graphic export through
// the editor's save dialog, which proposes the label's name and adds the
// chosen type's extension to a bare one. Each remembers its folder and
// hands the chosen file to the window (`main`).
import QtQuick
import QtQuick.Dialogs

Item {
    id: dialogs

    required property var main
    // The window's hidden view, which keeps the last folders.
    required property var programView
    readonly property alias openDialog: openDialog
    readonly property alias importDialog: importDialog
    readonly property alias pdfDialog: pdfDialog
    readonly property alias graphicDialog: graphicDialog
    readonly property var labelFilters: [qsTr("Marvolect-Etiketten (*.etk *.ETK)"), qsTr("Alle Dateien (*)")]
    // The folder the open dialog last took a label from; empty until then.
    property url openFolder
    // Shown while a save dialog runs; the window's commands wait for it.
    readonly property QtObject saveChooser: QtObject {
        property bool visible: false
    }

    function startIn(dialog, folder) {
        if (folder.toString().length > 0)
            dialog.currentFolder = folder
    }

    function showOpen() {
        startIn(openDialog, programView.lastFolder("labels"))
        openDialog.open()
    }

    function showImport() {
        startIn(importDialog, openFolder.toString().length > 0 ? openFolder : programView.lastFolder("labels"))
        importDialog.open()
    }

    function showPdf() {
        const pdfFolder = programView.lastFolder("pdf")
        startIn(pdfDialog, pdfFolder.toString().length > 0 ? pdfFolder : programView.lastFolder("labels"))
        pdfDialog.open()
    }

    // The file a label window's label goes to, or an empty URL when the
    // user cancels: the window's name with `suffix` proposed in its folder.
    function chooseSaveFile(document, title, filters, suffix, note) {
        const editor = editorOf(document)
        if (!editor)
            return ""
        saveChooser.visible = true
        const file = editor.chooseSaveFile(title, main.chooseOutput("." + suffix, document), filters, suffix,
                                           note === undefined ? "" : note)
        saveChooser.visible = false
        return file
    }

    function showSave(document) {
        return chooseSaveFile(document, qsTr("Etikett speichern"), [qsTr("Marvolect-Etiketten (*.etk)")], "etk")
    }

    function showPdfExport(document) {
        const file = chooseSaveFile(document, qsTr("Etikett als PDF exportieren"), [qsTr("PDF-Dateien (*.pdf)")], "pdf")
        const editor = editorOf(document)
        if (String(file).length > 0 && editor && document.inspector.commitEdits() && !editor.exportPdf(file))
            main.reportError(editor.status)
    }

    function showGraphicExport(document, selectionOnly) {
        const filters = document.editor.graphicsExportNameFilters()
        const first = filters.length > 0 ? /\*\.(\w+)/.exec(filters[0]) : null
        const file = chooseSaveFile(document, selectionOnly ? qsTr("Auswahl als Grafik exportieren")
                                                            : qsTr("Etikett als Grafik exportieren"),
                                    filters, first ? first[1] : "png",
                                    selectionOnly ? qsTr("Exportiert wird nur die Auswahl. Ohne Auswahl wird das ganze Etikett exportiert.")
                                                  : qsTr("Exportiert wird das ganze Etikett. Sind Objekte ausgewählt, wird nur die Auswahl exportiert."))
        const editor = editorOf(document)
        if (String(file).length > 0 && editor && !editor.exportGraphic(file, selectionOnly))
            main.reportError(editor.status)
    }

    function showGraphic() {
        startIn(graphicDialog, programView.lastFolder("graphics"))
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
        const entries = [openDialog, importDialog, pdfDialog, saveChooser, graphicDialog].map(
            (dialog) => ({ dialog: dialog, topic: "" }))
        main.modalDialogs = main.modalDialogs.concat(entries)
    }

    FileDialog {
        id: openDialog
        objectName: "openFileDialog"
        title: qsTr("Etikett öffnen")
        nameFilters: dialogs.labelFilters
        acceptLabel: qsTr("Öffnen")
        rejectLabel: qsTr("Abbrechen")
        onAccepted: {
            dialogs.openFolder = dialogs.folderOf(selectedFile)
            dialogs.programView.rememberFolder("labels", selectedFile)
            dialogs.main.openEtikett(selectedFile)
        }
    }

    FileDialog {
        id: importDialog
        objectName: "importFileDialog"
        title: qsTr("Altes Etikett importieren")
        nameFilters: dialogs.labelFilters
        acceptLabel: qsTr("Öffnen")
        rejectLabel: qsTr("Abbrechen")
        onAccepted: {
            dialogs.programView.rememberFolder("labels", selectedFile)
            if (dialogs.main.importEtikett(selectedFile))
                dialogs.openFolder = dialogs.folderOf(selectedFile)
        }
    }

    FileDialog {
        id: pdfDialog
        objectName: "pdfFileDialog"
        title: qsTr("PDF-Datei auswählen")
        nameFilters: [qsTr("PDF-Dokumente (*.pdf)")]
        acceptLabel: qsTr("Öffnen")
        rejectLabel: qsTr("Abbrechen")
        onAccepted: {
            dialogs.programView.rememberFolder("pdf", selectedFile)
            dialogs.main.choosePdfPage(selectedFile)
        }
    }

    FileDialog {
        id: graphicDialog
        objectName: "graphicFileDialog"
        title: qsTr("Grafik hinzufügen")
        nameFilters: [qsTr("Grafikdateien (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff *.emf *.wmf *.ico)"),
                      qsTr("Alle Dateien (*)")]
        acceptLabel: qsTr("Öffnen")
        rejectLabel: qsTr("Abbrechen")
        onAccepted: {
            dialogs.programView.rememberFolder("graphics", selectedFile)
            if (dialogs.main.activeDocument)
                dialogs.main.activeDocument.beginPlacement(2, selectedFile)
        }
    }
}

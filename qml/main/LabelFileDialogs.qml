// The main window's file choosers: open, old label import, PDF file, save,
// PDF export, graphic export and add graphic. Each remembers its folder and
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
    readonly property alias saveDialog: saveDialog
    readonly property alias pdfExportDialog: pdfExportDialog
    readonly property alias graphicExportDialog: graphicExportDialog
    readonly property alias graphicDialog: graphicDialog
    readonly property var labelFilters: [qsTr("Marvolect-Etiketten (*.etk *.ETK)"), qsTr("Alle Dateien (*)")]
    // The folder the open dialog last took a label from; empty until then.
    property url openFolder
    // The label windows the export dialogs were opened for.
    property var pdfExportDocument: null
    property var graphicExportDocument: null
    property bool graphicSelectionOnly: false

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

    function showPdfExport(document) {
        pdfExportDocument = document
        if (main.chooseOutput(pdfExportDialog, ".pdf", document))
            pdfExportDialog.open()
    }

    function showGraphicExport(document, selectionOnly) {
        graphicExportDocument = document
        graphicSelectionOnly = selectionOnly
        graphicExportDialog.nameFilters = document.editor.graphicsExportNameFilters()
        if (main.chooseOutput(graphicExportDialog, "." + graphicExportDialog.defaultSuffix, document))
            graphicExportDialog.open()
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
        const entries = [openDialog, importDialog, pdfDialog, saveDialog, pdfExportDialog, graphicExportDialog,
                         graphicDialog].map((dialog) => ({ dialog: dialog, topic: "" }))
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
        id: saveDialog
        objectName: "saveFileDialog"
        title: qsTr("Etikett speichern")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "etk"
        nameFilters: [qsTr("Marvolect-Etiketten (*.etk)")]
        acceptLabel: qsTr("Speichern")
        rejectLabel: qsTr("Abbrechen")
        onAccepted: dialogs.main.saveDialogAccepted(selectedFile)
        onRejected: dialogs.main.cancelSaveAs()
    }

    FileDialog {
        id: pdfExportDialog
        objectName: "pdfExportDialog"
        title: qsTr("Etikett als PDF exportieren")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "pdf"
        nameFilters: [qsTr("PDF-Dateien (*.pdf)")]
        acceptLabel: qsTr("Speichern")
        rejectLabel: qsTr("Abbrechen")
        onAccepted: {
            const editor = dialogs.editorOf(dialogs.pdfExportDocument)
            if (editor && dialogs.pdfExportDocument.inspector.commitEdits() && !editor.exportPdf(selectedFile))
                dialogs.main.reportError(editor.status)
        }
    }

    FileDialog {
        id: graphicExportDialog
        objectName: "graphicExportDialog"
        title: dialogs.graphicSelectionOnly ? qsTr("Auswahl als Grafik exportieren")
                                            : qsTr("Etikett als Grafik exportieren")
        fileMode: FileDialog.SaveFile
        defaultSuffix: selectedNameFilter.extensions.length > 0 ? selectedNameFilter.extensions[0] : "png"
        acceptLabel: qsTr("Speichern")
        rejectLabel: qsTr("Abbrechen")
        onAccepted: {
            const editor = dialogs.editorOf(dialogs.graphicExportDocument)
            if (editor && !editor.exportGraphic(selectedFile, dialogs.graphicSelectionOnly))
                dialogs.main.reportError(editor.status)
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

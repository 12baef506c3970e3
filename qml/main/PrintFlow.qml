// Printing from the main window: the print dialog (after the running print
// of the same label when there is one), all records at once, the print
// tasks whose progress panels the window shows, the print preview, and the
// close that waits for running prints or cancels them.
import QtQuick
import "../print"

Item {
    id: flow

    required property var main

    // Print tasks shown as progress panels, in the order they started; a
    // task stays until its panel is dismissed or the print dialog releases it.
    property var printTasks: []
    readonly property var printTaskTitles: new Map()
    // Set while the program waits for the running prints before it closes.
    property bool quitAfterPrinting: false
    readonly property bool hasActivePrintTasks: printTasks.some((task) => task.running)

    anchors.fill: parent

    function openPrint(withRecords, withLinks, recordNumbers) {
        if (!main.activeDocument || quitAfterPrinting || !main.panelCommitted())
            return false
        const numbers = recordNumbers ? recordNumbers : []
        if (main.view.printing)
            printWaitDialog.wait(main.activeDocument, withRecords === true, withLinks === true, numbers)
        else {
            printDialog.load(withRecords === true, withLinks === true, numbers)
            printDialog.open()
        }
        return true
    }

    // Only while the requesting label is still the one in front.
    function printAfterWaiting(request) {
        if (request && request.document === main.activeDocument && !quitAfterPrinting)
            openPrint(request.withRecords, request.withLinks, request.recordNumbers)
    }

    // Every record once, from the start of the sheet, on the label's own
    // printer when it is installed, else on the default printer.
    function printRecordsDirectly() {
        if (!main.activeDocument || quitAfterPrinting || !main.panelCommitted())
            return false
        const view = main.view
        if (view.printing)
            return openPrint(true, false)
        const stored = String(view.pageSettings.printerName || "")
        const printer = stored.length > 0 && view.printerNames().indexOf(stored) >= 0 ? stored : view.defaultPrinterName()
        if (printer.length === 0) {
            main.reportError(qsTr("Kein Drucker verfügbar."))
            return false
        }
        const task = view.startPrint(printer, {
            quantity: 1, startSlot: 1, firstRecord: 0, recordCount: -1, recordNumbers: [], useDatabase: true,
            includeLinkedLabels: false, rotation: 0, driverResolution: -1, driverDuplex: -1, driverColor: -1,
            inputValues: {}, linkedInputValues: {}, linkedQuantities: {}
        })
        if (!task) {
            main.reportError(view.status)
            return false
        }
        addPrintTask(task)
        return true
    }

    // A task's panel names the label as its tab does ("NONAME 1"), not by
    // the file name the label would get.
    function addPrintTask(task) {
        if (main.activeDocument)
            printTaskTitles.set(task, main.activeDocument.title)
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
        const editor = main.view
        const pages = editor.preparePrintPreview(options)
        if (pages > 0)
            printPreviewDialog.showJob(editor, pages)
        else
            printDialog.showError = true
    }

    // The open label as it prints (the preview action).
    function openLabelPreview() {
        if (!main.activeDocument || !main.panelCommitted())
            return false
        const url = main.view.printPreviewImage()
        if (String(url).length === 0)
            return false
        printPreviewDialog.showLabel(url)
        return true
    }

    // Whether the window may close as far as printing goes; while prints
    // run it asks whether to finish or cancel them first.
    function approveClose() {
        if (hasActivePrintTasks) {
            if (!quitAfterPrinting)
                runningPrintsDialog.open()
            return false
        }
        quitAfterPrinting = false
        return true
    }

    function finishPrintingAndQuit(cancel) {
        if (cancel) {
            for (const task of printTasks)
                task.cancel()
        }
        quitAfterPrinting = true
        runningPrintsDialog.close()
        if (!hasActivePrintTasks)
            main.closeLater()
    }

    // Stays waiting to quit until the window is gone, so that nothing
    // finishing in the same turn (a waiting print request) starts anew.
    onHasActivePrintTasksChanged: {
        if (!hasActivePrintTasks && quitAfterPrinting)
            main.closeLater()
    }

    RunningPrintsDialog {
        id: runningPrintsDialog
        objectName: "runningPrintsDialog"
        onQuitRequested: (cancel) => flow.finishPrintingAndQuit(cancel)
        onRejected: flow.main.closingApproved = false
        Component.onCompleted: flow.main.modalDialogs = flow.main.modalDialogs.concat([{ dialog: this, topic: "" }])
    }

    PrintJobDialog {
        id: printDialog
        editor: flow.main.view
        onPrintStarted: (task) => flow.addPrintTask(task)
        onScanTaskReleased: (task) => flow.dismissPrintTask(task)
        onPreviewRequested: (options) => flow.previewPrint(options)
        Component.onCompleted: flow.main.modalDialogs = flow.main.modalDialogs.concat([{ dialog: printDialog, topic: "druck" }])
    }

    PrintWaitDialog {
        id: printWaitDialog
        width: Math.min(560, flow.main.width - 24)
        onPrintFinished: (request) => flow.printAfterWaiting(request)
        Component.onCompleted: flow.main.modalDialogs = flow.main.modalDialogs.concat([{ dialog: printWaitDialog, topic: "" }])
    }

    PrintPreviewDialog {
        id: printPreviewDialog
        width: Math.min(880, flow.main.width - 40)
        height: Math.min(690, flow.main.height - 52)
        documentTitle: flow.main.activeDocument ? flow.main.activeDocument.title : ""
        onPrintRequested: flow.openPrint(false, false)
        onPdfExportRequested: flow.main.pdfExportRequested()
        Component.onCompleted: flow.main.modalDialogs = flow.main.modalDialogs.concat([{ dialog: printPreviewDialog, topic: "druck" }])
    }
}

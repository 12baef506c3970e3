// The main window's file, edit, view, window and tool commands, each
// declared once: menus, tool bars and context menus show these actions, so
// a command is enabled and labelled the same everywhere. They live at window
// level on purpose: a modal dialog then blocks their shortcuts, so Ctrl+Z
// or Del never reach the label under an open dialog. A command whose key a
// focused text field keeps names it in `keys`, which its menu entry shows.
import QtQuick
import QtQuick.Controls

Item {
    id: actions

    required property var main
    required property var dialogs
    readonly property var view: main.view
    readonly property var document: main.activeDocument
    readonly property bool open: view.documentOpen
    readonly property bool notLocked: !main.program.editingLocked
    readonly property bool free: !main.documentCommandsBlocked
    readonly property bool savingAllowed: notLocked && !main.program.savingLocked
    readonly property int selected: view.selectedCount

    // The grid spacings the view menu offers, in mm.
    readonly property var gridSpacings: [0.5, 1, 2, 2.5, 5, 10]
    function gridSpacingIs(mm) {
        return Math.abs(view.gridMm - mm) < 0.001
    }
    function otherGridSpacing() {
        return !gridSpacings.some((mm) => gridSpacingIs(mm))
    }

    // ---- File and window ----

    property Action newLabel: Action {
        objectName: "newAction"
        text: qsTr("Neu")
        icon.source: main.symbol("new")
        shortcut: StandardKey.New
        enabled: actions.notLocked && actions.free
        onTriggered: main.newEtikett()
    }
    property Action newWizard: Action {
        objectName: "newWizardAction"
        text: qsTr("Neu mit Assistent…")
        enabled: actions.notLocked && actions.free
        onTriggered: main.newEtikettWizard()
    }
    property Action openLabel: Action {
        objectName: "openAction"
        text: qsTr("Öffnen…")
        icon.source: main.symbol("open")
        shortcut: StandardKey.Open
        enabled: actions.free
        onTriggered: main.showOpenDialog()
    }
    property Action importLegacy: Action {
        objectName: "importLegacyAction"
        text: qsTr("Altes Etikett importieren…")
        icon.source: main.symbol("import")
        enabled: actions.notLocked && actions.free
        onTriggered: main.files.showImportDialog()
    }
    property Action importPdf: Action {
        objectName: "importPdfAction"
        text: qsTr("PDF importieren…")
        icon.source: main.symbol("import")
        enabled: actions.notLocked && actions.free
        onTriggered: main.files.showPdfFileDialog()
    }
    property Action save: Action {
        objectName: "saveAction"
        text: qsTr("Speichern")
        icon.source: main.symbol("save")
        shortcut: StandardKey.Save
        enabled: actions.savingAllowed && actions.open && actions.free
        onTriggered: main.saveEtikett(main.activeDocument)
    }
    property Action saveAs: Action {
        objectName: "saveAsAction"
        text: qsTr("Speichern unter…")
        icon.source: main.symbol("save-as")
        shortcut: "Ctrl+Shift+S"
        enabled: actions.savingAllowed && actions.open && actions.free
        onTriggered: main.files.saveAs(main.activeDocument)
    }
    property Action exportPdf: Action {
        objectName: "exportPdfAction"
        text: qsTr("PDF exportieren…")
        icon.source: main.symbol("export")
        enabled: actions.open
        onTriggered: main.showPdfExportDialog()
    }
    property Action exportGraphic: Action {
        objectName: "exportGraphicAction"
        text: qsTr("Als Grafik exportieren…")
        icon.source: main.symbol("export")
        shortcut: "F3"
        enabled: actions.open && actions.free
        onTriggered: main.showGraphicExportDialog()
    }
    property Action preview: Action {
        objectName: "previewAction"
        text: qsTr("Druckvorschau")
        icon.source: main.symbol("preview")
        enabled: actions.open && actions.free
        onTriggered: if (main.panelCommitted()) main.openLabelPreview()
    }
    property Action printLabel: Action {
        objectName: "printAction"
        text: qsTr("Drucken…")
        icon.source: main.symbol("print")
        shortcut: "Ctrl+D"
        enabled: actions.open && !main.quitAfterPrinting && actions.free
        onTriggered: main.openPrint(false, false, [])
    }
    property Action printVariable: Action {
        objectName: "printVariableAction"
        text: qsTr("Variable Druckdaten / Gruppendruck…")
        icon.source: main.symbol("variable")
        shortcut: "F8"
        enabled: actions.printLabel.enabled
        onTriggered: main.openPrint(false, true, [])
    }
    property Action labelFormat: Action {
        objectName: "labelFormatAction"
        text: qsTr("Etikettenformat…")
        icon.source: main.symbol("page-setup")
        shortcut: "Ctrl+F"
        enabled: actions.open && actions.notLocked && actions.free
        onTriggered: if (main.panelCommitted()) main.pageSetupRequested(main.activeDocument)
    }
    property Action quit: Action {
        objectName: "quitAction"
        text: qsTr("Beenden")
        icon.source: main.symbol("exit")
        shortcut: "Ctrl+Q"
        onTriggered: main.close()
    }
    property Action closeLabel: Action {
        objectName: "closeAction"
        text: qsTr("Schließen")
        icon.source: main.symbol("close")
        shortcut: "Ctrl+W"
        enabled: actions.document !== null && actions.free
        onTriggered: actions.document.closeRequested()
    }
    property Action nextLabel: Action {
        objectName: "nextLabelAction"
        text: qsTr("Nächstes Etikett")
        shortcut: "Ctrl+Tab"
        enabled: main.documents.length >= 2 && actions.free
        onTriggered: main.switchDocument(1)
    }
    property Action previousLabel: Action {
        objectName: "previousLabelAction"
        text: qsTr("Vorheriges Etikett")
        shortcut: "Ctrl+Shift+Tab"
        enabled: actions.nextLabel.enabled
        onTriggered: main.switchDocument(-1)
    }
    property Action settings: Action {
        objectName: "settingsAction"
        text: qsTr("Einstellungen…")
        icon.source: main.symbol("settings")
        shortcut: "Ctrl+E"
        enabled: actions.free
        onTriggered: dialogs.openSettings(false)
    }
    property Action password: Action {
        objectName: "passwordAction"
        text: qsTr("Passwort ändern…")
        shortcut: "Ctrl+P"
        enabled: actions.free
        onTriggered: dialogs.openSettings(true)
    }
    property Action globalVariables: Action {
        objectName: "globalVariablesAction"
        text: qsTr("Globale Variablen…")
        icon.source: main.symbol("variable")
        onTriggered: dialogs.openGlobalVariables()
    }
    property Action about: Action {
        objectName: "aboutAction"
        text: qsTr("Über Marvolect Vyx…")
        icon.source: main.symbol("about")
        shortcut: "Alt+B"
        onTriggered: dialogs.about.open()
    }
    // Its keys are the window's application-wide help shortcuts; the menu
    // shows the first.
    property Action help: Action {
        objectName: "helpAction"
        readonly property var keys: StandardKey.HelpContents
        text: qsTr("Programmhilfe")
        icon.source: main.symbol("help")
        onTriggered: main.openHelp()
    }

    // ---- Edit ----

    property Action undo: Action {
        objectName: "undoAction"
        text: qsTr("Rückgängig") + (actions.view.undoAction ? " " + actions.view.undoAction : "")
        icon.source: main.symbol("undo")
        readonly property var keys: StandardKey.Undo
        shortcut: main.outsideText(keys)
        enabled: actions.notLocked && actions.view.canUndo
        onTriggered: actions.view.undo()
    }
    property Action redo: Action {
        objectName: "redoAction"
        text: qsTr("Wiederholen")
        icon.source: main.symbol("redo")
        readonly property var keys: StandardKey.Redo
        shortcut: main.outsideText(keys)
        enabled: actions.notLocked && actions.view.canRedo
        onTriggered: actions.view.redo()
    }
    property Action copy: Action {
        objectName: "copyAction"
        text: qsTr("Kopieren")
        icon.source: main.symbol("copy")
        readonly property var keys: StandardKey.Copy
        shortcut: main.outsideText(keys)
        enabled: actions.selected > 0
        onTriggered: actions.view.copySelected()
    }
    property Action cut: Action {
        objectName: "cutAction"
        text: qsTr("Ausschneiden")
        icon.source: main.symbol("cut")
        readonly property var keys: StandardKey.Cut
        shortcut: main.outsideText(keys)
        enabled: actions.notLocked && actions.selected > 0
        onTriggered: actions.view.cutSelected()
    }
    property Action paste: Action {
        objectName: "pasteAction"
        text: qsTr("Einfügen")
        icon.source: main.symbol("paste")
        readonly property var keys: StandardKey.Paste
        shortcut: main.outsideText(keys)
        enabled: actions.notLocked && actions.open && actions.view.canPaste
        onTriggered: actions.document ? actions.document.pasteAtVisibleOrigin() : actions.view.pasteObject()
    }
    property Action duplicate: Action {
        objectName: "duplicateAction"
        text: qsTr("Duplizieren")
        icon.source: main.symbol("copy")
        readonly property var keys: "Ctrl+Shift+D"
        shortcut: main.outsideText(keys)
        enabled: actions.notLocked && actions.selected > 0
        onTriggered: actions.view.duplicateSelected()
    }
    // Del only: on X11 the standard Delete key also names Ctrl+D, the print key.
    property Action remove: Action {
        objectName: "deleteAction"
        text: qsTr("Löschen")
        icon.source: main.symbol("delete")
        readonly property var keys: StandardKey.Delete
        shortcut: main.outsideText(keys)
        enabled: actions.notLocked && actions.selected > 0
        onTriggered: {
            if (actions.view.selectionHasDependents())
                dialogs.deleteConfirmation.open()
            else
                actions.view.removeSelected()
        }
    }
    property Action selectAll: Action {
        objectName: "selectAllAction"
        text: qsTr("Alles auswählen")
        icon.source: main.symbol("select-all")
        readonly property var keys: "Ctrl+Shift+A"
        shortcut: main.outsideText(keys)
        enabled: actions.open
        onTriggered: actions.view.selectAll()
    }

    // ---- View options ----

    // A display item toggles one key of the window's displaySettings.
    function displayShown(key) {
        return !!main.displaySettings[key]
    }
    function toggleDisplay(action, key) {
        main.applyDisplaySettings({ [key]: action.checked })
        action.checked = Qt.binding(() => displayShown(key))
    }
    // A view option held by every label view.
    function toggleGridOption(action, option) {
        main.setGridOption(option, action.checked)
        action.checked = Qt.binding(() => !!view[option])
    }

    property Action rulers: Action {
        objectName: "rulersAction"
        text: qsTr("Lineal anzeigen")
        checkable: true
        checked: actions.displayShown("rulers")
        onTriggered: actions.toggleDisplay(actions.rulers, "rulers")
    }
    property Action formatFrames: Action {
        objectName: "formatFramesAction"
        text: qsTr("Formatierungsrahmen anzeigen")
        checkable: true
        checked: actions.displayShown("formatFrames")
        onTriggered: actions.toggleDisplay(actions.formatFrames, "formatFrames")
    }
    property Action standardToolbar: Action {
        objectName: "standardToolbarAction"
        text: qsTr("Symbolleiste")
        checkable: true
        checked: actions.displayShown("standardToolbar")
        onTriggered: actions.toggleDisplay(actions.standardToolbar, "standardToolbar")
    }
    property Action objectToolbar: Action {
        objectName: "objectToolbarAction"
        text: qsTr("Werkzeugleiste")
        checkable: true
        checked: actions.displayShown("objectToolbar")
        onTriggered: actions.toggleDisplay(actions.objectToolbar, "objectToolbar")
    }
    property Action properties: Action {
        objectName: "propertiesAction"
        text: qsTr("Eigenschaften")
        checkable: true
        checked: actions.displayShown("properties")
        onTriggered: actions.toggleDisplay(actions.properties, "properties")
    }
    property Action objectList: Action {
        objectName: "objectListAction"
        text: qsTr("Objektliste")
        checkable: true
        checked: actions.displayShown("objectList")
        onTriggered: actions.toggleDisplay(actions.objectList, "objectList")
    }
    property Action showGrid: Action {
        objectName: "showGridAction"
        text: qsTr("Raster anzeigen")
        checkable: true
        checked: actions.view.showGrid
        onTriggered: actions.toggleGridOption(actions.showGrid, "showGrid")
    }
    property Action snapToGrid: Action {
        objectName: "snapToGridAction"
        text: qsTr("Am Raster fangen")
        checkable: true
        checked: actions.view.snapToGrid
        onTriggered: actions.toggleGridOption(actions.snapToGrid, "snapToGrid")
    }
    property Action printableArea: Action {
        objectName: "printableAreaAction"
        text: qsTr("Bedruckbaren Bereich zeigen")
        checkable: true
        checked: actions.view.showPrintableArea
        onTriggered: actions.toggleGridOption(actions.printableArea, "showPrintableArea")
    }
    property Action rotateAroundCenter: Action {
        objectName: "rotateCenterAction"
        text: qsTr("Um Mittelpunkt drehen")
        checkable: true
        checked: actions.view.rotateAroundCenter
        onTriggered: actions.toggleGridOption(actions.rotateAroundCenter, "rotateAroundCenter")
    }
    property Action otherGrid: Action {
        objectName: "otherGridAction"
        text: qsTr("Andere Rasterweite…")
        checkable: true
        checked: actions.otherGridSpacing()
        onTriggered: {
            actions.otherGrid.checked = Qt.binding(() => actions.otherGridSpacing())
            actions.dialogs.openGridSpacing()
        }
    }
    property Action rebuild: Action {
        objectName: "rebuildAction"
        text: qsTr("Ansicht neu aufbauen")
        icon.source: main.symbol("refresh")
        shortcut: "F10"
        enabled: actions.open && actions.free
        onTriggered: {
            if (!main.panelCommitted())
                return
            if (actions.view.databaseRecord > 0)
                actions.view.showDatabaseRecord(actions.view.databaseRecord)
            else
                actions.view.showSavedValues()
        }
    }
    property Action zoomOut: Action {
        objectName: "zoomOutAction"
        text: qsTr("Ansicht verkleinern")
        icon.source: main.symbol("zoom-out")
        enabled: actions.document !== null && actions.document.zoomOutIndex >= 0
        onTriggered: actions.document.setZoom(actions.document.zoomOutIndex)
    }
    property Action zoomIn: Action {
        objectName: "zoomInAction"
        text: qsTr("Ansicht vergrößern")
        icon.source: main.symbol("zoom-in")
        enabled: actions.document !== null && actions.document.zoomInIndex >= 0
        onTriggered: actions.document.setZoom(actions.document.zoomInIndex)
    }

    // ---- Window menu ----

    property Action cascade: Action {
        objectName: "cascadeAction"
        text: qsTr("Überlappend")
        icon.source: main.symbol("cascade")
        onTriggered: main.arrangeDocuments("cascade")
    }
    property Action tileHorizontal: Action {
        objectName: "tileHorizontalAction"
        text: qsTr("Horizontal anordnen")
        icon.source: main.symbol("tile-horizontal")
        onTriggered: main.arrangeDocuments("horizontal")
    }
    property Action tileVertical: Action {
        objectName: "tileVerticalAction"
        text: qsTr("Vertikal anordnen")
        icon.source: main.symbol("tile-vertical")
        onTriggered: main.arrangeDocuments("vertical")
    }
    property Action maximizeLabels: Action {
        objectName: "maximizeLabelsAction"
        text: qsTr("Etiketten maximieren")
        icon.source: main.symbol("maximize")
        enabled: !main.workspaceMaximized
        onTriggered: main.workspaceMaximized = true
    }
    property Action minimizeAll: Action {
        objectName: "minimizeAllAction"
        text: qsTr("Alle verkleinern")
        onTriggered: {
            main.workspaceMaximized = false
            for (const document of main.documents)
                document.minimized = true
            main.arrangeIcons()
        }
    }
    property Action arrangeAll: Action {
        objectName: "arrangeAllAction"
        text: qsTr("Alle anordnen")
        enabled: main.documents.some((document) => document.minimized)
        onTriggered: main.arrangeIcons()
    }

    // Second keys of two commands.
    Shortcut {
        sequence: "Ctrl+U"
        enabled: actions.saveAs.enabled && !main.editingText
        onActivated: actions.saveAs.trigger()
    }
    Shortcut {
        sequence: "Ctrl+F4"
        enabled: actions.closeLabel.enabled
        onActivated: actions.closeLabel.trigger()
    }
}

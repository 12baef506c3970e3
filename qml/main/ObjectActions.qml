// The main window's object, alignment and database commands, declared once
// at window level like MainActions (a modal dialog blocks their keys).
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
    readonly property int selected: view.selectedCount
    readonly property bool canEdit: notLocked && free
    readonly property bool canInsert: notLocked && open && free
    readonly property bool oneSelected: canEdit && selected === 1
    readonly property var database: open ? view.databaseSettings : ({})
    readonly property bool databaseActive: open && !!database.active
    readonly property var alignments: [alignLeft, alignHorizontalCenter, alignRight, alignTop, alignVerticalCenter,
                                       alignBottom, distributeHorizontal, distributeVertical]

    function place(kind) {
        if (document)
            document.beginPlacement(kind, "")
    }

    // ---- Insert tools ----

    property Action selectTool: Action {
        objectName: "selectToolAction"
        text: qsTr("Auswahl")
        icon.source: main.symbol("select")
        enabled: actions.open
        onTriggered: if (actions.document) actions.document.placementKind = -1
    }
    property Action textTool: Action {
        objectName: "textToolAction"
        text: qsTr("Text")
        icon.source: main.symbol("text")
        readonly property var keys: "Ctrl+T"
        shortcut: main.outsideText(keys)
        enabled: actions.canInsert
        onTriggered: actions.place(0)
    }
    property Action barcodeTool: Action {
        objectName: "barcodeToolAction"
        text: qsTr("Barcode")
        icon.source: main.symbol("barcode")
        readonly property var keys: "Ctrl+B"
        shortcut: main.outsideText(keys)
        enabled: actions.canInsert
        onTriggered: actions.place(1)
    }
    property Action graphicTool: Action {
        objectName: "graphicToolAction"
        text: qsTr("Grafik…")
        icon.source: main.symbol("graphic")
        readonly property var keys: "Ctrl+G"
        shortcut: main.outsideText(keys)
        enabled: actions.canInsert
        onTriggered: main.files.showGraphicFileDialog()
    }
    property Action shapeTool: Action {
        objectName: "shapeToolAction"
        text: qsTr("Zeichenobjekt")
        icon.source: main.symbol("shape")
        readonly property var keys: "Ctrl+Shift+O"
        shortcut: main.outsideText(keys)
        enabled: actions.canInsert
        onTriggered: actions.place(3)
    }
    // A frame nobody sees cannot be placed: the frames are shown first.
    property Action frameTool: Action {
        objectName: "frameToolAction"
        text: qsTr("Formatierungsrahmen")
        icon.source: main.symbol("frame")
        readonly property var keys: "Ctrl+A"
        shortcut: main.outsideText(keys)
        enabled: actions.canInsert
        onTriggered: {
            if (!main.displaySettings.formatFrames)
                main.applyDisplaySettings({ formatFrames: true })
            actions.place(4)
        }
    }

    // ---- Object ----

    property Action objectSettings: Action {
        objectName: "objectSettingsAction"
        text: qsTr("Objekteinstellungen…")
        icon.source: main.symbol("settings")
        enabled: actions.oneSelected
        onTriggered: main.showObjectProperties(false)
    }
    property Action dataSource: Action {
        objectName: "dataSourceAction"
        text: qsTr("Variablen und Kopierfelder…")
        icon.source: main.symbol("variable")
        enabled: actions.notLocked && actions.selected === 1
                 && (actions.view.selection.kind === 0 || actions.view.selection.kind === 1)
        onTriggered: if (main.panelCommitted()) actions.dialogs.openDataSource()
    }
    property Action repeat: Action {
        objectName: "repeatAction"
        text: qsTr("Auf weiteren Etiketten wiederholen")
        readonly property var keys: "F9"
        shortcut: main.outsideText(keys)
        enabled: actions.canEdit && actions.selected > 0
        onTriggered: if (main.panelCommitted()) actions.view.repeatSelectedOnSheet(true)
    }
    property Action endRepeat: Action {
        objectName: "endRepeatAction"
        text: qsTr("Wiederholung aufheben")
        enabled: actions.repeat.enabled
        onTriggered: if (main.panelCommitted()) actions.view.repeatSelectedOnSheet(false)
    }
    property Action rotateLeft: Action {
        objectName: "rotateLeftAction"
        text: qsTr("Nach links drehen")
        icon.source: main.symbol("rotate-left")
        enabled: actions.canEdit && actions.selected > 0
        onTriggered: if (main.panelCommitted()) actions.view.rotateSelected(90)
    }
    property Action rotateRight: Action {
        objectName: "rotateRightAction"
        text: qsTr("Nach rechts drehen")
        icon.source: main.symbol("rotate-right")
        enabled: actions.rotateLeft.enabled
        onTriggered: if (main.panelCommitted()) actions.view.rotateSelected(-90)
    }
    property Action freeRotation: Action {
        objectName: "freeRotationAction"
        text: qsTr("Frei drehen …")
        enabled: actions.canEdit && actions.view.freeRotationAvailable
        onTriggered: if (main.panelCommitted()) actions.dialogs.openFreeRotation()
    }
    property Action toFront: Action {
        objectName: "toFrontAction"
        text: qsTr("Nach vorne setzen")
        icon.source: main.symbol("raise")
        enabled: actions.oneSelected && actions.view.selectedIndex > 0
        onTriggered: if (main.panelCommitted()) actions.view.moveLayer(-1)
    }
    property Action toBack: Action {
        objectName: "toBackAction"
        text: qsTr("Nach hinten setzen")
        icon.source: main.symbol("lower")
        enabled: actions.oneSelected && actions.view.selectedIndex < actions.view.objects.length - 1
        onTriggered: if (main.panelCommitted()) actions.view.moveLayer(1)
    }
    property Action forward: Action {
        objectName: "forwardAction"
        text: qsTr("Eine Ebene nach vorne")
        enabled: actions.toFront.enabled
        onTriggered: if (main.panelCommitted()) actions.view.moveLayerStep(-1)
    }
    property Action backward: Action {
        objectName: "backwardAction"
        text: qsTr("Eine Ebene nach hinten")
        enabled: actions.toBack.enabled
        onTriggered: if (main.panelCommitted()) actions.view.moveLayerStep(1)
    }
    property Action group: Action {
        objectName: "groupAction"
        text: qsTr("Gruppieren")
        enabled: actions.canEdit && actions.selected >= 2
        onTriggered: if (main.panelCommitted()) actions.view.groupSelected()
    }
    property Action ungroup: Action {
        objectName: "ungroupAction"
        text: qsTr("Gruppierung aufheben")
        enabled: actions.canEdit && actions.selected > 0
        onTriggered: if (main.panelCommitted()) actions.view.ungroupSelected()
    }
    property Action lock: Action {
        objectName: "lockAction"
        text: qsTr("Objekt sperren")
        enabled: actions.canEdit && actions.selected > 0
        onTriggered: if (main.panelCommitted()) actions.view.lockSelected(true)
    }
    property Action unlock: Action {
        objectName: "unlockAction"
        text: qsTr("Objekt entsperren")
        enabled: actions.lock.enabled
        onTriggered: if (main.panelCommitted()) actions.view.lockSelected(false)
    }
    property Action copyFormat: Action {
        objectName: "copyFormatAction"
        text: qsTr("Format übernehmen")
        shortcut: "Ctrl+Shift+C"
        enabled: actions.free && actions.selected === 1
        onTriggered: actions.view.copyFormat()
    }
    property Action pasteFormat: Action {
        objectName: "pasteFormatAction"
        text: qsTr("Format einfügen")
        shortcut: "Ctrl+Shift+V"
        enabled: actions.canEdit && actions.selected > 0 && actions.view.canPasteFormat
        onTriggered: if (main.panelCommitted()) actions.view.pasteFormat()
    }
    property Action turnLabel: Action {
        objectName: "turnLabelAction"
        text: qsTr("Etikett drehen")
        icon.source: main.symbol("rotate-page")
        enabled: actions.canInsert
        onTriggered: {
            if (main.panelCommitted())
                actions.view.setPageSettings({ rotation: ((actions.view.pageSettings.rotation || 0) + 90) % 360 })
        }
    }
    // "Hier einfügen" of the canvas menu, at the point it was opened.
    property point pastePoint
    property Action pasteHere: Action {
        objectName: "pasteHereAction"
        text: qsTr("Hier einfügen")
        enabled: actions.notLocked && actions.open && actions.view.canPaste
        onTriggered: actions.view.pasteObjectAt(actions.pastePoint.x, actions.pastePoint.y)
    }

    // ---- Alignment: modes 0 to 5 need two objects, distributing three ----

    function alignable(mode) {
        return notLocked && selected >= (mode >= 6 ? 3 : 2) && !view.selectionArea.frameBound
    }
    property Action alignLeft: Action {
        objectName: "alignAction0"
        text: qsTr("Linksbündig")
        icon.source: main.symbol("align-left")
        enabled: actions.alignable(0)
        onTriggered: actions.view.alignSelected(0)
    }
    property Action alignHorizontalCenter: Action {
        objectName: "alignAction1"
        text: qsTr("Senkrechte Mittellinie")
        icon.source: main.symbol("align-horizontal-center")
        enabled: actions.alignable(1)
        onTriggered: actions.view.alignSelected(1)
    }
    property Action alignRight: Action {
        objectName: "alignAction2"
        text: qsTr("Rechtsbündig")
        icon.source: main.symbol("align-right")
        enabled: actions.alignable(2)
        onTriggered: actions.view.alignSelected(2)
    }
    property Action alignTop: Action {
        objectName: "alignAction3"
        text: qsTr("Oben ausrichten")
        icon.source: main.symbol("align-top")
        enabled: actions.alignable(3)
        onTriggered: actions.view.alignSelected(3)
    }
    property Action alignVerticalCenter: Action {
        objectName: "alignAction4"
        text: qsTr("Waagerechte Mittellinie")
        icon.source: main.symbol("align-vertical-center")
        enabled: actions.alignable(4)
        onTriggered: actions.view.alignSelected(4)
    }
    property Action alignBottom: Action {
        objectName: "alignAction5"
        text: qsTr("Unten ausrichten")
        icon.source: main.symbol("align-bottom")
        enabled: actions.alignable(5)
        onTriggered: actions.view.alignSelected(5)
    }
    property Action distributeHorizontal: Action {
        objectName: "alignAction6"
        text: qsTr("Waagerecht verteilen")
        icon.source: main.symbol("distribute-horizontal")
        enabled: actions.alignable(6)
        onTriggered: actions.view.alignSelected(6)
    }
    property Action distributeVertical: Action {
        objectName: "alignAction7"
        text: qsTr("Senkrecht verteilen")
        icon.source: main.symbol("distribute-vertical")
        enabled: actions.alignable(7)
        onTriggered: actions.view.alignSelected(7)
    }

    // ---- Database ----

    property Action linkedLabels: Action {
        objectName: "linkedLabelsAction"
        text: qsTr("Verknüpfte Etiketten…")
        icon.source: main.symbol("linked")
        enabled: actions.open && actions.notLocked
        onTriggered: if (main.panelCommitted()) actions.dialogs.openLinkedLabels()
    }
    property Action databaseConnection: Action {
        objectName: "databaseConnectionAction"
        text: qsTr("Verbindung definieren…")
        icon.source: main.symbol("database")
        enabled: actions.open && actions.notLocked
        onTriggered: if (main.panelCommitted()) actions.dialogs.openDatabase()
    }
    property Action removeConnection: Action {
        objectName: "removeConnectionAction"
        text: qsTr("Verbindung entfernen")
        icon.source: main.symbol("delete")
        enabled: actions.open && (!!actions.database.active || String(actions.database.fileName || "") !== "")
        onTriggered: if (main.panelCommitted()) actions.dialogs.confirmDatabase("remove")
    }
    property Action createDatabase: Action {
        objectName: "createDatabaseAction"
        text: qsTr("Datenbank anlegen oder bearbeiten…")
        icon.source: main.symbol("database")
        onTriggered: actions.dialogs.openDatabaseCreate()
    }
    property Action reloadDatabase: Action {
        objectName: "reloadDatabaseAction"
        text: qsTr("Datenbank neu laden")
        icon.source: main.symbol("refresh")
        enabled: actions.databaseActive
        onTriggered: {
            if (main.panelCommitted())
                main.withDatabaseLogin(() => actions.view.loadDatabaseRecords())
        }
    }
    property Action reloadCsv: Action {
        objectName: "reloadCsvAction"
        text: qsTr("Datenbank aus CSV neu laden…")
        icon.source: main.symbol("refresh")
        enabled: actions.databaseActive && ["", "SQLite"].indexOf(String(actions.database.driver || "")) >= 0
        onTriggered: if (main.panelCommitted()) actions.dialogs.confirmDatabase("csv")
    }
    property Action records: Action {
        objectName: "recordsAction"
        text: qsTr("Datensätze wählen…")
        icon.source: main.symbol("records")
        enabled: actions.databaseActive
        onTriggered: main.withDatabaseLogin(() => {
            if (main.panelCommitted())
                actions.dialogs.openRecords()
        })
    }
    property Action printRecords: Action {
        objectName: "printRecordsAction"
        text: qsTr("Ab Seitenanfang")
        enabled: actions.databaseActive && actions.free
        onTriggered: main.withDatabaseLogin(() => main.printRecordsDirectly())
    }
    property Action printRecordsFrom: Action {
        objectName: "printRecordsFromAction"
        text: qsTr("Startetikett wählen…")
        enabled: actions.printRecords.enabled
        onTriggered: main.withDatabaseLogin(() => main.openPrint(true, false, []))
    }
}

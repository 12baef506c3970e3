// The dialogs the main window's commands open directly: program settings,
// object properties, linked labels, data source, the database dialogs with the
// login and the confirmations, free rotation, grid spacing and about. Each
// works on the window's current view; the modal ones block the document
// commands and name their help topic.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../database"
import "../help"
import "../object"
import "../page"
import "../controls"

Item {
    id: dialogs

    required property var main
    readonly property var view: main.view
    property alias settings: settingsDialog
    property alias objectProperties: objectPropertiesDialog
    property alias about: aboutDialog
    property alias deleteConfirmation: deleteDialog
    property alias databaseLogin: loginDialog
    property alias records: recordsDialog
    // What the database confirmation runs on yes: "remove" or "csv".
    property string databaseCommand: ""

    anchors.fill: parent

    function openSettings(showPassword) {
        settingsDialog.load(main.displaySettings, showPassword)
        settingsDialog.open()
    }

    function openObjectProperties(creating) {
        objectPropertiesDialog.creating = creating === true
        objectPropertiesDialog.load()
        objectPropertiesDialog.open()
        return true
    }

    function openPageSetup() {
        return main.files.openPageSetup()
    }

    function openGlobalVariables() {
        globalVariablesDialog.load()
        globalVariablesDialog.open()
    }

    function openFreeRotation() {
        freeRotationDialog.load()
        freeRotationDialog.open()
    }

    function openGridSpacing() {
        gridSpacingDialog.load()
        gridSpacingDialog.open()
    }

    function openDataSource() {
        dataSourceDialog.load()
        dataSourceDialog.open()
    }

    function openLinkedLabels() {
        linkedLabelsDialog.load()
        linkedLabelsDialog.open()
    }

    function openDatabase() {
        databaseDialog.load()
        databaseDialog.open()
    }

    function openDatabaseCreate() {
        databaseCreateDialog.load()
        databaseCreateDialog.open()
    }

    function openRecords() {
        if (recordsDialog.load())
            recordsDialog.open()
    }

    function confirmDatabase(command) {
        databaseCommand = command
        databaseConfirmation.open()
    }

    // Runs `action` at once, or after the login when the label's server wants a password.
    function withDatabaseLogin(action) {
        if (!view.databaseNeedsPassword())
            action()
        else
            loginDialog.ask(action)
    }

    Component.onCompleted: main.modalDialogs = main.modalDialogs.concat([
        { dialog: settingsDialog, topic: "einstellungen" },
        { dialog: freeRotationDialog, topic: "frei-drehen" },
        { dialog: objectPropertiesDialog,
          topic: () => ["text", "barcode", "grafik", "formen", "rahmen"][objectPropertiesDialog.kind] || "objekte" },
        { dialog: linkedLabelsDialog, topic: "gruppe" },
        { dialog: databaseDialog, topic: "sqlite" },
        { dialog: recordsDialog, topic: "sqlite" },
        { dialog: databaseCreateDialog, topic: "sqlite" },
        { dialog: globalVariablesDialog, topic: "variablen" },
        { dialog: dataSourceDialog, topic: "datenquellen" },
        { dialog: aboutDialog, topic: "" },
        { dialog: databaseConfirmation, topic: "" }
    ])

    ProgramSettingsDialog {
        id: settingsDialog
        objectName: "programSettingsDialog"
        editor: dialogs.view
        onDisplaySettingsApplied: (values) => dialogs.main.applyDisplaySettings(values)
        onProgramSettingsApplied: (values) => dialogs.main.applyProgramSettings(values)
        onLanguageApplied: (language) => dialogs.main.setLanguage(language)
    }

    ObjectPropertiesDialog {
        id: objectPropertiesDialog
        objectName: "objectPropertiesDialog"
        editor: dialogs.view
    }

    LinkedLabelsDialog {
        id: linkedLabelsDialog
        objectName: "linkedLabelsDialog"
        editor: dialogs.view
    }

    VariableObjectDialog {
        id: dataSourceDialog
        objectName: "dataSourceDialog"
        editor: dialogs.view
    }

    DatabaseDialog {
        id: databaseDialog
        objectName: "databaseDialog"
        editor: dialogs.view
    }

    DatabaseRecordsDialog {
        id: recordsDialog
        editor: dialogs.view
        onPrintRequested: (recordNumbers) => dialogs.main.openPrint(true, false, recordNumbers)
    }

    DatabaseCreateDialog {
        id: databaseCreateDialog
        objectName: "databaseCreateDialog"
        editor: dialogs.view
    }

    GlobalVariablesDialog {
        id: globalVariablesDialog
        objectName: "globalVariablesDialog"
        editor: dialogs.view
    }

    FreeRotationDialog {
        id: freeRotationDialog
        objectName: "freeRotationDialog"
        editor: dialogs.view
    }

    GridSpacingDialog {
        id: gridSpacingDialog
        objectName: "gridSpacingDialog"
        editor: dialogs.view
        onSpacingChosen: (mm) => {
            dialogs.main.setGridOption("gridMm", mm)
            if (!dialogs.view.showGrid)
                dialogs.main.setGridOption("showGrid", true)
        }
    }

    DatabaseLoginDialog {
        id: loginDialog
        objectName: "databaseLoginDialog"
        editor: dialogs.view
    }

    AboutDialog {
        id: aboutDialog
        objectName: "aboutDialog"
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteConfirmation"
        title: qsTr("Löschen")
        modal: true
        closePolicy: Popup.CloseOnEscape
        anchors.centerIn: Overlay.overlay
        width: 440
        padding: 12
        onAccepted: dialogs.view.removeSelected()
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Mit dem zu löschenden Objekt sind andere Objekte verbunden.\nFortfahren?")
        }
        footer: DialogButtons {
            DefaultButton {
                objectName: "deleteConfirmationOk"
                text: qsTr("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Dialog {
        id: databaseConfirmation
        objectName: "databaseConfirmation"
        title: dialogs.databaseCommand === "csv" ? qsTr("Datenbank neu laden") : qsTr("Verbindung entfernen")
        modal: true
        closePolicy: Popup.CloseOnEscape
        anchors.centerIn: Overlay.overlay
        width: 480
        padding: 12
        onAccepted: {
            if (dialogs.databaseCommand === "csv")
                dialogs.view.reloadCsvDatabase()
            else
                dialogs.view.removeDatabaseConnection()
        }
        Label {
            objectName: "databaseConfirmationText"
            width: parent.width
            wrapMode: Text.Wrap
            text: dialogs.databaseCommand === "csv"
                  ? qsTr("Die aus CSV verwalteten Tabellen werden durch den Inhalt der CSV-Dateien ersetzt. Fortfahren?")
                  : qsTr("Die aktuellen Werte werden als feste Inhalte im Etikett übernommen. Verbindung entfernen?")
        }
        footer: DialogButtons {
            DefaultButton {
                objectName: "databaseConfirmationYes"
                text: qsTr("Ja")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                objectName: "databaseConfirmationNo"
                text: qsTr("Nein")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}

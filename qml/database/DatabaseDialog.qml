// The label's database connection: kind, file or server, options and query,
// saved profiles, the table list and a trial run; "OK" writes the
// connection into the label. Every action is one call of the view.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MarvolectVyx
import "../controls"

Dialog {
    id: dialog

    required property var editor
    property var tables: []
    property var profiles: ({})
    property var drivers: []
    // The profile whose saved password applies while the field is empty.
    property string loadedProfile: ""
    property var preview: ({"columns": [], "rows": [], "limited": false})
    property bool previewReady: false
    property string message: ""
    property bool messageIsError: false

    // The table whose query the dialog last wrote.
    property string tableQueryOf: ""
    property string tableQueryKind: ""
    readonly property var selectedDriver: driverBox.currentIndex >= 0 && driverBox.currentIndex < drivers.length
                                          ? drivers[driverBox.currentIndex] : {"id": "SQLite", "plugin": "QSQLITE"}
    readonly property bool sqlite: selectedDriver.id === "SQLite"
    readonly property bool odbc: selectedDriver.plugin === "QODBC"
    readonly property bool fileServer: selectedDriver.id === "FB" || selectedDriver.id === "IB"
    readonly property bool plainOdbc: selectedDriver.id === "ODBC"
    readonly property var profileNames: Object.keys(profiles).sort()
    readonly property bool savedPasswordApplies: loadedProfile.length > 0 && password.text.length === 0
                                                 && profiles[loadedProfile] !== undefined
                                                 && profiles[loadedProfile].passwordSaved === true
                                                 && profiles[loadedProfile].passwordUnreadable !== true
    readonly property var hints: ({
        "SQLite": qsTr("Lokale SQLite-Datei."),
        "FB": qsTr("Firebird. Standard-Port 3050."),
        "IB": qsTr("InterBase. Standard-Port 3050."),
        "MySQL": qsTr("MySQL / MariaDB. Standard-Port 3306."),
        "PG": qsTr("PostgreSQL. Standard-Port 5432."),
        "MSSQL": qsTr("Microsoft SQL Server. Standard-Port 1433."),
        "Ora": qsTr("Oracle. Standard-Port 1521."),
        "ODBC": qsTr("ODBC-Datenquelle. Die verfügbaren Parameter hängen vom Treiber ab."),
        "DB2": qsTr("IBM DB2. Standard-Port 50000."),
        "ASA": qsTr("SQL Anywhere. Standard-Port 2638."),
        "ADS": qsTr("Advantage Database Server. Typischer Port 6262.")
    })
    readonly property string hintText: {
        let text = hints[selectedDriver.id] !== undefined ? hints[selectedDriver.id] : ""
        text += " "
        if (plainOdbc)
            text += qsTr("Richte die Datenquelle im ODBC-Treibermanager ein. ")
        if (selectedDriver.plugin && selectedDriver.available === false)
            text += qsTr("Qt-Plugin ") + selectedDriver.plugin + qsTr(" erforderlich. ")
        if (!sqlite)
            text += qsTr("Das Passwort wird im Verbindungsprofil verschlüsselt gespeichert.")
        return text
    }
    readonly property string parameterPreview: {
        const parts = ["DriverID=" + selectedDriver.id]
        if (!sqlite && !plainOdbc && server.text.trim().length > 0)
            parts.push("Server=" + server.text.trim())
        if (!sqlite && !plainOdbc && port.value > 0)
            parts.push("Port=" + port.value)
        if (databaseEntry.text.trim().length > 0)
            parts.push("Database=" + databaseEntry.text.trim())
        if (!sqlite && user.text.trim().length > 0)
            parts.push("User_Name=" + user.text.trim())
        if (!sqlite && !odbc && charset.editText.trim().length > 0)
            parts.push("CharacterSet=" + charset.editText.trim())
        if (sqlite) {
            parts.push("OpenMode=" + (readOnly.checked ? "ReadOnly" : "ReadWrite"))
            parts.push("BusyTimeout=" + busyTimeout.value)
            parts.push("JournalMode=" + (wal.checked ? "WAL" : "DELETE"))
            parts.push("ForeignKeys=" + (foreignKeys.checked ? "True" : "False"))
        } else {
            parts.push("LoginTimeout=" + loginTimeout.value)
        }
        return parts.join(";")
    }

    title: qsTr("Datenbank definieren")
    objectName: "databaseDialog"
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(704, (parent ? parent.width : 728) - 24)
    padding: 12

    // However the dialog closes (OK, Cancel, Escape, its window closing), no typed password stays behind.
    onClosed: password.clear()

    Connections {
        target: password.Window.window
        function onVisibleChanged() {
            if (!target.visible) {
                password.clear()
                dialog.close()
            }
        }
    }

    function options() {
        const map = {
            "driver": selectedDriver.id,
            "server": server.text,
            "port": port.value,
            "user": user.text,
            "password": password.text,
            "charset": charset.editText,
            "loginTimeout": loginTimeout.value,
            "busyTimeout": busyTimeout.value,
            "foreignKeys": foreignKeys.checked,
            "sqliteReadOnly": readOnly.checked,
            "sqliteWal": wal.checked
        }
        // The view opens the profile's saved password itself, for its own connection only.
        if (password.text.length === 0 && loadedProfile.length > 0)
            map.profile = loadedProfile
        return map
    }

    function show(text, isError) {
        message = text
        messageIsError = isError
    }

    function resetResults() {
        tables = []
        preview = {"columns": [], "rows": [], "limited": false}
        previewReady = false
        message = ""
        messageIsError = false
    }

    function load() {
        const settings = editor.databaseSettings
        tabs.currentIndex = 0
        activeBox.checked = settings.active
        drivers = editor.databaseDrivers()
        loadedProfile = ""
        tableQueryOf = ""
        loadConnection(settings)
        refreshProfiles("")
        resetResults()
    }

    onOpened: profileBox.forceActiveFocus(Qt.TabFocusReason)

    function loadConnection(data) {
        const kind = data.driver ? String(data.driver) : "SQLite"
        let index = drivers.findIndex(driver => driver.id === kind)
        if (index < 0) {
            drivers = drivers.concat([{"id": kind, "label": kind, "plugin": "", "available": false, "port": 0}])
            index = drivers.length - 1
        }
        driverBox.currentIndex = index
        databaseEntry.text = data.fileName || ""
        statement.text = data.query || ""
        server.text = data.server || ""
        port.value = data.port !== undefined ? data.port : 0
        user.text = data.user || ""
        password.text = ""
        charset.editText = data.charset || ""
        loginTimeout.value = data.loginTimeout !== undefined ? data.loginTimeout : 5
        busyTimeout.value = data.busyTimeout !== undefined ? data.busyTimeout : 5000
        foreignKeys.checked = data.foreignKeys !== undefined ? data.foreignKeys : true
        readOnly.checked = data.sqliteReadOnly !== undefined ? data.sqliteReadOnly : true
        wal.checked = data.sqliteWal !== undefined ? data.sqliteWal : false
    }

    function chooseKind(index) {
        driverBox.currentIndex = index
        // A query the dialog wrote for a table is written again for the new kind.
        if (tableQueryOf.length > 0
                && statement.text === editor.databaseQueryForTable(tableQueryOf, tableQueryKind)) {
            statement.text = editor.databaseQueryForTable(tableQueryOf, selectedDriver.id)
            tableQueryKind = selectedDriver.id
        }
        port.value = drivers[index].port
        password.text = ""
        resetResults()
    }

    function refreshProfiles(name) {
        profiles = editor.databaseProfiles()
        const at = profileNames.indexOf(name)
        profileBox.currentIndex = at
        if (at < 0)
            profileBox.editText = ""
    }

    function loadProfile() {
        const name = profileBox.editText.trim()
        const profile = profiles[name]
        if (profile === undefined)
            return
        loadConnection(profile)
        loadedProfile = name
        activeBox.checked = true
        resetResults()
        if (profile.passwordUnreadable === true)
            show(qsTr("Das gespeicherte Passwort kann hier nicht entschlüsselt werden. Bitte neu eingeben."), true)
    }

    function saveProfile() {
        const name = profileBox.editText.trim()
        const values = options()
        values.fileName = databaseEntry.text
        values.query = statement.text
        if (!editor.saveDatabaseProfile(name, values)) {
            show(editor.status, true)
            return
        }
        // The view's success text, with a password that could not be protected.
        const saved = editor.status
        loadedProfile = name
        refreshProfiles(name)
        show(saved, false)
    }

    function deleteProfile() {
        if (!editor.deleteDatabaseProfile(profileBox.editText.trim())) {
            show(editor.status, true)
            return
        }
        const deleted = editor.status
        loadedProfile = ""
        refreshProfiles("")
        show(deleted, false)
    }

    function listTables() {
        tables = editor.sqliteTables(databaseEntry.text, options())
        const status = editor.status
        show(status.length > 0 ? status : qsTr("Verbindung erfolgreich."), editor.error)
    }

    function runTrial() {
        preview = {"columns": [], "rows": [], "limited": false}
        previewReady = false
        const result = editor.previewDatabase(databaseEntry.text, statement.text, options())
        if (result.error !== undefined) {
            show(result.error, true)
            return
        }
        preview = result
        previewReady = true
        show("", false)
        grid.showStart()
    }

    function useFile(url) {
        databaseEntry.text = fileServer ? editor.localFileReference(url, false) : editor.localFileReference(url)
        activeBox.checked = true
        resetResults()
        if (sqlite)
            listTables()
    }

    function loadSql(url) {
        const result = editor.readDatabaseSql(url)
        if (result.error !== undefined) {
            show(result.error, true)
            return
        }
        statement.text = result.statement
        show("", false)
    }

    function applyConnection() {
        if (editor.configureDatabase(databaseEntry.text, statement.text, activeBox.checked, options()))
            close()
        else
            show(editor.status, true)
    }

    component FieldLabel: Label {
        Layout.alignment: Qt.AlignVCenter
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TabBar {
            id: tabs
            Layout.fillWidth: true
            DialogTab {
                objectName: "connectionTab"
                text: qsTr("Verbindung")
            }
            DialogTab {
                objectName: "sqlTab"
                text: qsTr("SQL und Tabellen")
            }
        }

        StackLayout {
            Layout.fillWidth: true
            currentIndex: tabs.currentIndex

            ColumnLayout {
                spacing: 8

                GroupBox {
                    title: qsTr("Verbindungsprofile")
                    Layout.fillWidth: true
                    RowLayout {
                        anchors.fill: parent
                        FieldLabel {
                            text: qsTr("Profil")
                        }
                        ComboBox {
                            id: profileBox
                            objectName: "profileBox"
                            Accessible.name: qsTr("Verbindungsprofil")
                            Layout.fillWidth: true
                            editable: true
                            model: dialog.profileNames
                        }
                        Button {
                            objectName: "loadProfile"
                            text: qsTr("Laden")
                            enabled: dialog.profiles[profileBox.editText.trim()] !== undefined
                            onClicked: dialog.loadProfile()
                        }
                        Button {
                            objectName: "saveProfile"
                            text: qsTr("Speichern")
                            enabled: profileBox.editText.trim().length > 0 && databaseEntry.text.trim().length > 0
                            onClicked: dialog.saveProfile()
                        }
                        Button {
                            objectName: "deleteProfile"
                            text: qsTr("Löschen")
                            enabled: dialog.profiles[profileBox.editText.trim()] !== undefined
                            onClicked: dialog.deleteProfile()
                        }
                    }
                }

                GroupBox {
                    title: qsTr("Verbindungsdaten")
                    Layout.fillWidth: true
                    GridLayout {
                        anchors.fill: parent
                        columns: 2
                        columnSpacing: 8

                        FieldLabel {
                            text: qsTr("Treiber")
                        }
                        ComboBox {
                            id: driverBox
                            objectName: "driverBox"
                            Accessible.name: qsTr("Datenbanktreiber")
                            Layout.fillWidth: true
                            model: dialog.drivers
                            textRole: "label"
                            onActivated: index => dialog.chooseKind(index)
                        }

                        FieldLabel {
                            text: dialog.sqlite ? qsTr("Datenbankdatei")
                                                : dialog.plainOdbc ? qsTr("ODBC-Datenquelle (DSN)")
                                                                   : dialog.odbc ? qsTr("Datenbank (ohne Server: DSN)")
                                                                                 : qsTr("Datenbank")
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            TextField {
                                id: databaseEntry
                                objectName: "databaseEntry"
                                Accessible.name: dialog.sqlite ? qsTr("SQLite-Datei")
                                                               : dialog.odbc ? qsTr("ODBC-Datenquelle") : qsTr("Datenbankname")
                                Layout.fillWidth: true
                                selectByMouse: true
                                onTextEdited: dialog.resetResults()
                            }
                            Button {
                                objectName: "browseDatabase"
                                text: qsTr("Durchsuchen…")
                                visible: dialog.sqlite || dialog.fileServer
                                onClicked: databaseFileDialog.open()
                            }
                        }

                        FieldLabel {
                            text: qsTr("Server / Port")
                            visible: !dialog.sqlite && !dialog.plainOdbc
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            visible: !dialog.sqlite && !dialog.plainOdbc
                            TextField {
                                id: server
                                objectName: "server"
                                Accessible.name: qsTr("Datenbankserver")
                                placeholderText: "localhost"
                                Layout.fillWidth: true
                                selectByMouse: true
                            }
                            WholeNumberBox {
                                id: port
                                objectName: "port"
                                Accessible.name: qsTr("Datenbankport")
                                from: 0
                                to: 65535
                                editable: true
                                wheelEnabled: activeFocus
                            }
                        }

                        FieldLabel {
                            text: qsTr("Benutzer / Passwort")
                            visible: !dialog.sqlite
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            visible: !dialog.sqlite
                            TextField {
                                id: user
                                objectName: "user"
                                Accessible.name: qsTr("Datenbankbenutzer")
                                placeholderText: qsTr("Benutzer")
                                Layout.fillWidth: true
                                selectByMouse: true
                            }
                            TextField {
                                id: password
                                objectName: "password"
                                Accessible.name: qsTr("Datenbankpasswort")
                                placeholderText: dialog.savedPasswordApplies ? qsTr("Gespeichertes Passwort") : qsTr("Passwort")
                                echoMode: TextInput.Password
                                Layout.fillWidth: true
                            }
                        }

                        Label {
                            objectName: "hint"
                            Layout.columnSpan: 2
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            text: dialog.hintText
                        }

                        FieldLabel {
                            text: qsTr("Vorschau der Verbindungsparameter")
                        }
                        TextField {
                            objectName: "parameterPreview"
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            text: dialog.parameterPreview
                            // From its start, as it is read.
                            onTextChanged: cursorPosition = 0
                        }

                        CheckBox {
                            id: activeBox
                            objectName: "activeBox"
                            Layout.columnSpan: 2
                            text: qsTr("Datenbank für dieses Etikett verwenden")
                        }
                    }
                }

                GroupBox {
                    title: qsTr("Erweiterte Optionen")
                    Layout.fillWidth: true
                    GridLayout {
                        anchors.fill: parent
                        columns: 2
                        columnSpacing: 8

                        FieldLabel {
                            text: qsTr("SQLite-Sperrwartezeit (ms)")
                            visible: dialog.sqlite
                        }
                        WholeNumberBox {
                            id: busyTimeout
                            objectName: "busyTimeout"
                            visible: dialog.sqlite
                            from: 0
                            to: 30000
                            stepSize: 250
                            editable: true
                            wheelEnabled: activeFocus
                        }
                        CheckBox {
                            id: readOnly
                            objectName: "readOnly"
                            visible: dialog.sqlite
                            text: qsTr("Schreibgeschützt öffnen")
                        }
                        CheckBox {
                            id: wal
                            objectName: "wal"
                            visible: dialog.sqlite
                            enabled: !readOnly.checked
                            text: qsTr("SQLite-WAL verwenden")
                        }
                        CheckBox {
                            id: foreignKeys
                            objectName: "foreignKeys"
                            visible: dialog.sqlite
                            text: qsTr("Fremdschlüssel prüfen")
                        }
                        Item {
                            visible: dialog.sqlite
                            implicitWidth: 1
                        }

                        FieldLabel {
                            text: qsTr("Anmeldezeitlimit (s)")
                            visible: !dialog.sqlite
                        }
                        SpinBox {
                            id: loginTimeout
                            objectName: "loginTimeout"
                            Accessible.name: qsTr("Anmeldezeitlimit in Sekunden")
                            visible: !dialog.sqlite
                            from: 1
                            to: 300
                            editable: true
                            wheelEnabled: activeFocus
                        }
                        FieldLabel {
                            text: qsTr("Zeichensatz")
                            visible: !dialog.sqlite && !dialog.odbc
                        }
                        ComboBox {
                            id: charset
                            objectName: "charset"
                            Accessible.name: qsTr("Datenbank-Zeichensatz")
                            visible: !dialog.sqlite && !dialog.odbc
                            editable: true
                            model: ["", "UTF8", "UTF16", "UNICODE_FSS", "WIN1252", "latin1", "NONE"]
                        }
                    }
                }
            }

            RowLayout {
                spacing: 8

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop

                    GroupBox {
                        title: qsTr("SQL-Editor")
                        Layout.fillWidth: true
                        ColumnLayout {
                            anchors.fill: parent
                            RowLayout {
                                Button {
                                    objectName: "loadSqlFile"
                                    text: qsTr("SQL-Datei laden…")
                                    onClicked: sqlFileDialog.open()
                                }
                                Button {
                                    objectName: "runTrial"
                                    text: qsTr("Abfrage ausführen")
                                    enabled: databaseEntry.text.trim().length > 0 && statement.text.trim().length > 0
                                    onClicked: dialog.runTrial()
                                }
                            }
                            TextBox {
                                id: statement
                                objectName: "statement"
                                Accessible.name: qsTr("SQL-Abfrage")
                                Layout.fillWidth: true
                                Layout.preferredHeight: 90
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                font.family: "monospace"
                                selectByMouse: true
                                onTextChanged: {
                                    dialog.preview = {"columns": [], "rows": [], "limited": false}
                                    dialog.previewReady = false
                                }
                                SqlHighlighter {
                                    document: statement.textDocument
                                }
                            }
                        }
                    }

                    GroupBox {
                        title: qsTr("Abfrageergebnis")
                        Layout.fillWidth: true
                        ColumnLayout {
                            anchors.fill: parent
                            Rectangle {
                                Layout.fillWidth: true
                                Layout.preferredHeight: 128
                                color: palette.base
                                border.color: palette.mid
                                clip: true

                                ResultGrid {
                                    id: grid
                                    objectName: "trialGrid"
                                    anchors.fill: parent
                                    anchors.margins: 1
                                    columns: dialog.preview.columns
                                    rows: dialog.preview.rows
                                    rowName: "trialRow_"
                                    cellName: "trialCell_"
                                }

                                Label {
                                    objectName: "emptyResult"
                                    anchors.centerIn: parent
                                    visible: dialog.preview.rows.length === 0
                                    text: dialog.previewReady ? qsTr("Keine Datensätze") : qsTr("Keine Abfrage ausgeführt")
                                }
                            }
                            Label {
                                objectName: "limitedNote"
                                visible: dialog.preview.limited === true
                                text: qsTr("Erste 100 Datensätze")
                            }
                        }
                    }
                }

                GroupBox {
                    title: qsTr("Tabellen")
                    Layout.preferredWidth: 178
                    Layout.fillHeight: true
                    ColumnLayout {
                        anchors.fill: parent
                        Button {
                            objectName: "listTables"
                            text: qsTr("Tabellen laden")
                            enabled: databaseEntry.text.trim().length > 0
                            onClicked: dialog.listTables()
                        }
                        ListView {
                            objectName: "tableList"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.minimumHeight: 120
                            clip: true
                            model: dialog.tables
                            delegate: ItemDelegate {
                                required property string modelData
                                objectName: "table_" + modelData
                                width: ListView.view.width
                                height: 24
                                // The style's padding of 12 would leave the text no height in a short row.
                                verticalPadding: 0
                                text: modelData
                                onClicked: {
                                    statement.text = dialog.editor.databaseQueryForTable(modelData, dialog.selectedDriver.id)
                                    dialog.tableQueryOf = modelData
                                    dialog.tableQueryKind = dialog.selectedDriver.id
                                }
                            }
                        }
                    }
                }
            }
        }

        Label {
            objectName: "message"
            Layout.fillWidth: true
            visible: dialog.message.length > 0
            text: dialog.message
            color: dialog.messageIsError ? "#9e242b" : palette.windowText
            wrapMode: Text.Wrap
        }
    }

    // Action roles only: "OK" closes the dialog only when the label took the connection.
    footer: DialogButtons {
        Button {
            objectName: "testConnection"
            text: qsTr("Verbindung testen")
            enabled: databaseEntry.text.trim().length > 0
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.listTables()
        }
        DefaultButton {
            objectName: "okButton"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.applyConnection()
        }
        Button {
            objectName: "cancelButton"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.close()
        }
    }

    FileChooser {
        id: databaseFileDialog
        purpose: "database"
        currentFolder: dialog.editor.sourceUrl
        title: dialog.fileServer ? qsTr("Datenbankdatei auswählen") : qsTr("SQLite-Datei auswählen")
        fileMode: FileChooser.OpenFile
        nameFilters: dialog.fileServer ? [qsTr("Firebird/InterBase (*.fdb *.gdb *.ib)"), qsTr("Alle Dateien (*)")]
                                       : [qsTr("SQLite-Dateien (*.db *.db3 *.sqlite *.sqlite3)"), qsTr("Alle Dateien (*)")]
        onAccepted: dialog.useFile(selectedFile)
    }

    FileChooser {
        id: sqlFileDialog
        purpose: "sql"
        currentFolder: dialog.editor.sourceUrl
        title: qsTr("SQL-Datei laden")
        fileMode: FileChooser.OpenFile
        nameFilters: [qsTr("SQL-Dateien (*.sql *.txt)"), qsTr("Alle Dateien (*)")]
        onAccepted: dialog.loadSql(selectedFile)
    }
}

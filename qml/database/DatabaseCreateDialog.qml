// The workbench of the program's SQLite label databases: create or open a
// file, list and drop its tables, import chosen CSV columns as a new table,
// show a table and edit single cells, and load, save, run and execute SQL.
// Every change goes straight into the file through the view; no label changes.
import QtQuick
import QtQml.Models
import MarvolectVyx
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor
    property url databaseUrl
    property url csvUrl
    property var csvFields: []
    property var chosenFields: []
    readonly property var remainingFields: csvFields.filter(field => chosenFields.indexOf(field) < 0)
    property var tables: []
    // The views among the tables: shown, never dropped.
    property var views: []
    readonly property bool viewChosen: tableBox.currentIndex >= 0 && views.indexOf(tableBox.currentText) >= 0
    property var queryResult: emptyResult()
    property string editableTable: ""
    property string editableQuery: ""
    property string message: ""
    property bool messageIsError: false
    readonly property bool hasDatabase: databaseUrl.toString().length > 0
    readonly property bool hasStatement: statement.text.trim().length > 0

    title: qsTr("SQLite-Datenbank anlegen")
    objectName: "databaseCreateDialog"
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    // The whole window but a margin: the table grid and the SQL field take what
    // the other groups leave.
    width: Math.min(1600, (parent ? parent.width : 1064) - 24)
    height: parent ? parent.height - 24 : 720
    padding: 12

    function emptyResult() {
        return {"columns": [], "rows": [], "rowIds": [], "limited": false, "editable": false}
    }

    function load() {
        const labelFile = editor.databaseFileUrl()
        if (labelFile.toString().length > 0)
            databaseUrl = labelFile
        message = ""
        messageIsError = false
        refreshTables()
    }

    onOpened: databaseField.forceActiveFocus()

    function refreshTables(preferred) {
        tables = hasDatabase ? editor.sqliteTables(databaseUrl.toString()) : []
        views = hasDatabase ? editor.sqliteViews(databaseUrl) : []
        tableBox.currentIndex = preferred ? tables.indexOf(preferred) : -1
    }

    function tableLabel(name) {
        return views.indexOf(name) >= 0 ? name + " " + qsTr("(Sicht)") : name
    }

    function report(ok) {
        show(editor.status, !ok)
    }

    function show(text, isError) {
        message = text
        messageIsError = isError
    }

    function useDatabase(url) {
        databaseUrl = url
        queryResult = emptyResult()
        editableTable = ""
        refreshTables()
        report(!editor.error)
    }

    function createDatabase(url) {
        const ok = editor.createSQLiteFile(url)
        const text = editor.status
        if (ok) {
            databaseUrl = url
            refreshTables()
        }
        show(text, !ok)
    }

    function useCsv(url) {
        csvUrl = url
        csvFields = editor.csvImportFields(url)
        chosenFields = []
        remainingList.currentIndex = -1
        chosenList.currentIndex = -1
        let name = url.toString().split("/").pop()
        try {
            name = decodeURIComponent(name)
        } catch (error) {
            // A malformed escape stays as written.
        }
        const dot = name.lastIndexOf(".")
        tableName.text = dot > 0 ? name.slice(0, dot) : name
        if (csvFields.length === 0)
            show(editor.status, true)
        else
            show("", false)
    }

    function createTable() {
        const name = tableName.text.trim()
        const ok = editor.importDatabaseCsv(databaseUrl, csvUrl, tableName.text, chosenFields)
        const text = editor.status
        if (ok) {
            refreshTables(name)
            showTable(name)
        }
        show(text, !ok)
    }

    function showTable(table) {
        statement.text = editor.sqliteQueryForTable(table)
        editableTable = table
        editableQuery = statement.text
        showTableContent()
    }

    // The editable table with each row's id, so that an edit reaches the row shown.
    function showTableContent() {
        const result = editor.sqliteTableContent(databaseUrl, editableTable)
        showResult(result)
    }

    function preview(query) {
        showResult(editor.previewDatabase(databaseUrl.toString(), query))
    }

    function showResult(result) {
        if (result.error !== undefined) {
            show(result.error, true)
            queryResult = emptyResult()
        } else {
            queryResult = Object.assign(emptyResult(), result)
            messageIsError = false
        }
        grid.showStart()
    }

    function runQuery() {
        if (statement.text !== editableQuery)
            editableTable = ""
        if (editableTable.length > 0)
            showTableContent()
        else
            preview(statement.text)
    }

    // A long script runs under the main window's busy panel; a cancelled
    // one changed nothing and is no error.
    function executeChange() {
        const ok = editor.executeDatabaseMaintenance(databaseUrl, statement.text)
        const text = editor.status
        const failed = editor.error
        if (ok)
            refreshTables()
        show(text, failed)
    }

    function dropTable() {
        const ok = editor.deleteDatabaseTable(databaseUrl, tableBox.currentText)
        const text = editor.status
        if (ok) {
            refreshTables()
            queryResult = emptyResult()
            editableTable = ""
        }
        show(text, !ok)
    }

    function loadSql(url) {
        const result = editor.readDatabaseSql(url)
        if (result.error !== undefined) {
            show(result.error, true)
        } else {
            statement.text = result.statement
            show("", false)
        }
    }

    function saveSql(url) {
        report(editor.saveDatabaseSql(url, statement.text))
    }

    function editCell(row, column, cell) {
        if (editableTable.length === 0)
            return
        if (!queryResult.editable) {
            show(qsTr("Diese Tabelle hat keine Zeilenkennung; ihre Zellen können hier nicht bearbeitet werden."), true)
            return
        }
        cellEditor.row = row
        cellEditor.column = queryResult.columns[column]
        cellEditor.parent = cell
        cellEditor.width = Math.max(140, cell.width)
        cellValue.text = queryResult.rows[row][column]
        cellEditor.open()
        cellValue.selectAll()
        cellValue.forceActiveFocus()
    }

    function updateCell(row, column, text) {
        const ok = editor.updateSqliteCell(databaseUrl, editableTable, queryResult.rowIds[row], column, text)
        report(ok)
        if (ok) {
            const kept = message
            showTableContent()
            if (!messageIsError)
                message = kept
        }
    }

    function moveChosen(step) {
        const from = chosenList.currentIndex
        const fields = chosenFields.slice()
        const field = fields.splice(from, 1)[0]
        fields.splice(from + step, 0, field)
        chosenFields = fields
        chosenList.currentIndex = from + step
    }

    component FieldList: Rectangle {
        property alias model: rows.model
        property alias currentIndex: list.currentIndex
        property alias listName: list.objectName
        implicitWidth: 170
        implicitHeight: 98
        color: palette.base
        border.color: palette.mid
        ListView {
            id: list
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            currentIndex: -1
            // One model for the view's life, its rows swapped inside: Qt's ListView
            // keeps a connection for every model it is given.
            model: DelegateModel {
                id: rows
                delegate: ItemDelegate {
                    required property int index
                    required property string modelData
                    objectName: list.objectName + "_" + modelData
                    width: ListView.view.width
                    height: 24
                    // The style's padding of 12 would leave the text no height in a short row.
                    verticalPadding: 0
                    text: modelData
                    highlighted: ListView.isCurrentItem
                    onClicked: ListView.view.currentIndex = index
                }
            }
        }
    }

    // The message line stays under the scrolled groups, in view at any window height.
    contentItem: ColumnLayout {
        spacing: 8

        ScrollView {
            id: scroller
            objectName: "databaseCreateScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            // Scrolls only when the window is too low for the groups' least heights.
            // The first two groups stand side by side where the dialog is wide
            // enough, so that the SQL group below keeps the height.
            GridLayout {
                id: content
                width: scroller.availableWidth
                columns: width >= 1100 ? 2 : 1
                columnSpacing: 8
                rowSpacing: 8
                readonly property real upperHeight: columns === 2
                                                    ? Math.max(sourceGroup.implicitHeight, importGroup.implicitHeight) + rowSpacing
                                                    : sourceGroup.implicitHeight + importGroup.implicitHeight + 2 * rowSpacing

                GroupBox {
                    id: sourceGroup
                    title: qsTr("Datenquelle")
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    GridLayout {
                        anchors.fill: parent
                        columns: 2
                        columnSpacing: 8

                        Label {
                            text: qsTr("SQLite-Datenbank")
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            TextField {
                                id: databaseField
                                objectName: "databaseField"
                                Accessible.name: qsTr("SQLite-Datenbank")
                                Layout.fillWidth: true
                                readOnly: true
                                selectByMouse: true
                                // A path, as the user typed or chose it, never a URL.
                                text: dialog.editor.localFileReference(dialog.databaseUrl, false)
                            }
                            Button {
                                objectName: "openDatabase"
                                text: qsTr("Öffnen…")
                                onClicked: openDatabaseDialog.open()
                            }
                            Button {
                                objectName: "newDatabase"
                                text: qsTr("Neu…")
                                onClicked: newDatabaseDialog.open()
                            }
                        }

                        Label {
                            text: qsTr("Tabelle")
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            ComboBox {
                                id: tableBox
                                objectName: "tableBox"
                                Accessible.name: qsTr("SQLite-Tabelle")
                                Layout.fillWidth: true
                                model: dialog.tables
                                currentIndex: -1
                                displayText: currentIndex < 0 ? qsTr("Tabelle wählen") : dialog.tableLabel(currentText)
                                onActivated: index => dialog.showTable(dialog.tables[index])
                                delegate: ItemDelegate {
                                    required property int index
                                    required property string modelData
                                    width: ListView.view.width
                                    text: dialog.tableLabel(modelData)
                                    highlighted: tableBox.highlightedIndex === index
                                }
                            }
                            Button {
                                objectName: "dropTable"
                                text: qsTr("Tabelle löschen…")
                                enabled: tableBox.currentIndex >= 0 && !dialog.viewChosen
                                onClicked: dropConfirmation.open()
                            }
                        }

                        Label {
                            text: qsTr("CSV-Datei")
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            TextField {
                                objectName: "csvField"
                                Accessible.name: qsTr("CSV-Datei")
                                Layout.fillWidth: true
                                readOnly: true
                                selectByMouse: true
                                text: dialog.editor.localFileReference(dialog.csvUrl, false)
                            }
                            Button {
                                objectName: "openCsv"
                                text: qsTr("CSV öffnen…")
                                onClicked: csvDialog.open()
                            }
                        }
                    }
                }

                GroupBox {
                    id: importGroup
                    title: qsTr("Tabellenfelder und CSV-Import")
                    Layout.fillWidth: content.columns === 1
                    Layout.fillHeight: true

                    RowLayout {
                        anchors.fill: parent
                        spacing: 8

                        ColumnLayout {
                            Label {
                                text: qsTr("CSV-Spalten")
                            }
                            FieldList {
                                id: remainingList
                                listName: "remainingFields"
                                model: dialog.remainingFields
                            }
                        }
                        // Two by three, no higher than the lists.
                        GridLayout {
                            columns: 2
                            rowSpacing: 2
                            columnSpacing: 2
                            Layout.alignment: Qt.AlignBottom
                            Button {
                                objectName: "takeColumn"
                                text: ">"
                                Accessible.name: qsTr("Spalte übernehmen")
                                implicitWidth: 40
                                implicitHeight: 30
                                enabled: remainingList.currentIndex >= 0
                                onClicked: {
                                    dialog.chosenFields = dialog.chosenFields.concat([dialog.remainingFields[remainingList.currentIndex]])
                                    remainingList.currentIndex = -1
                                    chosenList.currentIndex = -1
                                }
                            }
                            Button {
                                objectName: "removeColumn"
                                text: "<"
                                Accessible.name: qsTr("Spalte entfernen")
                                implicitWidth: 40
                                implicitHeight: 30
                                enabled: chosenList.currentIndex >= 0
                                onClicked: {
                                    const fields = dialog.chosenFields.slice()
                                    fields.splice(chosenList.currentIndex, 1)
                                    dialog.chosenFields = fields
                                    remainingList.currentIndex = -1
                                    chosenList.currentIndex = -1
                                }
                            }
                            Button {
                                objectName: "allColumns"
                                text: qsTr("Alle")
                                implicitHeight: 30
                                Layout.columnSpan: 2
                                Layout.fillWidth: true
                                enabled: dialog.remainingFields.length > 0
                                onClicked: {
                                    dialog.chosenFields = dialog.csvFields.slice()
                                    remainingList.currentIndex = -1
                                    chosenList.currentIndex = -1
                                }
                            }
                            Button {
                                objectName: "columnUp"
                                text: "↑"
                                Accessible.name: qsTr("Spalte nach oben")
                                implicitWidth: 40
                                implicitHeight: 30
                                enabled: chosenList.currentIndex > 0
                                onClicked: dialog.moveChosen(-1)
                            }
                            Button {
                                objectName: "columnDown"
                                text: "↓"
                                Accessible.name: qsTr("Spalte nach unten")
                                implicitWidth: 40
                                implicitHeight: 30
                                enabled: chosenList.currentIndex >= 0 && chosenList.currentIndex < dialog.chosenFields.length - 1
                                onClicked: dialog.moveChosen(1)
                            }
                        }
                        ColumnLayout {
                            Label {
                                text: qsTr("Gewählte Spalten")
                            }
                            FieldList {
                                id: chosenList
                                listName: "chosenFields"
                                model: dialog.chosenFields
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            Label {
                                text: qsTr("Neuer Tabellenname")
                            }
                            TextField {
                                id: tableName
                                objectName: "tableName"
                                Accessible.name: qsTr("Neuer Tabellenname")
                                Layout.fillWidth: true
                            }
                            Button {
                                objectName: "createTable"
                                text: qsTr("Tabelle anlegen")
                                enabled: dialog.hasDatabase && dialog.csvUrl.toString().length > 0
                                         && dialog.chosenFields.length > 0 && tableName.text.trim().length > 0
                                onClicked: dialog.createTable()
                            }
                        }
                    }
                }

                GroupBox {
                    title: qsTr("SQL und Tabelleninhalt")
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(implicitHeight, scroller.availableHeight - content.upperHeight)
                    Layout.columnSpan: content.columns

                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 6

                        RowLayout {
                            Layout.fillWidth: true
                            Button {
                                objectName: "loadSql"
                                text: qsTr("SQL laden…")
                                onClicked: loadSqlDialog.open()
                            }
                            Button {
                                objectName: "saveSql"
                                text: qsTr("SQL speichern…")
                                enabled: dialog.hasStatement
                                onClicked: saveSqlDialog.open()
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            Button {
                                objectName: "runQuery"
                                text: qsTr("Abfrage ausführen")
                                enabled: dialog.hasDatabase && dialog.hasStatement
                                onClicked: dialog.runQuery()
                            }
                            Button {
                                objectName: "executeChange"
                                text: qsTr("SQL-Änderung ausführen…")
                                enabled: dialog.hasDatabase && dialog.hasStatement
                                onClicked: changeConfirmation.open()
                            }
                        }

                        TextBox {
                            id: statement
                            objectName: "statement"
                            Accessible.name: qsTr("SQL-Anweisung")
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.minimumHeight: 61
                            Layout.preferredHeight: 61
                            Layout.verticalStretchFactor: 1
                            wrapMode: TextEdit.Wrap
                            font.family: "monospace"
                            selectByMouse: true
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.minimumHeight: 105
                            Layout.preferredHeight: 105
                            Layout.verticalStretchFactor: 3
                            color: palette.base
                            border.color: palette.mid
                            clip: true

                            ResultGrid {
                                id: grid
                                objectName: "resultGrid"
                                anchors.fill: parent
                                anchors.margins: 1
                                columns: dialog.queryResult.columns
                                rows: dialog.queryResult.rows
                                cellName: "cell_"
                                onCellDoubleTapped: (row, column, cell) => dialog.editCell(row, column, cell)
                            }
                        }

                        Label {
                            objectName: "limitedNote"
                            visible: dialog.queryResult.limited
                            text: qsTr("Erste 100 Datensätze")
                        }
                    }
                }
            }
        }

        Label {
            id: messageLine
            objectName: "message"
            Layout.fillWidth: true
            visible: dialog.message.length > 0
            text: dialog.message
            textFormat: Text.PlainText
            color: dialog.messageIsError ? "#9e242b" : palette.windowText
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtons {
        Button {
            objectName: "closeButton"
            text: qsTr("Schließen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    Popup {
        id: cellEditor
        property int row: -1
        property string column: ""
        objectName: "cellEditor"
        padding: 0
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        TextField {
            id: cellValue
            objectName: "cellValue"
            Accessible.name: qsTr("Zellwert")
            width: cellEditor.width
            Keys.onReturnPressed: commitEdit()
            Keys.onEnterPressed: commitEdit()
            function commitEdit() {
                cellEditor.close()
                dialog.updateCell(cellEditor.row, cellEditor.column, text)
            }
        }
    }

    Dialog {
        id: dropConfirmation
        objectName: "dropConfirmation"
        width: Math.min(460, parent.width - 24)
        title: qsTr("Tabelle löschen")
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        footer: DialogButtons {
            DefaultButton {
                objectName: "confirmOk"
                text: qsTr("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Tabelle „") + tableBox.currentText + qsTr("“ und ihre Datensätze löschen?")
        }
        onAccepted: dialog.dropTable()
    }

    Dialog {
        id: changeConfirmation
        objectName: "changeConfirmation"
        width: Math.min(460, parent.width - 24)
        title: qsTr("Datenbank ändern")
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        footer: DialogButtons {
            DefaultButton {
                objectName: "confirmOk"
                text: qsTr("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Die SQL-Anweisung in der ausgewählten SQLite-Datei ausführen?")
        }
        // The dialog closes only after this handler; a long script's busy
        // panel should not stand over the answered question.
        onAccepted: {
            close()
            dialog.executeChange()
        }
    }

    FileChooser {
        id: openDatabaseDialog
        purpose: "database"
        currentFolder: dialog.editor.sourceUrl
        title: qsTr("SQLite-Datenbank öffnen")
        fileMode: FileChooser.OpenFile
        nameFilters: [qsTr("SQLite-Dateien (*.db *.db3 *.sqlite *.sqlite3)"), qsTr("Alle Dateien (*)")]
        onAccepted: dialog.useDatabase(selectedFile)
    }

    FileChooser {
        id: newDatabaseDialog
        purpose: "database"
        currentFolder: dialog.editor.sourceUrl
        title: qsTr("SQLite-Datenbank anlegen")
        fileMode: FileChooser.SaveFile
        nameFilters: [qsTr("SQLite-Datenbanken (*.db)")]
        defaultSuffix: "db"
        onAccepted: dialog.createDatabase(selectedFile)
    }

    FileChooser {
        id: csvDialog
        purpose: "csv"
        currentFolder: dialog.editor.sourceUrl
        title: qsTr("CSV-Datei auswählen")
        fileMode: FileChooser.OpenFile
        nameFilters: [qsTr("CSV-Dateien (*.csv *.txt)"), qsTr("Alle Dateien (*)")]
        onAccepted: dialog.useCsv(selectedFile)
    }

    FileChooser {
        id: loadSqlDialog
        purpose: "sql"
        currentFolder: dialog.editor.sourceUrl
        title: qsTr("SQL-Datei öffnen")
        fileMode: FileChooser.OpenFile
        nameFilters: [qsTr("SQL-Dateien (*.sql *.txt)"), qsTr("Alle Dateien (*)")]
        onAccepted: dialog.loadSql(selectedFile)
    }

    FileChooser {
        id: saveSqlDialog
        purpose: "sql"
        currentFolder: dialog.editor.sourceUrl
        title: qsTr("SQL-Datei speichern")
        fileMode: FileChooser.SaveFile
        nameFilters: [qsTr("SQL-Dateien (*.sql)")]
        defaultSuffix: "sql"
        onAccepted: dialog.saveSql(selectedFile)
    }
}

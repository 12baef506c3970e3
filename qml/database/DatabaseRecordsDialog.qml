// The records of the label's query as a table: search, sort, choose and
// size the columns, show a record on the label and mark records for
// printing. The dialog keeps record numbers only; the values come from the
// view's loaded records.
import QtQuick
import QtQml.Models
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor
    // Record numbers in display order, and the marked ones in marking order.
    property var ordered: []
    property var selected: []
    property var chosenFields: []
    readonly property var columns: chosenFields.length > 0 ? chosenFields : (editor ? editor.databaseColumns : [])
    property string sortField: ""
    property bool descending: false
    property int anchorIndex: -1
    property int currentIndex: -1
    property string message: ""
    property bool noMatch: false
    property var widths: ({})
    readonly property string widthKey: editor ? editor.databaseSettings.fileName + "|" + editor.databaseSettings.query : ""
    readonly property var markSet: {
        const marks = {}
        for (const record of selected)
            marks[record] = true
        return marks
    }
    readonly property bool hasCurrent: currentIndex >= 0 && currentIndex < ordered.length
    readonly property int rowHeight: 26
    readonly property int headerHeight: 28

    signal printRequested(var recordNumbers)

    title: qsTr("Datensätze wählen")
    objectName: "databaseRecordsDialog"
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(780, (parent ? parent.width : 804) - 24)
    padding: 12

    function currentRecord() {
        return hasCurrent ? ordered[currentIndex] : 0
    }

    function load() {
        widths = editor.columnWidths(widthKey)
        if (editor.databaseRecordCount === 0 && !editor.loadDatabaseRecords(false))
            return false
        if (editor.databaseRecordCount === 0)
            return false
        sortField = ""
        descending = false
        ordered = editor.databaseRecordOrder()
        selected = []
        anchorIndex = -1
        const loaded = editor.databaseColumns
        chosenFields = editor.databaseSettings.visibleFields.filter(field => loaded.indexOf(field) >= 0)
        searchField.currentIndex = Math.max(0, loaded.indexOf(firstTextField()))
        searchText.text = ""
        noMatch = false
        message = ""
        const shown = ordered.indexOf(editor.databaseRecord)
        jump(shown >= 0 ? shown : 0)
        return true
    }

    // The first shown field holding text rather than numbers (judged by the
    // first records), where a typed name is found; else the first field.
    function firstTextField() {
        const sample = ordered.slice(0, 20)
        for (const field of columns) {
            const values = sample.map(number => editor.databaseRecordValues(number, [field])[0])
            if (values.some(value => value.trim().length > 0 && isNaN(Number(value.replace(",", ".")))))
                return field
        }
        return columns.length > 0 ? columns[0] : ""
    }

    function jump(index) {
        currentIndex = Math.max(0, Math.min(index, ordered.length - 1))
        table.positionViewAtIndex(currentIndex, ListView.Contain)
    }

    function locate() {
        noMatch = false
        if (searchText.text.length === 0 || searchField.currentIndex < 0)
            return
        const found = editor.findDatabaseRecord(searchField.currentText, searchText.text, ordered)
        if (found === 0)
            noMatch = true
        else
            jump(ordered.indexOf(found))
    }

    function sortBy(field) {
        const current = currentRecord()
        if (sortField === field) {
            descending = !descending
        } else {
            sortField = field
            descending = false
        }
        ordered = editor.databaseRecordOrder(sortField, descending)
        anchorIndex = -1
        jump(ordered.indexOf(current))
        locate()
    }

    function toggleMark(record) {
        const marks = selected.slice()
        const at = marks.indexOf(record)
        if (at >= 0)
            marks.splice(at, 1)
        else
            marks.push(record)
        selected = marks
    }

    function clickRow(index, modifiers) {
        jump(index)
        const shift = (modifiers & Qt.ShiftModifier) !== 0
        const control = (modifiers & Qt.ControlModifier) !== 0
        if (shift && anchorIndex >= 0) {
            const range = ordered.slice(Math.min(anchorIndex, index), Math.max(anchorIndex, index) + 1)
            if (control) {
                const marks = selected.slice()
                for (const record of range) {
                    if (!markSet[record])
                        marks.push(record)
                }
                selected = marks
            } else {
                selected = range
            }
        } else if (control) {
            toggleMark(ordered[index])
            anchorIndex = index
        } else {
            selected = [ordered[index]]
            anchorIndex = index
        }
        noMatch = false
        table.forceActiveFocus()
    }

    function applySelection(allowPrint) {
        if (!editor.showDatabaseRecord(currentRecord()) || !editor.setDatabaseVisibleFields(chosenFields)) {
            message = editor.status
            return
        }
        const marks = markSet
        const marked = ordered.filter(record => marks[record] === true)
        close()
        if (allowPrint && marked.length > 0)
            printRequested(marked)
    }

    function columnWidth(field) {
        const stored = Number(widths[field])
        if (stored > 0)
            return stored
        return Math.max(130, table.width / Math.max(1, columns.length))
    }

    function columnLeft(index) {
        let left = 0
        for (let i = 0; i < index; ++i)
            left += columnWidth(columns[i])
        return left
    }

    function setColumnWidth(field, width) {
        const changed = Object.assign({}, widths)
        changed[field] = Math.max(40, Math.round(width))
        widths = changed
    }

    readonly property real tableWidth: {
        let total = 0
        for (const field of columns)
            total += columnWidth(field)
        return total
    }

    onClosed: editor.saveColumnWidths(widthKey, widths)

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Label {
                text: qsTr("Suchen in:")
            }
            ComboBox {
                id: searchField
                objectName: "searchField"
                Accessible.name: qsTr("Suchfeld")
                Layout.preferredWidth: 180
                model: dialog.editor ? dialog.editor.databaseColumns : []
                onActivated: dialog.locate()
            }
            TextField {
                id: searchText
                objectName: "searchText"
                Accessible.name: qsTr("Suchwert")
                placeholderText: qsTr("Suchwert")
                Layout.fillWidth: true
                onTextEdited: dialog.locate()
            }
            Button {
                objectName: "chooseFieldsButton"
                text: qsTr("Felder auswählen…")
                onClicked: chooser.openWith(dialog.chosenFields)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 308
            color: palette.base
            border.color: palette.mid
            clip: true

            // Outside the list, so that no flick takes over a drag of a grip.
            Item {
                id: tableHeader
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 1
                height: dialog.headerHeight
                clip: true

                Item {
                    x: -table.contentX
                    height: dialog.headerHeight
                    Repeater {
                        model: dialog.columns
                        Item {
                            id: headerCell
                            required property string modelData
                            required property int index
                            x: dialog.columnLeft(index)
                            width: dialog.columnWidth(modelData)
                            height: dialog.headerHeight

                            Button {
                                id: headerButton
                                objectName: "header_" + headerCell.modelData
                                anchors.fill: parent
                                leftPadding: 5
                                rightPadding: 8
                                font.bold: true
                                text: headerCell.modelData
                                      + (dialog.sortField === headerCell.modelData ? (dialog.descending ? " ▼" : " ▲") : "")
                                hoverEnabled: true
                                ToolTip.text: qsTr("Doppelklicken zum Sortieren")
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                                onDoubleClicked: dialog.sortBy(headerCell.modelData)
                                contentItem: Text {
                                    text: headerButton.text
                                    font: headerButton.font
                                    color: headerButton.palette.buttonText
                                    elide: Text.ElideRight
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                            MouseArea {
                                objectName: "grip_" + headerCell.modelData
                                anchors.right: parent.right
                                width: 6
                                height: parent.height
                                cursorShape: Qt.SplitHCursor
                                preventStealing: true
                                property real pressX: 0
                                property real pressWidth: 0
                                onPressed: mouse => {
                                    pressX = mapToItem(null, mouse.x, 0).x
                                    pressWidth = headerCell.width
                                }
                                onPositionChanged: mouse => {
                                    const distance = mapToItem(null, mouse.x, 0).x - pressX
                                    dialog.setColumnWidth(headerCell.modelData, pressWidth + distance)
                                }
                            }
                        }
                    }
                }
            }

            ListView {
                id: table
                objectName: "recordTable"
                anchors.fill: parent
                anchors.topMargin: dialog.headerHeight + 1
                anchors.margins: 1
                // One model for the view's life, its rows swapped inside: Qt's ListView
                // keeps a connection for every model it is given.
                model: DelegateModel {
                    model: dialog.ordered
                    delegate: Rectangle {
                        id: row
                        required property int index
                        required property var modelData
                        readonly property bool marked: dialog.markSet[modelData] === true
                        objectName: "row_" + index
                        width: table.contentWidth
                        height: dialog.rowHeight
                        color: marked ? palette.highlight : (index % 2 ? palette.alternateBase : palette.base)
                        border.width: index === dialog.currentIndex ? 1 : 0
                        border.color: palette.text

                        Row {
                            anchors.fill: parent
                            Repeater {
                                model: dialog.editor.databaseRecordValues(row.modelData, dialog.columns)
                                Text {
                                    required property string modelData
                                    required property int index
                                    width: dialog.columnWidth(dialog.columns[index])
                                    height: row.height
                                    leftPadding: 5
                                    rightPadding: 5
                                    verticalAlignment: Text.AlignVCenter
                                    elide: Text.ElideRight
                                    text: modelData
                                    color: row.marked ? palette.highlightedText : palette.text
                                }
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: mouse => dialog.clickRow(row.index, mouse.modifiers)
                            onDoubleClicked: dialog.applySelection(false)
                        }
                    }
                }
                contentWidth: Math.max(width, dialog.tableWidth)
                flickableDirection: Flickable.AutoFlickIfNeeded
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                focus: true
                ScrollBar.vertical: ScrollBar {}
                ScrollBar.horizontal: ScrollBar {}

                Keys.onSpacePressed: {
                    if (dialog.hasCurrent) {
                        dialog.toggleMark(dialog.currentRecord())
                        dialog.anchorIndex = dialog.currentIndex
                    }
                }
                Keys.onUpPressed: dialog.jump(dialog.currentIndex - 1)
                Keys.onDownPressed: dialog.jump(dialog.currentIndex + 1)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            // « and » stand in every installed font, unlike the media symbols.
            ToolButton {
                text: "«"
                Accessible.name: qsTr("Erster Datensatz")
                objectName: "firstRecord"
                onClicked: dialog.jump(0)
            }
            ToolButton {
                text: "‹"
                Accessible.name: qsTr("Vorheriger Datensatz")
                objectName: "previousRecord"
                onClicked: dialog.jump(dialog.currentIndex - 1)
            }
            ToolButton {
                text: "›"
                Accessible.name: qsTr("Nächster Datensatz")
                objectName: "nextRecord"
                onClicked: dialog.jump(dialog.currentIndex + 1)
            }
            ToolButton {
                text: "»"
                Accessible.name: qsTr("Letzter Datensatz")
                objectName: "lastRecord"
                onClicked: dialog.jump(dialog.ordered.length - 1)
            }
            Label {
                objectName: "position"
                text: (dialog.currentIndex + 1) + qsTr(" von ") + dialog.ordered.length
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "markedCount"
                visible: dialog.selected.length > 0
                text: dialog.selected.length + qsTr(" markiert")
            }
            Label {
                objectName: "noMatch"
                visible: dialog.noMatch
                text: qsTr("Kein Treffer")
                color: "#9e242b"
            }
        }

        Label {
            objectName: "message"
            Layout.fillWidth: true
            visible: dialog.message.length > 0
            text: dialog.message
            color: "#9e242b"
            wrapMode: Text.Wrap
        }
    }

    // Action roles only: the buttons decide themselves whether the dialog closes.
    footer: DialogButtons {
        Button {
            objectName: "showButton"
            text: qsTr("Etikett anzeigen")
            enabled: dialog.hasCurrent && !dialog.noMatch
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.applySelection(false)
        }
        DefaultButton {
            objectName: "okButton"
            text: qsTr("OK")
            enabled: dialog.hasCurrent && (!dialog.noMatch || dialog.selected.length > 0)
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.applySelection(true)
        }
        Button {
            objectName: "cancelButton"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.close()
        }
    }

    Dialog {
        id: chooser

        property var pending: []
        readonly property var available: (dialog.editor ? dialog.editor.databaseColumns : [])
                                         .filter(field => pending.indexOf(field) < 0)

        function openWith(fields) {
            pending = fields.slice()
            availableList.currentIndex = available.length > 0 ? 0 : -1
            visibleList.currentIndex = -1
            open()
        }

        objectName: "fieldChooser"
        title: qsTr("Felder auswählen")
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        width: Math.min(470, (parent ? parent.width : 494) - 24)
        padding: 12

        RowLayout {
            anchors.fill: parent
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                Label {
                    text: qsTr("Verfügbare Felder")
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 220
                    color: palette.base
                    border.color: palette.mid
                    ListView {
                        id: availableList
                        objectName: "availableFields"
                        anchors.fill: parent
                        anchors.margins: 1
                        clip: true
                        // One model for the view's life, its rows swapped inside: Qt's ListView
                        // keeps a connection for every model it is given.
                        model: DelegateModel {
                            model: chooser.available
                            delegate: fieldDelegate
                        }
                    }
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignVCenter
                Button {
                    objectName: "showField"
                    text: ">"
                    Accessible.name: qsTr("Feld anzeigen")
                    enabled: availableList.currentIndex >= 0
                    onClicked: {
                        const field = chooser.available[availableList.currentIndex]
                        chooser.pending = chooser.pending.concat([field])
                        availableList.currentIndex = Math.min(availableList.currentIndex, chooser.available.length - 1)
                    }
                }
                Button {
                    objectName: "hideField"
                    text: "<"
                    Accessible.name: qsTr("Feld ausblenden")
                    enabled: visibleList.currentIndex >= 0
                    onClicked: {
                        const kept = chooser.pending.slice()
                        kept.splice(visibleList.currentIndex, 1)
                        chooser.pending = kept
                        visibleList.currentIndex = Math.min(visibleList.currentIndex, kept.length - 1)
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Label {
                    text: qsTr("Sichtbare Felder")
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 220
                    color: palette.base
                    border.color: palette.mid
                    ListView {
                        id: visibleList
                        objectName: "visibleFields"
                        anchors.fill: parent
                        anchors.margins: 1
                        clip: true
                        // One model for the view's life, its rows swapped inside: Qt's ListView
                        // keeps a connection for every model it is given.
                        model: DelegateModel {
                            model: chooser.pending
                            delegate: fieldDelegate
                        }
                    }
                }
            }
        }

        Component {
            id: fieldDelegate
            ItemDelegate {
                required property int index
                required property string modelData
                objectName: "field_" + modelData
                width: ListView.view.width
                height: 26
                // The style's padding of 12 would leave the text no height in a short row.
                verticalPadding: 0
                text: modelData
                highlighted: ListView.isCurrentItem
                onClicked: ListView.view.currentIndex = index
            }
        }

        footer: DialogButtons {
            Button {
                objectName: "clearFields"
                text: qsTr("Auswahl leeren")
                enabled: chooser.pending.length > 0
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: chooser.pending = []
            }
            DefaultButton {
                objectName: "chooserOk"
                text: qsTr("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: {
                    dialog.chosenFields = chooser.pending.slice()
                    chooser.close()
                }
            }
            Button {
                objectName: "chooserCancel"
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: chooser.close()
            }
        }
    }
}

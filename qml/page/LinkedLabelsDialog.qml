// The linked-label list of a label ("Etikettengruppe"): one row per label
// printed after it, with its file and quantity (0 = asked at print time).
// Saved into the label, or handed back as a draft to the page setup.
import QtQuick
import MarvolectVyx
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog
    objectName: "linkedLabelsDialog"

    required property QtObject editor
    // Hand the edited text back with draftAccepted instead of storing it.
    property bool draftOnly: false
    property string message: ""
    property int selectedRow: -1

    signal draftAccepted(string links)

    title: qsTr("Etikettengruppe")
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(625, (parent ? parent.width : 649) - 24)
    padding: 12
    anchors.centerIn: parent

    ListModel {
        id: rows
    }

    // Fills the list from `draft`, or without one from the label's own list.
    function load(draft) {
        const text = draft !== undefined ? String(draft)
                                         : String(dialog.editor.printSettings.linkedLabels || "")
        rows.clear()
        for (const raw of text.split(/\r?\n/)) {
            const line = raw.trim()
            if (line.length === 0)
                continue
            const equals = line.lastIndexOf("=")
            if (equals > 0)
                rows.append({ filePath: line.slice(0, equals).trim(), quantity: line.slice(equals + 1).trim() })
            else
                rows.append({ filePath: line, quantity: "" })
        }
        selectedRow = rows.count > 0 ? 0 : -1
        message = ""
    }

    // The first file of the list, else "Hinzufügen…", has the keys.
    onOpened: {
        const first = list.itemAtIndex(0)
        if (first)
            first.pathField.forceActiveFocus()
        else
            addButton.forceActiveFocus(Qt.TabFocusReason)
    }

    function appendRow(path) {
        rows.append({ filePath: path, quantity: "1" })
        selectedRow = rows.count - 1
    }

    function removeSelected() {
        if (selectedRow < 0 || selectedRow >= rows.count)
            return
        rows.remove(selectedRow)
        selectedRow = Math.min(selectedRow, rows.count - 1)
    }

    // A whole number 0..10000 written as such.
    function validQuantity(text) {
        return /^[0-9]+$/.test(text) && Number(text) <= 10000
    }

    function save() {
        const lines = []
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.get(i)
            const path = String(row.filePath).trim()
            const quantity = String(row.quantity).trim()
            if (path.length === 0 || !validQuantity(quantity)) {
                selectedRow = i
                message = qsTr("Bitte in Zeile %1 eine Etikettendatei und eine Menge von 0 bis 10.000 angeben.")
                              .arg(i + 1)
                return
            }
            lines.push(path + "=" + quantity)
        }
        const links = lines.join("\n")
        if (draftOnly) {
            draftAccepted(links)
            close()
        } else if (editor.setLinkedLabels(links)) {
            close()
        } else {
            message = editor.status
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Label {
                Layout.fillWidth: true
                text: qsTr("Datei")
                font.bold: true
            }
            Label {
                Layout.preferredWidth: 110
                text: qsTr("Menge")
                font.bold: true
            }
        }

        ListView {
            id: list
            objectName: "linkedLabelRows"
            Layout.fillWidth: true
            Layout.preferredHeight: 220
            clip: true
            spacing: 4
            model: rows
            currentIndex: dialog.selectedRow
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: rowItem
                required property int index
                required property string filePath
                required property string quantity
                readonly property Item pathField: pathInput
                width: ListView.view.width
                height: rowLayout.implicitHeight + 4
                color: index === dialog.selectedRow ? dialog.palette.highlight : "transparent"
                radius: 2

                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.margins: 2
                    spacing: 6
                    TextField {
                        id: pathInput
                        objectName: "linkedLabelPath" + rowItem.index
                        Layout.fillWidth: true
                        text: rowItem.filePath
                        Accessible.name: qsTr("Datei")
                        onActiveFocusChanged: if (activeFocus) dialog.selectedRow = rowItem.index
                        onTextEdited: {
                            dialog.selectedRow = rowItem.index
                            rows.setProperty(rowItem.index, "filePath", text)
                        }
                    }
                    NumericField {
                        objectName: "linkedLabelQuantity" + rowItem.index
                        Layout.preferredWidth: 110
                        decimals: 0
                        minimumValue: 0
                        maximumValue: 10000
                        text: rowItem.quantity
                        Accessible.name: qsTr("Menge")
                        onActiveFocusChanged: if (activeFocus) dialog.selectedRow = rowItem.index
                        onTextEdited: {
                            dialog.selectedRow = rowItem.index
                            rows.setProperty(rowItem.index, "quantity",
                                             acceptableInput ? String(currentValue()) : text)
                        }
                    }
                }
            }
        }

        RowLayout {
            spacing: 6
            Button {
                id: addButton
                objectName: "linkedLabelAdd"
                text: qsTr("Hinzufügen…")
                icon.source: "image://menusymbols/add"
                onClicked: fileDialogComponent.createObject(dialog).open()
            }
            Button {
                objectName: "linkedLabelInsert"
                text: qsTr("Zeile einfügen")
                onClicked: dialog.appendRow("")
            }
            Button {
                objectName: "linkedLabelDelete"
                text: qsTr("Löschen")
                icon.source: "image://menusymbols/delete"
                enabled: dialog.selectedRow >= 0
                onClicked: dialog.removeSelected()
            }
        }

        Label {
            Layout.fillWidth: true
            text: qsTr("Bei Menge 0 wird die Menge beim Gruppendruck abgefragt.")
            wrapMode: Text.Wrap
        }

        Label {
            objectName: "linkedLabelsError"
            Layout.fillWidth: true
            visible: dialog.message.length > 0
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#9e242b"
        }
    }

    footer: DialogButtons {
        // OK saves only when every row is valid, so it does not accept by itself.
        DefaultButton {
            objectName: "linkedLabelsOk"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.save()
        }
        Button {
            objectName: "linkedLabelsCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    Component {
        id: fileDialogComponent
        FileChooser {
            title: qsTr("Verknüpftes Etikett auswählen")
            purpose: "labels"
            fileMode: FileChooser.OpenFiles
            currentFolder: dialog.editor.sourceUrl
            nameFilters: [qsTr("Marvolect-Etiketten (*.etk)")]
            onAccepted: {
                for (const file of selectedFiles) {
                    const path = dialog.editor.localFileReference(file, false)
                    if (path.length > 0)
                        dialog.appendRow(path)
                }
                destroy()
            }
            onRejected: destroy()
        }
    }
}

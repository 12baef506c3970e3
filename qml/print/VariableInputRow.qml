// One input of the print dialog: the field's caption and its editor, a
// text field or, with choices, a drop-down. A barcode with an add-on opens
// main number and add-on below it, a GS1 barcode its groups. Enter goes
// through the row's editors and then hands on to the dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: row

    // The field map of the view ("index", "label", "value", "barcodeType", …).
    required property var modelData
    property bool mainLabel: true
    property bool edited: false
    property bool expanded: false
    // Counts the edits of the GS1 groups, so that `value` follows them.
    property int groupRevision: 0
    readonly property int barcodeType: modelData.barcodeType || 0
    readonly property bool gs1: barcodeType === 17 || barcodeType === 31 || barcodeType === 32
    readonly property int addonLength: barcodeType >= 9 && barcodeType <= 16 ? (barcodeType % 2 === 0 ? 5 : 2) : 0
    readonly property int retailLength: [1, 9, 10].includes(barcodeType) ? 13
                                        : [3, 13, 14].includes(barcodeType) ? 12
                                        : [2, 4, 11, 12, 15, 16].includes(barcodeType) ? 8 : 0
    readonly property var choices: modelData.choices || []
    readonly property alias groupRows: groups
    readonly property string value: expanded ? detailValue(groupRevision) : singleValue()

    // Enter after the row's last editor.
    signal entered(var row)
    // A message for the dialog's error line.
    signal refused(string message)

    spacing: 4

    function singleValue() {
        return choices.length > 0 ? choiceBox.currentText : textField.text
    }

    function detailValue(revision) {
        if (addonLength > 0) {
            const main = mainField.text
            const addon = addonField.text
            return main.length > 0 || addon.length > 0 ? main + "+" + addon : ""
        }
        let text = ""
        for (let i = 0; i < groups.count; ++i) {
            const group = groups.get(i)
            if (group.identifier.length > 0 || group.content.length > 0)
                text += "(" + group.identifier + ")" + group.content
        }
        return text
    }

    // The groups "(AI)data" covering the whole text, separators removed;
    // empty when the text is not made of such groups.
    function parseGs1(text) {
        const cleaned = text.replace(/[\u001d\u00d2\u00e6\uffd2\uffe6]/g, "")
        if (!/^(\(\d{2,4}\)[^()]*)+$/.test(cleaned))
            return []
        const parsed = []
        const pattern = /\((\d{2,4})\)([^()]*)/g
        let match
        while ((match = pattern.exec(cleaned)) !== null)
            parsed.push({ identifier: match[1], content: match[2] })
        return parsed
    }

    function openDetail() {
        const text = singleValue()
        if (addonLength > 0) {
            // Without a plus sign the length tells whether the check digit was typed.
            const plus = text.indexOf("+")
            const take = plus >= 0 ? plus : text.length === retailLength - 1 + addonLength ? retailLength - 1
                                                                                           : retailLength
            mainField.text = text.slice(0, take)
            addonField.text = text.slice(plus >= 0 ? plus + 1 : take)
        } else {
            const parsed = parseGs1(text.length > 0 ? text : String(modelData.value || ""))
            if (text.length > 0 && parsed.length === 0) {
                refused(qsTr("Diese GS1-Daten können im gemeinsamen Feld bearbeitet oder gescannt werden. Für die Unterzeilen Datenbezeichner in Klammern eingeben."))
                return
            }
            groups.clear()
            for (const group of parsed)
                groups.append({ identifier: group.identifier, content: text.length > 0 ? group.content : "" })
            if (groups.count === 0)
                groups.append({ identifier: "", content: "" })
            ++groupRevision
        }
        expanded = true
        focusEditor()
    }

    // Runs in the row: the group's own delegate goes away with it.
    function removeGroup(index) {
        groups.remove(index)
        ++groupRevision
        edited = true
    }

    function closeDetail() {
        const text = value
        expanded = false
        textField.text = text
        focusEditor()
    }

    function setValue(text) {
        expanded = false
        textField.text = text
        if (choices.length > 0)
            choiceBox.currentIndex = Math.max(0, choices.indexOf(text))
        edited = true
    }

    function clearInput() {
        textField.text = ""
        mainField.text = ""
        addonField.text = ""
        for (let i = 0; i < groups.count; ++i)
            groups.setProperty(i, "content", "")
        ++groupRevision
        edited = true
    }

    // Shows the checked text where it differs from the typed one; an open
    // GS1 detail keeps its groups.
    function showValidated(text) {
        if (text === value || choices.length > 0)
            return
        if (!expanded)
            textField.text = text
        else if (addonLength > 0)
            mainField.text = text.slice(0, Math.max(0, text.length - addonLength))
    }

    // The editors Enter goes through: a GS1 identifier only while empty.
    function flowEditors() {
        if (!expanded)
            return [choices.length > 0 ? choiceBox : textField]
        if (addonLength > 0)
            return [mainField, addonField]
        const list = []
        for (let i = 0; i < groupRepeater.count; ++i) {
            const group = groupRepeater.itemAt(i)
            if (group.identifierField.text.length === 0)
                list.push(group.identifierField)
            list.push(group.dataField)
        }
        return list
    }

    function focusField(field) {
        field.forceActiveFocus()
        if (field.selectAll)
            field.selectAll()
    }

    function focusEditor() {
        const list = flowEditors()
        if (list.length > 0)
            focusField(list[0])
    }

    // After a failed check: in an open add-on detail the part to correct.
    function focusCorrection() {
        if (!expanded || addonLength === 0) {
            focusEditor()
            return
        }
        const main = mainField.text
        const mainWrong = (main.length !== retailLength - 1 && main.length !== retailLength) || !/^[0-9]*$/.test(main)
        focusField(mainWrong || addonField.text.length === addonLength ? mainField : addonField)
    }

    function enterFrom(field) {
        const list = flowEditors()
        const at = list.indexOf(field)
        let next = at >= 0 ? at + 1 : -1
        if (at < 0) {
            // An identifier just filled in has left the flow: its data is next.
            for (let i = 0; i < groupRepeater.count; ++i) {
                if (groupRepeater.itemAt(i).identifierField === field)
                    next = list.indexOf(groupRepeater.itemAt(i).dataField)
            }
        }
        if (next >= 0 && next < list.length)
            focusField(list[next])
        else
            entered(row)
    }

    ListModel {
        id: groups
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true

        Label {
            Layout.preferredWidth: 170
            text: row.modelData.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }

        TextField {
            id: textField
            objectName: "printInput:" + row.modelData.label
            Layout.fillWidth: true
            visible: row.choices.length === 0 && !row.expanded
            text: row.modelData.value
            maximumLength: row.modelData.maxLength > 0 ? row.modelData.maxLength : 32767
            inputMethodHints: row.modelData.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
            Accessible.name: row.modelData.label
            onTextEdited: row.edited = true
            Keys.onReturnPressed: row.enterFrom(textField)
            Keys.onEnterPressed: row.enterFrom(textField)
        }

        ComboBox {
            id: choiceBox
            objectName: "printChoice:" + row.modelData.label
            Layout.fillWidth: true
            visible: row.choices.length > 0
            model: row.choices
            currentIndex: Math.max(0, row.choices.indexOf(row.modelData.value))
            Accessible.name: row.modelData.label
            onActivated: row.edited = true
            Keys.onReturnPressed: row.enterFrom(choiceBox)
            Keys.onEnterPressed: row.enterFrom(choiceBox)
        }

        // The combined value while the detail is open.
        Label {
            objectName: "printCombined:" + row.modelData.label
            Layout.fillWidth: true
            visible: row.expanded
            text: row.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#5d6670"
        }

        // A drop-down offers fixed values; they are not taken apart.
        Button {
            objectName: "printDetail:" + row.modelData.label
            visible: (row.gs1 || row.addonLength > 0) && row.choices.length === 0
            text: row.expanded ? qsTr("Unterzeilen schließen")
                               : row.gs1 ? qsTr("GS1-Gruppen…") : qsTr("Barcode und Zusatz…")
            onClicked: row.expanded ? row.closeDetail() : row.openDetail()
        }
    }

    GridLayout {
        visible: row.expanded && row.addonLength > 0
        columns: 2
        columnSpacing: 8
        Layout.leftMargin: 178
        Layout.fillWidth: true

        Label {
            text: qsTr("Barcode")
        }
        TextField {
            id: mainField
            objectName: "printMain:" + row.modelData.label
            Layout.fillWidth: true
            maximumLength: row.retailLength > 0 ? row.retailLength : 32767
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: qsTr("Barcode")
            onTextEdited: row.edited = true
            Keys.onReturnPressed: row.enterFrom(mainField)
            Keys.onEnterPressed: row.enterFrom(mainField)
        }
        Label {
            text: qsTr("Zusatz (%1 Ziffern)").arg(row.addonLength)
        }
        TextField {
            id: addonField
            objectName: "printAddon:" + row.modelData.label
            Layout.fillWidth: true
            maximumLength: row.addonLength > 0 ? row.addonLength : 32767
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: qsTr("Zusatz")
            onTextEdited: row.edited = true
            Keys.onReturnPressed: row.enterFrom(addonField)
            Keys.onEnterPressed: row.enterFrom(addonField)
        }
    }

    ColumnLayout {
        visible: row.expanded && row.gs1
        spacing: 4
        Layout.leftMargin: 178
        Layout.fillWidth: true

        Repeater {
            id: groupRepeater
            model: groups
            delegate: RowLayout {
                id: groupRow
                required property int index
                required property string identifier
                required property string content
                readonly property alias identifierField: identifierField
                readonly property alias dataField: dataField
                spacing: 6
                Layout.fillWidth: true

                Label {
                    text: qsTr("Datenbezeichner")
                }
                TextField {
                    id: identifierField
                    objectName: "gs1Identifier:" + row.modelData.label + ":" + groupRow.index
                    Layout.preferredWidth: 64
                    text: groupRow.identifier
                    maximumLength: 4
                    inputMethodHints: Qt.ImhDigitsOnly
                    Accessible.name: qsTr("Datenbezeichner")
                    onTextEdited: {
                        groups.setProperty(groupRow.index, "identifier", text)
                        ++row.groupRevision
                        row.edited = true
                    }
                    Keys.onReturnPressed: row.enterFrom(identifierField)
                    Keys.onEnterPressed: row.enterFrom(identifierField)
                }
                TextField {
                    id: dataField
                    objectName: "gs1Data:" + row.modelData.label + ":" + groupRow.index
                    Layout.fillWidth: true
                    text: groupRow.content
                    Accessible.name: qsTr("Daten")
                    onTextEdited: {
                        groups.setProperty(groupRow.index, "content", text)
                        ++row.groupRevision
                        row.edited = true
                    }
                    Keys.onReturnPressed: row.enterFrom(dataField)
                    Keys.onEnterPressed: row.enterFrom(dataField)
                }
                Button {
                    objectName: "gs1Remove:" + row.modelData.label + ":" + groupRow.index
                    text: "−"
                    Layout.preferredWidth: 36
                    visible: groups.count > 1
                    Accessible.name: qsTr("GS1-Gruppe entfernen")
                    onClicked: row.removeGroup(groupRow.index)
                }
            }
        }

        Button {
            objectName: "gs1Add:" + row.modelData.label
            text: qsTr("GS1-Gruppe hinzufügen")
            onClicked: {
                groups.append({ identifier: "", content: "" })
                ++row.groupRevision
            }
        }
    }
}

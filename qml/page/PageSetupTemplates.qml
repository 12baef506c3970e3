// The "Vorlagen" tab of the page setup: stored format templates by name and
// template files. Templates carry only the format part of the map.
import QtQuick
import MarvolectVyx
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

ColumnLayout {
    id: tab

    required property var editor
    required property var page
    property var names: []

    function refresh(selected) {
        names = editor.formatTemplateNames()
        const wanted = String(selected).toLowerCase()
        templateList.currentIndex = wanted.length > 0 ? names.findIndex(name => name.toLowerCase() === wanted) : -1
    }
    function loadNames(name, notes) {
        nameField.text = name
        notesArea.text = notes
    }
    function name() { return nameField.text }
    function notes() { return notesArea.text }

    function loaded(values) {
        if (Object.keys(values).length > 0)
            page.loadFormat(values)
        else
            page.report()
    }
    function storedName(name) {
        const wanted = name.trim().toLowerCase()
        return names.find(stored => stored.toLowerCase() === wanted)
    }
    // A name differing only in letter case replaces the stored template
    // rather than adding a second file beside it.
    function saveNamed() {
        const existing = storedName(nameField.text)
        const name = existing !== undefined ? existing : nameField.text.trim()
        if (editor.saveNamedFormatTemplate(name, page.formatValues()))
            refresh(name)
        page.report()
    }
    function askSave() {
        const existing = storedName(nameField.text)
        if (existing === undefined) {
            saveNamed()
            return
        }
        confirm.action = "save"
        confirm.title = qsTr("Vorlage überschreiben")
        confirm.question = qsTr("„%1“ %2?").arg(existing).arg(qsTr("überschreiben"))
        confirm.open()
    }
    function askRemove() {
        confirm.action = "remove"
        confirm.title = qsTr("Vorlage entfernen")
        confirm.question = qsTr("„%1“ %2?").arg(templateList.currentText).arg(qsTr("entfernen"))
        confirm.open()
    }
    function remove() {
        if (editor.removeNamedFormatTemplate(templateList.currentText))
            refresh("")
        page.report()
    }

    spacing: 8

    GridLayout {
        columns: 2
        columnSpacing: 10
        Layout.fillWidth: true
        Label { text: qsTr("Gespeicherte Vorlagen"); Layout.preferredWidth: 140 }
        ComboBox {
            id: templateList
            objectName: "templateList"
            model: tab.names
            displayText: currentIndex < 0 ? qsTr("Vorlage auswählen…") : currentText
            Layout.fillWidth: true
            Accessible.name: qsTr("Gespeicherte Vorlagen")
            onActivated: (index) => tab.loaded(tab.editor.loadNamedFormatTemplate(tab.names[index]))
        }
        Label { text: qsTr("Vorlagenname") }
        TextField {
            id: nameField
            objectName: "templateName"
            Layout.fillWidth: true
            Accessible.name: qsTr("Vorlagenname")
        }
    }
    RowLayout {
        spacing: 8
        Button {
            objectName: "saveNamedTemplate"
            text: qsTr("In Vorlagen speichern")
            enabled: tab.page.layoutMessage.length === 0 && nameField.text.trim().length > 0
            onClicked: tab.askSave()
        }
        Button {
            objectName: "removeNamedTemplate"
            text: qsTr("Entfernen…")
            enabled: templateList.currentIndex >= 0
            onClicked: tab.askRemove()
        }
    }
    Label { text: qsTr("Anmerkungen") }
    ScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: 115
        TextBox {
            id: notesArea
            objectName: "templateNotes"
            wrapMode: TextEdit.Wrap
            Accessible.name: qsTr("Anmerkungen")
        }
    }
    RowLayout {
        spacing: 8
        Button {
            objectName: "openTemplateFile"
            text: qsTr("Vorlage öffnen…")
            onClicked: openDialog.open()
        }
        Button {
            objectName: "saveTemplateFile"
            text: qsTr("Vorlage speichern…")
            enabled: tab.page.layoutMessage.length === 0
            onClicked: {
                const base = nameField.text.trim().length > 0 ? nameField.text.trim() : qsTr("Etikettenformat")
                const suggested = String(tab.editor.suggestedOutputFile(base + ".frm"))
                saveDialog.proposedName = decodeURIComponent(suggested.substring(suggested.lastIndexOf("/") + 1))
                saveDialog.open()
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "templateConfirm"
        property string action: ""
        property string question: ""
        parent: tab.page.parent
        anchors.centerIn: parent
        width: 380
        modal: true
        closePolicy: Popup.CloseOnEscape
        Label {
            objectName: "templateQuestion"
            text: confirm.question
            width: parent ? parent.width : implicitWidth
            wrapMode: Text.Wrap
        }
        footer: DialogButtons {
            DefaultButton {
                objectName: "templateConfirmYes"
                text: qsTr("Ja")
                DialogButtonBox.buttonRole: DialogButtonBox.YesRole
            }
            Button {
                objectName: "templateConfirmNo"
                text: qsTr("Nein")
                DialogButtonBox.buttonRole: DialogButtonBox.NoRole
            }
        }
        onAccepted: action === "save" ? tab.saveNamed() : tab.remove()
    }
    FileChooser {
        id: openDialog
        purpose: "templates"
        title: qsTr("Formatvorlage öffnen")
        nameFilters: [qsTr("Marvolect-Format (*.frm *.FRM)")]
        onAccepted: tab.loaded(tab.editor.loadFormatTemplate(selectedFile))
    }
    FileChooser {
        id: saveDialog
        purpose: "templates"
        currentFolder: tab.editor.sourceUrl
        title: qsTr("Formatvorlage speichern")
        fileMode: FileChooser.SaveFile
        defaultSuffix: "frm"
        nameFilters: [qsTr("Marvolect-Format (*.frm)")]
        onAccepted: {
            tab.editor.saveFormatTemplate(selectedFile, tab.page.formatValues())
            tab.page.report()
        }
    }
}

// "Globale Variablen verwalten": lists, shows, edits and saves the variable
// files of the view's folder and chooses that folder.
import QtQuick
import MarvolectVyx
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor
    property var names: []
    property string message: ""
    property bool messageIsError: false
    readonly property bool hasFolder: editor.variableDirectory.toString() !== ""
    readonly property bool canUseName: hasFolder && nameBox.editText.trim() !== ""

    title: qsTr("Globale Variablen verwalten")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, (parent ? parent.width : 584) - 24)
    padding: 12

    function load() {
        editor.syncVariableDirectory()
        contents.text = ""
        reloadNames("")
        message = ""
        messageIsError = false
        readValue(false)
    }

    // Without a folder the keyboard starts where one is chosen.
    onOpened: (hasFolder ? nameBox : browseButton).forceActiveFocus(Qt.TabFocusReason)

    function reloadNames(selected) {
        names = editor.variableFileNames()
        const wanted = selected !== "" ? selected : (names.length > 0 ? names[0] : "")
        const index = listedIndex(wanted)
        nameBox.currentIndex = index
        nameBox.editText = index >= 0 ? names[index] : wanted
    }

    // The first listed name equal to `name` ignoring case, or -1.
    function listedIndex(name) {
        const folded = name.toLowerCase()
        for (let i = 0; i < names.length; ++i) {
            if (names[i].toLowerCase() === folded)
                return i
        }
        return -1
    }

    function showStatus(failed) {
        message = editor.status
        messageIsError = failed
    }

    function readValue(showSuccess) {
        const name = nameBox.editText.trim()
        if (name === "" || !hasFolder)
            return
        const result = editor.readVariableFile(name)
        contents.text = result.ok ? result.value : ""
        if (!result.ok || showSuccess) {
            showStatus(!result.ok)
        } else {
            message = ""
            messageIsError = false
        }
    }

    function requestSave() {
        const name = nameBox.editText.trim()
        names = editor.variableFileNames()
        const index = listedIndex(name)
        if (index >= 0) {
            // Written under the listed spelling, so the confirmed overwrite
            // replaces that very file.
            overwriteDialog.name = names[index]
            overwriteDialog.open()
        } else {
            writeValue(name)
        }
    }

    function writeValue(name) {
        const saved = editor.writeVariableFile(name, contents.text)
        showStatus(!saved)
        if (saved)
            reloadNames(name)
    }

    // The folder dialog's acceptance.
    function folderChosen(url) {
        if (editor.setVariableDirectory(url))
            load()
        else
            showStatus(true)
    }

    contentItem: ColumnLayout {
        spacing: 8

        GroupBox {
            title: qsTr("Variable")
            Layout.fillWidth: true

            GridLayout {
                anchors.fill: parent
                columns: 2
                columnSpacing: 8
                Label { text: qsTr("Name") }
                RowLayout {
                    Layout.fillWidth: true
                    ComboBox {
                        id: nameBox
                        objectName: "globalVariableName"
                        editable: true
                        enabled: dialog.hasFolder
                        model: dialog.names
                        Layout.fillWidth: true
                        onActivated: dialog.readValue(false)
                    }
                    Button {
                        objectName: "globalVariableLoad"
                        text: qsTr("Laden")
                        enabled: dialog.canUseName
                        onClicked: dialog.readValue(true)
                    }
                    Button {
                        objectName: "globalVariableSave"
                        text: qsTr("Speichern")
                        enabled: dialog.canUseName
                        onClicked: dialog.requestSave()
                    }
                }
                Label { text: qsTr("Inhalt"); Layout.alignment: Qt.AlignTop }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 144
                    background: Rectangle {
                        color: palette.base
                        border.color: palette.mid
                    }
                    TextArea {
                        id: contents
                        objectName: "globalVariableContents"
                        enabled: dialog.hasFolder
                        wrapMode: TextEdit.Wrap
                    }
                }
            }
        }

        GroupBox {
            title: qsTr("Speicherordner")
            Layout.fillWidth: true

            RowLayout {
                anchors.fill: parent
                TextField {
                    objectName: "globalVariableFolder"
                    readOnly: true
                    text: dialog.hasFolder ? dialog.editor.localFileReference(dialog.editor.variableDirectory, false) : ""
                    placeholderText: qsTr("Kein Speicherordner ausgewählt")
                    Layout.fillWidth: true
                }
                Button {
                    id: browseButton
                    objectName: "globalVariableBrowse"
                    text: qsTr("Durchsuchen…")
                    onClicked: folderDialog.open()
                }
            }
        }

        Label {
            objectName: "globalVariableMessage"
            visible: dialog.message !== ""
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: dialog.messageIsError ? "#9e242b" : palette.windowText
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        Button {
            objectName: "globalVariablesClose"
            text: qsTr("Schließen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    FileChooser {
        id: folderDialog
        fileMode: FileChooser.Folder
        title: qsTr("Speicherordner auswählen")
        currentFolder: dialog.editor.variableDirectory
        onAccepted: dialog.folderChosen(selectedFolder)
    }

    Dialog {
        id: overwriteDialog
        objectName: "globalVariableOverwrite"

        property string name: ""

        title: qsTr("Variable überschreiben")
        modal: true
        closePolicy: Popup.CloseOnEscape
        anchors.centerIn: Overlay.overlay
        padding: 12
        // A fixed width: the button box would otherwise size the dialog by itself.
        width: Math.max(320, question.implicitWidth + leftPadding + rightPadding)

        Label {
            id: question
            text: qsTr("Den gespeicherten Inhalt von „") + overwriteDialog.name + qsTr("“ ersetzen?")
        }

        footer: DialogButtons {
            Button {
                objectName: "cancelVariableOverwrite"
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            DefaultButton {
                objectName: "confirmVariableOverwrite"
                text: qsTr("Überschreiben")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: dialog.writeValue(name)
    }
}

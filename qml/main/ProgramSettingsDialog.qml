// "Programmeinstellungen": locks, start-up label, display and language,
// the global-variable folder and the settings password. Its pages open only
// after the settings password; without one it first asks for one. Typed
// passwords live in the five fields only and are cleared on every close.
import QtQuick
import MarvolectVyx
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor
    property url folderUrl
    property url startupUrl
    property string message: ""
    property bool unlocked: false
    property bool hasPassword: false
    // What the dialog waits for: deriving a password key may take seconds.
    property string busyText: ""
    readonly property bool busy: busyText.length > 0

    signal displaySettingsApplied(var values)
    signal programSettingsApplied(var values)
    signal languageApplied(string language)

    title: qsTr("Programmeinstellungen")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, (parent ? parent.width : 584) - 24)
    padding: 12

    function load(values, showPassword) {
        tabs.currentIndex = showPassword ? 3 : 0
        const program = editor.programPreferences()
        editingLockedBox.checked = !!program.editingLocked
        savingLockedBox.checked = !!program.savingLocked
        missingFontsBox.checked = !!program.blockMissingFonts
        startupBox.checked = !!program.startupEnabled
        startupUrl = program.startupFile ? program.startupFile : ""
        hasPassword = !!program.passwordSet
        unlocked = false
        clearPasswords()
        rulersBox.checked = values.rulers !== false
        formatFramesBox.checked = values.formatFrames !== false
        standardToolbarBox.checked = values.standardToolbar !== false
        objectToolbarBox.checked = values.objectToolbar !== false
        propertiesBox.checked = values.properties !== false
        englishButton.checked = editor.language() === "en"
        germanButton.checked = !englishButton.checked
        folderUrl = editor.variableDirectory
        message = ""
    }

    function clearPasswords() {
        currentPassword.clear()
        firstPassword.clear()
        firstRepeat.clear()
        changeBox.checked = false
        newPassword.clear()
        newRepeat.clear()
    }

    // Runs `work` with the busy sign shown and the controls disabled; the
    // window goes on painting while the view derives the key.
    function whileBusy(text, work) {
        busyText = text
        try {
            return work()
        } finally {
            busyText = ""
        }
    }

    function unlock() {
        unlocked = whileBusy(qsTr("Das Passwort wird geprüft …"),
                             () => editor.authenticateProgramSettings(currentPassword.text))
        message = unlocked ? "" : qsTr("Das Passwort ist nicht richtig.")
    }

    function setFirstPassword() {
        if (!whileBusy(qsTr("Das Passwort wird gespeichert …"),
                       () => editor.setProgramPassword("", firstPassword.text, firstRepeat.text))) {
            message = editor.status
            return
        }
        // The later apply passes it as the current password.
        currentPassword.text = firstPassword.text
        firstPassword.clear()
        firstRepeat.clear()
        hasPassword = true
        unlocked = true
        message = ""
    }

    function apply() {
        if (!unlocked)
            return
        if (changeBox.checked) {
            if (newPassword.text !== newRepeat.text) {
                message = qsTr("Die beiden Eingaben stimmen nicht überein.")
                tabs.currentIndex = 3
                return
            }
            if (newPassword.text.length < 4) {
                message = qsTr("Das Passwort muss mindestens 4 Zeichen haben.")
                tabs.currentIndex = 3
                return
            }
        }
        const oldFolder = editor.variableDirectory
        const folderChanged = String(folderUrl) !== String(oldFolder)
        if (folderChanged && !editor.setVariableDirectory(folderUrl)) {
            message = editor.status
            return
        }
        const values = { editingLocked: editingLockedBox.checked, savingLocked: savingLockedBox.checked,
                         blockMissingFonts: missingFontsBox.checked, startupEnabled: startupBox.checked,
                         startupFile: startupUrl }
        if (!whileBusy(qsTr("Das Passwort wird geprüft …"),
                       () => editor.saveProgramPreferences(values, currentPassword.text, changeBox.checked,
                                                           newPassword.text))) {
            message = editor.status
            if (folderChanged)
                editor.setVariableDirectory(oldFolder)
            return
        }
        displaySettingsApplied({ rulers: rulersBox.checked, formatFrames: formatFramesBox.checked,
                                 standardToolbar: standardToolbarBox.checked, objectToolbar: objectToolbarBox.checked,
                                 properties: propertiesBox.checked })
        programSettingsApplied(editor.programPreferences())
        languageApplied(englishButton.checked ? "en" : "de")
        close()
    }

    onApplied: apply()
    onClosed: clearPasswords()
    // Ready for the password it asks for.
    onOpened: {
        if (!unlocked)
            (hasPassword ? currentPassword : firstPassword).forceActiveFocus()
    }

    contentItem: ColumnLayout {
        spacing: 8

        GroupBox {
            title: qsTr("Passwort für die Einstellungen festlegen")
            visible: !dialog.unlocked && !dialog.hasPassword
            enabled: !dialog.busy
            Layout.fillWidth: true
            GridLayout {
                anchors.fill: parent
                columns: 2
                columnSpacing: 8
                Label { text: qsTr("Passwort (mindestens 4 Zeichen)") }
                TextField {
                    id: firstPassword
                    objectName: "firstPassword"
                    echoMode: TextInput.Password
                    Accessible.name: qsTr("Neues Passwort")
                    Layout.fillWidth: true
                }
                Label { text: qsTr("Passwort wiederholen") }
                TextField {
                    id: firstRepeat
                    objectName: "firstPasswordRepeat"
                    echoMode: TextInput.Password
                    Accessible.name: qsTr("Passwort wiederholen")
                    Layout.fillWidth: true
                    onAccepted: dialog.setFirstPassword()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "setFirstPassword"
                    text: qsTr("Festlegen")
                    Layout.alignment: Qt.AlignRight
                    onClicked: dialog.setFirstPassword()
                }
            }
        }

        GroupBox {
            title: qsTr("Passwortabfrage")
            visible: !dialog.unlocked && dialog.hasPassword
            enabled: !dialog.busy
            Layout.fillWidth: true
            RowLayout {
                anchors.fill: parent
                spacing: 8
                Label { text: qsTr("Passwort") }
                TextField {
                    id: currentPassword
                    objectName: "currentPassword"
                    echoMode: TextInput.Password
                    Accessible.name: qsTr("Aktuelles Passwort")
                    Layout.fillWidth: true
                    onAccepted: dialog.unlock()
                }
                Button {
                    objectName: "unlockSettings"
                    text: qsTr("Entsperren")
                    onClicked: dialog.unlock()
                }
            }
        }

        TabBar {
            id: tabs
            objectName: "settingsTabs"
            visible: dialog.unlocked
            enabled: !dialog.busy
            Layout.fillWidth: true
            DialogTab { objectName: "settingsEditTab"; text: qsTr("Bearbeiten") }
            DialogTab { objectName: "settingsViewTab"; text: qsTr("Ansicht") }
            DialogTab { objectName: "settingsPathsTab"; text: qsTr("Dateipfade") }
            DialogTab { objectName: "settingsPasswordTab"; text: qsTr("Passwort") }
        }

        StackLayout {
            visible: dialog.unlocked
            enabled: !dialog.busy
            currentIndex: tabs.currentIndex
            Layout.fillWidth: true

            ColumnLayout {
                GroupBox {
                    title: qsTr("Etiketten")
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        CheckBox { id: editingLockedBox; objectName: "editingLockedBox"; text: qsTr("Objekte gegen Bearbeitung sperren") }
                        CheckBox { id: savingLockedBox; objectName: "savingLockedBox"; text: qsTr("Speichern von Etiketten sperren") }
                        CheckBox { id: missingFontsBox; objectName: "missingFontsBox"; text: qsTr("Nicht drucken, wenn Schriften des Etiketts fehlen") }
                    }
                }
                Item { Layout.fillHeight: true }
            }

            ColumnLayout {
                GroupBox {
                    title: qsTr("Etiketten")
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        CheckBox { id: rulersBox; objectName: "rulersBox"; text: qsTr("Lineal anzeigen") }
                        CheckBox { id: formatFramesBox; objectName: "formatFramesBox"; text: qsTr("Formatierungsrahmen anzeigen") }
                    }
                }
                GroupBox {
                    title: qsTr("Leisten")
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        CheckBox { id: standardToolbarBox; objectName: "standardToolbarBox"; text: qsTr("Standardleiste anzeigen") }
                        CheckBox { id: objectToolbarBox; objectName: "objectToolbarBox"; text: qsTr("Werkzeugleiste anzeigen") }
                        CheckBox { id: propertiesBox; objectName: "propertiesBox"; text: qsTr("Eigenschaften anzeigen") }
                    }
                }
                GroupBox {
                    // Not translated, so that it can be found in either language.
                    title: "Sprache / Language"
                    Layout.fillWidth: true
                    RowLayout {
                        anchors.fill: parent
                        RadioButton { id: germanButton; objectName: "languageGerman"; text: "Deutsch" }
                        RadioButton { id: englishButton; objectName: "languageEnglish"; text: "English" }
                    }
                }
            }

            ColumnLayout {
                GroupBox {
                    title: qsTr("Programmstart")
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        CheckBox { id: startupBox; objectName: "startupBox"; text: qsTr("Etikett beim Start automatisch öffnen") }
                        RowLayout {
                            enabled: startupBox.checked
                            TextField {
                                objectName: "startupFile"
                                readOnly: true
                                text: dialog.startupUrl.toString()
                                Accessible.name: qsTr("Etikett beim Programmstart")
                                Layout.fillWidth: true
                            }
                            Button {
                                objectName: "chooseStartupFile"
                                text: qsTr("Durchsuchen…")
                                onClicked: startupFileDialog.open()
                            }
                        }
                    }
                }
                GroupBox {
                    title: qsTr("Globale Variablen")
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        Label { text: qsTr("Speicherordner") }
                        RowLayout {
                            TextField {
                                objectName: "variableFolder"
                                readOnly: true
                                text: dialog.folderUrl.toString()
                                Accessible.name: qsTr("Speicherordner für globale Variablen")
                                Layout.fillWidth: true
                            }
                            Button {
                                objectName: "chooseVariableFolder"
                                text: qsTr("Durchsuchen…")
                                onClicked: folderDialog.open()
                            }
                        }
                        Button {
                            objectName: "resetVariableFolder"
                            text: qsTr("Ordner zurücksetzen")
                            enabled: dialog.folderUrl.toString() !== ""
                            onClicked: dialog.folderUrl = ""
                        }
                    }
                }
            }

            ColumnLayout {
                CheckBox { id: changeBox; objectName: "changePasswordBox"; text: qsTr("Passwort ändern") }
                GridLayout {
                    columns: 2
                    columnSpacing: 8
                    enabled: changeBox.checked
                    Layout.fillWidth: true
                    Label { text: qsTr("Neues Passwort") }
                    TextField {
                        id: newPassword
                        objectName: "newPassword"
                        echoMode: TextInput.Password
                        Accessible.name: qsTr("Neues Passwort")
                        Layout.fillWidth: true
                    }
                    Label { text: qsTr("Passwort wiederholen") }
                    TextField {
                        id: newRepeat
                        objectName: "newPasswordRepeat"
                        echoMode: TextInput.Password
                        Accessible.name: qsTr("Passwort wiederholen")
                        Layout.fillWidth: true
                    }
                }
                Label {
                    visible: changeBox.checked
                    text: qsTr("Das Passwort muss mindestens 4 Zeichen haben. Es lässt sich ändern, aber nicht entfernen.")
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Item { Layout.fillHeight: true }
            }
        }

        RowLayout {
            objectName: "settingsBusy"
            visible: dialog.busy
            spacing: 8
            Layout.fillWidth: true
            BusyIndicator {
                running: dialog.busy
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
            }
            Label {
                text: dialog.busyText
                Layout.fillWidth: true
            }
        }

        Label {
            objectName: "settingsMessage"
            visible: dialog.message.length > 0
            text: dialog.message
            textFormat: Text.PlainText
            color: "#9e242b"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "settingsOk"
            text: qsTr("OK")
            enabled: dialog.unlocked && !dialog.busy
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
        Button {
            objectName: "settingsCancel"
            text: qsTr("Abbrechen")
            enabled: !dialog.busy
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    FileChooser {
        id: startupFileDialog
        purpose: "labels"
        currentFolder: dialog.startupUrl
        title: qsTr("Etikett für den Programmstart auswählen")
        fileMode: FileChooser.OpenFile
        nameFilters: [qsTr("Marvolect-Etiketten (*.etk)")]
        onAccepted: dialog.startupUrl = selectedFile
    }

    FileChooser {
        id: folderDialog
        fileMode: FileChooser.Folder
        title: qsTr("Speicherordner auswählen")
        currentFolder: dialog.folderUrl
        onAccepted: dialog.folderUrl = selectedFolder
    }
}

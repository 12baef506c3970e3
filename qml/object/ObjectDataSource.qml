// The data-source pane of a text or barcode: where its printed content comes
// from. Reads the view's `variableSettings` in load() and hands back the
// whole map in settings(), or only a changed one in changes().
import QtQuick
import MarvolectVyx
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

RowLayout {
    id: pane

    required property var editor
    property int dataMode: 0
    property bool sourceIsText: true
    property bool fileError: false
    property var sourceChoices: [{ "key": "", "label": qsTr("Ohne Quelle") }]
    property var variableNames: []
    property string originalSettings: ""
    readonly property bool numericSource: sourceIsText && (dataMode === 3 || dataMode === 6)
    readonly property bool needsVariable: dataMode === 7 || ((dataMode === 1 || dataMode === 2) && globalBox.checked)
    readonly property var descriptions: [qsTr("Feste Eingabe"), qsTr("Fortlaufender Zähler"), qsTr("Benutzereingabe"),
        qsTr("Datenbankfeld"), qsTr("Daten übernehmen"), qsTr("Datum und Uhrzeit"), qsTr("Anderes Feld"),
        qsTr("Globale Variable")]
    readonly property var charSets: ["any", "digits", "letters", "alnum", "custom"]
    readonly property bool variableActionsEnabled: nameBox.editText.trim() !== ""
        && editor.variableDirectory.toString() !== ""

    spacing: 12

    function load() {
        const s = editor.variableSettings || {}
        const own = editor.selectedIndex
        const choices = [{ "key": "", "label": qsTr("Ohne Quelle") }]
        for (const source of editor.variableSources) {
            if (source.index !== own)
                choices.push({ "key": source.key, "label": source.label })
        }
        sourceChoices = choices
        dataMode = s.mode !== undefined ? s.mode : 0
        sourceIsText = (s.kind !== undefined ? s.kind : 0) === 0
        globalBox.checked = !!s.global
        // A field outside the list selects no entry, so that any entry,
        // the first too, can be picked.
        fieldBox.currentIndex = fieldBox.find(s.databaseField || "")
        fieldBox.editText = s.databaseField || ""
        counterStart.value = s.counterStart !== undefined ? s.counterStart : 1
        counterLength.value = s.counterLength !== undefined ? s.counterLength : 0
        counterStep.value = s.counterStep !== undefined ? s.counterStep : 1
        counterRepeat.value = s.counterRepeat !== undefined ? s.counterRepeat : 1
        dateModeBox.currentIndex = s.dateMode || 0
        dateOffset.value = s.dateOffset || 0
        const date = s.dateFormat || {}
        freeMaskBox.checked = Object.keys(date).length > 0
        maskField.text = date.mask || ""
        maskDays.value = date.days || 0
        maskMonths.value = date.months || 0
        maskYears.value = date.years || 0
        numberFormatBox.currentIndex = s.numberFormat || 0
        numberMaskField.text = s.numberMask || ""
        const rows = s.rows || []
        for (let i = 0; i < rowRepeater.count; ++i)
            rowRepeater.itemAt(i).setRow(i < rows.length ? rows[i] : {})
        wholeSourceBox.currentIndex = findSource(s.wholeSource || "")
        const rules = s.inputRules || {}
        rulesBox.checked = Object.keys(rules).length > 0
        promptField.text = rules.prompt || ""
        charsBox.currentIndex = Math.max(0, charSets.indexOf(rules.chars || "any"))
        customField.text = rules.custom || ""
        minLength.value = rules.minLength || 0
        maxLength.value = rules.maxLength || 0
        fixedBox.checked = !!rules.fixedLength
        minimumField.text = rules.minimum || ""
        maximumField.text = rules.maximum || ""
        choicesField.text = rules.choices || ""
        prefixField.text = rules.prefix || ""
        suffixField.text = rules.suffix || ""
        padField.text = rules.pad || ""
        padSideBox.currentIndex = rules.padLeft === false ? 1 : 0
        inputOrder.value = s.inputOrder || 0
        variableValue.text = s.value || ""
        loadNames(s.name || "")
        fileError = false
        originalSettings = JSON.stringify(settings())
    }

    // The keyboard starts at the chosen source.
    function focusFirst() {
        modeRepeater.itemAt(Math.max(0, dataMode)).forceActiveFocus(Qt.TabFocusReason)
    }

    function loadNames(selected) {
        variableNames = editor.variableFileNames()
        nameBox.currentIndex = variableNames.indexOf(selected)
        nameBox.editText = selected
    }

    function settings() {
        const rows = []
        for (let i = 0; i < rowRepeater.count; ++i)
            rows.push(rowRepeater.itemAt(i).row())
        const rules = dataMode === 2 && rulesBox.checked ? {
            "prompt": promptField.text, "chars": charSets[charsBox.currentIndex], "custom": customField.text,
            "minLength": minLength.value, "maxLength": maxLength.value, "fixedLength": fixedBox.checked,
            "minimum": minimumField.text, "maximum": maximumField.text, "choices": choicesField.text,
            "prefix": prefixField.text, "suffix": suffixField.text, "pad": padField.text,
            "padLeft": padSideBox.currentIndex === 0
        } : {}
        return {
            "mode": dataMode,
            "name": nameBox.editText,
            "global": globalBox.checked,
            "databaseField": fieldBox.editText,
            "counterStart": counterStart.value,
            "counterLength": counterLength.value,
            "counterStep": counterStep.value,
            "counterRepeat": counterRepeat.value,
            "dateMode": dateModeBox.currentIndex,
            "dateOffset": dateOffset.value,
            "numberFormat": sourceIsText ? numberFormatBox.currentIndex : 0,
            "numberMask": numberMaskField.text,
            "rows": rows,
            "wholeSource": sourceChoices[Math.max(0, wholeSourceBox.currentIndex)].key,
            "dateFormat": dataMode === 5 && freeMaskBox.checked
                ? { "mask": maskField.text, "days": maskDays.value, "months": maskMonths.value, "years": maskYears.value }
                : {},
            "inputRules": rules,
            "inputOrder": dataMode === 2 ? inputOrder.value : 0
        }
    }

    function changes() {
        const current = settings()
        return JSON.stringify(current) !== originalSettings ? current : {}
    }

    function findSource(key) {
        for (let i = 0; i < sourceChoices.length; ++i) {
            if (sourceChoices[i].key === key)
                return i
        }
        return 0
    }

    function readValue() {
        const result = editor.readVariableFile(nameBox.editText.trim())
        fileError = !result.ok
        if (result.ok)
            variableValue.text = result.value
    }

    function saveValue() {
        const name = nameBox.editText.trim()
        fileError = !editor.writeVariableFile(name, variableValue.text)
        if (!fileError)
            loadNames(name)
    }

    // The folder dialog's acceptance.
    function folderChosen(url) {
        const name = nameBox.editText
        fileError = !editor.setVariableDirectory(url)
        if (!fileError)
            loadNames(name)
    }

    GroupBox {
        title: qsTr("Inhalt beziehen aus")
        Layout.preferredWidth: 191
        Layout.alignment: Qt.AlignTop

        ColumnLayout {
            anchors.fill: parent
            spacing: 2
            Repeater {
                id: modeRepeater
                model: pane.descriptions
                RadioButton {
                    required property int index
                    required property string modelData
                    objectName: "dataMode" + index
                    text: modelData
                    checked: pane.dataMode === index
                    onClicked: pane.dataMode = index
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 8

        GroupBox {
            title: qsTr("Fortlaufender Zähler")
            visible: pane.dataMode === 1
            Layout.fillWidth: true

            GridLayout {
                columns: 2
                columnSpacing: 8
                Label { text: qsTr("Ab Position") }
                WholeNumberBox { id: counterStart; objectName: "counterStart"; from: 1; to: 32767; editable: true }
                Label { text: qsTr("Zeichenanzahl (0 = ganzes Feld)") }
                WholeNumberBox { id: counterLength; objectName: "counterLength"; from: 0; to: 32767; editable: true }
                Label { text: qsTr("Schrittweite") }
                WholeNumberBox { id: counterStep; objectName: "counterStep"; from: -999999; to: 999999; editable: true }
                Label { text: qsTr("Wechsel alle n Etiketten") }
                WholeNumberBox { id: counterRepeat; objectName: "counterRepeat"; from: 0; to: 999999; editable: true }
            }
        }

        CheckBox {
            id: globalBox
            objectName: "useGlobalVariable"
            text: qsTr("Globale Variable verwenden")
            visible: pane.dataMode === 1 || pane.dataMode === 2
        }

        Label {
            visible: pane.dataMode <= 2
            text: pane.dataMode === 2 ? qsTr("Der Wert wird beim Drucken abgefragt.")
                                      : qsTr("Der Ausgangswert steht im Eingabefeld des Objekts.")
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }

        RowLayout {
            visible: pane.dataMode === 3
            Label { text: qsTr("Feld auswählen") }
            ComboBox {
                id: fieldBox
                objectName: "databaseField"
                editable: true
                model: pane.editor.databaseColumns
                Layout.fillWidth: true
                onActivated: index => editText = textAt(index)
            }
        }

        GroupBox {
            title: qsTr("Daten übernehmen")
            visible: pane.dataMode === 4
            Layout.fillWidth: true

            ColumnLayout {
                anchors.fill: parent
                RowLayout {
                    Label { text: qsTr("Quellfeld"); Layout.fillWidth: true }
                    Label { text: qsTr("Von"); Layout.preferredWidth: 110 }
                    Label { text: qsTr("Anzahl"); Layout.preferredWidth: 110 }
                }
                ScrollView {
                    id: rowScroll
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(250, rowColumn.implicitHeight)
                    clip: true
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                    ColumnLayout {
                        id: rowColumn
                        width: rowScroll.availableWidth
                        Repeater {
                            id: rowRepeater
                            model: 10
                            RowLayout {
                                id: copyRow
                                required property int index
                                Layout.fillWidth: true

                                function setRow(row) {
                                    sourceBox.currentIndex = pane.findSource(row.source || "")
                                    fromBox.setNumericText(row.from || 1)
                                    countBox.setNumericText(row.count || 1)
                                }
                                function row() {
                                    return { "source": pane.sourceChoices[Math.max(0, sourceBox.currentIndex)].key,
                                             "from": fromBox.currentValue(), "count": countBox.currentValue() }
                                }

                                ComboBox {
                                    id: sourceBox
                                    objectName: "copySource" + (copyRow.index + 1)
                                    model: pane.sourceChoices
                                    textRole: "label"
                                    Layout.fillWidth: true
                                }
                                // Number fields with the whole box for typing: a
                                // spin box this narrow leaves its number a sliver
                                // between its two buttons.
                                NumericField {
                                    id: fromBox
                                    objectName: "copyFrom" + (copyRow.index + 1)
                                    decimals: 0
                                    minimumValue: 1
                                    maximumValue: 32767
                                    enabled: sourceBox.currentIndex > 0
                                    Accessible.name: qsTr("Von")
                                    Layout.preferredWidth: 110
                                }
                                NumericField {
                                    id: countBox
                                    objectName: "copyCount" + (copyRow.index + 1)
                                    decimals: 0
                                    minimumValue: 1
                                    maximumValue: 32767
                                    enabled: sourceBox.currentIndex > 0
                                    Accessible.name: qsTr("Anzahl")
                                    Layout.preferredWidth: 110
                                }
                            }
                        }
                    }
                }
            }
        }

        GridLayout {
            visible: pane.dataMode === 5
            columns: 2
            columnSpacing: 8
            Layout.fillWidth: true
            Label { text: qsTr("Datumsformat") }
            ComboBox {
                id: dateModeBox
                objectName: "dateMode"
                model: [qsTr("TT.MM.JJ"), qsTr("TT.MM.JJJJ"), qsTr("DATE-Code"), qsTr("TIME-Code"), qsTr("Woche/Tag"),
                    qsTr("TT.MM.JJ HH:MM")]
                Layout.fillWidth: true
            }
            Label { text: qsTr("Tage addieren"); visible: dateOffset.visible }
            WholeNumberBox {
                id: dateOffset
                objectName: "dateOffset"
                from: -36500; to: 36500; editable: true
                visible: dateModeBox.currentIndex < 3 && !freeMaskBox.checked
            }
            CheckBox {
                id: freeMaskBox
                objectName: "freeDateMask"
                text: qsTr("Freie Datumsmaske (ersetzt das Format oben)")
                Layout.columnSpan: 2
            }
            Label { text: qsTr("Maske"); visible: freeMaskBox.checked }
            TextField {
                id: maskField
                objectName: "dateMask"
                visible: freeMaskBox.checked
                // Mask syntax, the same in every language.
                placeholderText: "TT.MM.JJJJ"
                Layout.fillWidth: true
                ToolTip.visible: hovered
                ToolTip.text: qsTr("TT/T Tag, MM/M Monat, MMM/MMMM Monatsname, JJ/JJJJ Jahr, hh mm ss Uhrzeit, WW Kalenderwoche, W Wochentag, DDD Tag im Jahr, '…' Text")
            }
            Label { text: qsTr("Tage"); visible: freeMaskBox.checked }
            WholeNumberBox { id: maskDays; objectName: "maskDays"; from: -36500; to: 36500; editable: true; visible: freeMaskBox.checked }
            Label { text: qsTr("Monate"); visible: freeMaskBox.checked }
            WholeNumberBox { id: maskMonths; objectName: "maskMonths"; from: -1200; to: 1200; editable: true; visible: freeMaskBox.checked }
            Label { text: qsTr("Jahre"); visible: freeMaskBox.checked }
            SpinBox { id: maskYears; objectName: "maskYears"; from: -100; to: 100; editable: true; visible: freeMaskBox.checked }
        }

        CheckBox {
            id: rulesBox
            objectName: "useInputRules"
            text: qsTr("Eingaberegeln verwenden")
            visible: pane.dataMode === 2
        }

        // Four columns within the 720-pixel dialog: the length boxes are as
        // narrow as four digits allow, the text fields take what is left.
        GridLayout {
            visible: pane.dataMode === 2 && rulesBox.checked
            columns: 4
            columnSpacing: 6
            Layout.fillWidth: true
            Label { text: qsTr("Abfragetext") }
            TextField {
                id: promptField; objectName: "rulePrompt"
                placeholderText: qsTr("Bezeichnung des Objekts")
                Layout.columnSpan: 3; Layout.fillWidth: true
            }
            Label { text: qsTr("Erlaubte Zeichen") }
            ComboBox {
                id: charsBox; objectName: "ruleChars"
                model: [qsTr("Alle"), qsTr("Nur Ziffern"), qsTr("Nur Buchstaben"), qsTr("Buchstaben und Ziffern"),
                    qsTr("Eigene Auswahl")]
                Layout.fillWidth: true
            }
            TextField {
                id: customField; objectName: "ruleCustom"
                placeholderText: qsTr("z. B. 0123456789-/")
                visible: charsBox.currentIndex === 4
                Layout.columnSpan: 2; Layout.fillWidth: true
            }
            Item { visible: !customField.visible; Layout.columnSpan: 2 }
            Label { text: qsTr("Länge von") }
            WholeNumberBox {
                id: minLength; objectName: "ruleMinLength"; from: 0; to: 4000; editable: true
                Layout.preferredWidth: 124
            }
            Label { text: qsTr("bis") }
            RowLayout {
                spacing: 4
                WholeNumberBox {
                    id: maxLength; objectName: "ruleMaxLength"; from: 0; to: 4000; editable: true
                    Layout.preferredWidth: 124
                }
                CheckBox {
                    id: fixedBox; objectName: "ruleFixedLength"; text: qsTr("fest"); enabled: maxLength.value > 0
                    leftPadding: 0; rightPadding: 0; spacing: 4
                }
            }
            Label { text: qsTr("Wert von") }
            TextField { id: minimumField; objectName: "ruleMinimum"; placeholderText: qsTr("ohne"); Layout.fillWidth: true }
            Label { text: qsTr("bis") }
            TextField { id: maximumField; objectName: "ruleMaximum"; placeholderText: qsTr("ohne"); Layout.fillWidth: true }
            Label { text: qsTr("Auswahlliste"); Layout.alignment: Qt.AlignTop }
            TextBox {
                id: choicesField; objectName: "ruleChoices"
                placeholderText: qsTr("Ein Wert je Zeile; leer = freie Eingabe")
                Layout.columnSpan: 3; Layout.fillWidth: true; Layout.preferredHeight: 60
            }
            Label { text: qsTr("Präfix") }
            TextField { id: prefixField; objectName: "rulePrefix"; Layout.fillWidth: true }
            Label { text: qsTr("Suffix") }
            TextField { id: suffixField; objectName: "ruleSuffix"; Layout.fillWidth: true }
            Label { text: qsTr("Füllzeichen") }
            TextField { id: padField; objectName: "rulePad"; maximumLength: 1; placeholderText: qsTr("keins"); Layout.fillWidth: true }
            Label { text: qsTr("auffüllen") }
            ComboBox { id: padSideBox; objectName: "rulePadSide"; model: [qsTr("links"), qsTr("rechts")]; Layout.fillWidth: true }
        }

        RowLayout {
            visible: pane.dataMode === 2
            Label { text: qsTr("Abfrage-Reihenfolge") }
            SpinBox { id: inputOrder; objectName: "inputOrder"; from: 0; to: 199; editable: true }
            Label { text: qsTr("0 = wie Ansicht") }
        }

        RowLayout {
            visible: pane.dataMode === 6
            Label { text: qsTr("Verknüpftes Quellfeld") }
            ComboBox {
                id: wholeSourceBox
                objectName: "wholeSource"
                model: pane.sourceChoices
                textRole: "label"
                Layout.fillWidth: true
            }
        }

        RowLayout {
            visible: pane.numericSource
            Label { text: qsTr("Feldtyp") }
            ComboBox {
                id: numberFormatBox
                objectName: "numberFormat"
                model: [qsTr("Text"), qsTr("Nullen entfernen"), qsTr("1 Nachkommastelle"), qsTr("2 Nachkommastellen"),
                    qsTr("3 Nachkommastellen"), qsTr("4 Nachkommastellen"), qsTr("Formatmaske")]
                Layout.fillWidth: true
            }
            TextField {
                id: numberMaskField
                objectName: "numberMask"
                visible: numberFormatBox.currentIndex === 6
                placeholderText: qsTr("z. B. #,##0.00 €")
                Layout.fillWidth: true
            }
        }

        GroupBox {
            title: qsTr("Globale Variable")
            visible: pane.needsVariable
            Layout.fillWidth: true

            GridLayout {
                anchors.fill: parent
                columns: 2
                columnSpacing: 8
                Label { text: qsTr("Name") }
                ComboBox {
                    id: nameBox
                    objectName: "variableName"
                    editable: true
                    model: pane.variableNames
                    Layout.fillWidth: true
                }
                Label { text: qsTr("Ordner") }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        objectName: "variableFolder"
                        text: pane.editor.variableDirectory.toString() !== ""
                              ? pane.editor.localFileReference(pane.editor.variableDirectory, false)
                              : qsTr("Kein Variablenordner ausgewählt")
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                    Button {
                        objectName: "chooseVariableFolder"
                        text: qsTr("Ordner…")
                        onClicked: folderDialog.open()
                    }
                }
                Label { text: qsTr("Wert der VAR-Datei") }
                TextField { id: variableValue; objectName: "variableValue"; Layout.fillWidth: true }
                Item { width: 1; height: 1 }
                RowLayout {
                    Button {
                        objectName: "readVariable"
                        text: qsTr("VAR-Wert lesen")
                        enabled: pane.variableActionsEnabled
                        onClicked: pane.readValue()
                    }
                    Button {
                        objectName: "saveVariable"
                        text: qsTr("VAR-Wert speichern")
                        enabled: pane.variableActionsEnabled
                        onClicked: pane.saveValue()
                    }
                }
            }
        }

        Label {
            objectName: "dataSourceStatus"
            visible: pane.fileError
            text: pane.editor.status
            color: "#9e242b"
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }

    FileChooser {
        id: folderDialog
        fileMode: FileChooser.Folder
        title: qsTr("Variablenordner auswählen")
        currentFolder: pane.editor.variableDirectory
        onAccepted: pane.folderChosen(selectedFolder)
    }
}

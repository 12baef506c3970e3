// "Erweitert" of the object dialog: locking, inversion, fit limits, a print
// condition, an image loaded at print time and barcode options. Every control
// writes the draft's "extension" map.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

ColumnLayout {
    id: pane

    required property var dialog
    readonly property var draft: dialog.draft
    readonly property int kind: dialog.kind
    readonly property int type: dialog.barcodeType
    readonly property var fit: dialog.ext("fit", {})
    readonly property var condition: dialog.ext("condition", {})
    readonly property var imageSource: dialog.ext("imageSource", {})
    readonly property var options: dialog.ext("barcodeOptions", {})
    readonly property var fitDefaults: ({ "minMm": 0, "maxMm": 0, "overflowError": true })
    readonly property var optionDefaults: ({ "ecc": 0, "eci": 0, "mod43": false, "bearer": false })
    // The other texts and barcodes a value can come from.
    readonly property var objectSources: {
        const result = []
        for (const source of dialog.editor.variableSources) {
            if (source.index !== dialog.loadedIndex)
                result.push(source)
        }
        return result
    }
    readonly property var sourceChoices: [{ "key": "", "label": qsTr("Datenbankfeld") }].concat(objectSources)
    readonly property var columns: dialog.editor.databaseColumns
    readonly property var operators: ["notEmpty", "empty", "equals", "notEquals", "contains"]
    readonly property var eccNames: {
        if (type === 26 || type === 27 || type === 32)
            return [qsTr("wie bisher"), "L (7 %)", "M (15 %)", "Q (25 %)", "H (30 %)"]
        if (type === 28) {
            const levels = [qsTr("wie bisher")]
            for (let level = 0; level <= 8; ++level)
                levels.push(qsTr("Stufe ") + level)
            return levels
        }
        if (type === 30 || type === 43)
            return [qsTr("wie bisher"), qsTr("Stufe 1"), qsTr("Stufe 2"), qsTr("Stufe 3"), qsTr("Stufe 4")]
        return []
    }
    readonly property bool eciAvailable: [25, 26, 28, 30, 41, 42, 43].indexOf(type) >= 0

    function hasEntry(entry) {
        return Object.keys(entry).length > 0
    }

    function sourceIndex(key) {
        for (let i = 0; i < sourceChoices.length; ++i) {
            if (sourceChoices[i].key === (key || ""))
                return i
        }
        return 0
    }

    spacing: 10

    // A bound of the fit limits, 0 to 200 mm.
    component FitBound: NumericField {
        id: bound
        required property string part
        readonly property real stored: Number(pane.fit[part] || 0)
        function show() {
            if (!activeFocus)
                setNumericText(stored)
        }
        minimumValue: 0
        maximumValue: 200
        decimals: 1
        stepSize: 0.5
        Layout.preferredWidth: 90
        onStoredChanged: show()
        onActiveFocusChanged: show()
        Component.onCompleted: show()
        onTextEdited: if (acceptableInput) pane.dialog.setExtPart("fit", part, currentValue(), pane.fitDefaults)
    }

    // "Wert aus" and "Datenbankfeld" of a condition or an image source.
    component SourceRows: GridLayout {
        id: rows
        required property string entryKey
        required property var entry
        columns: 2
        columnSpacing: 8
        Label { text: qsTr("Wert aus") }
        ComboBox {
            objectName: "objectDialogSource_" + rows.entryKey
            model: pane.sourceChoices
            textRole: "label"
            currentIndex: pane.sourceIndex(rows.entry.source)
            Accessible.name: qsTr("Wert aus")
            Layout.preferredWidth: 260
            onActivated: (index) => pane.dialog.setExtPart(rows.entryKey, "source", pane.sourceChoices[index].key,
                                                           rows.entryKey === "condition" ? { "op": "notEmpty" } : {})
        }
        Label {
            text: qsTr("Datenbankfeld")
            visible: !rows.entry.source
        }
        ComboBox {
            objectName: "objectDialogField_" + rows.entryKey
            visible: !rows.entry.source
            editable: true
            model: pane.columns
            editText: rows.entry.field || ""
            Accessible.name: qsTr("Datenbankfeld")
            Layout.preferredWidth: 260
            onEditTextChanged: {
                if (visible && editText !== (rows.entry.field || ""))
                    pane.dialog.setExtPart(rows.entryKey, "field", editText,
                                           rows.entryKey === "condition" ? { "op": "notEmpty" } : {})
            }
        }
    }

    GroupBox {
        title: qsTr("Bearbeitung")
        Layout.fillWidth: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 2
            CheckBox {
                objectName: "objectDialogLocked"
                text: qsTr("Objekt sperren (nicht verschieben, in der Größe ändern oder löschen)")
                checked: !!pane.dialog.ext("locked", false)
                onClicked: pane.dialog.setExt("locked", checked)
            }
            Label {
                visible: pane.dialog.ext("group", 0) > 0
                text: qsTr("Das Objekt gehört zu Gruppe ") + pane.dialog.ext("group", 0)
                      + qsTr(". „Objekt → Gruppierung aufheben“ macht es wieder einzeln.")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            CheckBox {
                objectName: "objectDialogInverse"
                visible: pane.kind === 0
                text: qsTr("Invers (Rahmen in Schriftfarbe, Text in Hintergrundfarbe)")
                checked: !!pane.dialog.ext("inverse", false)
                onClicked: pane.dialog.setExt("inverse", checked)
            }
        }
    }

    GroupBox {
        title: qsTr("Einpassen begrenzen")
        visible: pane.kind === 0
        Layout.fillWidth: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            CheckBox {
                objectName: "objectDialogFitLimits"
                text: qsTr("Schrifthöhe beim Einpassen begrenzen")
                checked: pane.hasEntry(pane.fit)
                onClicked: pane.dialog.setExt("fit", checked ? { "minMm": 1.5, "maxMm": 0, "overflowError": true } : {})
            }
            RowLayout {
                visible: pane.hasEntry(pane.fit)
                spacing: 8
                Label { text: qsTr("kleinste Höhe (mm)") }
                FitBound { objectName: "objectDialogFitMin"; part: "minMm"; Accessible.name: qsTr("kleinste Höhe (mm)") }
                Label { text: qsTr("größte Höhe (mm, 0 = ohne)") }
                FitBound {
                    objectName: "objectDialogFitMax"; part: "maxMm"
                    Accessible.name: qsTr("größte Höhe (mm, 0 = ohne)")
                }
            }
            CheckBox {
                objectName: "objectDialogFitOverflow"
                visible: pane.hasEntry(pane.fit)
                text: qsTr("Nicht drucken, wenn der Text auch mit der kleinsten Höhe nicht passt")
                checked: pane.fit.overflowError !== false
                onClicked: pane.dialog.setExtPart("fit", "overflowError", checked, pane.fitDefaults)
            }
            Label {
                objectName: "objectDialogFitNote"
                // Only where the limits act: a fitted text or one in a frame.
                visible: pane.draft.textFitMode >= 0 || pane.draft.frameIndex > 0
                text: qsTr("Wirkt bei „In Textfeld einpassen“ und in Formatierungsrahmen.")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    GroupBox {
        title: qsTr("Nur drucken, wenn …")
        Layout.fillWidth: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            CheckBox {
                objectName: "objectDialogCondition"
                text: qsTr("Objekt nur unter einer Bedingung drucken")
                checked: pane.hasEntry(pane.condition)
                onClicked: pane.dialog.setExt("condition", !checked ? {} : {
                    "source": pane.objectSources.length > 0 ? pane.objectSources[0].key : "",
                    "field": pane.columns.length > 0 ? pane.columns[0] : "",
                    "op": "notEmpty",
                    "value": ""
                })
            }
            SourceRows {
                visible: pane.hasEntry(pane.condition)
                entryKey: "condition"
                entry: pane.condition
            }
            GridLayout {
                visible: pane.hasEntry(pane.condition)
                columns: 2
                columnSpacing: 8
                Label { text: qsTr("Bedingung") }
                ComboBox {
                    objectName: "objectDialogConditionOp"
                    model: [qsTr("ist nicht leer"), qsTr("ist leer"), qsTr("ist gleich"), qsTr("ist ungleich"),
                        qsTr("enthält")]
                    currentIndex: Math.max(0, pane.operators.indexOf(pane.condition.op || "notEmpty"))
                    Accessible.name: qsTr("Bedingung")
                    Layout.preferredWidth: 260
                    onActivated: (index) => pane.dialog.setExtPart("condition", "op", pane.operators[index],
                                                                   { "op": "notEmpty" })
                }
                Label { text: qsTr("Vergleichswert") }
                TextField {
                    objectName: "objectDialogConditionValue"
                    enabled: ["equals", "notEquals", "contains"].indexOf(pane.condition.op) >= 0
                    text: pane.condition.value || ""
                    Accessible.name: qsTr("Vergleichswert")
                    Layout.preferredWidth: 260
                    onTextEdited: pane.dialog.setExtPart("condition", "value", text, { "op": "equals" })
                }
            }
        }
    }

    GroupBox {
        title: qsTr("Bild beim Druck laden")
        visible: pane.kind === 2
        Layout.fillWidth: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            CheckBox {
                objectName: "objectDialogImageSource"
                text: qsTr("Bild aus einem Datenfeld laden (sonst das eingebettete Bild)")
                checked: pane.hasEntry(pane.imageSource)
                onClicked: pane.dialog.setExt("imageSource", !checked ? {} : {
                    "source": "", "field": pane.columns.length > 0 ? pane.columns[0] : "", "base64": false
                })
            }
            SourceRows {
                visible: pane.hasEntry(pane.imageSource)
                entryKey: "imageSource"
                entry: pane.imageSource
            }
            RowLayout {
                visible: pane.hasEntry(pane.imageSource)
                spacing: 8
                Label { text: qsTr("Inhalt") }
                ComboBox {
                    objectName: "objectDialogImageContent"
                    model: [qsTr("Dateipfad"), qsTr("Base64-codiertes Bild")]
                    currentIndex: pane.imageSource.base64 ? 1 : 0
                    Accessible.name: qsTr("Inhalt")
                    Layout.preferredWidth: 220
                    onActivated: (index) => pane.dialog.setExtPart("imageSource", "base64", index === 1, {})
                }
            }
        }
    }

    GroupBox {
        title: qsTr("Barcodeoptionen")
        visible: pane.kind === 1
        Layout.fillWidth: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            RowLayout {
                visible: pane.eccNames.length > 0
                spacing: 8
                Label { text: qsTr("Fehlerkorrektur") }
                ComboBox {
                    objectName: "objectDialogEcc"
                    model: pane.eccNames
                    currentIndex: Math.min(pane.options.ecc || 0, Math.max(0, pane.eccNames.length - 1))
                    Accessible.name: qsTr("Fehlerkorrektur")
                    Layout.preferredWidth: 160
                    onActivated: (index) => pane.dialog.setExtPart("barcodeOptions", "ecc", index, pane.optionDefaults)
                }
            }
            RowLayout {
                visible: pane.eciAvailable
                spacing: 8
                Label { text: qsTr("ECI-Zeichensatz (0 = keiner, 26 = UTF-8)") }
                SpinBox {
                    objectName: "objectDialogEci"
                    from: 0
                    to: 999
                    editable: true
                    value: pane.options.eci || 0
                    Accessible.name: qsTr("ECI-Zeichensatz (0 = keiner, 26 = UTF-8)")
                    onValueModified: pane.dialog.setExtPart("barcodeOptions", "eci", value, pane.optionDefaults)
                }
            }
            CheckBox {
                objectName: "objectDialogMod43"
                visible: pane.type === 6
                text: qsTr("Prüfziffer Modulo 43 anhängen")
                checked: !!pane.options.mod43
                onClicked: pane.dialog.setExtPart("barcodeOptions", "mod43", checked, pane.optionDefaults)
            }
            CheckBox {
                objectName: "objectDialogBearer"
                visible: pane.type === 7 || pane.type === 8
                text: qsTr("Trägerrahmen (z. B. für ITF-14)")
                checked: !!pane.options.bearer
                onClicked: pane.dialog.setExtPart("barcodeOptions", "bearer", checked, pane.optionDefaults)
            }
            Label {
                visible: pane.eccNames.length === 0 && !pane.eciAvailable && pane.type !== 6 && pane.type !== 7
                         && pane.type !== 8
                text: qsTr("Für diesen Barcodetyp gibt es keine weiteren Optionen.")
            }
        }
    }

    Label {
        text: qsTr("Diese Angaben speichert Marvolect in ETK-Version 17. Ältere Marvolect-Versionen können solche Etiketten nicht öffnen.")
        wrapMode: Text.Wrap
        color: "#5b6670"
        Layout.fillWidth: true
    }
}

// The properties of the one selected object, edited on a draft of the
// view's `selection` map. OK sends only the changed keys, the changed data
// source and a chosen image file as one step (applyObjectDialog); a refusal
// stays in the error line with the draft intact. Opened with `creating`
// right after an object was placed, closing without a successful apply
// removes that object again.
import QtQuick
import MarvolectVyx
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor
    property var original: ({})
    property var draft: ({})
    property int loadedIndex: -1
    property url graphicsFile
    property url graphicsPreview
    property string barcodeMainText: ""
    property string barcodeAddonText: ""
    property string validationError: ""
    property bool creating: false
    property bool confirmed: false

    readonly property int kind: draft.kind !== undefined ? draft.kind : -1
    readonly property bool isDataObject: kind === 0 || kind === 1
    readonly property int dataMode: dataSource.dataMode
    readonly property bool derivedData: dataMode >= 4 && dataMode <= 7
    readonly property int barcodeType: draft.barcodeType || 0
    readonly property int addonLength: barcodeType >= 9 && barcodeType <= 16 ? (barcodeType % 2 === 0 ? 5 : 2) : 0
    readonly property int retailLength: retailLengthOf(barcodeType)
    readonly property bool gs1: barcodeType === 17 || barcodeType === 31 || barcodeType === 32
    readonly property bool ean: [1, 2, 9, 10, 11, 12].indexOf(barcodeType) >= 0
    readonly property bool twoDimensional: (barcodeType >= 25 && barcodeType <= 32) || barcodeType === 36
                                           || barcodeType === 37 || barcodeType >= 41
    readonly property var tabNames: tabsOf(kind)
    readonly property string currentTab: tabs.currentIndex >= 0 && tabs.currentIndex < tabNames.length
                                         ? tabNames[tabs.currentIndex] : ""

    function retailLengthOf(type) {
        if ([1, 9, 10].indexOf(type) >= 0)
            return 13
        if ([3, 13, 14].indexOf(type) >= 0)
            return 12
        if ([2, 4, 11, 12, 15, 16].indexOf(type) >= 0)
            return 8
        return 0
    }

    // Internal tab names; the bar shows them translated.
    function tabsOf(objectKind) {
        switch (objectKind) {
        case 0: return ["look", "content", "source", "format", "extension"]
        case 1: return ["barcode", "source", "format", "extension"]
        case 2: return ["settings", "format", "extension"]
        case 3:
        case 4: return ["settings", "extension"]
        }
        return []
    }
    function tabTitle(name) {
        switch (name) {
        case "look": return qsTr("Darstellung")
        case "content": return qsTr("Textinhalt")
        case "source": return qsTr("Datenquelle")
        case "format": return qsTr("Formatierung")
        case "extension": return qsTr("Erweitert")
        case "barcode": return qsTr("Barcode")
        case "settings": return qsTr("Einstellungen")
        }
        return ""
    }

    function kindTitle() {
        switch (kind) {
        case 0: return qsTr("Texteinstellungen")
        case 1: return qsTr("Barcode-Einstellungen")
        case 2: return qsTr("Grafikeinstellungen")
        case 3: return qsTr("Rahmen, Linie und Oval")
        case 4: return qsTr("Formatierungsrahmen")
        }
        return qsTr("Objekteinstellungen")
    }

    // The keyboard starts at the first field of the page shown.
    onOpened: {
        const first = scroller.contentItem.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    // ---- The draft ----

    function load() {
        confirmed = false
        loadedIndex = editor.selectedIndex
        original = Object.assign({}, editor.selection)
        draft = Object.assign({}, original)
        const stored = original.text !== undefined ? String(original.text) : ""
        const parts = original.kind === 1 ? splitRetail(stored) : [stored, ""]
        barcodeMainText = parts[0]
        barcodeAddonText = parts[1]
        graphicsFile = ""
        graphicsPreview = original.kind === 2 ? editor.selectedGraphicPreview() : ""
        validationError = ""
        tabs.currentIndex = 0
        if (isDataObject)
            dataSource.load()
    }

    // EAN/UPC data as main number and add-on; stored without "+", the length
    // tells whether the check digit is there.
    function splitRetail(raw) {
        if (addonLength === 0)
            return [raw, ""]
        const plus = raw.indexOf("+")
        if (plus >= 0)
            return [raw.slice(0, plus), raw.slice(plus + 1)]
        const main = raw.length === retailLength - 1 + addonLength ? retailLength - 1 : retailLength
        return [raw.slice(0, main), raw.slice(main)]
    }

    function setField(field, value) {
        if (draft[field] === value)
            return
        const next = Object.assign({}, draft)
        if (field === "rotation" && Math.abs((value || 0) - (draft.rotation || 0)) % 180 === 90) {
            next.width = draft.height
            next.height = draft.width
        }
        next[field] = value
        draft = next
    }

    function ext(key, fallback) {
        const entry = draft.extension ? draft.extension[key] : undefined
        return entry === undefined || entry === null ? fallback : entry
    }

    function setExt(key, value) {
        const extension = Object.assign({}, draft.extension || {})
        extension[key] = value
        setField("extension", extension)
    }

    function setExtPart(key, part, value, defaults) {
        const entry = Object.assign({}, defaults || {}, ext(key, {}))
        entry[part] = value
        setExt(key, entry)
    }

    function setGraphicsOption(bit, enabled) {
        const options = draft.imageOptions || 0
        setField("imageOptions", enabled ? (options | bit) : (options & ~bit))
    }

    // ---- Colour, font and image ----

    function chooseColour(key) {
        const colour = editor.chooseColour(draft[key] || "#000000", qsTr("Farbe auswählen"))
        if (colour !== undefined)
            acceptColour(key, colour)
    }

    function acceptColour(key, colour) {
        setField(key, Qt.rgba(colour.r, colour.g, colour.b, 1).toString())
    }

    // Opened on the object's font at its height in points; the height itself
    // stays a field of the dialog.
    function chooseFont() {
        const weight = kind === 0 && draft.textFontWeight > 0 ? draft.textFontWeight
                                                              : (draft.bold ? Font.Bold : Font.Normal)
        const heightMm = kind === 0 ? draft.textHeightMm : draft.barcodeTextHeightMm
        const current = Qt.font({ "family": draft.fontFamily || "", "weight": weight,
                                  "italic": !!draft.italic, "underline": !!draft.underline,
                                  "strikeout": !!draft.strikeout,
                                  "pointSize": heightMm > 0 ? Math.max(1, Math.round(heightMm * 72 / 25.4)) : 10 })
        const font = editor.chooseFont(current, qsTr("Schrift auswählen"))
        if (font !== undefined)
            acceptFont(font)
    }

    function acceptFont(font) {
        setField("fontFamily", font.family)
        if (kind === 0)
            setField("textFontWeight", font.weight === Font.Normal || font.weight === Font.Bold ? 0 : font.weight)
        setField("bold", font.weight >= Font.DemiBold)
        setField("italic", font.italic)
        setField("underline", font.underline)
        setField("strikeout", font.strikeout)
    }

    // A file becomes the new image only when the view can read it; its
    // message is shown otherwise and the previous image stays.
    function useGraphicsFile(url) {
        const preview = editor.graphicFilePreview(url)
        if (preview.toString().length === 0) {
            validationError = editor.status
            return false
        }
        graphicsFile = url
        graphicsPreview = preview
        validationError = ""
        return true
    }

    function graphicsPathTyped(typed) {
        const shown = graphicsFile.toString().length > 0 ? editor.localFileReference(graphicsFile, false)
                                                         : String(draft.text || "")
        if (typed.length === 0 || typed === shown || typed === String(original.text || ""))
            return
        const url = "file:///" + typed.replace(/\\/g, "/").replace(/^\/+/, "")
        if (editor.startupFileExists(url))
            useGraphicsFile(url)
        else
            validationError = qsTr("Die Bilddatei wurde nicht gefunden.")
    }

    function browseGraphics() {
        fileDialog.open()
    }

    function openGs1Editor() {
        gs1Editor.start()
    }

    // ---- OK ----

    function shapeError() {
        if (draft.strokeStyle === 3 && (draft.shapeType === 1 || !draft.filled))
            return qsTr("Die Form braucht eine Kontur oder eine Füllung.")
        const within = (value, low, high) => typeof value === "number" && isFinite(value) && value >= low
                                             && value <= high
        if (!within(draft.width, 0.01, 10000))
            return qsTr("Bitte einen gültigen Wert für die Breite eingeben.")
        if (!within(draft.height, 0.01, 10000))
            return qsTr("Bitte einen gültigen Wert für die Höhe eingeben.")
        if (!within(draft.strokeMm, 0, 10000))
            return qsTr("Bitte einen gültigen Wert für die Strichstärke eingeben.")
        if (!within(draft.cornerRadiusMm, 0, 10000))
            return qsTr("Bitte einen gültigen Wert für den Eckenradius eingeben.")
        return ""
    }

    function apply() {
        if (editor.selectedCount !== 1 || editor.selectedIndex !== loadedIndex) {
            validationError = qsTr("Das bearbeitete Objekt ist nicht mehr ausgewählt.")
            return false
        }
        if (kind === 3) {
            const refusal = shapeError()
            if (refusal.length > 0) {
                validationError = refusal
                return false
            }
        }
        const properties = {}
        for (const key in original) {
            if (draft[key] !== original[key])
                properties[key] = draft[key]
        }
        const variables = isDataObject ? dataSource.changes() : {}
        if (kind === 1 && !derivedData) {
            let input = barcodeMainText + (addonLength > 0 ? barcodeAddonText : "")
            if (retailLength > 0 && dataMode <= 2) {
                if (barcodeMainText.length === 0) {
                    validationError = qsTr("Bitte die Barcodedaten eingeben.")
                    return false
                }
                const checked = editor.checkBarcodeInput(barcodeType, barcodeMainText
                                                         + (addonLength > 0 ? "+" + barcodeAddonText : ""),
                                                         !!draft.barcodeCheckDigit)
                if (!checked.valid) {
                    validationError = checked.error
                    return false
                }
                barcodeMainText = checked.text.slice(0, retailLength)
                input = checked.text
            }
            if (input !== original.text)
                properties.text = input
            if (creating && input.length === 0 && dataMode === 0) {
                validationError = qsTr("Bitte die Barcodedaten eingeben.")
                return false
            }
        }
        if (creating && kind === 0 && String(draft.text || "").length === 0 && dataMode === 0) {
            close()
            return false
        }
        if (!editor.applyObjectDialog(properties, variables, graphicsFile)) {
            validationError = editor.status
            return false
        }
        confirmed = true
        validationError = ""
        close()
        return true
    }

    title: kindTitle() + (draft.label ? " – " + draft.label : "")
    modal: true
    padding: 10
    width: Math.min((parent ? parent.width : 822) - 42, 780)
    height: Math.min((parent ? parent.height : 629) - 34, 595)
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnEscape

    onClosed: {
        if (creating && !confirmed)
            editor.undo()
        creating = false
        confirmed = false
    }

    contentItem: ColumnLayout {
        spacing: 8

        TabBar {
            id: tabs
            objectName: "objectDialogTabs"
            Layout.fillWidth: true
            onCurrentIndexChanged: scroller.contentItem.contentY = 0

            Repeater {
                model: dialog.tabNames
                DialogTab {
                    required property string modelData
                    objectName: "objectDialogTab_" + modelData
                    text: dialog.tabTitle(modelData)
                    width: Math.max(90, implicitWidth)
                }
            }
        }

        ScrollView {
            id: scroller
            objectName: "objectDialogScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            rightPadding: 14
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // Shown whenever the pane is longer than the dialog, so that the
            // controls below the fold are not overlooked.
            ScrollBar.vertical.policy: contentHeight > height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

            ColumnLayout {
                width: scroller.availableWidth
                spacing: 10

                ObjectTextPane {
                    dialog: dialog
                    visible: dialog.kind === 0 && dialog.currentTab === "look"
                    Layout.fillWidth: true
                }

                GroupBox {
                    title: qsTr("Textinhalt")
                    visible: dialog.kind === 0 && dialog.currentTab === "content"
                    Layout.fillWidth: true

                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 4
                        Label { text: qsTr("Bezeichnung") }
                        TextField {
                            objectName: "objectDialogLabel"
                            text: dialog.draft.label || ""
                            Accessible.name: qsTr("Bezeichnung")
                            Layout.fillWidth: true
                            onTextEdited: dialog.setField("label", text)
                        }
                        TextBox {
                            objectName: "labelTextContent"
                            readOnly: dialog.derivedData
                            text: dialog.derivedData ? (dialog.draft.resolvedText || "") : (dialog.draft.text || "")
                            wrapMode: TextEdit.Wrap
                            Accessible.name: qsTr("Textinhalt")
                            Layout.fillWidth: true
                            Layout.preferredHeight: 218
                            onTextChanged: {
                                if (!readOnly && text !== (dialog.draft.text || ""))
                                    dialog.setField("text", text)
                            }
                        }
                    }
                }

                ObjectBarcodePane {
                    dialog: dialog
                    visible: dialog.kind === 1 && dialog.currentTab === "barcode"
                    Layout.fillWidth: true
                }

                ObjectGraphicPane {
                    dialog: dialog
                    visible: dialog.kind === 2 && dialog.currentTab === "settings"
                    Layout.fillWidth: true
                }

                // Shapes and formatting frames show their settings under both tabs.
                ObjectShapePane {
                    dialog: dialog
                    visible: dialog.kind === 3 || dialog.kind === 4
                    Layout.fillWidth: true
                }

                ColumnLayout {
                    visible: dialog.isDataObject && dialog.currentTab === "source"
                    spacing: 10
                    Layout.fillWidth: true

                    ColumnLayout {
                        visible: dialog.kind === 1
                        spacing: 2
                        Label { text: qsTr("Bezeichnung") }
                        TextField {
                            objectName: "objectDialogBarcodeLabel"
                            text: dialog.draft.label || ""
                            placeholderText: dialog.draft.text || ""
                            Accessible.name: qsTr("Bezeichnung")
                            Layout.preferredWidth: 320
                            onTextEdited: dialog.setField("label", text)
                        }
                    }
                    ObjectDataSource {
                        id: dataSource
                        objectName: "dataSourcePane"
                        editor: dialog.editor
                        Layout.fillWidth: true
                    }
                    OutputGroup { dialog: dialog }
                }

                ObjectFramePane {
                    dialog: dialog
                    visible: (dialog.kind >= 0 && dialog.kind <= 2 && dialog.currentTab === "format")
                             || dialog.kind === 3
                    Layout.fillWidth: true
                }

                ObjectExtensionPane {
                    dialog: dialog
                    visible: dialog.kind >= 0 && dialog.currentTab === "extension"
                    Layout.fillWidth: true
                }
            }
        }

        Label {
            objectName: "objectDialogError"
            text: dialog.validationError
            visible: text.length > 0
            color: "#9e242b"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "objectDialogOk"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.apply()
        }
        Button {
            objectName: "objectDialogCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    FileChooser {
        id: fileDialog
        purpose: "graphics"
        currentFolder: dialog.editor.sourceUrl
        title: qsTr("Bilddatei auswählen")
        fileMode: FileChooser.OpenFile
        nameFilters: [qsTr("Grafikdateien (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff *.emf *.wmf *.ico)"),
            qsTr("Alle Dateien (*)")]
        onAccepted: dialog.useGraphicsFile(selectedFile)
    }

    ObjectGs1Editor {
        id: gs1Editor
        dialog: dialog
        parent: dialog.parent
    }
}

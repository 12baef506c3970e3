// "GS1-Datenbezeichner bearbeiten": the GS1 data of a barcode as up to five
// groups of a data identifier and its content. OK joins them, has the view
// check them and hands the result to the object dialog's main field.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: groups

    required property var dialog
    property string error: ""
    readonly property int rowCount: 5
    readonly property var identifiers: [
        ["00", qsTr("Versandeinheit (SSCC)")], ["01", qsTr("Artikelnummer (GTIN)")],
        ["02", qsTr("GTIN enthaltener Einheiten")], ["10", qsTr("Charge")], ["11", qsTr("Herstellungsdatum")],
        ["13", qsTr("Verpackungsdatum")], ["15", qsTr("Mindesthaltbarkeitsdatum")], ["17", qsTr("Verfallsdatum")],
        ["20", qsTr("Produktvariante")], ["21", qsTr("Seriennummer")], ["30", qsTr("Menge")],
        ["37", qsTr("Anzahl enthaltener Einheiten")], ["240", qsTr("Zusätzliche Produktkennung")],
        ["241", qsTr("Kundenteilenummer")], ["3100", qsTr("Nettogewicht (kg)")],
        ["3101", qsTr("Nettogewicht (0,1 kg)")], ["3102", qsTr("Nettogewicht (0,01 kg)")],
        ["3103", qsTr("Nettogewicht (0,001 kg)")], ["400", qsTr("Bestellnummer des Kunden")],
        ["410", qsTr("Lieferort (GLN)")], ["414", qsTr("Physischer Ort (GLN)")],
        ["420", qsTr("Postleitzahl des Empfängers")], ["90", qsTr("Interne Vereinbarung")],
        ["91", qsTr("Unternehmensinterne Angabe")], ["99", qsTr("Freitext")], ["22", qsTr("Verbraucherproduktvariante")],
        ["23", qsTr("Chargennummer (Handel)")], ["230", qsTr("Zusatzkennung")], ["231", qsTr("Zusatzkennung")],
        ["232", qsTr("Zusatzkennung")], ["233", qsTr("Zusatzkennung")], ["235", qsTr("GTIN-Erweiterung (TPX)")],
        ["236", qsTr("Zusatzkennung")], ["237", qsTr("Zusatzkennung")], ["239", qsTr("Zusatzkennung")],
        ["250", qsTr("Sekundäre Seriennummer")], ["311", qsTr("Länge (m)")], ["3112", qsTr("Länge (0,01 m)")],
        ["312", qsTr("Breite (m)")], ["3122", qsTr("Breite (0,01 m)")], ["314", qsTr("Fläche (m²)")],
        ["3142", qsTr("Fläche (0,01 m²)")], ["315", qsTr("Nettovolumen (l)")], ["3152", qsTr("Nettovolumen (0,01 l)")],
        ["316", qsTr("Nettovolumen (m³)")], ["3162", qsTr("Nettovolumen (0,01 m³)")], ["320", qsTr("Nettogewicht (lb)")],
        ["3201", qsTr("Nettogewicht (0,1 lb)")], ["3202", qsTr("Nettogewicht (0,01 lb)")],
        ["321", qsTr("Länge (Zoll)")], ["322", qsTr("Länge (Fuß)")], ["323", qsTr("Länge (Yard)")],
        ["324", qsTr("Breite (Zoll)")], ["325", qsTr("Breite (Fuß)")], ["326", qsTr("Breite (Yard)")],
        ["327", qsTr("Tiefe (Zoll)")], ["329", qsTr("Tiefe (Yard)")], ["3300", qsTr("Bruttogewicht (kg)")],
        ["3301", qsTr("Bruttogewicht (0,1 kg)")], ["3302", qsTr("Bruttogewicht (0,01 kg)")],
        ["331", qsTr("Länge der Versandeinheit (m)")], ["3312", qsTr("Länge der Versandeinheit (0,01 m)")],
        ["332", qsTr("Breite der Versandeinheit (m)")], ["3322", qsTr("Breite der Versandeinheit (0,01 m)")],
        ["333", qsTr("Tiefe der Versandeinheit (m)")], ["3332", qsTr("Tiefe der Versandeinheit (0,01 m)")],
        ["334", qsTr("Fläche der Versandeinheit (m²)")], ["3342", qsTr("Fläche der Versandeinheit (0,01 m²)")],
        ["335", qsTr("Bruttovolumen (l)")], ["3352", qsTr("Bruttovolumen (0,01 l)")],
        ["340", qsTr("Bruttogewicht (lb)")], ["3402", qsTr("Bruttogewicht (0,01 lb)")],
        ["341", qsTr("Länge der Versandeinheit (Zoll)")], ["342", qsTr("Länge der Versandeinheit (Fuß)")],
        ["343", qsTr("Länge der Versandeinheit (Yard)")], ["344", qsTr("Breite der Versandeinheit (Zoll)")],
        ["345", qsTr("Breite der Versandeinheit (Fuß)")], ["350", qsTr("Fläche (Quadratzoll)")],
        ["351", qsTr("Fläche (Quadratfuß)")], ["352", qsTr("Fläche (Quadratyard)")],
        ["353", qsTr("Fläche der Versandeinheit (Quadratzoll)")], ["354", qsTr("Fläche der Versandeinheit (Quadratfuß)")],
        ["355", qsTr("Fläche der Versandeinheit (Quadratyard)")], ["356", qsTr("Nettogewicht (Feinunze)")],
        ["360", qsTr("Nettovolumen (Quart)")], ["361", qsTr("Nettovolumen (Gallone)")],
        ["362", qsTr("Bruttovolumen (Quart)")], ["363", qsTr("Bruttovolumen (Gallone)")],
        ["364", qsTr("Nettovolumen (Kubikzoll)")], ["365", qsTr("Nettovolumen (Kubikfuß)")],
        ["366", qsTr("Nettovolumen (Kubikyard)")], ["367", qsTr("Bruttovolumen (Kubikzoll)")],
        ["368", qsTr("Bruttovolumen (Kubikfuß)")], ["369", qsTr("Bruttovolumen (Kubikyard)")],
        ["401", qsTr("Sendungsnummer (GINC)")], ["411", qsTr("Rechnungsempfänger (GLN)")],
        ["412", qsTr("Lieferant (GLN)")], ["8001", qsTr("Rollenprodukt (Breite, Länge, Durchmesser)")],
        ["8002", qsTr("Mobiltelefonkennung")], ["8003", qsTr("Mehrwegbehälter (GRAI)")],
        ["8004", qsTr("Einzelinventar (GIAI)")], ["8005", qsTr("Preis je Maßeinheit")],
        ["8006", qsTr("Artikelkomponente (ITIP)")], ["8018", qsTr("Dienstleistungsbeziehung (GSRN)")],
        ["8100", qsTr("Coupon-Erweiterung")], ["8101", qsTr("Coupon-Erweiterung")], ["8102", qsTr("Coupon-Erweiterung")],
        ["92", qsTr("Unternehmensinterne Angabe")], ["93", qsTr("Unternehmensinterne Angabe")],
        ["94", qsTr("Unternehmensinterne Angabe")], ["95", qsTr("Unternehmensinterne Angabe")],
        ["96", qsTr("Unternehmensinterne Angabe")], ["97", qsTr("Unternehmensinterne Angabe")],
        ["98", qsTr("Unternehmensinterne Angabe")]]
    readonly property var choices: identifiers.map(entry => entry[0] + "  " + entry[1])

    // The current data as groups; false (with the dialog's message) when
    // they do not fit the editor.
    function start() {
        const data = dialog.barcodeMainText.replace(/[\u001d\u00d2\u00e6\uffd2\uffe6]/g, "")
        const pattern = /\((\d{2,4})\)([^()]*)/g
        const groups = []
        let covered = 0
        let match
        while ((match = pattern.exec(data)) !== null) {
            if (match.index !== covered)
                break
            groups.push([match[1], match[2]])
            covered = pattern.lastIndex
        }
        if (covered !== data.length || groups.length > rowCount) {
            dialog.validationError = qsTr("Die vorhandenen GS1-Daten passen nicht in den Gruppeneditor. Bitte die Daten im Barcode-Feld bearbeiten.")
            return false
        }
        for (let i = 0; i < rowCount; ++i)
            rows.itemAt(i).setGroup(i < groups.length ? groups[i] : ["", ""])
        error = ""
        dialog.validationError = ""
        open()
        return true
    }

    function identifierOf(typed) {
        return typed.trim().split(/\s+/)[0] || ""
    }

    function confirm() {
        const parts = []
        for (let i = 0; i < rowCount; ++i) {
            const row = rows.itemAt(i)
            const identifier = identifierOf(row.identifier())
            const content = row.content()
            if (identifier.length === 0 && content.length === 0)
                continue
            if (!/^\d{2,4}$/.test(identifier) || content.length === 0 || /[()]/.test(content)) {
                error = qsTr("Gruppe ") + (i + 1) + qsTr(": bitte einen Datenbezeichner und einen gültigen Inhalt eingeben.")
                return false
            }
            parts.push("(" + identifier + ")" + content)
        }
        const checked = dialog.editor.checkBarcodeInput(dialog.barcodeType, parts.join(""),
                                                        !!dialog.draft.barcodeCheckDigit)
        if (!checked.valid) {
            error = checked.error
            return false
        }
        dialog.barcodeMainText = checked.text
        close()
        return true
    }

    title: qsTr("GS1-Datenbezeichner bearbeiten")
    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: 10
    width: Math.min(620, dialog.width - 20)
    anchors.centerIn: parent

    contentItem: ColumnLayout {
        spacing: 6

        RowLayout {
            spacing: 8
            Label { text: qsTr("Datenbezeichner"); font.weight: Font.DemiBold; Layout.preferredWidth: 220 }
            Label { text: qsTr("Inhalt"); font.weight: Font.DemiBold; Layout.fillWidth: true }
        }
        Repeater {
            id: rows
            model: groups.rowCount
            RowLayout {
                id: row
                required property int index
                spacing: 8
                Layout.fillWidth: true

                function setGroup(group) {
                    identifierBox.currentIndex = -1
                    identifierBox.editText = group[0]
                    contentField.text = group[1]
                }
                function identifier() { return identifierBox.editText }
                function content() { return contentField.text }

                ComboBox {
                    id: identifierBox
                    objectName: "gs1Identifier" + (row.index + 1)
                    editable: true
                    model: groups.choices
                    Accessible.name: qsTr("Datenbezeichner")
                    Layout.preferredWidth: 220
                    // A chosen entry keeps only its code.
                    onActivated: (index) => editText = groups.identifiers[index][0]
                }
                TextField {
                    id: contentField
                    objectName: "gs1Content" + (row.index + 1)
                    Accessible.name: qsTr("Inhalt")
                    Layout.fillWidth: true
                }
            }
        }
        Label {
            objectName: "gs1EditorError"
            text: groups.error
            visible: text.length > 0
            color: "#9e242b"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "gs1EditorOk"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: groups.confirm()
        }
        Button {
            objectName: "gs1EditorCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

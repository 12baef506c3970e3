// What the driver reports about the chosen printer for the label's page, and
// the print width that limits the page width, kept per printer.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: info

    required property var editor
    property string printer: ""
    // The physical sheet ({width, height}) or an empty map.
    property var page: ({})
    property var details: ({})

    // The print width was set or reset.
    signal printWidthSet()

    function length(value) {
        let written = Number(value).toLocaleString(Qt.locale(), "f", 1)
        const locale = Qt.locale()
        if (locale.groupSeparator !== locale.decimalPoint && locale.groupSeparator.length > 0)
            written = written.split(locale.groupSeparator).join("")
        if (written.indexOf(locale.decimalPoint) >= 0)
            written = written.replace(/0+$/, "").replace(new RegExp("\\" + locale.decimalPoint + "$"), "")
        return written
    }

    function refresh() {
        details = editor.printerDetails(printer, page)
        if (details.name !== undefined)
            widthField.setNumericText(details.maxPrintWidth)
    }

    function infoText() {
        const d = details
        if (d.name === undefined)
            return qsTr("Drucker nicht verfügbar.")
        const lines = [d.name]
        lines.push(qsTr("Auflösung: %1").arg(d.resolution > 0 ? d.resolution + " dpi" : qsTr("unbekannt")))
        const size = length(d.width) + " × " + length(d.height) + " mm"
        lines.push((d.labelPage ? qsTr("Seite des Etiketts: %1") : qsTr("Standardpapier: %1")).arg(d.paperName + ", " + size))
        lines.push(qsTr("Bedruckbarer Bereich: %1").arg(length(d.printWidth) + " × " + length(d.printHeight) + " mm"))
        lines.push(qsTr("Ränder (links, oben, rechts, unten): %1")
                   .arg([d.left, d.top, d.right, d.bottom].map(length).join("; ") + " mm"))
        if (d.labelPage && String(d.defaultPaper).length > 0)
            lines.push(qsTr("Standardpapier des Treibers: %1").arg(d.defaultPaper))
        if (d.maxWidth > 0)
            lines.push(qsTr("Breitestes Material: %1 mm (Länge bis %2 mm)").arg(length(d.maxWidth)).arg(length(d.maxHeight)))
        let width = qsTr("Druckbreite: %1").arg(d.maxPrintWidth > 0 ? length(d.maxPrintWidth) + " mm" : qsTr("unbekannt"))
        if (d.userPrintWidth)
            width = qsTr("%1 (eingestellt; vom Treiber erkannt: %2)").arg(width)
                    .arg(d.detectedPrintWidth > 0 ? length(d.detectedPrintWidth) + " mm" : qsTr("nichts"))
        else if (d.maxPrintWidth > 0)
            width = qsTr("%1 (vom Treiber erkannt)").arg(width)
        lines.push(width)
        lines.push(qsTr("Benutzerdefinierte Papiergröße: %1").arg(d.customPaper ? qsTr("ja") : qsTr("nein")))
        lines.push(qsTr("Treibereinstellungen: %1").arg(d.storedSettings ? qsTr("gespeichert (Drucker…)")
                                                                          : qsTr("Vorgabe des Treibers")))
        return lines.join("\n")
    }

    function applyWidth(width) {
        editor.setPrinterPrintWidth(printer, width)
        refresh()
        printWidthSet()
    }

    title: qsTr("Druckerinfo")
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(520, (parent ? parent.width : 544) - 24)
    padding: 12
    anchors.centerIn: parent

    onAboutToShow: refresh()

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            objectName: "printerInfoText"
            text: info.infoText()
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            visible: info.details.name !== undefined
            text: qsTr("Die Druckbreite begrenzt die Seitenbreite im Etikettenformat. Bei Etikettendruckern ist das die Breite des Druckkopfs (4 Zoll = 101,6 mm), nicht die größte Materialbreite.")
            color: info.palette.placeholderText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: info.details.name !== undefined
            spacing: 8
            Layout.fillWidth: true

            Label {
                text: qsTr("Druckbreite (mm)")
            }
            NumericField {
                id: widthField
                objectName: "printerInfoWidth"
                minimumValue: 0
                maximumValue: 1250
                decimals: 1
                stepSize: 0.1
                Layout.preferredWidth: 100
                Accessible.name: qsTr("Druckbreite (mm)")
            }
            Button {
                objectName: "printerInfoApply"
                text: qsTr("Übernehmen")
                enabled: widthField.acceptableInput && widthField.numericValue > 0
                onClicked: info.applyWidth(widthField.numericValue)
            }
        }
        Button {
            objectName: "printerInfoDetected"
            visible: info.details.name !== undefined
            text: qsTr("Erkannten Wert verwenden")
            enabled: !!info.details.userPrintWidth
            onClicked: info.applyWidth(0)
        }
    }

    footer: DialogButtons {
        Button {
            objectName: "printerInfoClose"
            text: qsTr("Schließen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

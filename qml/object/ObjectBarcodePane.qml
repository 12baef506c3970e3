// "Barcode" of the object dialog: type and its input hint, the data (main
// number and add-on for EAN and UPC), size, position, how the symbol fills
// its box, and the human-readable text.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

ColumnLayout {
    id: pane

    required property var dialog
    readonly property var draft: dialog.draft
    readonly property int type: dialog.barcodeType
    readonly property bool retail: dialog.retailLength > 0
    readonly property var barcodeKinds: [
        "EAN-13", "EAN-8", "UPC-A", "UPC-E", "Codabar", "Code 39",
        qsTr("2 aus 5 Industrie"), qsTr("2 aus 5 Interleaved"), qsTr("EAN-13 mit 2-stelligem Zusatz"),
        qsTr("EAN-13 mit 5-stelligem Zusatz"), qsTr("EAN-8 mit 2-stelligem Zusatz"),
        qsTr("EAN-8 mit 5-stelligem Zusatz"), qsTr("UPC-A mit 2-stelligem Zusatz"),
        qsTr("UPC-A mit 5-stelligem Zusatz"), qsTr("UPC-E mit 2-stelligem Zusatz"),
        qsTr("UPC-E mit 5-stelligem Zusatz"), "GS1-128", "Code 93", "POSTNET",
        "Code 128", "Code 128 A", "Code 128 B", "Code 128 C", "Data Matrix",
        qsTr("QR-Code"), "Micro QR", "PDF417", "Micro PDF417", "Aztec",
        "GS1 DataMatrix", qsTr("GS1 QR-Code"), "GS1 DataBar Omnidirectional",
        "GS1 DataBar Limited", "GS1 DataBar Expanded", "GS1 DataBar Expanded Stacked",
        "GS1 DataBar Stacked Omni", "Code 11", "MSI Plessey", "Pharmacode",
        "DotCode", "MaxiCode", "Han Xin"]
    // Type numbers of the list: 20 is not assigned.
    readonly property var barcodeTypes: barcodeKinds.map((name, i) => i < 19 ? i + 1 : i + 2)
    readonly property string gs1Hint: qsTr("Datenbezeichner in Klammern eingeben, zum Beispiel (01)04006381333931(17)271231(10)CHARGE. Die Trennzeichen setzt Marvolect.")
    readonly property string gtinHint: qsTr("13 Ziffern der GTIN ohne Prüfziffer, zum Beispiel 0950110153001.")
    readonly property var barcodeHints: [
        "", "", "", "",
        qsTr("Ziffern und die Zeichen - $ : / . +. Start und Stopp können mit A bis D angegeben werden."),
        qsTr("Großbuchstaben, Ziffern, Leerzeichen sowie - . $ / + %."),
        qsTr("Ziffernfolge für den Industriecode, zum Beispiel 12345."),
        qsTr("Gerade Anzahl von Ziffern, zum Beispiel 123456."),
        "", "", "", "", "", "", "", "",
        qsTr("Datenbezeichner in Klammern eingeben, zum Beispiel (17)271231(10)CHARGE. Die Trennzeichen setzt Marvolect."),
        qsTr("Text im ASCII-Zeichensatz, zum Beispiel CODE93-42."),
        qsTr("US-Postleitzahl mit 5, 9 oder 11 Ziffern, zum Beispiel 12345-6789."),
        qsTr("Buchstaben, Ziffern und Sonderzeichen. Der Zeichensatz wird automatisch gewählt."),
        qsTr("Großbuchstaben, Ziffern und Sonderzeichen des Zeichensatzes A."),
        qsTr("Groß- und Kleinbuchstaben, Ziffern und Sonderzeichen des Zeichensatzes B."),
        qsTr("Gerade Anzahl von Ziffern. Der Zeichensatz C codiert sie paarweise."),
        qsTr("Text für einen kompakten Matrixcode. Zeilenumbrüche sind Teil der Daten."),
        qsTr("Text oder eine Webadresse. Mehrzeilige Inhalte sind möglich."),
        qsTr("Kurze Inhalte für einen kompakten Matrixcode, zum Beispiel QR42."),
        qsTr("Text für einen gestapelten Barcode. Zeilenumbrüche sind Teil der Daten."),
        qsTr("Kurze Inhalte für die kompakte Ausgabe eines gestapelten Barcodes."),
        qsTr("Text für einen Matrixcode mit zentralem Suchmuster. Mehrzeilige Inhalte sind möglich."),
        gs1Hint, gs1Hint, gtinHint,
        qsTr("13 Ziffern der GTIN ohne Prüfziffer; die erste Ziffer ist 0 oder 1."),
        gs1Hint, gs1Hint, gtinHint,
        qsTr("Ziffern und Bindestrich, zum Beispiel 123-45."),
        qsTr("Nur Ziffern, zum Beispiel 1234."),
        qsTr("Zahl von 3 bis 131070."),
        qsTr("Text für einen Punktcode, auch für schnelle Tintenstrahldrucker geeignet."),
        qsTr("Text oder strukturierte Versanddaten, höchstens 93 Zeichen."),
        qsTr("Text mit chinesischen Schriftzeichen oder Ziffern.")]
    readonly property int position: barcodeTypes.indexOf(type)

    function hintOf(index) {
        if (index < 0)
            return ""
        if (retail) {
            const length = dialog.retailLength
            return qsTr("%1 Ziffern ohne Prüfziffer oder %2 mit Prüfziffer eingeben.").arg(length - 1).arg(length)
                    + ([4, 15, 16].indexOf(type) >= 0 ? qsTr(" Die erste Ziffer ist 0 oder 1.") : "")
        }
        return barcodeHints[index]
    }

    spacing: 10

    Frame {
        Layout.fillWidth: true
        padding: 8
        background: Rectangle {
            color: "#f4f6f8"
            border.color: "#d1d6db"
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 2
            Label {
                objectName: "objectDialogBarcodeName"
                text: pane.position >= 0 ? pane.barcodeKinds[pane.position] : ""
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "objectDialogBarcodeHint"
                text: pane.hintOf(pane.position)
                visible: text.length > 0
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    RowLayout {
        spacing: 12
        Choice {
            dialog: pane.dialog; key: "barcodeType"; caption: qsTr("Barcode-Typ")
            names: pane.barcodeKinds; values: pane.barcodeTypes; boxWidth: 280
        }
        RotationChoice { dialog: pane.dialog; caption: qsTr("Drehung") }
    }

    GroupBox {
        title: qsTr("Barcode-Daten")
        Layout.fillWidth: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 6

            Label {
                visible: pane.dialog.derivedData
                text: qsTr("Der Inhalt kommt aus der gewählten Datenquelle.")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            TextField {
                objectName: "barcodeResolvedContent"
                visible: pane.dialog.derivedData
                readOnly: true
                text: pane.draft.resolvedText || ""
                Layout.fillWidth: true
            }
            RowLayout {
                visible: !pane.dialog.derivedData && pane.retail
                spacing: 12
                TextField {
                    objectName: "barcodeRetailContent"
                    text: pane.dialog.barcodeMainText
                    maximumLength: pane.dialog.retailLength
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    Accessible.name: qsTr("Barcode-Daten")
                    Layout.preferredWidth: 220
                    onTextEdited: pane.dialog.barcodeMainText = text
                }
                Label {
                    visible: pane.dialog.addonLength > 0
                    text: pane.dialog.addonLength + qsTr("-stelliger Zusatz")
                }
                TextField {
                    objectName: "barcodeAddonContent"
                    visible: pane.dialog.addonLength > 0
                    text: pane.dialog.barcodeAddonText
                    maximumLength: pane.dialog.addonLength
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    Accessible.name: pane.dialog.addonLength + qsTr("-stelliger Zusatz")
                    Layout.preferredWidth: 90
                    onTextEdited: pane.dialog.barcodeAddonText = text
                }
            }
            TextBox {
                objectName: "barcodeContent"
                visible: !pane.dialog.derivedData && !pane.retail
                text: pane.dialog.barcodeMainText
                wrapMode: TextEdit.Wrap
                Accessible.name: qsTr("Barcode-Daten")
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                onTextChanged: {
                    if (visible && text !== pane.dialog.barcodeMainText)
                        pane.dialog.barcodeMainText = text
                }
            }
            RowLayout {
                spacing: 12
                Button {
                    objectName: "objectDialogGs1Groups"
                    visible: pane.dialog.gs1 && !pane.dialog.derivedData
                    text: qsTr("GS1-Gruppen bearbeiten…")
                    onClicked: pane.dialog.openGs1Editor()
                }
                Toggle {
                    id: checkDigit
                    dialog: pane.dialog
                    key: "barcodeCheckDigit"
                    visible: pane.dialog.gs1 || (pane.retail && pane.dialog.dataMode > 0)
                    text: pane.dialog.gs1 ? qsTr("Vorhandene Prüfziffern im GS1-Gruppeneditor")
                                          : qsTr("Prüfziffer vorhanden")
                    hoverEnabled: true
                    ToolTip.delay: 600
                    ToolTip.visible: hovered
                    ToolTip.text: pane.dialog.gs1 ? qsTr("Der Gruppeneditor prüft eingegebene Prüfziffern.")
                                                  : qsTr("Prüfziffer bei variablen Eingaben erwarten.")
                }
            }
        }
    }

    Flow {
        spacing: 10
        Layout.fillWidth: true

        SizeGroup { dialog: pane.dialog }
        PositionGroup { dialog: pane.dialog }
        GroupBox {
            title: qsTr("Rahmenanpassung")
            Choice {
                dialog: pane.dialog; key: "barcodeRenderingMode"
                caption: pane.dialog.twoDimensional ? qsTr("Modulgröße") : qsTr("Balkenbreite")
                names: pane.dialog.twoDimensional ? [qsTr("Druckraster"), qsTr("Proportional im Rahmen")]
                                                  : [qsTr("Mindestbreite"), qsTr("Frei im Rahmen")]
            }
        }
    }

    GroupBox {
        title: qsTr("Klarschrift, Schrift und Farbe")
        Layout.fillWidth: true

        GridLayout {
            anchors.fill: parent
            columns: 3
            columnSpacing: 12
            rowSpacing: 6

            Choice {
                dialog: pane.dialog; key: "barcodeDisplay"; caption: qsTr("Klarschrift")
                names: [qsTr("Keine"), qsTr("Oben"), qsTr("Unten")]; boxWidth: 150
            }
            FontChooser { dialog: pane.dialog }
            FontStyle { dialog: pane.dialog }
            NumberField {
                dialog: pane.dialog; key: "barcodeTextHeightMm"; caption: qsTr("Größe (mm)"); from: 0.01; to: 100
            }
            Choice {
                dialog: pane.dialog; key: "barcodeTextWidthMode"; caption: qsTr("Klarschriftbreite")
                names: [qsTr("Proportional"), qsTr("Barcodebreite"), qsTr("Zeichenabstand")]; boxWidth: 150
            }
            NumberField {
                visible: pane.draft.barcodeTextWidthMode === 2
                dialog: pane.dialog; key: "barcodeTextSpacing"; caption: qsTr("Zeichenabstand (mm)")
                to: 5; step: 0.05; scale: 0.01
            }
            Label {
                visible: pane.dialog.ean && pane.draft.barcodeDisplay === 1
                text: qsTr("Bei EAN steht die Klarschrift unter dem Barcode.")
                wrapMode: Text.Wrap
                Layout.columnSpan: 3
                Layout.fillWidth: true
            }
            ColourButton { dialog: pane.dialog; key: "foreground"; text: qsTr("Farbe…") }
        }
    }
}

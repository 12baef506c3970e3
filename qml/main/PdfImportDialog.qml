// Which page of a PDF file becomes a new label, and how: the whole page as a
// graphic at a chosen resolution, or its texts and barcodes as objects.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    property url source
    property int pageCount: 1
    // Why the file's pages after pageCount cannot be imported; empty when it has none such.
    property string laterPages
    readonly property var resolutions: [150, 300, 600]

    signal importRequested(url source, int page, bool asGraphic, int dpi)

    function load(file, pages) {
        source = file
        pageCount = Math.max(1, pages)
        laterPages = ""
        const numbers = []
        for (let page = 1; page <= pageCount; ++page)
            numbers.push(String(page))
        pageList.model = numbers
        pageList.currentIndex = 0
        resolutionList.currentIndex = 1
        graphicChoice.checked = true
    }

    function startImport() {
        if (pageList.currentIndex < 0)
            return
        close()
        importRequested(source, pageList.currentIndex, graphicChoice.checked,
                        resolutions[resolutionList.currentIndex])
    }

    title: qsTr("PDF importieren")
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(540, (parent ? parent.width : 564) - 24)
    padding: 12
    anchors.centerIn: parent

    onApplied: startImport()
    onOpened: pageList.forceActiveFocus(Qt.TabFocusReason)

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            Label {
                text: qsTr("PDF-Seite")
                Layout.preferredWidth: 104
            }
            ComboBox {
                id: pageList
                objectName: "pdfImportPage"
                model: ["1"]
                Layout.preferredWidth: 140
                Accessible.name: qsTr("PDF-Seite")
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                text: qsTr("Auflösung (dpi)")
                enabled: graphicChoice.checked
            }
            ComboBox {
                id: resolutionList
                objectName: "pdfImportResolution"
                model: dialog.resolutions.map(String)
                currentIndex: 1
                enabled: graphicChoice.checked
                Layout.preferredWidth: 91
                Accessible.name: qsTr("Auflösung (dpi)")
            }
        }

        Label {
            objectName: "pdfImportLaterPages"
            text: dialog.laterPages
            visible: dialog.laterPages.length > 0
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }

        GroupBox {
            title: qsTr("Seite übernehmen")
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 10

                RadioButton {
                    id: graphicChoice
                    objectName: "pdfImportGraphic"
                    text: qsTr("Ganze Seite als Grafik")
                    checked: true
                }
                RadioButton {
                    id: objectsChoice
                    objectName: "pdfImportObjects"
                    text: qsTr("Bearbeitbare Objekte rekonstruieren")
                }
            }
        }

        Label {
            text: qsTr("Die Objektvariante übernimmt erkannte Texte und Barcodes mit Position und Drehung.")
            color: dialog.palette.placeholderText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        Button {
            objectName: "pdfImportHelp"
            text: qsTr("Hilfe")
            DialogButtonBox.buttonRole: DialogButtonBox.HelpRole
        }
        DefaultButton {
            objectName: "pdfImportStart"
            text: qsTr("Importieren")
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
        Button {
            objectName: "pdfImportCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

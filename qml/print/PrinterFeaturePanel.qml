// The adjustable driver features of a printer (darkness, speed, media and
// the like) and its user print offset, for the print dialog and the page
// setup. Every choice goes straight to the driver settings of the printer.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

GroupBox {
    id: panel
    objectName: "printerFeaturePanel"

    required property QtObject editor
    property string printerName: ""
    property var features: []
    property string message: ""
    // reload() writes the offset fields; those writes are not the user's.
    property bool loading: false

    title: qsTr("Druckereinstellungen")

    function offsetText(value) {
        return xOffset.formatNumber(Number(value) || 0, 1)
    }

    function reload() {
        loading = true
        message = ""
        features = printerName.length > 0 ? editor.printerFeatures(printerName, showAll.checked) : []
        const offset = printerName.length > 0 ? editor.printerOffset(printerName) : { x: 0, y: 0 }
        xOffset.text = offsetText(offset.x)
        yOffset.text = offsetText(offset.y)
        loading = false
    }

    function storeOffset() {
        if (loading || printerName.length === 0 || !xOffset.acceptableInput || !yOffset.acceptableInput)
            return
        editor.setPrinterOffset(printerName, xOffset.currentValue(), yOffset.currentValue())
    }

    function choose(feature, index) {
        message = editor.setPrinterFeature(printerName, feature.key, feature.values[index])
        if (message.length === 0)
            Qt.callLater(reload)
    }

    onPrinterNameChanged: reload()

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        GridLayout {
            Layout.fillWidth: true
            visible: panel.features.length > 0
            columns: 2
            columnSpacing: 8
            rowSpacing: 4

            Repeater {
                model: panel.features
                delegate: Label {
                    required property var modelData
                    required property int index
                    Layout.row: index
                    Layout.column: 0
                    Layout.preferredWidth: 170
                    text: modelData.name
                    elide: Text.ElideRight
                }
            }
            Repeater {
                model: panel.features
                delegate: ComboBox {
                    required property var modelData
                    required property int index
                    objectName: "printerFeature:" + modelData.name
                    Layout.row: index
                    Layout.column: 1
                    Layout.fillWidth: true
                    model: modelData.labels
                    currentIndex: modelData.values.indexOf(modelData.current)
                    Accessible.name: modelData.name
                    onActivated: chosen => panel.choose(modelData, chosen)
                }
            }
        }

        Label {
            Layout.fillWidth: true
            visible: panel.features.length === 0
            text: panel.printerName.length > 0
                  ? qsTr("Der Treiber nennt keine Einstellungen wie Druckhitze oder Geschwindigkeit. Sie lassen sich über „Eigenschaften…“ im Treiberdialog ändern.")
                  : qsTr("Kein Drucker gewählt.")
            wrapMode: Text.Wrap
            color: "#5d6670"
        }

        CheckBox {
            id: showAll
            objectName: "printerFeaturesAll"
            text: qsTr("Alle Treibermerkmale zeigen")
            onToggled: panel.reload()
        }

        RowLayout {
            spacing: 6
            Label {
                text: qsTr("Druckversatz (mm) waagerecht")
            }
            NumericField {
                id: xOffset
                Layout.preferredWidth: 80
                minimumValue: -50
                maximumValue: 50
                decimals: 1
                stepSize: 0.1
                Accessible.name: qsTr("Druckversatz waagerecht")
                onTextEdited: panel.storeOffset()
                onStepped: panel.storeOffset()
            }
            Label {
                text: qsTr("senkrecht")
            }
            NumericField {
                id: yOffset
                Layout.preferredWidth: 80
                minimumValue: -50
                maximumValue: 50
                decimals: 1
                stepSize: 0.1
                Accessible.name: qsTr("Druckversatz senkrecht")
                onTextEdited: panel.storeOffset()
                onStepped: panel.storeOffset()
            }
        }

        Label {
            objectName: "printerFeaturesMessage"
            Layout.fillWidth: true
            visible: panel.message.length > 0
            text: panel.message
            wrapMode: Text.Wrap
            color: "#9e242b"
        }
    }
}

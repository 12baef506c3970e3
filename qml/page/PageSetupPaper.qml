// The "Seite" tab of the page setup: paper, rotation, page size and margins.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

ColumnLayout {
    id: tab

    required property var page
    property alias paperList: paperList
    property alias rotationList: rotationList
    property alias autoPageBox: autoPageBox
    property alias pageWidthField: pageWidthField
    property alias pageHeightField: pageHeightField
    property alias leftField: leftField
    property alias topField: topField
    property alias rightField: rightField
    property alias bottomField: bottomField

    spacing: 8

    component Measure: NumericField {
        minimumValue: 0
        Layout.preferredWidth: 100
    }

    // The keyboard starts at the paper, or at the turn while the page size
    // follows the labels.
    function focusFirst() {
        (paperList.enabled ? paperList : rotationList).forceActiveFocus(Qt.TabFocusReason)
    }

    GridLayout {
        columns: 2
        columnSpacing: 10
        Label { text: qsTr("Papierformat"); Layout.preferredWidth: 100 }
        ComboBox {
            id: paperList
            objectName: "paperList"
            model: tab.page.paperSizes
            textRole: "name"
            enabled: !autoPageBox.checked
            Layout.fillWidth: true
            Accessible.name: qsTr("Papierformat")
            onActivated: (index) => tab.page.choosePaper(index)
        }
        Label { text: qsTr("Ausrichtung", "Seite") }
        ComboBox {
            id: rotationList
            objectName: "rotationList"
            model: [qsTr("0°"), qsTr("90° links"), qsTr("180°"), qsTr("90° rechts")]
            Layout.fillWidth: true
            Accessible.name: qsTr("Ausrichtung", "Seite")
        }
    }
    CheckBox {
        id: autoPageBox
        objectName: "autoPageBox"
        text: qsTr("Seitengröße aus Etikettenmaßen berechnen")
        onToggled: tab.page.setAutomaticPage(checked)
    }
    GroupBox {
        title: qsTr("Seitengröße (mm)")
        Layout.fillWidth: true
        ColumnLayout {
            anchors.fill: parent
            RowLayout {
                spacing: 6
                Measure {
                    id: pageWidthField
                    objectName: "pageWidthField"
                    minimumValue: 0.1
                    visible: !autoPageBox.checked
                    Accessible.name: qsTr("Seitenbreite")
                    onTextEdited: tab.page.fieldEdited("page")
                }
                Measure {
                    objectName: "computedPageWidth"
                    visible: autoPageBox.checked
                    readOnly: true
                    text: formatNumber(tab.page.totalWidth(), 2)
                }
                Label { text: "×" }
                Measure {
                    id: pageHeightField
                    objectName: "pageHeightField"
                    minimumValue: 0.1
                    visible: !autoPageBox.checked
                    Accessible.name: qsTr("Seitenhöhe")
                    onTextEdited: tab.page.fieldEdited("page")
                }
                Measure {
                    objectName: "computedPageHeight"
                    visible: autoPageBox.checked
                    readOnly: true
                    text: formatNumber(tab.page.totalHeight(), 2)
                }
            }
            Label {
                objectName: "printWidthHint"
                readonly property real printWidth: tab.page.limits.printWidth || 0
                readonly property real mediaWidth: tab.page.limits.mediaWidth || 0
                visible: printWidth > 0 && mediaWidth > printWidth + 0.05
                text: qsTr("Drucker: Druckbreite %1 mm, Material bis %2 mm breit")
                    .arg(tab.page.number(printWidth, 1)).arg(tab.page.number(mediaWidth, 1))
                color: tab.palette.placeholderText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    GroupBox {
        title: qsTr("Seitenränder (mm)")
        Layout.fillWidth: true
        GridLayout {
            columns: 4
            columnSpacing: 8
            Label { text: qsTr("Links") }
            Measure {
                id: leftField
                objectName: "marginLeftField"
                Accessible.name: qsTr("Links")
                onTextEdited: tab.page.fieldEdited("left")
            }
            Label { text: qsTr("Oben") }
            Measure {
                id: topField
                objectName: "marginTopField"
                Accessible.name: qsTr("Oben")
                onTextEdited: tab.page.fieldEdited("top")
            }
            Label { text: qsTr("Rechts") }
            Measure {
                id: rightField
                objectName: "marginRightField"
                Accessible.name: qsTr("Rechts")
                onTextEdited: tab.page.fieldEdited("right")
            }
            Label { text: qsTr("Unten") }
            Measure {
                id: bottomField
                objectName: "marginBottomField"
                Accessible.name: qsTr("Unten")
                onTextEdited: tab.page.fieldEdited("bottom")
            }
        }
    }
}

// The property panel of a label window: position, size and turn of the
// selection, shown in the main window's side panel while its window is active.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MarvolectVyx
import "../controls"

Frame {
    id: inspector

    required property var editor
    required property var main
    readonly property var shown: editor ? editor.selection : ({})
    readonly property var area: editor ? editor.selectionArea : ({})
    readonly property int count: editor ? editor.selectedCount : 0
    readonly property bool freeAngle: count === 1 && shown.angleDeg !== undefined && shown.angleDeg !== 0
    readonly property bool hasPendingEdits: pendingFields().length > 0

    signal propertiesRequested()
    signal pageSetupRequested()

    function fields() {
        return count === 1 ? [xField, yField, widthField, heightField] : count > 1 ? [groupX, groupY] : []
    }

    function pendingFields() {
        const result = []
        for (const field of fields()) {
            if (field.editedFor === (editor ? editor.selectedIndex : -2) && field.text !== field.shownText)
                result.push(field)
        }
        return result
    }

    // Typed values applied before another action runs; false keeps the
    // focus on a field whose text is not acceptable.
    function commitEdits() {
        const pending = pendingFields()
        if (pending.length === 0)
            return true
        for (const field of pending) {
            if (!field.acceptableInput) {
                field.forceActiveFocus()
                return false
            }
        }
        let ok = true
        if (count > 1) {
            const dx = pending.indexOf(groupX) >= 0 ? groupX.currentValue() - area.x : 0
            const dy = pending.indexOf(groupY) >= 0 ? groupY.currentValue() - area.y : 0
            ok = editor.nudgeSelected(dx, dy)
        } else {
            const values = {}
            for (const field of pending)
                values[field.key] = field.currentValue()
            ok = editor.setObjectProperties(values)
        }
        for (const field of fields())
            field.showValue()
        return ok
    }

    function setRotation(degrees) {
        if (commitEdits() && shown.rotation !== degrees)
            editor.setObjectProperties({ "rotation": degrees })
    }

    function formatAngle(angle) {
        return String(Math.round(angle * 1000) / 1000).replace(".", Qt.locale().decimalPoint) + "\u00B0"
    }

    padding: 10
    background: Rectangle {
        color: "#ffffff"
        border.color: "#d1d6db"
    }

    component MeasureField: NumericField {
        id: measure
        required property string key
        property real value: 0
        // The selected index the user typed for; -1 while not edited.
        property int editedFor: -1
        readonly property string shownText: formatNumber(value, decimals)
        Layout.fillWidth: true
        decimals: 2
        maximumValue: 10000
        onValueChanged: showValue()
        Component.onCompleted: showValue()
        onActiveFocusChanged: if (activeFocus) editedFor = inspector.editor.selectedIndex
        onEditingFinished: inspector.commitEdits()
        onStepped: inspector.commitEdits()
        function showValue() {
            text = formatNumber(value, decimals)
            editedFor = activeFocus ? inspector.editor.selectedIndex : -1
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Label {
            text: qsTr("Eigenschaften")
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "selectionName"
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: inspector.count === 1 ? (inspector.shown.label ? inspector.shown.label : inspector.main.kindName(inspector.shown.kind))
                : inspector.count > 1 ? inspector.count + qsTr(" Objekte ausgewählt") : qsTr("Ein Objekt auswählen.")
        }

        GridLayout {
            visible: inspector.count === 1
            columns: 2
            columnSpacing: 6
            rowSpacing: 4
            Layout.fillWidth: true
            Label { text: qsTr("Position (mm)"); Layout.columnSpan: 2; font.weight: Font.DemiBold }
            Label { text: "X" }
            MeasureField {
                id: xField
                objectName: "inspectorX"
                key: "x"
                minimumValue: -10000
                value: inspector.shown.x !== undefined ? inspector.shown.x : 0
                Accessible.name: "X"
            }
            Label { text: "Y" }
            MeasureField {
                id: yField
                objectName: "inspectorY"
                key: "y"
                minimumValue: -10000
                value: inspector.shown.y !== undefined ? inspector.shown.y : 0
                Accessible.name: "Y"
            }
            Label { text: qsTr("Größe (mm)"); Layout.columnSpan: 2; font.weight: Font.DemiBold }
            Label { text: qsTr("B", "Breite") }
            MeasureField {
                id: widthField
                objectName: "inspectorWidth"
                key: "width"
                value: inspector.shown.width !== undefined ? inspector.shown.width : 0
                Accessible.name: qsTr("B", "Breite")
            }
            Label { text: qsTr("H") }
            MeasureField {
                id: heightField
                objectName: "inspectorHeight"
                key: "height"
                value: inspector.shown.height !== undefined ? inspector.shown.height : 0
                Accessible.name: qsTr("H")
            }
            Label { text: qsTr("Drehung"); Layout.columnSpan: 2; font.weight: Font.DemiBold }
            Label {
                objectName: "freeAngle"
                visible: inspector.freeAngle
                Layout.columnSpan: 2
                text: inspector.freeAngle ? inspector.formatAngle(inspector.shown.rotationAngle) : ""
            }
            ComboBox {
                objectName: "inspectorRotation"
                visible: !inspector.freeAngle
                Layout.columnSpan: 2
                Layout.fillWidth: true
                readonly property var angles: [0, 90, 180, 270]
                model: [qsTr("0°"), qsTr("90° links"), qsTr("180°"), qsTr("90° rechts")]
                currentIndex: Math.max(0, angles.indexOf(inspector.shown.rotation))
                onActivated: (index) => inspector.setRotation(angles[index])
            }
            Button {
                objectName: "inspectorSettings"
                Layout.columnSpan: 2
                text: qsTr("Einstellungen…")
                onClicked: if (inspector.commitEdits()) inspector.propertiesRequested()
            }
        }

        GridLayout {
            visible: inspector.count > 1
            columns: 2
            columnSpacing: 6
            rowSpacing: 4
            Layout.fillWidth: true
            Label { text: qsTr("Position (mm)"); Layout.columnSpan: 2; font.weight: Font.DemiBold }
            Label { text: "X" }
            MeasureField {
                id: groupX
                objectName: "inspectorGroupX"
                key: "x"
                minimumValue: -10000
                value: inspector.area.x !== undefined ? inspector.area.x : 0
            }
            Label { text: "Y" }
            MeasureField {
                id: groupY
                objectName: "inspectorGroupY"
                key: "y"
                minimumValue: -10000
                value: inspector.area.y !== undefined ? inspector.area.y : 0
            }
            Label {
                Layout.columnSpan: 2
                text: qsTr("Größe ") + groupX.formatNumber(inspector.area.width || 0, 2) + " \u00D7 "
                      + groupX.formatNumber(inspector.area.height || 0, 2) + qsTr(" mm")
            }
        }

        Button {
            objectName: "inspectorPageSetup"
            text: qsTr("Etikettenformat…")
            enabled: inspector.editor && inspector.editor.documentOpen
            onClicked: if (inspector.commitEdits()) inspector.pageSetupRequested()
        }

        Item { Layout.fillHeight: true }
    }
}

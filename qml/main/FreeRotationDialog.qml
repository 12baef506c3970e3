// "Frei drehen": an angle in degrees, counter-clockwise, for the one
// selected object (starting at its angle) or the whole selection.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor
    property string message: ""
    property bool several: false

    title: qsTr("Frei drehen")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 400
    padding: 12

    // At most three decimals, no trailing zeros or separator, never "-0".
    function formatAngle(angle) {
        let text = Number(angle).toFixed(3).replace(/\.?0+$/, "")
        if (text === "-0" || text === "")
            text = "0"
        return text.replace(".", Qt.locale().decimalPoint)
    }

    // The typed angle, or NaN when it is none between -360 and 360.
    function parseAngle(text) {
        const written = String(text).trim().split(",").join(".")
        if (!/^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)$/.test(written))
            return NaN
        const angle = Number(written)
        return Math.abs(angle) <= 360 ? angle : NaN
    }

    function load() {
        several = editor.selectedCount > 1
        angleField.text = several ? "0" : formatAngle(editor.freeRotationAngle())
        message = ""
    }

    function confirm() {
        const angle = parseAngle(angleField.text)
        if (isNaN(angle)) {
            message = qsTr("Bitte einen Winkel zwischen -360 und 360 Grad eingeben.")
            return
        }
        close()
        editor.rotateSelectedFree(angle)
    }

    onOpened: {
        angleField.forceActiveFocus()
        angleField.selectAll()
    }
    onApplied: confirm()

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            text: dialog.several ? qsTr("Auswahl um diesen Winkel gegen den Uhrzeigersinn drehen")
                                 : qsTr("Drehwinkel in Grad (gegen den Uhrzeigersinn)")
        }
        TextField {
            id: angleField
            objectName: "freeRotationAngle"
            Layout.fillWidth: true
            onTextEdited: dialog.message = ""
            onAccepted: dialog.confirm()
        }
        Label {
            objectName: "freeRotationMessage"
            visible: dialog.message.length > 0
            text: dialog.message
            color: "#b3261e"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "freeRotationOk"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
        Button {
            objectName: "freeRotationCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

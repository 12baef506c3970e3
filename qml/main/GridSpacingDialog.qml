// "Rasterweite": another grid spacing, 0.1 to 50 mm, for every label window.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog

    required property var editor

    signal spacingChosen(real mm)

    title: qsTr("Rasterweite")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 300
    padding: 12

    function load() {
        spacingField.setNumericText(editor.gridMm)
    }

    function confirm() {
        if (!spacingField.acceptableInput)
            return
        const mm = spacingField.numericValue
        close()
        spacingChosen(mm)
    }

    onOpened: {
        spacingField.forceActiveFocus()
        spacingField.selectAll()
    }
    onApplied: confirm()

    contentItem: RowLayout {
        spacing: 8
        Label { text: qsTr("Rasterweite (mm)") }
        NumericField {
            id: spacingField
            objectName: "gridSpacingField"
            minimumValue: 0.1
            maximumValue: 50
            decimals: 2
            stepSize: 0.5
            Layout.preferredWidth: 110
            onAccepted: dialog.confirm()
        }
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "gridSpacingOk"
            text: qsTr("OK")
            enabled: spacingField.acceptableInput
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
        Button {
            objectName: "gridSpacingCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}

// Text field for measures and other decimal numbers in the current locale's
// notation, with range, step buttons, arrow keys and mouse wheel.
import QtQuick
import QtQuick.Controls

TextField {
    id: field

    property real minimumValue: 0
    property real maximumValue: 1250
    // The value while the text is not acceptable.
    property real defaultValue: minimumValue
    property int decimals: 2
    property real stepSize: 1
    readonly property real numericValue: valueOf(text, acceptableInput)
    readonly property int stripWidth: 19

    signal stepped()

    // The locale's text of a number, without group separators (1250 with two
    // decimals is "1250,00" in German, not "1.250,00").
    function formatNumber(value, places) {
        const locale = Qt.locale()
        let written = Number(value).toLocaleString(locale, "f", places)
        if (locale.groupSeparator !== locale.decimalPoint && locale.groupSeparator.length > 0)
            written = written.split(locale.groupSeparator).join("")
        return written
    }

    // The number of a text in the locale's notation; NaN when it is none.
    function parseNumber(value) {
        const locale = Qt.locale()
        let written = String(value)
        if (locale.groupSeparator !== locale.decimalPoint && locale.groupSeparator.length > 0)
            written = written.split(locale.groupSeparator).join("")
        try {
            return Number.fromLocaleString(locale, written)
        } catch (error) {
            return NaN
        }
    }

    function setNumericText(value) {
        text = formatNumber(value, decimals)
    }

    function currentValue() {
        return valueOf(text, acceptableInput)
    }

    function valueOf(written, acceptable) {
        const value = acceptable ? parseNumber(written) : NaN
        return isFinite(value) ? value : defaultValue
    }

    function stepBy(direction) {
        const next = Math.min(maximumValue, Math.max(minimumValue, numericValue + stepSize * direction))
        if (acceptableInput && next === numericValue)
            return
        forceActiveFocus()
        text = formatNumber(next, decimals)
        textEdited()
        stepped()
    }

    // A typed number takes the notation of the fields around it once the
    // user leaves it ("120" becomes "120,00").
    onEditingFinished: {
        if (readOnly || !acceptableInput)
            return
        const value = parseNumber(text)
        if (isFinite(value) && formatNumber(value, decimals) !== text)
            text = formatNumber(value, decimals)
    }

    horizontalAlignment: TextInput.AlignRight
    selectByMouse: true
    rightPadding: readOnly ? leftPadding : stripWidth + 5
    validator: DoubleValidator {
        bottom: field.minimumValue
        top: field.maximumValue
        decimals: field.decimals
        notation: DoubleValidator.StandardNotation
    }

    Keys.onPressed: (event) => {
        if (field.readOnly)
            return
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = true
            field.stepBy(event.key === Qt.Key_Up ? 1 : -1)
            return
        }
        // The group separator typed (the German point) means a decimal separator.
        const locale = Qt.locale()
        if (event.text.length === 0 || event.text !== locale.groupSeparator
                || locale.groupSeparator === locale.decimalPoint)
            return
        event.accepted = true
        if (field.decimals === 0)
            return
        if (field.selectedText.length > 0)
            field.remove(field.selectionStart, field.selectionEnd)
        // insert() reports the edit itself (textEdited).
        if (field.text.indexOf(locale.decimalPoint) < 0)
            field.insert(field.cursorPosition, locale.decimalPoint)
    }

    // Only the wheel: presses and drags stay with the text.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const delta = wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.pixelDelta.y
            if (!field.activeFocus || field.readOnly || delta === 0) {
                wheel.accepted = false
                return
            }
            field.stepBy(delta > 0 ? 1 : -1)
        }
    }

    component StepButton: AbstractButton {
        id: stepButton
        width: parent.width
        height: parent.height / 2
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        autoRepeat: true
        autoRepeatDelay: 400
        autoRepeatInterval: 80
        Accessible.name: text
        contentItem: Text {
            text: stepButton.text
            font.pixelSize: 12
            color: stepButton.enabled ? "#34485e" : "#a9b2bb"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: stepButton.pressed ? "#b8d4ef" : stepButton.hovered ? "#d9e9f9" : "#edf1f5"
        }
    }

    // Placed by bindings, not a positioner, so a field is usable in the
    // frame it was made in.
    Item {
        objectName: "stepStrip"
        visible: !field.readOnly
        x: field.width - width - 1
        y: 1
        width: field.stripWidth
        height: field.height - 2

        StepButton {
            objectName: "increaseButton"
            text: "\u25B4"
            Accessible.name: qsTr("Wert erhöhen")
            enabled: !field.acceptableInput || field.numericValue < field.maximumValue
            onClicked: field.stepBy(1)
        }
        StepButton {
            objectName: "decreaseButton"
            y: height
            text: "\u25BE"
            Accessible.name: qsTr("Wert verringern")
            enabled: !field.acceptableInput || field.numericValue > field.minimumValue
            onClicked: field.stepBy(-1)
        }
    }
}

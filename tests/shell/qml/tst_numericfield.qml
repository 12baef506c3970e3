import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/controls"

Item {
    id: area
    width: 400
    height: 300

    ShellTestCase {
        id: testCase
        name: "NumericField"

        Component {
            id: fieldComponent
            NumericField {
                width: 120
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function makeField(properties) {
            const field = createTemporaryObject(fieldComponent, area, properties || {})
            verify(field)
            return field
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, area, {target: target, signalName: signalName})
        }

        function strip(field) {
            return findChild(field, "stepStrip")
        }

        function test_formatNumber_data() {
            return [
                {tag: "thousands", value: 1250, places: 2, de: "1250,00", en: "1250.00"},
                {tag: "millions", value: 1234567.891, places: 2, de: "1234567,89", en: "1234567.89"},
                {tag: "negative", value: -3.5, places: 1, de: "-3,5", en: "-3.5"},
                {tag: "rounded", value: 0.125, places: 1, de: "0,1", en: "0.1"},
                {tag: "whole", value: 7, places: 0, de: "7", en: "7"},
            ]
        }

        function test_formatNumber(data) {
            compare(makeField().formatNumber(data.value, data.places), byLocale(data.de, data.en))
        }

        function test_parseNumber_data() {
            return [
                {tag: "decimal", de: "12,5", en: "12.5", value: 12.5},
                {tag: "grouped", de: "1.250,5", en: "1,250.5", value: 1250.5},
                {tag: "negative", de: "-0,25", en: "-0.25", value: -0.25},
                {tag: "whole", de: "40", en: "40", value: 40},
            ]
        }

        function test_parseNumber(data) {
            const field = makeField()
            compare(field.parseNumber(byLocale(data.de, data.en)), data.value)
            verify(isNaN(field.parseNumber("abc")))
        }

        // Text the field cannot take leaves the default value, without an error.
        function test_badText_data() {
            return [
                {tag: "letters", text: "abc"},
                {tag: "exponent", text: "1e3"},
                {tag: "two separators", text: byLocale("12,5,1", "12.5.1")},
                {tag: "above range", text: "1300"},
                {tag: "below range", text: "-1"},
                {tag: "too many decimals", text: byLocale("1,234", "1.234")},
                {tag: "empty", text: ""},
            ]
        }

        function test_badText(data) {
            const field = makeField({defaultValue: 3, text: data.text})
            verify(!field.acceptableInput)
            compare(field.numericValue, 3)
            compare(field.currentValue(), 3)
            field.text = byLocale("4,5", "4.5")
            verify(field.acceptableInput)
            compare(field.numericValue, 4.5)
        }

        function test_maximumDisablesIncrease() {
            const field = makeField()
            field.setNumericText(1250)
            compare(field.text, byLocale("1250,00", "1250.00"))
            const increase = findChild(field, "increaseButton")
            const decrease = findChild(field, "decreaseButton")
            verify(!increase.enabled)
            verify(decrease.enabled)
            compare(increase.Accessible.name, byLocale("Wert erhöhen", "Increase value"))
            const stepped = spy(field, "stepped")
            mouseClick(increase)
            compare(stepped.count, 0)
            compare(field.text, byLocale("1250,00", "1250.00"))
            mouseClick(decrease)
            compare(field.text, byLocale("1249,00", "1249.00"))
            compare(stepped.count, 1)
            verify(increase.enabled)
        }

        function test_stepFromEmptyStartsAtDefault() {
            const field = makeField({minimumValue: 1, maximumValue: 2000, defaultValue: 5, stepSize: 0.5})
            const edited = spy(field, "textEdited")
            const stepped = spy(field, "stepped")
            verify(!field.activeFocus)
            mouseClick(findChild(field, "increaseButton"))
            compare(field.text, byLocale("5,50", "5.50"))
            compare(field.numericValue, 5.5)
            verify(field.activeFocus)
            compare(edited.count, 1)
            compare(stepped.count, 1)
        }

        function test_stepClampsToRange() {
            const field = makeField({text: byLocale("1249,5", "1249.5")})
            field.stepBy(1)
            compare(field.numericValue, 1250)
            field.text = byLocale("0,4", "0.4")
            field.stepBy(-1)
            compare(field.numericValue, 0)
            compare(field.text, byLocale("0,00", "0.00"))
        }

        function test_arrowKeys() {
            const field = makeField({text: "10", decimals: 1, stepSize: 0.1})
            const stepped = spy(field, "stepped")
            field.forceActiveFocus()
            keyClick(Qt.Key_Up)
            compare(field.text, byLocale("10,1", "10.1"))
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(field.text, byLocale("9,9", "9.9"))
            compare(stepped.count, 3)
        }

        // The typed group separator (the German point, the English comma) is a
        // decimal separator, once; with no decimals it is dropped.
        function test_groupSeparatorKey_data() {
            return [
                {tag: "two decimals", decimals: 2, typed: "12", expected: byLocale("12,", "12.")},
                {tag: "no decimals", decimals: 0, typed: "12", expected: "12"},
            ]
        }

        function test_groupSeparatorKey(data) {
            const field = makeField({decimals: data.decimals})
            const edited = spy(field, "textEdited")
            field.forceActiveFocus()
            for (const c of data.typed)
                keyClick(c)
            const separator = Qt.locale().groupSeparator
            keyClick(separator)
            compare(field.text, data.expected)
            compare(field.numericValue, 12)
            keyClick(separator)
            compare(field.text, data.expected)
            keyClick("5")
            compare(field.text, data.expected + "5")
            compare(edited.count, data.typed.length + (data.decimals > 0 ? 2 : 1))
        }

        function test_separatorReplacesSelection() {
            const field = makeField({text: "1234"})
            field.forceActiveFocus()
            field.select(2, 4)
            keyClick(Qt.locale().groupSeparator)
            compare(field.text, byLocale("12,", "12."))
        }

        function test_wheelOnlyWithFocus() {
            const field = makeField({text: "3"})
            mouseWheel(field, 20, 10, 0, 120)
            compare(field.text, "3")
            field.forceActiveFocus()
            mouseWheel(field, 20, 10, 0, 120)
            compare(field.text, byLocale("4,00", "4.00"))
            mouseWheel(field, 20, 10, 0, -240)
            compare(field.text, byLocale("3,00", "3.00"))
        }

        function test_readOnlyHasNoSteps() {
            const field = makeField({text: "3", readOnly: true})
            verify(!strip(field).visible)
            verify(field.rightPadding < field.stripWidth)
            field.forceActiveFocus()
            keyClick(Qt.Key_Up)
            mouseWheel(field, 20, 10, 0, 120)
            compare(field.text, "3")
            field.readOnly = false
            verify(strip(field).visible)
            compare(field.rightPadding, field.stripWidth + 5)
        }
    }
}

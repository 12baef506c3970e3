// A spin box for whole numbers such as ports, counters and lengths: written
// without group separators ("5432", not "5.432"), read with or without them.
import QtQuick
import QtQuick.Controls

SpinBox {
    id: box

    textFromValue: (value) => String(value)
    valueFromText: (text, locale) => {
        const number = Number.fromLocaleString(locale, text.trim())
        return isNaN(number) ? box.value : Math.round(number)
    }
}

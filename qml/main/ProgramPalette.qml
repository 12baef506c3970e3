// The program's colours for every colour group, so that disabled controls
// (menu entries, buttons, fields) look disabled everywhere; in high-contrast
// mode the system's colours of the same groups.
import QtQuick

Palette {
    id: colors

    property bool highContrast: false
    readonly property color ink: "#17212b"
    // Text of disabled controls: well apart from the ink and the muted grey.
    readonly property color disabledInk: "#9aa3ab"

    readonly property SystemPalette system: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property SystemPalette systemDisabled: SystemPalette { colorGroup: SystemPalette.Disabled }

    active.window: highContrast ? system.window : "#f0f0f0"
    active.base: highContrast ? system.base : "#ffffff"
    active.button: highContrast ? system.button : "#f4f4f4"
    active.buttonText: highContrast ? system.buttonText : ink
    active.windowText: highContrast ? system.windowText : ink
    active.text: highContrast ? system.text : ink
    active.highlight: highContrast ? system.highlight : "#a9d1f5"
    active.highlightedText: highContrast ? system.highlightedText : ink

    inactive.window: active.window
    inactive.base: active.base
    inactive.button: active.button
    inactive.buttonText: active.buttonText
    inactive.windowText: active.windowText
    inactive.text: active.text
    inactive.highlight: active.highlight
    inactive.highlightedText: active.highlightedText

    disabled.window: highContrast ? systemDisabled.window : "#f0f0f0"
    disabled.base: highContrast ? systemDisabled.base : "#f6f7f8"
    disabled.button: highContrast ? systemDisabled.button : "#f4f4f4"
    disabled.buttonText: highContrast ? systemDisabled.buttonText : disabledInk
    disabled.windowText: highContrast ? systemDisabled.windowText : disabledInk
    disabled.text: highContrast ? systemDisabled.text : disabledInk
    disabled.highlight: highContrast ? systemDisabled.highlight : "#dbe6f0"
    disabled.highlightedText: highContrast ? systemDisabled.highlightedText : disabledInk
}

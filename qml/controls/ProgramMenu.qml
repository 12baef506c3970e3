// A menu of the program: MenuEntry entries, as wide as designed or as its
// widest entry needs.
import QtQuick
import QtQuick.Controls

Menu {
    id: menu

    property real designedWidth: 200
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }

    delegate: MenuEntry {}
    width: Math.max(designedWidth, widestEntry + leftPadding + rightPadding)
}

// A dialog's page tab in the dialog's own light colours: the open page like
// the dialog, the others a shade darker (the style draws them black). The
// colours come from the tab bar, so that the tab's own palette is only set.
import QtQuick
import QtQuick.Controls

TabButton {
    readonly property var colours: TabBar.tabBar ? TabBar.tabBar.palette : null

    palette.dark: colours ? Qt.darker(colours.window, 1.12) : "#d6d6d6"
    // By colour group: a colour set for all groups would win over the
    // disabled one, and a disabled tab would look like the others.
    palette.active.brightText: colours ? colours.windowText : "#17212b"
    palette.inactive.brightText: colours ? colours.windowText : "#17212b"
    palette.disabled.brightText: colours ? Qt.darker(colours.mid, 1.5) : "#7e7e7e"
}

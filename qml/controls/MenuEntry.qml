// A menu entry whose text lines up with its neighbours' whether or not it
// has a symbol: entries without one keep the symbol's room free.
import QtQuick
import QtQuick.Controls

MenuItem {
    readonly property int symbolRoom: 24

    leftPadding: padding + (!checkable && String(icon.source).length === 0 ? symbolRoom + spacing : 0)
}

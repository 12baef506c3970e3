// A query result as a read-only grid: each column as wide as its widest value
// (up to 480 pixels) or its name, room left over shared by the columns, and a
// value wider than its column shown whole in a tool tip.
import QtQuick
import QtQml.Models
import QtQuick.Controls

ListView {
    id: grid

    property var columns: []
    property var rows: []
    // Names for the tests: rowName + row, cellName + row + "_" + column.
    property string rowName: ""
    property string cellName: ""
    readonly property var columnWidths: measured(columns, rows)
    readonly property real measuredWidth: columnWidths.reduce((sum, w) => sum + w, 0)
    // Room left over is shared by the columns.
    readonly property real spare: columnWidths.length > 0
                                  ? Math.max(0, (width - measuredWidth) / columnWidths.length) : 0

    signal cellDoubleTapped(int row, int column, Item cell)

    function cellWidth(column) {
        return (columnWidths[column] || 100) + spare
    }

    function measured(names, values) {
        return names.map((name, column) => {
            let widest = headerMetrics.advanceWidth(name)
            for (let row = 0; row < values.length; ++row)
                widest = Math.max(widest, cellMetrics.advanceWidth(String(values[row][column])))
            return Math.min(480, Math.max(100, Math.ceil(widest) + 10))
        })
    }

    // After a new result: back to its start.
    function showStart() {
        contentX = 0
        // The start lies above 0: the header takes the first 24 pixels.
        positionViewAtBeginning()
    }

    // One model for the view's life, its rows swapped inside: Qt's ListView
    // keeps a connection for every model it is given.
    model: DelegateModel {
        model: grid.rows
        delegate: Rectangle {
            id: resultRow
            required property int index
            required property var modelData
            objectName: grid.rowName.length > 0 ? grid.rowName + index : ""
            width: grid.contentWidth
            height: 24
            color: index % 2 ? palette.alternateBase : palette.base
            Row {
                Repeater {
                    model: resultRow.modelData
                    Text {
                        id: cell
                        required property int index
                        required property string modelData
                        objectName: grid.cellName.length > 0 ? grid.cellName + resultRow.index + "_" + index : ""
                        width: grid.cellWidth(index)
                        height: 24
                        leftPadding: 4
                        rightPadding: 4
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        color: palette.text
                        text: modelData
                        ToolTip.text: modelData
                        ToolTip.visible: truncated && cellHover.hovered
                        ToolTip.delay: 600
                        HoverHandler {
                            id: cellHover
                        }
                        TapHandler {
                            onDoubleTapped: grid.cellDoubleTapped(resultRow.index, cell.index, cell)
                        }
                    }
                }
            }
        }
    }
    contentWidth: Math.max(width, measuredWidth)
    flickableDirection: Flickable.AutoFlickIfNeeded
    boundsBehavior: Flickable.StopAtBounds
    headerPositioning: ListView.OverlayHeader
    ScrollBar.vertical: ScrollBar {}
    ScrollBar.horizontal: ScrollBar {}

    FontMetrics {
        id: cellMetrics
    }
    FontMetrics {
        id: headerMetrics
        font.bold: true
    }

    header: Rectangle {
        z: 2
        width: grid.contentWidth
        height: 24
        color: palette.button
        Row {
            Repeater {
                model: grid.columns
                Text {
                    required property int index
                    required property string modelData
                    width: grid.cellWidth(index)
                    height: 24
                    leftPadding: 4
                    rightPadding: 4
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.bold: true
                    color: palette.buttonText
                    text: modelData
                }
            }
        }
    }
}

// The sheet as it will be after the turn: paper and labels fitted into the
// canvas; labels reaching beyond the paper are outlined in red.
import QtQuick

Canvas {
    id: canvas

    property bool valid: false
    property real sheetWidth: 0
    property real sheetHeight: 0
    property real totalWidth: 0
    property real totalHeight: 0
    property real marginLeft: 0
    property real marginTop: 0
    property real labelWidth: 0
    property real labelHeight: 0
    property real pitchX: 0
    property real pitchY: 0
    property int columns: 1
    property int rows: 1
    property real cornerRadius: 0
    property int turn: 0

    onValidChanged: requestPaint()
    onSheetWidthChanged: requestPaint()
    onSheetHeightChanged: requestPaint()
    onTotalWidthChanged: requestPaint()
    onTotalHeightChanged: requestPaint()
    onMarginLeftChanged: requestPaint()
    onMarginTopChanged: requestPaint()
    onLabelWidthChanged: requestPaint()
    onLabelHeightChanged: requestPaint()
    onPitchXChanged: requestPaint()
    onPitchYChanged: requestPaint()
    onColumnsChanged: requestPaint()
    onRowsChanged: requestPaint()
    onCornerRadiusChanged: requestPaint()
    onTurnChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function roundedRect(ctx, x, y, w, h, r) {
        ctx.beginPath()
        if (r <= 0) {
            ctx.rect(x, y, w, h)
        } else {
            ctx.moveTo(x + r, y)
            ctx.arcTo(x + w, y, x + w, y + h, r)
            ctx.arcTo(x + w, y + h, x, y + h, r)
            ctx.arcTo(x, y + h, x, y, r)
            ctx.arcTo(x, y, x + w, y, r)
            ctx.closePath()
        }
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (!valid || width <= 0 || height <= 0)
            return
        const extentX = Math.max(sheetWidth, totalWidth)
        const extentY = Math.max(sheetHeight, totalHeight)
        if (extentX <= 0 || extentY <= 0)
            return
        const quarter = turn % 180 === 90
        const fitX = quarter ? extentY : extentX
        const fitY = quarter ? extentX : extentY
        const scale = Math.min((width - 8) / fitX, (height - 8) / fitY)
        ctx.save()
        ctx.translate(width / 2, height / 2)
        ctx.rotate(turn * Math.PI / 180)
        ctx.scale(scale, scale)
        ctx.translate(-extentX / 2, -extentY / 2)
        ctx.lineWidth = 1 / scale

        ctx.fillStyle = "#ffffff"
        ctx.strokeStyle = "#5b6670"
        ctx.fillRect(0, 0, sheetWidth, sheetHeight)
        ctx.strokeRect(0, 0, sheetWidth, sheetHeight)

        const radius = Math.min(cornerRadius, labelWidth / 2, labelHeight / 2)
        const tolerance = 0.000001
        for (let row = 0; row < rows; ++row) {
            for (let column = 0; column < columns; ++column) {
                const x = marginLeft + column * pitchX
                const y = marginTop + row * pitchY
                const outside = x < -tolerance || y < -tolerance || x + labelWidth > sheetWidth + tolerance
                        || y + labelHeight > sheetHeight + tolerance
                roundedRect(ctx, x, y, labelWidth, labelHeight, radius)
                ctx.fillStyle = "#eef3f8"
                ctx.fill()
                ctx.strokeStyle = outside ? "#a12626" : "#34485e"
                ctx.stroke()
            }
        }
        ctx.restore()
    }
}

// A ruler in centimetres along the canvas, its zero at the label origin.
import QtQuick
import MarvolectVyx

Canvas {
    id: ruler

    property bool vertical: false
    property real origin: 0
    property real pixelsPerMillimeter: 96 / 25.4
    property real pointerPosition: -1
    readonly property real majorStep: WindowLayout.rulerMajorStep(pixelsPerMillimeter)
    readonly property int divisions: WindowLayout.rulerDivisions(pixelsPerMillimeter)

    onOriginChanged: requestPaint()
    onPixelsPerMillimeterChanged: requestPaint()
    onPointerPositionChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const context = getContext("2d")
        const length = vertical ? height : width
        const depth = vertical ? width : height
        context.reset()
        context.fillStyle = "#f0f3f7"
        context.fillRect(0, 0, width, height)
        context.lineWidth = 1
        context.strokeStyle = "#657c92"
        context.beginPath()
        if (vertical) {
            context.moveTo(depth - 0.5, 0)
            context.lineTo(depth - 0.5, length)
        } else {
            context.moveTo(0, depth - 0.5)
            context.lineTo(length, depth - 0.5)
        }
        const minor = majorStep / divisions
        const pitch = minor * pixelsPerMillimeter
        context.fillStyle = "#25354a"
        context.font = "10px sans-serif"
        if (pitch > 0) {
            for (let k = Math.ceil(-origin / pitch); origin + k * pitch <= length; ++k) {
                const at = Math.round(origin + k * pitch) + 0.5
                const major = k % divisions === 0
                const tick = major ? 10 : (k % 2 === 0 ? 6 : 3)
                if (vertical) {
                    context.moveTo(depth - tick, at)
                    context.lineTo(depth, at)
                } else {
                    context.moveTo(at, depth - tick)
                    context.lineTo(at, depth)
                }
                if (major) {
                    const label = String(Math.round(k * minor / 10 * 1000) / 1000)
                    if (vertical) {
                        context.save()
                        context.translate(9, at + 2)
                        context.rotate(-Math.PI / 2)
                        context.fillText(label, 0, 0)
                        context.restore()
                    } else {
                        context.fillText(label, at + 2, 10)
                    }
                }
            }
        }
        context.stroke()
        if (pointerPosition >= 0) {
            const marker = Math.round(pointerPosition) + 0.5
            context.strokeStyle = "#254e73"
            context.beginPath()
            if (vertical) {
                context.moveTo(0, marker)
                context.lineTo(depth, marker)
            } else {
                context.moveTo(marker, 0)
                context.lineTo(marker, depth)
            }
            context.stroke()
        }
    }
}

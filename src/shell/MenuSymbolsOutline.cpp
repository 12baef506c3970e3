// The drawn outlines of the menu symbols, in a 24 × 24 unit box.

#include "shell/MenuSymbols_p.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <initializer_list>

namespace marvolect {

namespace {

// Every pen and fill in these outlines takes this one colour from Ink.
QColor ink()
{
    return QColor::fromRgb(Ink);
}

// Width 1.35 is in design units and grows with the painter's scale: in a 48-pixel image (scale 2)
// strokes are 2.7 pixels wide.
QPen outlinePen()
{
    return QPen(ink(), 1.35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws an open line through the points; polygon below closes the shape and fills it with the
// current brush, which drawOutline sets to none.
void polyline(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolyline(QPolygonF(QList<QPointF>(points)));
}

void polygon(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

// Fills with the ink directly, independent of the current pen and brush, so it still gives solid
// bars while a dashed pen is set.
void fillRect(QPainter& p, const QRectF& rect)
{
    p.fillRect(rect, ink());
}

void fillCircle(QPainter& p, QPointF centre, qreal radius)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink());
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

// Makes the area transparent again, so a shape in front hides the one behind.
void clearEllipse(QPainter& p, QPointF centre, qreal radius)
{
    p.save();
    // Clear mode sets the covered pixels to fully transparent whatever the source colour; the
    // black brush only makes the ellipse paint at all.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

// Two strokes of length 3.2 back from the tip; direction in degrees, y downwards.
void arrowHead(QPainter& p, QPointF tip, qreal direction)
{
    // Each wing points back from the tip (direction + 180) and is turned 42 degrees to one side:
    // for direction 0 and tip (20, 12) the wings land near (17.62, 14.14) and (17.62, 9.86).
    const auto wing = [&](qreal turn) {
        const qreal angle = qDegreesToRadians(direction + 180 + turn);
        return tip + QPointF(3.2 * qCos(angle), 3.2 * qSin(angle));
    };
    polyline(p, {wing(-42), tip, wing(42)});
}

void mirror(QPainter& p, qreal width)
{
    // Maps x to width - x; callers pass 24 for the whole box or 20 in the alignment box, and the
    // flip lasts until drawOutline restores the painter.
    p.translate(width, 0);
    p.scale(-1, 1);
}

void sheet(QPainter& p, qreal left, qreal top, qreal right, qreal bottom, qreal fold)
{
    // A page with its top right corner cut off by fold units, plus the two inner edges of the
    // folded flap.
    polygon(p, {{left, top}, {right - fold, top}, {right, top + fold}, {right, bottom}, {left, bottom}});
    polyline(p, {{right - fold, top}, {right - fold, top + fold}, {right, top + fold}});
}

void diskette(QPainter& p)
{
    // A body with a cut top right corner, the shutter hanging from the top edge and the label at
    // the bottom.
    polygon(p, {{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}});
    polyline(p, {{8, 4}, {8, 9}, {15, 9}, {15, 4}});
    p.drawRect(QRectF(7.5, 13, 9, 7));
}

void undo(QPainter& p)
{
    // Starts at the arrow tip (5, 10), runs right to (14, 10), turns clockwise through a half
    // circle of radius 4.5 centred at (14, 14.5) down to (14, 19) and goes back left to (9, 19);
    // the head at the start points left (180 degrees).
    QPainterPath stroke(QPointF(5, 10));
    stroke.lineTo(14, 10);
    stroke.arcTo(QRectF(9.5, 10, 9, 9), 90, -180);
    stroke.lineTo(9, 19);
    p.drawPath(stroke);
    arrowHead(p, {5, 10}, 180);
}

// Open circular arrow, turning clockwise, its head at the start of the arc.
void rotateRight(QPainter& p, const QRectF& box)
{
    // drawArc takes sixteenths of a degree and turns counter-clockwise from 5 to 291 degrees,
    // leaving a 74-degree gap; the tip is the arc's 5-degree end, with y subtracted because y
    // grows downwards.
    constexpr qreal start = 5;
    p.drawArc(box, int(start * 16), 286 * 16);
    const QPointF centre = box.center();
    const qreal a = qDegreesToRadians(start);
    const QPointF tip(centre.x() + box.width() / 2 * qCos(a), centre.y() - box.height() / 2 * qSin(a));
    // Direction 85 points almost straight down in y-down coordinates, the clockwise way at the
    // right edge; for box (4, 4, 16, 16) the tip is about (19.97, 11.30).
    arrowHead(p, tip, 90 - start);
}

void magnifier(QPainter& p)
{
    p.drawEllipse(QRectF(4, 4, 12, 12));
    p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
}

// Bracket of the door and an arrow through it, out (+1) or in (-1).
void doorway(QPainter& p, int out)
{
    // Only the sign of out is used: a positive value puts the tip at x 20 pointing right, anything
    // else puts it at x 9 pointing left.
    polyline(p, {{11, 4}, {4, 4}, {4, 20}, {11, 20}});
    p.drawLine(QPointF(9, 12), QPointF(20, 12));
    arrowHead(p, out > 0 ? QPointF(20, 12) : QPointF(9, 12), out > 0 ? 0 : 180);
}

void stackedSheets(QPainter& p, bool up)
{
    polyline(p, {{7, 9}, {7, 4}, {16, 4}, {16, 16}, {12, 16}});
    p.drawRect(QRectF(3, 9, 9, 12));
    p.drawLine(QPointF(20, 7), QPointF(20, 20));
    // In y-down coordinates -90 points up and 90 points down, so up puts the head at the top end
    // of the line.
    arrowHead(p, up ? QPointF(20, 7) : QPointF(20, 20), up ? -90 : 90);
}

// The alignment family in its own 20-unit box, one base drawing per pair.
void alignment(QPainter& p, Symbol symbol)
{
    // Scale 1.2 fits the 20-unit drawings to the 24-unit box; the 1-unit square-capped pen then
    // strokes 1.2 units.
    p.scale(1.2, 1.2);
    p.setPen(QPen(ink(), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    switch (symbol) {
    case Symbol::AlignTop:
    case Symbol::AlignVerticalCenter:
    case Symbol::AlignBottom:
    case Symbol::DistributeHorizontal:
        // The matrix maps (x, y) to (y, x), a reflection across the diagonal, and is combined with
        // the current transform; left-edge drawings thus become top-edge ones, and the
        // distribution between horizontal bars becomes one between vertical bars.
        p.setTransform(QTransform(0, 1, 1, 0, 0, 0), true);
        break;
    default:
        break;
    }
    if (symbol == Symbol::AlignRight || symbol == Symbol::AlignBottom)
        mirror(p, 20);
    switch (symbol) {
    case Symbol::AlignHorizontalCenter:
    case Symbol::AlignVerticalCenter:
        p.drawRect(QRectF(4.5, 4.5, 11, 4));
        p.drawRect(QRectF(6.5, 11.5, 7, 4));
        fillRect(p, QRectF(9.5, 2, 1, 16));
        break;
    case Symbol::DistributeHorizontal:
    case Symbol::DistributeVertical:
        fillRect(p, QRectF(3, 2, 14, 1));
        fillRect(p, QRectF(3, 17, 14, 1));
        p.drawRect(QRectF(6.5, 8, 7, 4));
        break;
    default: // the edge alignments
        fillRect(p, QRectF(3, 2, 1, 16));
        p.drawRect(QRectF(6.5, 4.5, 9, 4));
        p.drawRect(QRectF(6.5, 11.5, 5, 4));
        break;
    }
}

void dashedSquare(QPainter& p)
{
    // This pen stays set until drawOutline's restore; Frame and SelectAll add their solid parts
    // with fillRect, which ignores it.
    p.setPen(QPen(ink(), 1.3, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawRect(QRectF(4, 4, 16, 16));
}

void gear(QPainter& p)
{
    QPainterPath teeth;
    // Each of eight 45-degree sectors runs on radius 7.5 up to 12 degrees, climbs to 9.3 from 17
    // to 33 degrees and falls back to 7.5 at 38, which gives eight teeth with slanted flanks.
    for (int sector = 0; sector < 8; ++sector) {
        const qreal base = sector * 45;
        // Low from the sector's start, then a tooth over its middle.
        for (const auto& [offset, radius] : {std::pair{0.0, 7.5}, {12.0, 7.5}, {17.0, 9.3}, {33.0, 9.3}, {38.0, 7.5}}) {
            const qreal a = qDegreesToRadians(base + offset);
            const QPointF point(12 + radius * qCos(a), 12 + radius * qSin(a));
            // Only the first point of the first sector starts the path; closeSubpath later joins
            // the last point (at 353 degrees) back to it.
            if (sector == 0 && offset == 0)
                teeth.moveTo(point);
            else
                teeth.lineTo(point);
        }
    }
    teeth.closeSubpath();
    p.drawPath(teeth);
    p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
}

void window(QPainter& p)
{
    p.drawRect(QRectF(3, 4, 18, 16));
}

} // namespace

void drawOutline(QPainter& p, Symbol symbol)
{
    // The save here and the restore at the end undo every pen change and transform made by the
    // cases (mirror, the alignment scaling, Linked's rotation), so the caller's painter comes back
    // unchanged; a symbol without a case draws nothing.
    p.save();
    p.setPen(outlinePen());
    p.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::New:
        sheet(p, 6, 3, 18, 21, 4);
        break;
    case Symbol::Open: {
        QPainterPath back(QPointF(3, 19));
        back.lineTo(3, 5);
        back.lineTo(9, 5);
        back.lineTo(11, 7);
        back.lineTo(18, 7);
        back.lineTo(18, 10);
        p.drawPath(back);
        polygon(p, {{3, 19}, {6.5, 10}, {21.5, 10}, {18, 19}});
        break;
    }
    case Symbol::Save:
        diskette(p);
        break;
    case Symbol::SaveAs:
        diskette(p);
        // Erases a disc of the diskette under the stroke drawn next, which leaves a gap around it.
        clearEllipse(p, {16.5, 15.5}, 2.2);
        p.drawLine(QPointF(10, 20), QPointF(21, 11));
        break;
    case Symbol::Preview:
        sheet(p, 4, 3, 16, 20, 4);
        // Erases the sheet lines within radius 5, so the lens of radius 3.2 stands free with a gap
        // around it.
        clearEllipse(p, {15, 15}, 5);
        p.drawEllipse(QPointF(15, 15), 3.2, 3.2);
        p.drawLine(QPointF(17.4, 17.4), QPointF(21, 21));
        break;
    case Symbol::Print:
        polyline(p, {{7, 9}, {7, 3}, {17, 3}, {17, 9}});
        polyline(p, {{7, 17}, {3, 17}, {3, 9}, {21, 9}, {21, 17}, {17, 17}});
        p.drawRect(QRectF(7, 14, 10, 7));
        fillCircle(p, {18, 12}, 0.9);
        break;
    case Symbol::Undo:
        undo(p);
        break;
    case Symbol::Redo:
        // The flip about x = 12 turns undo's leftward arrow into a rightward one.
        mirror(p, 24);
        undo(p);
        break;
    case Symbol::Cut:
        p.drawEllipse(QPointF(7, 17.5), 3, 3);
        p.drawEllipse(QPointF(17, 17.5), 3, 3);
        p.drawLine(QPointF(9.1, 15.3), QPointF(17, 3));
        p.drawLine(QPointF(14.9, 15.3), QPointF(7, 3));
        break;
    case Symbol::Copy:
        polyline(p, {{8, 7}, {8, 3}, {20, 3}, {20, 17}, {16, 17}});
        p.drawRect(QRectF(4, 7, 12, 14));
        break;
    case Symbol::Paste:
        p.drawRoundedRect(QRectF(5, 4, 14, 17), 1.5, 1.5);
        p.save();
        // Clears the strip where the clip sits before the clip is drawn, so the board's top edge
        // does not show through the clip.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRectF(8.5, 2, 7, 4.5), Qt::black);
        p.restore();
        p.drawRoundedRect(QRectF(9, 2.5, 6, 3.5), 1.5, 1.5);
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 15), QPointF(13.5, 15));
        break;
    case Symbol::Delete:
        polygon(p, {{6, 7}, {18, 7}, {16.5, 21}, {7.5, 21}});
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        polyline(p, {{9, 7}, {9, 4}, {15, 4}, {15, 7}});
        p.drawLine(QPointF(10.2, 10.5), QPointF(10.6, 18));
        p.drawLine(QPointF(13.8, 10.5), QPointF(13.4, 18));
        break;
    case Symbol::AlignLeft:
    case Symbol::AlignHorizontalCenter:
    case Symbol::AlignRight:
    case Symbol::AlignTop:
    case Symbol::AlignVerticalCenter:
    case Symbol::AlignBottom:
    case Symbol::DistributeHorizontal:
    case Symbol::DistributeVertical:
        alignment(p, symbol);
        break;
    case Symbol::RotateLeft:
        mirror(p, 24);
        rotateRight(p, QRectF(4, 4, 16, 16));
        break;
    case Symbol::RotateRight:
    case Symbol::Refresh:
        rotateRight(p, QRectF(4, 4, 16, 16));
        break;
    case Symbol::RotatePage:
        rotateRight(p, QRectF(5, 4, 15, 15));
        p.drawRect(QRectF(10.5, 8.5, 4, 6));
        break;
    case Symbol::Variable:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 1.5, 1.5);
        p.drawLine(QPointF(3, 8), QPointF(21, 8));
        polyline(p, {{6, 13}, {7.6, 14.6}, {10.5, 11.5}});
        p.drawLine(QPointF(13, 12), QPointF(18, 12));
        p.drawLine(QPointF(13, 16), QPointF(18, 16));
        break;
    case Symbol::Select:
        polygon(p, {{7, 3}, {7, 19}, {10.8, 15.6}, {13.6, 21}, {16, 19.9}, {13.3, 14.6}, {18, 14.2}});
        break;
    case Symbol::Text:
        polyline(p, {{3, 20}, {9, 4}, {15, 20}});
        p.drawLine(QPointF(5.4, 14), QPointF(12.6, 14));
        p.drawLine(QPointF(19, 5), QPointF(19, 19));
        p.drawLine(QPointF(17.5, 5), QPointF(20.5, 5));
        p.drawLine(QPointF(17.5, 19), QPointF(20.5, 19));
        break;
    case Symbol::Barcode:
        // Seven bars, each 14 units tall from y 5 and either 1.0 or 2.2 units wide.
        for (const auto& [x, width] : {std::pair{3.5, 1.0}, {5.5, 2.2}, {8.8, 1.0}, {10.8, 1.0}, {12.8, 2.2},
                                       {16.1, 1.0}, {18.3, 2.2}})
            fillRect(p, QRectF(x, 5, width, 14));
        break;
    case Symbol::Graphic:
        window(p);
        p.drawEllipse(QPointF(16, 8.8), 1.8, 1.8);
        polyline(p, {{3.5, 17.5}, {9, 11.5}, {13, 15.5}, {15.5, 13}, {20.5, 18}});
        break;
    case Symbol::Shape:
        p.drawRect(QRectF(3, 3, 11, 11));
        p.drawEllipse(QPointF(15, 15), 6, 6);
        break;
    case Symbol::Frame:
        dashedSquare(p);
        // Solid 2 × 2 handles over the corners of the dashed square: the square's corners at 4 and
        // 20 lie in the middle of the spans 3..5 and 19..21.
        for (const QPointF corner : {QPointF(3, 3), QPointF(19, 3), QPointF(3, 19), QPointF(19, 19)})
            fillRect(p, QRectF(corner, QSizeF(2, 2)));
        break;
    case Symbol::ZoomOut:
    case Symbol::ZoomIn:
    case Symbol::Zoom:
        magnifier(p);
        // ZoomOut adds the minus bar, ZoomIn adds the minus and the vertical bar, and Zoom keeps
        // the bare magnifier.
        if (symbol != Symbol::Zoom)
            p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (symbol == Symbol::ZoomIn)
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
        break;
    case Symbol::PageSetup:
        sheet(p, 6, 3, 18, 21, 4);
        p.drawRect(QRectF(8.5, 12, 7, 5));
        break;
    case Symbol::Settings:
        gear(p);
        break;
    case Symbol::Help: {
        p.drawEllipse(QRectF(3, 3, 18, 18));
        QPainterPath question(QPointF(9.5, 9.6));
        question.cubicTo(9.5, 6.3, 14.5, 6.3, 14.5, 9.4);
        question.cubicTo(14.5, 11.4, 12, 11.4, 12, 13.8);
        p.drawPath(question);
        fillCircle(p, {12, 16.6}, 0.95);
        break;
    }
    case Symbol::About:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        fillCircle(p, {12, 7.8}, 0.95);
        p.drawLine(QPointF(12, 10.5), QPointF(12, 17));
        break;
    case Symbol::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Symbol::Exit:
    case Symbol::Export:
        doorway(p, +1);
        break;
    case Symbol::Import:
        doorway(p, -1);
        break;
    case Symbol::Database:
        p.drawEllipse(QRectF(5, 3, 14, 5));
        p.drawLine(QPointF(5, 5.5), QPointF(5, 18.5));
        p.drawLine(QPointF(19, 5.5), QPointF(19, 18.5));
        p.drawArc(QRectF(5, 9.5, 14, 5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(5, 16, 14, 5), 180 * 16, 180 * 16);
        break;
    case Symbol::Records:
        p.drawRect(QRectF(3, 5, 18, 14));
        p.drawLine(QPointF(3, 9), QPointF(21, 9));
        p.drawLine(QPointF(3, 14), QPointF(21, 14));
        p.drawLine(QPointF(9, 5), QPointF(9, 19));
        break;
    case Symbol::Toolbar:
        window(p);
        p.drawLine(QPointF(3, 8), QPointF(21, 8));
        break;
    case Symbol::Cascade:
        polyline(p, {{7, 8}, {7, 3}, {21, 3}, {21, 15}, {17, 15}});
        p.drawLine(QPointF(17, 6), QPointF(21, 6));
        p.drawRect(QRectF(3, 8, 14, 12));
        p.drawLine(QPointF(3, 11), QPointF(17, 11));
        break;
    case Symbol::TileHorizontal:
        window(p);
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        break;
    case Symbol::TileVertical:
        window(p);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case Symbol::Maximize:
        p.drawRect(QRectF(4, 4, 16, 16));
        break;
    case Symbol::Add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Symbol::Password: {
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 1.5, 1.5);
        QPainterPath shackle(QPointF(8, 11));
        shackle.lineTo(8, 7.5);
        // The rectangle (8, 3.5, 8, 8) is a circle of radius 4 centred at (12, 7.5); starting at
        // 180 degrees, the -180 sweep runs clockwise over the top from (8, 7.5) to (16, 7.5).
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 11);
        p.drawPath(shackle);
        fillCircle(p, {12, 16}, 1.2);
        break;
    }
    case Symbol::Linked:
        p.translate(12, 12);
        // In Qt's y-down drawing a negative angle turns counter-clockwise on screen, so the link
        // axis runs from lower left to upper right through the centre.
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-10, -3, 8, 6), 3, 3);
        p.drawRoundedRect(QRectF(2, -3, 8, 6), 3, 3);
        p.drawLine(QPointF(-4, 0), QPointF(4, 0));
        break;
    case Symbol::Raise:
    case Symbol::Lower:
        stackedSheets(p, symbol == Symbol::Raise);
        break;
    case Symbol::SelectAll:
        dashedSquare(p);
        fillRect(p, QRectF(8, 8, 8, 8));
        break;
    }
    p.restore();
}

} // namespace marvolect

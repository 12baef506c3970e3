#pragma once
// Helpers of the object painting shared with the barcode code and tests.

#include "document/EtkDocument.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTransform>

class QPainter;

namespace marvolect {

// The object's label, else its text cut to 40 characters, else its file
// letter and number (for messages).
QString objectDescription(const EtkObject& object);

// The quarter turn that takes a box of w x h turned by rotation degrees
// (counter-clockwise) to its place at the origin.
QTransform quarterTurn(int rotation, double w, double h);

// Draws text with the painter's font and pen, its baseline starting at
// `baseline`; safe under any stretch of the painter.
void drawTextLine(QPainter& painter, const QPointF& baseline, const QString& text);

// Strokes a polyline solid (style 0), dashed (1) or dotted (2).
void paintStrokeSequence(QPainter& painter, const QList<QPointF>& points, const QTransform& toPainter,
                         double width, int style, const QColor& colour, bool centred);

// Appends an elliptic arc as points; angles in radians, clockwise on screen.
void appendArc(QList<QPointF>& points, const QPointF& centre, double radiusX, double radiusY,
               double startAngle, double endAngle, double tolerance);

} // namespace marvolect

#pragma once
// Text fonts, line layout and fitting. Texts are measured and drawn in text
// units of 1/64 mm: a font's pixel size is its height in text units.

#include "document/EtkDocument.h"

#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>

namespace marvolect {

// One laid-out line.
struct TextLine
{
    QString text;
    double width = 0; // advance in text units
    bool paragraphEnd = false;
};

// The area a text has inside its box.
struct TextArea
{
    double marginX = 0;     // mm
    double marginY = 0;     // mm
    double width = 0;       // text units
    double height = 0;      // text units
    double stretch = 1;     // horizontal glyph stretch, 0.01..10
    double wrapWidth = 0;   // text units of unstretched glyphs; 0 = no breaking
    double lineSpacing = 1; // line pitch in line heights, 0.1..11
};

// The most characters of a text a label lays out and draws: as many as a
// text object takes when typed. A longer value (a database cell, a label
// file written elsewhere) shows its beginning: laid out whole, ten million
// characters took seconds and hundreds of megabytes, to be squeezed into
// the box far below any legible size.
inline constexpr qsizetype kShownTextLength = 32767;

// The part of `text` a label shows.
QString shownText(const QString& text);

// A placeholder font, cheap to make on any thread.
QFont unsetFont();

struct FittedText
{
    QFont font = unsetFont();
    QList<TextLine> lines;
    double height = 0;     // text units
    double ascent = 0;     // of the font, text units: painting needs no metrics of its own
    double lineHeight = 0; // ascent plus descent
    bool overflow = false;
};

QFont fontFor(const EtkObject& object, double sizeMm);
// Like fontFor, with the pixel size corrected so one line is sizeMm high.
QFont cellFont(const EtkObject& object, double sizeMm);
// Ascent plus descent in text units.
double textLineHeight(const QFont& font);
TextArea textFrame(const EtkObject& object, const QSizeF& boxMm);
QList<TextLine> layoutText(const QString& text, const QFont& font, double wrapWidth);
FittedText fitText(const EtkObject& object, double sizeMm, double availableHeight, double wrapWidth,
                   double lineSpacing);
// The box a free text needs, each side at least 1 mm.
QSizeF freeTextSizeMm(const EtkObject& object);

} // namespace marvolect

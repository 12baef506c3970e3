// Text fonts, line layout and fitting in text units of 1/64 mm.

#include "render/LabelText.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace marvolect {

namespace {

// Pixel sizes stay within what the font engine measures correctly: beyond
// 16384 pixels (256 mm of text) ascents wrap round to negative values, and
// beyond 65535 the font no longer loads and painting it crashes.
constexpr double maxPixelSize = 16384;
// The grow loop runs at most this many 0.1 mm steps (a file may carry any limit).
constexpr int maxGrowSteps = 20000;
// Fonts kept per thread: more than a label's fonts, few enough that a grow
// loop through many sizes keeps no long list.
constexpr qsizetype kMaxKnownFonts = 256;

int roundedPixels(double value)
{
    if (!std::isfinite(value) || value < 1)
        return 1;
    return int(std::lround(std::min(value, maxPixelSize)));
}

double clampFinite(double value, double low, double high, double fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

double linesHeight(qsizetype lines, double lineSpacing, double lineHeight)
{
    return (double(std::max<qsizetype>(lines, 1) - 1) * lineSpacing + 1) * lineHeight;
}

bool hasLimits(const EtkObject& object)
{
    return object.textFitMode >= 0 && object.fit.has_value();
}

int fontWeight(const EtkObject& object)
{
    if (object.kind == ObjectKind::Text && object.textFontWeight > 0)
        return std::min(object.textFontWeight, 1000);
    return object.bold ? 700 : 400;
}

// fontFor's font of an object at a pixel size, and its cell font once asked
// for, with all that tells them apart.
struct KnownFont
{
    QString family; // a copy of its own, see knownFont
    int pixels = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QFont font;
    std::optional<QFont> cell;

    bool matches(const EtkObject& object, int size, int objectWeight) const
    {
        return pixels == size && weight == objectWeight && italic == object.italic && underline == object.underline
               && strikeOut == object.strikeout && family == object.fontFamily;
    }
};

// The font of `object` at `pixels` as this thread made it before. A print
// of many labels asks for the same few fonts over and over: a font this
// thread used before already holds its font engine, where a new one is
// looked up in the font database under a lock all threads share. The
// fonts are found by comparing the object's settings, without building a
// font first: Qt's default font is the application's, behind that lock,
// and the labels of a print share their objects' strings, whose counters
// every thread would write to.
KnownFont& knownFont(const EtkObject& object, int pixels)
{
    thread_local std::vector<KnownFont> known;
    const int weight = fontWeight(object);
    for (auto it = known.rbegin(); it != known.rend(); ++it) {
        if (it->matches(object, pixels, weight))
            return *it;
    }
    if (qsizetype(known.size()) >= kMaxKnownFonts)
        known.erase(known.begin());
    KnownFont made;
    made.family = QString(object.fontFamily.constData(), object.fontFamily.size());
    made.pixels = pixels;
    made.weight = weight;
    made.italic = object.italic;
    made.underline = object.underline;
    made.strikeOut = object.strikeout;
    made.font.setFamily(made.family);
    made.font.setPixelSize(pixels);
    made.font.setWeight(QFont::Weight(weight));
    made.font.setStyle(object.italic ? QFont::StyleItalic : QFont::StyleNormal);
    made.font.setUnderline(object.underline);
    made.font.setStrikeOut(object.strikeout);
    known.push_back(std::move(made));
    return known.back();
}

} // namespace

QString shownText(const QString& text)
{
    if (text.size() <= kShownTextLength)
        return text;
    // A pair of surrogates stays whole or goes whole.
    const bool splitsPair = text.at(kShownTextLength - 1).isHighSurrogate();
    return text.left(splitsPair ? kShownTextLength - 1 : kShownTextLength);
}

QFont unsetFont()
{
    // Made once per thread: QFont's own default takes the application's font
    // under a lock all threads share.
    thread_local const QFont blank{QStringList()};
    return blank;
}

QFont fontFor(const EtkObject& object, double sizeMm)
{
    return knownFont(object, roundedPixels(sizeMm * 64)).font;
}

double textLineHeight(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return metrics.ascent() + metrics.descent();
}

QFont cellFont(const EtkObject& object, double sizeMm)
{
    KnownFont& known = knownFont(object, roundedPixels(sizeMm * 64));
    if (!known.cell) {
        QFont font = known.font;
        const double p = font.pixelSize();
        const double h = textLineHeight(font);
        if (h > 0)
            font.setPixelSize(roundedPixels(p * p / h));
        known.cell = font;
    }
    return *known.cell;
}

TextArea textFrame(const EtkObject& object, const QSizeF& boxMm)
{
    const double w = boxMm.width();
    const double h = boxMm.height();
    TextArea area;
    area.stretch = clampFinite(object.textWidthPercent / 100, 0.01, 10, 1);
    area.lineSpacing = double(std::clamp(object.textLineSpacingPercent, -90, 1000)) / 100 + 1;
    if (object.textFitMode < 0) {
        area.width = w * 64;
        area.height = h * 64;
        area.wrapWidth = 0;
        return area;
    }
    area.marginX = std::min(w / 4, 0.5);
    area.marginY = std::min(h / 4, 0.5);
    area.width = (w - 2 * area.marginX) * 64;
    area.height = (h - 2 * area.marginY) * 64;
    area.wrapWidth = area.width / area.stretch;
    return area;
}

namespace {

// Breaks one paragraph between words, and inside a word only where the word
// alone is wider than a line. Qt's line breaker costs time quadratic in the
// length of such a word, so the paragraph is laid out in windows of a few
// hundred characters: every line of a window but its last is final (a word cut
// at the window's end can only be shorter than the whole word, so it cannot
// change an earlier break), and the last line starts the next window.
void breakParagraph(const QString& paragraph, const QFont& font, double wrapWidth, const QFontMetricsF& metrics,
                    QList<TextLine>& lines)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const qsizetype n = paragraph.size();
    qsizetype window = 256;
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = std::min(n, pos + window);
        if (end < n && paragraph.at(end - 1).isHighSurrogate())
            ++end;
        QTextLayout layout(paragraph.mid(pos, end - pos), font);
        layout.setTextOption(option);
        QList<std::pair<qsizetype, qsizetype>> spans;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(wrapWidth);
            spans.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        const bool last = end == n;
        if (!last && spans.size() < 2) {
            // One line longer than the window: widen it.
            window *= 2;
            continue;
        }
        const qsizetype keep = last ? spans.size() : spans.size() - 1;
        for (qsizetype i = 0; i < keep; ++i) {
            const QString part = paragraph.mid(pos + spans.at(i).first, spans.at(i).second).trimmed();
            lines.append({part, metrics.horizontalAdvance(part), false});
        }
        if (last)
            break;
        pos += spans.last().first;
    }
}

// Text the line breaker would keep as it is on a line wide enough: no
// control or separator characters, no space at either end.
bool isPlainLine(const QString& text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace

QList<TextLine> layoutText(const QString& text, const QFont& font, double wrapWidth)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QFontMetricsF metrics(font);
    QList<TextLine> lines;
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty() || !(wrapWidth > 0) || !std::isfinite(wrapWidth)) {
            lines.append({paragraph, metrics.horizontalAdvance(paragraph), true});
            continue;
        }
        // A paragraph narrower than the width by an em (more than any glyph
        // overhangs its advance) stays one line; most printed texts are, and
        // measuring alone costs a third of the line breaker.
        if (isPlainLine(paragraph)) {
            const double advance = metrics.horizontalAdvance(paragraph);
            if (advance + font.pixelSize() <= wrapWidth) {
                lines.append({paragraph, advance, true});
                continue;
            }
        }
        const qsizetype first = lines.size();
        breakParagraph(paragraph, font, wrapWidth, metrics, lines);
        if (lines.size() == first)
            lines.append({QString(), 0, false});
        lines.last().paragraphEnd = true;
    }
    return lines;
}

FittedText fitText(const EtkObject& object, double sizeMm, double availableHeight, double wrapWidth,
                   double lineSpacing)
{
    const bool limits = hasLimits(object);
    const double minMm = limits ? object.fit->minMm : 0;
    const double maxMm = limits ? object.fit->maxMm : 0;

    const QString text = shownText(object.text);
    FittedText fitted;
    auto layoutWith = [&](const QFont& font) {
        fitted.font = font;
        fitted.lines = layoutText(text, font, wrapWidth);
        const QFontMetricsF metrics(font);
        fitted.ascent = metrics.ascent();
        fitted.lineHeight = fitted.ascent + metrics.descent();
        fitted.height = linesHeight(fitted.lines.size(), lineSpacing, fitted.lineHeight);
    };
    layoutWith(cellFont(object, sizeMm));

    if (limits && sizeMm < maxMm && fitted.height <= availableHeight) {
        double size = sizeMm;
        for (int step = 0; step < maxGrowSteps; ++step) {
            size += 0.1;
            if (size > maxMm + 0.000001)
                break;
            const QFont font = cellFont(object, size);
            const QList<TextLine> lines = layoutText(text, font, wrapWidth);
            const QFontMetricsF metrics(font);
            const double lineHeight = metrics.ascent() + metrics.descent();
            const double height = linesHeight(lines.size(), lineSpacing, lineHeight);
            if (height > availableHeight)
                break;
            fitted.font = font;
            fitted.lines = lines;
            fitted.height = height;
            fitted.ascent = metrics.ascent();
            fitted.lineHeight = lineHeight;
            // Beyond the largest pixel size every further step gives this font again.
            if (size * 64 >= maxPixelSize)
                break;
        }
    }

    int minimumPixels = 1;
    if (limits && minMm > 0)
        minimumPixels = std::max(1, cellFont(object, minMm).pixelSize());

    if (object.textFitMode < 0)
        return fitted;

    while (fitted.height > availableHeight) {
        const int p = fitted.font.pixelSize();
        if (p <= minimumPixels)
            break;
        double scaled = std::floor(double(p) * availableHeight / fitted.height);
        if (!std::isfinite(scaled))
            scaled = minimumPixels;
        const int next = int(std::clamp(scaled, double(minimumPixels), double(p - 1)));
        QFont font = fitted.font;
        font.setPixelSize(next);
        layoutWith(font);
    }
    fitted.overflow = fitted.height > availableHeight + 0.5;
    return fitted;
}

QSizeF freeTextSizeMm(const EtkObject& object)
{
    const double size = object.textHeightMm > 0 ? object.textHeightMm : 3;
    const QFont font = cellFont(object, size);
    const QList<TextLine> lines = layoutText(shownText(object.text), font, 0);
    double widest = 0;
    for (const TextLine& line : lines)
        widest = std::max(widest, line.width);
    const double stretch = clampFinite(object.textWidthPercent / 100, 0.01, 10, 1);
    const double spacing = double(std::clamp(object.textLineSpacingPercent, -90, 1000)) / 100;
    const double width = stretch * widest / 64;
    const double height = linesHeight(lines.size(), spacing + 1, textLineHeight(font)) / 64;
    return {std::max(width, 1.0), std::max(height, 1.0)};
}

} // namespace marvolect

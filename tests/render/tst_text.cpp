// Text fonts, line layout and fitting, checked as relations rather than
// exact glyph widths.

#include "render/LabelRenderer.h"
#include "render/LabelText.h"
#include "render_fixtures.h"
#include "testmain.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextLayout>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

EtkObject fitted(const QString& content, int mode = 1)
{
    EtkObject object;
    object.text = content;
    object.fontFamily = testFontFamily();
    object.textFitMode = mode;
    return object;
}

QStringList texts(const QList<TextLine>& lines)
{
    QStringList result;
    for (const TextLine& line : lines)
        result.append(line.text);
    return result;
}

// The lines Qt's layout gives the whole paragraph at once.
QStringList qtLines(const QString& paragraph, const QFont& font, double wrapWidth)
{
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrapWidth);
        lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

class TextTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!testFontFamily().isEmpty());
    }

    void fonts()
    {
        EtkObject object = fitted(QString());
        QCOMPARE(fontFor(object, 2.5).pixelSize(), 160);
        QCOMPARE(fontFor(object, 0.001).pixelSize(), 1);
        QCOMPARE(fontFor(object, 2.5).weight(), QFont::Normal);
        object.bold = true;
        object.italic = true;
        QCOMPARE(fontFor(object, 2.5).weight(), QFont::Bold);
        QVERIFY(fontFor(object, 2.5).italic());
        object.textFontWeight = 300;
        QCOMPARE(int(fontFor(object, 2.5).weight()), 300);
        object.kind = ObjectKind::Barcode; // the explicit weight belongs to texts
        QCOMPARE(fontFor(object, 2.5).weight(), QFont::Bold);

        // Fonts made before are kept per thread: asked again after others,
        // each object still gets its own settings.
        EtkObject plain = fitted(QString());
        EtkObject lined = plain;
        lined.underline = true;
        EtkObject struck = plain;
        struck.strikeout = true;
        for (int round = 0; round < 2; ++round) {
            const QFont a = fontFor(plain, 2.5);
            const QFont b = cellFont(lined, 2.5);
            const QFont c = fontFor(struck, 2.5);
            QVERIFY(!a.bold() && !a.italic() && !a.underline() && !a.strikeOut());
            QVERIFY(b.underline() && !b.strikeOut());
            QVERIFY(c.strikeOut() && !c.underline());
            QCOMPARE(fontFor(object, 2.5).weight(), QFont::Bold);
        }

        // Families named by labels resolve to their metric twins.
        object.fontFamily = QStringLiteral("Arial");
        QCOMPARE(QFontInfo(fontFor(object, 2.5)).family(), QStringLiteral("Liberation Sans"));

        // The cell font's line is as high as asked for.
        const QFont cell = cellFont(fitted(QString()), 5);
        QVERIFY(std::abs(textLineHeight(cell) - 5 * 64) <= 2);
        QVERIFY(cell.pixelSize() < 5 * 64);
    }

    // Texts far taller than any label still get a font the engine can
    // measure: a positive line height, never more than 256 mm.
    void hugeSizesStayMeasurable_data()
    {
        QTest::addColumn<double>("sizeMm");
        QTest::newRow("30 cm") << 300.0;
        QTest::newRow("2 m") << 2000.0;
        QTest::newRow("1 km") << 1e6;
    }
    void hugeSizesStayMeasurable()
    {
        QFETCH(double, sizeMm);
        const EtkObject object = fitted(QStringLiteral("Hallo"));
        for (const QFont& font : {fontFor(object, sizeMm), cellFont(object, sizeMm)}) {
            QVERIFY(QFontInfo(font).pixelSize() > 0);
            QVERIFY(QFontMetricsF(font).ascent() > 0);
            QVERIFY(textLineHeight(font) > 0);
            QVERIFY(textLineHeight(font) <= 256 * 64 * 1.2);
        }
        QVERIFY(fitText(object, sizeMm, 1e9, 0, 1).height > 0);
    }

    void paragraphs()
    {
        const QFont font = cellFont(fitted(QString()), 3);
        QCOMPARE(texts(layoutText(QStringLiteral("A\r\nB\rC"), font, 0)),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        const QList<TextLine> lines = layoutText(QStringLiteral("A\n\nB"), font, 0);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].text.isEmpty());
        QCOMPARE(lines[1].width, 0.0);
        QVERIFY(lines[0].paragraphEnd && lines[1].paragraphEnd && lines[2].paragraphEnd);
        QCOMPARE(layoutText(QString(), font, 100).size(), 1);

        // Leading spaces count without wrapping and are dropped with it.
        const TextLine spaced = layoutText(QStringLiteral("  ab"), font, 0).first();
        QCOMPARE(spaced.text, QStringLiteral("  ab"));
        const TextLine wrapped = layoutText(QStringLiteral("  ab"), font, 100000).first();
        QCOMPARE(wrapped.text, QStringLiteral("ab"));
        QVERIFY(spaced.width > wrapped.width);
    }

    void wrapping()
    {
        const QFont font = cellFont(fitted(QString()), 3);
        const QFontMetricsF metrics(font);
        const double word = metrics.horizontalAdvance(QStringLiteral("Wort"));
        const QList<TextLine> lines = layoutText(QStringLiteral("Wort Wort Wort"), font, word * 1.5);
        QCOMPARE(texts(lines), QStringList(3, QStringLiteral("Wort")));
        QVERIFY(!lines[0].paragraphEnd && !lines[1].paragraphEnd && lines[2].paragraphEnd);
        // A word longer than the line is broken inside.
        const QList<TextLine> broken = layoutText(QStringLiteral("Donaudampfschiff"), font, word);
        QVERIFY(broken.size() > 1);
        for (const TextLine& line : broken)
            QVERIFY(line.width <= word + 0.5);
        QCOMPARE(texts(broken).join(QString()), QStringLiteral("Donaudampfschiff"));
    }

    void frames_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<double>("widthPercent");
        QTest::addColumn<int>("spacingPercent");
        QTest::addColumn<double>("marginX");
        QTest::addColumn<double>("marginY");
        QTest::addColumn<double>("stretch");
        QTest::addColumn<double>("lineSpacing");
        QTest::newRow("free text") << -1 << QSizeF(10, 1) << 100.0 << 0 << 0.0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("low box") << 0 << QSizeF(10, 1) << 100.0 << 0 << 0.5 << 0.25 << 1.0 << 1.0;
        QTest::newRow("high box") << 0 << QSizeF(10, 10) << 100.0 << 0 << 0.5 << 0.5 << 1.0 << 1.0;
        QTest::newRow("narrow") << 2 << QSizeF(1.2, 10) << 200.0 << 50 << 0.3 << 0.5 << 2.0 << 1.5;
        QTest::newRow("limits low") << 1 << QSizeF(10, 10) << 0.5 << -150 << 0.5 << 0.5 << 0.01 << 0.1;
        QTest::newRow("limits high") << 1 << QSizeF(10, 10) << 2000.0 << 5000 << 0.5 << 0.5 << 10.0 << 11.0;
    }
    void frames()
    {
        QFETCH(int, mode);
        QFETCH(QSizeF, box);
        QFETCH(double, widthPercent);
        QFETCH(int, spacingPercent);
        EtkObject object = fitted(QString(), mode);
        object.textWidthPercent = widthPercent;
        object.textLineSpacingPercent = spacingPercent;
        const TextArea area = textFrame(object, box);
        QTEST(area.marginX, "marginX");
        QTEST(area.marginY, "marginY");
        QTEST(area.stretch, "stretch");
        QTEST(area.lineSpacing, "lineSpacing");
        QFETCH(double, marginX);
        QFETCH(double, marginY);
        QCOMPARE(area.width, (box.width() - 2 * marginX) * 64);
        QCOMPARE(area.height, (box.height() - 2 * marginY) * 64);
        QFETCH(double, stretch);
        QCOMPARE(area.wrapWidth, mode < 0 ? 0.0 : area.width / stretch);
    }

    void fitting()
    {
        const QString one = QStringLiteral("Etikett");
        const double lineAt3 = textLineHeight(cellFont(fitted(one), 3));

        // Fits: nothing changes.
        FittedText fits = fitText(fitted(one), 3, 20 * 64, 0, 1);
        QCOMPARE(fits.font.pixelSize(), cellFont(fitted(one), 3).pixelSize());
        QVERIFY(!fits.overflow);

        // Too tall without limits: shrinks until it fits.
        FittedText shrunk = fitText(fitted(one), 10, 4 * 64, 0, 1);
        QVERIFY(shrunk.font.pixelSize() < cellFont(fitted(one), 10).pixelSize());
        QVERIFY(shrunk.height <= 4 * 64);
        QVERIFY(!shrunk.overflow);

        // Only pixel size 1 is left: overflow once over by more than half a unit.
        FittedText tiny = fitText(fitted(one), 10, 0.2, 0, 1);
        QCOMPARE(tiny.font.pixelSize(), 1);
        QVERIFY(tiny.overflow);

        // A free text ignores limits and never shrinks.
        EtkObject free = fitted(one, -1);
        free.fit = EtkFitLimits{2, 4, true};
        FittedText unfitted = fitText(free, 10, 64, 0, 1);
        QCOMPARE(unfitted.font.pixelSize(), cellFont(free, 10).pixelSize());
        QVERIFY(!unfitted.overflow);

        // With limits 2..4 mm: grows in a tall frame up to 4 mm ...
        EtkObject limited = fitted(one);
        limited.fit = EtkFitLimits{2, 4, true};
        FittedText grown = fitText(limited, 3, 20 * 64, 0, 1);
        QCOMPARE(grown.font.pixelSize(), cellFont(limited, 4).pixelSize());
        // ... only as far as the frame allows ...
        FittedText partly = fitText(limited, 3, lineAt3 * 1.15, 0, 1);
        QVERIFY(partly.font.pixelSize() > cellFont(limited, 3).pixelSize());
        QVERIFY(partly.height <= lineAt3 * 1.15);
        QVERIFY(partly.font.pixelSize() < cellFont(limited, 4).pixelSize());
        // ... and shrinks in a small one, but never below 2 mm.
        FittedText floor = fitText(limited, 3, 64, 0, 1);
        QCOMPARE(floor.font.pixelSize(), cellFont(limited, 2).pixelSize());
        QVERIFY(floor.overflow);
        FittedText between = fitText(limited, 3, 2.5 * 64, 0, 1);
        QVERIFY(between.font.pixelSize() >= cellFont(limited, 2).pixelSize());
        QVERIFY(!between.overflow);
    }

    void fittingWrapsAndSpacesLines()
    {
        EtkObject object = fitted(QStringLiteral("eins zwei drei vier"));
        const QFont font = cellFont(object, 3);
        const double line = textLineHeight(font);
        const double wrap = QFontMetricsF(font).horizontalAdvance(QStringLiteral("zwei drei"));
        const FittedText two = fitText(object, 3, 100 * 64, wrap, 1);
        QVERIFY(two.lines.size() >= 2);
        QCOMPARE(two.height, double(two.lines.size()) * line);
        // Line spacing 1.5: every pitch after the first line grows by half a line.
        const FittedText spaced = fitText(object, 3, 100 * 64, wrap, 1.5);
        QCOMPARE(spaced.height, ((spaced.lines.size() - 1) * 1.5 + 1) * line);

        // A narrower width percent leaves more room for each line: fewer lines.
        EtkObject narrow = object;
        narrow.textWidthPercent = 50;
        const TextArea wide = textFrame(object, QSizeF(30, 20));
        const TextArea squeezed = textFrame(narrow, QSizeF(30, 20));
        QCOMPARE(squeezed.wrapWidth, 2 * wide.wrapWidth);
        QVERIFY(fitText(narrow, 3, squeezed.height, squeezed.wrapWidth, 1).lines.size()
                <= fitText(object, 3, wide.height, wide.wrapWidth, 1).lines.size());
    }

    // Paragraphs are broken in windows; the lines are those of one layout of
    // the whole paragraph, across window ends that cut words, spaces and
    // surrogate pairs, and lines longer than a window.
    void longParagraphsBreakAsOneLayout_data()
    {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<double>("wrapMm");
        QString words;
        for (int i = 0; words.size() < 6000; ++i)
            words += QStringLiteral("Wort%1 ").arg(i * i % 977) + QString(i % 13 == 0 ? i % 90 : 0, u'q')
                + QStringLiteral("  ");
        QString emoji;
        for (int i = 0; i < 700; ++i)
            emoji += i % 9 == 0 ? QStringLiteral(" ") : QStringLiteral("\U0001F600a");
        QTest::newRow("words, narrow") << words << 6.0;
        QTest::newRow("words, wide") << words << 60.0;
        QTest::newRow("lines longer than a window") << words << 600.0;
        QTest::newRow("one long word") << QString(3000, u'x') << 20.0;
        QTest::newRow("long word between words")
            << QStringLiteral("Los 12 ") + QString(2000, u'y') + QStringLiteral(" MHD 2027 ") + QString(300, u'z')
            << 19.0;
        QTest::newRow("surrogate pairs") << emoji << 9.0;
    }
    void longParagraphsBreakAsOneLayout()
    {
        QFETCH(QString, paragraph);
        QFETCH(double, wrapMm);
        const QFont font = cellFont(fitted(QString()), 3);
        const QStringList expected = qtLines(paragraph, font, wrapMm * 64);
        QVERIFY(expected.size() > 1);
        QCOMPARE(texts(layoutText(paragraph, font, wrapMm * 64)), expected);
    }

    // A fitted text of one word of a million characters is laid out, once
    // when the label is prepared, only as far as a label shows a text (its
    // first kShownTextLength characters, a surrogate pair kept whole), and
    // it looks as that beginning alone does; painting draws what was
    // fitted instead of fitting again.
    void longTextShowsItsBeginning()
    {
        for (const bool pairAtTheEnd : {false, true}) {
            QString content(1000000, u'x');
            if (pairAtTheEnd)
                content.replace(kShownTextLength - 1, 2, QStringLiteral("\U0001F600"));
            const QString beginning = content.left(pairAtTheEnd ? kShownTextLength - 1 : kShownTextLength);
            QCOMPARE(shownText(content), beginning);
            QImage images[2];
            for (int i = 0; i < 2; ++i) {
                EtkDocument document = page(40, 20);
                EtkObject object = text(i == 0 ? content : beginning, 2, 2, 20, 5, 0);
                object.textHeightMm = 3;
                document.objects.append(object);
                LabelRenderer renderer(document);
                QString error;
                QVERIFY(renderer.prepare(error, LabelRenderer::Print));
                const LabelRenderer::Artwork& artwork = renderer.artwork().at(0);
                QVERIFY(artwork.textFitted);
                QVERIFY(artwork.text.lines.size() > 1);
                QString joined;
                for (const TextLine& line : artwork.text.lines)
                    joined += line.text;
                QCOMPARE(joined, beginning);
                images[i] = renderer.previewImage(400);
                QCOMPARE(renderer.previewImage(400), images[i]);
            }
            QCOMPARE(images[0], images[1]);
        }
    }

    void freeTextSize()
    {
        EtkObject empty = fitted(QString(), -1);
        const QSizeF none = freeTextSizeMm(empty);
        QCOMPARE(none.width(), 1.0);
        QVERIFY(std::abs(none.height() - 3) < 0.05);

        EtkObject object = fitted(QStringLiteral("Zeile eins\nzwei"), -1);
        object.textHeightMm = 4;
        const QSizeF size = freeTextSizeMm(object);
        QVERIFY(std::abs(size.height() - 8) < 0.1);
        object.textWidthPercent = 200;
        object.textLineSpacingPercent = 50;
        const QSizeF wider = freeTextSizeMm(object);
        QVERIFY(std::abs(wider.width() - 2 * size.width()) < 0.01);
        QVERIFY(std::abs(wider.height() - 10) < 0.1);
    }
};

MARVOLECT_TEST_MAIN(TextTest)
#include "tst_text.moc"

// Code 128 symbols drawn as black rectangles: the pattern table against zint,
// and the recognition over rectangle rows built from that table.

#include "pdfimport/BarcodeRecognition.h"
#include "render/ZintCompat.h"
#include "testmain.h"

#include <QList>

using namespace marvolect;

// Checks Code 128 recognition over vector rectangles. patternsMatchZint turns zint's encoded first
// row into run-length width strings and compares them with kCode128Patterns and kCode128Stop.
// recognize_data builds pages of filled rectangles from widths(codeC(...)), with variants that
// must fail, and recognize runs recognizeVectorBarcodes on each page. It then compares the decoded
// texts, the rectangles and texts still on the page, and the first barcode's box, type, colour and
// caption. PdfPage is declared a metatype so it can be a QTest column.
Q_DECLARE_METATYPE(marvolect::PdfPage)

namespace {

// Symbol values of code set C for `digits` with their check character.
QList<int> codeC(const QString& digits)
{
    QList<int> values;
    // The sum starts at 105, the start value the default `start` of widths uses, and each pair is
    // weighted by its 1-based place. For "1234": 105 + 12·1 + 34·2 = 185, and 185 % 103 = 82. A
    // trailing odd digit is dropped by the loop's i + 1 test.
    int sum = 105;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        values << digits.mid(i, 2).toInt();
        sum += values.back() * int(values.size());
    }
    values << sum % 103;
    return values;
}

QByteArray widths(const QList<int>& values, int start = 105)
{
    // The start pattern, the values' patterns and the stop, concatenated as one string of module
    // widths, bar first; 104 in place of 105 builds the "start B" row.
    QByteArray out = kCode128Patterns[start];
    for (int value : values)
        out += kCode128Patterns[value];
    return out + kCode128Stop;
}

// The bars of a width string as filled black rectangles from x.
void addBars(PdfPage& page, const QByteArray& modules, double x, double y, double module, double height,
             uint32_t color = 0xFF000000)
{
    for (qsizetype i = 0; i < modules.size(); ++i) {
        const double width = (modules[i] - '0') * module;
        // Even places are bars and odd places are spaces; only bars become rectangles, but every
        // width moves x on.
        if (i % 2 == 0) {
            PdfRect bar;
            bar.x = x;
            bar.y = y;
            bar.width = width;
            bar.height = height;
            bar.filled = true;
            bar.color = color;
            // order records the drawing order as the index in page.rects, which recognize compares
            // with the barcode's order.
            bar.order = int(page.rects.size());
            page.rects.push_back(bar);
        }
        x += width;
    }
}

PdfPage symbolPage(const QByteArray& modules, double height = 30, uint32_t color = 0xFF000000, double module = 1)
{
    PdfPage page;
    page.width = 400;
    page.height = 200;
    addBars(page, modules, 50, 40, module, height, color);
    return page;
}

PdfText caption(const QString& text, double x, double y)
{
    PdfText line;
    line.text = text;
    line.x = x;
    line.y = y;
    line.width = 60;
    line.height = 10;
    line.fontSize = 8;
    line.fontFamily = QStringLiteral("Liberation Sans");
    line.bold = true;
    return line;
}

// Widths of the modules of zint's one-row symbol, bar first.
QByteArray zintWidths(const QByteArray& data)
{
    ZintSymbol symbol = createZintSymbol();
    symbol->symbology = BARCODE_CODE128;
    // A return of 5 or more is taken as failure and gives an empty string.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) >= 5)
        return {};
    QByteArray out;
    int run = 0;
    bool dark = true;
    // Reads row 0 bit by bit (bit c in byte c / 8), closing a run at each change of colour;
    // starting dark makes the first run a bar. The final run is added after the loop.
    for (int c = 0; c < symbol->width; ++c) {
        const bool set = (symbol->encoded_data[0][c / 8] >> (c % 8)) & 1;
        if (set != dark) {
            out += char('0' + run);
            run = 0;
            dark = set;
        }
        ++run;
    }
    return out + char('0' + run);
}

} // namespace

class TestVectorBarcodes : public QObject
{
    Q_OBJECT

private slots:
    // Every value 0 to 102 as zint encodes it: data characters and check
    // characters of code set C symbols.
    void patternsMatchZint()
    {
        // Start C is the first six widths and the stop the last seven.
        QCOMPARE(zintWidths("00").left(6), QByteArray(kCode128Patterns[105]));
        QCOMPARE(zintWidths("00").right(7), QByteArray(kCode128Stop));
        for (int value = 0; value <= 102; ++value) {
            QByteArray data;
            int position = -1; // the six widths holding `value`
            if (value <= 99) {
                // Values 0 to 99 are one pair, for example "07", whose pattern follows the start
                // at width 6.
                data = QByteArray::number(value).rightJustified(2, '0');
                position = 6;
            } else {
                // Check character (105 + a + 2·b) mod 103 of the pair "a b".
                for (int b = 0; b <= 99 && data.isEmpty(); ++b) {
                    // Picks a pair a b whose check is `value`, placing the check after the start
                    // and two pairs, at width 18. For 100 and b = 0: a = 98, and (105 + 98) % 103
                    // = 100.
                    const int a = ((value - 105 - 2 * b) % 103 + 103) % 103;
                    if (a <= 99)
                        data = QByteArray::number(a).rightJustified(2, '0') + QByteArray::number(b).rightJustified(2, '0');
                }
                position = 18;
            }
            const QByteArray encoded = zintWidths(data);
            QCOMPARE(encoded.left(6), QByteArray(kCode128Patterns[105]));
            QVERIFY2(encoded.mid(position, 6) == kCode128Patterns[value], qPrintable(QString::number(value)));
        }
    }

    void recognize_data()
    {
        QTest::addColumn<PdfPage>("page");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<int>("rectsLeft");
        QTest::addColumn<int>("textsLeft");
        const QByteArray eight = widths(codeC(QStringLiteral("12345678")));
        // Start, four pairs, check and stop: five characters of three bars and a stop of four, 22
        // rectangles, all left when nothing is found.
        const int bars = 22;

        QTest::newRow("eight digits") << symbolPage(eight) << QStringList{"12345678"} << 0 << 0;
        // Bars narrower than half their height: modules of 0.5 pt.
        QTest::newRow("bars 6 pt tall") << symbolPage(eight, 6, 0xFF000000, 0.5) << QStringList{"12345678"} << 0 << 0;
        QTest::newRow("bars 5.99 pt tall") << symbolPage(eight, 5.99, 0xFF000000, 0.5) << QStringList{} << bars << 0;
        QTest::newRow("grey bars") << symbolPage(eight, 30, 0xFF101010) << QStringList{} << bars << 0;
        PdfPage widened = symbolPage(eight);
        for (PdfRect& rect : widened.rects) {
            // The first width-2 rectangle is the start's two-module bar; at 2.2 it is no whole
            // number of modules.
            if (rect.width == 2) {
                rect.width = 2.2;
                break;
            }
        }
        QTest::newRow("bar of 2.2 modules") << widened << QStringList{} << bars << 0;
        QList<int> change = codeC(QStringLiteral("1234"));
        // Value 100 is put after the first pair; every rectangle is expected to stay.
        change.insert(1, 100);
        const PdfPage changed = symbolPage(widths(change));
        QTest::newRow("code set change") << changed << QStringList{} << int(changed.rects.size()) << 0;
        QTest::newRow("start B") << symbolPage(widths(codeC(QStringLiteral("12345678")), 104)) << QStringList{} << bars << 0;
        QList<int> wrong = codeC(QStringLiteral("12345678"));
        wrong.back() = (wrong.back() + 1) % 103;
        QTest::newRow("wrong check") << symbolPage(widths(wrong)) << QStringList{} << bars << 0;
        PdfPage thin;
        thin.width = 400;
        thin.height = 200;
        // The first 17 widths hold nine bars, too few for a symbol.
        addBars(thin, eight.left(17), 50, 40, 1, 30); // nine bars
        QTest::newRow("nine bars") << thin << QStringList{} << 9 << 0;

        // With 1 pt modules, 4.5 modules between the symbols lets both be read, while 4.4 leaves
        // every rectangle on the page.
        for (const double gap : {4.5, 4.4}) {
            PdfPage two = symbolPage(eight);
            const double end = two.rects.back().x + two.rects.back().width;
            addBars(two, widths(codeC(QStringLiteral("9876"))), end + gap, 40, 1, 30);
            const int total = int(two.rects.size());
            QTest::addRow("two symbols %g modules apart", gap)
                << two << (gap >= 4.5 ? QStringList{"12345678", "9876"} : QStringList{}) << (gap >= 4.5 ? 0 : total)
                << 0;
        }
        for (const double below : {12.0, 13.0}) {
            PdfPage page = symbolPage(eight);
            // The bars span y 40 to 70; a caption 12 pt below is taken into the barcode, one 13 pt
            // below stays.
            page.texts.push_back(caption(QStringLiteral(" 12345678 "), 52, 70 + below));
            QTest::addRow("text %g pt below", below) << page << QStringList{"12345678"} << 0 << (below <= 12 ? 0 : 1);
        }
        // A caption printed in two runs is taken whole; runs that do not spell
        // the data in reading order stay.
        for (const bool swapped : {false, true}) {
            PdfPage page = symbolPage(eight);
            // Swapping puts "5678" left of "1234", so the runs no longer spell the data in reading
            // order.
            page.texts.push_back(caption(QStringLiteral("1234"), swapped ? 90 : 52, 72));
            page.texts.push_back(caption(QStringLiteral("5678"), swapped ? 52 : 90, 72));
            QTest::addRow("caption in two runs%s", swapped ? ", swapped" : "")
                << page << QStringList{"12345678"} << 0 << (swapped ? 2 : 0);
        }
        PdfPage crowded = symbolPage(eight);
        // Adds dots until the page holds 12001 rectangles; none is taken, and the symbol is not
        // found either.
        for (int i = 0; crowded.rects.size() <= 12000; ++i) {
            PdfRect dot;
            dot.x = i % 100;
            dot.y = 100 + i / 100;
            dot.width = 0.2;
            dot.height = 8;
            dot.filled = true;
            crowded.rects.push_back(dot);
        }
        QTest::newRow("12001 candidates") << crowded << QStringList{} << 12001 << 0;
    }
    void recognize()
    {
        QFETCH(PdfPage, page);
        QFETCH(QStringList, found);
        QFETCH(int, rectsLeft);
        QFETCH(int, textsLeft);
        // A copy is kept because recognition removes the rectangles and texts it takes from
        // `page`.
        const PdfPage before = page;
        const std::vector<PdfBarcode> barcodes = recognizeVectorBarcodes(page);
        QStringList texts;
        for (const PdfBarcode& barcode : barcodes)
            texts << barcode.text;
        QCOMPARE(texts, found);
        QCOMPARE(int(page.rects.size()), rectsLeft);
        QCOMPARE(int(page.texts.size()), textsLeft);
        if (barcodes.empty())
            return;
        const PdfBarcode& first = barcodes.front();
        const PdfRect& bar = before.rects.front();
        QCOMPARE(first.barcodeType, 21);
        QCOMPARE(first.angle, 0.0);
        const double module = bar.width / 2; // every symbol starts with a two-module bar
        // The box reaches ten modules before the first bar and ten after the stop: 11 + 4·11 + 11
        // + 13 = 79 modules between.
        QCOMPARE(first.x, bar.x - 10 * module);
        QCOMPARE(first.y, bar.y);
        QCOMPARE(first.width, (10 + 79 + 10) * module); // start, four digit pairs, check and stop: 79 modules
        QCOMPARE(first.order, bar.order);
        QCOMPARE(first.color, 0xFF000000u);
        // A caption counts as taken when the page had texts and none remain.
        const bool captioned = !before.texts.empty() && page.texts.empty();
        QCOMPARE(first.showText, captioned);
        // A taken caption adds its font size of 8 and 0.85 to the bar height.
        QCOMPARE(first.height, bar.height + (captioned ? 8 + 0.85 : 0));
        QCOMPARE(first.bold, captioned);
        QCOMPARE(first.fontFamily, captioned ? QStringLiteral("Liberation Sans") : QStringLiteral("Arial"));
    }
};

MARVOLECT_TEST_MAIN(TestVectorBarcodes)
#include "tst_vector_barcodes.moc"

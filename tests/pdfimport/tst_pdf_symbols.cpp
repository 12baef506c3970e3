// Symbols as other writers put them on PDF pages, imported as editable
// objects: zint's modules drawn one rectangle each at common module widths,
// turned by any angle, as vectors and as images. Each symbol must come back
// as one barcode of its type and data, in its direction (within half a
// degree) and its box, with nothing of it left on the page. Symbols of one
// sheet share one page and one import.

#include "helpers_pdfimport.h"
#include "pdf_fixtures.h"
#include "pdfimport/PdfImport.h"
#include "testmain.h"
#include "vector_symbols.h"

#include "document/EtkGeometry.h"
#include "language/Translation.h"

#include <QHash>

#include <cmath>

using namespace marvolect;
using testing::DrawnSymbol;
using testing::kPointsPerMm;
using testing::pdfReal;
using testing::pdfRef;
using testing::SymbolDrawing;

namespace {

// Symbols of one page, drawn as vectors or as images of `dpi`.
struct Sheet
{
    QString item; // the test whose rows it holds
    QString name;
    QSizeF sizeMm;
    QList<SymbolDrawing> symbols;
    double imageDpi = 0; // 0: vectors
    bool captions = false; // the data in Helvetica below upright symbols
    // The program's type and data of each symbol (its symbology's type and
    // zint's data when empty), and whether the page is the program's own
    // label printed to PDF (barcode objects of these sizes) instead.
    QList<testing::SheetLabel> labels{};
    bool program = false;
    int rotate = 0; // the page's /Rotate
};

SymbolDrawing symbol(int symbology, const char* data, double moduleMm, double heightMm, double angle, QPointF centre,
                     double wideRatio = 0)
{
    SymbolDrawing drawing;
    drawing.symbology = symbology;
    drawing.data = data;
    drawing.moduleMm = moduleMm;
    drawing.heightMm = heightMm;
    drawing.angle = angle;
    drawing.centreMm = centre;
    drawing.wideRatio = wideRatio;
    return drawing;
}

// Symbols at `angles` in a grid of `cell` millimetres, three a row, each
// of its own data: `data` with the symbol's number put in at `digit`.
QList<SymbolDrawing> turnedSymbols(int symbology, const QByteArray& data, qsizetype digit, double moduleMm,
                                   double heightMm, double wideRatio, const QList<double>& angles, double cell)
{
    QList<SymbolDrawing> out;
    for (qsizetype i = 0; i < angles.size(); ++i) {
        QByteArray own = data;
        own[digit] = char('0' + i);
        out << symbol(symbology, own.constData(), moduleMm, heightMm, angles[i],
                      QPointF(cell * (0.5 + double(i % 3)), cell * (0.5 + double(i / 3))), wideRatio);
    }
    return out;
}

QSizeF gridSize(qsizetype count, double cell)
{
    return QSizeF(cell * double(std::min<qsizetype>(count, 3)), cell * double((count + 2) / 3));
}

// A Code 39 with narrow bars of 0.25 mm and wide ones of 0.50 mm, 12.5 mm
// high, as another writer drew it, at a place on the page (its bars'
// edges fall differently on the rendering's pixels).
SymbolDrawing code39At(const char* data, double moduleMm, QPointF centre)
{
    return symbol(BARCODE_CODE39, data, moduleMm, 12.5, 0, centre, 2);
}

QList<Sheet> sheets()
{
    QList<Sheet> out;
    const QList<double> dataBarAngles{0, 270, 143, 331, 17, 222};
    // Code 39 with a space, at common module widths.
    const QString spaces = QStringLiteral("spaces");
    out << Sheet{spaces, QStringLiteral("Code 39 X"), {100, 40}, {code39At("CODE-39 X", 0.25, {50.0638, 20.0931})}, 0,
                 true};
    out << Sheet{spaces, QStringLiteral("Code 39 X, no caption"), {100, 40},
                 {code39At("CODE-39 X", 0.25, {50.0852, 20.1241})}};
    out << Sheet{spaces, QStringLiteral("Code 39 fine"), {100, 40}, {code39At("C39 FINE", 0.19, {50, 20})}};
    out << Sheet{spaces, QStringLiteral("Code 39 places"), {100, 120},
                 {code39At("CODE-39 A", 0.25, {50.1491, 20.2170}), code39At("CODE-39 B", 0.25, {50.1704, 60.2480}),
                  code39At("CODE39X", 0.25, {50.1491, 100.2170})}};
    // Tilted symbols of two widths, as vectors and as images.
    const auto itf = [](const char* data, double angle, QPointF at) {
        return symbol(BARCODE_C25INTER, data, 0.33, 12, angle, at, 2.5);
    };
    const auto codabar = [](const char* data, double angle, QPointF at) {
        return symbol(BARCODE_CODABAR, data, 0.33, 12, angle, at, 2.5);
    };
    const auto code39 = [](const char* data, double angle, QPointF at) {
        return symbol(BARCODE_CODE39, data, 0.33, 12, angle, at, 2.5);
    };
    out << Sheet{QStringLiteral("tilted"), QStringLiteral("Tilted vectors"), {156, 156},
                 {itf("12345670", 40, {26, 26}), itf("12345671", 220, {78, 26}), codabar("A123450B", 50, {130, 26}),
                  codabar("A123451B", 130, {26, 78}), code39("TILT-0", 30, {78, 78}), code39("TILT-1", 60, {130, 78}),
                  code39("TILT-2", 310, {78, 130})}};
    out << Sheet{QStringLiteral("tilted"), QStringLiteral("Tilted images"), {156, 104},
                 {itf("12345672", 45, {26, 26}), itf("12345673", 310, {78, 26}), codabar("A123452B", 40, {130, 26}),
                  codabar("A123453B", 220, {26, 78}), code39("TILT-3", 50, {78, 78}), code39("TILT-4", 130, {130, 78})},
                 300};
    // A page holding only such a symbol.
    out << Sheet{QStringLiteral("tilted"), QStringLiteral("ITF alone"), {60, 60},
                 {symbol(BARCODE_C25INTER, "87654321", 0.33, 12, 45, {30, 30}, 2.5)}};
    // Code 93 across the diagonals at zint's height, where the reader finds
    // it on one scan line.
    for (const double angle : {135.0, 315.0}) {
        out << Sheet{QStringLiteral("tilted"), QStringLiteral("Code 93 at %1").arg(angle), {100, 100},
                     {symbol(BARCODE_CODE93, "CODE93 X", 0.25, 0, angle, {50.05, 50.03})}};
    }
    // One-row DataBar stays one row, at any angle; stacked DataBar takes its
    // bars along.
    out << Sheet{QStringLiteral("DataBar"), QStringLiteral("DataBar vectors"), gridSize(6, 45),
                 turnedSymbols(BARCODE_DBAR_OMN, "0400638133393", 2, 0.3, 9.9, 0, dataBarAngles, 45)};
    out << Sheet{QStringLiteral("DataBar"), QStringLiteral("DataBar images"), gridSize(2, 45),
                 turnedSymbols(BARCODE_DBAR_OMN, "0400638133393", 2, 0.3, 9.9, 0, {17, 222}, 45), 300};
    out << Sheet{QStringLiteral("DataBar"), QStringLiteral("DataBar stacked"), {100, 30},
                 {symbol(BARCODE_DBAR_STK, "0400638133393", 0.3, 0, 0, {25, 15}),
                  symbol(BARCODE_DBAR_OMNSTK, "0400638133394", 0.3, 0, 0, {75, 15})}};
    // GS1 DataBar Expanded among other symbols on an A4 sheet of fifteen,
    // turned by quarter turns, level on a page turned by /Rotate, and beside
    // an Expanded Stacked symbol whose data ends the same: each comes back
    // on its own, of its own data, rows and place.
    const QList<testing::SheetLabel> labels = testing::sheetLabels();
    const QString neighbours = QStringLiteral("neighbours");
    out << Sheet{neighbours, QStringLiteral("Sheet, quarter turns"), {210, 297}, testing::sheetSymbols({0, 90, 180, 270}),
                 0, false, labels};
    out << Sheet{neighbours, QStringLiteral("Sheet, page turned"), {210, 297}, testing::sheetSymbols({0}), 0, false,
                 labels, false, 90};
    const auto pair = [&](double moduleMm, double gapMm) {
        SymbolDrawing expanded = symbol(BARCODE_DBAR_EXP, labels[9].data, moduleMm, 0, 0, {});
        SymbolDrawing stacked = symbol(BARCODE_DBAR_EXPSTK, labels[10].data, moduleMm, 0, 0, {});
        const double first = testing::symbolModules(expanded).sizeMm.width();
        const double second = testing::symbolModules(stacked).sizeMm.width();
        expanded.centreMm = QPointF(15 + first / 2, 60);
        stacked.centreMm = QPointF(15 + first + gapMm + second / 2, 60);
        return Sheet{neighbours,
                     QStringLiteral("Expanded beside stacked, %1 mm modules %2 mm apart").arg(moduleMm).arg(gapMm),
                     {200, 120}, {expanded, stacked}, 0, false, {labels[9], labels[10]}};
    };
    out << pair(0.33, 20) << pair(0.36, 8);

    // GS1 DataBar Expanded Stacked alone on a page at a slant, drawn as
    // vectors and by the program: its rows and its direction.
    const testing::SheetLabel lot{BARCODE_DBAR_EXPSTK, "[01]09501101530003[10]ABC123[17]261231",
                                  "(01)09501101530003(10)ABC123(17)261231", 36, {40, 20}};
    const auto alone = [&](const testing::SheetLabel& label, const char* content, double angle, bool program) {
        return Sheet{QStringLiteral("stacked"),
                     QStringLiteral("Expanded Stacked of %1, %2 at %3")
                         .arg(QLatin1String(content), program ? QStringLiteral("label") : QStringLiteral("vectors"))
                         .arg(angle),
                     {100, 100}, {symbol(BARCODE_DBAR_EXPSTK, label.data, 0.33, 0, angle, {50, 50})}, 0, false, {label},
                     program};
    };
    for (const double angle : {30.0, 120.0, 210.0, 300.0})
        out << alone(lot, "lot and date", angle, false);
    for (const double angle : {255.0, 345.0})
        out << alone(lot, "lot and date", angle, true);
    for (const double angle : {0.0, 30.0})
        out << alone(labels[10], "weight", angle, false);
    for (const double angle : {0.0, 255.0})
        out << alone(labels[10], "weight", angle, true);

    // The program's own A4 sheet of fifteen labels at slants of their own,
    // a PDF417 at 37 degrees among them, and all at 37 degrees.
    out << Sheet{QStringLiteral("labels"), QStringLiteral("Label sheet, tilted"), {210, 297},
                 testing::sheetSymbols({0, 17, 143, 331, 222, 53, 98, 290, 15, 60, 165, 201, 37, 8, 75}), 0, false,
                 labels, true};
    out << Sheet{QStringLiteral("labels"), QStringLiteral("Label sheet at 37°"), {210, 297}, testing::sheetSymbols({37}),
                 0, false, labels, true};

    // PDF417 takes its direction from its modules' edges.
    for (const double angle : {143.0, 222.0, 17.0}) {
        out << Sheet{QStringLiteral("PDF417"), QStringLiteral("PDF417 at %1").arg(angle), {50, 50},
                     {symbol(BARCODE_PDF417, "Vyx PDF417", 0.3, 0, angle, {25, 25})}};
    }
    return out;
}

// The program type a drawn symbology comes back as.
int programType(int symbology)
{
    switch (symbology) {
    case BARCODE_C25INTER: return 8;
    case BARCODE_CODABAR: return 5;
    case BARCODE_CODE39: return 6;
    case BARCODE_DBAR_OMN: return 33;
    case BARCODE_DBAR_STK: // the program has no type of its own for it
    case BARCODE_DBAR_OMNSTK: return 37;
    case BARCODE_PDF417: return 28;
    case BARCODE_CODE93: return 18;
    case BARCODE_DBAR_EXPSTK: return 36;
    default: return 0;
    }
}

bool twoDimensional(int symbology)
{
    return symbology == BARCODE_PDF417 || symbology == BARCODE_DBAR_STK || symbology == BARCODE_DBAR_OMNSTK ||
           symbology == BARCODE_DBAR_EXPSTK || symbology == BARCODE_QRCODE || symbology == BARCODE_DATAMATRIX ||
           symbology == BARCODE_AZTEC;
}

// Where a point of the page (mm, y down) shows on the page turned by its
// /Rotate `rotate`.
QPointF shownAt(QPointF point, const QSizeF& pageMm, int rotate)
{
    switch (rotate) {
    case 90: return {pageMm.height() - point.y(), point.x()};
    case 180: return {pageMm.width() - point.x(), pageMm.height() - point.y()};
    case 270: return {point.y(), pageMm.width() - point.x()};
    default: return point;
    }
}

struct Imported
{
    PdfImportResult result;
    QString error;
    QList<DrawnSymbol> drawn;
};

} // namespace

class TestPdfSymbols : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QHash<QString, Imported> imported;

    const Imported& importSheet(const Sheet& sheet)
    {
        auto found = imported.find(sheet.name);
        if (found != imported.end())
            return *found;
        Imported& out = imported[sheet.name];
        const QString path = dir.filePath(sheet.name + QStringLiteral(".pdf"));
        if (sheet.program) {
            if (!testing::writeLabelPdf(testing::labelDocument(sheet.labels, sheet.symbols, sheet.sizeMm), path, out.error))
                return out;
            importPdfPage(path, 0, false, 300, out.result, out.error);
            return out;
        }
        testing::PdfBuilder pdf;
        testing::PdfPage page;
        const double heightPt = sheet.sizeMm.height() * kPointsPerMm;
        page.mediaBox = {0, 0, sheet.sizeMm.width() * kPointsPerMm, heightPt};
        page.rotate = sheet.rotate;
        QByteArray xobjects;
        for (const SymbolDrawing& drawing : sheet.symbols) {
            out.drawn << (sheet.imageDpi > 0 ? testing::drawSymbolImage(pdf, drawing, sheet.imageDpi, heightPt, xobjects)
                                             : testing::drawSymbol(drawing, heightPt));
            page.content += out.drawn.back().content;
            if (sheet.captions) {
                // Helvetica's digits and capitals are about 0.6 of the size wide.
                const double size = 8;
                const QSizeF bars = out.drawn.back().modules.sizeMm;
                const double x = drawing.centreMm.x() * kPointsPerMm - 0.3 * size * double(drawing.data.size());
                const double y = heightPt - (drawing.centreMm.y() + bars.height() / 2 + 1) * kPointsPerMm - size;
                page.content += "BT /F1 " + pdfReal(size) + " Tf " + pdfReal(x) + " " + pdfReal(y) + " Td (" +
                                drawing.data + ") Tj ET\n";
            }
        }
        if (sheet.captions)
            page.resources = "/Font << /F1 " + pdfRef(testing::addStandardFont(pdf, "Helvetica")) + " >>";
        if (!xobjects.isEmpty())
            page.resources += " /XObject << " + xobjects + ">>";
        pdf.addPage(page);
        if (!testing::writeBytes(path, pdf.finish()))
            out.error = QStringLiteral("not written");
        else
            importPdfPage(path, 0, false, 300, out.result, out.error);
        return out;
    }

    static void symbolRows(const QString& item)
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("index");
        for (const Sheet& sheet : sheets()) {
            if (sheet.item != item)
                continue;
            for (qsizetype i = 0; i < sheet.symbols.size(); ++i) {
                const SymbolDrawing& drawing = sheet.symbols[i];
                QTest::addRow("%s: %s at %g°", qPrintable(sheet.name), drawing.data.constData(), drawing.angle)
                    << sheet.name << int(i);
            }
        }
    }

    // The symbol comes back as one barcode of its type, data, direction and
    // box; the page keeps nothing of it.
    void checkSymbol()
    {
        QFETCH(QString, sheet);
        QFETCH(int, index);
        const QList<Sheet> all = sheets();
        const auto own = std::find_if(all.begin(), all.end(), [&](const Sheet& s) { return s.name == sheet; });
        QVERIFY(own != all.end());
        const Imported& page = importSheet(*own);
        QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
        const SymbolDrawing& drawing = own->symbols[index];

        // Nothing of any symbol is left on the page or counted as not taken over.
        QCOMPARE(page.result.skipped, 0);
        for (const EtkObject& object : page.result.document.objects)
            QCOMPARE(object.kind, ObjectKind::Barcode);
        QCOMPARE(page.result.document.objects.size(), own->symbols.size());

        const bool labelled = index < own->labels.size();
        const int type = labelled ? own->labels[index].type : programType(drawing.symbology);
        const QString data = QString::fromLatin1(labelled ? own->labels[index].shown : drawing.data.constData());
        const auto back = std::find_if(page.result.document.objects.begin(), page.result.document.objects.end(),
                                       [&](const EtkObject& object) { return object.text == data; });
        QVERIFY2(back != page.result.document.objects.end(), qPrintable(data));
        const EtkObject& object = *back;
        QCOMPARE(object.barcodeType, type);

        const double angle = std::remainder(object.angleDeg - object.rotation, 360.0);
        const double drawnAngle = drawing.angle + own->rotate;
        QVERIFY2(std::abs(std::remainder(angle - drawnAngle, 360.0)) <= 0.5,
                 qPrintable(QStringLiteral("%1 degrees").arg(angle)));

        // The box: the modules with zint's light margins along the symbol
        // (none for two-dimensional symbols), centred where they are; on
        // the program's label the barcode object's box, in which a symbol
        // of two dimensions keeps its own shape.
        const bool flat = twoDimensional(drawing.symbology);
        double left = 0, right = 0, width = 0, height = 0;
        if (own->program) {
            width = own->labels[index].sizeMm.width();
            height = own->labels[index].sizeMm.height();
        } else {
            const testing::SymbolModules& modules = page.drawn[index].modules;
            QVERIFY(!page.drawn[index].content.isEmpty());
            left = flat ? 0 : modules.leftMm;
            right = flat ? 0 : modules.rightMm;
            width = modules.sizeMm.width() + left + right;
            height = modules.sizeMm.height();
        }
        const double a = drawnAngle * M_PI / 180;
        const QPointF u(std::cos(a), std::sin(a));
        const QPointF centre = shownAt(drawing.centreMm, own->sizeMm, own->rotate) + u * ((right - left) / 2);
        const QPolygonF outline = etkObjectOutline(object);
        const QPointF middle = (outline[0] + outline[1] + outline[2] + outline[3]) / 4;
        const bool captioned = object.barcodeDisplay == 2;
        QCOMPARE(captioned, own->captions);
        // A text line below widens the box across the symbol only.
        const QPointF off = middle - centre;
        const double along = off.x() * u.x() + off.y() * u.y();
        const double across = -off.x() * u.y() + off.y() * u.x();
        QVERIFY2(std::abs(along) <= 0.5 && (captioned ? across >= -0.5 && across <= 5 : std::abs(across) <= 0.5),
                 qPrintable(QStringLiteral("centre %1 mm along, %2 mm across").arg(along).arg(across)));
        const bool ownShape = own->program && flat;
        QVERIFY2((ownShape ? object.storedWidth <= width + 0.5 : std::abs(object.storedWidth - width) <= 0.5) &&
                     (captioned ? object.storedHeight > height
                                : ownShape ? object.storedHeight <= height + 0.5
                                           : std::abs(object.storedHeight - height) <= 0.5),
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(object.storedWidth).arg(object.storedHeight)));
    }

private slots:
    // Vector Code 39 with narrow bars of 0.25 or 0.19 mm and wide ones twice
    // as wide, with and without its text below: read a second time from a
    // finer rendering of its place, whatever pixels its edges fall on.
    void code39WithSpaces_data() { symbolRows(QStringLiteral("spaces")); }
    void code39WithSpaces() { checkSymbol(); }

    // ITF and Codabar near 45 degrees from an axis, Code 39 from 30 to 60,
    // as vector bars and as images; alone on a page too.
    void tiltedLinearSymbols_data() { symbolRows(QStringLiteral("tilted")); }
    void tiltedLinearSymbols() { checkSymbol(); }

    // A one-row DataBar Omnidirectional stays one row at any angle; stacked
    // DataBar, with short rows too, comes back with all its bars.
    void dataBarRows_data() { symbolRows(QStringLiteral("DataBar")); }
    void dataBarRows() { checkSymbol(); }

    // PDF417 drawn as vectors at a slant takes the direction of its
    // modules' edges, and all its modules.
    void pdf417Directions_data() { symbolRows(QStringLiteral("PDF417")); }
    void pdf417Directions() { checkSymbol(); }

    // DataBar Expanded beside other symbols, stacked DataBar the nearest:
    // no symbol takes another's bars or data.
    void dataBarAmongOthers_data() { symbolRows(QStringLiteral("neighbours")); }
    void dataBarAmongOthers() { checkSymbol(); }

    // DataBar Expanded Stacked at any slant keeps its rows and direction.
    void expandedStacked_data() { symbolRows(QStringLiteral("stacked")); }
    void expandedStacked() { checkSymbol(); }

    // The program's own labels, turned every way on one sheet.
    void labelSheet_data() { symbolRows(QStringLiteral("labels")); }
    void labelSheet() { checkSymbol(); }
};

MARVOLECT_TEST_MAIN(TestPdfSymbols)
#include "tst_pdf_symbols.moc"

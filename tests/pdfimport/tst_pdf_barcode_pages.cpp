// Barcodes on whole PDF pages that the test writes, imported as editable
// objects: EAN add-ons, symbols tilted by any angle as vector bars and as
// turned images, a text line at the page edge, patterns that only look like
// barcodes to the reader, and a rectangular Data Matrix.

#include "../render/barcode_fixtures.h"
#include "helpers_pdfimport.h"
#include "pdf_fixtures.h"
#include "pdfimport/BarcodeRecognition.h"
#include "pdfimport/PdfImport.h"
#include "testmain.h"

#include "document/EtkLayout.h"
#include "language/Translation.h"
#include "render/ZintCompat.h"

#include <cmath>

using namespace marvolect;
using testing::barcodeObject;
using testing::pdfReal;
using testing::pdfRef;

namespace {

EtkDocument labelOf(double width, double height, const QList<EtkObject>& objects)
{
    EtkDocument label = newEtkDocument();
    label.labelWidth = label.pageWidth = width;
    label.labelHeight = label.pageHeight = height;
    label.objects = objects;
    updateEtkLayout(label);
    return label;
}

EtkObject placed(EtkObject object, double x, double y, double angle = 0)
{
    object.x = x;
    object.y = y;
    object.angleDeg = angle;
    object.barcodeRenderingMode = 1;
    return object;
}

// The direction an imported object reads in, clockwise on the page.
double readingAngle(const EtkObject& object)
{
    return std::remainder(object.angleDeg - object.rotation, 360.0);
}

// An 8-bit gray image drawn on a page, turned clockwise by `angle` about its centre at (cx, cy) points.
QByteArray turnedImage(testing::PdfBuilder& pdf, const QImage& image, double dpi, double angle, double cx, double cy)
{
    const int object = testing::addGrayImage(pdf, image);
    const double w = image.width() * 72 / dpi, h = image.height() * 72 / dpi;
    const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
    // PDF user space has y upwards: clockwise on the page turns by -angle there.
    const double a = w * c, b = -w * s, cc = h * s, d = h * c;
    const QByteArray name = "/Im" + QByteArray::number(object);
    return "q " + pdfReal(a) + " " + pdfReal(b) + " " + pdfReal(cc) + " " + pdfReal(d) + " " +
           pdfReal(cx - (a + cc) / 2) + " " + pdfReal(cy - (b + d) / 2) + " cm " + name + " Do Q\n";
}

// A Data Matrix as zint draws it, 4 pixels a module with a quiet zone:
// square, or rectangular of 16 x 36 modules.
QImage dataMatrix(const QByteArray& data, bool square)
{
    ZintSymbol symbol = createZintSymbol();
    symbol->symbology = BARCODE_DATAMATRIX;
    if (square)
        symbol->option_3 = DM_SQUARE;
    else
        symbol->option_2 = 29;
    symbol->scale = 2;
    symbol->whitespace_width = symbol->whitespace_height = 2;
    return testing::zintImage(symbol, data);
}

} // namespace

class TestPdfBarcodePages : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    PdfImportResult import(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        PdfImportResult result;
        QString error;
        if (!testing::writeBytes(path, bytes) || !importPdfPage(path, 0, false, 300, result, error))
            qWarning() << name << error;
        return result;
    }

    PdfImportResult import(const QString& name, const EtkDocument& label)
    {
        const QString path = dir.filePath(name);
        PdfImportResult result;
        QString error;
        if (!testing::writeLabelPdf(label, path, error) || !importPdfPage(path, 0, false, 300, result, error))
            qWarning() << name << error;
        return result;
    }

    // The page imports as one barcode of `type` reading `text` and nothing else.
    void importsAsOneBarcode(const QString& name, const QByteArray& bytes, int type, const QString& text)
    {
        const PdfImportResult result = import(name, bytes);
        QCOMPARE(result.document.objects.size(), 1);
        const EtkObject& symbol = result.document.objects.front();
        QCOMPARE(symbol.kind, ObjectKind::Barcode);
        QCOMPARE(symbol.barcodeType, type);
        QCOMPARE(symbol.text, text);
    }

    static QList<EtkObject> ofKind(const PdfImportResult& result, ObjectKind kind)
    {
        QList<EtkObject> out;
        for (const EtkObject& object : result.document.objects) {
            if (object.kind == kind)
                out << object;
        }
        return out;
    }

private slots:
    // An EAN-13 with a two- and a five-digit add-on comes back at its size
    // and place, its add-on's bars and digits with it.
    void addOns()
    {
        const EtkObject two = placed(barcodeObject(9, QStringLiteral("400638133393+12"), 50, 20, 2), 10, 5);
        const EtkObject five = placed(barcodeObject(10, QStringLiteral("400638133393+12345"), 60, 20, 2), 10, 40);
        const PdfImportResult result = import(QStringLiteral("addons.pdf"), labelOf(100, 70, {two, five}));
        QCOMPARE(result.document.objects.size(), 2);
        QCOMPARE(result.skipped, 0);
        for (const EtkObject& object : result.document.objects) {
            const EtkObject& original = object.barcodeType == 9 ? two : five;
            QCOMPARE(object.kind, ObjectKind::Barcode);
            QCOMPARE(object.barcodeDisplay, 2);
            const QRectF box(object.x, object.y, object.width, object.height);
            const QRectF wanted(original.x, original.y, original.width, original.height);
            QVERIFY2(qAbs(box.left() - wanted.left()) < 0.5 && qAbs(box.right() - wanted.right()) < 0.5 &&
                         qAbs(box.top() - wanted.top()) < 0.5 && qAbs(box.bottom() - wanted.bottom()) < 0.5,
                     qPrintable(QStringLiteral("type %1: %2 %3 %4 %5").arg(object.barcodeType).arg(box.x())
                                    .arg(box.y()).arg(box.width()).arg(box.height())));
        }
    }

    // EAN-13, EAN-8 and UPC-A, with their text below or without it, come
    // back where they stood, at their size.
    void retailPlace_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("display");
        QTest::newRow("EAN-13") << 1 << "4006381333931" << 40.0 << 20.0 << 2;
        QTest::newRow("EAN-13 without text") << 1 << "4006381333931" << 40.0 << 20.0 << 0;
        QTest::newRow("EAN-8") << 2 << "96385074" << 40.0 << 20.0 << 2;
        QTest::newRow("EAN-8, small") << 2 << "96385074" << 22.0 << 16.0 << 2;
        QTest::newRow("EAN-8 without text") << 2 << "96385074" << 40.0 << 20.0 << 0;
        QTest::newRow("UPC-A") << 3 << "036000291452" << 40.0 << 20.0 << 2;
        QTest::newRow("UPC-A, small") << 3 << "036000291452" << 30.0 << 25.0 << 2;
        QTest::newRow("UPC-A without text") << 3 << "036000291452" << 40.0 << 20.0 << 0;
    }
    void retailPlace()
    {
        QFETCH(int, type);
        QFETCH(QString, data);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, display);
        const EtkObject original = placed(barcodeObject(type, data, width, height, display), 12, 8);
        const PdfImportResult result = import(QStringLiteral("retail.pdf"), labelOf(70, 40, {original}));
        QCOMPARE(result.document.objects.size(), 1);
        const EtkObject& object = result.document.objects.front();
        QCOMPARE(object.barcodeType, type);
        QCOMPARE(object.text, data);
        QVERIFY2(qAbs(object.x - original.x) < 0.3 && qAbs(object.y - original.y) < 0.3 &&
                     qAbs(object.width - original.width) < 0.5 && qAbs(object.height - original.height) < 0.5,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(object.x).arg(object.y).arg(object.width)
                                .arg(object.height)));
    }

    // An EAN-13 drawn as one rectangle per bar whose guard bars reach down
    // beside the digits below the others, as some report writers draw it:
    // one barcode, no guard bar left over.
    void guardBarsReachingDown()
    {
        const QString data = QStringLiteral("4006381333931");
        // EAN-13 by hand: the first digit chooses the left half's code sets.
        static const char* const setA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                             "0110001", "0101111", "0111011", "0110111", "0001011"};
        static const char* const parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                               "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
        const auto digit = [&](int i) { return data.at(i).unicode() - '0'; };
        QByteArray modules = "101";
        for (int i = 1; i <= 6; ++i) {
            const QByteArray a = setA[digit(i)];
            QByteArray code = a;
            if (parity[digit(0)][i - 1] == 'B') {
                // Set B: set C (set A inverted) read backwards.
                for (int k = 0; k < 7; ++k)
                    code[k] = a[6 - k] == '1' ? '0' : '1';
            }
            modules += code;
        }
        modules += "01010";
        for (int i = 7; i <= 12; ++i) {
            QByteArray code = setA[digit(i)];
            for (char& c : code)
                c = c == '1' ? '0' : '1';
            modules += code;
        }
        modules += "101";
        QCOMPARE(modules.size(), 95);
        const double module = 0.935, left = 30, top = 150, low = 50, high = 60;
        QByteArray bars = "0 g\n";
        for (int x = 0; x < 95; ++x) {
            if (modules[x] != '1' || (x > 0 && modules[x - 1] == '1'))
                continue;
            int end = x;
            while (end < 95 && modules[end] == '1')
                ++end;
            const bool guard = x < 3 || (x >= 45 && x < 50) || x >= 92;
            const double height = guard ? high : low;
            bars += pdfReal(left + x * module) + " " + pdfReal(top - height) + " " + pdfReal((end - x) * module) + " " +
                    pdfReal(height) + " re f\n";
        }
        testing::PdfBuilder pdf;
        const int font = testing::addStandardFont(pdf, "Helvetica");
        testing::PdfPage page;
        page.mediaBox = {0, 0, 200, 200};
        page.content = bars + "BT /F1 8 Tf 22 " + pdfReal(top - high) + " Td (4) Tj 12 0 Td (006381) Tj 44 0 Td (333931) Tj ET";
        page.resources = "/Font << /F1 " + pdfRef(font) + " >>";
        pdf.addPage(page);
        const PdfImportResult result = import(QStringLiteral("guards.pdf"), pdf.finish());
        const QList<EtkObject> barcodes = ofKind(result, ObjectKind::Barcode);
        QCOMPARE(barcodes.size(), 1);
        QCOMPARE(barcodes.front().text, data);
        QCOMPARE(ofKind(result, ObjectKind::Shape).size(), 0);
    }

    // A Code 39 drawn bar by bar with narrow bars of 0.133 mm and wide ones
    // three times as wide, as small report libraries draw it: one barcode.
    void fineCode39()
    {
        const QByteArray data = "12345";
        const QHash<char, QByteArray> patterns{{'*', "nwnnwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"},
                                               {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"}, {'5', "wnnwwnnnn"}};
        const double narrow = 0.133 * 72 / 25.4, wide = 3 * narrow;
        QByteArray bars = "0 g\n";
        double x = 30;
        for (const char c : "*" + data + "*") {
            const QByteArray pattern = patterns.value(c);
            for (qsizetype i = 0; i < pattern.size(); ++i) {
                const double width = pattern[i] == 'w' ? wide : narrow;
                if (i % 2 == 0)
                    bars += pdfReal(x) + " 40 " + pdfReal(width) + " 28 re f\n";
                x += width;
            }
            x += narrow;
        }
        testing::PdfBuilder pdf;
        testing::PdfPage page;
        page.mediaBox = {0, 0, 120, 100};
        page.content = bars;
        pdf.addPage(page);
        importsAsOneBarcode(QStringLiteral("code39.pdf"), pdf.finish(), 6, QString::fromLatin1(data));
    }

    // Symbols the reader reads cleanly, standing alone, come back however
    // low their bars: Code 128 of 60 mm with 3 to 5 mm bars, DataBar
    // Omnidirectional drawn free in its box.
    void lowLinearSymbols_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("mode");
        QTest::newRow("Code 128, 5 mm bars") << 21 << "MV-2026-0001" << 60.0 << 5.0 << 1;
        QTest::newRow("Code 128, 3 mm bars") << 21 << "LIEF-4711" << 60.0 << 3.0 << 1;
        QTest::newRow("DataBar Omnidirectional, free") << 33 << "0400638133393" << 40.0 << 12.0 << 0;
        QTest::newRow("DataBar Omnidirectional, low") << 33 << "0400638133393" << 40.0 << 5.0 << 0;
    }
    void lowLinearSymbols()
    {
        QFETCH(int, type);
        QFETCH(QString, data);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, mode);
        EtkObject symbol = placed(barcodeObject(type, data, width, height), 10, 10);
        symbol.barcodeRenderingMode = mode;
        const PdfImportResult result = import(QStringLiteral("low.pdf"), labelOf(width + 20, height + 20, {symbol}));
        const QList<EtkObject> barcodes = ofKind(result, ObjectKind::Barcode);
        QCOMPARE(barcodes.size(), 1);
        QCOMPARE(barcodes.front().barcodeType, type);
        QCOMPARE(barcodes.front().text, data);
        QCOMPARE(result.document.objects.size(), 1);
    }

    // Stacked DataBar, which the reader reports as its one-row kind, comes
    // back stacked, and MaxiCode, which it reads without a place, where it
    // was; each as one object.
    void misreportedKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("data");
        QTest::newRow("Omnidirectional stacked") << 37 << "0400638133393";
        QTest::newRow("Expanded stacked") << 36 << "(01)04006381333931(3103)000123";
        QTest::newRow("MaxiCode") << 42 << "Vyx Maxi";
    }
    void misreportedKinds()
    {
        QFETCH(int, type);
        QFETCH(QString, data);
        const EtkObject symbol = placed(barcodeObject(type, data, 40, 20), 10, 10);
        const PdfImportResult result = import(QStringLiteral("stacked.pdf"), labelOf(60, 40, {symbol}));
        const QList<EtkObject> barcodes = ofKind(result, ObjectKind::Barcode);
        QCOMPARE(barcodes.size(), 1);
        QCOMPARE(barcodes.front().barcodeType, type);
        QCOMPARE(barcodes.front().text, data);
        QCOMPARE(result.document.objects.size(), 1);
        // Centred where the symbol was, not on the rows the reader read.
        const EtkObject& back = barcodes.front();
        QVERIFY2(qAbs(back.x + back.width / 2 - 30) < 1 && qAbs(back.y + back.height / 2 - 20) < 1,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(back.x).arg(back.y).arg(back.width).arg(back.height)));
    }

    // A Code 128 in code set B drawn as one rectangle per bar with a module
    // of half a point, as PostScript converters write it, and its text line
    // below: one barcode, no rectangle left over.
    void vectorCode128SetB()
    {
        const QByteArray data = "LIEF-4711";
        int sum = 104;
        QByteArray modules = kCode128Patterns[104];
        for (qsizetype i = 0; i < data.size(); ++i) {
            modules += kCode128Patterns[data[i] - 32];
            sum += int(i + 1) * (data[i] - 32);
        }
        modules += QByteArray(kCode128Patterns[sum % 103]) + kCode128Stop;
        QByteArray bars = "0 g\n";
        double x = 30;
        for (qsizetype i = 0; i < modules.size(); ++i) {
            const double width = (modules[i] - '0') * 0.5;
            if (i % 2 == 0)
                bars += pdfReal(x) + " 40 " + pdfReal(width) + " 36 re f\n";
            x += width;
        }
        testing::PdfBuilder pdf;
        const int font = testing::addStandardFont(pdf, "Helvetica");
        testing::PdfPage page;
        page.mediaBox = {0, 0, 140, 100};
        page.content = bars + "BT /F1 8 Tf 42 30 Td (" + data + ") Tj ET";
        page.resources = "/Font << /F1 " + pdfRef(font) + " >>";
        pdf.addPage(page);
        importsAsOneBarcode(QStringLiteral("setb.pdf"), pdf.finish(), 21, QString::fromLatin1(data));
    }

    // Code 128 symbols drawn as bars at slants of a few degrees and near a
    // quarter turn keep their direction and their bars' whole height; the
    // path of turned bars goes with the barcode.
    void tiltedBars()
    {
        const QList<double> angles{1, 3, 10, 60, -30, -80};
        QList<EtkObject> objects;
        for (qsizetype i = 0; i < angles.size(); ++i)
            objects << placed(barcodeObject(21, QStringLiteral("MV-%1").arg(i), 40, 12), 13 + 66 * (i % 3),
                              44 + 100 * (i / 3), angles[i]);
        const PdfImportResult result = import(QStringLiteral("tilted.pdf"), labelOf(200, 200, objects));
        QCOMPARE(result.skipped, 0);
        const QList<EtkObject> barcodes = ofKind(result, ObjectKind::Barcode);
        QCOMPARE(barcodes.size(), angles.size());
        for (const EtkObject& barcode : barcodes) {
            const double wanted = angles[barcode.text.mid(3).toInt()];
            QVERIFY2(qAbs(readingAngle(barcode) - wanted) < 0.3 && qAbs(barcode.storedHeight - 12) < 0.3 &&
                         qAbs(barcode.storedWidth - 40) < 0.5,
                     qPrintable(QStringLiteral("%1: %2 degrees, %3 x %4 mm").arg(barcode.text)
                                    .arg(readingAngle(barcode)).arg(barcode.storedWidth).arg(barcode.storedHeight)));
        }
    }

    // A symbol drawn as an image turned by 45 degrees either way is found,
    // and the image goes with it.
    void turnedImages()
    {
        const QImage code = testing::renderBarcodeLabel(barcodeObject(21, QStringLiteral("Vyx 45"), 40, 12), 150);
        testing::PdfBuilder pdf;
        testing::PdfPage page;
        page.mediaBox = {0, 0, 300, 400};
        page.content = turnedImage(pdf, code, 150, 45, 150, 300) + turnedImage(pdf, code, 150, -45, 150, 100);
        page.resources = "/XObject << /Im1 " + pdfRef(1) + " /Im2 " + pdfRef(2) + " >>";
        pdf.addPage(page);
        const PdfImportResult result = import(QStringLiteral("turned.pdf"), pdf.finish());
        QCOMPARE(result.skipped, 0);
        QList<double> angles;
        for (const EtkObject& barcode : ofKind(result, ObjectKind::Barcode)) {
            QCOMPARE(barcode.text, QStringLiteral("Vyx 45"));
            angles << std::round(readingAngle(barcode));
        }
        std::sort(angles.begin(), angles.end());
        QCOMPARE(angles, (QList<double>{-45, 45}));
    }

    // An EAN-13 at the bottom edge keeps its human-readable line: its digits
    // stand on their baseline 1.5 points above the edge.
    void captionAtTheEdge()
    {
        QImage bars = testing::renderBarcodeLabel(barcodeObject(1, QStringLiteral("400638133393"), 36, 20), 300);
        QRect ink;
        for (int y = 0; y < bars.height(); ++y) {
            for (int x = 0; x < bars.width(); ++x) {
                if (bars.pixelColor(x, y).lightness() < 128)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        bars = bars.copy(ink.adjusted(-40, -4, 40, 4));
        testing::PdfBuilder pdf;
        const int font = testing::addStandardFont(pdf, "Helvetica");
        testing::PdfPage page;
        page.mediaBox = {0, 0, 150, 80};
        const double height = bars.height() * 72.0 / 300;
        page.content = turnedImage(pdf, bars, 300, 0, 75, 10 + height / 2) +
                       "BT /F1 8 Tf 44 1.5 Td (4 006381 333931) Tj ET";
        page.resources = "/Font << /F1 " + pdfRef(font) + " >> /XObject << /Im2 " + pdfRef(2) + " >>";
        pdf.addPage(page);
        const PdfImportResult result = import(QStringLiteral("edge.pdf"), pdf.finish());
        QCOMPARE(result.document.objects.size(), 1);
        QCOMPARE(result.document.objects.front().barcodeDisplay, 2);
        QCOMPARE(result.skipped, 0);
    }

    // Rows of stripes tiled over a page, which the reader takes for GS1
    // DataBar symbols at several places (with a sound check digit): no
    // symbol stands there, nothing is taken over as one.
    void stripesAreNoBarcode()
    {
        // Bar and gap widths in modules of 0.4 points, one row of 60 points.
        const QByteArray widths = "22224241334123412444412422444223111123343334322313314313";
        QByteArray tile;
        double x = 0;
        for (qsizetype i = 0; i + 1 < widths.size(); i += 2) {
            const double bar = 0.4 * (widths[i] - '0');
            tile += pdfReal(x) + " 0 " + pdfReal(bar) + " 20 re ";
            x += bar + 0.4 * (widths[i + 1] - '0');
        }
        testing::PdfBuilder pdf;
        const int pattern = pdf.addStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 60 21] /XStep 60 "
                                          "/YStep 21 /Resources << >>",
                                          tile + "f");
        testing::PdfPage page;
        page.mediaBox = {0, 0, 300, 300};
        page.content = "/Pattern cs /P scn 0 0 300 300 re f";
        page.resources = "/Pattern << /P " + pdfRef(pattern) + " >>";
        pdf.addPage(page);
        const QString path = dir.filePath(QStringLiteral("stripes.pdf"));
        QVERIFY(testing::writeBytes(path, pdf.finish()));
        PdfImportResult result;
        QString error;
        QVERIFY(!importPdfPage(path, 0, false, 300, result, error));
        QCOMPARE(error, tx("Diese Seite enthält keine unterstützten bearbeitbaren Objekte. Wählen Sie die Grafikvariante."));
    }

    // A rectangular Data Matrix (16 x 36 modules) comes back as a Data
    // Matrix with its data in its box, like the square one beside it; none
    // of its modules stays behind.
    void rectangularDataMatrix()
    {
        const QImage rectangular = dataMatrix("Lot A-17 / 2026", false);
        const QImage square = dataMatrix("Lot A-17 / 2026", true);
        QVERIFY(!rectangular.isNull() && !square.isNull());
        QVERIFY(rectangular.width() > 1.8 * rectangular.height());
        testing::PdfBuilder pdf;
        testing::PdfPage page;
        page.mediaBox = {0, 0, 200, 200};
        page.content = turnedImage(pdf, rectangular, 300, 0, 100, 150) + turnedImage(pdf, square, 300, 0, 100, 60);
        page.resources = "/XObject << /Im1 " + pdfRef(1) + " /Im2 " + pdfRef(2) + " >>";
        pdf.addPage(page);
        const PdfImportResult result = import(QStringLiteral("datamatrix.pdf"), pdf.finish());
        QCOMPARE(result.document.objects.size(), 2);
        QCOMPARE(result.skipped, 0);
        for (const EtkObject& symbol : result.document.objects) {
            QCOMPARE(symbol.barcodeType, 25);
            QCOMPARE(symbol.text, QStringLiteral("Lot A-17 / 2026"));
        }
        const EtkObject& upper = result.document.objects.at(0).y < result.document.objects.at(1).y
                                     ? result.document.objects.at(0)
                                     : result.document.objects.at(1);
        QVERIFY2(upper.width > 1.8 * upper.height, qPrintable(QStringLiteral("%1 x %2").arg(upper.width).arg(upper.height)));
    }
};

MARVOLECT_TEST_MAIN(TestPdfBarcodePages)
#include "tst_pdf_barcode_pages.moc"

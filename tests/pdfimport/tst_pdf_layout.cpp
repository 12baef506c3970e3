// Page records placed as label objects: limits per kind and in all, refused
// records counted, turns and free angles, drawing order.

#include "pdfimport/PdfLayout.h"
#include "testmain.h"

#include "language/Translation.h"

using namespace marvolect;

// Registers PdfPage with Qt's meta-type system so counts_data can use it as a data column.
Q_DECLARE_METATYPE(marvolect::PdfPage)

namespace {

// 595.28 × 841.89 points is A4 (210 × 297 mm at 72 points per inch), the page most records below
// are laid out on.
PdfPage a4()
{
    PdfPage page;
    page.width = 595.28;
    page.height = 841.89;
    return page;
}

// A 60 × 12 pt text record whose y advances with order modulo 500, so records spread down the page
// and even order 499 gives y 549, still inside the A4 height.
PdfText text(int order, double fontSize = 10)
{
    PdfText t;
    t.text = QStringLiteral("Lieferschein");
    t.x = 50;
    t.y = 50 + order % 500;
    t.width = 60;
    t.height = 12;
    t.fontSize = fontSize;
    t.order = order;
    return t;
}

// A 40 × 20 pt filled rectangle spread down the page like text(), with no stroke by default.
PdfRect rect(int order, double stroke = 0)
{
    PdfRect r;
    r.x = 100;
    r.y = 100 + order % 500;
    r.width = 40;
    r.height = 20;
    r.filled = true;
    r.strokeWidth = stroke;
    r.order = order;
    return r;
}

// Type 21 with data "12345" is accepted by layoutObjects; the counts rows vary type and data to
// reach the refusals (types 20 and 44, empty data, 17401 characters).
PdfBarcode barcode(int order, int type = 21, const QString& data = QStringLiteral("12345"))
{
    PdfBarcode b;
    b.text = data;
    b.barcodeType = type;
    b.x = 200;
    b.y = 200;
    b.width = 100;
    b.height = 40;
    b.textSize = 8;
    b.order = order;
    return b;
}

} // namespace

class TestPdfLayout : public QObject
{
    Q_OBJECT

private slots:
    // Rows give the records, the expected object count and layoutObjects' return value. First row:
    // 150 texts and 120 rectangles are capped at 99 per kind, so 198 are placed, and the return is
    // the 2 skipped plus 51 + 21 = 72 refused.
    void counts_data()
    {
        QTest::addColumn<PdfPage>("page");
        QTest::addColumn<QList<PdfBarcode>>("barcodes");
        QTest::addColumn<int>("placed");
        QTest::addColumn<int>("counted");

        PdfPage many = a4();
        many.skipped = 2;
        for (int i = 0; i < 150; ++i)
            many.texts.push_back(text(2 * i));
        for (int i = 0; i < 120; ++i)
            many.rects.push_back(rect(2 * i + 1));
        QTest::newRow("99 of each kind") << many << QList<PdfBarcode>{} << 198 << 2 + 72;
        // 99 texts, 99 rectangles and 5 barcodes make 203 records; the overall cap of 199 refuses
        // 4, and nothing was skipped, so the return is 4.
        PdfPage full = a4();
        for (int i = 0; i < 99; ++i) {
            full.texts.push_back(text(i));
            full.rects.push_back(rect(i));
        }
        QTest::newRow("199 in all") << full << QList<PdfBarcode>{barcode(1), barcode(2), barcode(3), barcode(200), barcode(201)}
                                    << 199 << 4;

        // Each row built here adds text(0), which is always placed: the tested record then gives 2
        // objects and a return of 0, or 1 object and a return of 1 when refused.
        const auto one = [](const char* name, PdfPage page, QList<PdfBarcode> barcodes, bool placed) {
            page.texts.push_back(text(0)); // something always placed
            QTest::newRow(name) << page << barcodes << (placed ? 2 : 1) << (placed ? 0 : 1);
        };
        PdfPage page = a4();
        // Font size 512 is placed, 600 is refused.
        page.texts.push_back(text(1, 600));
        one("font size 600", page, {}, false);
        page = a4();
        page.texts.push_back(text(1, 512));
        one("font size 512", page, {}, true);
        one("barcode type 20", a4(), {barcode(1, 20)}, false);
        one("barcode type 44", a4(), {barcode(1, 44)}, false);
        one("barcode without data", a4(), {barcode(1, 21, QString())}, false);
        // 17400 data characters are accepted, one more is refused.
        one("17400 characters", a4(), {barcode(1, 21, QString(17400, u'7'))}, true);
        one("17401 characters", a4(), {barcode(1, 21, QString(17401, u'7'))}, false);
        page = a4();
        page.rects.push_back(rect(1, 72));
        // A stroke of 72 is placed, 72.5 is refused.
        one("stroke 72", page, {}, true);
        page = a4();
        page.rects.push_back(rect(1, 72.5));
        one("stroke 72.5", page, {}, false);
        page = a4();
        page.texts.push_back(text(1));
        // x equal to the page width puts the whole 60 pt box past the right edge.
        page.texts.back().x = page.width; // wholly beyond the right edge
        one("box beyond the edge", page, {}, false);
        page = a4();
        page.texts.push_back(text(1));
        // A text holding a line break is refused rather than placed.
        page.texts.back().text = QStringLiteral("zwei\nZeilen");
        one("line break", page, {}, false);
    }
    void counts()
    {
        QFETCH(PdfPage, page);
        QFETCH(QList<PdfBarcode>, barcodes);
        QFETCH(int, placed);
        QFETCH(int, counted);
        EtkDocument document = newEtkDocument();
        // This object does not count: the expected sizes hold only placed records, so
        // layoutObjects replaces the existing list.
        document.objects.append(EtkObject());
        // The return value is page.skipped plus the number of records refused.
        QCOMPARE(layoutObjects(document, page, std::vector<PdfBarcode>(barcodes.begin(), barcodes.end())), counted);
        QCOMPARE(int(document.objects.size()), placed);
    }

    // Equal orders: rectangle, text, barcode in drawing order, so the list
    // (first on top) holds barcode, text, rectangle.
    void equalOrders()
    {
        PdfPage page = a4();
        page.rects.push_back(rect(5));
        page.texts.push_back(text(5));
        EtkDocument document = newEtkDocument();
        QCOMPARE(layoutObjects(document, page, {barcode(5)}), 0);
        QCOMPARE(document.objects.size(), 3);
        QCOMPARE(document.objects[0].kind, ObjectKind::Barcode);
        QCOMPARE(document.objects[1].kind, ObjectKind::Text);
        QCOMPARE(document.objects[2].kind, ObjectKind::Shape);
        // Under the German program language the rectangle gets the German label.
        QCOMPARE(document.objects[2].label, QStringLiteral("PDF-Rechteck"));
        // The English program names it in English.
        applyProgramLanguage(QStringLiteral("en"));
        PdfPage rectOnly = a4();
        rectOnly.rects.push_back(rect(5));
        EtkDocument english = newEtkDocument();
        layoutObjects(english, rectOnly, {});
        // German is restored before comparing, since a failing QCOMPARE returns at once and would
        // leave English in force for the later tests.
        applyProgramLanguage(QStringLiteral("de"));
        QCOMPARE(english.objects.value(0).label, QStringLiteral("PDF rectangle"));
        // textSize 0 gives 3 mm.
        std::vector<PdfBarcode> small{barcode(1)};
        // The same document is reused; its list is replaced by the one barcode, so objects[0] is
        // that barcode, and a textSize of 0 falls back to a 3 mm caption height.
        small.front().textSize = 0;
        QCOMPARE(layoutObjects(document, a4(), small), 0);
        QCOMPARE(document.objects[0].barcodeTextHeightMm, 3.0);
    }

    void onlyImages()
    {
        // A page holding only an image and one skipped object has nothing editable, so
        // layoutObjects throws PdfFailure instead of returning a count.
        PdfPage page = a4();
        page.images.push_back({10, 10, 100, 100, 0});
        page.skipped = 1;
        EtkDocument document = newEtkDocument();
        try {
            layoutObjects(document, page, {});
            QFAIL("no failure");
        } catch (const PdfFailure& failure) {
            QCOMPARE(failure.message,
                     tx("Diese Seite enthält keine unterstützten bearbeitbaren Objekte. Wählen Sie die Grafikvariante."));
        }
    }

    void turns_data()
    {
        // The angle snaps to the nearest quarter turn, 45 rounding up; rotation runs the other way
        // (90 becomes 270) and the remainder is the free angle, so 45 gives 45 − 90 = −45 while
        // 44.9 stays free at rotation 0.
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("free");
        // The anchor (72, 144) pt is (25.4, 50.8) mm.
        QTest::addColumn<QRectF>("box"); // mm, for a 20 × 10 mm object at (72, 144) pt
        QTest::newRow("0") << 0.0 << 0 << 0.0 << QRectF(25.4, 50.8, 20, 10);
        QTest::newRow("44.9") << 44.9 << 0 << 44.9 << QRectF(25.4, 50.8, 20, 10);
        // Turned a quarter, width and height swap and the box extends left of the anchor by the 10
        // mm height: x = 25.4 − 10 = 15.4.
        QTest::newRow("45") << 45.0 << 270 << -45.0 << QRectF(15.4, 50.8, 10, 20);
        QTest::newRow("90") << 90.0 << 270 << 0.0 << QRectF(15.4, 50.8, 10, 20);
        // A half turn moves the box a full width left and a full height up: 25.4 − 20 = 5.4, 50.8
        // − 10 = 40.8.
        QTest::newRow("180") << 180.0 << 180 << 0.0 << QRectF(5.4, 40.8, 20, 10);
        QTest::newRow("270") << 270.0 << 90 << 0.0 << QRectF(25.4, 30.8, 10, 20);
    }
    void turns()
    {
        QFETCH(double, angle);
        QFETCH(int, rotation);
        QFETCH(double, free);
        QFETCH(QRectF, box);
        EtkObject object;
        placeObject(object, 72, 144, QSizeF(20, 10), angle);
        QCOMPARE(object.rotation, rotation);
        QCOMPARE(object.layoutRotation, rotation);
        QCOMPARE(object.angleDeg, free);
        // storedWidth and storedHeight keep the unturned size, while width and height hold the
        // turned box.
        QCOMPARE(object.storedWidth, 20.0);
        QCOMPARE(object.storedHeight, 10.0);
        QCOMPARE(QRectF(object.x, object.y, object.width, object.height), box);
    }

    void geometry_data()
    {
        // Each row is checked on a 100 × 80 page.
        QTest::addColumn<QList<double>>("box"); // x, y, width, height, angle
        QTest::addColumn<bool>("valid");
        QTest::newRow("inside") << QList<double>{10, 10, 50, 20, 0} << true;
        QTest::newRow("zero width") << QList<double>{10, 10, 0, 20, 0} << false;
        QTest::newRow("NaN x") << QList<double>{qQNaN(), 10, 50, 20, 0} << false;
        // 200.01 is just over twice the page width of 100.
        QTest::newRow("twice the page") << QList<double>{10, 10, 200.01, 20, 0} << false;
        // Ending exactly at x 0 counts as off the page.
        QTest::newRow("left of the page") << QList<double>{-50, 10, 50, 20, 0} << false;
        // At 180 the box extends left of x: x −1 covers −51 to −1 and is off the page, while x 60
        // covers 10 to 60.
        QTest::newRow("turned back onto the page") << QList<double>{-1, 10, 50, 20, 180} << false;
        QTest::newRow("turned onto the page") << QList<double>{60, 10, 50, 20, 180} << true;
    }
    void geometry()
    {
        QFETCH(QList<double>, box);
        QFETCH(bool, valid);
        QCOMPARE(geometryValid(box[0], box[1], box[2], box[3], 100, 80, box[4]), valid);
    }
};

MARVOLECT_TEST_MAIN(TestPdfLayout)
#include "tst_pdf_layout.moc"

// The object dialog's back end: one step for properties, data source and
// image, the barcode check and trial encoding, the box of a free-size text,
// the templates for new objects, and the barcode input check.

#include "editor_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Prefix of the status when the trial encoding refuses the barcode data; the reason follows it.
const QString kTrial = QStringLiteral("Der Barcode kann mit diesen Daten nicht erzeugt werden. ");

// A free text, an EAN-13, an Interleaved 2 of 5 and a shape.
EtkDocument dialogLabel()
{
    // Index 0 is a free-size text, 1 an EAN-13 (type 1), 2 an Interleaved 2 of 5 (type 8) and 3 a
    // red rectangle. The last-number fields match the highest numbers used.
    EtkObject free = numbered(text("Abc", 10, 10, 20, 5, -1), 1);
    free.textHeightMm = 3;
    EtkObject ean = numbered(barcode(1, "4006381333931", 10, 20, 40, 15), 1);
    EtkObject itf = numbered(barcode(8, "1234", 55, 20, 30, 15), 2);
    EtkDocument document = withObjects({free, ean, itf, rectangle(70, 5, 5, 5, Qt::red)});
    document.lastTextNumber = 1;
    document.lastBarcodeNumber = 2;
    return document;
}

} // namespace

class ObjectDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }

    // With no selection, applying fails. With one selected object, empty inputs succeed without
    // adding an undo step. Setting no properties at all is refused.
    void nothingToApply()
    {
        const auto view = viewWith(dialogLabel());
        QVERIFY(!view->applyObjectDialog({}, {}, QUrl()));
        view->setSelection({1});
        QVERIFY(view->applyObjectDialog({}, {}, QUrl()));
        QVERIFY(!view->setObjectProperties({}));
        QCOMPARE(view->undoCount(), 0);
    }

    // Each refusal leaves the label and the selection as they were.
    void refusals_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QVariantMap>("variables");
        QTest::addColumn<QUrl>("image");
        QTest::addColumn<QString>("message"); // "=" keeps the status

        QTest::newRow("wrong check digit") << 1 << QVariantMap{{"text", "4006381333932"}} << QVariantMap() << QUrl()
                                           << QStringLiteral("Die eingegebene Prüfziffer ist falsch.");
        QTest::newRow("fixed data empty") << 2 << QVariantMap{{"text", ""}} << QVariantMap() << QUrl()
                                          << QStringLiteral("Bitte die Barcodedaten eingeben.");
        QTest::newRow("data source refused") << 1 << QVariantMap{{"label", "EAN"}} << QVariantMap{{"mode", 9}} << QUrl()
                                             << QStringLiteral("Die gewählte Datenquelle oder das Zahlenformat ist ungültig.");
        QTest::newRow("image for a text") << 0 << QVariantMap{{"label", "Neu"}} << QVariantMap()
                                          << QUrl::fromLocalFile("/tmp/bild.png") << QStringLiteral("=");
        // "?" leaves the message unchecked; the status for a missing image file is not fixed here.
        QTest::newRow("image missing") << 3 << QVariantMap() << QVariantMap()
                                       << QUrl::fromLocalFile("/nirgends/bild.png") << QStringLiteral("?");
    }

    // The status is set to "vorher" first so the rows that must not touch it can be checked.
    void refusals()
    {
        QFETCH(int, index);
        QFETCH(QVariantMap, properties);
        QFETCH(QVariantMap, variables);
        QFETCH(QUrl, image);
        QFETCH(QString, message);
        const auto view = viewWith(dialogLabel());
        view->setSelection({index});
        view->setStatus(QStringLiteral("vorher"), false);
        const EtkDocument before = view->document();
        QVERIFY(!view->applyObjectDialog(properties, variables, image));
        if (message == "=")
            QCOMPARE(view->status(), QStringLiteral("vorher"));
        else if (message != "?")
            QCOMPARE(view->status(), message);
        QVERIFY(view->document().objects == before.objects);
        QCOMPARE(view->selectedIndices(), QList<int>({index}));
        QCOMPARE(view->undoCount(), 0);
    }

    void barcodes()
    {
        const auto view = viewWith(dialogLabel());
        view->setSelection({1});
        // Twelve EAN digits get their check digit.
        QVERIFY(view->setObjectProperties({{"text", "400638133393"}}));
        QCOMPARE(view->document().objects.at(1).text, QStringLiteral("4006381333931"));
        QCOMPARE(view->undoCount(), 1);

        // A label-only change skips the check even for data that no longer encodes.
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[1].text = QStringLiteral("kaputt"); }, {1}));
        QVERIFY(view->setObjectProperties({{"label", "Artikelnummer"}}));
        QCOMPARE(view->document().objects.at(1).label, QStringLiteral("Artikelnummer"));

        // Interleaved 2 of 5 takes digits only: the trial encoding says so.
        view->setSelection({2});
        // Letters in an Interleaved 2 of 5 are refused by the trial encoding. The status carries a
        // reason after the prefix, and the old data "1234" stay.
        QVERIFY(!view->setObjectProperties({{"text", "12AB"}}));
        QVERIFY(view->status().startsWith(kTrial));
        QVERIFY(view->status().size() > kTrial.size());
        QCOMPARE(view->document().objects.at(2).text, QStringLiteral("1234"));

        // An input at print time may be empty.
        QVERIFY(view->applyObjectDialog({{"text", ""}}, {{"mode", 2}}, QUrl()));
        QCOMPARE(view->document().objects.at(2).dataMode, 2);
        QCOMPARE(view->document().objects.at(2).text, QString());
    }

    // The rows cover a free-size text at rotations 0, 180 and 90, a text fitted to its box (fit
    // mode 0) and a free text placed in a frame.
    void freeTextBox_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("fitMode");
        QTest::addColumn<int>("frame");
        QTest::newRow("free") << 0 << -1 << 0;
        QTest::newRow("free, turned 180") << 180 << -1 << 0;
        QTest::newRow("free, turned 90") << 90 << -1 << 0;
        QTest::newRow("fit mode 0") << 0 << 0 << 0;
        QTest::newRow("in a frame") << 0 << -1 << 1;
    }

    void freeTextBox()
    {
        QFETCH(int, rotation);
        QFETCH(int, fitMode);
        QFETCH(int, frame);
        EtkDocument document = dialogLabel();
        // The reference is taken before any prepend; the frame case then reaches the text through
        // index 1 instead.
        EtkObject& t = document.objects[0];
        t.rotation = rotation;
        t.textFitMode = fitMode;
        if (frame) {
            // Prepending the frame moves the text to index 1. frameIndex 1 links it to the frame's
            // frameNumber 1.
            EtkObject box = marvolect::testing::box(ObjectKind::Frame, 5, 5, 60, 30);
            box.frameNumber = 1;
            document.objects.prepend(box);
            document.objects[1].frameIndex = 1;
        }
        const int index = frame ? 1 : 0;
        const auto view = viewWith(document);
        view->setSelection({index});
        // A new text first: a free box then fits it.
        QVERIFY(view->setObjectProperties({{"text", "Abcd"}}));
        const EtkObject before = view->document().objects.at(index);
        QVERIFY(view->setObjectProperties({{"textHeightMm", 6.5}}));
        const EtkObject after = view->document().objects.at(index);
        QCOMPARE(after.textHeightMm, 6.5);
        // A fitted text and a framed text keep their box exactly; only a free text outside a frame
        // grows.
        if (fitMode >= 0 || frame) {
            QCOMPARE(rectOf(after), rectOf(before));
            return;
        }
        // Raising the text height from 3 to 6.5 mm scales both sides, so the area must more than
        // double.
        QVERIFY(after.width * after.height > 2 * before.width * before.height);
        // The corner where the content starts stays.
        if (rotation == 0)
            QCOMPARE(rectOf(after).topLeft(), rectOf(before).topLeft());
        else if (rotation == 180)
            QVERIFY((rectOf(after).bottomRight() - rectOf(before).bottomRight()).manhattanLength() < 1e-9);
        else
            QVERIFY((rectOf(after).bottomLeft() - rectOf(before).bottomLeft()).manhattanLength() < 1e-9);
    }

    // A free-size date text the user drew 34 x 3 mm: choosing only its data
    // source gives it the date, and its box follows that text as every
    // free-size text's does; the status says why and how to keep the box.
    // A text fitted into its box keeps it.
    void dateSourceOnADrawnBox_data()
    {
        QTest::addColumn<int>("fitMode");
        QTest::newRow("free size") << -1;
        QTest::newRow("fitted") << 0;
    }

    void dateSourceOnADrawnBox()
    {
        QFETCH(int, fitMode);
        EtkObject drawn = numbered(text("Text", 10, 10, 34, 3, fitMode), 1);
        drawn.textHeightMm = 2.5;
        const auto view = viewWith(withObjects({drawn}));
        view->setSelection({0});
        // Data source mode 5 with date mode 0 makes the text a date; no other property is given.
        QVERIFY(view->applyObjectDialog({}, {{"mode", 5}, {"dateMode", 0}}, QUrl()));
        const EtkObject& dated = view->document().objects.at(0);
        QCOMPARE(dated.text.size(), 8); // TT.MM.JJ
        const QString note = QStringLiteral("Das Textfeld hat freie Größe und folgt seinem neuen Inhalt; mit „In "
                                            "Textfeld einpassen“ behält es seine Größe.");
        if (fitMode >= 0) {
            // The fitted text keeps its drawn 34 x 3 mm box, and the status has no note.
            QCOMPARE(rectOf(dated), QRectF(10, 10, 34, 3));
            QVERIFY2(!view->status().contains(note), qPrintable(view->status()));
            return;
        }
        // The free-size box shrinks below its drawn width around the short date but keeps its
        // top-left corner; the note is a hint, not an error.
        QVERIFY(rectOf(dated).width() < 34);
        QCOMPARE(rectOf(dated).topLeft(), QPointF(10, 10));
        QVERIFY2(view->status().contains(note), qPrintable(view->status()));
        QVERIFY(!view->error());
        // Typing a text into it is no surprise: no note.
        QVERIFY(view->setObjectProperties({{"text", "Längerer Text"}}));
        QVERIFY2(!view->status().contains(note), qPrintable(view->status()));
    }

    // Editing the rectangle sets neither template. Editing text properties stores a text template
    // that addObject(0) then applies to the new object: bold, weight 700 and height 4.5.
    void templates()
    {
        const auto view = viewWith(dialogLabel());
        view->setSelection({3});
        QVERIFY(view->setObjectProperties({{"label", "Form"}}));
        QVERIFY(!view->lastTextTemplate && !view->lastBarcodeTemplate);
        view->setSelection({0});
        QVERIFY(view->setObjectProperties({{"bold", true}, {"textFontWeight", 700}, {"textHeightMm", 4.5}}));
        QVERIFY(view->lastTextTemplate.has_value());
        QVERIFY(view->addObject(0));
        QVERIFY(last(*view).bold);
        QCOMPARE(last(*view).textHeightMm, 4.5);
        QCOMPARE(last(*view).textFontWeight, 700);

        // Kept also when the commit is then refused.
        view->setSelection({1});
        // The locked commit is refused, yet the barcode template already holds the new text
        // alignment.
        view->setEditingLocked(true);
        QVERIFY(!view->setObjectProperties({{"barcodeTextAlign", 1}}));
        QCOMPARE(view->lastBarcodeTemplate->barcodeTextAlign, 1);
    }

    // Rows give a barcode type and input, and expect either the completed text or the error text.
    // Twelve EAN digits get their check digit, and a wrong check digit is reported.
    void checkBarcodeInput_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text"); // or the error
        QTest::newRow("EAN-13, twelve digits") << 1 << "400638133393" << true << "4006381333931";
        QTest::newRow("EAN-13, right check digit") << 1 << "4006381333931" << true << "4006381333931";
        QTest::newRow("EAN-13, wrong check digit") << 1 << "4006381333932" << false
                                                   << "Die eingegebene Prüfziffer ist falsch.";
        // This check accepts letters for type 8 that the trial encoding in barcodes() refuses, and
        // returns the input unchanged.
        QTest::newRow("2 of 5 with letters") << 8 << "12AB" << true << "12AB";
    }

    void checkBarcodeInput()
    {
        QFETCH(int, type);
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        const auto view = viewWith(dialogLabel());
        view->setStatus(QStringLiteral("vorher"), false);
        // The check reports only through its result map; the status "vorher" must survive every
        // row.
        const QVariantMap result = view->checkBarcodeInput(type, input, false);
        QCOMPARE(result.value("valid").toBool(), valid);
        QCOMPARE(valid ? result.value("text").toString() : result.value("error").toString(), text);
        if (valid)
            QVERIFY(result.value("error").toString().isEmpty());
        QCOMPARE(view->status(), QStringLiteral("vorher"));
    }
};

MARVOLECT_TEST_MAIN(ObjectDialogTest)
#include "tst_object_dialog.moc"

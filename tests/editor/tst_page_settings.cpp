// The page-settings map and its update without a printer: the map readers,
// turning and moving the sheet with its objects, the grid checks, paper
// numbers, automatic page size, print settings, texts and the printer name;
// through the view, undo and refusals that leave the label alone.

#include "editor_fixtures.h"
#include "testmain.h"

#include "editor/MapReaders.h"
#include "editor/PageSettings.h"

#include <QLocale>
#include <QTemporaryDir>

#include <cmath>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

const QString kLayoutError = QStringLiteral("Die Etikettenaufteilung muss vollständig auf die Seite passen.");

// Four labels of 40 x 25 mm on a 100 x 60 mm page, two objects on the
// first label and one kept outside the drawing order.
EtkDocument sheet()
{
    // Worked widths: 2 + 40 + 5 + 40 + 7 = 94 across and 1 + 25 + 3 + 25 + 4 = 58 down. This grid
    // is what autoPageSize produces in halfTurnRunsTheGridLeft.
    EtkDocument document = page(100, 60);
    document.labelWidth = 40;
    document.labelHeight = 25;
    document.columns = document.rows = 2;
    document.spacingX = 5;
    document.spacingY = 3;
    document.marginRight = 7;
    document.marginBottom = 4;
    document.firstX = 2;
    document.firstY = 1;
    EtkObject saved = rectangle(10, 10, 20, 5, Qt::blue);
    // The saved bounds equal the shape's rectangle, so turns and moves can be checked on both.
    saved.savedBounds = QRectF(10, 10, 20, 5);
    document.objects = {saved, rectangle(30, 20, 4, 4, Qt::red)};
    document.outsideObjects = {rectangle(5, 5, 10, 2, Qt::green)};
    return document;
}

// The update on a copy; the copy when it succeeds, else the error.
bool updated(EtkDocument& document, const QVariantMap& map, QString& error, const PagePrinter& printer = {})
{
    // The printer is empty by default and the fourth argument is empty. Callers read document
    // after a true return and error after a false one.
    return updatePageSettings(document, map, printer, {}, error);
}

} // namespace

class TestPageSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }
    // Qt Test calls init before each test slot, so every case starts with cleared settings.
    void init() { clearSettings(); }

    void mapReaders()
    {
        const QVariantMap map{{"text", "2.5"},  {"word", "abc"}, {"two", 2.0},          {"half", 2.5},
                              {"inf", qInf()}, {"nan", qQNaN()}, {"rotation", 45},     {"clear", "#80ff0000"},
                              {"hex", "#00ff00"}, {"named", "red"}};
        double d = 7;
        // Numeric text is read. On a failure the target keeps its last value, so d stays 2.5 after
        // "abc".
        QVERIFY(readNumber(map, "text", d, 0, 10) && d == 2.5);
        QVERIFY(!readNumber(map, "word", d, 0, 10) && d == 2.5);
        // A value below the lower bound is refused, and infinities and NaN are refused even with
        // infinite bounds.
        QVERIFY(!readNumber(map, "text", d, 3, 10));
        QVERIFY(!readNumber(map, "inf", d, -qInf(), qInf()));
        QVERIFY(!readNumber(map, "nan", d, -qInf(), qInf()));
        // A missing key counts as success and leaves the target unchanged.
        QVERIFY(readNumber(map, "absent", d, 0, 1) && d == 2.5);
        int i = 1;
        QVERIFY(readNumber(map, "two", i, 0, 10) && i == 2);
        // The int overload accepts 2.0 but refuses 2.5.
        QVERIFY(!readNumber(map, "half", i, 0, 10) && i == 2);
        // Rotation 45 is refused and 270 accepted.
        QVERIFY(!readRotation(map, i) && i == 2);
        QVERIFY(readRotation({{"rotation", 270}}, i) && i == 270);
        QColor color(Qt::black);
        // A colour with alpha is refused and leaves the black in place, while hex and named
        // colours are read.
        QVERIFY(!readColor(map, "clear", color) && color == QColor(Qt::black));
        QVERIFY(readColor(map, "hex", color) && color == QColor(Qt::green));
        QVERIFY(readColor(map, "named", color) && color == QColor(Qt::red));
        bool flag = false;
        // A non-zero number sets the flag, and a missing key leaves it as it was.
        readFlag(map, "two", flag);
        QVERIFY(flag);
        readFlag(map, "absent", flag);
        QVERIFY(flag);
    }

    void quarterTurnOfTheSheet()
    {
        auto view = viewWith(sheet());
        QVERIFY2(view->setPageSettings({{"rotation", 90}}), qPrintable(view->status()));
        QCOMPARE(view->undoAction(), QStringLiteral("Etikettenformat"));
        const EtkDocument& d = view->document();
        QCOMPARE(d.rotation, 90);
        // A quarter turn swaps the page, label, spacing and margin pairs. The margins (7, 4)
        // become (4, 7).
        QCOMPARE(QSizeF(d.pageWidth, d.pageHeight), QSizeF(60, 100));
        QCOMPARE(QSizeF(d.labelWidth, d.labelHeight), QSizeF(25, 40));
        QCOMPARE(QPointF(d.spacingX, d.spacingY), QPointF(3, 5));
        QCOMPARE(QPointF(d.marginRight, d.marginBottom), QPointF(4, 7));
        // The new firstX is the old firstY, 1. The new firstY is 100 - 2 - 40 = 58, the old page
        // width less the old firstX and the label width.
        QCOMPARE(QPointF(d.firstX, d.firstY), QPointF(1, 58));
        // Objects turn counterclockwise with the sheet, saved bounds along.
        QVERIFY(near(rectOf(d.objects.at(0)), QRectF(10, 70, 5, 20)));
        // The same rule maps the rectangle (10, 10, 20, 5) to (10, 100 - 10 - 20 = 70, 5, 20).
        QVERIFY(near(*d.objects.at(0).savedBounds, QRectF(10, 70, 5, 20)));
        QCOMPARE(d.objects.at(0).rotation, 90);
        // The outside object turns too: (5, 5, 10, 2) becomes (5, 100 - 5 - 10 = 85, 2, 10).
        QVERIFY(near(rectOf(d.outsideObjects.at(0)), QRectF(5, 85, 2, 10)));
        const QVariantMap shown = view->pageSettings();
        QCOMPARE(shown.size(), 28);
        QCOMPARE(shown.value("rotation").toInt(), 90);
        QCOMPARE(shown.value("labelWidth").toDouble(), 25.0);

        // One undo restores a document equal to a fresh sheet.
        QVERIFY(view->undo());
        QVERIFY(view->document() == viewWith(sheet())->document());
    }

    void halfTurnRunsTheGridLeft()
    {
        EtkDocument d = sheet();
        QString error;
        QVERIFY2(updated(d, {{"rotation", 180}}, error), qPrintable(error));
        // After a half turn firstX is 100 - 2 - 40 = 58 and firstY is 60 - 1 - 25 = 34, while the
        // page keeps 100 x 60.
        QCOMPARE(QPointF(d.firstX, d.firstY), QPointF(58, 34));
        QCOMPARE(QSizeF(d.pageWidth, d.pageHeight), QSizeF(100, 60));
        // The first label stays 2 mm from the edge the grid starts at, now the right one.
        QVERIFY2(updated(d, {{"autoPageSize", true}}, error), qPrintable(error));
        // The automatic size is again 94 x 58. The first label moves to 94 - 2 - 40 = 52 and 58 -
        // 1 - 25 = 32.
        QCOMPARE(QSizeF(d.pageWidth, d.pageHeight), QSizeF(94, 58));
        QCOMPARE(QPointF(d.firstX, d.firstY), QPointF(52, 32));
        // Moving the first label right pushes the grid's far end off the page.
        QVERIFY(!updated(d, {{"firstX", 60}}, error));
        QCOMPARE(error, kLayoutError);
    }

    void firstPositionMovesEveryObject()
    {
        EtkDocument d = sheet();
        QString error;
        // Moving firstX from 2 to 7 shifts every object by 5, its saved bounds and the outside
        // object included. y and rotation stay unchanged.
        QVERIFY(updated(d, {{"firstX", 7}}, error));
        QCOMPARE(d.objects.at(0).x, 15.0);
        QCOMPARE(d.objects.at(0).savedBounds->x(), 15.0);
        QCOMPARE(d.objects.at(1).x, 35.0);
        QCOMPARE(d.outsideObjects.at(0).x, 10.0);
        QCOMPARE(d.objects.at(0).rotation, 0);
        QCOMPARE(d.objects.at(1).y, 20.0);
    }

    void refusedValues()
    {
        const struct
        {
            QVariantMap map;
            QString message;
        } cases[] = {
            {{{"columns", 2.5}}, kLayoutError},
            {{{"columns", 100}}, kLayoutError},
            {{{"labelWidth", "abc"}}, kLayoutError},
            {{{"labelHeight", qInf()}}, kLayoutError},
            {{{"rotation", 45}}, kLayoutError},
            {{{"columns", 3}}, kLayoutError}, // three labels do not fit across
            {{{"sheetCorner", 4}}, QStringLiteral("Startecke, Richtung oder Hintergrundbild ist ungültig.")},
            {{{"backgroundFit", -1}}, QStringLiteral("Startecke, Richtung oder Hintergrundbild ist ungültig.")},
            {{{"paperId", -1}}, QStringLiteral("Das Papierformat ist ungültig.")},
            {{{"autoPageSize", true}, {"columns", 99}, {"labelWidth", 20}},
             QStringLiteral("Die berechnete Seite ist größer als 1250 mm.")},
            // One bad value among good ones.
            {{{"labelWidth", 30}, {"formatName", "neu"}, {"rotation", 90}, {"sheetDirection", 2}},
             QStringLiteral("Startecke, Richtung oder Hintergrundbild ist ungültig.")},
        };
        // Each refusal must set the status text and the error flag, add no undo step, and leave
        // the document equal to before.
        for (const auto& c : cases) {
            auto view = viewWith(sheet());
            const EtkDocument before = view->document();
            QVERIFY(!view->setPageSettings(c.map));
            QCOMPARE(view->status(), c.message);
            QVERIFY(view->error());
            QCOMPARE(view->undoCount(), 0);
            QVERIFY(view->document() == before);
        }
    }

    // Three columns need 2 + 3 * 40 + 2 * 5 + 7 = 139 mm on a 100 mm page. Ninety-nine columns of
    // 20 mm with autoPageSize need 2479 mm.
    void paperNumber()
    {
        const struct
        {
            QVariantMap map;
            int paperId;
        } cases[] = {
            {{{"pageWidth", 100.0004}}, 9},
            {{{"pageWidth", 100.001}}, 0},
            {{{"pageHeight", 60.001}}, 0},
            {{{"pageWidth", 100.001}, {"paperId", 11}}, 11},
            {{{"autoPageSize", true}, {"paperId", 11}}, 0},
            {{{"formatName", "x"}}, 9},
        };
        // Every case starts from paperId 9. A width change of 0.0004 keeps it, while 0.001 clears
        // it to 0 unless a paperId is sent. autoPageSize clears even an explicit 11.
        for (const auto& c : cases) {
            EtkDocument d = page(100, 60);
            d.paperId = 9;
            QString error;
            QVERIFY2(updated(d, c.map, error), qPrintable(error));
            QCOMPARE(d.paperId, c.paperId);
        }
    }

    void automaticPageSize()
    {
        // Set in the label but not named in the map: the page stays.
        EtkDocument d = sheet();
        // autoPageSize is already set but absent from the map, so the page stays 100 x 60.
        d.autoPageSize = true;
        QString error;
        QVERIFY(updated(d, {{"formatName", "Bogen"}}, error));
        QCOMPARE(QSizeF(d.pageWidth, d.pageHeight), QSizeF(100, 60));
        QVERIFY(updated(d, {{"autoPageSize", true}, {"columns", 1}}, error));
        // With one column the automatic page is 2 + 40 + 7 = 49 wide and 58 high, and the first
        // label stays at (2, 1).
        QCOMPARE(QSizeF(d.pageWidth, d.pageHeight), QSizeF(49, 58));
        QCOMPARE(QPointF(d.firstX, d.firstY), QPointF(2, 1));
    }

    void databasePrintMode()
    {
        const QString quantity = QStringLiteral("Bitte eine Druckmenge zwischen 0 und 10.000 angeben.");
        const QString field = QStringLiteral("Bitte ein Datenbankfeld für die Druckmenge auswählen.");
        const QString range = QStringLiteral("Der Datensatzbereich ist ungültig.");
        const struct
        {
            QVariantMap map;
            QString error;
            QString firstRecord;
            QString recordCount;
            QString quantityField;
        } cases[] = {
            {{{"databasePrintMode", 1}, {"quantityField", "10001"}}, quantity, {}, {}, {}},
            {{{"databasePrintMode", 1}, {"quantityField", "zehn"}}, quantity, {}, {}, {}},
            {{{"databasePrintMode", 1}}, quantity, {}, {}, {}},
            {{{"databasePrintMode", 1}, {"quantityField", " 0 "}}, {}, "1", "", "0"},
            {{{"databasePrintMode", 2}, {"quantityField", "   "}}, field, {}, {}, {}},
            {{{"databasePrintMode", 2}, {"quantityField", " Menge "}, {"firstRecord", 3}, {"recordCount", 5}},
             {}, "3", "5", "Menge"},
            {{{"databasePrintMode", 0}, {"recordCount", 0}}, {}, "1", "", ""},
            {{{"databasePrintMode", 4}}, range, {}, {}, {}},
            {{{"databasePrintMode", 0}, {"firstRecord", 0}}, range, {}, {}, {}},
            {{{"databasePrintMode", 0}, {"recordCount", 1000001}}, range, {}, {}, {}},
        };
        // Accepted cases compare the print settings map. Refused ones check the message and that
        // no undo step was added.
        for (const auto& c : cases) {
            auto view = viewWith(sheet());
            const bool accepted = view->setPageSettings(c.map);
            QCOMPARE(accepted, c.error.isEmpty());
            if (!accepted) {
                QCOMPARE(view->status(), c.error);
                QCOMPARE(view->undoCount(), 0);
                continue;
            }
            const QVariantMap print = view->printSettings();
            QCOMPARE(print.value("databasePrintMode"), c.map.value("databasePrintMode"));
            QCOMPARE(print.value("firstRecord").toString(), c.firstRecord);
            QCOMPARE(print.value("recordCount").toString(), c.recordCount);
            QCOMPARE(print.value("quantityField").toString(), c.quantityField);
        }
    }

    void textsAndPrinterName()
    {
        EtkDocument d = sheet();
        d.printerName = QStringLiteral("thermal");
        d.printerDetail1 = QStringLiteral("eins");
        d.printerDetail2 = QStringLiteral("zwei");
        QString error;
        QVERIFY(updated(d, {{"formatName", QString(300, 'n')}, {"formatNotes", QString(40000, 'x')},
                            {"printerName", "thermal"}, {"linkedLabels", "  b.etk=2\n "}},
                        error));
        // The format name is cut to 255 characters and the notes to 32767. Linked labels are
        // stored trimmed.
        QCOMPARE(d.formatName, QString(255, 'n'));
        QCOMPARE(d.formatNotes.size(), 32767);
        // Sending the same printer name keeps both printer details.
        QCOMPARE(d.printerDetail1, QStringLiteral("eins"));
        QCOMPARE(d.printSettings->linkedLabels, QStringLiteral("b.etk=2"));
        // A name differing only in case is stored and clears both details.
        QVERIFY(updated(d, {{"printerName", "Thermal"}}, error));
        QCOMPARE(d.printerName, QStringLiteral("Thermal"));
        QVERIFY(d.printerDetail1.isEmpty() && d.printerDetail2.isEmpty());
    }

    void customPaperAndCarriedSettings()
    {
        PagePrinter printer;
        printer.name = QStringLiteral("office");
        printer.settings = R"(["Duplex","None"])";
        printer.papers = {{9, QStringLiteral("A4"), 210, 297}, {70, QStringLiteral("A6"), 105, 148}};
        const struct
        {
            QVariantMap map;
            bool custom;
        } cases[] = {
            {{{"pageWidth", 210.04}, {"pageHeight", 297}, {"customPaper", true}}, true},
            {{{"pageWidth", 297}, {"pageHeight", 210}, {"customPaper", true}}, true},
            {{{"pageWidth", 210.1}, {"pageHeight", 297}, {"customPaper", true}}, false},
            {{{"pageWidth", 210}, {"pageHeight", 297}, {"customPaper", true}, {"paperId", 9}}, false},
            {{{"pageWidth", 210}, {"pageHeight", 297}, {"customPaper", true}, {"autoPageSize", true}}, false},
        };
        // customPaper stays true for 210.04 x 297 and the swapped 297 x 210. It ends false at
        // 210.1, with an explicit paperId, or with autoPageSize.
        for (const auto& c : cases) {
            EtkDocument d = page(100, 60);
            QString error;
            QVERIFY2(updatePageSettings(d, c.map, printer, {}, error), qPrintable(error));
            QCOMPARE(d.customPaper, c.custom);
        }

        EtkDocument d = page(100, 60);
        QString error;
        // Keeping printer settings in the label copies the printer's name and reads its settings
        // text into the cups map, with devmode empty.
        QVERIFY(updatePageSettings(d, {{"printerSettingsInLabel", true}}, printer, {}, error));
        QVERIFY(d.printerSettings.inLabel);
        QCOMPARE(d.printerSettings.printer, QStringLiteral("office"));
        QCOMPARE(d.printerSettings.cups.value("Duplex"), QStringLiteral("None"));
        QVERIFY(d.printerSettings.devmode.isEmpty());
        // Turning it off resets the settings to a default-constructed value.
        QVERIFY(updatePageSettings(d, {{"printerSettingsInLabel", false}}, printer, {}, error));
        QVERIFY(d.printerSettings == EtkLabelPrinterSettings());
    }

    void backgroundImage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stock.png"));
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QVERIFY(image.save(path));
        auto view = viewWith(sheet());
        // A local file URL with fit 2 is accepted, and the image bytes are stored in the document.
        QVERIFY2(view->setPageSettings({{"background", QUrl::fromLocalFile(path)}, {"backgroundFit", 2}}),
                 qPrintable(view->status()));
        QVERIFY(view->pageSettings().value("hasBackground").toBool());
        QCOMPARE(view->pageSettings().value("backgroundFit").toInt(), 2);
        QVERIFY(!view->document().background.isEmpty());

        // An unreadable file leaves the image in place with the reader's message.
        const QByteArray before = view->document().background;
        // A missing file and a non-local URL are refused with different messages. The stored image
        // bytes stay unchanged.
        QVERIFY(!view->setPageSettings({{"background", QUrl::fromLocalFile(dir.filePath("missing.png"))}}));
        QCOMPARE(view->status(), QStringLiteral("Die Bilddatei ist zu groß oder wird nicht unterstützt."));
        QVERIFY(!view->setPageSettings({{"background", QStringLiteral("https://example.org/a.png")}}));
        QCOMPARE(view->status(), QStringLiteral("Bitte eine lokale Bilddatei auswählen."));
        QCOMPARE(view->document().background, before);

        // An empty URL clears the background.
        QVERIFY(view->setPageSettings({{"background", QUrl()}}));
        QVERIFY(!view->pageSettings().value("hasBackground").toBool());
    }

    void withoutDocumentAndLocked()
    {
        // A view without a document returns empty page settings and seven default print settings,
        // and refuses both setters.
        LabelView empty;
        QVERIFY(empty.pageSettings().isEmpty());
        const QVariantMap print = empty.printSettings();
        QCOMPARE(print.size(), 7);
        QCOMPARE(print.value("databasePrintMode").toInt(), 0);
        QCOMPARE(print.value("automaticDatabasePrint").toBool(), false);
        QVERIFY(print.value("linkedLabels").toString().isEmpty());
        QVERIFY(!empty.setPageSettings({{"columns", 1}}));
        QVERIFY(!empty.setLinkedLabels(QStringLiteral("a.etk=1")));

        auto view = viewWith(sheet());
        QVERIFY(view->setLinkedLabels(QStringLiteral(" a.etk=1 ")));
        QCOMPARE(view->printSettings().value("linkedLabels").toString(), QStringLiteral("a.etk=1"));
        // Once locked, both setters are refused. The single undo step is the linked-labels change
        // made before the lock.
        view->setEditingLocked(true);
        QVERIFY(!view->setPageSettings({{"columns", 1}}));
        QCOMPARE(view->status(), QStringLiteral("Die Bearbeitung von Etiketten ist gesperrt."));
        QVERIFY(!view->setLinkedLabels(QString()));
        QCOMPARE(view->undoCount(), 1);
    }
};

MARVOLECT_TEST_MAIN(TestPageSettings)
#include "tst_page_settings.moc"

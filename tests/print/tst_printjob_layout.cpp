// Print job preparation: pages, cells and sheets, the 10000-label limit,
// option checks and cancellation.

#include "language/Translation.h"
#include "print/LabelPrint.h"
#include "print_fixtures.h"
#include "testmain.h"

#include <QPageSize>

// Registers the document and option types with Qt's meta-type system, so that QTest::addColumn and
// QFETCH can carry whole documents and option sets through the data rows below.
Q_DECLARE_METATYPE(marvolect::EtkDocument)
Q_DECLARE_METATYPE(marvolect::LabelPrintOptions)

using namespace marvolect;
using namespace marvolect::testing;

// Checks how LabelPrintJob::prepare turns a document and print options into pages of placed cells,
// which bad sheets and options it refuses and with which message, where the 10000-label limit
// applies, and how a cancel request stops it.
class TestPrintJobLayout : public QObject
{
    Q_OBJECT

private slots:
    // The language is applied once before every test, because each expected error message and the
    // job title are compared as exact German text.
    void initTestCase() { applyProgramLanguage(QStringLiteral("de")); }

    // Without an object repeated on the sheet, each label gets a page of its own: quantity 3 times
    // 2 copies gives 6 pages with one cell each, all placed at the top left.
    void singleCellCopies()
    {
        EtkDocument document = gridLabel();
        document.objects.append(textObject(QStringLiteral("A")));
        LabelPrintOptions options;
        options.quantity = 3;
        options.copiesPerLabel = 2;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellsPerPage(job), QList<int>({1, 1, 1, 1, 1, 1}));
        for (const LabelPrintJob::Page& page : job.pages()) {
            QCOMPARE(page.cells.first().offset, QPointF(0, 0));
            QVERIFY(!page.repeatsOnSheet);
        }
        // All six pages share one prepared renderer here, since copies and quantity repeat the
        // same label.
        QCOMPARE(rendererCount(job), 1);
        QCOMPARE(job.title(), QStringLiteral("Marvolect Vyx – Etikett"));
        // A print without records forms a single part with no name, whose label count and page
        // count are both 6 for this one-cell label.
        QCOMPARE(job.parts().size(), 1);
        QCOMPARE(job.parts().first().name, QString());
        QCOMPARE(job.parts().first().count, 6);
        QCOMPARE(job.parts().first().pageCount, 6);
        QCOMPARE(job.firstPartPageCount(), 6);
        // The last page's progress equals the number of labels placed so far, 6.
        QCOMPARE(job.pages().last().progress, 6);
    }

    void startSlot_data()
    {
        // A repeated shape on the label switches the job into sheet mode, where the start slot
        // picks the first cell used.
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<int>("startSlot");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QList<int>>("pageCells"); // empty = fails
        // Without sheet mode the start slot is not checked at all: slot 30 passes and each of the
        // 2 labels gets its own page.
        QTest::newRow("no sheet mode, slot 30 ignored") << false << 30 << 2 << QList<int>{1, 1};
        // A 3 by 8 grid has 24 cells, so slot 25 is out of range and prepare fails with the range
        // message.
        QTest::newRow("slot 25 beyond 24 cells") << true << 25 << 1 << QList<int>{};
        // The slot counts from 1: slot 24 puts the first label in the last cell, and the second
        // label starts a new sheet.
        QTest::newRow("slot 24 splits over two pages") << true << 24 << 2 << QList<int>{1, 1};
        // Starting at slot 1, 24 labels fill exactly one sheet.
        QTest::newRow("slot 1 fills one sheet") << true << 1 << 24 << QList<int>{24};
    }

    void startSlot()
    {
        QFETCH(bool, repeated);
        QFETCH(int, startSlot);
        QFETCH(int, quantity);
        QFETCH(QList<int>, pageCells);
        EtkDocument document = gridLabel(3, 8);
        // Direction 0 fills row by row (see fillOrder), so the 0-based slot n lies in column n % 3
        // and row n / 3.
        document.sheetDirection = 0;
        document.objects.append(textObject(QStringLiteral("A")));
        if (repeated)
            document.objects.append(repeatedShape());
        LabelPrintOptions options;
        options.quantity = quantity;
        options.startSlot = startSlot;
        LabelPrintJob job;
        QString error;
        const bool ok = job.prepare(document, QString(), options, error);
        // An empty list of expected cells marks a row that must fail; a failed prepare leaves the
        // job with no pages.
        if (pageCells.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(error, QStringLiteral("Das Startfeld muss zwischen 1 und 24 liegen."));
            QCOMPARE(job.pageCount(), 0);
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(cellsPerPage(job), pageCells);
        // The sheet flag on the page follows whether the repeated shape is present.
        QCOMPARE(job.pages().first().repeatsOnSheet, repeated);
        if (repeated && startSlot == 24) {
            // Slot 23 is the last cell (column 2, row 7); the next page starts at slot 0.
            QCOMPARE(job.pages().at(0).cells.first().offset, QPointF(80, 140));
            QCOMPARE(job.pages().at(1).cells.first().offset, QPointF(0, 0));
        }
    }

    void fillOrder_data()
    {
        // Direction 0 fills row by row and 1 column by column; corner 0 starts top left, 1 top
        // right, 2 bottom right and 3 bottom left, as the row names show.
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("corner");
        QTest::addColumn<QList<QPoint>>("cells"); // (column, row) of slots 0..5
        QTest::newRow("column by column, top left")
            << 1 << 0 << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
        QTest::newRow("row by row, top left")
            << 0 << 0 << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
        QTest::newRow("column by column, bottom right")
            << 1 << 2 << QList<QPoint>{{1, 2}, {1, 1}, {1, 0}, {0, 2}, {0, 1}, {0, 0}};
        QTest::newRow("row by row, top right")
            << 0 << 1 << QList<QPoint>{{1, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 2}, {0, 2}};
        QTest::newRow("column by column, bottom left")
            << 1 << 3 << QList<QPoint>{{0, 2}, {0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}};
    }

    void fillOrder()
    {
        QFETCH(int, direction);
        QFETCH(int, corner);
        QFETCH(QList<QPoint>, cells);
        // Spacing 2 and 1 set the cell pitch that the loop below divides by, 42 mm across and 21
        // mm down, on an 82 by 62 mm page holding the 2 by 3 grid.
        EtkDocument document = gridLabel(2, 3);
        document.spacingX = 2;
        document.spacingY = 1;
        document.pageWidth = 82;
        document.pageHeight = 62;
        document.sheetDirection = direction;
        document.sheetCorner = corner;
        // The repeated shape puts the job in sheet mode, so all six labels share the single page.
        document.objects.append(repeatedShape());
        LabelPrintOptions options;
        options.quantity = 6;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(job.pageCount(), 1);
        QList<QPoint> placed;
        for (const LabelPrintJob::Cell& cell : job.pages().first().cells)
            placed.append(QPoint(qRound(cell.offset.x() / 42), qRound(cell.offset.y() / 21)));
        QCOMPARE(placed, cells);
    }

    // The corner setting applies even without sheet mode: corner 1 (top right) of a 3 by 1 grid
    // puts the only label in column 2, at x = 80.
    void cornerCellWithoutSheetMode()
    {
        EtkDocument document = gridLabel(3, 1);
        document.sheetCorner = 1;
        document.objects.append(textObject(QStringLiteral("A")));
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), LabelPrintOptions(), error), qPrintable(error));
        QCOMPARE(job.pages().first().cells.first().offset, QPointF(80, 0));
    }

    void pageSize_data()
    {
        QTest::addColumn<int>("labelRotation");
        QTest::addColumn<int>("printRotation");
        QTest::addColumn<QSizeF>("size");
        // The page turns to 20 by 40 when label and print rotation add up to 90 or 270: 90 + 0 and
        // 0 + 270 turn it, 90 + 90 = 180 does not, 180 + 90 = 270 does.
        QTest::newRow("none") << 0 << 0 << QSizeF(40, 20);
        QTest::newRow("label 90") << 90 << 0 << QSizeF(20, 40);
        QTest::newRow("print 270") << 0 << 270 << QSizeF(20, 40);
        QTest::newRow("both 90") << 90 << 90 << QSizeF(40, 20);
        QTest::newRow("label 180, print 90") << 180 << 90 << QSizeF(20, 40);
    }

    void pageSize()
    {
        QFETCH(int, labelRotation);
        QFETCH(int, printRotation);
        QFETCH(QSizeF, size);
        EtkDocument document = gridLabel();
        document.rotation = labelRotation;
        document.objects.append(textObject(QStringLiteral("A")));
        LabelPrintOptions options;
        options.rotation = printRotation;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        // Each page carries its own layout: millimetre size, always portrait, full page and no
        // margins; the job reports the print rotation alone, not the sum.
        const QPageLayout layout = job.pages().first().layout;
        QCOMPARE(layout.pageSize().size(QPageSize::Millimeter), size);
        QCOMPARE(layout.orientation(), QPageLayout::Portrait);
        QCOMPARE(layout.mode(), QPageLayout::FullPageMode);
        QCOMPARE(layout.margins(), QMarginsF());
        QCOMPARE(job.rotation(), printRotation);
    }

    void badSheets_data()
    {
        QTest::addColumn<EtkDocument>("document");
        QTest::addColumn<QString>("message");
        // Each row breaks one sheet rule: 100 columns and 0 rows are invalid counts, a label width
        // of 0 leaves no pitch, spacing 1 pushes the 2 by 2 grid off the page, and a negative page
        // width cannot be printed.
        EtkDocument columns = gridLabel(100, 1);
        QTest::newRow("100 columns") << columns << "Die Anzahl der Zeilen oder Spalten ist ungültig.";
        EtkDocument rows = gridLabel(1, 0);
        QTest::newRow("0 rows") << rows << "Die Anzahl der Zeilen oder Spalten ist ungültig.";
        EtkDocument pitch = gridLabel(2, 1);
        pitch.labelWidth = 0;
        QTest::newRow("zero pitch") << pitch << "Die Etikettenabstände ergeben keinen gültigen Druckbogen.";
        EtkDocument outside = gridLabel(2, 2);
        outside.spacingY = 1;
        QTest::newRow("grid below the page")
            << outside << "Die Etikettenfelder passen mit diesen Abständen nicht auf den Druckbogen.";
        EtkDocument tolerated = gridLabel(2, 2);
        // An offset of 0.009 mm is within the 0.01 mm tolerance, so this row must pass with no
        // message.
        tolerated.firstX = 0.009;
        QTest::newRow("within 0.01 mm") << tolerated << QString();
        EtkDocument page = gridLabel();
        page.pageWidth = -1;
        QTest::newRow("empty page") << page << "Das gespeicherte Seitenformat kann nicht gedruckt werden.";
    }

    void badSheets()
    {
        QFETCH(EtkDocument, document);
        QFETCH(QString, message);
        // Every row gets the repeated shape, so each document is prepared as a sheet.
        document.objects.append(repeatedShape());
        LabelPrintJob job;
        QString error;
        // Prepare returns true exactly when no message is expected, and on success the error stays
        // empty.
        QCOMPARE(job.prepare(document, QString(), LabelPrintOptions(), error), message.isEmpty());
        QCOMPARE(error, message);
    }

    // The message names the first option outside its range.
    void badOptions_data()
    {
        // Each row resets the options to their defaults before breaking one field, so every
        // message reports that single field, its value and its allowed range.
        QTest::addColumn<LabelPrintOptions>("options");
        QTest::addColumn<QString>("message");
        // The three arguments are the option's name, the given value and the allowed range.
        const QString invalid = QStringLiteral("Die Druckoptionen sind ungültig: %1 ist %2, erlaubt ist %3.");
        LabelPrintOptions o;
        o.quantity = 0;
        QTest::newRow("quantity 0") << o << invalid.arg("die Menge", "0", "1 bis 10000");
        o = {};
        o.quantity = 10001;
        QTest::newRow("quantity 10001") << o << invalid.arg("die Menge", "10001", "1 bis 10000");
        o = {};
        o.recordCount = -2;
        // A record count of -1 is still allowed; only values below it are refused.
        QTest::newRow("record count -2") << o << invalid.arg("die Anzahl der Datensätze", "-2", "-1 oder mehr");
        o = {};
        o.firstRecord = -1;
        QTest::newRow("first record -1") << o << invalid.arg("der erste Datensatz", "-1", "0 oder mehr");
        o = {};
        o.startSlot = 0;
        QTest::newRow("start slot 0") << o << invalid.arg("das Startfeld", "0", "1 oder mehr");
        o = {};
        o.copiesPerLabel = 10001;
        QTest::newRow("copies 10001") << o << invalid.arg("die Zahl der Kopien je Etikett", "10001", "1 bis 10000");
        o = {};
        o.labelSets = 0;
        QTest::newRow("sets 0") << o << invalid.arg("die Zahl der Sätze", "0", "1 bis 10000");
        o = {};
        o.rotation = 45;
        QTest::newRow("rotation 45") << o << invalid.arg("die Drehung", "45", "0, 90, 180 oder 270");
    }

    void badOptions()
    {
        QFETCH(LabelPrintOptions, options);
        QFETCH(QString, message);
        EtkDocument document = gridLabel();
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QCOMPARE(error, message);
    }

    // The limit applies to quantity times copies times sets: 5000 × 2 = 10000 passes, 5001 × 2 =
    // 10002 fails, and sets multiply in the same way.
    void labelLimit_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("sets");
        QTest::addColumn<bool>("passes");
        QTest::newRow("5000 x 2") << 5000 << 2 << 1 << true;
        QTest::newRow("5001 x 2") << 5001 << 2 << 1 << false;
        QTest::newRow("2 sets of 5000") << 5000 << 1 << 2 << true;
        QTest::newRow("2 sets of 5001") << 5001 << 1 << 2 << false;
    }

    void labelLimit()
    {
        QFETCH(int, quantity);
        QFETCH(int, copies);
        QFETCH(int, sets);
        QFETCH(bool, passes);
        EtkDocument document = gridLabel();
        document.objects.append(textObject(QStringLiteral("A")));
        LabelPrintOptions options;
        options.quantity = quantity;
        options.copiesPerLabel = copies;
        options.labelSets = sets;
        LabelPrintJob job;
        QString error;
        QCOMPARE(job.prepare(document, QString(), options, error), passes);
        if (passes) {
            // Both passing rows fill 10000 pages because the 1 by 1 label puts one label on each
            // page, and each set gets its own renderer.
            QCOMPARE(job.pageCount(), 10000);
            QCOMPARE(rendererCount(job), sets);
        } else {
            // A job refused for the limit is left without pages and without parts.
            QCOMPARE(error, QStringLiteral("Der Druckauftrag umfasst mehr als 10000 Etiketten."));
            QCOMPARE(job.pageCount(), 0);
            QVERIFY(job.parts().isEmpty());
        }
    }

    // An oversized request fails before any label is built: a label whose
    // renderer cannot be prepared reports the limit, not its own error.
    void limitBeforeAnyRenderer()
    {
        // With the default options the broken graphic makes prepare fail with the graphic's own
        // error, which shows its renderer is built for a small job.
        EtkDocument document = gridLabel();
        document.objects.append(brokenGraphic());
        LabelPrintOptions options;
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QVERIFY2(error.startsWith(QStringLiteral("Die eingebettete Grafik")), qPrintable(error));
        // 5001 × 2 = 10002 labels: the limit is reported before any renderer can fail.
        options.quantity = 5001;
        options.copiesPerLabel = 2;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QCOMPARE(error, QStringLiteral("Der Druckauftrag umfasst mehr als 10000 Etiketten."));
        // Counted over all sets before the first one is prepared.
        options.quantity = 10000;
        // 10000 labels in each of 2 sets make 20000, over the limit even though one set alone
        // fits.
        options.copiesPerLabel = 1;
        options.labelSets = 2;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QCOMPARE(error, QStringLiteral("Der Druckauftrag umfasst mehr als 10000 Etiketten."));
    }

    void cancel()
    {
        // The database file named below does not exist in the new temporary folder.
        QTemporaryDir dir;
        EtkDocument document = gridLabel();
        document.objects.append(fieldObject(QStringLiteral("Name")));
        document.database.active = true;
        document.database.fileName = dir.filePath(QStringLiteral("fehlt.db"));
        document.database.query = QStringLiteral("SELECT * FROM Artikel");
        LabelPrintOptions options;
        options.useDatabase = true;
        int asked = 0;
        LabelPrintControl control;
        // The callback counts each question and asks to cancel at once.
        control.cancelRequested = [&] {
            ++asked;
            return true;
        };
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(document, QString(), options, error, control));
        QCOMPARE(error, QStringLiteral("Der Druckauftrag wurde abgebrochen."));
        // The cancel is asked for exactly once, and the cancelled job does not create the missing
        // database file.
        QCOMPARE(asked, 1);
        QVERIFY(!QFile::exists(document.database.fileName));

        // Cancelled while the label's cells are placed.
        EtkDocument plain = gridLabel();
        LabelPrintOptions many;
        many.quantity = 10;
        asked = 0;
        // The first five questions return false and the sixth returns true, so with 10 labels the
        // cancel lands part way, and the job still ends with no pages.
        control.cancelRequested = [&] { return ++asked > 5; };
        QVERIFY(!job.prepare(plain, QString(), many, error, control));
        QCOMPARE(error, QStringLiteral("Der Druckauftrag wurde abgebrochen."));
        QCOMPARE(job.pageCount(), 0);

        // An empty control runs to the end.
        QVERIFY2(job.prepare(plain, QString(), many, error, LabelPrintControl()), qPrintable(error));
        QCOMPARE(job.pageCount(), 10);
    }
};

MARVOLECT_TEST_MAIN(TestPrintJobLayout)
#include "tst_printjob_layout.moc"

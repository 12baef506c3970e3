// Print job preparation with database records: the range, the order,
// quantities per record, chosen records and records on shared sheets.

#include "../values/csv_fixtures.h"
#include "language/Translation.h"
#include "print/LabelPrint.h"
#include "print_fixtures.h"
#include "testmain.h"
#include "values/SqliteLibrary_p.h"

using namespace marvolect;
using namespace marvolect::testing;

// Checks prepare with SQLite records: which rows a range selects, quantities taken from a column
// or a fixed number, sorting, chosen records, sharing of sheets between records, reading only
// needed columns and rows, and the label limit counted from rows before any label is built.
class TestPrintJobRecords : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    EtkDatabaseSettings m_four; // Name;Menge: A;0 B;2 C;1 D;3

    // A 1 x 1 label printing the column "Name" of every record.
    EtkDocument recordLabel(const EtkDatabaseSettings& database, int mode = 0, const QString& field = {})
    {
        EtkDocument document = gridLabel();
        document.objects.append(fieldObject(QStringLiteral("Name")));
        document.database = database;
        // The print mode and quantity field are stored in the document's print settings; mode 0 is
        // the default.
        document.printSettings->databasePrintMode = mode;
        document.printSettings->quantityField = field;
        return document;
    }

    // A table "Artikel" of the numbers 1 to `rows` in "Nr".
    bool numberedTable(const QString& name, int rows, EtkDatabaseSettings& database)
    {
        // The table starts with one row holding 1; the recursive query inserts 2 up to rows, so Nr
        // holds 1 to rows, and the result tells whether the insert worked.
        database = sqliteTable(m_dir, name, "Nr\n1\n", {QStringLiteral("Nr")});
        return sqliteExec(database.fileName, {QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 2 UNION ALL SELECT x + 1 "
                                                             "FROM n WHERE x < %1) INSERT INTO Artikel (Nr) SELECT x FROM n")
                                                  .arg(rows)});
    }

    // Only the database switch is set; every other option keeps its default.
    static LabelPrintOptions recordOptions()
    {
        LabelPrintOptions options;
        options.useDatabase = true;
        return options;
    }

private slots:
    void initTestCase()
    {
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
        // The four-record table is built once here and shared by every test in the class.
        m_four = sqliteTable(m_dir, QStringLiteral("vier"), "Name;Menge\nA;0\nB;2\nC;1\nD;3\n",
                             {QStringLiteral("Name"), QStringLiteral("Menge")});
    }

    void range_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("storedFirst");
        QTest::addColumn<QString>("storedCount");
        QTest::addColumn<QStringList>("names");
        // The first record counts from 1; first 0 and count -1 take the stored settings, here
        // empty, so all records print; 2 from 2 gives B and C, and a count past the end stops at
        // D.
        QTest::newRow("all") << 0 << -1 << "" << "" << QStringList{"A", "B", "C", "D"};
        QTest::newRow("2 from 2") << 2 << 2 << "" << "" << QStringList{"B", "C"};
        QTest::newRow("count beyond the rows") << 3 << 5 << "" << "" << QStringList{"C", "D"};
        // A stored first record of 3 is used when the option is 0.
        QTest::newRow("stored first") << 0 << -1 << "3" << "" << QStringList{"C", "D"};
        // Options set to 2 and 0 override the stored 3 and 1; a count of 0 runs to the last
        // record, giving B, C and D.
        QTest::newRow("options win") << 2 << 0 << "3" << "1" << QStringList{"B", "C", "D"};
        QTest::newRow("stored count") << 0 << -1 << "" << "2" << QStringList{"A", "B"};
        // The stored first record is read after trimming its spaces, while a stored count that is
        // not a number is dropped, so printing runs from B to the end.
        QTest::newRow("stored count x") << 0 << -1 << " 2 " << "x" << QStringList{"B", "C", "D"};
        // Starting at record 5 of 4 selects nothing, and prepare fails because no label has a
        // positive quantity.
        QTest::newRow("first 5 of 4") << 5 << 0 << "" << "" << QStringList{};
    }

    void range()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QString, storedFirst);
        QFETCH(QString, storedCount);
        QFETCH(QStringList, names);
        EtkDocument document = recordLabel(m_four);
        document.printSettings->firstRecord = storedFirst;
        document.printSettings->recordCount = storedCount;
        LabelPrintOptions options = recordOptions();
        options.firstRecord = first;
        options.recordCount = count;
        LabelPrintJob job;
        QString error;
        const bool ok = job.prepare(document, QString(), options, error);
        if (names.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(error, QStringLiteral("Der Druckauftrag enthält keine Etiketten mit positiver Menge."));
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(cellTexts(job, 0), names);
        // A database print's part is marked as records, and its count is the number of records
        // selected.
        QVERIFY(job.parts().first().records);
        QCOMPARE(job.parts().first().count, names.size());
    }

    // Quantity 0 places nothing but counts as processed.
    void zeroQuantities()
    {
        // Mode 2 reads each record's quantity from the column given, which the lower-case name
        // still finds; of A with 0 and B with 2, only B prints, twice.
        EtkDocument document = recordLabel(m_four, 2, QStringLiteral("menge"));
        LabelPrintOptions options = recordOptions();
        options.recordCount = 2;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellTexts(job, 0), QStringList({"B", "B"}));
        QCOMPARE(job.parts().first().count, 2);
        // Progress runs over the part's count of 2, and only the page where B's first label lands
        // carries B's values.
        QCOMPARE(job.pages().at(0).progress, 1);
        QCOMPARE(job.pages().at(1).progress, 2);
        QCOMPARE(job.pages().at(0).recordValues.size(), 1);
        QCOMPARE(job.pages().at(0).recordValues.first().value, QStringLiteral("B"));
        QVERIFY(job.pages().at(1).recordValues.isEmpty());

        // With only record A, whose quantity is 0, no label remains and prepare fails.
        options.recordCount = 1;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QCOMPARE(error, QStringLiteral("Der Druckauftrag enthält keine Etiketten mit positiver Menge."));
    }

    void quantityFromField_data()
    {
        // Each row is a single-record query; the value is pasted into it as an SQL expression for
        // the column Menge.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value"); // SQL expression of the column "Menge"
        QTest::addColumn<int>("labels");    // -1 = fails
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Die Datenbank-Druckmenge „%1“ ist ungültig.");
        // A quantity column that fails names the record it failed in.
        const QString undefined =
            QStringLiteral("Datensatz 1. Menge in der Datenbank nicht definiert!\nEs kann nichts gedruckt werden.");
        const QString inRecord = QStringLiteral("Datensatz 1. ") + invalid;
        // Mode 2 trims ' 7 ' to 7 labels; 0 leaves nothing to print; NULL, an empty text and a
        // word count as undefined, while 10001, -1 or a missing column are invalid and name the
        // column.
        QTest::newRow("mode 2, ' 7 '") << 2 << "Menge" << "' 7 '" << 7 << QString();
        QTest::newRow("mode 2, 0") << 2 << "Menge" << "0" << -1
                                   << "Der Druckauftrag enthält keine Etiketten mit positiver Menge.";
        QTest::newRow("mode 2, NULL") << 2 << "Menge" << "NULL" << -1 << undefined;
        QTest::newRow("mode 2, empty") << 2 << "Menge" << "''" << -1 << undefined;
        QTest::newRow("mode 2, word") << 2 << "Menge" << "'viel'" << -1 << undefined;
        QTest::newRow("mode 2, 10001") << 2 << "Menge" << "10001" << -1 << inRecord.arg("Menge");
        QTest::newRow("mode 2, -1") << 2 << "Menge" << "-1" << -1 << inRecord.arg("Menge");
        QTest::newRow("mode 2, missing column") << 2 << "Anzahl" << "1" << -1 << inRecord.arg("Anzahl");
        // Mode 1 reads the field itself as a fixed number, so ' 3' gives 3 labels and 'x' is
        // invalid without naming a record.
        QTest::newRow("mode 1, 3") << 1 << " 3" << "1" << 3 << QString();
        QTest::newRow("mode 1, x") << 1 << "x" << "1" << -1 << invalid.arg("x");
        // Mode 3 prints one label per record and mode 0 the print quantity of 2, whatever the
        // column holds.
        QTest::newRow("mode 3") << 3 << "" << "5" << 1 << QString();
        QTest::newRow("mode 0") << 0 << "Menge" << "5" << 2 << QString();
    }

    void quantityFromField()
    {
        QFETCH(int, mode);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, labels);
        QFETCH(QString, message);
        EtkDatabaseSettings database = m_four;
        database.query = QStringLiteral("SELECT 'A' AS Name, %1 AS Menge").arg(value);
        EtkDocument document = recordLabel(database, mode, field);
        LabelPrintOptions options = recordOptions();
        options.quantity = 2;
        LabelPrintJob job;
        QString error;
        QCOMPARE(job.prepare(document, QString(), options, error), labels >= 0);
        QCOMPARE(error, message);
        // A failed prepare leaves no pages; std::max turns the -1 of a failing row into 0.
        QCOMPARE(job.pageCount(), std::max(labels, 0));
    }

    // A bound field the query lacks prints empty, with a note naming it.
    void missingFieldIsNoted()
    {
        // Preis is not in the query, while menge finds the column Menge, so only Preis is noted
        // and the 4 records still print.
        EtkDocument document = recordLabel(m_four);
        document.objects.append(fieldObject(QStringLiteral("Preis")));
        document.objects.append(fieldObject(QStringLiteral("menge")));
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), recordOptions(), error), qPrintable(error));
        QCOMPARE(job.notes(),
                 QStringList{QStringLiteral("Das Feld „Preis“ fehlt in der Abfrage; was es zeigen soll, bleibt leer.")});
        QCOMPARE(job.pageCount(), 4);
    }

    // A print reads only the columns its label takes (the fields it shows,
    // a condition's field, the quantity and the sort field): a picture of
    // 20 MB in another column, beyond what a read takes, costs nothing,
    // whether the rows are read at once, sorted or while the first labels
    // are placed. SQLite's own high-water mark of memory tells what it read.
    void unusedColumnsAreNotRead_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<QStringList>("names"); // of the first three records
        QTest::newRow("read at once") << 3 << QString() << QStringList{"N1", "N2", "N3"};
        QTest::newRow("sorted") << 3 << QStringLiteral("rang") << QStringList{"N2200", "N2199", "N2198"};
        QTest::newRow("read while placing") << 2200 << QString() << QStringList{"N1", "N2", "N3"};
    }

    void unusedColumnsAreNotRead()
    {
        QFETCH(int, count);
        QFETCH(QString, sortField);
        QFETCH(QStringList, names);
        const QString file = m_dir.filePath(QStringLiteral("bilder.db"));
        // The 2200-row file is built only once and reused by the later data rows.
        if (!QFile::exists(file)) {
            // Row i holds Name Ni, quantity 1, Zeigen 'ja' for odd i and empty for even i, and
            // Rang 2200 - i, so sorting by Rang runs from N2200 down.
            QByteArray csv = "Name;Menge;Zeigen;Rang\n";
            for (int i = 1; i <= 2200; ++i)
                csv += 'N' + QByteArray::number(i) + ";1;" + (i % 2 ? "ja" : "") + ';' + QByteArray::number(2200 - i)
                    + '\n';
            sqliteTable(m_dir, QStringLiteral("bilder"), csv,
                        {QStringLiteral("Name"), QStringLiteral("Menge"), QStringLiteral("Zeigen"),
                         QStringLiteral("Rang")});
            // Only row id 1 gets a 20,000,000-byte blob; no field or condition of the label uses
            // that column.
            QVERIFY(sqliteExec(file, {QStringLiteral("ALTER TABLE Artikel ADD COLUMN Bild BLOB"),
                                      QStringLiteral("UPDATE Artikel SET Bild = zeroblob(20000000) WHERE id = 1")}));
        }
        EtkDatabaseSettings database;
        database.active = true;
        database.fileName = file;
        database.query = QStringLiteral("SELECT * FROM Artikel ORDER BY id");
        EtkDocument document = recordLabel(database, 2, QStringLiteral("menge"));
        EtkObject shown = textObject(QStringLiteral("X"));
        // The text is shown only when Zeigen is not empty, which hides it on records with an even
        // number.
        shown.condition = EtkCondition{EtkValueReference{0, 0, QStringLiteral("zeigen")}, QStringLiteral("notEmpty"), {}};
        document.objects.append(shown);
        LabelPrintOptions options = recordOptions();
        options.recordCount = count;
        options.sortField = sortField;
        sqlite3_int64 current = 0;
        sqlite3_int64 highest = 0;
        // Passing 1 resets SQLite's memory high-water mark to current use, so the peak read
        // afterwards (passing 0) covers prepare alone.
        QCOMPARE(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 1), SQLITE_OK);
        const sqlite3_int64 before = current;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0), SQLITE_OK);
        // A peak under 4,000,000 bytes, far below the 20 MB blob, shows the blob column was never
        // loaded.
        QVERIFY2(highest - before < 4000000, qPrintable(QStringLiteral("SQLite used %1 bytes").arg(highest - before)));
        QCOMPARE(job.pageCount(), count);
        QCOMPARE(cellTexts(job, 0).mid(0, 3), names);
        QList<bool> hidden;
        for (int n = 0; n < 3; ++n)
            hidden << job.pages().at(n).cells.first().renderer->preparedDocument().objects.at(1).conditionHidden;
        // N1, N2, N3 give not hidden, hidden, not hidden; sorted, N2200, N2199, N2198 give hidden,
        // not hidden, hidden.
        const bool firstEven = names.first().mid(1).toInt() % 2 == 0;
        QCOMPARE(hidden, (QList<bool>{firstEven, !firstEven, firstEven}));
    }

    void recordErrorsNameTheRecord()
    {
        EtkDatabaseSettings database = m_four;
        // Record 1 has quantity 0 and is skipped; record 2's 'abc' then fails in the barcode.
        database.query = QStringLiteral("SELECT 'A' AS Name, 0 AS Menge UNION ALL SELECT 'abc', 2");
        EtkDocument document = recordLabel(database, 2, QStringLiteral("Menge"));
        EtkObject barcode = fieldObject(QStringLiteral("Name"));
        barcode.kind = ObjectKind::Barcode;
        barcode.barcodeType = 1; // EAN-13 takes digits only
        document.objects.append(barcode);
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(document, QString(), recordOptions(), error));
        // The record prefix, including its trailing space, is 13 characters long, so a longer
        // error also carries the barcode's own message.
        QVERIFY2(error.startsWith(QStringLiteral("Datensatz 2. ")) && error.size() > 13, qPrintable(error));
    }

    void order_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("numbers");
        // Sorting ignores case and compares numbers by value, puts NULL first and keeps database
        // order for equal keys: ascending gives NULL (4), item 9 (2), Item 9 (3), Item 10 (1), and
        // descending reverses the keys while 2 stays before 3.
        QTest::newRow("ascending") << "name" << false << QStringList{"4", "2", "3", "1"};
        QTest::newRow("descending") << "Name" << true << QStringList{"1", "2", "3", "4"};
        // A sort column the query lacks, like an empty sort field, leaves the database order.
        QTest::newRow("missing column") << "Fehlt" << true << QStringList{"1", "2", "3", "4"};
        QTest::newRow("database order") << "" << false << QStringList{"1", "2", "3", "4"};
    }

    void order()
    {
        QFETCH(QString, field);
        QFETCH(bool, descending);
        QFETCH(QStringList, numbers);
        EtkDatabaseSettings database = m_four;
        database.query = QStringLiteral("SELECT '1' AS Nr, 'Item 10' AS Name UNION ALL SELECT '2', 'item 9' "
                                        "UNION ALL SELECT '3', 'Item 9' UNION ALL SELECT '4', NULL");
        EtkDocument document = recordLabel(database);
        // The label shows Nr instead of Name, so the cell texts give the record order directly.
        document.objects.first().databaseField = QStringLiteral("Nr");
        LabelPrintOptions options = recordOptions();
        options.sortField = field;
        options.descending = descending;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellTexts(job, 0), numbers);
    }

    void chosenRecords()
    {
        EtkDocument document = recordLabel(m_four, 2, QStringLiteral("Menge"));
        LabelPrintOptions options = recordOptions();
        // The chosen records carry their own values: C with Menge 2 and A with Menge 1 print as C,
        // C, A, in the order of the list, not of the table.
        options.records = {{3, {{QStringLiteral("Name"), QStringLiteral("C")}, {QStringLiteral("Menge"), 2}}},
                           {1, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Menge"), 1}}}};
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellTexts(job, 0), QStringList({"C", "C", "A"}));

        // Other modes take the print's quantity.
        document.printSettings->databasePrintMode = 1;
        document.printSettings->quantityField = QStringLiteral("9");
        options.quantity = 2;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellTexts(job, 0), QStringList({"C", "C", "A", "A"}));

        // Chosen records still need SQLite to be active for the label, even though their values
        // are given.
        document.database.active = false;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QCOMPARE(error, QStringLiteral("SQLite ist für dieses Etikett nicht aktiviert."));
    }

    // Records continue on the current sheet; a page shows the values of the
    // last record whose first label lands on it.
    void recordsShareSheets()
    {
        // A 2 by 2 sheet of 4 cells takes 2 records times 3 labels: A, A, A, B on the first sheet,
        // B, B on the second.
        EtkDocument document = gridLabel(2, 2);
        document.objects.append(fieldObject(QStringLiteral("Name")));
        document.objects.append(repeatedShape());
        document.database = m_four;
        LabelPrintOptions options = recordOptions();
        options.quantity = 3;
        options.recordCount = 2;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellsPerPage(job), QList<int>({4, 2}));
        QCOMPARE(cellTexts(job, 0), QStringList({"A", "A", "A", "B", "B", "B"}));
        // Index 0 is the Name field; the first page keeps B's value, since B's first label lands
        // there after A's.
        QCOMPARE(job.pages().at(0).recordValues.size(), 1);
        QCOMPARE(job.pages().at(0).recordValues.first().index, 0);
        QCOMPARE(job.pages().at(0).recordValues.first().value, QStringLiteral("B"));
        QVERIFY(job.pages().at(1).recordValues.isEmpty());
        QCOMPARE(job.pages().at(0).progress, 1);
        QCOMPARE(job.pages().at(1).progress, 2);
        // One renderer is built per record, not per label.
        QCOMPARE(rendererCount(job), 2);
    }

    // Records 4001..12000 of 20000 rows: only the rows up to the last one
    // printed are read (the query fails on any row after 12000).
    void largeRange()
    {
        QByteArray csv = "Nr\n";
        for (int i = 1; i <= 20000; ++i)
            csv += QByteArray::number(i) + '\n';
        EtkDatabaseSettings database = sqliteTable(m_dir, QStringLiteral("gross"), csv, {QStringLiteral("Nr")});
        // Fehler computes abs of the smallest 64-bit integer for every row past 12000, which
        // overflows and stops the query there.
        database.query = QStringLiteral("SELECT Nr, CASE WHEN CAST(Nr AS INTEGER) > 12000 "
                                        "THEN abs(-9223372036854775807 - 1) END AS Fehler FROM Artikel");
        EtkDocument document = gridLabel();
        document.objects.append(fieldObject(QStringLiteral("Nr")));
        // Shown, so that it is computed: a print asks for no other column.
        document.objects.append(fieldObject(QStringLiteral("Fehler")));
        document.database = database;
        LabelPrintOptions options = recordOptions();
        // Records 4001 to 12000 are the last rows read before the failing ones, giving 8000 pages
        // and 8000 renderers.
        options.firstRecord = 4001;
        options.recordCount = 8000;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(job.pageCount(), 8000);
        QCOMPARE(rendererCount(job), 8000);
        QCOMPARE(cellTexts(job, 0).first(), QStringLiteral("4001"));
        QCOMPARE(cellTexts(job, 0).last(), QStringLiteral("12000"));

        // A sort needs every row, and this query cannot deliver them.
        options.sortField = QStringLiteral("Nr");
        // With a sort field every row must be read, so the failing rows are reached and the
        // query's overflow error comes through.
        QVERIFY(!job.prepare(document, QString(), options, error));
        QVERIFY2(error.contains(QStringLiteral("overflow")), qPrintable(error));
    }

    // A result over the row limit is refused as a whole: printing all its
    // rows, or a range after the limit.
    void rowLimitRefusesTheWholeResult_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        // A count of 0 selects all 150000 rows; the second row asks for only 5 records starting
        // after row 140000.
        QTest::newRow("all") << 0 << 0;
        QTest::newRow("after the limit") << 140001 << 5;
    }

    void rowLimitRefusesTheWholeResult()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        EtkDatabaseSettings database;
        // The table name includes the first record, so each data row gets its own database.
        QVERIFY(numberedTable(QStringLiteral("riesig%1").arg(first), 150000, database));
        EtkDocument document = gridLabel();
        document.objects.append(fieldObject(QStringLiteral("Nr")));
        document.database = database;
        LabelPrintOptions options = recordOptions();
        options.firstRecord = first;
        options.recordCount = count;
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QCOMPARE(error, tooManyDatabaseRowsMessage());
    }

    // The label limit is known from the number of rows before anything is
    // prepared: records × quantities × copies × sets, a record's own
    // quantity included; a sorted print, which reads every row, checks it first.
    void labelLimitBeforePreparing_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("sets");
        QTest::addColumn<int>("each"); // the records' own quantity; 0: none
        QTest::addColumn<bool>("fits");
        // With 12000 rows, all of them exceed 10000; starting at 2001 leaves exactly 10000.
        QTest::newRow("all 12000") << 0 << 0 << 1 << 1 << 0 << false;
        QTest::newRow("last 10000") << 2001 << 0 << 1 << 1 << 0 << true;
        // 5000 × 2 and 2 sets of 5000 reach exactly 10000; 5001 in either form gives 10002.
        QTest::newRow("5000 twice") << 1 << 5000 << 2 << 1 << 0 << true;
        QTest::newRow("5001 twice") << 1 << 5001 << 2 << 1 << 0 << false;
        QTest::newRow("2 sets of 5000") << 1 << 5000 << 1 << 2 << 0 << true;
        QTest::newRow("2 sets of 5001") << 1 << 5001 << 1 << 2 << 0 << false;
        // A record's own quantity of 2 counts like a print quantity: 5000 × 2 fits and 5001 × 2
        // does not.
        QTest::newRow("5000 of their own 2") << 1 << 5000 << 1 << 1 << 2 << true;
        QTest::newRow("5001 of their own 2") << 1 << 5001 << 1 << 1 << 2 << false;
    }

    void labelLimitBeforePreparing()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(int, quantity);
        QFETCH(int, sets);
        QFETCH(int, each);
        QFETCH(bool, fits);
        // A positive own quantity selects mode 2 reading Menge; otherwise mode 0 uses the print
        // quantity.
        EtkDocument document = recordLabel(m_four, each > 0 ? 2 : 0, QStringLiteral("Menge"));
        LabelPrintOptions options = recordOptions();
        options.firstRecord = first;
        options.recordCount = count;
        options.quantity = quantity;
        options.labelSets = sets;
        // printFits is given 12000 ready rows, each with Menge set to the own quantity, so no
        // database is read.
        const QList<DatabaseRow> rows(12000, DatabaseRow{{QStringLiteral("Menge"), each}});
        QString error;
        QCOMPARE(printFits(document, options, &rows, error), fits);
        QCOMPARE(error, fits ? QString() : QStringLiteral("Der Druckauftrag umfasst mehr als 10000 Etiketten."));
    }

    // A query's rows are all counted before the first record is built: a
    // label whose renderer cannot be prepared reports the limit, not its own
    // error, also where the rows would be placed as they are read.
    void queryCountedBeforeAnyRenderer_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("sets");
        QTest::newRow("all 12000") << 0 << 1;
        QTest::newRow("6000 in 2 sets") << 0 << 2;
        QTest::newRow("3000 in 4 sets") << 3000 << 4;
    }
    void queryCountedBeforeAnyRenderer()
    {
        QFETCH(int, count);
        QFETCH(int, sets);
        EtkDatabaseSettings database;
        // The table holds 12000 / sets rows, so each data row reaches 12000 labels: 12000 × 1,
        // 6000 × 2 sets, and 3000 × 4 sets.
        QVERIFY(numberedTable(QStringLiteral("zaehlen%1_%2").arg(count).arg(sets), 12000 / sets, database));
        EtkDocument document = gridLabel();
        document.objects.append(brokenGraphic());
        document.database = database;
        LabelPrintOptions options = recordOptions();
        options.recordCount = count;
        options.labelSets = sets;
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QCOMPARE(error, QStringLiteral("Der Druckauftrag umfasst mehr als 10000 Etiketten."));
        // One record in at most 4 sets fits the limit, so the broken graphic's own error comes
        // through.
        options.recordCount = 1;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QVERIFY2(error.contains(QStringLiteral("Die eingebettete Grafik")), qPrintable(error));
    }

    void sortedPrintChecksTheLabelLimitFirst()
    {
        QByteArray csv = "Nr\n";
        // 10001 rows of one label each are one over the limit.
        for (int i = 1; i <= 10001; ++i)
            csv += QByteArray::number(i) + '\n';
        EtkDocument document = gridLabel();
        document.objects.append(fieldObject(QStringLiteral("Nr")));
        document.database = sqliteTable(m_dir, QStringLiteral("sortiert"), csv, {QStringLiteral("Nr")});
        LabelPrintOptions options = recordOptions();
        options.sortField = QStringLiteral("Nr");
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QCOMPARE(error, QStringLiteral("Der Druckauftrag umfasst mehr als 10000 Etiketten."));
        // The sorted print is refused for the label limit and leaves no pages.
        QCOMPARE(job.pageCount(), 0);
    }
};

MARVOLECT_TEST_MAIN(TestPrintJobRecords)
#include "tst_printjob_records.moc"

// Browsing records: the trial run, loading, showing a record, the record
// values, the sorted order, the prefix search and the visible fields.

#include "../print/badge_fixtures.h"
#include "database_fixtures.h"

#include "document/EtkFile.h"
#include "language/Translation.h"
#include "render/LabelText.h"

#include <QProcess>

using namespace marvolect;
using namespace marvolect::testing;

// Shares one temporary directory and two SQLite databases built once in initTestCase; every slot
// that deletes, drops or recreates rows builds its own database file, so the shared two stay as
// initTestCase left them.
class TestLabelViewRecords : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of a database whose table Artikel holds 101 rows from numberedCsv, read here as Nr n
    // with Name "Name n" in id order; 101 is one row more than the 100-row trial cap.
    QString m_articles; // 101 numbered rows
    // Path of the five-row table T; in id order the records are numbered 1 to 5, and record 4 has
    // a NULL Name once initTestCase has run, so mixed case, a duplicate and a NULL drive the
    // ordering and search tests.
    QString m_sorting;  // Art 2, art 10, Art 1, NULL, Art 1

private slots:
    void initTestCase()
    {
        // Status texts below are compared word for word in German, so the program language must be
        // set before any view is made.
        applyProgramLanguage(QStringLiteral("de"));
        withoutPrinters();
        QVERIFY(m_dir.isValid());
        // sqliteFromCsv yields the database path, or an empty string when it fails, which the
        // check after both calls catches.
        m_articles = sqliteFromCsv(m_dir, QStringLiteral("artikel.db"), QStringLiteral("Artikel"), numberedCsv(101));
        // CSV cannot carry NULL, so the fourth row gets a name that the UPDATE below turns into
        // NULL.
        m_sorting = sqliteFromCsv(m_dir, QStringLiteral("sort.db"), QStringLiteral("T"),
                                  "Name;Wert\nArt 2;a\nart 10;b\nArt 1;c\nleer;d\nArt 1;e\n");
        QVERIFY(!m_articles.isEmpty() && !m_sorting.isEmpty());
        // After this, Name of record 4 reads as an empty value and sorts ahead of every text.
        QVERIFY(changeDatabase(m_sorting, QStringLiteral("UPDATE T SET Name = NULL WHERE Name = 'leer'")));
    }

    // The trial returns at most 100 rows; limited is true only when the query had more rows than
    // were returned, so exactly 100 rows is not limited while 101 gives 100 rows and limited.
    void trialRows_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("limited");
        QTest::newRow("100") << 100 << 100 << false;
        QTest::newRow("101") << 101 << 100 << true;
        QTest::newRow("3") << 3 << 3 << false;
    }
    // previewDatabase runs a query once and returns its columns, its rows as string lists and the
    // limited flag, without connecting the view.
    void trialRows()
    {
        QFETCH(int, limit);
        QFETCH(int, rows);
        QFETCH(bool, limited);
        auto view = viewWith(page());
        // A known status lets the end of the test prove that the trial leaves the status
        // untouched.
        view->setStatus(QStringLiteral("vorher"), false);
        const QVariantMap result = view->previewDatabase(
            m_articles, QStringLiteral("SELECT Nr, Name, NULL AS Leer FROM Artikel ORDER BY id LIMIT %1").arg(limit),
            {{"driver", "SQLite"}});
        QVERIFY2(!result.contains("error"), qPrintable(result.value("error").toString()));
        QCOMPARE(result.value("columns").toStringList(), (QStringList{"Nr", "Name", "Leer"}));
        QCOMPARE(result.value("rows").toList().size(), rows);
        // With ORDER BY id the last row is the rows-th one, e.g. limit 101 gives "100", "Name 100"
        // and an empty string for the NULL column.
        QCOMPARE(result.value("rows").toList().last().toStringList(),
                 (QStringList{QString::number(rows), QStringLiteral("Name %1").arg(rows), QString()}));
        QCOMPARE(result.value("limited").toBool(), limited);
        QCOMPARE(view->status(), QStringLiteral("vorher"));
        // Nothing is loaded into the view, so its record count stays 0.
        QCOMPARE(view->databaseRecordCount(), 0);
    }

    // A failed trial returns a map holding only the error key, and the status stays as it was.
    void trialFailures()
    {
        auto view = viewWith(page());
        view->setStatus(QStringLiteral("vorher"), false);
        const QVariantMap missing = view->previewDatabase(m_articles, QStringLiteral("SELECT * FROM Fehlt"));
        QCOMPARE(missing.keys(), QStringList{"error"});
        QVERIFY(!missing.value("error").toString().isEmpty());
        // The query SELECT 1 cannot fail, so the message comes from the range check on
        // busyTimeout.
        const QVariantMap options = view->previewDatabase(m_articles, QStringLiteral("SELECT 1"), {{"busyTimeout", -1}});
        QCOMPARE(options.value("error").toString(),
                 QStringLiteral("Die SQLite-Sperrwartezeit muss zwischen 0 und 30.000 ms liegen."));
        QCOMPARE(view->status(), QStringLiteral("vorher"));
    }

    // Records are numbered from 1; showing one changes only the displayed values and the status.
    void showingRecords()
    {
        auto view = connectedView(m_articles, QStringLiteral("SELECT Nr, Name FROM Artikel ORDER BY id LIMIT 8"));
        QVERIFY(view->showDatabaseRecord(5));
        QCOMPARE(view->status(), QStringLiteral("Datensatz 5 von 8."));
        QSignalSpy changed(view.get(), &LabelView::databaseChanged);
        // 0, 9 and -1 lie outside 1..8: each is refused, record 5 stays shown, its status stays,
        // and databaseChanged is not emitted.
        for (int outside : {0, 9, -1}) {
            QVERIFY(!view->showDatabaseRecord(outside));
            QCOMPARE(view->databaseRecord(), 5);
            QCOMPARE(view->status(), QStringLiteral("Datensatz 5 von 8."));
        }
        QCOMPARE(changed.count(), 0);
        // Showing a record leaves the stored object text as it was.
        QCOMPARE(view->document().objects.first().text, QStringLiteral("eigen"));
        // Saved values are record 0; the 8 loaded records stay, and asking again when already
        // there still succeeds.
        QVERIFY(view->showSavedValues());
        QCOMPARE(view->databaseRecord(), 0);
        QCOMPARE(view->databaseRecordCount(), 8);
        QVERIFY(view->showSavedValues());
    }

    // Eight rows, record 5 shown, then rows with id above remaining are deleted: with 6 rows
    // record 5 still exists and stays shown, with 4 rows it is gone and the view falls back to
    // record 0.
    void reloadingKeepsTheShownRecord_data()
    {
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("shown");
        QTest::newRow("6 rows") << 6 << 5;
        QTest::newRow("4 rows") << 4 << 0;
    }
    void reloadingKeepsTheShownRecord()
    {
        QFETCH(int, remaining);
        QFETCH(int, shown);
        const QString database = sqliteFromCsv(m_dir, QStringLiteral("reload%1.db").arg(remaining),
                                               QStringLiteral("Artikel"), numberedCsv(8));
        auto view = connectedView(database, QStringLiteral("SELECT Nr, Name FROM Artikel ORDER BY id"));
        QVERIFY(view->showDatabaseRecord(5));
        QVERIFY(changeDatabase(database, QStringLiteral("DELETE FROM Artikel WHERE id > %1").arg(remaining)));
        // With false the reload keeps the shown record if it is still in range; the call without
        // an argument afterwards lands on record 1.
        QVERIFY(view->loadDatabaseRecords(false));
        QCOMPARE(view->databaseRecordCount(), remaining);
        QCOMPARE(view->databaseRecord(), shown);
        QVERIFY(view->loadDatabaseRecords());
        QCOMPARE(view->databaseRecord(), 1);
    }

    // Three stages on one view: no connection, a query that now fails, and a query that succeeds
    // with no rows.
    void loadingFailures()
    {
        auto view = viewWith(page());
        // Without a database connection loading fails, sets the error flag and explains why in the
        // status.
        QVERIFY(!view->loadDatabaseRecords());
        QCOMPARE(view->status(), QStringLiteral("Für dieses Etikett ist keine Datenbankverbindung aktiv."));
        QVERIFY(view->error());

        const QString database = sqliteFromCsv(m_dir, QStringLiteral("gone.db"), QStringLiteral("Artikel"),
                                               numberedCsv(3));
        view = connectedView(database, QStringLiteral("SELECT * FROM Artikel"));
        QVERIFY(view->showDatabaseRecord(2));
        QVERIFY(changeDatabase(database, QStringLiteral("DROP TABLE Artikel")));
        // A failed reload keeps the 3 records loaded before and record 2 shown.
        QVERIFY(!view->loadDatabaseRecords());
        QVERIFY(view->error());
        QCOMPARE(view->databaseRecordCount(), 3);
        QCOMPARE(view->databaseRecord(), 2);

        QVERIFY(changeDatabase(database, QStringLiteral("CREATE TABLE Artikel (Name TEXT)")));
        // An empty result is a successful load, not an error; the count and the shown record both
        // drop to 0.
        QVERIFY(view->loadDatabaseRecords());
        QCOMPARE(view->status(), QStringLiteral("Die Datenbankabfrage liefert keine Datensätze."));
        QVERIFY(!view->error());
        QCOMPARE(view->databaseRecordCount(), 0);
        QCOMPARE(view->databaseRecord(), 0);
    }

    // The recursive query yields x from 1 to 100001, since the last step still runs at x = 100000,
    // which is 100001 rows, one above the 100000 limit.
    void tooManyRowsKeepTheLoadedRecords()
    {
        auto view = connectedView(m_articles, QStringLiteral("SELECT Nr, Name FROM Artikel"));
        // The copy only carries the query text; the view's document is not changed by it.
        EtkDocument document = view->document();
        document.database.query = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                                 "WHERE x <= 100000) SELECT x AS Name FROM c");
        // The over-limit query is refused and the 101 records loaded earlier stay in place.
        QVERIFY(!view->configureDatabase(m_articles, document.database.query, true));
        QCOMPARE(view->status(), QStringLiteral("Die Abfrage liefert mehr als 100000 Datensätze. Bitte die Auswahl eingrenzen."));
        QCOMPARE(view->databaseRecordCount(), 101);
    }

    // Values come in the order of the names asked; a NULL, an unknown column and a name differing
    // only in case all give an empty string, e.g. record 4 gives d for Wert and three empty
    // strings.
    void recordValues()
    {
        auto view = connectedView(m_sorting, QStringLiteral("SELECT Name, Wert FROM T ORDER BY id"));
        QCOMPARE(view->databaseRecordValues(4, {"Wert", "Name", "Fehlt", "name"}), (QStringList{"d", "", "", ""}));
        QCOMPARE(view->databaseRecordValues(1, {"Name"}), QStringList{"Art 2"});
        // A record number outside 1..5 gives an empty list, not a list of empty strings.
        QVERIFY(view->databaseRecordValues(0, {"Name"}).isEmpty());
        QVERIFY(view->databaseRecordValues(6, {"Name"}).isEmpty());
    }

    // order lists record numbers; ascending puts NULL record 4 first, then the two Art 1 records 3
    // and 5, then Art 2 (1), then art 10 (2), so digits compare by value and 2 precedes 10.
    // Descending reverses the values but keeps 3 before 5 for the tie and puts NULL last.
    void recordOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QVariantList>("order");
        QTest::addColumn<QString>("remembered");
        // Art 2, art 10, Art 1, NULL, Art 1
        QTest::newRow("ascending") << "Name" << false << numbers({4, 3, 5, 1, 2}) << "Name";
        QTest::newRow("descending") << "Name" << true << numbers({2, 1, 3, 5, 4}) << "Name";
        // Name given as name matches no column: the natural order comes back and no field is
        // remembered, though the direction is.
        QTest::newRow("no column") << "name" << true << numbers({1, 2, 3, 4, 5}) << "";
        QTest::newRow("letters") << "Wert" << true << numbers({5, 4, 3, 2, 1}) << "Wert";
    }
    // The call without arguments returns the natural order and forgets both the field and the
    // direction.
    void recordOrder()
    {
        QFETCH(QString, field);
        QFETCH(bool, descending);
        QFETCH(QVariantList, order);
        QFETCH(QString, remembered);
        auto view = connectedView(m_sorting, QStringLiteral("SELECT Name, Wert FROM T ORDER BY id"));
        QCOMPARE(view->databaseRecordOrder(field, descending), order);
        QCOMPARE(view->recordSortField(), remembered);
        QCOMPARE(view->recordSortDescending(), descending);
        QCOMPARE(view->databaseRecordOrder(), numbers({1, 2, 3, 4, 5}));
        QVERIFY(view->recordSortField().isEmpty());
        QVERIFY(!view->recordSortDescending());
    }

    // Numbers compare by value, and so do digits inside text: plain text comparison would put Name
    // 10 and Name 100 right after Name 1, but ascending Name gives 1, 2, 3.
    void numbersSortByValue()
    {
        auto view = connectedView(m_articles, QStringLiteral("SELECT Nr, Name FROM Artikel ORDER BY id"));
        QCOMPARE(view->databaseColumns(), (QStringList{"Nr", "Name"}));
        const QVariantList descending = view->databaseRecordOrder(QStringLiteral("Nr"), true);
        // Descending Nr begins 101, 100, 99 and ends with 1.
        QCOMPARE(descending.mid(0, 3), numbers({101, 100, 99}));
        QCOMPARE(descending.last().toInt(), 1);
        QCOMPARE(view->databaseRecordOrder(QStringLiteral("Name")).mid(0, 3), numbers({1, 2, 3}));
    }

    // findDatabaseRecord walks order and returns the first record whose field starts with prefix;
    // the prefix ignores case, the field name does not, and 0 means no match. In natural order
    // record 2, art 10, already starts with art 1, so it beats record 3.
    void findingRecords_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QVariantList>("order");
        QTest::addColumn<int>("found");
        const QVariantList natural = numbers({1, 2, 3, 4, 5});
        QTest::newRow("first match") << "Name" << "art 1" << natural << 2;
        QTest::newRow("in given order") << "Name" << "ART 1" << numbers({5, 3, 2}) << 5;
        QTest::newRow("case of field") << "name" << "Art" << natural << 0;
        // Entries that are not records 1..5 (0, 9 and "x") are skipped; the empty prefix matches
        // record 4 even though its Name is NULL.
        QTest::newRow("empty prefix") << "Name" << "" << QVariantList{0, 9, "x", 4, 1} << 4;
        QTest::newRow("none") << "Name" << "Birne" << natural << 0;
        // An empty order finds nothing and yields 0.
        QTest::newRow("empty order") << "Name" << "" << QVariantList{} << 0;
    }
    void findingRecords()
    {
        QFETCH(QString, field);
        QFETCH(QString, prefix);
        QFETCH(QVariantList, order);
        QFETCH(int, found);
        auto view = connectedView(m_sorting, QStringLiteral("SELECT Name, Wert FROM T ORDER BY id"));
        QCOMPARE(view->findDatabaseRecord(field, prefix, order), found);
    }

    // setDatabaseVisibleFields keeps only known columns, drops repeats, keeps the given order and
    // stores each name followed by CRLF.
    void visibleFields()
    {
        auto view = connectedView(m_sorting, QStringLiteral("SELECT Name, Wert FROM T ORDER BY id"));
        QVERIFY(view->showDatabaseRecord(3));
        QVERIFY(view->setDatabaseVisibleFields({"Wert", "Fehlt", "Name", "Wert"}));
        QCOMPARE(view->document().database.visibleFields, QStringLiteral("Wert\r\nName\r\n"));
        // Each change is an undo step, yet it leaves the shown record and the loaded records
        // alone.
        QCOMPARE(view->undoCount(), 2);
        QCOMPARE(view->databaseRecord(), 3);
        QCOMPARE(view->databaseRecordCount(), 5);
        // The same fields again add no step.
        QVERIFY(view->setDatabaseVisibleFields({"Wert", "Name"}));
        QCOMPARE(view->undoCount(), 2);
        // wert matches no column in that case, so nothing is visible; the stored text differs from
        // before and so a step is added.
        QVERIFY(view->setDatabaseVisibleFields({"wert"}));
        QVERIFY(view->document().database.visibleFields.isEmpty());
        QCOMPARE(view->undoCount(), 3);

        auto inactive = viewWith(page());
        // Without a database connection the call fails.
        QVERIFY(!inactive->setDatabaseVisibleFields({"Name"}));
    }

    // A bound field the query no longer returns is named after loading.
    void missingFieldsAreNamed()
    {
        const QString database =
            sqliteFromCsv(m_dir, QStringLiteral("fehlend.db"), QStringLiteral("Artikel"), numberedCsv(3));
        // Bound fields Name, preis and nr against a query returning Nr and Name: only preis is
        // named afterwards, so nr matches Nr here regardless of case.
        EtkDocument document = withObjects({numbered(fieldText(QStringLiteral("Name"), QString(), 5), 1),
                                            numbered(fieldText(QStringLiteral("preis"), QString(), 15), 2),
                                            numbered(fieldText(QStringLiteral("nr"), QString(), 25), 3)});
        auto view = viewWith(document);
        // Before any query there is nothing to report.
        QVERIFY(view->missingDatabaseFields().isEmpty());
        QVERIFY(view->configureDatabase(database, QStringLiteral("SELECT Nr, Name FROM Artikel ORDER BY id"), true));
        const QString note = QStringLiteral("Das Feld „preis“ fehlt in der Abfrage; was es zeigen soll, bleibt leer.");
        QCOMPARE(view->missingDatabaseFields(), QStringList{note});
        // The note follows the load status on its own line, and each later record status carries
        // it too.
        QCOMPARE(view->status(), QStringLiteral("3 Datenbanksätze geladen.\n") + note);
        QVERIFY(view->loadDatabaseRecords(false));
        QCOMPARE(view->status(), QStringLiteral("Datensatz 1 von 3.\n") + note);
    }

    // A free text bound to a field is sized for the shown record's value,
    // for the field name without one; never for its empty stored text.
    void boundTextFitsItsValue()
    {
        // One column land with the single value Deutschland.
        const QString database =
            sqliteFromCsv(m_dir, QStringLiteral("orte.db"), QStringLiteral("Orte"), "land\nDeutschland\n");
        // Unconnected, the text is sized for the field name land; connected, for the value
        // Deutschland of the shown record.
        for (const QString& shown : {QStringLiteral("land"), QStringLiteral("Deutschland")}) {
            auto view = viewWith(withObjects({numbered(text(QString(), 10, 10, 20, 5, -1), 1)}));
            if (shown != QLatin1String("land"))
                QVERIFY(view->configureDatabase(database, QStringLiteral("SELECT land FROM Orte"), true));
            view->setSelection({0});
            // Mode 3 with databaseField binds the selected text to land at a text height of 5.
            QVERIFY(view->applyObjectDialog({{"textHeightMm", 5.0}}, {{"mode", 3}, {"databaseField", "land"}}, {}));
            const EtkObject placed = view->document().objects.first();
            // A copy carrying the expected shown text gives the width the placed object must have.
            EtkObject measured = placed;
            measured.text = shown;
            QVERIFY(placed.width > 5);
            QCOMPARE(placed.width, freeTextSizeMm(measured).width());
            // A larger text height is refitted to the same value, so the width grows.
            QVERIFY(view->applyObjectDialog({{"textHeightMm", 8.0}}, {}, {}));
            QVERIFY(view->document().objects.first().width > placed.width);
        }
    }

    // A records print from the window over the label limit is refused
    // before anything is prepared: the loaded records tell its size.
    void oversizedPrintRefusedAtOnce()
    {
        // 10001 records, one above the 10000-label limit.
        const QString database =
            sqliteFromCsv(m_dir, QStringLiteral("viele.db"), QStringLiteral("Artikel"), numberedCsv(10001));
        auto view = connectedView(database, QStringLiteral("SELECT Nr, Name FROM Artikel ORDER BY id"));
        const QUrl pdf = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("viele.pdf")));
        // recordCount 0 prints from firstRecord to the end, so starting at record 1 asks for 10001
        // labels and is refused.
        QVERIFY(!view->exportPrintPdf(pdf, {{"useDatabase", true}, {"firstRecord", 1}, {"recordCount", 0}}));
        QCOMPARE(view->status(), QStringLiteral("Der Druckauftrag umfasst mehr als 10000 Etiketten."));
        // Starting at 9992 covers records 9992 to 10001, ten labels, which is allowed.
        QVERIFY2(view->exportPrintPdf(pdf, {{"useDatabase", true}, {"firstRecord", 9992}, {"recordCount", 0}}),
                 qPrintable(view->status()));
    }

    // An edit, its undo and its redo keep the chosen record in view, and a
    // print from there carries its values; a changed query drops the
    // records, and so does undoing that change.
    void editsKeepTheShownRecord()
    {
        auto view = connectedView(m_sorting, QStringLiteral("SELECT Name, Wert FROM T ORDER BY id"));
        QVERIFY(view->showDatabaseRecord(2));
        // Exports the shown record to PDF with no options and returns the text pdftotext extracts;
        // an export failure returns the status in angle brackets so the comparison shows it.
        const auto printed = [&view, this] {
            const QString pdf = m_dir.filePath(QStringLiteral("gezeigt.pdf"));
            if (!view->exportPrintPdf(QUrl::fromLocalFile(pdf), {}))
                return QStringLiteral("<%1>").arg(view->status());
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            // Waits up to 30 seconds for pdftotext to finish.
            text.waitForFinished(30000);
            return QString::fromUtf8(text.readAllStandardOutput()).trimmed();
        };
        // An edit that changes only geometry keeps record 2 and the 5 loaded records.
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects.first().x += 1; }));
        QCOMPARE(view->databaseRecord(), 2);
        QCOMPARE(view->databaseRecordCount(), 5);
        // Record 2 is art 10 in id order, and the print carries that value.
        QCOMPARE(printed(), QStringLiteral("art 10"));
        QVERIFY(view->undo());
        QCOMPARE(view->databaseRecord(), 2);
        QCOMPARE(view->databaseRecordCount(), 5);
        QVERIFY(view->redo());
        QCOMPARE(view->databaseRecord(), 2);
        QCOMPARE(printed(), QStringLiteral("art 10"));
        // The print used the record, yet the stored text stays as it was.
        QCOMPARE(view->document().objects.first().text, QStringLiteral("eigen"));

        // A changed query drops the loaded records and returns to record 0.
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.database.query += QStringLiteral(" LIMIT 2"); }));
        QCOMPARE(view->databaseRecord(), 0);
        QCOMPARE(view->databaseRecordCount(), 0);
        QVERIFY(view->loadDatabaseRecords(false));
        QVERIFY(view->showDatabaseRecord(1));
        // Undoing the query change drops the records loaded under the new query as well.
        QVERIFY(view->undo());
        QCOMPARE(view->databaseRecord(), 0);
        QCOMPARE(view->databaseRecordCount(), 0);
    }

    // Stepping through badges shows each record's own photo; one that
    // cannot be used (missing, damaged) shows the label's picture, and the
    // status names the file tried. Large photos, and every picture of a
    // label of photos, follow once a worker has decoded them, as a label's
    // own pictures do, and are judged then. The print preview, the export
    // and a print of the shown record say so too.
    void recordPictures_data()
    {
        // photoLabel puts a large picture into the label's first object; largePhotos makes the
        // photo beside the label large and writes a large damaged one.
        QTest::addColumn<bool>("photoLabel");
        QTest::addColumn<bool>("largePhotos");
        QTest::newRow("pictures at once") << false << false;
        QTest::newRow("label of photos") << true << false;
        QTest::newRow("large record photos") << false << true;
    }
    void recordPictures()
    {
        QFETCH(bool, photoLabel);
        QFETCH(bool, largePhotos);
        QTemporaryDir dir;
        BadgeLabel badge;
        QString error;
        QVERIFY2(writeBadgeLabel(dir.path(), QStringLiteral("ausweise"), badge, error), qPrintable(error));
        QImage large(2048, 2048, QImage::Format_RGB32); // 4 megapixels: shown once decoded
        if (photoLabel) {
            EtkDocument document;
            QVERIFY2(loadEtk(badge.label, document, error), qPrintable(error));
            large.fill(kBadgeEmbedded);
            document.objects[0].imageData = badgePng(large);
            QVERIFY2(saveEtk(badge.label, document, error), qPrintable(error));
        }
        if (largePhotos) {
            large.fill(kBadgeRed);
            // The photo beside the label becomes a large red image.
            QVERIFY(writeBadgeBytes(badge.besideLabel, badgePng(large)));
            for (int y = 0; y < large.height(); ++y)
                large.setPixel(y % 7, y, qRgb(y % 256, 0, 0));
            const QByteArray whole = badgePng(large);
            // Only the first half of the PNG is written, so the file cannot be decoded.
            QVERIFY(writeBadgeBytes(badge.damaged, whole.left(whole.size() / 2)));
        }
        LabelView view;
        // The photo centre is mapped through pageTransform to the pixel checked for each record.
        view.setSize(QSizeF(532, 332));
        QVERIFY2(view.openDocument(QUrl::fromLocalFile(badge.label)), qPrintable(view.status()));
        QVERIFY2(view.loadDatabaseRecords(false), qPrintable(view.status()));
        const QPoint centre = view.pageTransform().map(QPointF(kBadgePhotoX, kBadgePhotoY)).toPoint();
        // Per record n: the colour expected at the photo centre and the file named in the warning,
        // empty when the record's own photo is used.
        const QList<QColor> shown{kBadgeRed, kBadgeEmbedded, kBadgeEmbedded, kBadgeBlue};
        const QStringList warned{QString(), badge.missing, badge.damaged, QString()};
        for (int n = 1; n <= 4; ++n) {
            QVERIFY(view.showDatabaseRecord(n));
            // Right after record 1 is shown, the large red photo is not yet drawn, since decoding
            // has not finished.
            if (largePhotos && n == 1)
                QVERIFY(!badgeColour(painted(view).pixelColor(centre), kBadgeRed)); // not decoded yet
            const QString status = QStringLiteral("Datensatz %1 von 4.").arg(n)
                + (warned.at(n - 1).isEmpty() ? QString() : u'\n' + badgePictureWarning(warned.at(n - 1)));
            // QTRY waits for the worker, as the status and the picture settle only after decoding.
            QTRY_COMPARE(view.status(), status);
            QTRY_VERIFY2(badgeColour(painted(view).pixelColor(centre), shown.at(n - 1)), qPrintable(QString::number(n)));
            QVERIFY(!view.error());
        }

        QVERIFY(view.showDatabaseRecord(2));
        QTRY_COMPARE(view.status(), QStringLiteral("Datensatz 2 von 4.\n") + badgePictureWarning(badge.missing));
        const QString pdf = dir.filePath(QStringLiteral("ausweis.pdf"));
        // The export status keeps the warning of the shown record after its own message.
        QVERIFY(view.exportPdf(QUrl::fromLocalFile(pdf)));
        QCOMPARE(view.status(), QStringLiteral("PDF gespeichert. ausweis.pdf\n") + badgePictureWarning(badge.missing));

        // A print without records prints the shown record, its photo included.
        QVERIFY(view.showDatabaseRecord(4));
        // Without options the preview prints only the shown record: one page with record 4's blue
        // photo.
        QCOMPARE(view.preparePrintPreview({}), 1);
        QVERIFY(view.printPreviewNotes().isEmpty());
        const QImage page = QImage::fromData(
            QByteArray::fromBase64(view.printPreviewPage(1).toString().section(u',', 1).toLatin1()));
        const QColor photo = page.pixelColor(int(kBadgePhotoX * 16), int(kBadgePhotoY * 16)); // 16 px per mm
        QVERIFY2(badgeColour(photo, kBadgeBlue), qPrintable(photo.name()));

        const QStringList notes = badgeJobNotes(badge);
        const QVariantMap allRecords{{QStringLiteral("useDatabase"), true}, {QStringLiteral("recordCount"), 0}};
        // With all records the preview has four pages, and its notes, which the status repeats
        // line by line, match badgeJobNotes.
        QCOMPARE(view.preparePrintPreview(allRecords), 4);
        QCOMPARE(view.printPreviewNotes(), notes);
        QCOMPARE(view.status(), notes.join(u'\n'));
        QVERIFY(!view.error());
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewRecords)
#include "tst_labelview_records.moc"

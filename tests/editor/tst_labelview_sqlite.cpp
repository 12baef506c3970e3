// The SQLite workbench of the view: creating files, importing CSV files,
// the table list, refilling CSV-fed tables, SQL files, scripts long enough
// for a worker, and cell edits that reach the row shown, whatever indexes,
// keys and names the table has.

#include "database_fixtures.h"

#include "editor/BusyWork.h"
#include "language/Translation.h"

using namespace marvolect;
using namespace marvolect::testing;

// Each slot builds its own view from a fresh page, while all files live in one temporary directory
// that exists for the whole run. The file names differ, so no slot sees another slot's database,
// SQL file or CSV file.
class TestLabelViewSqlite : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This counter is raised before each use, so the first generated database is zellen1.db, the
    // next zellen2.db, and so on.
    int m_serial = 0;

    // This only builds a local file URL inside the temporary directory. Nothing is created on
    // disk, so callers that need the file must make it themselves.
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }

    // A new database holding the statements' tables.
    QUrl databaseWith(const QStringList& statements)
    {
        // Pre-incrementing gives every call a new name. A slot that calls this twice gets two
        // separate databases.
        const QUrl url = file(QStringLiteral("zellen%1.db").arg(++m_serial));
        sqliteWith(url.toLocalFile(), statements);
        return url;
    }

    // The grid's rows of a table, after the edit of the shown row `row`.
    static QVariantMap content(LabelView& view, const QUrl& database, const QString& table)
    {
        // Errors are logged but the map is still returned. A failed read then shows up in the
        // caller's checks for missing "rows" or "columns", with the message already in the log.
        const QVariantMap map = view.sqliteTableContent(database, table);
        if (map.contains("error"))
            qWarning("content: %s", qPrintable(map.value("error").toString()));
        return map;
    }

private slots:
    void initTestCase()
    {
        // Every status compared below is German text, so the language must be switched here,
        // before any slot creates a view.
        applyProgramLanguage(QStringLiteral("de"));
        withoutPrinters();
        // Every later file path comes from this directory, so an invalid one would make each slot
        // fail for an unrelated reason.
        QVERIFY(m_dir.isValid());
    }

    void creatingOverAnExistingFile()
    {
        auto view = viewWith(page());
        const QUrl url = file(QStringLiteral("neu.db"));
        QVERIFY(view->createSQLiteFile(url));
        QCOMPARE(view->status(), QStringLiteral("Neue SQLite-Datenbank wurde erstellt."));
        const QByteArray before = fileHash(url.toLocalFile());
        // A second create on a path that already exists must fail and set the error flag. The hash
        // comparison that follows proves the existing file was not truncated or rewritten.
        QVERIFY(!view->createSQLiteFile(url));
        QVERIFY(view->error());
        QCOMPARE(fileHash(url.toLocalFile()), before);
        // Only local files are accepted; a remote URL is refused with its own status before
        // anything is attempted.
        QVERIFY(!view->createSQLiteFile(QUrl(QStringLiteral("https://example.com/x.db"))));
        QCOMPARE(view->status(), QStringLiteral("Bitte eine lokale SQLite-Datei auswählen."));
    }

    void importUnderPaddedName()
    {
        auto view = viewWith(page());
        const QUrl database = file(QStringLiteral("import.db"));
        QVERIFY(view->createSQLiteFile(database));
        const QUrl csv = file(QStringLiteral("Artikel.2024.csv"));
        // The CSV uses semicolons and decimal commas; the checks below show that "1,20" is stored
        // as the text it was, not converted.
        QVERIFY(writeBytes(csv.toLocalFile(), "Nr;Name;Preis\n1;Apfel;1,20\n2;Birne;0,90\n"));
        view->setStatus(QStringLiteral("vorher"), false);
        // Reading the header is a query only: the status set just before must still be there
        // afterwards.
        QCOMPARE(view->csvImportFields(csv), (QStringList{"Nr", "Name", "Preis"}));
        QCOMPARE(view->status(), QStringLiteral("vorher"));
        // The padded name is stored as Obst, and only the listed fields are imported, in the order
        // given. The expected rows are therefore id, Preis, Name, for example {"1", "1,20",
        // "Apfel"}, and the Nr column is not kept.
        QVERIFY(view->importDatabaseCsv(database, csv, QStringLiteral("  Obst  "), {"Preis", "Name"}));
        QCOMPARE(view->status(), QStringLiteral("2 Datensätze in „Obst“ importiert."));
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT * FROM Obst ORDER BY id")),
                 (QList<QStringList>{{"1", "1,20", "Apfel"}, {"2", "0,90", "Birne"}}));
        // A non-local CSV is refused even when the database is local, with a status that names
        // both kinds of file.
        QVERIFY(!view->importDatabaseCsv(database, QUrl(QStringLiteral("https://example.com/a.csv")),
                                         QStringLiteral("X"), {"Nr"}));
        QCOMPARE(view->status(), QStringLiteral("Bitte eine lokale SQLite-Datenbank und CSV-Datei auswählen."));
        QVERIFY(view->csvImportFields(QUrl(QStringLiteral("https://example.com/a.csv"))).isEmpty());
        QCOMPARE(view->status(), QStringLiteral("Bitte eine lokale CSV-Datei auswählen."));

        // A failed import and a failed drop leave the file as it was.
        const QByteArray before = fileHash(database.toLocalFile());
        // Obst already exists at this point, so importing under the same name fails and sets the
        // error flag.
        QVERIFY(!view->importDatabaseCsv(database, csv, QStringLiteral("Obst"), {"Nr"}));
        QVERIFY(view->error());
        // The bookkeeping table used for CSV imports cannot be dropped through the view.
        QVERIFY(!view->deleteDatabaseTable(database, QStringLiteral("csv_deftable")));
        QCOMPARE(view->status(), QStringLiteral("Diese Tabelle kann nicht gelöscht werden."));
        // A script that names a missing table fails. Together with the two refusals above, the
        // hash check proves none of the three wrote anything to the file.
        QVERIFY(!view->executeDatabaseMaintenance(database, QStringLiteral("UPDATE Fehlt SET a = 1")));
        QCOMPARE(fileHash(database.toLocalFile()), before);

        QVERIFY(view->deleteDatabaseTable(database, QStringLiteral("Obst")));
        QCOMPARE(view->status(), QStringLiteral("Tabelle „Obst“ gelöscht."));
    }

    void tableListOfAnyLabel()
    {
        EtkDocument document = page();
        // The label is given an active database connection of another driver with a server and
        // user. This shows that listing tables of a SQLite file does not depend on the label's own
        // connection.
        document.database.active = true;
        document.database.driver = QStringLiteral("PG");
        document.database.server = QStringLiteral("db.example");
        document.database.user = QStringLiteral("anna");
        auto view = viewWith(document);
        // The database holds table b and view A; both appear in the list, which comes back ordered
        // A before b.
        const QUrl database = databaseWith({QStringLiteral("CREATE TABLE b (x)"), QStringLiteral("CREATE VIEW A AS SELECT 1")});
        // The status and error flag are set beforehand so the checks below prove that a successful
        // listing clears both.
        view->setStatus(QStringLiteral("vorher"), true);
        // The CSV bookkeeping table holds no data to print: it is left out.
        QCOMPARE(view->sqliteTables(database.toLocalFile()), (QStringList{"A", "b"}));
        QCOMPARE(view->status(), QString());
        QVERIFY(!view->error());

        const QUrl empty = file(QStringLiteral("leer.db"));
        // Setting user_version writes a valid database file that has no tables at all.
        QVERIFY(sqliteExec(empty.toLocalFile(), {QStringLiteral("PRAGMA user_version = 1")}));
        const QUrl bookkeepingOnly = file(QStringLiteral("nur-verwaltung.db"));
        QVERIFY(sqliteExec(bookkeepingOnly.toLocalFile(), {QStringLiteral("CREATE TABLE csv_deftable (URL TEXT, Tabelle TEXT)")}));
        for (const QUrl& none : {empty, bookkeepingOnly}) {
            view->setStatus(QStringLiteral("vorher"), true);
            QVERIFY(view->sqliteTables(none.toString()).isEmpty());
            // Having no visible tables is reported in the status but is not an error. A file
            // holding only the bookkeeping table counts as empty too.
            QCOMPARE(view->status(), QStringLiteral("Die Datenbank enthält keine sichtbaren Tabellen."));
            QVERIFY(!view->error());
        }

        // A path that does not exist yields an empty list with the error flag set, unlike the
        // empty-database case.
        QVERIFY(view->sqliteTables(m_dir.filePath(QStringLiteral("fehlt.db"))).isEmpty());
        QVERIFY(view->error());
        // 50000 ms is above the 30,000 ms limit named in the status, so the option is refused
        // before any table is read.
        QVERIFY(view->sqliteTables(database.toLocalFile(), {{"busyTimeout", 50000}}).isEmpty());
        QCOMPARE(view->status(), QStringLiteral("Die SQLite-Sperrwartezeit muss zwischen 0 und 30.000 ms liegen."));
    }

    // Failures of the file itself are told in the user's words, naming the
    // file (and the statement the disk had no room for): a damaged file, a
    // file that is no database, a full disk (here the file's page limit,
    // which SQLite reports as a full disk as well).
    void fileFailuresInTheUsersWords()
    {
        auto view = viewWith(page());
        // 300 rows of hex(zeroblob(250)), 500 characters each, grow the file past twenty 4096-byte
        // pages. The damage written below therefore lands inside table data.
        const QUrl damaged = databaseWith({QStringLiteral("CREATE TABLE t (a TEXT)"),
                                           QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                          "WHERE i < 300) INSERT INTO t SELECT hex(zeroblob(250)) FROM n")});
        {
            // The inner scope closes the QFile, flushing the overwrite, before the view opens the
            // database.
            QFile bytes(damaged.toLocalFile());
            QVERIFY(bytes.open(QIODevice::ReadWrite));
            QVERIFY(bytes.size() > 20 * 4096);
            // Page 11 (offset 10 × 4096) is overwritten with 0xa5 bytes, leaving SQLite's header
            // page intact so the file still opens and the failure appears on reading.
            QVERIFY(bytes.seek(10 * 4096));
            QVERIFY(bytes.write(QByteArray(4096, '\xa5')) == 4096);
        }
        // The grid read and the preview query below report the same damage message, including the
        // file's path.
        QCOMPARE(view->sqliteTableContent(damaged, QStringLiteral("t")).value("error").toString(),
                 "Die Datensätze konnten nicht gelesen werden. Die SQLite-Datei „" + damaged.toLocalFile()
                     + "“ ist beschädigt. Bitte eine Sicherung der Datei verwenden.");
        QCOMPARE(view->previewDatabase(damaged.toLocalFile(), QStringLiteral("SELECT * FROM t")).value("error").toString(),
                 "Die Datensätze konnten nicht gelesen werden. Die SQLite-Datei „" + damaged.toLocalFile()
                     + "“ ist beschädigt. Bitte eine Sicherung der Datei verwenden.");

        const QUrl text = file(QStringLiteral("notiz.db"));
        QVERIFY(writeBytes(text.toLocalFile(), QByteArray("Keine Datenbank, nur eine Notiz.\n").repeated(200)));
        QVERIFY(view->sqliteTables(text.toLocalFile()).isEmpty());
        // A file that is not a database gets its own wording, naming the file, and the listing
        // sets the error flag.
        QCOMPARE(view->status(), "Die SQLite-Tabellen konnten nicht gelesen werden. Die Datei „" + text.toLocalFile()
                                     + "“ ist keine SQLite-Datenbank oder ist beschädigt.");
        QVERIFY(view->error());

        const QUrl full = databaseWith({QStringLiteral("CREATE TABLE t (a TEXT)")});
        const QByteArray before = fileHash(full.toLocalFile());
        // max_page_count = 1 stops the file from growing. hex(zeroblob(5000)) is 10000 characters,
        // more than one page holds, so the INSERT fails the way a full disk does.
        QVERIFY(!view->executeDatabaseMaintenance(
            full, QStringLiteral("PRAGMA max_page_count = 1;\nINSERT INTO t SELECT hex(zeroblob(5000));")));
        QCOMPARE(view->status(), "Anweisung 2 („INSERT INTO t SELECT hex(zeroblob(5000));“) ist fehlgeschlagen; "
                                 "das Skript hat nichts geändert. Die SQLite-Datei „" + full.toLocalFile()
                                     + "“ kann nicht weiter wachsen: Der Datenträger ist voll oder die Datei hat ihre "
                                       "Größengrenze erreicht.");
        QVERIFY(view->error());
        QCOMPARE(fileHash(full.toLocalFile()), before);
    }

    void reloadingCsvTables()
    {
        auto server = viewWith(page());
        EtkDocument document = page();
        document.database.active = true;
        document.database.driver = QStringLiteral("PG");
        // The document's active connection is of another driver, so reloading CSV-fed tables is
        // refused with a status instead of trying to connect.
        QVERIFY(server->setDocument(document, QUrl()));
        QVERIFY(!server->reloadCsvDatabase());
        QCOMPARE(server->status(), QStringLiteral("Für dieses Etikett ist keine SQLite-Verbindung aktiv."));

        // The database is built from a 3-row CSV, and the view is then pointed at its Artikel
        // table.
        const QString database = sqliteFromCsv(m_dir, QStringLiteral("reload.db"), QStringLiteral("Artikel"),
                                               numberedCsv(3));
        auto view = viewWith(page());
        QVERIFY(view->configureDatabase(database, QStringLiteral("SELECT Name FROM Artikel ORDER BY id"), true));
        // The CSV at the database path plus ".csv" is overwritten with 5 rows. A reload must read
        // that file again, so the count goes from 3 to 5 and the current record returns to 1.
        QVERIFY(writeBytes(database + QStringLiteral(".csv"), numberedCsv(5)));
        QVERIFY(view->reloadCsvDatabase());
        QCOMPARE(view->status(), QStringLiteral("5 Datensätze aus CSV-Dateien aktualisiert."));
        QCOMPARE(view->databaseRecordCount(), 5);
        QCOMPARE(view->databaseRecord(), 1);
    }

    void sqlFiles()
    {
        auto view = viewWith(page());
        const QUrl sql = file(QStringLiteral("abfrage.sql"));
        // Saving an empty statement writes a zero-byte file. Reading it back yields a map with
        // only an empty "statement" and no "error".
        QVERIFY(view->saveDatabaseSql(sql, QString()));
        QCOMPARE(view->status(), QStringLiteral("SQL-Datei gespeichert."));
        QCOMPARE(QFileInfo(sql.toLocalFile()).size(), 0);
        QCOMPARE(view->readDatabaseSql(sql), (QVariantMap{{"statement", QString()}}));
        // Umlauts and a trailing SQL comment must come back exactly as they were saved.
        QVERIFY(view->saveDatabaseSql(sql, QStringLiteral("SELECT 'Grüße' -- ä")));
        QCOMPARE(view->readDatabaseSql(sql).value("statement").toString(), QStringLiteral("SELECT 'Grüße' -- ä"));

        const QUrl nul = file(QStringLiteral("nul.sql"));
        // The explicit length keeps the trailing NUL byte in the file. Such a file is refused, and
        // the result holds only the "error" key.
        QVERIFY(writeBytes(nul.toLocalFile(), QByteArray("SELECT 1;\0", 10)));
        QCOMPARE(view->readDatabaseSql(nul).keys(), QStringList{"error"});
        QCOMPARE(view->readDatabaseSql(QUrl(QStringLiteral("https://example.com/a.sql"))).value("error").toString(),
                 QStringLiteral("Bitte eine lokale SQL-Datei auswählen."));

        // A save that cannot be finished keeps the old file.
        const QUrl folder = file(QStringLiteral("ordner.sql"));
        // A directory taking the target name makes the save fail. The status begins with a fixed
        // sentence followed by the reason.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("ordner.sql")));
        QVERIFY(!view->saveDatabaseSql(folder, QStringLiteral("SELECT 2")));
        QVERIFY(view->status().startsWith(QStringLiteral("SQL-Datei konnte nicht gespeichert werden. ")));
        // The SQL file saved earlier still reads back with its statement after the failed save.
        QVERIFY(view->readDatabaseSql(sql).value("statement").toString().startsWith(QStringLiteral("SELECT 'Gr")));
    }

    // The first row shown is Zange, while an unordered subquery answers from
    // the index and finds Apfel's row.
    void cellEditReachesTheShownRow()
    {
        auto view = viewWith(page());
        const QUrl database = databaseWith({QStringLiteral("CREATE TABLE t (name TEXT, wert TEXT)"),
                                            QStringLiteral("INSERT INTO t VALUES ('Zange', '1'), ('Apfel', '2')"),
                                            QStringLiteral("CREATE INDEX i ON t (name)")});
        // This proves the trap exists before the view is tested. With index i, the unordered
        // subquery walks the index in name order and reaches Apfel, although Zange has the lower
        // rowid.
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT name FROM t WHERE rowid = "
                                                                  "(SELECT rowid FROM t LIMIT 1 OFFSET 0)")),
                 QList<QStringList>{{"Apfel"}});
        const QVariantMap shown = content(*view, database, QStringLiteral("t"));
        QCOMPARE(shown.value("columns").toStringList(), (QStringList{"name", "wert"}));
        // The grid lists rows in rowid order, so Zange comes first.
        QCOMPARE(shown.value("rows").toList().first().toStringList(), (QStringList{"Zange", "1"}));
        QVERIFY(shown.value("editable").toBool());
        // Row ids travel from the grid as text and are handed back unchanged to address the row.
        const QString id = shown.value("rowIds").toList().first().toString();
        QVERIFY(view->updateSqliteCell(database, QStringLiteral("t"), id, QStringLiteral("wert"), QStringLiteral("neu")));
        QCOMPARE(view->status(), QStringLiteral("SQL-Anweisung ausgeführt."));
        // Only Zange's value changed, so the edit went by the row id, not by the position of the
        // row in an unordered query.
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT name, wert FROM t ORDER BY rowid")),
                 (QList<QStringList>{{"Zange", "neu"}, {"Apfel", "2"}}));
    }

    void tablesWithoutRowIds_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("table");
        // A WITHOUT ROWID table has no rowid at all to address a row by.
        QTest::newRow("without rowid") << QStringList{"CREATE TABLE w (k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID",
                                                      "INSERT INTO w VALUES ('a', '1')"}
                                       << "w";
        // A view has no stored rows, so it has no row id either.
        QTest::newRow("view") << QStringList{"CREATE TABLE t (v TEXT)", "INSERT INTO t VALUES ('1')",
                                             "CREATE VIEW w AS SELECT v FROM t"}
                              << "w";
        // Columns named rowid, oid and _rowid_ take over all three names SQLite offers for the row
        // id, leaving no name that reaches it.
        QTest::newRow("all aliases hidden") << QStringList{"CREATE TABLE w (rowid TEXT, oid TEXT, _rowid_ TEXT, v TEXT)",
                                                           "INSERT INTO w VALUES ('1', '1', '1', '1')"}
                                            << "w";
    }
    void tablesWithoutRowIds()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, table);
        auto view = viewWith(page());
        const QUrl database = databaseWith(setup);
        const QVariantMap shown = content(*view, database, table);
        // Such tables are still shown, but marked not editable and given no row ids.
        QCOMPARE(shown.value("rows").toList().size(), 1);
        QVERIFY(!shown.value("editable").toBool());
        QVERIFY(shown.value("rowIds").toList().isEmpty());
        const QByteArray before = fileHash(database.toLocalFile());
        // An edit is refused with a status naming the missing row id, and the hash check proves
        // nothing was written.
        QVERIFY(!view->updateSqliteCell(database, table, QStringLiteral("1"), QStringLiteral("v"), QStringLiteral("x")));
        QCOMPARE(view->status(),
                 QStringLiteral("Diese Tabelle hat keine Zeilenkennung; ihre Zellen können hier nicht bearbeitet werden."));
        QCOMPARE(fileHash(database.toLocalFile()), before);
    }

    void ownRowIdColumnIsEditedThroughOid()
    {
        auto view = viewWith(page());
        // The column rowid shadows that name, but oid still reaches the real row id. Row ('2',
        // 'a') has real id 1 and ('1', 'b') has real id 2.
        const QUrl database = databaseWith({QStringLiteral("CREATE TABLE t (rowid TEXT, v TEXT)"),
                                            QStringLiteral("INSERT INTO t VALUES ('2', 'a'), ('1', 'b')")});
        const QVariantMap shown = content(*view, database, QStringLiteral("t"));
        QCOMPARE(shown.value("columns").toStringList(), (QStringList{"rowid", "v"}));
        QCOMPARE(shown.value("rows").toList().at(1).toStringList(), (QStringList{"1", "b"}));
        // The grid's second id is the real id 2, not the column's text "1". Using the column text
        // would have edited row 'a'. The check ordered by oid shows only 'b' changed.
        QVERIFY(view->updateSqliteCell(database, QStringLiteral("t"), shown.value("rowIds").toList().at(1).toString(),
                                       QStringLiteral("v"), QStringLiteral("B")));
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT v FROM t ORDER BY oid")),
                 (QList<QStringList>{{"a"}, {"B"}}));
    }

    void quotesAndIntegerKeys()
    {
        auto view = viewWith(page());
        // Double quotes are doubled inside quoted identifiers, so the table is named Ta"b le and
        // the column Sp'a"lte.
        const QUrl database = databaseWith({QStringLiteral("CREATE TABLE \"Ta\"\"b le\" (nr INTEGER PRIMARY KEY, \"Sp'a\"\"lte\" TEXT)"),
                                            QStringLiteral("INSERT INTO \"Ta\"\"b le\" VALUES (7, 'x'), (3, 'y')")});
        const QString table = QStringLiteral("Ta\"b le");
        const QVariantMap shown = content(*view, database, table);
        QCOMPARE(shown.value("columns").toStringList(), (QStringList{"nr", "Sp'a\"lte"}));
        // nr is an INTEGER PRIMARY KEY, so it is the row id. The ids are its values, listed in
        // ascending order as 3 then 7.
        QCOMPARE(shown.value("rowIds").toList(), (QVariantList{"3", "7"}));
        // A single quote and double quotes in the value, and a double quote in the column name,
        // must reach the file unchanged.
        QVERIFY(view->updateSqliteCell(database, table, QStringLiteral("7"), QStringLiteral("Sp'a\"lte"),
                                       QStringLiteral("O'Neil \"x\"")));
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT \"Sp'a\"\"lte\" FROM \"Ta\"\"b le\" WHERE nr = 7")),
                 QList<QStringList>{{"O'Neil \"x\""}});
        // A column that does not exist is refused with the error flag set.
        QVERIFY(!view->updateSqliteCell(database, table, QStringLiteral("7"), QStringLiteral("fehlt"), QStringLiteral("1")));
        QVERIFY(view->error());
    }

    // Ids above 2^53 reach QML as text and come back whole: the edit of the
    // row shown never lands on its neighbour, whose id is the same double.
    void rowIdsBeyondDoubles()
    {
        auto view = viewWith(page());
        // 9007199254740992 is 2^53. 2^53 + 1 has no exact double and rounds to 2^53, so the two
        // ids become equal if either passes through a double.
        const QUrl database = databaseWith({QStringLiteral("CREATE TABLE G (id INTEGER PRIMARY KEY, a)"),
                                            QStringLiteral("INSERT INTO G VALUES (9007199254740992, 'near'), "
                                                           "(9007199254740993, 'big')")});
        const QVariantMap shown = content(*view, database, QStringLiteral("G"));
        const QVariantList ids = shown.value("rowIds").toList();
        // Both ids arrive as exact decimal text, one digit apart.
        QCOMPARE(ids, (QVariantList{"9007199254740992", "9007199254740993"}));
        QVERIFY(view->updateSqliteCell(database, QStringLiteral("G"), ids.at(1).toString(), QStringLiteral("a"),
                                       QStringLiteral("neu")));
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT a FROM G ORDER BY id")),
                 (QList<QStringList>{{"near"}, {"neu"}}));
        // A rounded number as text is no id.
        const QByteArray before = fileHash(database.toLocalFile());
        // The scientific-notation form of the rounded value is not accepted as an id. It fails
        // with the error flag set and leaves the file unchanged.
        QVERIFY(!view->updateSqliteCell(database, QStringLiteral("G"), QStringLiteral("9.007199254740992e+15"),
                                        QStringLiteral("a"), QStringLiteral("x")));
        QVERIFY(view->error());
        QCOMPARE(fileHash(database.toLocalFile()), before);
    }

    void scriptsAndViews()
    {
        auto view = viewWith(page());
        const QUrl database = databaseWith({QStringLiteral("CREATE TABLE t (v TEXT)")});
        // Two statements separated by semicolons run as one script, and the status counts them.
        QVERIFY(view->executeDatabaseMaintenance(database, QStringLiteral("INSERT INTO t VALUES ('a');\n"
                                                                          "CREATE VIEW s AS SELECT v FROM t;")));
        QCOMPARE(view->status(), QStringLiteral("2 SQL-Anweisungen ausgeführt."));
        // The view created by the script is listed among the views.
        QCOMPARE(view->sqliteViews(database), QStringList{"s"});
        // Deleting a view through the table-deletion call is refused with its own status.
        QVERIFY(!view->deleteDatabaseTable(database, QStringLiteral("s")));
        QCOMPARE(view->status(),
                 QStringLiteral("„s“ ist eine Sicht und keine Tabelle; Sichten werden hier nicht gelöscht."));
        // A single statement gets the singular status.
        QVERIFY(view->executeDatabaseMaintenance(database, QStringLiteral("DELETE FROM t;")));
        QCOMPARE(view->status(), QStringLiteral("SQL-Anweisung ausgeführt."));
    }

    // A script of a megabyte runs on a worker under the busy panel and
    // reports as a short one does: its count, or its failing statement with
    // the file unchanged.
    void longScriptsOnAWorker()
    {
        auto view = viewWith(page());
        const QUrl database = databaseWith({QStringLiteral("CREATE TABLE t (n INTEGER, v TEXT)")});
        // Each of the 1100 statements carries 1000 characters of value. The script's size
        // therefore reaches kBusyWorkBytes, which the next check confirms before relying on it.
        const QString value(1000, u'v');
        QString script;
        for (int i = 1; i <= 1100; ++i)
            script += QStringLiteral("INSERT INTO t VALUES (%1, '%2');\n").arg(i).arg(value);
        QVERIFY(script.size() >= kBusyWorkBytes);
        bool busySeen = false;
        // The flag records whether loading was ever reported true while the script ran, since it
        // is false again by the time the call returns.
        connect(view.get(), &LabelView::databaseLoadingChanged, [&] { busySeen |= view->databaseLoading(); });
        QVERIFY(view->executeDatabaseMaintenance(database, script));
        QVERIFY(busySeen);
        // When the call returns, the work is finished and loading has been switched off again.
        QVERIFY(!view->databaseLoading());
        QCOMPARE(view->status(), QStringLiteral("1100 SQL-Anweisungen ausgeführt."));
        // The sum of 1 to 1100 is 1100 × 1101 / 2 = 605550, so every statement ran exactly once.
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT count(*), sum(n) FROM t")),
                 (QList<QStringList>{{"1100", "605550"}}));

        const QByteArray before = fileHash(database.toLocalFile());
        // The failing UPDATE is statement 1101. The hash check proves the 1100 inserts before it
        // were undone as well.
        QVERIFY(!view->executeDatabaseMaintenance(database, script + QStringLiteral("UPDATE fehlt SET n = 1;")));
        QVERIFY(view->error());
        QVERIFY2(view->status().startsWith(QStringLiteral("Anweisung 1101 („UPDATE fehlt SET n = 1;“) ist "
                                                          "fehlgeschlagen; das Skript hat nichts geändert.")),
                 qPrintable(view->status()));
        QCOMPARE(fileHash(database.toLocalFile()), before);
    }

    void deletedRowChangesNothing()
    {
        auto view = viewWith(page());
        const QUrl database = databaseWith({QStringLiteral("CREATE TABLE t (v TEXT)"),
                                            QStringLiteral("INSERT INTO t VALUES ('a'), ('b')")});
        const QVariantMap shown = content(*view, database, QStringLiteral("t"));
        // The row behind the first id is deleted outside the view, after the grid was read.
        QVERIFY(sqliteExec(database.toLocalFile(), {QStringLiteral("DELETE FROM t WHERE v = 'a'")}));
        const QByteArray before = fileHash(database.toLocalFile());
        QVERIFY(!view->updateSqliteCell(database, QStringLiteral("t"), shown.value("rowIds").toList().first().toString(),
                                        QStringLiteral("v"), QStringLiteral("x")));
        // An edit aimed at a row that no longer exists changes nothing and says so.
        QCOMPARE(view->status(), QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
        QCOMPARE(fileHash(database.toLocalFile()), before);
        // Reading a table that does not exist returns only the "error" key.
        QCOMPARE(view->sqliteTableContent(database, QStringLiteral("fehlt")).keys(), QStringList{"error"});
    }

    void gridIsCappedAt100Rows()
    {
        auto view = viewWith(page());
        // 101 rows are made, one more than the grid shows.
        const QString database = sqliteFromCsv(m_dir, QStringLiteral("gross.db"), QStringLiteral("T"), numberedCsv(101));
        const QVariantMap shown = content(*view, QUrl::fromLocalFile(database), QStringLiteral("T"));
        // Rows and ids are both cut at 100, and "limited" tells that more rows exist.
        QCOMPARE(shown.value("rows").toList().size(), 100);
        QCOMPARE(shown.value("rowIds").toList().size(), 100);
        QVERIFY(shown.value("limited").toBool());
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewSqlite)
#include "tst_labelview_sqlite.moc"

// Label databases in real SQLite files: how a connection opens (read-only,
// WAL, query-only, busy timeout), finding the file from the label, table
// lists, and reading the label query's rows with their limits and cancel.

#include "language/Translation.h"
#include "testmain.h"
#include "values/LabelDatabase.h"
#include "values/LabelVariables.h"
#include "values/SqliteLabelDatabase.h"
#include "values/SqliteLibrary_p.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <array>
#include <thread>
#include <vector>

using namespace marvolect;

namespace {

// Creates a SQLite file with the given statements on a connection of its own.
bool makeSqliteFile(const QString& path, const QStringList& statements, QString& error)
{
    // The connection name is fixed, so fixture files are made one after another. The open and the
    // statements run in an inner block, so db and query are gone before removeDatabase runs; Qt
    // warns about a connection that is still in use.
    const QString name = QStringLiteral("fixture");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        if (!ok)
            error = db.lastError().text();
        QSqlQuery query(db);
        // Once open or a statement fails, ok is false and the remaining statements are skipped, so
        // error keeps the first failure. For example, if the second of three statements fails,
        // error holds that statement and the driver's message, and the third never runs.
        for (const QString& statement : statements) {
            if (ok && !query.exec(statement)) {
                error = statement + u' ' + query.lastError().text();
                ok = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString pragma(const QSqlDatabase& db, const QString& name)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA ") + name) || !query.next())
        return QStringLiteral("<error>");
    return query.value(0).toString();
}

// ru_maxrss is the process's peak resident size, which on Linux is counted in kilobytes. As a
// high-water mark it never falls, so a difference only shows growth beyond the earlier peak. This
// is why the huge-cell test must run before anything else raises that peak.
qint64 peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Fills the %1 of the translated message with nothing, so a message ending in %1 yields the fixed
// part before its detail. Tests then compare with startsWith or append the detail themselves.
QString prefix(const char* message)
{
    return tx(message).arg(QString());
}

} // namespace

// Every fixture file lives in the temporary folder. etikett.etk is never written; its path only
// serves as the label whose folder a relative database name is resolved against.
class TestDatabaseSqlite : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    QString labelPath;
    QString dbPath;

    // The file name is relative, so every call using these settings must also pass labelPath for
    // daten.db to be found. The empty default query suits the connection and table-name tests.
    EtkDatabaseSettings settings(const QString& query = {}) const
    {
        EtkDatabaseSettings s;
        s.active = true;
        s.fileName = QStringLiteral("daten.db"); // relative to the label
        s.query = query;
        return s;
    }

private slots:
    // zahlen gets ids 1 to 100001, because the recursion stops once i reaches 100001. That is one
    // row more than the 100000-row limit. artikel holds one row whose Leer is NULL. The view's
    // name contains a dot, to test quoting. CSV_DefTable is an ordinary table that must appear in
    // the table list.
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        labelPath = folder.filePath(QStringLiteral("etikett.etk"));
        dbPath = folder.filePath(QStringLiteral("daten.db"));
        QString error;
        QVERIFY2(makeSqliteFile(dbPath,
                                {QStringLiteral("CREATE TABLE zahlen (id INTEGER PRIMARY KEY, wert TEXT)"),
                                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                "WHERE i < 100001) INSERT INTO zahlen SELECT i, 'W' || i FROM n"),
                                 QStringLiteral("CREATE TABLE artikel (Name TEXT, Preis REAL, Leer TEXT)"),
                                 QStringLiteral("INSERT INTO artikel VALUES ('Schraube', 1.5, NULL)"),
                                 QStringLiteral("CREATE VIEW \"Billig.Artikel\" AS SELECT * FROM artikel"),
                                 QStringLiteral("CREATE TABLE CSV_DefTable (x)")},
                                error),
                 qPrintable(error));
    }

    // A stored cell above the value limit is refused by SQLite itself, before
    // its bytes are read; runs first, while the process's peak is still low.
    void hugeStoredCellRefusedUnread()
    {
        // The blob is 150,000,000 bytes, far above the 12 MiB value limit of 12,582,912 bytes,
        // while the text column beside it is tiny.
        const QString path = folder.filePath(QStringLiteral("gross.db"));
        QString error;
        QVERIFY2(makeSqliteFile(path,
                                {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB, s TEXT)"),
                                 QStringLiteral("INSERT INTO t VALUES (1, zeroblob(150000000), 'klein')")},
                                error),
                 qPrintable(error));
        const QString tooLarge =
            tx("Die Abfrage liefert einen Wert von mehr als %1 MiB. Bitte die Auswahl eingrenzen.").arg(12);
        // An absolute path needs no label path, so {} is passed for it below.
        EtkDatabaseSettings s;
        s.fileName = path;
        const qint64 before = peakKilobytes();
        // The blob is refused whether it is the middle column of SELECT * or the last one, after
        // the small text has already been read.
        for (const QString& query : {QStringLiteral("SELECT * FROM t"), QStringLiteral("SELECT s, b FROM t")}) {
            s.query = query;
            QList<DatabaseRow> rows;
            QVERIFY(!readSqliteRows(s, {}, rows, error));
            QCOMPARE(error, tooLarge);
        }
        SqliteTableCells cells;
        // The table editor's cell reader, here asked for up to 1000 rows, applies the same value
        // limit.
        QVERIFY(!readSqliteTableCells(path, QStringLiteral("t"), 1000, cells, error));
        QCOMPARE(error, tooLarge);
        // Reading the blob even once would raise the peak by about 146,000 KiB. The 65,536 KiB
        // bound leaves room only for ordinary allocations.
        QVERIFY2(peakKilobytes() - before < 64 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KiB").arg(peakKilobytes() - before)));

        // The column that is not too large still reads.
        s.query = QStringLiteral("SELECT s, length(b) AS n FROM t");
        QList<DatabaseRow> rows;
        QVERIFY2(readSqliteRows(s, {}, rows, error), qPrintable(error));
        // length(b) is computed inside SQLite, so only the integer 150000000 comes back, with no
        // 150 MB value.
        QCOMPARE(rows.value(0).value(QStringLiteral("n")).toLongLong(), 150000000);
    }

    // A cell costs its size once, and only where it is wanted: a shown text
    // is read from SQLite's bytes without SQLite making a UTF-16 copy of
    // it, a cell beyond the value limit is refused before its bytes are
    // read, and columns no one asks for are not read at all (SQLite folds
    // the query into one that selects only the wanted columns; a query it
    // cannot take apart is read whole, its other columns left unconverted).
    // SQLite's own high-water mark of memory tells what it read.
    void largeCellsReadOnceWhereUsed_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("fields"); // empty: every column
        QTest::addColumn<int>("columnCount");
        QTest::addColumn<QStringList>("keys");   // of the first row; empty: refused
        QTest::addColumn<QStringList>("values"); // of the first key, row by row
        QTest::addColumn<qint64>("sqliteBytes"); // SQLite's memory stays below this
        // Decimal megabytes, used in the byte bounds below. mittel is the hex of 4,000,000 zero
        // bytes, which is 8,000,000 characters. Its 13 MB bound lets SQLite hold it once but not
        // twice. gross is 40,000,000 characters, above the 12 MiB limit. Its 4 MB bound shows it
        // was refused without being read.
        constexpr qint64 MB = 1000000;
        const QStringList all;
        // Rows of the table are 1 ('k', 8 MB mittel, 40 MB gross), 2 (short texts) and 3 (NULL
        // klein, empty texts). The values column here lists ids.
        QTest::newRow("a shown cell read once")
            << "SELECT id, mittel FROM zellen" << all << 2 << QStringList{"id", "mittel"} << QStringList{"1", "2", "3"}
            << 13 * MB;
        QTest::newRow("a cell beyond the limit refused unread")
            << "SELECT id, gross FROM zellen" << all << 2 << QStringList{} << QStringList{} << 4 * MB;
        // Through the index on klein SQLite would be asked for klein alone:
        // all columns are named, the others by typeof().
        QTest::newRow("other columns not read")
            << "SELECT * FROM zellen" << QStringList{"KLEIN"} << 4 << QStringList{"klein"} << QStringList{} << 4 * MB;
        // "fehlt" matches no column, so the rows come back with no keys while all four columns are
        // still listed. The trailing semicolon and spaces are accepted. Since fields is not empty,
        // this row is not taken for a refusal.
        QTest::newRow("no column wanted, a semicolon after the query")
            << "WITH z AS (SELECT * FROM zellen) SELECT * FROM z ORDER BY id DESC;  " << QStringList{"fehlt"} << 4
            << QStringList{} << QStringList{} << 4 * MB;
        // The field "Id" finds the column id despite the different case, and the trailing line
        // comment is accepted. The ids come back as 3, 2, 1. The 4 MB bound shows that the 40 MB
        // gross in the same select was not read.
        QTest::newRow("ORDER BY kept")
            << "SELECT gross, id FROM zellen ORDER BY id DESC -- neueste zuerst" << QStringList{"Id"} << 2
            << QStringList{"id"} << QStringList{"3", "2", "1"} << 4 * MB;
        // Asked for its one column, the table would be read through the
        // index on it, in the index's order.
        QTest::newRow("order of a query without ORDER BY kept")
            << "SELECT * FROM folge" << QStringList{"name"} << 3 << QStringList{"name"} << QStringList{"c", "a", "b"}
            << 4 * MB;
        // The unclosed block comment keeps the query from being rewritten, so the whole select
        // runs. The 13 MB bound allows for the 8 MB mittel text. Only klein is converted into the
        // rows, and mittel's size check below does not apply because it is not among the keys.
        QTest::newRow("not taken apart, read whole")
            << "SELECT id, mittel, klein FROM zellen /* offen" << QStringList{"klein"} << 3 << QStringList{"klein"}
            << QStringList{} << 13 * MB;
    }

    // zellen.db is created by whichever data row runs first, and the later rows reuse it.
    void largeCellsReadOnceWhereUsed()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, fields);
        QFETCH(int, columnCount);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, values);
        QFETCH(qint64, sqliteBytes);
        const QString path = folder.filePath(QStringLiteral("zellen.db"));
        QString error;
        if (!QFile::exists(path)) {
            // hex() of n zero bytes is 2n zeros.
            QVERIFY2(makeSqliteFile(path,
                                    {QStringLiteral("CREATE TABLE zellen (id INTEGER PRIMARY KEY, klein TEXT, "
                                                    "mittel TEXT, gross TEXT)"),
                                     QStringLiteral("INSERT INTO zellen VALUES (1, 'k', hex(zeroblob(4000000)), "
                                                    "hex(zeroblob(20000000))), (2, 'l', 'm', 'g'), (3, NULL, '', '')"),
                                     QStringLiteral("CREATE INDEX zellen_klein ON zellen (klein)"),
                                     QStringLiteral("CREATE TABLE folge (id INTEGER PRIMARY KEY, name TEXT, rest TEXT)"),
                                     QStringLiteral("CREATE INDEX folge_name ON folge (name)"),
                                     QStringLiteral("INSERT INTO folge VALUES (1, 'c', 'x'), (2, 'a', 'y'), (3, 'b', 'z')")},
                                    error),
                     qPrintable(error));
        }
        EtkDatabaseSettings s;
        s.fileName = path;
        s.query = query;
        QList<DatabaseRow> rows;
        QStringList columns;
        sqlite3_int64 current = 0;
        sqlite3_int64 highest = 0;
        // A reset flag of 1 sets SQLite's high-water mark to its current use. The highest value
        // read afterwards then covers only this read. The counter is process-wide, so other SQLite
        // use at the same time would count too.
        QCOMPARE(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 1), SQLITE_OK);
        const sqlite3_int64 before = current;
        // The trailing arguments are: maxRows 0, leaving only the general row limit; no cancel; no
        // rows skipped; and a null field list, which asks for every column.
        const bool ok = readSqliteRows(s, {}, rows, error, &columns, 0, {}, 0, fields.isEmpty() ? nullptr : &fields);
        QCOMPARE(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0), SQLITE_OK);
        // highest > before checks that SQLite really allocated during the read, so a bound met
        // because nothing was counted cannot pass.
        QVERIFY2(highest > before && highest - before < sqliteBytes,
                 qPrintable(QStringLiteral("SQLite used %1 bytes").arg(highest - before)));
        // The refusal is expected only for the row with no keys and no fields, the one that
        // selects gross in full.
        if (keys.isEmpty() && fields.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(error,
                     tx("Die Abfrage liefert einen Wert von mehr als %1 MiB. Bitte die Auswahl eingrenzen.").arg(12));
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(columns.size(), columnCount);
        QCOMPARE(rows.first().keys(), keys);
        if (!values.isEmpty()) {
            QStringList read;
            for (const DatabaseRow& row : std::as_const(rows))
                read << row.value(keys.first()).toString();
            QCOMPARE(read, values);
        }
        // All 8,000,000 characters of mittel must arrive, every one a '0' from hex() of zero
        // bytes.
        if (keys.contains(QStringLiteral("mittel"))) {
            const QString text = rows.first().value(QStringLiteral("mittel")).toString();
            QCOMPARE(text.size(), 8000000);
            QCOMPARE(text.count(u'0'), 8000000);
        }
        if (keys.contains(QStringLiteral("klein")))
            QCOMPARE(rows.first().value(QStringLiteral("klein")).toString(), QStringLiteral("k"));
    }

    // Read through SQLite's library, every kind of value comes as Qt's
    // driver gives it: the same type, nullness and value, texts that are
    // no valid UTF-8 included; a real as the decimal a row holds it as.
    void valuesAsQtsDriverGivesThem()
    {
        const QString path = folder.filePath(QStringLiteral("werte.db"));
        QString error;
        // One value per column, covering integers at the 64-bit edge, reals, texts, NULL, blobs
        // and texts that are not valid UTF-8. CREATE TABLE AS SELECT stores them as a single row.
        const QString values = QStringLiteral(
            "42, -9223372036854775808, 1.5, 1e300, 'Größe 10 µm', '', NULL, x'00ff10', x'', "
            "CAST(x'efbbbf41' AS TEXT), CAST(x'47f6df65b0' AS TEXT), CAST(x'41c080eda080f4908080' AS TEXT), "
            "CAST(x'efbfbe41efbfbf' AS TEXT), 'a' || char(0) || 'b'");
        QVERIFY2(makeSqliteFile(path, {QStringLiteral("CREATE TABLE w AS SELECT ") + values}, error), qPrintable(error));
        const QString query = QStringLiteral("SELECT * FROM w");
        QList<QVariant> expected;
        {
            // The expected values come from Qt's own QSQLITE driver on a separate connection. That
            // connection is dropped after the block, before the library under test reads the same
            // file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qt"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery read(db);
            QVERIFY(read.exec(query) && read.next());
            for (int i = 0; i < read.record().count(); ++i)
                expected.append(read.value(i));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qt"));
        EtkDatabaseSettings s;
        s.fileName = path;
        s.query = query;
        QList<DatabaseRow> rows;
        QStringList columns;
        QVERIFY2(readSqliteRows(s, {}, rows, error, &columns), qPrintable(error));
        QCOMPARE(columns.size(), expected.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = rows.first().value(columns.at(i));
            QCOMPARE(value.isNull(), expected.at(i).isNull());
            // Where Qt's driver gives a double, the row carries a DatabaseDecimal instead, and
            // only the numbers must agree.
            if (expected.at(i).typeId() == QMetaType::Double) {
                QCOMPARE(value.metaType(), QMetaType::fromType<DatabaseDecimal>());
                QCOMPARE(value.toDouble(), expected.at(i).toDouble());
                continue;
            }
            // Every other column must match Qt's type id and value exactly, NULL and empty blob
            // included.
            QCOMPARE(value.typeId(), expected.at(i).typeId());
            QCOMPARE(value, expected.at(i));
        }
    }

    // A damaged file names what failed, then says in the user's words that
    // the file is damaged.
    void damagedFileSaysWhatFailed()
    {
        const QString path = folder.filePath(QStringLiteral("beschaedigt.db"));
        QString error;
        // With 1024-byte pages, 2000 rows of a 50-character text need well over a hundred pages,
        // so the table spans many leaf pages.
        QVERIFY2(makeSqliteFile(path,
                                {QStringLiteral("PRAGMA page_size = 1024"), QStringLiteral("CREATE TABLE t (x TEXT)"),
                                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                "WHERE i < 2000) INSERT INTO t SELECT printf('%.50c', 'x') FROM n")},
                                error),
                 qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // This ensures the page about to be overwritten lies inside the file and not past its end.
        QVERIFY(file.size() > 40 * 1024);
        // 30 × 1024 is a page boundary, so the write replaces exactly one whole page with 0xff
        // bytes.
        file.seek(30 * 1024); // a leaf page in the middle of the table
        file.write(QByteArray(1024, '\xff'));
        file.close();
        EtkDatabaseSettings s;
        s.fileName = path;
        s.query = QStringLiteral("SELECT * FROM t");
        QList<DatabaseRow> rows;
        QVERIFY(!readSqliteRows(s, {}, rows, error));
        // The message is the read failure's fixed text, followed by the damaged-file sentence
        // naming the path.
        QCOMPARE(error, prefix("Die Datensätze konnten nicht gelesen werden. %1") + "Die SQLite-Datei „" + path
                            + "“ ist beschädigt. Bitte eine Sicherung der Datei verwenden.");
    }

    void openOptions_data()
    {
        // manage opens the connection for management. The expectations show that manage overrides
        // both the read-only flag and query_only.
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("wal");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("fileReadOnly");
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("queryOnly");
        // readOnly wal manage -> file opened read-only, journal mode, query_only
        QTest::newRow("read-only, WAL ignored") << true << true << false << true << "delete" << "1";
        QTest::newRow("read-only") << true << false << false << true << "delete" << "1";
        QTest::newRow("writable file, still query-only") << false << false << false << false << "delete" << "1";
        QTest::newRow("reading with WAL") << false << true << false << false << "wal" << "1";
        QTest::newRow("management ignores read-only, WAL") << true << true << true << false << "wal" << "0";
        QTest::newRow("management") << true << false << true << false << "delete" << "0";
    }

    void openOptions()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, wal);
        QFETCH(bool, manage);
        QFETCH(bool, fileReadOnly);
        QFETCH(QString, journal);
        QFETCH(QString, queryOnly);

        // Each data row gets a file of its own, named after its tag with spaces turned into
        // underscores. A WAL file or journal mode left by one row therefore cannot affect another.
        const QString path = folder.filePath(QStringLiteral("optionen-%1.db").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        QString error;
        QVERIFY2(makeSqliteFile(path, {QStringLiteral("CREATE TABLE t (x)")}, error), qPrintable(error));
        EtkDatabaseSettings s;
        s.fileName = path;
        s.sqliteReadOnly = readOnly;
        s.sqliteWal = wal;
        s.foreignKeys = false;
        // 45000 ms is asked for, but busy_timeout reads back as 30000 below: the timeout is capped
        // at 30 s.
        s.busyTimeout = 45000;

        QString connectionName;
        {
            DatabaseConnection connection;
            // open must leave error untouched when it succeeds.
            error = QStringLiteral("untouched");
            QVERIFY2(connection.open(s, {}, error, manage), qPrintable(error));
            QCOMPARE(error, QStringLiteral("untouched"));
            // The name is kept so that, after the connection object is gone, the test can check
            // that its Qt connection was removed too.
            connectionName = connection.name;
            QVERIFY(QSqlDatabase::contains(connectionName));
            QCOMPARE(pragma(connection.database, QStringLiteral("journal_mode")), journal);
            QCOMPARE(pragma(connection.database, QStringLiteral("query_only")), queryOnly);
            QCOMPARE(pragma(connection.database, QStringLiteral("foreign_keys")), QStringLiteral("0"));
            // trusted_schema reads 0 in every case, whatever the other options are.
            QCOMPARE(pragma(connection.database, QStringLiteral("trusted_schema")), QStringLiteral("0"));
            QCOMPARE(pragma(connection.database, QStringLiteral("busy_timeout")), QStringLiteral("30000"));

            QSqlQuery query(connection.database);
            // The first insert succeeds only where query_only is 0, meaning only for management.
            QCOMPARE(query.exec(QStringLiteral("INSERT INTO t VALUES (1)")), queryOnly == QLatin1String("0"));
            // Without query_only, only a file opened read-only refuses writes.
            QVERIFY(query.exec(QStringLiteral("PRAGMA query_only = OFF")));
            // With query_only switched off, the insert fails only where the file itself was opened
            // read-only. Management reopens the file writable even when sqliteReadOnly is set.
            QCOMPARE(query.exec(QStringLiteral("INSERT INTO t VALUES (2)")), !fileReadOnly);
        }
        // Destroying the DatabaseConnection removes its Qt connection.
        QVERIFY(!QSqlDatabase::contains(connectionName));
    }

    void busyTimeoutClampedAndForeignKeysOn()
    {
        // A negative timeout is raised to 0. settings() leaves foreignKeys at its default, which
        // reads back as on.
        EtkDatabaseSettings s = settings();
        s.busyTimeout = -1;
        DatabaseConnection connection;
        QString error;
        QVERIFY2(connection.open(s, labelPath, error), qPrintable(error));
        QCOMPARE(pragma(connection.database, QStringLiteral("busy_timeout")), QStringLiteral("0"));
        QCOMPARE(pragma(connection.database, QStringLiteral("foreign_keys")), QStringLiteral("1"));
    }

    void fileNotFound_data()
    {
        // Every reference is refused with the same message, naming the reference as given: a
        // relative name with nothing to resolve it against, a file URL with a query, a fragment or
        // a host, a folder, a missing file, and a name with an embedded NUL.
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("withLabel");
        QTest::newRow("relative without label") << "daten.db" << false;
        QTest::newRow("URL with query") << "file:daten.db?mode=rw" << true;
        QTest::newRow("URL with fragment") << "file:daten.db#x" << true;
        QTest::newRow("folder") << "." << true;
        QTest::newRow("missing") << "fehlt.db" << true;
        QTest::newRow("NUL") << QStringLiteral("daten.db") + QChar(0) << true;
        QTest::newRow("remote URL") << "file://server/share/daten.db" << true;
    }

    void fileNotFound()
    {
        QFETCH(QString, reference);
        QFETCH(bool, withLabel);
        EtkDatabaseSettings s = settings();
        s.fileName = reference;
        const QStringList before = QSqlDatabase::connectionNames();
        DatabaseConnection connection;
        QString error;
        QVERIFY(!connection.open(s, withLabel ? labelPath : QString(), error));
        QCOMPARE(error, tx("SQLite-Datei nicht gefunden oder nicht lesbar. %1").arg(reference));
        // A failed open leaves no Qt connection behind.
        QCOMPARE(QSqlDatabase::connectionNames(), before);
    }

    void fileFoundFromLabel()
    {
        // A relative name, with or without a bare "file:" prefix, resolves against the label's
        // folder. A full file URL needs no label.
        QCOMPARE(sqliteDatabasePath(QStringLiteral("daten.db"), labelPath), QFileInfo(dbPath).absoluteFilePath());
        QCOMPARE(sqliteDatabasePath(QStringLiteral("file:daten.db"), labelPath), QFileInfo(dbPath).absoluteFilePath());
        QCOMPARE(sqliteDatabasePath(QUrl::fromLocalFile(dbPath).toString(), QString()),
                 QFileInfo(dbPath).absoluteFilePath());
    }

    void notADatabaseLeavesNoConnection()
    {
        const QString path = folder.filePath(QStringLiteral("kaputt.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' cannot form a SQLite header, so the open or the first read fails.
        file.write(QByteArray(4096, 'x'));
        file.close();
        EtkDatabaseSettings s;
        s.fileName = path;
        s.query = QStringLiteral("SELECT * FROM sqlite_schema");
        const QStringList before = QSqlDatabase::connectionNames();
        QList<DatabaseRow> rows;
        QString error;
        QVERIFY(!readSqliteRows(s, {}, rows, error));
        // Only the end of the message is fixed. What comes before it names the step that failed.
        QVERIFY2(error.endsWith("Die Datei „" + path + "“ ist keine SQLite-Datenbank oder ist beschädigt."),
                 qPrintable(error));
        QCOMPARE(QSqlDatabase::connectionNames(), before);
    }

    void tableNames()
    {
        // names and error start non-empty, to show that a successful read replaces the list and
        // clears the message.
        QStringList names = {QStringLiteral("vorher")};
        QString error = QStringLiteral("alt");
        QStringList views;
        QVERIFY2(readSqliteTableNames(settings(), labelPath, names, error, &views), qPrintable(error));
        // artikel sorts before Billig.Artikel, so the order ignores case and is not the order of
        // creation. A view is listed among the names as well as in views.
        QCOMPARE(names, (QStringList{QStringLiteral("artikel"), QStringLiteral("Billig.Artikel"),
                                     QStringLiteral("CSV_DefTable"), QStringLiteral("zahlen")}));
        QCOMPARE(views, QStringList{QStringLiteral("Billig.Artikel")});
        QVERIFY(error.isEmpty());

        EtkDatabaseSettings missing = settings();
        missing.fileName = QStringLiteral("fehlt.db");
        QVERIFY(!readSqliteTableNames(missing, labelPath, names, error));
        // A failed read leaves the earlier list as it was.
        QCOMPARE(names.size(), 4);
    }

    void readRows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<qint64>("maxRows");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("error"); // prefix of the message; empty on success
        const QString tooMany = tx("Die Abfrage liefert mehr als %1 Datensätze. Bitte die Auswahl eingrenzen.").arg(100000);
        // 100000 rows are still accepted; one more is refused.
        QTest::newRow("exactly 100000") << "SELECT * FROM zahlen WHERE id <= 100000" << qint64(0) << 100000 << QString();
        QTest::newRow("100001 refused") << "SELECT * FROM zahlen" << qint64(0) << 0 << tooMany;
        // A preview limit of 101 stops the read early, so the over-long table is not refused.
        QTest::newRow("preview stops at 101") << "SELECT * FROM zahlen" << qint64(101) << 101 << QString();
        QTest::newRow("no rows") << "SELECT * FROM artikel WHERE 0" << qint64(0) << 0 << QString();
        QTest::newRow("comment before WITH")
            << "-- Kopf\n/* mehr */ WITH a AS (SELECT 1 AS x) SELECT * FROM a" << qint64(0) << 1 << QString();
        // Name and NAME count as the same column, so duplicates are found without regard to case.
        // The message names the later one as written.
        QTest::newRow("duplicate column")
            << "SELECT Name, Preis AS NAME FROM artikel" << qint64(0) << 0
            << tx("Die Abfrage liefert die Spalte „%1“ mehrfach. Bitte verschiedene Spaltenaliasnamen verwenden.")
                   .arg(QStringLiteral("NAME"));
        // The query passes the SELECT-or-WITH check by its start, but the connection's query_only
        // setting refuses the DELETE when it runs.
        QTest::newRow("query-only refuses a write")
            << "WITH a AS (SELECT 1) DELETE FROM artikel" << qint64(0) << 0
            << prefix("Die Datenbankabfrage konnte nicht ausgeführt werden. %1");
        QTest::newRow("two statements") << "SELECT 1; DELETE FROM artikel" << qint64(0) << 0
                                        << prefix("Die Datenbankabfrage konnte nicht ausgeführt werden. %1");
        // EXPLAIN is refused by its first word before anything runs.
        QTest::newRow("not a SELECT") << "EXPLAIN SELECT 1" << qint64(0) << 0
                                      << tx("Die Datenbankabfrage muss mit SELECT oder WITH beginnen.");
        // 22 rows of 12,500,000 bytes make 275,000,000 bytes, above the 256 MiB total of
        // 268,435,456. Each value stays below the 12 MiB value limit. With 21 rows, 262,500,000
        // bytes would still pass.
        QTest::newRow("too much data") << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 22) "
                                          "SELECT zeroblob(12500000) AS b FROM n"
                                       << qint64(0) << 0
                                       << tx("Die Abfrage liefert mehr als %1 MiB Daten. Bitte die Auswahl eingrenzen.").arg(256);
        // Made by the query itself: refused while SQLite builds it.
        const QString tooLarge =
            tx("Die Abfrage liefert einen Wert von mehr als %1 MiB. Bitte die Auswahl eingrenzen.").arg(12);
        // hex() of 70,000,000 bytes would be a 140,000,000-character text.
        QTest::newRow("huge computed text") << "SELECT hex(zeroblob(70000000)) AS t" << qint64(0) << 0
                                            << tooLarge;
        // Rows 1 and 2 are small. Row 3's blob fails the whole read, and no row from before it is
        // kept.
        QTest::newRow("huge blob in a later row")
            << "SELECT CASE WHEN id = 3 THEN zeroblob(300000000) ELSE id END AS b FROM zahlen" << qint64(0) << 0
            << tooLarge;
    }

    void readRows()
    {
        QFETCH(QString, query);
        QFETCH(qint64, maxRows);
        QFETCH(int, rowCount);
        QFETCH(QString, error);

        // rows and columns start filled. A failure must leave them exactly as they were, while
        // success replaces them.
        const DatabaseRow marker{{QStringLiteral("vorher"), 1}};
        QList<DatabaseRow> rows{marker};
        QStringList columns{QStringLiteral("vorher")};
        QString message;
        const bool ok = readSqliteRows(settings(query), labelPath, rows, message, &columns, maxRows);
        if (error.isEmpty()) {
            QVERIFY2(ok, qPrintable(message));
            QCOMPARE(rows.size(), rowCount);
            QVERIFY(message.isEmpty());
            QVERIFY(!columns.isEmpty() && columns != QStringList{QStringLiteral("vorher")});
        } else {
            QVERIFY(!ok);
            QVERIFY2(message.startsWith(error), qPrintable(message));
            QCOMPARE(rows, QList<DatabaseRow>{marker});
            QCOMPARE(columns, QStringList{QStringLiteral("vorher")});
        }
        // Each call, whether it succeeds or fails, leaves no Qt connection open.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // Rows stepped over are not kept, but count against the row limit: the
    // 100,001 rows are refused as a whole, wherever a read starts.
    void skippedRows()
    {
        QList<DatabaseRow> rows;
        QString error;
        // With 99990 rows skipped and a limit of 3, the rows returned are ids 99991 to 99993.
        QVERIFY2(readSqliteRows(settings(QStringLiteral("SELECT * FROM zahlen")), labelPath, rows, error, nullptr, 3,
                                {}, 99990),
                 qPrintable(error));
        QStringList values;
        for (const DatabaseRow& row : std::as_const(rows))
            values << row.value(QStringLiteral("wert")).toString();
        QCOMPARE(values, (QStringList{QStringLiteral("W99991"), QStringLiteral("W99992"), QStringLiteral("W99993")}));
        // Without a row limit, the read counts the 99990 skipped rows plus the 11 that follow,
        // 100001 in all, so it is refused.
        QVERIFY(!readSqliteRows(settings(QStringLiteral("SELECT * FROM zahlen")), labelPath, rows, error, nullptr, 0,
                                {}, 99990));
        QCOMPARE(error, tooManyDatabaseRowsMessage());
    }

    void rowValuesAndColumns()
    {
        QList<DatabaseRow> rows;
        QStringList columns;
        QString error;
        // sqliteTableQuery must quote the view name containing a dot. The columns come in their
        // declared order.
        QVERIFY2(readSqliteRows(settings(sqliteTableQuery(QStringLiteral("Billig.Artikel"))), labelPath, rows, error,
                                &columns),
                 qPrintable(error));
        QCOMPARE(columns, (QStringList{QStringLiteral("Name"), QStringLiteral("Preis"), QStringLiteral("Leer")}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("Name")).toString(), QStringLiteral("Schraube"));
        QCOMPARE(rows[0].value(QStringLiteral("Preis")).toDouble(), 1.5);
        // A NULL column is present in the row as a null value, not left out.
        QVERIFY(rows[0].contains(QStringLiteral("Leer")));
        QVERIFY(rows[0].value(QStringLiteral("Leer")).isNull());
    }

    // A double quote is part of a column's name: "a""b" and ab are two
    // columns, and a field bound to a"b shows its value.
    void columnNamesKeepDoubleQuotes()
    {
        QList<DatabaseRow> rows;
        QStringList columns;
        QString error;
        // In SQL, "a""b" names the column a"b. The rows must keep that quote, separate from ab.
        QVERIFY2(readSqliteRows(settings(QStringLiteral("SELECT Name AS \"a\"\"b\", Preis AS ab FROM artikel")),
                                labelPath, rows, error, &columns),
                 qPrintable(error));
        QCOMPARE(columns, (QStringList{QStringLiteral("a\"b"), QStringLiteral("ab")}));
        EtkDocument document;
        EtkObject field;
        field.kind = ObjectKind::Text;
        field.dataMode = 3;
        field.databaseField = QStringLiteral("a\"b");
        document.objects = {field};
        // Binding looks the column up by the exact name a"b and fills the text field with the
        // row's Name.
        QVERIFY(bindSqliteRow(document, rows.first(), error));
        QCOMPARE(document.objects.first().text, QStringLiteral("Schraube"));
    }

    // The same rows handed over as they are read, a chunk at a time; the
    // taker can stop the read, and the row limit still refuses a table too
    // long after the first chunks were taken.
    void rowChunks()
    {
        QList<int> sizes;
        QStringList values;
        // The taker records each chunk's size and values, and returns true to keep the read going.
        const auto take = [&](QList<DatabaseRow>&& rows) {
            sizes << int(rows.size());
            for (const DatabaseRow& row : std::as_const(rows))
                values << row.value(QStringLiteral("wert")).toString();
            return true;
        };
        QString error;
        // The arguments are: limit 140 rows, no cancel, skip 5 rows, chunks of 64. The rows taken
        // are W6 to W145, in chunks of 64, 64 and 12.
        QVERIFY2(readSqliteRowChunks(settings(QStringLiteral("SELECT * FROM zahlen WHERE id <= 150")), labelPath,
                                     error, 140, {}, 5, 64, take),
                 qPrintable(error));
        QCOMPARE(sizes, (QList<int>{64, 64, 12}));
        QCOMPARE(values.size(), 140);
        QCOMPARE(values.first(), QStringLiteral("W6"));
        QCOMPARE(values.last(), QStringLiteral("W145"));

        sizes.clear();
        // The taker stops the read after its first chunk of 10 by returning false. The call still
        // reports success.
        QVERIFY(readSqliteRowChunks(settings(QStringLiteral("SELECT * FROM zahlen")), labelPath, error, 0, {}, 0, 10,
                                    [&](QList<DatabaseRow>&& rows) {
                                        sizes << int(rows.size());
                                        return false;
                                    }));
        QCOMPARE(sizes, QList<int>{10});

        sizes.clear();
        // After two chunks of 50000, the 100001st row exceeds the limit. The call fails, though
        // the chunks already taken stay with the taker.
        QVERIFY(!readSqliteRowChunks(settings(QStringLiteral("SELECT * FROM zahlen")), labelPath, error, 0, {}, 0,
                                     50000, [&](QList<DatabaseRow>&& rows) {
                                         sizes << int(rows.size());
                                         return true;
                                     }));
        QCOMPARE(sizes, (QList<int>{50000, 50000}));
        QCOMPARE(error, tx("Die Abfrage liefert mehr als %1 Datensätze. Bitte die Auswahl eingrenzen.").arg(100000));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void cancelStopsTheRead_data()
    {
        // cancel returns true on the given poll. Polls 1 to 3 fall at the start and around
        // executing, as cancelPolledPerRow counts, and poll 500 falls among the fetched rows.
        QTest::addColumn<int>("cancelAtCall");
        QTest::newRow("before anything") << 1;
        QTest::newRow("before executing") << 2;
        QTest::newRow("after executing") << 3;
        QTest::newRow("while fetching") << 500;
    }

    void cancelStopsTheRead()
    {
        QFETCH(int, cancelAtCall);
        int calls = 0;
        const std::function<bool()> cancel = [&] { return ++calls >= cancelAtCall; };
        QList<DatabaseRow> rows{DatabaseRow{{QStringLiteral("vorher"), 1}}};
        QString error;
        QVERIFY(!readSqliteRows(settings(QStringLiteral("SELECT * FROM zahlen")), labelPath, rows, error, nullptr, 0,
                                cancel));
        QCOMPARE(error, tx("Die Datensatzabfrage wurde abgebrochen."));
        // The read stops at the first true: no poll follows it.
        QCOMPARE(calls, cancelAtCall);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // Editor and print threads read at the same time on their own connections.
    void readsOnSeveralThreads()
    {
        // Five rounds of 1000 rows give 5000 per thread. Each worker writes only its own slot of
        // errors and counts, and both are read only after join.
        constexpr int threads = 4;
        std::vector<std::thread> workers;
        std::array<QString, threads> errors;
        std::array<qsizetype, threads> counts{};
        for (int i = 0; i < threads; ++i) {
            workers.emplace_back([&, i] {
                for (int round = 0; round < 5; ++round) {
                    QList<DatabaseRow> rows;
                    if (!readSqliteRows(settings(QStringLiteral("SELECT * FROM zahlen WHERE id <= 1000")), labelPath,
                                        rows, errors[i])) {
                        return;
                    }
                    counts[i] += rows.size();
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        for (int i = 0; i < threads; ++i) {
            QVERIFY2(errors[i].isEmpty(), qPrintable(errors[i]));
            QCOMPARE(counts[i], 5000);
        }
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // A statement that would compute forever stops on cancel.
    void cancelInterruptsLongStatement()
    {
        QElapsedTimer timer;
        timer.start();
        QList<DatabaseRow> rows;
        QString error;
        // The recursion has no end, and count(*) yields no row until it does. Only a cancel polled
        // while the statement runs can stop it, here after 300 ms.
        QVERIFY(!readSqliteRows(settings(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                                        "SELECT count(*) FROM c")),
                                labelPath, rows, error, nullptr, 0, [&] { return timer.elapsed() > 300; }));
        QCOMPARE(error, tx("Die Datensatzabfrage wurde abgebrochen."));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // A floating-point number reads as the plain decimal of its shortest
    // digits, never in exponent form: in the row (the query preview and the
    // record list show that), in a bound text and barcode, through a mask,
    // in a field link to the bound text and in the table editor's cells.
    void floatingPointNumbersInPlainForm_data()
    {
        QTest::addColumn<QString>("stored"); // an SQL expression of a REAL
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("masked"); // "#,##0.#####" in German
        QTest::addColumn<QString>("linked"); // the same mask on a field link to the plain text
        // In every finite row, the link shows the same text as the mask.
        const auto row = [](const char* name, const QString& stored, const QString& plain, const QString& masked) {
            QTest::newRow(name) << stored << plain << masked << masked;
        };
        row("100000", "100000.0", "100000", "100.000");
        row("1e6", "1e6", "1000000", "1.000.000");
        row("1e7", "1e7", "10000000", "10.000.000");
        row("0.00001", "0.00001", "0.00001", "0,00001");
        row("12.0", "12.0", "12", "12");
        row("2.5", "2.5", "2.5", "2,5");
        row("shortest digits", "0.1 + 0.2", "0.30000000000000004", "0,3");
        // Five fraction digits round -0.00000015 to zero, shown without a sign.
        row("negative, small", "-1.5e-7", "-0.00000015", "0");
        // The largest double has 309 integer digits: 17 significant ones and 292 zeros.
        QString largest = QStringLiteral("17976931348623157") + QString(292, u'0');
        QString grouped = largest;
        // Separators go in every three digits from the right. For 309 digits the loop inserts at
        // 306, 303 and so on down to 3, 102 separators in all, leaving "179" in front.
        for (qsizetype at = grouped.size() - 3; at > 0; at -= 3)
            grouped.insert(at, u'.');
        row("largest", "1.7976931348623157e308", largest, grouped);
        // 5e-324 is written with 323 zeros after the point before the 5. Through the mask it
        // rounds to 0.
        row("smallest", "5e-324", "0." + QString(323, u'0') + u'5', "0");
        // A mask cannot take an infinite number; a field link reads no
        // digits in its text, which is zero.
        QTest::newRow("infinite") << "9e999" << "Inf" << "Fehler" << "0";
        QTest::newRow("negative infinite") << "-9e999" << "-Inf" << "Fehler" << "0";
    }

    void floatingPointNumbersInPlainForm()
    {
        QFETCH(QString, stored);
        QFETCH(QString, plain);
        QFETCH(QString, masked);
        QFETCH(QString, linked);
        const QString path = folder.filePath(QStringLiteral("gleitkomma.db"));
        QFile::remove(path);
        QString error;
        QVERIFY2(makeSqliteFile(path,
                                {QStringLiteral("CREATE TABLE werte (wert REAL)"),
                                 QStringLiteral("INSERT INTO werte VALUES (%1)").arg(stored)},
                                error),
                 qPrintable(error));
        EtkDatabaseSettings read = settings(QStringLiteral("SELECT wert FROM werte"));
        read.fileName = path;
        QList<DatabaseRow> rows;
        QVERIFY2(readSqliteRows(read, labelPath, rows, error), qPrintable(error));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("wert")).toString(), plain);

        EtkObject bound;
        bound.kind = ObjectKind::Text;
        bound.number = 1;
        bound.dataMode = 3;
        bound.databaseField = QStringLiteral("wert");
        // The barcode is a copy of the bound text, so it is bound to the same column and shares
        // its number 1.
        EtkObject barcode = bound;
        barcode.kind = ObjectKind::Barcode;
        barcode.barcodeType = 9;
        EtkObject mask = bound;
        mask.number = 2;
        mask.numberFormat = 6;
        mask.numberMask = QStringLiteral("#,##0.#####");
        EtkObject link = mask;
        link.number = 3;
        link.dataMode = 6;
        link.copyFields[11] = EtkCopyField{'T', 1, 0, 0};
        EtkDocument document;
        document.objects = {bound, barcode, mask, link};
        // The German locale makes the mask group with '.' and use ',' for decimals. It stays the
        // default for the rest of the run.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(bindSqliteRow(document, rows.first(), error));
        // Binding fills the bound texts. Resolving the label variables then applies the mask and
        // the field link.
        QVERIFY(resolveLabelVariables(document, error, {}));
        QCOMPARE(document.objects.at(0).text, plain);
        QCOMPARE(document.objects.at(1).text, plain);
        QCOMPARE(document.objects.at(2).text, masked);
        QCOMPARE(document.objects.at(3).text, linked);

        SqliteTableCells cells;
        // The table editor's cells show the same plain text as the row.
        QVERIFY2(readSqliteTableCells(path, QStringLiteral("werte"), 10, cells, error), qPrintable(error));
        QCOMPARE(cells.rows, QList<QStringList>{QStringList{plain}});
    }

    // With a cancel that never fires, every poll is counted. If the number of polls changes, the
    // call numbers in cancelStopsTheRead_data need checking too.
    void cancelPolledPerRow()
    {
        int calls = 0;
        QList<DatabaseRow> rows;
        QString error;
        QVERIFY2(readSqliteRows(settings(QStringLiteral("SELECT * FROM zahlen WHERE id <= 10")), labelPath, rows,
                                error, nullptr, 0, [&] { ++calls; return false; }),
                 qPrintable(error));
        QCOMPARE(rows.size(), 10);
        QCOMPARE(calls, 3 + 10 + 1); // start, around executing, per row, at the end
    }
};

MARVOLECT_TEST_MAIN(TestDatabaseSqlite)
#include "tst_database_sqlite.moc"

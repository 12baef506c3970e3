// SQLite label databases: creating, importing CSV files as tables, reloading
// them, dropping tables and free statements, and that every failure leaves
// the database file byte for byte as it was.

#include "csv_fixtures.h"
#include "language/Translation.h"
#include "testmain.h"
#include "values/SqliteLabelDatabase_p.h"
#include "values/SqliteLibrary_p.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Qt's own sentences, in the program language like every message.
QString unableToExecute() { return QCoreApplication::translate("QSQLiteResult", "Unable to execute statement"); }
// Expected by the tests below after failures that arise while a statement's rows are being
// stepped, such as CHECK or UNIQUE violations and VACUUM inside a transaction; unableToExecute
// appears after errors such as an existing or missing table. Each expected message is the SQLite
// text, one space, then this Qt sentence.
QString unableToFetch() { return QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"); }
// Closes the expected message when a registered CSV file does not exist, after the program's own
// German sentence.
QString noSuchFile() { return QCoreApplication::translate("QIODevice", "No such file or directory"); }

} // namespace

using Rows = QList<QStringList>;

// Every test makes its own database and CSV files in one temporary directory that lives for the
// whole run, so files from earlier tests stay around and a reused CSV name such as fail.csv or
// paths.csv is simply overwritten.
class SqliteLabelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files of seededDatabase; it is raised before use, so the first seeded database
    // is label1.db with artikel1.csv, and each row of a data-driven test gets a file that does not
    // exist yet.
    int m_serial = 0;

    // Joins a bare name onto the temporary directory and returns an absolute path; tests that need
    // a relative name pass the bare name instead.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the bytes through the fixture helper and returns the absolute path. qFatal ends the
    // whole run, because every later comparison would rest on a file that is not there.
    QString writeCsv(const QString& name, const QByteArray& bytes)
    {
        const QString file = path(name);
        if (!writeBytes(file, bytes))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

    // A fresh database with table "Artikel" (Name, Preis) from a CSV file.
    QString seededDatabase(QString* csv = nullptr)
    {
        // A fresh name is needed on each call, because createSqliteDatabase refuses a path that
        // already exists (see create).
        const QString db = path(QStringLiteral("label%1.db").arg(++m_serial));
        QString error;
        if (!createSqliteDatabase(db, error))
            qFatal("create: %s", qPrintable(error));
        // The CSV has a third column Lager that is not imported, and Birne has an empty Preis, so
        // the table holds two rows with ids 1 and 2.
        const QString source = writeCsv(QStringLiteral("artikel%1.csv").arg(m_serial),
                                        "Name;Preis;Lager\nApfel;1,20;3\nBirne;;5\n");
        // The count is not checked here; import reports it and the failure tests check it.
        qint64 rows = -1;
        if (!importSqliteCsv(db, source, QStringLiteral("Artikel"), {"Name", "Preis"}, rows, error))
            qFatal("import: %s", qPrintable(error));
        // Handed back only on request; reload rewrites this file to give the table new contents.
        if (csv)
            *csv = source;
        return db;
    }

    // Only the file name is set; it may be absolute or a bare name, which reload resolves next to
    // the label file given to it. The driver is left at its default, and
    // reloadFailuresLeaveFileUnchanged sets it to "PG" to reach the refusal of non-SQLite
    // settings.
    static EtkDatabaseSettings labelSettings(const QString& fileName)
    {
        EtkDatabaseSettings settings;
        settings.fileName = fileName;
        return settings;
    }

private slots:
    void initTestCase()
    {
        // All expected messages are German, so the program language must be German before any call
        // produces text. The Qt sentences above are translated at the moment they are asked for,
        // so they follow this too.
        applyProgramLanguage(QStringLiteral("de"));
        // Without a usable directory every path built by path() would point nowhere.
        QVERIFY(m_dir.isValid());
    }

    // Creating writes only the bookkeeping table, refuses an existing file without touching it,
    // and removes the file it made when the database cannot then be opened.
    void create()
    {
        const QString db = path(QStringLiteral("new.db"));
        // Set beforehand to show that a successful call leaves the message alone rather than
        // clearing it.
        QString error = QStringLiteral("kept");
        QVERIFY(createSqliteDatabase(db, error));
        QCOMPARE(error, QStringLiteral("kept"));
        // A new database holds exactly one schema entry: CSV_DefTable, with URL for the CSV
        // location and Tabelle for the table filled from it.
        QCOMPARE(sqliteRows(db, "SELECT sql FROM sqlite_schema"),
                 Rows{{"CREATE TABLE CSV_DefTable (URL TEXT, Tabelle TEXT)"}});

        // An existing file is never opened or changed.
        const QByteArray before = fileHash(db);
        // The message is the program's sentence followed by the system's own text for the failed
        // exclusive create.
        QVERIFY(!createSqliteDatabase(db, error));
        QCOMPARE(error, QStringLiteral("Die neue Datei konnte nicht angelegt werden. File exists"));
        QCOMPARE(fileHash(db), before);

        // A relative path cannot be opened for management; the empty file
        // the call made goes again.
        const QString previous = QDir::currentPath();
        // With the temporary directory as the working directory, the bare name "relative.db" lands
        // there, so path() can show below that the file is gone again.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(!createSqliteDatabase(QStringLiteral("relative.db"), error));
        // Restored before the checks, so the tests that follow resolve bare names as before.
        QDir::setCurrent(previous);
        QVERIFY(error.startsWith(QStringLiteral("SQLite-Datei nicht gefunden oder nicht lesbar.")));
        // The call first created the empty file and then deleted it when opening failed.
        QVERIFY(!QFile::exists(path(QStringLiteral("relative.db"))));
    }

    // Import matches the requested columns against the header without regard to case, keeps the
    // requested spelling and order, and registers the CSV in CSV_DefTable.
    void import()
    {
        const QString db = path(QStringLiteral("import.db"));
        QString error;
        QVERIFY(createSqliteDatabase(db, error));
        // The file begins with a UTF-8 byte order mark, which must not become part of the first
        // header: "Name" is still found. The header PREIS differs in case from the requested
        // "preis", Leer is empty in every row, Rest is not requested, and the first field is
        // quoted because it contains the separator.
        const QString csv = writeCsv(QStringLiteral("import.csv"),
                                     "\xEF\xBB\xBFName;PREIS;Leer;Rest\n\"Äpfel; rot\";1,20;;x\nBirne;2;;y\n");
        qint64 rows = -1;
        // The table name keeps its leading space; it is quoted as an identifier, not trimmed.
        QVERIFY2(importSqliteCsv(db, csv, QStringLiteral(" Obst"), {"Name", "preis", "Leer"}, rows, error),
                 qPrintable(error));
        // Two data rows; the header does not count.
        QCOMPARE(rows, 2);
        QVERIFY(error.isEmpty());
        // The table gets an AUTOINCREMENT id first, then one TEXT column per requested name in the
        // requested spelling and order, each name in double quotes.
        QCOMPARE(sqliteRows(db, "SELECT sql FROM sqlite_schema WHERE name = ' Obst'"),
                 Rows{{"CREATE TABLE \" Obst\" (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "\"Name\" TEXT,\"preis\" TEXT,\"Leer\" TEXT)"}});
        // Empty fields are stored as empty text, not NULL, which typeof shows; the quoted field
        // keeps its semicolon and its umlaut.
        QCOMPARE(sqliteRows(db, "SELECT id, Name, preis, Leer, typeof(Leer) FROM \" Obst\" ORDER BY id"),
                 (Rows{{"1", "Äpfel; rot", "1,20", "", "text"}, {"2", "Birne", "2", "", "text"}}));
        // The registration stores the CSV path exactly as passed (absolute here) together with the
        // table name.
        QCOMPARE(sqliteRows(db, "SELECT URL, Tabelle FROM CSV_DefTable"), (Rows{{csv, " Obst"}}));
    }

    // Names from CSV headers and tables are identifiers, never SQL text.
    void quotedNames()
    {
        // Header names and the table name contain double quotes and SQL text; import, reload and
        // drop must all treat them as identifiers.
        const QString db = path(QStringLiteral("quoted.db"));
        QString error;
        QVERIFY(createSqliteDatabase(db, error));
        // In CSV, a doubled quote inside a quoted field stands for one quote, so the headers read
        // a"b and x") -- and the second value of the record is SQL text.
        const QString csv = writeCsv(QStringLiteral("quoted.csv"), "\"a\"\"b\";\"x\"\") --\"\n1;\"'); DROP TABLE t; --\"\n");
        const QString table = QStringLiteral("t\"; DROP TABLE CSV_DefTable; --");
        qint64 rows = 0;
        // The columns are passed as plain names; quoting them for SQL is the job of the code under
        // test.
        QVERIFY2(importSqliteCsv(db, csv, table, {"a\"b", "x\") --"}, rows, error), qPrintable(error));
        // To reach the columns, this hand-written query doubles each double quote inside the
        // quoted identifiers.
        QCOMPARE(sqliteRows(db, "SELECT \"a\"\"b\", \"x\"\") --\" FROM \"t\"\"; DROP TABLE CSV_DefTable; --\""),
                 (Rows{{"1", "'); DROP TABLE t; --"}}));
        // CSV_DefTable still exists and holds the table name unchanged, so the text in the name
        // was never run.
        QCOMPARE(sqliteRows(db, "SELECT Tabelle FROM CSV_DefTable"), Rows{{table}});
        // Reloading finds the columns under their whole names.
        QVERIFY(writeBytes(csv, "\"a\"\"b\";\"x\"\") --\"\n2;neu\n"));
        // An empty label path works here because the database path is absolute.
        QVERIFY2(reloadSqliteCsv(labelSettings(db), QString(), rows, error), qPrintable(error));
        QCOMPARE(sqliteRows(db, "SELECT \"a\"\"b\", \"x\"\") --\" FROM \"t\"\"; DROP TABLE CSV_DefTable; --\""),
                 (Rows{{"2", "neu"}}));
        // Dropping also deletes the registration, leaving CSV_DefTable empty.
        QVERIFY(dropSqliteTable(db, table, error));
        QCOMPARE(sqliteRows(db, "SELECT count(*) FROM CSV_DefTable"), Rows{{"0"}});
    }

    // Here the database file comes from plain SQL rather than createSqliteDatabase, so it has no
    // CSV_DefTable.
    void importIntoForeignFile()
    {
        // A SQLite file the program did not create gets its bookkeeping table
        // in the same transaction.
        const QString db = path(QStringLiteral("foreign.db"));
        // The fixture runs these statements on a file that does not exist yet; SQLite creates it.
        QVERIFY(sqliteExec(db, {"CREATE TABLE other (v)", "INSERT INTO other VALUES (1)"}));
        const QString csv = writeCsv(QStringLiteral("foreign.csv"), "A\nx\n");
        QString error;
        qint64 rows = 0;
        // The header "A" matches the requested "a" regardless of case, and the column is created
        // as "a".
        QVERIFY2(importSqliteCsv(db, csv, QStringLiteral("T"), {"a"}, rows, error), qPrintable(error));
        QCOMPARE(sqliteRows(db, "SELECT Tabelle FROM CSV_DefTable"), Rows{{"T"}});
        QCOMPARE(sqliteRows(db, "SELECT a FROM T"), Rows{{"x"}});
    }

    // The rows column holds the count expected after the failure. It is 0 where the failure comes
    // after the count was reset (SQL errors, a missing CSV column), and 7 where the call refuses
    // before that: bad names, no columns, or a CSV that cannot be parsed. The test puts 7 in
    // first.
    void importFailuresLeaveFileUnchanged_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("rows");
        const QByteArray good("Name;Preis\nA;1\n");
        // The same refusal serves the bookkeeping name, the sqlite_ prefix and an empty column
        // list.
        const QString names = QStringLiteral("Bitte einen gültigen neuen Tabellennamen und CSV-Spalten angeben.");

        // "artikel" collides with the seeded "Artikel", because SQLite compares table names
        // without regard to case; the error comes from SQLite itself.
        QTest::newRow("existing table") << good << "artikel" << QStringList{"Name"}
                                        << QStringLiteral("table \"artikel\" already exists ") + unableToExecute() << qint64(0);
        // ID collides with the generated id column, regardless of case.
        QTest::newRow("id reserved") << good << "Neu" << QStringList{"ID"}
                                     << QStringLiteral("duplicate column name: ID ") + unableToExecute() << qint64(0);
        // The same column twice, differing only in case, is a duplicate for SQLite.
        QTest::newRow("double by case") << good << "Neu" << QStringList{"Name", "NAME"}
                                        << QStringLiteral("duplicate column name: NAME ") + unableToExecute() << qint64(0);
        // Menge is not in the CSV header; the name is quoted in German quotation marks.
        QTest::newRow("missing column") << good << "Neu" << QStringList{"Name", "Menge"}
                                        << "Die CSV-Spalte „Menge“ fehlt." << qint64(0);
        // The bookkeeping table's name is refused in any case.
        QTest::newRow("bookkeeping name") << good << "csv_deftable" << QStringList{"Name"} << names << qint64(7);
        // Names starting with sqlite_ are refused regardless of case.
        QTest::newRow("sqlite_ name") << good << "SQLITE_x" << QStringList{"Name"} << names << qint64(7);
        QTest::newRow("no columns") << good << "Neu" << QStringList{} << names << qint64(7);
        // Record 1 has one field where the header has two.
        QTest::newRow("bad csv") << QByteArray("Name;Preis\nA\n") << "Neu" << QStringList{"Name"}
                                 << "CSV-Datensatz 1 hat eine andere Spaltenzahl als die Kopfzeile." << qint64(7);
    }

    // Each row starts from a freshly seeded database and compares its hash before and after, so
    // any write at all would show.
    void importFailuresLeaveFileUnchanged()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QString, error);
        QFETCH(qint64, rows);
        const QString db = seededDatabase();
        const QByteArray before = fileHash(db);
        // 7 is a value no step of the import would produce, so an untouched count can be told
        // apart from one that was reset.
        qint64 count = 7;
        QString message;
        // The CSV is written as fail.csv on every row, overwriting the one before.
        QVERIFY(!importSqliteCsv(db, writeCsv(QStringLiteral("fail.csv"), csv), table, columns, count, message));
        QCOMPARE(message, error);
        QCOMPARE(count, rows);
        QCOMPARE(fileHash(db), before);
    }

    // A failure after many inserted rows (the bookkeeping insert is refused
    // by a CHECK) still rolls everything back, spilled pages included.
    void lateImportFailureLeavesFileUnchanged()
    {
        // Because the bookkeeping table already exists with a CHECK that refuses the table name
        // Gross, the import inserts every row and then fails on the last step.
        const QString db = path(QStringLiteral("late.db"));
        // The CHECK makes the final bookkeeping insert fail; keep holds data that must survive the
        // rollback unchanged.
        QVERIFY(sqliteExec(db, {"PRAGMA cache_size = 10",
                                "CREATE TABLE CSV_DefTable (URL TEXT, Tabelle TEXT CHECK (Tabelle <> 'Gross'))",
                                "CREATE TABLE keep (v)", "INSERT INTO keep VALUES ('old')"}));
        QByteArray bytes("A;B;C\n");
        // 30000 rows of about 58 bytes each make a CSV of roughly 1.7 MB.
        for (int i = 0; i < 30000; ++i)
            bytes += "Wert " + QByteArray::number(i) + ";" + QByteArray(40, 'x') + ";" + QByteArray::number(i * 7) + "\n";
        const QString csv = writeCsv(QStringLiteral("late.csv"), bytes);
        const QByteArray before = fileHash(db);
        qint64 rows = 7;
        QString error;
        QVERIFY(!importSqliteCsv(db, csv, QStringLiteral("Gross"), {"A", "B", "C"}, rows, error));
        QVERIFY2(error.contains(QStringLiteral("CHECK constraint failed")), qPrintable(error));
        // The count is reset to 0 on failure, even though every row had been inserted before the
        // rollback.
        QCOMPARE(rows, 0);
        QCOMPARE(fileHash(db), before);
        // No rollback journal is left behind next to the database.
        QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));

        // A file that is no SQLite database stays as it is too.
        const QString text = writeCsv(QStringLiteral("notadb.db"), "just text, no database\n");
        const QByteArray textHash = fileHash(text);
        QVERIFY(!importSqliteCsv(text, csv, QStringLiteral("T"), {"A"}, rows, error));
        QCOMPARE(fileHash(text), textHash);
    }

    // Inserts call SQLite directly where Qt's driver lets them, otherwise
    // they go through QSqlQuery: both give the same rows and error texts.
    void insertPaths_data()
    {
        // Each row picks one of the two insert paths for the whole test.
        QTest::addColumn<bool>("direct");
        QTest::newRow("direct") << true;
        QTest::newRow("QSqlQuery") << false;
    }

    void insertPaths()
    {
        QFETCH(bool, direct);
        // Switches the insert path for all later calls until it is set again.
        useDirectSqliteInsert(direct);
        // Restores the direct path when the test returns, including an early return from a failed
        // check, so later tests do not inherit the QSqlQuery path.
        const auto restore = qScopeGuard([] { useDirectSqliteInsert(true); });
        // The file name depends on direct, so each row starts with a database that does not exist
        // yet.
        const QString db = path(QStringLiteral("paths%1.db").arg(direct));
        QString error;
        QVERIFY(createSqliteDatabase(db, error));
        // The first record has a quoted name with a doubled quote and an empty Wert, and the
        // second has an empty quoted name. The requested order, Wert before Name, is the reverse
        // of the header.
        const QString csv = writeCsv(QStringLiteral("paths.csv"), "Name;Wert\n\"a\"\"b\";\n\"\";x\nQuitte;1\n");
        qint64 rows = 0;
        QVERIFY2(importSqliteCsv(db, csv, QStringLiteral("T"), {"Wert", "Name"}, rows, error), qPrintable(error));
        // Both paths must store empty fields as empty text, unescape the doubled quote, and number
        // rows from 1.
        QCOMPARE(sqliteRows(db, "SELECT id, Wert, typeof(Wert), Name, typeof(Name) FROM T"),
                 (Rows{{"1", "", "text", "a\"b", "text"}, {"2", "x", "text", "", "text"}, {"3", "1", "text", "Quitte", "text"}}));

        // A table the user constrained refuses a row during the reload.
        QVERIFY(runSqliteMaintenance(db, "CREATE TABLE C (id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT CHECK (Name <> 'Quitte'))", error));
        // Registered under a relative name; paths.csv lies next to the database, and the reload
        // finds it there, since it reaches the CHECK.
        QVERIFY(runSqliteMaintenance(db, "INSERT INTO CSV_DefTable VALUES ('paths.csv', 'C')", error));
        const QByteArray before = fileHash(db);
        // T reloads without trouble, and C then fails on the third row; the hash shows that T's
        // reload was rolled back as well.
        QVERIFY(!reloadSqliteCsv(labelSettings(db), QString(), rows, error));
        // On both paths the text ends in unableToFetch, because the refusal comes while the insert
        // is being stepped.
        QCOMPARE(error, QStringLiteral("CHECK constraint failed: Name <> 'Quitte' ") + unableToFetch());
        QCOMPARE(fileHash(db), before);
    }

    // The direct insert and the statement watch reach the connection behind
    // Qt's driver: a table made through that handle is the one Qt reads.
    void driverConnectionIsReachable()
    {
        // sqliteConnection must give null for a connection that is not open and for one that is
        // closed, and otherwise the handle Qt itself uses.
        const QString name = QStringLiteral("driver-handle");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            // The driver has no handle before open().
            QCOMPARE(sqliteConnection(db), nullptr); // not open yet
            const QString file = path(QStringLiteral("handle.db"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            sqlite3* handle = sqliteConnection(db);
            QVERIFY(handle);
            // Compared as canonical paths, since the temporary directory may be reached through a
            // symbolic link.
            QCOMPARE(QFileInfo(QString::fromUtf8(sqlite3_db_filename(handle, "main"))).canonicalFilePath(),
                     QFileInfo(file).canonicalFilePath());
            // A table created through the raw handle, outside Qt, must be visible to Qt's query on
            // the same connection.
            QCOMPARE(sqlite3_exec(handle, "CREATE TABLE direkt (a); INSERT INTO direkt VALUES (7)", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT a FROM direkt")) && query.next());
            QCOMPARE(query.value(0).toInt(), 7);
            // Ends the active statement before close, so the connection closes without a query
            // still running.
            query.finish();
            db.close();
            // After close the handle is gone, and the function reports null again.
            QCOMPARE(sqliteConnection(db), nullptr);
        }
        // Removed only after the block has destroyed the last QSqlDatabase copy of the connection.
        QSqlDatabase::removeDatabase(name);
        // A default-constructed, invalid QSqlDatabase also gives null.
        QCOMPARE(sqliteConnection(QSqlDatabase()), nullptr);
    }

    // The column checks of the insert itself, which the table definition
    // of an import would otherwise refuse first.
    void insertColumnChecks()
    {
        // An in-memory database suffices here, because only the refusals are checked, and they
        // come before any table is touched.
        const QString name = QStringLiteral("insert-checks");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            CsvTable csv;
            csv.header = {"Id", "Name"};
            csv.records = {{"1", "A"}};
            // The CSV header contains Id, yet iD is still refused as reserved. Duplicates are
            // found without regard to case, and the message names the second spelling.
            const struct { QStringList columns; QString error; } cases[] = {
                {{"Name", "iD"}, "Der Feldname „iD“ ist doppelt vorhanden oder reserviert."},
                {{"name", "NAME"}, "Der Feldname „NAME“ ist doppelt vorhanden oder reserviert."},
                {{"Name", "Menge"}, "Die CSV-Spalte „Menge“ fehlt."},
                {{}, "Bitte mindestens eine CSV-Spalte auswählen."},
            };
            for (const auto& c : cases) {
                QString error;
                QVERIFY(!insertCsvRows(db, csv, QStringLiteral("T"), c.columns, error));
                QCOMPARE(error, c.error);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Reload empties each registered table and fills it again from the current CSV, resolving
    // relative names and counting every row written.
    void reload()
    {
        QString csv;
        const QString db = seededDatabase(&csv);
        QString error;
        // A second table fed by a relative path and registered twice.
        const QString second = writeCsv(QStringLiteral("zwei.csv"), "Code\nA\nB\n");
        qint64 rows = 0;
        QVERIFY(importSqliteCsv(db, second, QStringLiteral("Zwei"), {"Code"}, rows, error));
        // A relative URL, resolved below against the label's directory.
        QVERIFY(runSqliteMaintenance(db, "UPDATE CSV_DefTable SET URL = 'zwei.csv' WHERE Tabelle = 'Zwei'", error));
        // A second registration for the same table, given as a file URL and spelled in lower case.
        QVERIFY(runSqliteMaintenance(db, "INSERT INTO CSV_DefTable VALUES ('" + QUrl::fromLocalFile(second).toString() + "', 'zwei')", error));

        // New contents with an extra column, which is ignored.
        writeCsv(QFileInfo(csv).fileName(), "Extra;Preis;Name\n1;9;Kirsche\n2;8;Pflaume\n3;;Quitte\n");
        // CRLF line endings and an upper-case header must still yield the column Code.
        writeCsv(QStringLiteral("zwei.csv"), "CODE\r\nC\r\n");

        // The label sits next to the database and names it relatively.
        const QString label = path(QStringLiteral("etikett.etk"));
        rows = -1;
        // The database is given by its bare file name and is found through the label's directory.
        QVERIFY2(reloadSqliteCsv(labelSettings(QFileInfo(db).fileName()), label, rows, error), qPrintable(error));
        QVERIFY(error.isEmpty());
        // The total counts 3 rows for Artikel and 1 for each of the two Zwei registrations.
        QCOMPARE(rows, 3 + 1 + 1);
        QCOMPARE(sqliteRows(db, "SELECT id, Name, Preis FROM Artikel ORDER BY id"),
                 (Rows{{"1", "Kirsche", "9"}, {"2", "Pflaume", "8"}, {"3", "Quitte", ""}}));
        // Registered twice: emptied and filled once per registration.
        QCOMPARE(sqliteRows(db, "SELECT id, Code FROM Zwei"), (Rows{{"1", "C"}}));

        // Numbering restarts at 1 on every reload.
        QVERIFY(reloadSqliteCsv(labelSettings(db), QString(), rows, error));
        // Ids 1 to 3 after a second reload show that the AUTOINCREMENT counter was reset, not
        // continued at 4.
        QCOMPARE(sqliteRows(db, "SELECT min(id), max(id) FROM Artikel"), (Rows{{"1", "3"}}));

        // Dropping takes both registrations along; the rest still reloads.
        QVERIFY2(dropSqliteTable(db, QStringLiteral("Zwei"), error), qPrintable(error));
        QCOMPARE(sqliteRows(db, "SELECT Tabelle FROM CSV_DefTable"), Rows{{"Artikel"}});
        QVERIFY(reloadSqliteCsv(labelSettings(db), QString(), rows, error));
        // Only Artikel is left, with its three rows.
        QCOMPARE(rows, 3);
    }

    // Each row changes the seeded database with setup SQL before reloading. The message must match
    // exactly, and the file must stay as it was.
    void reloadFailuresLeaveFileUnchanged_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("error");
        // verloren.csv has only a Name column, and Artikel also needs Preis.
        QTest::newRow("lost column")
            << QStringList{"UPDATE CSV_DefTable SET URL = 'verloren.csv'"} << "Die CSV-Spalte „Preis“ fehlt.";
        // A second registration for Artikel whose file is missing: the table has already been
        // refilled from the first registration when this one fails, and it must still be rolled
        // back.
        QTest::newRow("missing csv after a refilled table")
            << QStringList{"INSERT INTO CSV_DefTable VALUES ('fehlt.csv', 'Artikel')"}
            << QStringLiteral("CSV zu „Artikel“ konnte nicht gelesen werden. Datei konnte nicht gelesen werden. ") + noSuchFile();
        // The URL cannot be turned into a readable file; the expected message ends with the space
        // before an empty detail.
        QTest::newRow("unusable url")
            << QStringList{"UPDATE CSV_DefTable SET URL = 'file:fehlt.csv?x=1'"}
            << "CSV zu „Artikel“ konnte nicht gelesen werden. ";
        // pipe.csv is a FIFO, created by the test below; reading it would block, so it must be
        // refused at once.
        QTest::newRow("fifo is refused, not waited for")
            << QStringList{"UPDATE CSV_DefTable SET URL = 'pipe.csv'"}
            << "CSV zu „Artikel“ konnte nicht gelesen werden. Die Textdatei ist zu groß oder nicht lesbar.";
        // The registration remains after the table is gone.
        QTest::newRow("table dropped outside")
            << QStringList{"DROP TABLE Artikel"} << QStringLiteral("no such table: Artikel ") + unableToExecute();
        // Registered names are checked too, so the reload refuses a SQLite internal table.
        QTest::newRow("invalid table name")
            << QStringList{"INSERT INTO CSV_DefTable VALUES ('x.csv', 'sqlite_sequence')"}
            << "Ungültiger Tabellenname in CSV_DefTable.";
        QTest::newRow("no registrations")
            << QStringList{"DELETE FROM CSV_DefTable"} << "Für diese Datenbank sind keine CSV-Quellen hinterlegt.";
        // Without the bookkeeping table, the error is SQLite's own.
        QTest::newRow("no bookkeeping table")
            << QStringList{"DROP TABLE CSV_DefTable"} << QStringLiteral("no such table: CSV_DefTable ") + unableToExecute();
    }

    void reloadFailuresLeaveFileUnchanged()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, error);
        const QString db = seededDatabase();
        // Written before every row, because the lost-column row points the registration at it.
        writeCsv(QStringLiteral("verloren.csv"), "Name\nNeu\n");
        // The temporary directory outlives the rows, so the FIFO is made once; mkfifo would fail
        // on a path that already exists.
        if (!QFile::exists(path(QStringLiteral("pipe.csv"))))
            QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.csv"))).constData(), 0600), 0);
        // Setup runs through a separate connection, before the hash that serves as the reference
        // is taken.
        QVERIFY(sqliteExec(db, setup));
        const QByteArray before = fileHash(db);
        qint64 rows = 7;
        QString message;
        QVERIFY(!reloadSqliteCsv(labelSettings(db), QString(), rows, message));
        QCOMPARE(message, error);
        // Every failure after the database was opened resets the count to 0.
        QCOMPARE(rows, 0);
        QCOMPARE(fileHash(db), before);

        // A database that cannot be opened leaves the count alone.
        rows = 7;
        // A bare name with no label cannot be resolved to an existing file, so opening fails and
        // the count keeps its 7; the message is not checked here.
        QVERIFY(!reloadSqliteCsv(labelSettings(QStringLiteral("fehlt.db")), QString(), rows, message));
        QCOMPARE(rows, 7);
        // Any driver other than SQLite is refused before anything is opened.
        EtkDatabaseSettings server = labelSettings(QStringLiteral("artikel"));
        server.driver = QStringLiteral("PG");
        QVERIFY(!reloadSqliteCsv(server, QString(), rows, message));
        QCOMPARE(message, QStringLiteral("Die Tabellenverwaltung setzt eine SQLite-Datei voraus."));
        QCOMPARE(rows, 7);
    }

    // Drop refuses protected names without writing anything, tells a missing table from a view,
    // and removes the registrations of the dropped table.
    void drop()
    {
        const QString db = seededDatabase();
        QString error;
        const QString refused = QStringLiteral("Diese Tabelle kann nicht gelöscht werden.");
        // Protected names are refused regardless of case; the empty name gets the same message.
        for (const char* name : {"csv_deftable", "sqlite_sequence", ""}) {
            const QByteArray before = fileHash(db);
            QVERIFY(!dropSqliteTable(db, QString::fromLatin1(name), error));
            QCOMPARE(error, refused);
            QCOMPARE(fileHash(db), before);
        }
        // The view lets the refusal of views be checked, and it stays in the file for the final
        // drop.
        QVERIFY(runSqliteMaintenance(db, "CREATE VIEW Sicht AS SELECT Name FROM Artikel", error));
        const QByteArray before = fileHash(db);
        QVERIFY(!dropSqliteTable(db, QStringLiteral("Fehlt"), error));
        QCOMPARE(error, QStringLiteral("Die Tabelle „Fehlt“ gibt es in dieser Datenbank nicht."));
        // The lower-case "sicht" still finds the view Sicht, and the message repeats the name as
        // given.
        QVERIFY(!dropSqliteTable(db, QStringLiteral("sicht"), error));
        QCOMPARE(error, QStringLiteral("„sicht“ ist eine Sicht und keine Tabelle; Sichten werden hier nicht gelöscht."));
        QCOMPARE(fileHash(db), before);

        // Registered as "Artikel", dropped as "ARTIKEL": the registration goes.
        QVERIFY2(dropSqliteTable(db, QStringLiteral("ARTIKEL"), error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(sqliteRows(db, "SELECT count(*) FROM CSV_DefTable"), Rows{{"0"}});
        QCOMPARE(sqliteRows(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'Artikel'"), Rows{{"0"}});
    }

    // A free statement runs inside a transaction and changes nothing when it fails.
    void maintenance()
    {
        const QString db = seededDatabase();
        QString error;
        QByteArray before = fileHash(db);
        // Whitespace alone counts as no statement.
        QVERIFY(!runSqliteMaintenance(db, " \t\n", error));
        QCOMPARE(error, QStringLiteral("Bitte eine SQL-Anweisung eingeben."));
        // VACUUM cannot run inside the transaction every statement is wrapped in; SQLite reports
        // this while stepping, hence unableToFetch.
        QVERIFY(!runSqliteMaintenance(db, "VACUUM", error));
        QCOMPARE(error, QStringLiteral("cannot VACUUM from within a transaction ") + unableToFetch());
        QCOMPARE(fileHash(db), before);
        // An unknown column fails; only the unchanged file is checked, not the message.
        QVERIFY(!runSqliteMaintenance(db, "UPDATE Artikel SET Fehlt = 1", error));
        QCOMPARE(fileHash(db), before);

        // On success the message stays empty.
        QVERIFY(runSqliteMaintenance(db, "UPDATE Artikel SET Preis = '2' WHERE Name = 'Birne'", error));
        QVERIFY(error.isEmpty());
        QCOMPARE(sqliteRows(db, "SELECT Preis FROM Artikel WHERE Name = 'Birne'"), Rows{{"2"}});
    }

    // A script runs statement by statement as SQLite splits it (semicolons
    // in texts, comments and trigger bodies stay inside their statement),
    // all in one transaction: a failing statement is named and nothing stays.
    void maintenanceScripts_data()
    {
        // statements is the count the call reports on success. Statements that are refused or
        // skipped do not count toward it, but they do count toward the number a failure names.
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("statements");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Rows>("rows"); // SELECT a FROM log, or empty when the script failed

        // The trigger body holds two statements and a text containing a semicolon, yet SQLite
        // treats the whole CREATE TRIGGER as one statement.
        const QString trigger = QStringLiteral(
            "CREATE TABLE log (a TEXT);\n"
            "CREATE TRIGGER t AFTER UPDATE ON Artikel BEGIN\n"
            "  INSERT INTO log VALUES ('x;' || new.Name); INSERT INTO log VALUES ('y');\n"
            "END;\n");
        // Four statements run: CREATE TABLE, CREATE TRIGGER, UPDATE and INSERT. The comments and
        // the semicolons inside texts and comments add none. The UPDATE fires the trigger once,
        // for Apfel, which writes x;Apfel and y; the last INSERT writes z.
        QTest::newRow("trigger, texts and comments")
            << trigger + "-- Preise; neu\nUPDATE Artikel SET Preis = 'a;b' WHERE Name = 'Apfel'; /* ; */\n"
                         "INSERT INTO log VALUES ('z')"
            << 4 << QString() << Rows{{"x;Apfel"}, {"y"}, {"z"}};
        // The named statement is quoted without its leading spaces and with its semicolon, and the
        // whole script, the CREATE TABLE included, is undone.
        QTest::newRow("third fails")
            << "CREATE TABLE log (a TEXT); INSERT INTO log VALUES (1);\n  UPDATE Fehlt SET a = 1;\nINSERT INTO log VALUES (2);"
            << 3
            << QStringLiteral("Anweisung 3 („UPDATE Fehlt SET a = 1;“) ist fehlgeschlagen; das Skript hat nichts geändert. "
                              "no such table: Fehlt ") + unableToExecute()
            << Rows{};
        // The comment line before the INSERT is not part of the quoted statement. The UNIQUE
        // violation surfaces while the INSERT is stepped, so the text ends in unableToFetch.
        QTest::newRow("a row fails while running")
            << "CREATE TABLE log (a TEXT UNIQUE);\n-- doppelt\nINSERT INTO log VALUES ('1'), ('1');"
            << 2
            << QStringLiteral("Anweisung 2 („INSERT INTO log VALUES ('1'), ('1');“) ist fehlgeschlagen; das Skript hat nichts "
                              "geändert. UNIQUE constraint failed: log.a ") + unableToFetch()
            << Rows{};
        // An outer BEGIN (after PRAGMA lines only) and COMMIT mark the
        // script's one transaction; any other transaction statement is
        // refused, named by its place in the script.
        const QString refused = QStringLiteral("BEGIN, COMMIT und ROLLBACK sind hier nicht möglich: "
                                               "Das Skript läuft als eine Transaktion.");
        // Builds the full message for a refused transaction statement, named by its number and
        // text as in the other failures.
        const auto failed = [&](int number, const QString& statement) {
            return QStringLiteral("Anweisung %1 („%2“) ist fehlgeschlagen; das Skript hat nichts geändert. ")
                       .arg(number)
                       .arg(statement)
                + refused;
        };
        QTest::newRow("outer transaction")
            << "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE log (a TEXT);\n"
               "INSERT INTO log VALUES ('1');\nEND; -- fertig\n"
            << 3 << QString() << Rows{{"1"}};
        // An outer transaction with nothing inside is treated like an empty script.
        QTest::newRow("outer transaction, nothing in it") << "BEGIN; COMMIT;" << 0
                                                           << "Bitte eine SQL-Anweisung eingeben." << Rows{};
        // A lone BEGIN with no matching end gets the bare refusal, without a statement number.
        QTest::newRow("lone BEGIN") << "BEGIN IMMEDIATE" << 0 << refused << Rows{};
        // A BEGIN without a closing COMMIT is not an outer transaction, so BEGIN itself, statement
        // 1, is named.
        QTest::newRow("BEGIN without COMMIT")
            << "BEGIN; CREATE TABLE log (a TEXT);" << 1 << failed(1, "BEGIN;") << Rows{};
        QTest::newRow("statement before BEGIN")
            << "CREATE TABLE log (a TEXT); BEGIN; INSERT INTO log VALUES (1); COMMIT;" << 2
            << failed(2, "BEGIN;") << Rows{};
        // With a statement after the COMMIT, the pair is not outer, so the COMMIT, statement 3, is
        // named.
        QTest::newRow("statement after COMMIT")
            << "BEGIN;\nCREATE TABLE log (a TEXT);\nCOMMIT;\nINSERT INTO log VALUES (1);" << 1
            << failed(3, "COMMIT;") << Rows{};
        // Only the first BEGIN can be outer; the second one is named.
        QTest::newRow("nested BEGIN")
            << "BEGIN;\nBEGIN;\nCREATE TABLE log (a TEXT);\nCOMMIT;\nCOMMIT;" << 1 << failed(2, "BEGIN;")
            << Rows{};
        // ROLLBACK never closes the outer transaction, so it is refused as statement 3.
        QTest::newRow("ROLLBACK at the end")
            << "BEGIN;\nCREATE TABLE log (a TEXT);\nROLLBACK; -- due to errors" << 1
            << failed(3, "ROLLBACK;") << Rows{};
        // SAVEPOINT and RELEASE are not among the refused statements; with CREATE and INSERT they
        // make 4 counted statements.
        QTest::newRow("SAVEPOINT inside stays allowed")
            << "BEGIN;\nCREATE TABLE log (a TEXT);\nSAVEPOINT s;\nINSERT INTO log VALUES ('2');\nRELEASE s;\nCOMMIT;"
            << 4 << QString() << Rows{{"2"}};
        // Semicolons inside comments do not make statements.
        QTest::newRow("comments only") << "-- nichts;\n/* ; */" << 0 << "Bitte eine SQL-Anweisung eingeben." << Rows{};
    }
    // A table moved with sqlite3's .dump: the script sqlite3 writes (its
    // PRAGMA line, BEGIN TRANSACTION … COMMIT, the AUTOINCREMENT counter, a
    // table filled before the one its rows refer to) runs into a database
    // of ours as one transaction; run again it fails and changes nothing.
    void sqlite3Dump()
    {
        // Needs the sqlite3 command-line program on the PATH.
        const QString source = path(QStringLiteral("quelle.db"));
        // Runs sqlite3 with input on standard input. A failure or a run over 30 seconds stops the
        // whole test program with sqlite3's error output.
        const auto sqlite3 = [](const QStringList& arguments, const QByteArray& input) {
            QProcess process;
            process.start(QStringLiteral("sqlite3"), arguments);
            process.write(input);
            process.closeWriteChannel();
            if (!process.waitForFinished(30000) || process.exitCode() != 0)
                qFatal("sqlite3: %s", process.readAllStandardError().constData());
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        // Posten refers to Artikel, which is created after it. Names hold a semicolon, quotes, an
        // apostrophe and a line break, and there is a BLOB. Deleting row c leaves Posten's
        // AUTOINCREMENT counter at 3 while the highest id is 2, so copying the counter can be
        // checked.
        sqlite3({source}, "CREATE TABLE Posten (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "Artikel INTEGER REFERENCES Artikel(id), Text TEXT);\n"
                          "CREATE TABLE Artikel (id INTEGER PRIMARY KEY, Name TEXT, Bild BLOB);\n"
                          "INSERT INTO Artikel VALUES (1, 'Brot; \"hell\"', x'00ff'), (2, 'It''s\nzweizeilig', NULL);\n"
                          "INSERT INTO Posten (Artikel, Text) VALUES (1, 'a'), (2, 'b'), (2, 'c');\n"
                          "DELETE FROM Posten WHERE Text = 'c';\n");
        // Empty input: the .dump argument alone makes sqlite3 write the whole database as SQL.
        const QString dump = sqlite3({source, QStringLiteral(".dump")}, {});
        QVERIFY2(dump.startsWith(QStringLiteral("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n"))
                     && dump.endsWith(QStringLiteral("COMMIT;\n")),
                 qPrintable(dump));

        const QString db = path(QStringLiteral("ziel.db"));
        QString error;
        // The target is one of ours, so it also holds CSV_DefTable, which the dump does not touch.
        QVERIFY(createSqliteDatabase(db, error));
        int count = 0;
        QVERIFY2(runSqliteMaintenance(db, dump, error, &count), qPrintable(error));
        // Every statement in the dump ends in one semicolon. Take away BEGIN and COMMIT, which are
        // not run, and the semicolon inside 'Brot; "hell"'.
        QCOMPARE(count, dump.count(u';') - 3); // BEGIN and COMMIT not run; one ';' lies in a text
        // The rows, the BLOB as hex, and the sequence counter of Posten (3, not 2) must all match
        // the source.
        for (const char* query : {"SELECT id, Artikel, Text FROM Posten ORDER BY id",
                                  "SELECT id, Name, hex(Bild) FROM Artikel ORDER BY id",
                                  "SELECT name, seq FROM sqlite_sequence WHERE name = 'Posten'"})
            QCOMPARE(sqliteRows(db, QString::fromLatin1(query)), sqliteRows(source, QString::fromLatin1(query)));
        QCOMPARE(sqliteRows(db, "SELECT count(*) FROM Artikel"), Rows{{"2"}});
        QCOMPARE(sqliteRows(db, "SELECT count(*) FROM Posten"), Rows{{"2"}});

        const QByteArray before = fileHash(db);
        QVERIFY(!runSqliteMaintenance(db, dump, error));
        QVERIFY2(error.startsWith(QStringLiteral("Anweisung 3 („CREATE TABLE Posten")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("table Posten already exists")), qPrintable(error));
        QCOMPARE(fileHash(db), before);
    }

    // A long script is handed to SQLite once: each statement is prepared in
    // place, never from a copy of the rest of the script, so the work grows
    // with the script's length and not with its square. The largest block
    // SQLite allocates while running it stays far below the script's size.
    // A NUL ends the script for SQLite; what follows it is refused, not
    // dropped or looped over.
    void longScriptPreparedInPlace()
    {
        // The script is over 2 MB, so a copy of its rest for each statement would show up both as
        // work and as large allocations.
        const QString db = path(QStringLiteral("skript.db"));
        QString error;
        QVERIFY(createSqliteDatabase(db, error));
        // With 1000 characters per row, the text totals are easy to check.
        const QString filler(1000, u'x');
        QString script = QStringLiteral("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE t (n INTEGER, s TEXT);\n");
        constexpr int rows = 2000;
        for (int i = 1; i <= rows; ++i)
            script += QStringLiteral("INSERT INTO t VALUES(%1,'%2');\n").arg(i).arg(filler);
        script += QStringLiteral("COMMIT;\n");
        const qint64 scriptBytes = script.toUtf8().size();
        // Each of the 2000 INSERT lines has more than 1000 bytes.
        QVERIFY(scriptBytes > 2000000);

        sqlite3_int64 current = 0;
        sqlite3_int64 largest = 0;
        // The last argument 1 resets SQLite's record of the largest single allocation, so the
        // value read afterwards covers only this run.
        QCOMPARE(sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 1), SQLITE_OK);
        int count = 0;
        QVERIFY2(runSqliteMaintenance(db, script, error, &count), qPrintable(error));
        // This time the argument 0 reads the record without resetting it.
        QCOMPARE(sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 0), SQLITE_OK);
        QCOMPARE(count, rows + 2);
        // sum(n) is 2000·2001/2 = 2001000, and each of the 2000 texts holds 1000 characters,
        // making 2000000.
        QCOMPARE(sqliteRows(db, "SELECT count(*), sum(n), sum(length(s)) FROM t"),
                 (Rows{{"2000", "2001000", "2000000"}}));
        // A quarter of the script is about 0.5 MB, so no allocation came near the script's size.
        QVERIFY2(largest > 0 && largest < scriptBytes / 4,
                 qPrintable(QStringLiteral("largest SQLite allocation %1 bytes").arg(largest)));

        const QByteArray before = fileHash(db);
        // A NUL in the middle refuses the whole script: not even the DELETE before it runs, as the
        // unchanged hash shows.
        QVERIFY(!runSqliteMaintenance(db, QStringLiteral("DELETE FROM t;") + QChar(0) + QStringLiteral("DROP TABLE t;"),
                                      error));
        QCOMPARE(error, QStringLiteral("Die SQL-Anweisung enthält ein ungültiges Nullzeichen."));
        QCOMPARE(fileHash(db), before);
    }

    // A cancel, asked before each statement, every few thousand steps
    // inside one and once more before the commit, rolls the whole script
    // back, wherever it comes. `yesAt` is the call of the cancel that first
    // says yes (0: never): past the calls between the three statements it
    // can only come from inside the long one, or from the last chance
    // before the commit.
    void cancelledScriptChangesNothing_data()
    {
        // The cancel is asked once before each statement and once before the commit, so for three
        // statements these are calls 1 to 3 and 4.
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("yesAt");
        QTest::addColumn<bool>("ran");
        const QString shortScript = QStringLiteral(
            "CREATE TABLE log (a TEXT); INSERT INTO log VALUES ('1'); UPDATE Artikel SET Preis = '9';");
        // Counting ten million rows asks the cancel a thousand times and more.
        const QString longLast = QStringLiteral(
            "CREATE TABLE log (a TEXT); INSERT INTO log VALUES ('1');\n"
            "SELECT count(*) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
            "WHERE x < 10000000) SELECT x FROM n);");
        // Call 1 comes before the CREATE TABLE.
        QTest::newRow("before the first statement") << shortScript << 1 << false;
        // Call 3 comes before the UPDATE, after two statements have already run.
        QTest::newRow("between statements") << shortScript << 3 << false;
        // Call 4 is the last chance before the commit.
        QTest::newRow("after the last statement") << shortScript << 4 << false;
        // Calls 1 to 3 come before the three statements, so call 10 can only come while the long
        // SELECT is running.
        QTest::newRow("inside a statement") << longLast << 10 << false;
        // asked starts at 0 and is raised before each comparison, so it never equals 0.
        QTest::newRow("never") << shortScript << 0 << true;
    }
    // Each row runs a script on a fresh seeded database, with a cancel that says yes on a chosen
    // call.
    void cancelledScriptChangesNothing()
    {
        QFETCH(QString, script);
        QFETCH(int, yesAt);
        QFETCH(bool, ran);
        const QString db = seededDatabase();
        const QByteArray before = fileHash(db);
        int asked = 0;
        // Counts the calls and says yes on exactly one of them.
        const std::function<bool()> cancel = [&] { return ++asked == yesAt; };
        QString error;
        int count = -1;
        QCOMPARE(runSqliteMaintenance(db, script, error, &count, cancel), ran);
        if (ran) {
            QVERIFY(error.isEmpty());
            // The count covers all three statements when nothing cancels.
            QCOMPARE(count, 3);
            QCOMPARE(sqliteRows(db, "SELECT a FROM log"), Rows{{"1"}});
        } else {
            // No call follows the one that said yes.
            QCOMPARE(asked, yesAt);
            QCOMPARE(error, QStringLiteral("Das Skript wurde abgebrochen und hat nichts geändert."));
            // On failure the count is left as it was, so -1 shows it was not written.
            QCOMPARE(count, -1);
            QCOMPARE(fileHash(db), before);
        }
    }

    // Each row runs one script on a fresh seeded database: on success the count and the rows of
    // log are checked, on failure the untouched count and the unchanged file.
    void maintenanceScripts()
    {
        QFETCH(QString, script);
        QFETCH(int, statements);
        QFETCH(QString, error);
        QFETCH(Rows, rows);
        const QString db = seededDatabase();
        const QByteArray before = fileHash(db);
        QString message;
        int count = -1;
        const bool ok = runSqliteMaintenance(db, script, message, &count);
        QCOMPARE(message, error);
        // An empty expected message means the row expects success.
        QCOMPARE(ok, error.isEmpty());
        if (ok) {
            QCOMPARE(count, statements);
            // In rowid order the log rows appear as they were inserted, trigger rows included.
            QCOMPARE(sqliteRows(db, "SELECT a FROM log ORDER BY rowid"), rows);
        } else {
            // A failing script leaves the count as it was.
            QCOMPARE(count, -1);
            QCOMPARE(fileHash(db), before);
        }
    }
};

MARVOLECT_TEST_MAIN(SqliteLabelTest)
#include "tst_sqlitelabel.moc"

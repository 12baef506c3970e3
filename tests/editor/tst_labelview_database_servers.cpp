// The label's connection to real servers: the password prompt and a typed
// password that never shows in the settings map or the status (PostgreSQL),
// a table's default query of the MySQL kind (MariaDB), its moments and
// decimals in the preview and the record list, and an ODBC data source.

#include "../values/database_server_fixtures.h"
#include "database_fixtures.h"

#include "language/Translation.h"

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// The same three rows go into both PostgreSQL databases and into MariaDB. The third name is NULL,
// which later shows up as an empty string in the record values.
const QStringList tableSetup = {
    QStringLiteral("CREATE TABLE artikel (nr INTEGER PRIMARY KEY, name TEXT)"),
    QStringLiteral("INSERT INTO artikel VALUES (1, 'Schraube'), (2, 'Mutter'), (3, NULL)"),
};

} // namespace

// The servers start once in initTestCase and stop in cleanupTestCase. Qt Test runs the slots in
// declaration order, and savedProfileConnects depends on running before any slot has given this
// process the password.
class TestLabelViewDatabaseServers : public QObject
{
    Q_OBJECT

    PostgresServer postgres;
    MariaDbServer mariadb;
    OdbcSetup odbc;
    QTemporaryDir folder;

    // The password is added only on request, so callers can also test the path without a password.
    QVariantMap postgresOptions(bool withPassword) const
    {
        QVariantMap options{{"driver", "PG"}, {"server", "127.0.0.1"}, {"port", postgres.port},
                            {"user", postgres.user}};
        if (withPassword)
            options.insert(QStringLiteral("password"), postgres.password);
        return options;
    }

    // A label of the text "name" whose stored connection names the PostgreSQL server.
    EtkDocument postgresLabel(const QString& database) const
    {
        // The stored connection is active but holds no password, so loading it first needs one to
        // be typed.
        EtkDocument document = withObjects({numbered(fieldText(QStringLiteral("name"), QStringLiteral("x"), 5), 1)});
        EtkDatabaseSettings& d = document.database;
        d.active = true;
        d.driver = QStringLiteral("PG");
        d.server = QStringLiteral("127.0.0.1");
        d.port = postgres.port;
        d.user = postgres.user;
        // For PG, fileName holds the database name.
        d.fileName = database;
        d.query = QStringLiteral("SELECT nr, name FROM artikel ORDER BY nr");
        return document;
    }

private slots:
    void initTestCase()
    {
        applyProgramLanguage(QStringLiteral("de"));
        withoutPrinters();
        QString error;
        // Each start fills error on failure, and QVERIFY2 prints it.
        QVERIFY2(odbc.start({}, error), qPrintable(error));
        QVERIFY2(postgres.start(error), qPrintable(error));
        // Two databases are created so that passwordPrompt can use lager while the other slots use
        // etiketten.
        QVERIFY2(postgres.execute({QStringLiteral("CREATE DATABASE etiketten"), QStringLiteral("CREATE DATABASE lager")},
                                  error),
                 qPrintable(error));
        for (const char* database : {"etiketten", "lager"}) {
            // Each database gets its table through its own QPSQL connection, using the server's
            // host, port and credentials.
            QVERIFY2(executeOn(
                         QStringLiteral("QPSQL"),
                         [&](QSqlDatabase& db) {
                             db.setHostName(QStringLiteral("127.0.0.1"));
                             db.setPort(postgres.port);
                             db.setDatabaseName(QLatin1String(database));
                         },
                         postgres.user, postgres.password, tableSetup, error),
                     qPrintable(error));
        }
        QVERIFY2(mariadb.start(error), qPrintable(error));
        QVERIFY2(mariadb.execute(tableSetup, error, true), qPrintable(error));
        QVERIFY(folder.isValid());
        // A two-row SQLite file becomes the ODBC data source named Etiketten.
        const QString sqlite = sqliteFromCsv(folder, QStringLiteral("odbc.db"), QStringLiteral("artikel"),
                                             "nr;name\n1;Schraube\n2;Mutter\n");
        QVERIFY(!sqlite.isEmpty());
        QVERIFY2(odbc.addSqliteSource(QStringLiteral("Etiketten"), sqlite, error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        // Only the two servers are stopped here.
        postgres.stop();
        mariadb.stop();
    }

    // First, while this process has never been given the password: a saved
    // profile connects without retyping, and only to its own server.
    void savedProfileConnects()
    {
        auto saving = viewWith(page());
        QVariantMap profile = postgresOptions(true);
        profile.insert(QStringLiteral("fileName"), QStringLiteral("etiketten"));
        // An error status is set beforehand, so a successful save must replace both the message
        // and the error flag.
        saving->setStatus(QStringLiteral("Anmeldung fehlgeschlagen"), true);
        QVERIFY(saving->saveDatabaseProfile(QStringLiteral("Server"), profile));
        QCOMPARE(saving->status(), QStringLiteral("Verbindungsprofil gespeichert."));
        QVERIFY(!saving->error());
        // The saved profile holds no password.
        QVERIFY(!saving->databaseProfiles().value("Server").toMap().contains("password"));

        auto view = viewWith(page());
        QVariantMap options = postgresOptions(false);
        // The options carry no password but name the profile, and the profile supplies the
        // password for its own server.
        options.insert(QStringLiteral("profile"), QStringLiteral("Server"));
        const QVariantMap rows = view->previewDatabase(QStringLiteral("etiketten"),
                                                       QStringLiteral("SELECT name FROM artikel ORDER BY nr"), options);
        QVERIFY2(!rows.contains("error"), qPrintable(rows.value("error").toString()));
        QCOMPARE(rows.value("rows").toList().size(), 3);

        // With a different server name the profile's password is not used, so PostgreSQL reports
        // that no password was supplied.
        options.insert(QStringLiteral("server"), QStringLiteral("localhost"));
        const QVariantMap other = view->previewDatabase(QStringLiteral("etiketten"), QStringLiteral("SELECT 1"), options);
        QVERIFY2(other.value("error").toString().contains(QStringLiteral("no password supplied")),
                 qPrintable(other.value("error").toString()));
    }

    void passwordPrompt()
    {
        auto view = viewWith(postgresLabel(QStringLiteral("lager")));
        QVERIFY(view->databaseNeedsPassword());
        // Loading without a password fails, and the status does not reveal the real password.
        QVERIFY(!view->loadDatabaseRecords());
        QVERIFY(view->error());
        QVERIFY(!view->status().contains(postgres.password));
        // A wrong password is refused at once and never kept.
        const QString wrong = QStringLiteral("falsch-%1").arg(postgres.password);
        QVERIFY(!view->setDatabasePassword(wrong));
        QVERIFY(view->error());
        QVERIFY(!view->status().contains(wrong));
        QVERIFY(view->databaseNeedsPassword());
        QVERIFY(view->setDatabasePassword(postgres.password));
        QVERIFY(!view->databaseNeedsPassword());
        // The success replaces the failed login's message.
        QVERIFY(!view->error());
        QVERIFY2(view->loadDatabaseRecords(false), qPrintable(view->status()));
        QCOMPARE(view->status(), QStringLiteral("3 Datenbanksätze geladen."));
        QVERIFY(!view->error());
        QCOMPARE(view->databaseRecordCount(), 3);
        // Record 3's name is NULL, which comes back as an empty string.
        QCOMPARE(view->databaseRecordValues(3, {"nr", "name"}), (QStringList{"3", ""}));
        // Neither the typed password nor the load adds an undo step.
        QCOMPARE(view->undoCount(), 0);
    }

    void typedPasswordStaysInside()
    {
        auto view = viewWith(page());
        QVariantMap wrong = postgresOptions(false);
        wrong.insert(QStringLiteral("password"), QStringLiteral("falsch-%1").arg(postgres.password));
        QVERIFY(!view->configureDatabase(QStringLiteral("etiketten"), QStringLiteral("SELECT * FROM artikel"), true, wrong));
        QVERIFY(!view->status().contains(QStringLiteral("falsch-")));

        // A preview with the right password works without configuring the connection.
        const QVariantMap trial = view->previewDatabase(QStringLiteral("etiketten"),
                                                        QStringLiteral("SELECT name FROM artikel ORDER BY nr"),
                                                        postgresOptions(true));
        QVERIFY2(!trial.contains("error"), qPrintable(trial.value("error").toString()));
        QCOMPARE(trial.value("rows").toList().size(), 3);

        QVERIFY2(view->configureDatabase(QStringLiteral("etiketten"), QStringLiteral("SELECT * FROM artikel ORDER BY nr"),
                                         true, postgresOptions(true)),
                 qPrintable(view->status()));
        QCOMPARE(view->status(), QStringLiteral("3 Datenbanksätze geladen."));
        QCOMPARE(view->databaseRecord(), 1);
        // The password given to configureDatabase is remembered, so no prompt follows.
        QVERIFY(!view->databaseNeedsPassword());
        const QVariantMap settings = view->databaseSettings();
        QVERIFY(!settings.contains(QStringLiteral("password")));
        for (const QVariant& value : settings)
            QVERIFY(!value.toString().contains(postgres.password));
        QCOMPARE(settings.value("driver").toString(), QStringLiteral("PG"));
        QCOMPARE(settings.value("port").toInt(), postgres.port);
    }

    void mariadbTableQuery()
    {
        auto view = viewWith(page());
        // The MySQL kind quotes table names with backticks.
        const QString query = view->databaseQueryForTable(QStringLiteral("artikel"), QStringLiteral("MySQL"));
        QCOMPARE(query, QStringLiteral("SELECT * FROM `artikel`"));
        QVERIFY2(view->configureDatabase(mariadb.database, query, true,
                                         {{"driver", "MySQL"}, {"server", "127.0.0.1"}, {"port", mariadb.port},
                                          {"user", mariadb.user}, {"password", mariadb.password}}),
                 qPrintable(view->status()));
        QCOMPARE(view->databaseColumns(), (QStringList{"nr", "name"}));
        QCOMPARE(view->databaseRecordCount(), 3);
        // Sorted by name, the NULL of record 3 comes first, then Mutter (2), then Schraube (1).
        QCOMPARE(view->databaseRecordOrder(QStringLiteral("name")), (QVariantList{3, 2, 1}));
    }

    // The query preview and the record list show a server's moment and
    // decimal as the server does, without a zone the column does not hold.
    void serverValuesInPreviewAndRecords()
    {
        auto view = viewWith(page());
        const QVariantMap options{{"driver", "MySQL"}, {"server", "127.0.0.1"}, {"port", mariadb.port},
                                  {"user", mariadb.user}, {"password", mariadb.password}};
        // Every row carries the same cast moment and decimal.
        const QString query = QStringLiteral("SELECT nr, CAST('2024-02-29 13:45:00' AS DATETIME) AS stempel, "
                                             "CAST(1.5 AS DECIMAL(10,2)) AS preis FROM artikel ORDER BY nr");
        const QVariantMap preview = view->previewDatabase(mariadb.database, query, options);
        QVERIFY2(!preview.contains("error"), qPrintable(preview.value("error").toString()));
        // The decimal keeps its two places as 1.50, and the moment shows no zone.
        QCOMPARE(preview.value("rows").toList().first().toStringList(),
                 (QStringList{"1", "2024-02-29 13:45:00", "1.50"}));
        QVERIFY2(view->configureDatabase(mariadb.database, query, true, options), qPrintable(view->status()));
        // The record list gives the same text as the preview.
        QCOMPARE(view->databaseRecordValues(2, {"stempel", "preis"}), (QStringList{"2024-02-29 13:45:00", "1.50"}));
    }

    void odbcDataSource()
    {
        auto view = viewWith(page());
        // For ODBC, the file name is the data source name, and no server or user is needed.
        QVERIFY2(view->configureDatabase(QStringLiteral("Etiketten"), QStringLiteral("SELECT nr, name FROM artikel"), true,
                                         {{"driver", "ODBC"}}),
                 qPrintable(view->status()));
        // The ODBC source reads the two-row SQLite file.
        QCOMPARE(view->databaseRecordCount(), 2);
        QCOMPARE(view->databaseRecordValues(2, {"name"}), QStringList{"Mutter"});
        QVERIFY(!view->databaseNeedsPassword());
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewDatabaseServers)
#include "tst_labelview_database_servers.moc"

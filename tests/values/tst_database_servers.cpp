// Label queries on server databases: PostgreSQL and MariaDB servers
// started by the test and an ODBC data source (unixODBC with the SQLite
// ODBC driver) read the same rows; numbers, dates and times as each server
// holds them; logins, remembered passwords, the read-only session and
// the ODBC connection attributes that outside text must not add.

#include "database_server_fixtures.h"
#include "language/Translation.h"
#include "testmain.h"
#include "values/LabelDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Four articles; the doubled quote in row 2 stores the name Mutter 'M6' with its menge left NULL.
// Row 4 has menge 1, so labelQuery skips it and every label read expects three rows.
const QStringList tableSetup = {
    QStringLiteral("CREATE TABLE artikel (nr INTEGER PRIMARY KEY, name TEXT, menge INTEGER)"),
    QStringLiteral("INSERT INTO artikel VALUES (1, 'Schraube', 40), (2, 'Mutter ''M6''', NULL), "
                   "(3, 'Dübel', 7), (4, 'Haken', 1)"),
};

// Prices of two decimal places; SQLite keeps them as text.
QStringList priceSetup(const QString& type)
{
    // The type fills %1, so each server gets its own exact type while the rows stay the same. The
    // values are quoted text so that every server parses the same digits. 12345678.05 has ten
    // digits, which is the most that numeric(10,2) and decimal(10,2) can hold.
    return {QStringLiteral("CREATE TABLE preise (nr INTEGER PRIMARY KEY, preis %1)").arg(type),
            QStringLiteral("INSERT INTO preise VALUES (1, '1.00'), (2, '0.10'), (3, '99.90'), "
                           "(4, '12345678.05')")};
}

// One row of numbers, dates and times in the server's own types; the last
// column holds a moment with an offset where the server keeps one.
QStringList valueSetup(const QStringList& types, const QString& zone)
{
    // types must hold five entries, for betrag, kommazahl, stempel, genau and zone in that order;
    // at() on a shorter list is out of range. zone is inserted as text, so the caller writes it in
    // the form its column type accepts.
    return {QStringLiteral("CREATE TABLE werte (nr INTEGER, betrag %1, kommazahl %2, tag DATE, zeit TIME, "
                           "stempel %3, genau %4, zone %5)")
                .arg(types.at(0), types.at(1), types.at(2), types.at(3), types.at(4)),
            QStringLiteral("INSERT INTO werte VALUES (-7, -3.75, 2.5, '2024-02-29', '13:45:00', '2024-02-29 13:45:00', "
                           "'2024-02-29 13:45:00.250', '%1')")
                .arg(zone)};
}

// With menge 40, NULL, 7 and 1, the filter keeps rows 1, 2 and 3: 40 and 7 are above 1, and row 2
// passes through IS NULL. ORDER BY gives the same row order on every server.
const QString labelQuery = QStringLiteral("SELECT nr, name, menge FROM artikel WHERE menge > 1 OR menge IS NULL "
                                          "ORDER BY nr");

// Rows as comparable text: values, with NULL kept apart from empty text.
QStringList rowTexts(const QList<DatabaseRow>& rows)
{
    // Each row becomes one string of key=value cells joined by |. The expected strings list cells
    // in key order (menge, name, nr), not in the query's column order, so they depend on the order
    // this iteration yields.
    QStringList texts;
    for (const DatabaseRow& row : rows) {
        QStringList cells;
        for (auto it = row.begin(); it != row.end(); ++it)
            cells.append(it.key() + u'=' + (it.value().isNull() ? QStringLiteral("<null>") : it.value().toString()));
        texts.append(cells.join(u'|'));
    }
    return texts;
}

} // namespace

// The servers, the ODBC setup and the SQLite folder are members, so they live from initTestCase
// until the test object is destroyed and every test slot shares them.
class TestDatabaseServers : public QObject
{
    Q_OBJECT

    PostgresServer postgres;
    MariaDbServer mariadb;
    OdbcSetup odbc;
    // Holds the SQLite file behind the Etiketten data source; the file must outlive all ODBC
    // reads.
    QTemporaryDir folder;

    // Connects to the started PostgreSQL server on loopback, using its port and credentials, with
    // driver key "PG" and database "postgres". The label query is preset, and tests change query,
    // password or server on the returned copy.
    EtkDatabaseSettings postgresSettings() const
    {
        EtkDatabaseSettings settings;
        settings.active = true;
        settings.driver = QStringLiteral("PG");
        settings.server = QStringLiteral("127.0.0.1");
        settings.port = postgres.port;
        settings.fileName = QStringLiteral("postgres");
        settings.user = postgres.user;
        settings.password = postgres.password;
        settings.query = labelQuery;
        return settings;
    }

    // The same shape as postgresSettings, but with driver "QMYSQL" and the database that the
    // MariaDB fixture created.
    EtkDatabaseSettings mariadbSettings() const
    {
        EtkDatabaseSettings settings;
        settings.active = true;
        settings.driver = QStringLiteral("QMYSQL");
        settings.server = QStringLiteral("127.0.0.1");
        settings.port = mariadb.port;
        settings.fileName = mariadb.database;
        settings.user = mariadb.user;
        settings.password = mariadb.password;
        settings.query = labelQuery;
        return settings;
    }

    // Sets no server, user or password; fileName is the data source name that initTestCase
    // registers with addSqliteSource, so the two strings must match.
    static EtkDatabaseSettings odbcSettings()
    {
        EtkDatabaseSettings settings;
        settings.active = true;
        settings.driver = QStringLiteral("ODBC");
        settings.fileName = QStringLiteral("Etiketten");
        settings.query = labelQuery;
        return settings;
    }

private slots:
    // The German locale is set first because the bound number texts later expect a decimal comma
    // ("-3,75"). The ODBC driver names passed here are the ones odbcDriverChoiceFromInstalledList
    // later expects to find installed.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QString error;
        QVERIFY2(odbc.start({QStringLiteral("SQL Anywhere 16"), QStringLiteral("SQL Anywhere 17"),
                             QStringLiteral("Advantage 11.1")},
                            error),
                 qPrintable(error));
        QVERIFY2(postgres.start(error), qPrintable(error));
        // Besides the shared tables, this adds objects used by single tests: sequence zaehler for
        // the read-only check, schema lager with the quoted table be"stand for table names, and
        // role Geheim-42 (password 'anders') for the login whose user name equals the password.
        QVERIFY2(postgres.execute(tableSetup + priceSetup(QStringLiteral("numeric(10,2)"))
                                      + valueSetup({QStringLiteral("numeric(10,2)"), QStringLiteral("double precision"),
                                                    QStringLiteral("timestamp"), QStringLiteral("timestamp(3)"),
                                                    QStringLiteral("timestamptz")},
                                                   QStringLiteral("2024-02-29 13:45:00+01:00"))
                                      + QStringList{QStringLiteral("CREATE SEQUENCE zaehler"),
                                                           QStringLiteral("CREATE SCHEMA lager"),
                                                           QStringLiteral("CREATE TABLE lager.\"be\"\"stand\" (x INTEGER)"),
                                                           QStringLiteral("INSERT INTO lager.\"be\"\"stand\" VALUES (5)"),
                                                           QStringLiteral("CREATE ROLE \"Geheim-42\" LOGIN PASSWORD 'anders'")},
                                  error),
                 qPrintable(error));

        QVERIFY2(mariadb.start(error), qPrintable(error));
        // The function schreibe inserts a row, so calling it through SELECT must fail in a
        // read-only session. The later COUNT(*) of 4 confirms that its row 9 was never added.
        QVERIFY2(mariadb.execute(tableSetup + priceSetup(QStringLiteral("decimal(10,2)"))
                                     + valueSetup({QStringLiteral("decimal(10,2)"), QStringLiteral("double"),
                                                   QStringLiteral("datetime"), QStringLiteral("datetime(3)"),
                                                   QStringLiteral("timestamp")},
                                                  QStringLiteral("2024-02-29 13:45:00"))
                                     + QStringList{QStringLiteral(
                                     "CREATE FUNCTION schreibe() RETURNS INT MODIFIES SQL DATA "
                                     "BEGIN INSERT INTO artikel VALUES (9, 'neu', 9); RETURN 1; END")},
                                 error, true),
                 qPrintable(error));

        // The same table in a SQLite file behind an ODBC data source.
        QVERIFY(folder.isValid());
        // The SQLite werte table holds only kommazahl and nr, in a different column order, because
        // the ODBC test reads just those two columns by name.
        const QString sqlitePath = folder.filePath(QStringLiteral("etiketten.db"));
        {
            // A named connection, "setup", is used so the default connection stays untouched. The
            // inner block destroys db and query before removeDatabase, because Qt warns about
            // removing a connection that is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(sqlitePath);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // The prices use TEXT here, so SQLite keeps '1.00' exactly as written instead of
            // turning it into a real number.
            for (const QString& statement : tableSetup + priceSetup(QStringLiteral("TEXT"))
                     + QStringList{QStringLiteral("CREATE TABLE werte (kommazahl REAL, nr INTEGER)"),
                                   QStringLiteral("INSERT INTO werte VALUES (2.5, -7)")})
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            db.close();
        }
        // Removing "setup" is needed because sameQueryReadsSameRowsEverywhere expects no
        // connection names at all.
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        QVERIFY2(odbc.addSqliteSource(QStringLiteral("Etiketten"), sqlitePath, error), qPrintable(error));
    }

    // Only the two server fixtures are stopped here; the ODBC setup and the folder are left to
    // their destructors.
    void cleanupTestCase()
    {
        postgres.stop();
        mariadb.stop();
    }

    // All three sources run the unchanged labelQuery, and the result must be the same three rows
    // and the same column list.
    void sameQueryReadsSameRowsEverywhere()
    {
        QList<DatabaseRow> fromPostgres;
        QList<DatabaseRow> fromOdbc;
        QList<DatabaseRow> fromMariaDb;
        QStringList postgresColumns;
        QStringList odbcColumns;
        QStringList mariadbColumns;
        QString error;
        // The {} argument is passed the same way on every read. The column list comes back in
        // query order (nr, name, menge), unlike the key-ordered cells from rowTexts.
        QVERIFY2(readSqliteRows(postgresSettings(), {}, fromPostgres, error, &postgresColumns), qPrintable(error));
        QVERIFY2(readSqliteRows(odbcSettings(), {}, fromOdbc, error, &odbcColumns), qPrintable(error));
        QVERIFY2(readSqliteRows(mariadbSettings(), {}, fromMariaDb, error, &mariadbColumns), qPrintable(error));
        const QStringList expected = {QStringLiteral("menge=40|name=Schraube|nr=1"),
                                      QStringLiteral("menge=<null>|name=Mutter 'M6'|nr=2"),
                                      QStringLiteral("menge=7|name=Dübel|nr=3")};
        QCOMPARE(rowTexts(fromPostgres), expected);
        QCOMPARE(rowTexts(fromOdbc), expected);
        QCOMPARE(rowTexts(fromMariaDb), expected);
        QCOMPARE(mariadbColumns, postgresColumns);
        QCOMPARE(postgresColumns, (QStringList{QStringLiteral("nr"), QStringLiteral("name"), QStringLiteral("menge")}));
        QCOMPARE(odbcColumns, postgresColumns);
        // A successful read leaves error empty, so an earlier failure does not leave stale text
        // behind.
        QVERIFY(error.isEmpty());

        // Connections are gone after each read.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // Exact numerics keep their scale on every driver.
    void decimalsKeepTheirScale()
    {
        // Every expected price keeps both decimals: 1.00 and not 1, 0.10 and not 0.1.
        const QStringList expected = {QStringLiteral("nr=1|preis=1.00"), QStringLiteral("nr=2|preis=0.10"),
                                      QStringLiteral("nr=3|preis=99.90"), QStringLiteral("nr=4|preis=12345678.05")};
        // settings is a copy per pass, so replacing its query does not change the shared settings
        // functions.
        for (EtkDatabaseSettings settings : {postgresSettings(), mariadbSettings(), odbcSettings()}) {
            settings.query = QStringLiteral("SELECT nr, preis FROM preise ORDER BY nr");
            QList<DatabaseRow> rows;
            QString error;
            QVERIFY2(readSqliteRows(settings, {}, rows, error), qPrintable(error));
            QCOMPARE(rowTexts(rows), expected);
            // With this dataMode and no numberFormat, the first price comes back as "1.00", with a
            // point and its scale, even under the German default locale.
            EtkObject price;
            price.kind = ObjectKind::Text;
            price.dataMode = 3;
            price.databaseField = QStringLiteral("preis");
            QCOMPARE(boundSqliteText(price, rows.first()), QStringLiteral("1.00"));
        }
    }

    // Numbers stay numbers, exact ones with their scale; dates and times
    // read as the server shows them, an offset only where the column holds
    // one (the server's session runs in UTC). The query preview, the record
    // list and bound texts all show these values.
    void valuesAsTheServerShowsThem()
    {
        // The cells that all servers show alike, in key order. The server-specific cells betrag,
        // genau and zone come before or after them in each expected string.
        const QString common = QStringLiteral("kommazahl=2.5|nr=-7|stempel=2024-02-29 13:45:00|tag=2024-02-29|"
                                              "zeit=13:45:00|");
        // A fraction of a second as each server writes it.
        const QList<std::pair<EtkDatabaseSettings, QString>> servers = {
            {postgresSettings(), QStringLiteral("betrag=-3.75|genau=2024-02-29 13:45:00.25|") + common
                                     + QStringLiteral("zone=2024-02-29 12:45:00+00")},
            {mariadbSettings(), QStringLiteral("betrag=-3.75|genau=2024-02-29 13:45:00.250|") + common
                                    + QStringLiteral("zone=2024-02-29 13:45:00")},
        };
        // Both structured bindings are copies, so setting the query does not change the list
        // entries.
        for (auto [settings, expected] : servers) {
            settings.query = QStringLiteral("SELECT * FROM werte");
            QList<DatabaseRow> rows;
            QString error;
            QVERIFY2(readSqliteRows(settings, {}, rows, error), qPrintable(error));
            QCOMPARE(rowTexts(rows), QStringList{expected});
            // betrag, a decimal column, must arrive as DatabaseDecimal and not as a double, which
            // is how the scale survives.
            QCOMPARE(rows.first().value(QStringLiteral("betrag")).metaType(), QMetaType::fromType<DatabaseDecimal>());
            // Bound with two decimals: numbers as numbers, whole ones with
            // their last digits as decimals.
            EtkObject bound;
            bound.kind = ObjectKind::Text;
            bound.dataMode = 3;
            // With numberFormat 3 and the German locale, -3.75 gives "-3,75" and 2.5 gives "2,50".
            // The whole number -7 takes its last two digits as decimals, which gives "-0,07".
            bound.numberFormat = 3;
            QStringList texts;
            for (const char* field : {"betrag", "kommazahl", "nr"}) {
                bound.databaseField = QString::fromLatin1(field);
                texts.append(boundSqliteText(bound, rows.first()));
            }
            QCOMPARE(texts, (QStringList{"-3,75", "2,50", "-0,07"}));
        }

        // ODBC hands numbers over as text too.
        EtkDatabaseSettings settings = odbcSettings();
        // The SQLite table holds 2.5 as REAL and -7 as INTEGER. The bound texts must match the
        // server results even though ODBC passes the values on as text.
        settings.query = QStringLiteral("SELECT kommazahl, nr FROM werte");
        QList<DatabaseRow> rows;
        QString error;
        QVERIFY2(readSqliteRows(settings, {}, rows, error), qPrintable(error));
        EtkObject bound;
        bound.kind = ObjectKind::Text;
        bound.dataMode = 3;
        bound.numberFormat = 3;
        bound.databaseField = QStringLiteral("kommazahl");
        QCOMPARE(boundSqliteText(bound, rows.first()), QStringLiteral("2,50"));
        bound.databaseField = QStringLiteral("nr");
        QCOMPARE(boundSqliteText(bound, rows.first()), QStringLiteral("-0,07"));
    }

    // The table list must include the schema-qualified name, with its doubled quote from the
    // CREATE statement shown as a single one.
    void tableNamesAndQuotedDefaultQueries()
    {
        QStringList names;
        QString error;
        QVERIFY2(readSqliteTableNames(postgresSettings(), {}, names, error), qPrintable(error));
        QVERIFY2(names.contains(QStringLiteral("artikel")), qPrintable(names.join(u',')));
        QVERIFY2(names.contains(QStringLiteral("lager.be\"stand")), qPrintable(names.join(u',')));

        // A schema-qualified name with a quote inside reads as one table.
        EtkDatabaseSettings settings = postgresSettings();
        // The name is split at the dot, each part is quoted, and the inner quote is doubled, which
        // yields "lager"."be""stand". The driver name given here is "QPSQL", not the settings'
        // "PG".
        settings.query = labelDatabaseTableQuery(QStringLiteral("lager.be\"stand"), QStringLiteral("QPSQL"));
        QCOMPARE(settings.query, QStringLiteral("SELECT * FROM \"lager\".\"be\"\"stand\""));
        QList<DatabaseRow> rows;
        QVERIFY2(readSqliteRows(settings, {}, rows, error), qPrintable(error));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("x")).toInt(), 5);

        // The ODBC data source must list the SQLite tables as well.
        QVERIFY2(readSqliteTableNames(odbcSettings(), {}, names, error), qPrintable(error));
        QVERIFY2(names.contains(QStringLiteral("artikel")), qPrintable(names.join(u',')));
    }

    // A SELECT that would write fails inside the read-only transaction.
    void serverSessionsAreReadOnly()
    {
        EtkDatabaseSettings settings = postgresSettings();
        // nextval changes the sequence, so even a plain SELECT writes. The error must come from
        // the server's read-only refusal.
        settings.query = QStringLiteral("SELECT nextval('zaehler') AS n");
        QList<DatabaseRow> rows;
        QString error;
        QVERIFY(!readSqliteRows(settings, {}, rows, error));
        // tx is filled with an empty %1, which leaves just the leading sentence. The error must
        // start with it, followed by the driver's text.
        const QString prefix = tx("Die Datenbankabfrage konnte nicht ausgeführt werden. %1").arg(QString());
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("read-only")), qPrintable(error));

        settings = mariadbSettings();
        settings.query = QStringLiteral("SELECT schreibe() AS n");
        QVERIFY(!readSqliteRows(settings, {}, rows, error));
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("READ ONLY")), qPrintable(error));
        // The same MariaDB settings still read after the refusal, and the count of 4 shows that
        // schreibe's row was never added.
        settings.query = QStringLiteral("SELECT COUNT(*) AS n FROM artikel");
        QVERIFY2(readSqliteRows(settings, {}, rows, error), qPrintable(error));
        QCOMPARE(rows.first().value(QStringLiteral("n")).toInt(), 4);
    }

    // The servers end statements that would run for ever.
    void serverStatementsHaveATimeLimit()
    {
        // Both servers report two minutes as their limit: PostgreSQL as '2min', MariaDB as 120
        // seconds in max_statement_time.
        EtkDatabaseSettings settings = postgresSettings();
        settings.query = QStringLiteral("SELECT current_setting('statement_timeout') AS t");
        QList<DatabaseRow> rows;
        QString error;
        QVERIFY2(readSqliteRows(settings, {}, rows, error), qPrintable(error));
        QCOMPARE(rows.first().value(QStringLiteral("t")).toString(), QStringLiteral("2min"));

        settings = mariadbSettings();
        settings.query = QStringLiteral("SELECT @@max_statement_time AS t");
        QVERIFY2(readSqliteRows(settings, {}, rows, error), qPrintable(error));
        QCOMPARE(rows.first().value(QStringLiteral("t")).toDouble(), 120.0);
    }

    // The client never sends local files, whatever the server asks for.
    void mariadbClientSendsNoLocalFiles()
    {
        // The connection is opened directly so the test can send its own statements on
        // connection.database.
        DatabaseConnection connection;
        QString error;
        QVERIFY2(connection.open(mariadbSettings(), {}, error), qPrintable(error));
        QSqlQuery query(connection.database);
        // After COMMIT, a failure can no longer come from the read-only transaction, so the error
        // must name local infile.
        QVERIFY(query.exec(QStringLiteral("COMMIT"))); // out of the read-only transaction
        QVERIFY(!query.exec(QStringLiteral("LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE artikel")));
        QVERIFY2(query.lastError().text().contains(QLatin1String("local infile")), qPrintable(query.lastError().text()));
    }

    void wrongPasswordShowsDriverTextWithoutPassword()
    {
        EtkDatabaseSettings settings = postgresSettings();
        // The failed login must show the driver's reason after the prefix and must never contain
        // the typed password, on both servers.
        settings.password = QStringLiteral("falsch-Passwort-9");
        QList<DatabaseRow> rows;
        QString error;
        QVERIFY(!readSqliteRows(settings, {}, rows, error));
        const QString prefix = tx("Die Datenbankverbindung konnte nicht geöffnet werden. %1").arg(QString());
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("password authentication failed")), qPrintable(error));
        QVERIFY(!error.contains(settings.password));

        EtkDatabaseSettings mysql = mariadbSettings();
        mysql.password = QStringLiteral("falsch-Passwort-9");
        QVERIFY(!readSqliteRows(mysql, {}, rows, error));
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("Access denied")), qPrintable(error));
        QVERIFY(!error.contains(mysql.password));

        // A driver text that names the password elsewhere (here as the user
        // name, a word of the text, or a single letter of a timeout) is left
        // out: bullets in its place would garble the text and tell the reader
        // where the password's letters stand.
        const QString alone = tx("Die Datenbankverbindung konnte nicht geöffnet werden.");
        // Geheim-42 exists with the password 'anders', so this login fails. Because the password
        // is also the user name and the driver text names that user, only the bare sentence
        // remains.
        settings.user = QStringLiteral("Geheim-42");
        settings.password = QStringLiteral("Geheim-42");
        QVERIFY(!readSqliteRows(settings, {}, rows, error));
        QCOMPARE(error, alone);
        settings = postgresSettings();
        // The password "server" also appears as a word in the driver's text, so the whole driver
        // text is dropped again.
        settings.password = QStringLiteral("server");
        QVERIFY(!readSqliteRows(settings, {}, rows, error));
        QCOMPARE(error, alone);

        // A listener that never answers: the client gives up with its timeout.
        const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(silent >= 0);
        const auto closing = qScopeGuard([silent] { ::close(silent); });
        // The zeroed address leaves sin_port at 0, so bind picks a free loopback port, and
        // getsockname then reads that port back into address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(::listen(silent, 4) == 0);
        QVERIFY(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        settings.port = ntohs(address.sin_port);
        settings.loginTimeout = 2;
        // The one-letter password "p" occurs in the timeout text, so that text is dropped; the
        // longer password below does not occur in it, so the timeout text is shown.
        settings.password = QStringLiteral("p");
        QVERIFY(!readSqliteRows(settings, {}, rows, error));
        QCOMPARE(error, alone);
        settings.password = QStringLiteral("falsch-Passwort-9");
        QVERIFY(!readSqliteRows(settings, {}, rows, error));
        QVERIFY2(error.startsWith(prefix) && error.contains(QLatin1String("timeout")), qPrintable(error));
    }

    void rememberedPasswordOpensWithoutTypedOne()
    {
        EtkDatabaseSettings settings = postgresSettings();
        settings.user = postgres.user;
        settings.server = QStringLiteral("localhost"); // a key of its own
        settings.password.clear();
        QList<DatabaseRow> rows;
        QString error;
        QVERIFY(!databasePasswordKnown(settings));
        QVERIFY(!readSqliteRows(settings, {}, rows, error));

        // The password is remembered from a copy, so settings itself still has an empty password.
        // The successful read with three rows shows that the stored password was used.
        EtkDatabaseSettings typed = settings;
        typed.password = postgres.password;
        rememberDatabasePassword(typed);
        QVERIFY(databasePasswordKnown(settings));
        QVERIFY2(readSqliteRows(settings, {}, rows, error), qPrintable(error));
        QCOMPARE(rows.size(), 3);
    }

    // Each row puts attribute characters (; = { }) or a file data source into one field; for
    // example, "Etiketten;DRIVER=/tmp/x.so" would add a second attribute. A bad server value
    // reports the same message as a bad data source name.
    void odbcRefusesAddedAttributes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString dsn = tx("Bitte den Namen einer eingerichteten ODBC-Datenquelle (DSN) eingeben.");
        const QString user = tx("Der Benutzername darf keines der Zeichen = ; { } enthalten.");
        QTest::newRow("data source with ;") << "fileName" << "Etiketten;DRIVER=/tmp/x.so" << dsn;
        QTest::newRow("data source with =") << "fileName" << "DRIVER=x" << dsn;
        QTest::newRow("server with }") << "server" << "host}" << dsn;
        QTest::newRow("user with ;") << "user" << "u;Database=/tmp/other.db" << user;
        QTest::newRow("user with {") << "user" << "{u}" << user;
        QTest::newRow("file data source") << "fileName" << "/tmp/evil.dsn"
                                          << tx("Die ODBC-Verbindungsangaben dürfen „.dsn“ nicht enthalten.");
    }

    void odbcRefusesAddedAttributes()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        EtkDatabaseSettings settings = odbcSettings();
        if (field == QLatin1String("fileName"))
            settings.fileName = value;
        else if (field == QLatin1String("server"))
            settings.server = value;
        else
            settings.user = value;
        // The refusal must happen before any Qt connection is added: connection.name stays empty
        // and the list of names is unchanged.
        const QStringList before = QSqlDatabase::connectionNames();
        DatabaseConnection connection;
        QString error;
        QVERIFY(!connection.open(settings, {}, error));
        QCOMPARE(error, message);
        QVERIFY(connection.name.isEmpty());
        QCOMPARE(QSqlDatabase::connectionNames(), before);
    }

    void odbcCredentialsReachTheDataSource()
    {
        // A password with attribute characters stays one braced value.
        EtkDatabaseSettings settings = odbcSettings();
        settings.user = QStringLiteral("leser");
        // The braces are attribute characters but belong to the password. The read of three rows
        // shows that the source was opened with these credentials.
        settings.password = QStringLiteral("a}b{c");
        QList<DatabaseRow> rows;
        QString error;
        QVERIFY2(readSqliteRows(settings, {}, rows, error), qPrintable(error));
        QCOMPARE(rows.size(), 3);
    }

    void odbcDriverChoiceFromInstalledList()
    {
        // The default list is unixODBC's installed drivers.
        const QStringList installed = installedOdbcDrivers();
        QVERIFY2(installed.contains(QStringLiteral("SQLite3")), qPrintable(installed.join(u',')));
        QVERIFY(installed.contains(QStringLiteral("SQL Anywhere 17")));

        EtkDatabaseSettings settings;
        settings.driver = QStringLiteral("ASA");
        settings.server = QStringLiteral(" anywhere.example ");
        settings.fileName = QStringLiteral("lager");
        QString error;
        {
            DatabaseConnection connection;
            // Both 16 and 17 are installed; the error names the 17 library, so the higher version
            // was chosen. The open fails.
            QVERIFY(!connection.open(settings, {}, error));
            // The driver manager tried the greatest "SQL Anywhere" driver.
            QVERIFY2(error.contains(QLatin1String("SQL_Anywhere_17.so")), qPrintable(error));
        }

        settings.driver = QStringLiteral("MSSQL");
        {
            DatabaseConnection connection;
            QVERIFY(!connection.open(settings, {}, error));
            // No installed name matches this driver key, so the open stops with its own message,
            // names the display name, and adds no connection.
            QCOMPARE(error, tx("Für „%1“ ist kein ODBC-Treiber installiert.").arg(QStringLiteral("Microsoft SQL Server (ODBC)")));
            QVERIFY(connection.name.isEmpty());
        }

        // With the replaced list, the lowercase "odbc driver 17 for sql server" is chosen over
        // "SQL Server". Passing {} afterwards restores the default list for later tests.
        setOdbcDriverListProvider([] {
            return QStringList{QStringLiteral("SQL Server"), QStringLiteral("odbc driver 17 for sql server")};
        });
        {
            DatabaseConnection connection;
            QVERIFY(!connection.open(settings, {}, error));
            QVERIFY2(error.contains(QLatin1String("odbc driver 17 for sql server")), qPrintable(error));
        }
        setOdbcDriverListProvider({});
    }
};

MARVOLECT_TEST_MAIN(TestDatabaseServers)
#include "tst_database_servers.moc"

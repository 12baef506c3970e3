// Database kinds, references, remembered passwords, the label query check
// per kind (with texts that would smuggle in a second statement), default
// table queries and binding a record into a label.

#include "language/Translation.h"
#include "testmain.h"
#include "values/LabelDatabase.h"

using namespace marvolect;

// Lets the stored and asked settings of passwordKeys_data pass through QTest::addColumn and
// QFETCH.
Q_DECLARE_METATYPE(marvolect::EtkDatabaseSettings)

namespace {

// Sets exactly the five fields that passwordKey turns into a key (driver, file name, server, port,
// user) and leaves the rest default.
EtkDatabaseSettings server(const QString& driver, const QString& fileName, const QString& host, int port,
                           const QString& user)
{
    EtkDatabaseSettings s;
    s.driver = driver;
    s.fileName = fileName;
    s.server = host;
    s.port = port;
    s.user = user;
    return s;
}

// Text starts as "alt" so bindRow can tell the objects the binding overwrote from those it left
// alone. bindRow passes dataMode 0 for the one object expected to keep its fixed text.
EtkObject boundObject(ObjectKind kind, const QString& field, qint32 dataMode = 3)
{
    EtkObject object;
    object.kind = kind;
    object.dataMode = dataMode;
    object.databaseField = field;
    object.text = QStringLiteral("alt");
    return object;
}

} // namespace

class TestDatabaseQueries : public QObject
{
    Q_OBJECT

private slots:
    void kindLookup_data()
    {
        QTest::addColumn<QString>("text");
        // canonical is what canonicalDatabaseDriver returns, and sqlite is what
        // isSqliteDatabaseDriver answers for the same text.
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<bool>("sqlite");
        // Empty or blank text stands for SQLite.
        QTest::newRow("empty") << "" << "SQLite" << true;
        QTest::newRow("blank") << "  \t" << "SQLite" << true;
        // Known keys are matched after trimming and regardless of case, and they come back in
        // their listed spelling.
        QTest::newRow("key in other case, spaces") << " pg " << "PG" << false;
        QTest::newRow("QODBC is the ODBC kind") << "qodbc" << "ODBC" << false;
        // QIBASE yields FB, which comes before IB in the kind list checked below.
        QTest::newRow("plugin, first row") << "QIBASE" << "FB" << false;
        QTest::newRow("plugin") << "QPSQL" << "PG" << false;
        QTest::newRow("sqlite plugin") << "QSQLITE" << "SQLite" << true;
        // Unknown text is returned untouched, spaces included, and never counts as SQLite.
        QTest::newRow("unknown stays as stored") << " Foo " << " Foo " << false;
    }

    void kindLookup()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        QFETCH(bool, sqlite);
        QCOMPARE(canonicalDatabaseDriver(text), canonical);
        QCOMPARE(isSqliteDatabaseDriver(text), sqlite);
    }

    void kindListAndUnknownDriver()
    {
        const QVariantList kinds = labelDatabaseDrivers();
        // The list holds 11 kinds in this fixed order. Each entry is a map read here for its id,
        // label, port and available values.
        QCOMPARE(kinds.size(), 11);
        QStringList ids;
        for (const QVariant& kind : kinds)
            ids.append(kind.toMap().value(QStringLiteral("id")).toString());
        QCOMPARE(ids, (QStringList{"SQLite", "FB", "IB", "MySQL", "PG", "MSSQL", "Ora", "ODBC", "DB2", "ASA", "ADS"}));
        const QVariantMap mysql = kinds.at(3).toMap();
        QCOMPARE(mysql.value(QStringLiteral("label")).toString(), QStringLiteral("MySQL / MariaDB"));
        QCOMPARE(mysql.value(QStringLiteral("port")).toInt(), 3306);
        // SQLite and PostgreSQL are expected to be available wherever these tests run, so their Qt
        // SQL plugins must be present.
        QCOMPARE(kinds.at(0).toMap().value(QStringLiteral("available")).toBool(), true);
        QCOMPARE(kinds.at(4).toMap().value(QStringLiteral("available")).toBool(), true);

        EtkDatabaseSettings s;
        s.driver = QStringLiteral("Foo ");
        DatabaseConnection connection;
        QString error;
        // An unknown driver fails to open, and the message quotes its text verbatim, trailing
        // space included.
        QVERIFY(!connection.open(s, {}, error));
        QCOMPARE(error, tx("Der Datenbanktreiber „%1“ ist unbekannt.").arg(QStringLiteral("Foo ")));
    }

    void serverChecksBeforeConnecting_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<QString>("error");
        // Each row fails in a check made before any connection is attempted, so no server is
        // needed.
        QTest::newRow("management needs SQLite") << "PG" << "db" << "" << true
                                                 << tx("Die Tabellenverwaltung setzt eine SQLite-Datei voraus.");
        QTest::newRow("no database name") << "PG" << "  " << "" << false
                                          << tx("Bitte einen Datenbanknamen oder eine ODBC-Datenquelle angeben.");
        // This row expects the QOCI plugin to be absent where the tests run. The message names
        // both the kind's label and the plugin.
        QTest::newRow("plugin missing") << "Ora" << "db" << "" << false
                                        << tx("Für „%1“ fehlt das Qt-SQL-Plugin %2. Installiere das Plugin oder wähle eine ODBC-Datenquelle.")
                                               .arg(QStringLiteral("Oracle"), QStringLiteral("QOCI"));
        // A Firebird or InterBase character set containing a semicolon or an equals sign is
        // refused, so it cannot carry further connection options.
        QTest::newRow("Firebird character set adds no options")
            << "FB" << "db" << "UTF8;ISC_DPB_SQL_ROLE_NAME=x" << false
            << tx("Der Zeichensatz „%1“ ist ungültig.").arg(QStringLiteral("UTF8;ISC_DPB_SQL_ROLE_NAME=x"));
        QTest::newRow("Firebird character set with =")
            << "IB" << "db" << "A=B" << false << tx("Der Zeichensatz „%1“ ist ungültig.").arg(QStringLiteral("A=B"));
    }

    void serverChecksBeforeConnecting()
    {
        QFETCH(QString, driver);
        QFETCH(QString, fileName);
        QFETCH(QString, charset);
        QFETCH(bool, manage);
        QFETCH(QString, error);
        EtkDatabaseSettings s = server(driver, fileName, {}, 0, {});
        s.charset = charset;
        DatabaseConnection connection;
        QString message;
        QVERIFY(!connection.open(s, {}, message, manage));
        QCOMPARE(message, error);
        // The connection name stays empty after each refusal.
        QVERIFY(connection.name.isEmpty());
    }

    void rebaseReferences_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("oldLabel");
        QTest::addColumn<QString>("newLabel");
        QTest::addColumn<QString>("result");
        // A relative SQLite reference is re-expressed from the new label's folder. data.db beside
        // /a/l.etk is /a/data.db, which seen from /a/sub is ../data.db.
        QTest::newRow("into a subfolder") << "data.db" << "/a/l.etk" << "/a/sub/l.etk" << "../data.db";
        // A relative file: URL is resolved the same way but comes back as a plain path.
        // file:data/x.db beside /a/l.etk is /a/data/x.db, which seen from /b is ../a/data/x.db.
        QTest::newRow("relative URL becomes a path") << "file:data/x.db" << "/a/l.etk" << "/b/l.etk" << "../a/data/x.db";
        QTest::newRow("same folder") << "data.db" << "/a/l.etk" << "/a/m.etk" << "data.db";
        // Absolute paths, a missing old label path and URLs with a query are returned unchanged.
        QTest::newRow("absolute") << "/d/data.db" << "/a/l.etk" << "/b/l.etk" << "/d/data.db";
        QTest::newRow("no old path") << "data.db" << "" << "/b/l.etk" << "data.db";
        QTest::newRow("URL with query") << "file:data.db?x=1" << "/a/l.etk" << "/b/l.etk" << "file:data.db?x=1";
    }

    void rebaseReferences()
    {
        QFETCH(QString, reference);
        QFETCH(QString, oldLabel);
        QFETCH(QString, newLabel);
        QFETCH(QString, result);
        QCOMPARE(rebaseSqliteReference(reference, oldLabel, newLabel), result);
    }

    // Each row remembers a password for `stored` and asks whether `asked`
    // (without a password of its own) knows it.
    void passwordKeys_data()
    {
        // Each row uses its own database name (a to k), so a password remembered in an earlier row
        // cannot answer a later one.
        QTest::addColumn<EtkDatabaseSettings>("stored");
        QTest::addColumn<EtkDatabaseSettings>("asked");
        QTest::addColumn<bool>("known");
        const auto pg = [](const QString& driver, const QString& db, const QString& host, int port, const QString& user) {
            return server(driver, db, host, port, user);
        };
        QTest::newRow("same settings") << pg("PG", "a", "h", 0, "admin") << pg("PG", "a", "h", 0, "admin") << true;
        // Drivers are canonicalised before the key is made, so pg and QPSQL both meet PG.
        QTest::newRow("PG, pg and QPSQL share") << pg("pg", "b", "h", 0, "u") << pg(" QPSQL", "b", "h", 0, "u") << true;
        // Port, user, server and database name are compared as stored: no default port is filled
        // in, and no case folding or trimming is done.
        QTest::newRow("port 0 is not 5432") << pg("PG", "c", "h", 0, "u") << pg("PG", "c", "h", 5432, "u") << false;
        QTest::newRow("user case") << pg("PG", "d", "h", 0, "admin") << pg("PG", "d", "h", 0, "Admin") << false;
        QTest::newRow("server case") << pg("PG", "e", "h", 0, "u") << pg("PG", "e", "H", 0, "u") << false;
        QTest::newRow("database spacing") << pg("PG", "f", "h", 0, "u") << pg("PG", "f ", "h", 0, "u") << false;
        QTest::newRow("other kind") << pg("PG", "g", "h", 0, "u") << pg("MySQL", "g", "h", 0, "u") << false;
        // An unknown driver is keyed by its exact text, so only the same spelling matches.
        QTest::newRow("unknown driver by its text") << pg("Xyz", "i", "h", 0, "u") << pg("Xyz", "i", "h", 0, "u") << true;
        QTest::newRow("unknown driver, other case") << pg("Xyz", "j", "h", 0, "u") << pg("xyz", "j", "h", 0, "u") << false;
        // Any SQLite settings count as known, whatever was remembered under them.
        QTest::newRow("SQLite always known") << pg("", "k", "", 0, "") << pg("SQLite", "never", "", 0, "") << true;
    }

    void passwordKeys()
    {
        QFETCH(EtkDatabaseSettings, stored);
        QFETCH(EtkDatabaseSettings, asked);
        QFETCH(bool, known);
        // Before anything is remembered, a non-SQLite asked must be unknown. This proves the row's
        // result comes from stored alone.
        QVERIFY(!isSqliteDatabaseDriver(asked.driver) ? !databasePasswordKnown(asked) : true);
        stored.password = QStringLiteral("geheim");
        rememberDatabasePassword(stored);
        QCOMPARE(databasePasswordKnown(asked), known);
        // For SQLite, the remembered password is always empty even though it counts as known.
        QCOMPARE(rememberedDatabasePassword(asked), known && !isSqliteDatabaseDriver(asked.driver)
                                                        ? QStringLiteral("geheim") : QString());
    }

    void passwordTableRules()
    {
        EtkDatabaseSettings s = server(QStringLiteral("PG"), QStringLiteral("regeln"), QStringLiteral("h"), 0,
                                       QStringLiteral("u"));
        // The key lists driver, database name, server, port as text and user, in that order.
        QCOMPARE(passwordKey(s), (QStringList{"PG", "regeln", "h", "0", "u"}));
        rememberDatabasePassword(s); // empty password: nothing
        QVERIFY(!databasePasswordKnown(s));

        EtkDatabaseSettings typed = s;
        typed.password = QStringLiteral("eins");
        QVERIFY(databasePasswordKnown(typed)); // carries its own
        rememberDatabasePassword(typed);
        typed.password = QStringLiteral("zwei");
        // A second remember under the same key replaces the first password.
        rememberDatabasePassword(typed);
        QCOMPARE(rememberedDatabasePassword(s), QStringLiteral("zwei"));

        EtkDatabaseSettings sqlite;
        sqlite.fileName = QStringLiteral("x.db");
        sqlite.password = QStringLiteral("nie");
        // A SQLite password is never stored, so nothing can be read back.
        rememberDatabasePassword(sqlite);
        QCOMPARE(rememberedDatabasePassword(sqlite), QString());
    }

    // A failed login never shows the password: quoted password values become
    // bullets; where the password stands anywhere else, the driver's text is
    // left out rather than garbled.
    void loginErrorsHidePasswords_data()
    {
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown"); // the driver's part of the message; <none> when left out
        // Any hidden value becomes four bullets (U+2022), whatever the password's length.
        const QString b(4, QChar(0x2022));
        QTest::newRow("no password") << "timeout expired" << "" << "timeout expired";
        QTest::newRow("password not in text") << "password authentication failed" << "Geheim-42"
                                              << "password authentication failed";
        QTest::newRow("password=") << "bad option password=Geheim-42 host=x" << "Geheim-42"
                                   << "bad option password=" + b + " host=x";
        // In a braced value a doubled closing brace stands for one, so {a}}b} holds a}b, and the
        // whole braced value is replaced.
        QTest::newRow("PWD, braced") << "DSN=x;PWD={a}}b};UID=u" << "a}b" << "DSN=x;PWD=" + b + ";UID=u";
        // Option names are matched regardless of case and with blanks around the equals sign.
        // Quotes around the value are replaced together with it.
        QTest::newRow("Pwd, quoted") << "Pwd = 'Sommer' refused" << "Sommer" << "Pwd = " + b + " refused";
        // When the password also appears outside a recognised value (inside words, as an ordinary
        // word, in other case, or a second time), the driver text is left out entirely.
        QTest::newRow("one letter in words")
            << "connection to server at \"127.0.0.1\", port 55432 failed: timeout expired" << "p" << "<none>";
        QTest::newRow("dictionary word") << "connection to server at \"127.0.0.1\" failed" << "server" << "<none>";
        QTest::newRow("other case") << "user \"GEHEIM\" unknown" << "geheim" << "<none>";
        QTest::newRow("quoted, and again as user")
            << "password=Geheim-42 user=Geheim-42" << "Geheim-42" << "<none>";
        // A bare value that runs on past the password, such as Geheimnis for Geheim, is not a
        // clean match, so the driver text is dropped as well.
        QTest::newRow("bare value running on") << "password=Geheimnis" << "Geheim" << "<none>";
    }
    void loginErrorsHidePasswords()
    {
        QFETCH(QString, driverText);
        QFETCH(QString, password);
        QFETCH(QString, shown);
        const QString expected = shown == QLatin1String("<none>")
            ? tx("Die Datenbankverbindung konnte nicht geöffnet werden.")
            : tx("Die Datenbankverbindung konnte nicht geöffnet werden. %1").arg(shown);
        QCOMPARE(databaseLoginError(driverText, password), expected);
    }

    void labelQueryCheck_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("driver");
        // outcome indexes the messages array built in labelQueryCheck.
        QTest::addColumn<int>("outcome"); // 0 accepted, 1 not SELECT or WITH, 2 not a single reading statement

        QTest::newRow("line comment first") << "-- Kopf\nSELECT 1" << "SQLite" << 0;
        QTest::newRow("block comment, WITH") << "/* x */ WITH a AS (SELECT 1) SELECT * FROM a" << "PG" << 0;
        // The query must open with the word SELECT or WITH itself. A parenthesis, EXPLAIN, a
        // semicolon or a longer word such as SELECTED does not count.
        QTest::newRow("parenthesis") << "(SELECT 1)" << "PG" << 1;
        QTest::newRow("EXPLAIN") << "EXPLAIN SELECT 1" << "SQLite" << 1;
        QTest::newRow("leading semicolon") << "; SELECT 1" << "PG" << 1;
        QTest::newRow("SELECTED is no SELECT") << "SELECTED 1" << "PG" << 1;
        // One trailing semicolon is allowed when only blanks or comments follow it; any further
        // text counts as a second statement.
        QTest::newRow("trailing semicolon") << "SELECT 1;  \n" << "PG" << 0;
        QTest::newRow("semicolon, then comment") << "SELECT 1; -- Ende" << "MSSQL" << 0;
        QTest::newRow("second statement") << "SELECT 1; SELECT 2" << "PG" << 2;
        QTest::newRow("executable comment") << "SELECT 1 /*! , 2 */" << "MySQL" << 2;
        QTest::newRow("MariaDB executable comment") << "SELECT 1 /*M! , 2 */" << "MySQL" << 2;
        QTest::newRow("hint comment") << "SELECT /*+ FULL(t) */ * FROM t" << "Ora" << 2;
        // INTO is refused even after SELECT.
        QTest::newRow("INTO") << "SELECT * INTO kopie FROM t" << "PG" << 2;
        // Words inside strings and quoted or bracketed identifiers are ignored. A bare UPDATE is
        // refused even as an alias, while last_update is one word and passes.
        QTest::newRow("DROP in a string") << "SELECT 'DROP' AS x" << "MSSQL" << 0;
        QTest::newRow("quoted Delete") << "SELECT \"Delete\" FROM t" << "PG" << 0;
        QTest::newRow("bracketed last-update") << "SELECT [last-update] FROM t" << "MSSQL" << 0;
        QTest::newRow("UPDATE as alias") << "SELECT 1 AS UPDATE" << "PG" << 2;
        QTest::newRow("last_update") << "SELECT last_update FROM t" << "DB2" << 0;
        // For SQLite only the opening word is checked, so a WITH that ends in DELETE is accepted.
        QTest::newRow("SQLite: only the start") << "WITH a AS (SELECT 1) DELETE FROM t" << "SQLite" << 0;
        QTest::newRow("unknown driver checked") << "SELECT 1; DELETE FROM t" << "Foo" << 2;

        // Texts that hide a second statement from a lexer of the wrong kind.
        const QString dollar = QStringLiteral("SELECT 1 AS x$a$; DELETE FROM t -- y$a$");
        // For these three kinds x$a$ is read as an identifier, not a dollar quote. The semicolon
        // and DELETE after it therefore stand outside any quote and are refused.
        QTest::newRow("identifier x$a$, PostgreSQL") << dollar << "PG" << 2;
        QTest::newRow("identifier x$a$, SQL Server") << dollar << "MSSQL" << 2;
        QTest::newRow("identifier x$a$, ODBC") << dollar << "ODBC" << 2;
        // Only for PostgreSQL are $$ and $q$ string quotes, so the text between them is ignored,
        // semicolons and apostrophes included. For SQL Server the same text is refused.
        QTest::newRow("dollar quote, PostgreSQL") << "SELECT $$ ; DELETE FROM t $$ AS x" << "PG" << 0;
        QTest::newRow("tagged dollar quote") << "SELECT $q$ it's ; $q$ AS x" << "PG" << 0;
        QTest::newRow("dollar quote elsewhere") << "SELECT $$ ; DELETE FROM t $$ AS x" << "MSSQL" << 2;
        // $1 is a parameter, so the $1 after -- closes no quote.
        QTest::newRow("parameter $1 is no quote") << "SELECT $1; DELETE FROM t --$1" << "PG" << 2;
        const QString backslash = QStringLiteral("SELECT '\\'' INTO OUTFILE '/tmp/x' -- '");
        // With backslash as an escape, the first string is '\'' and INTO OUTFILE stands outside
        // strings. With backslash as plain text, the string ends at '\' and INTO lies inside the
        // next one. Only the SQL Server row expects acceptance.
        QTest::newRow("backslash quote, MySQL") << backslash << "MySQL" << 2;
        QTest::newRow("backslash quote, ODBC") << backslash << "ODBC" << 2;
        QTest::newRow("backslash quote, PostgreSQL") << backslash << "PG" << 2;
        QTest::newRow("backslash is text, SQL Server") << backslash << "MSSQL" << 0;
        // For PostgreSQL an E string treats backslash as an escape, so everything up to the last
        // apostrophe is one string. A plain string ending in a backslash is also accepted.
        QTest::newRow("E string") << "SELECT E'\\'; DELETE FROM t; --' AS x" << "PG" << 0;
        QTest::newRow("plain backslash string") << "SELECT 'C:\\Pfad\\' AS p" << "PG" << 0;
        // In MySQL, # starts a comment to the line end, so the apostrophe after it opens nothing
        // and the DELETE on the next line is visible. For PostgreSQL the apostrophe opens a string
        // that encloses the DELETE, and the row is accepted.
        QTest::newRow("hash comment, MySQL") << "SELECT 1 # '\n; DELETE FROM t -- '" << "MySQL" << 2;
        QTest::newRow("hash is no comment, PostgreSQL") << "SELECT 1 # '\n; DELETE FROM t -- '" << "PG" << 0;
        // MySQL needs a blank after -- for a comment, so --1 leaves ; DELETE visible. PostgreSQL
        // treats --1 as a comment to the end.
        QTest::newRow("--1 is no comment, MySQL") << "SELECT 1 --1; DELETE FROM t" << "MySQL" << 2;
        QTest::newRow("--1 is a comment, PostgreSQL") << "SELECT 1 --1; DELETE FROM t" << "PG" << 0;
        QTest::newRow("nested comment, PostgreSQL") << "SELECT 1 /* /* */ ' */ ; DELETE FROM t; -- '" << "PG" << 2;
        QTest::newRow("nested comment, SQL Server") << "SELECT 1 /* /* */ ' */ ; DELETE FROM t; -- '" << "MSSQL" << 2;
        // In MySQL, backticks quote identifiers and a doubled backtick stands for one. For other
        // kinds a backtick quotes nothing.
        QTest::newRow("backticks, MySQL") << "SELECT `a;b` FROM `t``u`" << "MySQL" << 0;
        QTest::newRow("backticks elsewhere") << "SELECT 1 `; DELETE FROM t; -- `" << "PG" << 2;
        // Oracle's q'[ … ]' ends at ]', so its inner apostrophe opens nothing. SQL Anywhere's //
        // comment ends at the line end. In both rows the DELETE stays visible.
        QTest::newRow("Oracle q quote") << "SELECT q'[ ' ]' FROM dual; DELETE FROM t --'" << "Ora" << 2;
        QTest::newRow("SQL Anywhere // comment") << "SELECT 1 // '\n; DELETE FROM t -- '" << "ASA" << 2;
        // An opening quote that never closes does not make the text after it invisible.
        QTest::newRow("unclosed quote stays visible") << "SELECT 'x FROM t; DELETE FROM t" << "PG" << 2;

        // Every unclosed opening is searched to the end of the text once; a
        // label whose query holds a great many of them is refused at once
        // instead of hanging, while one long unclosed opening is still read.
        QTest::newRow("many unclosed brackets") << "SELECT 1 " + QString(300000, u'[') << "MSSQL" << 2;
        QTest::newRow("many unclosed comments") << "SELECT 1 " + QStringLiteral("/*").repeated(150000) << "PG" << 2;
        QTest::newRow("many escaped quotes") << "SELECT 1 " + QStringLiteral("'\\").repeated(150000) << "MySQL" << 2;
        // A single unclosed bracket is accepted however long its text, so the refusals above
        // depend on the number of openings rather than on length.
        QTest::newRow("one long unclosed bracket") << "SELECT [a" + QStringLiteral(" b").repeated(150000) << "MSSQL" << 0;
    }

    void labelQueryCheck()
    {
        QFETCH(QString, query);
        QFETCH(QString, driver);
        QFETCH(int, outcome);
        const QString messages[] = {QString(), tx("Die Datenbankabfrage muss mit SELECT oder WITH beginnen."),
                                    tx("Die Etikettenabfrage muss aus einer einzelnen lesenden SELECT-Abfrage bestehen.")};
        // The preset error shows that the message is cleared on acceptance and replaced on
        // refusal.
        QString error = QStringLiteral("alt");
        QCOMPARE(checkLabelQuery(query, driver, error), outcome == 0);
        QCOMPARE(error, messages[outcome]);

        // A refused query never reaches a connection.
        if (outcome != 0) {
            EtkDatabaseSettings s;
            s.driver = driver;
            // The file does not exist, so getting the query message rather than an open failure
            // shows the check runs before any connection.
            s.fileName = QStringLiteral("gibt-es-nicht");
            s.query = query;
            QList<DatabaseRow> rows;
            QVERIFY(!readSqliteRows(s, {}, rows, error));
            QCOMPARE(error, messages[outcome]);
        }
    }

    void tableQueries_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("query");
        // Server kinds split a dotted name and quote each part, MySQL with backticks and the
        // others with double quotes. SQLite quotes the whole name as one identifier.
        QTest::newRow("SQL Server schema") << "dbo.Artikel" << "MSSQL" << "SELECT * FROM \"dbo\".\"Artikel\"";
        QTest::newRow("MySQL backticks") << "dbo.Artikel" << "MySQL" << "SELECT * FROM `dbo`.`Artikel`";
        QTest::newRow("SQLite keeps dots") << "dbo.Artikel" << "" << "SELECT * FROM \"dbo.Artikel\"";
        // The quote character inside a name is doubled, and empty parts between dots stay as empty
        // quoted parts. An unknown kind still gets double quotes.
        QTest::newRow("inner double quote") << "a\"b" << "PG" << "SELECT * FROM \"a\"\"b\"";
        QTest::newRow("inner backtick") << "a`b" << "mysql" << "SELECT * FROM `a``b`";
        QTest::newRow("empty parts kept") << "a..b" << "PG" << "SELECT * FROM \"a\".\"\".\"b\"";
        QTest::newRow("unknown kind") << "x\"; DROP TABLE t; --" << "Foo" << "SELECT * FROM \"x\"\"; DROP TABLE t; --\"";
        // QSQLITE counts as SQLite, and spaces inside the quotes are kept.
        QTest::newRow("SQLite quote") << " t\" " << "QSQLITE" << "SELECT * FROM \" t\"\" \"";
    }

    void tableQueries()
    {
        QFETCH(QString, table);
        QFETCH(QString, driver);
        QFETCH(QString, query);
        QCOMPARE(labelDatabaseTableQuery(table, driver), query);
        QString error;
        // Each generated query must also pass checkLabelQuery for its own kind, so a default table
        // query is never refused by the check.
        QVERIFY2(checkLabelQuery(query, driver, error), qPrintable(error));
    }

    void fieldLookup()
    {
        const DatabaseRow row{{QStringLiteral("NAME"), 1}, {QStringLiteral("Name"), 2}, {QStringLiteral("nAme"), 3}};
        QVariant value = QStringLiteral("unverändert");
        // An exact match wins over keys that match only without case.
        QVERIFY(sqliteField(row, QStringLiteral("Name"), value));
        QCOMPARE(value.toInt(), 2);
        QVERIFY(sqliteField(row, QStringLiteral("name"), value));
        QCOMPARE(value.toInt(), 1); // first key in map order
        value = QStringLiteral("unverändert");
        // Names are not trimmed, and a failed lookup leaves value as it was.
        QVERIFY(!sqliteField(row, QStringLiteral(" name"), value));
        QCOMPARE(value.toString(), QStringLiteral("unverändert"));
    }

    void bindRow()
    {
        EtkDocument document;
        // Text objects in data mode 3 whose field matches no column, holds NULL, has surrounding
        // spaces or is blank all end with empty text, not "alt". The fixed-text object and the
        // shape keep theirs.
        document.objects = {
            boundObject(ObjectKind::Text, QStringLiteral("preis")),      // case-insensitive match
            boundObject(ObjectKind::Barcode, QStringLiteral("EAN")),
            boundObject(ObjectKind::Text, QStringLiteral("Fehlt")),      // no such column
            boundObject(ObjectKind::Text, QStringLiteral("Leer")),       // NULL
            boundObject(ObjectKind::Text, QStringLiteral(" EAN ")),      // spaces: not bound
            boundObject(ObjectKind::Text, QStringLiteral("EAN"), 0),     // fixed text stays
            boundObject(ObjectKind::Shape, QStringLiteral("EAN")),       // shapes stay
            boundObject(ObjectKind::Text, QStringLiteral("   ")),        // blank field
        };
        EtkObject formatted = boundObject(ObjectKind::Text, QStringLiteral("Menge"));
        formatted.numberFormat = 3;
        EtkObject barcodeWithFormat = boundObject(ObjectKind::Barcode, QStringLiteral("Menge"));
        barcodeWithFormat.numberFormat = 3;
        EtkObject unformattable = boundObject(ObjectKind::Text, QStringLiteral("Name"));
        unformattable.numberFormat = 6;
        unformattable.numberMask.clear(); // a mask that cannot be applied
        document.outsideObjects = {formatted, barcodeWithFormat, unformattable};

        // Some keys differ in case from the objects' fields; for example, preis finds Preis.
        const DatabaseRow row{{QStringLiteral("Preis"), 1.5},
                              {QStringLiteral("EAN"), QStringLiteral("4006381333931")},
                              {QStringLiteral("Leer"), QVariant()},
                              {QStringLiteral("Menge"), QStringLiteral("0012345")},
                              {QStringLiteral("Name"), QStringLiteral("Schraube")}};
        QString error = QStringLiteral("alt");
        QVERIFY(bindSqliteRow(document, row, error));
        QStringList texts;
        for (const EtkObject& object : document.objects)
            texts.append(object.text);
        // The 1.5 comes from a double bound to an object with no number format set.
        QCOMPARE(texts, (QStringList{"1.5", "4006381333931", "", "", "", "alt", "alt", ""}));
        // With numberFormat 3, the text "0012345" becomes "123,45". The barcode with the same
        // format keeps the column text unchanged, and the unformattable object shows "Fehler"
        // while binding still succeeds.
        QCOMPARE(document.outsideObjects.at(0).text, QStringLiteral("123,45"));
        QCOMPARE(document.outsideObjects.at(1).text, QStringLiteral("0012345"));
        QCOMPARE(document.outsideObjects.at(2).text, QStringLiteral("Fehler"));
        QVERIFY2(error.isEmpty(), qPrintable(error)); // the failed number format reports nothing
    }
};

MARVOLECT_TEST_MAIN(TestDatabaseQueries)
#include "tst_database_queries.moc"

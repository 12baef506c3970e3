// The label's database connection: the settings map, configuring with the
// option map's rules, removing the connection and the password prompt, on
// SQLite files the test makes.

#include "database_fixtures.h"

#include "language/Translation.h"
#include "values/LabelDatabase.h"
#include "editor/BusyWork.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

using namespace marvolect;
using namespace marvolect::testing;

// Each slot builds its own LabelView through the fixtures; the only shared state is the temporary
// folder and the 8-row SQLite file that initTestCase creates in it.
class TestLabelViewDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the 8-row SQLite file. It stays empty until initTestCase runs, and Qt Test runs
    // initTestCase before every other slot.
    QString m_database;
    // Two columns in a fixed order, Nr then Name, which configureLoadsAndShowsTheFirstRecord
    // expects back from databaseColumns.
    const QString m_query = QStringLiteral("SELECT Nr, Name FROM Artikel ORDER BY id");

    // A label with one text showing "Name", connected to the 8-row table.
    std::unique_ptr<LabelView> connectedView()
    {
        // The third argument is the text stored in the label. Later checks compare it with
        // "gespeichert" to show that a loaded record is displayed without overwriting the stored
        // text.
        return testing::connectedView(m_database, m_query, QStringLiteral("gespeichert"));
    }

private slots:
    void initTestCase()
    {
        // German is applied before any view exists because many checks compare the German status
        // texts word for word.
        applyProgramLanguage(QStringLiteral("de"));
        withoutPrinters();
        QVERIFY(m_dir.isValid());
        // numberedCsv(8) gives the row count that later checks rely on, such as a record count of
        // 8 and the text "Name 3" for record 3. An empty path means creation failed, which the
        // next line catches.
        m_database = sqliteFromCsv(m_dir, QStringLiteral("artikel.db"), QStringLiteral("Artikel"), numberedCsv(8));
        QVERIFY(!m_database.isEmpty());
    }

    void newLabelDefaults()
    {
        // A new document starts inactive, with empty texts, a loginTimeout of 5, a busyTimeout of
        // 5000, SQLite read-only on, WAL off and foreign keys on.
        auto view = viewWith(newEtkDocument());
        const QVariantMap expected{
            {"active", false}, {"driver", QString()}, {"fileName", QString()}, {"query", QString()},
            {"server", QString()}, {"port", 0}, {"user", QString()}, {"charset", QString()},
            {"loginTimeout", 5}, {"sqliteReadOnly", true}, {"sqliteWal", false}, {"busyTimeout", 5000},
            {"foreignKeys", true}, {"visibleFields", QStringList()}};
        // The whole map is compared rather than single keys, so any key added to or dropped from
        // databaseSettings also fails this test.
        QCOMPARE(view->databaseSettings(), expected);
    }

    void storedValuesAreClamped_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("loginTimeout");
        QTest::addColumn<int>("busyTimeout");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QVariantMap>("expected");
        // Upper bounds: port 70000 becomes 65535, loginTimeout 0 is raised to 1 and busyTimeout
        // 40000 becomes 30000. The CRLF-separated list splits into Nr and Name, and its trailing
        // empty entry is dropped.
        QTest::newRow("high") << 70000 << 0 << 40000 << QStringLiteral("Nr\r\nName\r\n")
                              << QVariantMap{{"port", 65535}, {"loginTimeout", 1}, {"busyTimeout", 30000},
                                             {"visibleFields", QStringList{"Nr", "Name"}}};
        // Lower bounds: port -1 becomes 0, loginTimeout 900 becomes 300 and busyTimeout -5 becomes
        // 0. The list mixes \r\n and \n with leading empty lines, and only Name survives.
        QTest::newRow("low") << -1 << 900 << -5 << QStringLiteral("\r\n\nName")
                             << QVariantMap{{"port", 0}, {"loginTimeout", 300}, {"busyTimeout", 0},
                                            {"visibleFields", QStringList{"Name"}}};
    }
    void storedValuesAreClamped()
    {
        QFETCH(int, port);
        QFETCH(int, loginTimeout);
        QFETCH(int, busyTimeout);
        QFETCH(QString, visible);
        QFETCH(QVariantMap, expected);
        EtkDocument document = page();
        // The raw values are written straight into the document, bypassing configureDatabase's
        // checks, so any clamping has to happen when databaseSettings reads them.
        document.database.port = port;
        document.database.loginTimeout = loginTimeout;
        document.database.busyTimeout = busyTimeout;
        document.database.visibleFields = visible;
        // A stored password is set only so that the last check can prove databaseSettings never
        // reports one.
        document.database.password = QStringLiteral("geheim");
        const QVariantMap settings = viewWith(document)->databaseSettings();
        // Only the keys in the row's expected map are compared; the other settings are not checked
        // here.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(settings.value(it.key()), it.value());
        QVERIFY(!settings.contains(QStringLiteral("password")));
    }

    void inactiveConfigureReadsNothing()
    {
        auto view = viewWith(page());
        // The file does not exist, but an inactive connection opens nothing, so no error follows.
        const QString missing = m_dir.filePath(QStringLiteral("fehlt.db"));
        // Spaces around the path and the query are trimmed before storing, as checked below. The
        // option map overrides only busyTimeout.
        QVERIFY(view->configureDatabase(QStringLiteral("  ") + missing, QStringLiteral(" SELECT 1 "), false,
                                        {{"busyTimeout", 250}}));
        QCOMPARE(view->status(), QStringLiteral("Datenbankverbindung deaktiviert."));
        QVERIFY(!view->error());
        QCOMPARE(view->databaseRecordCount(), 0);
        const QVariantMap settings = view->databaseSettings();
        QCOMPARE(settings.value("fileName").toString(), missing);
        QCOMPARE(settings.value("query").toString(), QStringLiteral("SELECT 1"));
        // No driver was given, so SQLite is stored.
        QCOMPARE(settings.value("driver").toString(), QStringLiteral("SQLite"));
        QCOMPARE(settings.value("busyTimeout").toInt(), 250);
        QCOMPARE(settings.value("active").toBool(), false);
        // Even without reading anything, changing the stored settings counts as one undo step.
        QCOMPARE(view->undoCount(), 1);
    }

    void configureLoadsAndShowsTheFirstRecord()
    {
        auto view = connectedView();
        QCOMPARE(view->status(), QStringLiteral("8 Datenbanksätze geladen."));
        QCOMPARE(view->databaseRecordCount(), 8);
        QCOMPARE(view->databaseColumns(), (QStringList{"Nr", "Name"}));
        // Records are numbered from 1, and the first one is shown right after loading.
        QCOMPARE(view->databaseRecord(), 1);
        // The label keeps its own values; the record is only shown.
        QCOMPARE(view->document().objects.first().text, QStringLiteral("gespeichert"));
        // Connecting through the helper adds exactly one undo step.
        QCOMPARE(view->undoCount(), 1);
        // The stored local path comes back as a file URL.
        QCOMPARE(view->databaseFileUrl(), QUrl::fromLocalFile(m_database));
    }

    // OK with the same connection adds no step and reads nothing again;
    // the shown record stays.
    void unchangedConnectionChangesNothing()
    {
        // A separate file is used because this slot deletes rows; changing the shared file would
        // break the other slots' counts.
        const QString database =
            sqliteFromCsv(m_dir, QStringLiteral("gleich.db"), QStringLiteral("Artikel"), numberedCsv(8));
        auto view = testing::connectedView(database, m_query, QStringLiteral("gespeichert"));
        QVERIFY(view->showDatabaseRecord(3));
        // Rows are deleted behind the view's back. Because the unchanged connection is not read
        // again, the count staying at 8 proves that no read happened.
        QVERIFY(changeDatabase(database, QStringLiteral("DELETE FROM Artikel WHERE id > 4")));
        // Same file, same query and still active: this is treated as no change.
        QVERIFY(view->configureDatabase(database, m_query, true));
        QCOMPARE(view->undoCount(), 1);
        QCOMPARE(view->databaseRecordCount(), 8);
        QCOMPARE(view->databaseRecord(), 3);
        // A changed query still reads and adds its step.
        QVERIFY(view->configureDatabase(database, m_query + QStringLiteral(" LIMIT 3"), true));
        QCOMPARE(view->undoCount(), 2);
        QCOMPARE(view->databaseRecordCount(), 3);
    }

    // Records of a file of a megabyte or more are read under the busy
    // cursor and a status saying so, while the window's events go on.
    void largeLoadShowsTheBusyCursor()
    {
        // 60000 rows are used only to make the file reach kBusyWorkBytes.
        const QString database =
            sqliteFromCsv(m_dir, QStringLiteral("gross.db"), QStringLiteral("Artikel"), numberedCsv(60000));
        // The size check comes first, so a file that is too small fails here instead of making the
        // busy check below fail for a less obvious reason.
        QVERIFY(QFileInfo(database).size() >= kBusyWorkBytes);
        auto view = viewWith(withObjects({numbered(fieldText(QStringLiteral("Name"), QString(), 5), 1)}));
        bool busy = false;
        QTimer tick;
        // The zero-interval timer fires on every pass of the event loop. It can only fire during a
        // load if the load keeps processing events, and it records whether the busy cursor and the
        // reading status were ever shown together.
        connect(&tick, &QTimer::timeout, [&] {
            const QCursor* shown = QGuiApplication::overrideCursor();
            // busy latches: once it is true it stays true for the rest of the load.
            busy = busy
                || (shown && shown->shape() == Qt::BusyCursor
                    && view->status() == QStringLiteral("Die Datenbanksätze werden gelesen …"));
        });
        tick.start(0);
        // This call already loads the records, and its busy state is thrown away by the reset on
        // the next line but one.
        QVERIFY(view->configureDatabase(database, m_query, true));
        QCOMPARE(view->databaseRecordCount(), 60000);
        // Reset, so that only the explicit reload below counts.
        busy = false;
        QVERIFY(view->loadDatabaseRecords(false));
        tick.stop();
        // At least one tick must have seen the busy state during the reload.
        QVERIFY(busy);
        // After loading, the override cursor is gone and the status reports the shown record's
        // position.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(view->status(), QStringLiteral("Datensatz 1 von 60000."));
    }

    void zeroRowsAreStored()
    {
        auto view = viewWith(page());
        // WHERE 0 yields valid columns but no rows. The connection is still stored as active.
        QVERIFY(view->configureDatabase(m_database, QStringLiteral("SELECT * FROM Artikel WHERE 0"), true));
        QCOMPARE(view->status(), QStringLiteral("0 Datenbanksätze geladen."));
        // With no rows, record 0 stands for no shown record.
        QCOMPARE(view->databaseRecord(), 0);
        QCOMPARE(view->databaseRecordCount(), 0);
        QVERIFY(view->databaseSettings().value("active").toBool());
    }

    void failedConfigureChangesNothing()
    {
        auto view = connectedView();
        // A snapshot to compare against after the failed call.
        const EtkDocument before = view->document();
        // The table Fehlt does not exist, so the query fails.
        QVERIFY(!view->configureDatabase(m_database, QStringLiteral("SELECT * FROM Fehlt"), true));
        QVERIFY(view->error());
        // The failure is all-or-nothing: the document, the loaded records, the shown record and
        // the undo count all stay as they were.
        QVERIFY(view->document() == before);
        QCOMPARE(view->databaseRecordCount(), 8);
        QCOMPARE(view->databaseRecord(), 1);
        QCOMPARE(view->undoCount(), 1);
    }

    void withoutDriverIsSqlite()
    {
        EtkDocument document = page();
        document.database.driver = QStringLiteral("PG");
        document.database.server = QStringLiteral("db.example");
        document.database.user = QStringLiteral("anna");
        document.database.charset = QStringLiteral("UTF8");
        document.database.port = 5432;
        auto view = viewWith(document);
        // The options give no driver, so SQLite is chosen. The stored server, user, charset,
        // password and port are then cleared, even though the options supply a port of 99 and a
        // password.
        QVERIFY(view->configureDatabase(m_database, m_query, false, {{"password", "geheim"}, {"port", 99}}));
        const EtkDatabaseSettings& stored = view->document().database;
        QCOMPARE(stored.driver, QStringLiteral("SQLite"));
        QVERIFY(stored.server.isEmpty() && stored.user.isEmpty() && stored.charset.isEmpty()
                && stored.password.isEmpty());
        QCOMPARE(stored.port, 0);
    }

    void optionTable_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<QString>("error"); // empty: accepted
        // One message covers both a bad port and a bad login timeout.
        const QString port = QStringLiteral("Port und Anmeldezeitlimit liegen außerhalb ihres gültigen Bereichs.");
        const QString charset = QStringLiteral("Bitte einen gültigen Zeichensatznamen angeben.");
        const QString busy = QStringLiteral("Die SQLite-Sperrwartezeit muss zwischen 0 und 30.000 ms liegen.");
        // 65536 is above the range, 5.5 is not whole and "x" is not a number, while the text
        // "5433" converts and is accepted.
        QTest::newRow("pg port 65536") << "PG" << QVariantMap{{"port", 65536}} << port;
        QTest::newRow("pg port 5.5") << "PG" << QVariantMap{{"port", 5.5}} << port;
        QTest::newRow("pg port x") << "PG" << QVariantMap{{"port", "x"}} << port;
        QTest::newRow("pg port text") << "PG" << QVariantMap{{"port", "5433"}} << QString();
        // loginTimeout 0 is rejected here, yet a stored 0 is clamped to 1 when read.
        // configureDatabase rejects out-of-range input instead of clamping it.
        QTest::newRow("pg login 0") << "PG" << QVariantMap{{"loginTimeout", 0}} << port;
        // For SQLite, neither port nor loginTimeout is checked.
        QTest::newRow("sqlite port 65536") << "SQLite" << QVariantMap{{"port", 65536}} << QString();
        QTest::newRow("sqlite port x") << "SQLite" << QVariantMap{{"port", "x"}} << QString();
        QTest::newRow("sqlite login 0") << "SQLite" << QVariantMap{{"loginTimeout", 0}} << QString();
        // busyTimeout is checked for every driver, and a fraction such as 10.5 fails even under
        // PG.
        QTest::newRow("busy 30001") << "SQLite" << QVariantMap{{"busyTimeout", 30001}} << busy;
        QTest::newRow("busy fraction") << "PG" << QVariantMap{{"busyTimeout", 10.5}} << busy;
        // The charset is trimmed, then a word of letters, digits, underscore and hyphen is
        // accepted. An empty charset is accepted too, but an inner space or a dot is refused.
        QTest::newRow("charset word") << "PG" << QVariantMap{{"charset", " utf8_mb-4 "}} << QString();
        QTest::newRow("charset empty") << "PG" << QVariantMap{{"charset", ""}} << QString();
        QTest::newRow("charset blank") << "PG" << QVariantMap{{"charset", "utf 8"}} << charset;
        QTest::newRow("charset dot") << "PG" << QVariantMap{{"charset", "utf.8"}} << charset;
    }
    void optionTable()
    {
        QFETCH(QString, driver);
        QFETCH(QVariantMap, options);
        QFETCH(QString, error);
        auto view = viewWith(page());
        // The driver travels in the option map, so this slot tests the option path rather than
        // values stored in the document.
        options.insert(QStringLiteral("driver"), driver);
        const EtkDocument before = view->document();
        // The return value must be true exactly when the row expects no error.
        QCOMPARE(view->configureDatabase(QStringLiteral("etiketten"), QStringLiteral("SELECT 1"), false, options),
                 error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(view->databaseSettings().value("driver").toString(), driver);
            if (options.contains("charset"))
                QCOMPARE(view->databaseSettings().value("charset").toString(), options.value("charset").toString().trimmed());
            return;
        }
        QCOMPARE(view->status(), error);
        QVERIFY(view->error());
        QVERIFY(view->document() == before);
        // A view made from page() starts with no undo steps, and a rejected configure adds none.
        QCOMPARE(view->undoCount(), 0);
    }

    // The password given is remembered for the connection, untrimmed, but
    // kept out of the document: no undo state holds it.
    void serverFieldsAreTrimmedAndPasswordRemembered()
    {
        auto view = viewWith(page());
        // The Qt driver name QPSQL is stored as PG, as checked below.
        QVERIFY(view->configureDatabase(QStringLiteral("etiketten"), QStringLiteral("SELECT 1"), false,
                                        {{"driver", "QPSQL"}, {"server", " db.example "}, {"user", " anna "},
                                         {"password", " geheim "}, {"port", 5433}, {"loginTimeout", 30}}));
        const EtkDatabaseSettings stored = view->document().database;
        QCOMPARE(stored.driver, QStringLiteral("PG"));
        QCOMPARE(stored.server, QStringLiteral("db.example"));
        QCOMPARE(stored.user, QStringLiteral("anna"));
        QCOMPARE(stored.port, 5433);
        QCOMPARE(stored.loginTimeout, 30);
        QCOMPARE(stored.password, QString());
        // The remembered password is looked up from the stored settings and comes back exactly as
        // typed, spaces included, unlike the server and user, which are trimmed.
        QCOMPARE(rememberedDatabasePassword(stored), QStringLiteral(" geheim "));
        // No settings value contains the password text.
        for (const QVariant& value : view->databaseSettings())
            QVERIFY(!value.toString().contains(QStringLiteral("geheim")));
        // Neither the undone state nor the redone state carries the password.
        QVERIFY(view->undo());
        QCOMPARE(view->document().database.password, QString());
        QVERIFY(view->redo());
        QCOMPARE(view->document().database.password, QString());
    }

    void removingKeepsTheShownRecord()
    {
        auto view = connectedView();
        EtkDocument withPrint = view->document();
        withPrint.database.visibleFields = QStringLiteral("Name\r\n");
        // Removing the connection clears every print setting except the final file name, as the
        // comparison below shows.
        withPrint.printSettings = EtkPrintSettings{2, true, QStringLiteral("Nr"), QStringLiteral("2"),
                                                   QStringLiteral("3"), QStringLiteral("anderes.etk")};
        QVERIFY(view->commit(withPrint, {}));
        // Record 3 is shown, so that removal can write its values into the texts.
        QVERIFY(view->showDatabaseRecord(3));
        QVERIFY(view->removeDatabaseConnection());
        QCOMPARE(view->status(), QStringLiteral("Datenbankverbindung entfernt."));
        const EtkDocument& document = view->document();
        const EtkObject& object = document.objects.first();
        // The shown record's Name value replaces the stored text, and the object loses its field
        // binding.
        QCOMPARE(object.text, QStringLiteral("Name 3"));
        QCOMPARE(object.dataMode, 0);
        QVERIFY(object.databaseField.isEmpty());
        QVERIFY(!document.database.active);
        QVERIFY(document.database.visibleFields.isEmpty());
        // The file name and the query are kept, while active and visibleFields are cleared.
        QCOMPARE(document.database.fileName, m_database);
        QCOMPARE(document.database.query, m_query);
        QVERIFY(document.printSettings.has_value());
        QCOMPARE(*document.printSettings, (EtkPrintSettings{0, false, {}, {}, {}, QStringLiteral("anderes.etk")}));
        QCOMPARE(view->databaseRecord(), 0);
        QCOMPARE(view->databaseRecordCount(), 0);
        // An inactive connection cannot be removed again.
        QVERIFY(!view->removeDatabaseConnection());
        // Removal is one undo step, and undoing it makes the connection active again.
        QVERIFY(view->undo());
        QVERIFY(view->document().database.active);
    }

    void removingWithoutShownRecordKeepsStoredTexts()
    {
        auto view = connectedView();
        // Showing the saved values sets the shown record to 0.
        QVERIFY(view->showSavedValues());
        QCOMPARE(view->databaseRecord(), 0);
        QVERIFY(view->removeDatabaseConnection());
        // With no record shown, removal leaves the stored texts untouched.
        QCOMPARE(view->document().objects.first().text, QStringLiteral("gespeichert"));
        QCOMPARE(view->document().objects.first().dataMode, 0);
    }

    void passwordPromptForLocalKinds()
    {
        EtkDocument document = page();
        document.database.active = true;
        document.database.driver = QStringLiteral("SQLite");
        document.database.fileName = m_database;
        document.database.query = m_query;
        document.database.user = QStringLiteral("anna");
        // A SQLite file never asks for a password, even when a user is set.
        QVERIFY(!viewWith(document)->databaseNeedsPassword());
        document.database.driver = QStringLiteral("PG");
        document.database.user = QStringLiteral("  ");
        // A user made only of spaces counts as no user, so PG does not ask either.
        QVERIFY(!viewWith(document)->databaseNeedsPassword());
        document.database.user = QStringLiteral("anna");
        document.database.server = QStringLiteral("127.0.0.1");
        document.database.port = 1; // nobody listens there
        auto view = viewWith(document);
        // PG with a user and no remembered password asks for one.
        QVERIFY(view->databaseNeedsPassword());
        // A password that does not open the connection is not kept.
        QVERIFY(!view->setDatabasePassword(QStringLiteral("geheim")));
        QVERIFY(view->error());
        QVERIFY(view->databaseNeedsPassword());
        QCOMPARE(view->undoCount(), 0);
        QVERIFY(view->document().database.password.isEmpty());
    }

    void fileUrlResolvesAgainstTheLabel()
    {
        // Only the label's path matters here; the label file itself is never written.
        const QString label = m_dir.filePath(QStringLiteral("etikett.etk"));
        EtkDocument document = page();
        document.database.driver = QStringLiteral("SQLite");
        document.database.fileName = QStringLiteral("artikel.db");
        auto view = std::make_unique<LabelView>();
        // The relative file name is resolved against the label's folder, which is the folder that
        // holds m_database.
        QVERIFY(view->setDocument(document, QUrl::fromLocalFile(label)));
        QCOMPARE(view->databaseFileUrl(), QUrl::fromLocalFile(m_database));
        document.database.fileName = QStringLiteral("fehlt.db");
        QVERIFY(view->setDocument(document, QUrl::fromLocalFile(label)));
        // A file name that resolves to no existing file gives an empty URL.
        QVERIFY(view->databaseFileUrl().isEmpty());
        document.database.fileName = QStringLiteral("artikel.db");
        document.database.driver = QStringLiteral("PG");
        QVERIFY(view->setDocument(document, QUrl::fromLocalFile(label)));
        // Under PG no file URL is given, even though the file exists.
        QVERIFY(view->databaseFileUrl().isEmpty());
    }

    void queriesForTables()
    {
        auto view = viewWith(page());
        // The table name is wrapped in double quotes, and inner quotes are doubled, so Art"ikel
        // becomes "Art""ikel".
        QCOMPARE(view->sqliteQueryForTable(QStringLiteral("Art\"ikel")), QStringLiteral("SELECT * FROM \"Art\"\"ikel\""));
        // The general form with the SQLite driver gives the same text as the sqliteTableQuery
        // helper.
        QCOMPARE(view->databaseQueryForTable(QStringLiteral("Artikel"), QStringLiteral("SQLite")),
                 sqliteTableQuery(QStringLiteral("Artikel")));
        const QVariantList drivers = view->databaseDrivers();
        // SQLite comes first in the driver list and is marked as available.
        QCOMPARE(drivers.first().toMap().value("id").toString(), QStringLiteral("SQLite"));
        QVERIFY(drivers.first().toMap().value("available").toBool());
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewDatabase)
#include "tst_labelview_database.moc"

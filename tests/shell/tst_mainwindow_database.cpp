// The database commands of the main window against a real PostgreSQL
// server: the login asked before the records are read and asked again after
// a wrong password, the typed password handed to the view and then gone from
// the field, no login for SQLite, and an unreachable server reported in the
// login without a message box.

#include "../editor/database_fixtures.h"
#include "../values/database_server_fixtures.h"
#include "document/EtkFile.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

#include <QtQuickTest/quicktest.h>

using namespace marvolect;
using namespace marvolect::testing;

// Each test function opens a label in the window, and all of them talk to one PostgreSQL server.
// initTestCase starts that server and cleanupTestCase stops it. m_window is declared last, so C++
// destroys it before folder and postgres.
class MainWindowDatabaseTest : public QObject
{
    Q_OBJECT

    PostgresServer postgres;
    // Holds the label files and the SQLite database written by the tests, and goes away with the
    // test object.
    QTemporaryDir folder;

    // A label whose connection names the PostgreSQL server at `port`.
    QString postgresLabel(const QString& name, int port)
    {
        // The connection details go into the document's database settings with no password.
        // Opening the label therefore leaves the view needing one, as loginBeforeTheRecords checks
        // right after start.
        EtkDocument document = withObjects({numbered(fieldText(QStringLiteral("name"), QStringLiteral("x"), 5), 1)});
        EtkDatabaseSettings& d = document.database;
        d.active = true;
        // The label names its driver "PG", while initTestCase sets up the same server through Qt's
        // "QPSQL" driver.
        d.driver = QStringLiteral("PG");
        d.server = QStringLiteral("127.0.0.1");
        d.port = port;
        d.user = postgres.user;
        // fileName carries the database name, which must match the "etiketten" database created in
        // initTestCase.
        d.fileName = QStringLiteral("etiketten");
        // Ordered by nr, so the two rows inserted in initTestCase come back as records 1 and 2.
        d.query = QStringLiteral("SELECT nr, name FROM artikel ORDER BY nr");
        return write(name, document);
    }

    QString write(const QString& name, const EtkDocument& document)
    {
        QString error;
        const QString path = folder.filePath(name);
        // A failed save only warns and still returns the path, so callers get no error from here.
        if (!saveEtk(path, document, error))
            qWarning("saveEtk: %s", qPrintable(error));
        return path;
    }

    // The file is the only start argument. Waiting for polish lets the window's items get their
    // sizes before a test clicks or types into them.
    bool start(MainWindow& w, const QString& file)
    {
        QString error;
        if (!w.start({file}, error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return QQuickTest::qWaitForPolish(w.window());
    }

    QObject* dialog(MainWindow& w, const char* name)
    {
        // Looks the object up by objectName among all of the window's children, not only direct
        // ones.
        return w.window()->findChild<QObject*>(QLatin1String(name));
    }

    void trigger(MainWindow& w, const char* action)
    {
        // The failure message names the action, so a disabled action shows which one was not
        // triggered. The trigger slot is then invoked by name through the meta-object system.
        QVERIFY2(w.action(action)->property("enabled").toBool(), action);
        QMetaObject::invokeMethod(w.action(action), "trigger");
    }

    // One window for the functions (made last, dropped first).
    SharedWindow m_window;

private slots:
    void initTestCase()
    {
        setProgramLanguage(QStringLiteral("de"));
        QString error;
        QVERIFY2(postgres.start(error), qPrintable(error));
        // The database must exist before the QPSQL connection below can name it with
        // setDatabaseName.
        QVERIFY2(postgres.execute({QStringLiteral("CREATE DATABASE etiketten")}, error), qPrintable(error));
        // Both statements run over one connection with the server's own user and password. The
        // table gets exactly two rows, which loginBeforeTheRecords later counts.
        QVERIFY2(executeOn(
                     QStringLiteral("QPSQL"),
                     [&](QSqlDatabase& db) {
                         db.setHostName(QStringLiteral("127.0.0.1"));
                         db.setPort(postgres.port);
                         db.setDatabaseName(QStringLiteral("etiketten"));
                     },
                     postgres.user, postgres.password,
                     {QStringLiteral("CREATE TABLE artikel (nr INTEGER PRIMARY KEY, name TEXT)"),
                      QStringLiteral("INSERT INTO artikel VALUES (1, 'Schraube'), (2, 'Mutter')")},
                     error),
                 qPrintable(error));
    }

    void cleanupTestCase() { postgres.stop(); }

    // First: the view remembers a password given once for its server.
    void escapeDropsTheTypedPassword()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, postgresLabel(QStringLiteral("pg.etk"), postgres.port)));
        LabelView* view = w.editor();
        // No password is known yet, so reloading asks for the login instead of reading.
        trigger(w, "reloadDatabase");
        QObject* login = dialog(w, "databaseLoginDialog");
        QTRY_VERIFY(login->property("opened").toBool());
        QQuickItem* field = w.item(QStringLiteral("databaseLoginPassword"));
        typeText(field, postgres.password);
        // Escape after typing must hand nothing to the view. The field ends empty, the view still
        // needs a password and no records are read.
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QTRY_VERIFY(!login->property("visible").toBool());
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(view->databaseNeedsPassword());
        QCOMPARE(view->databaseRecordCount(), 0);
    }

    void loginBeforeTheRecords()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, postgresLabel(QStringLiteral("pg.etk"), postgres.port)));
        LabelView* view = w.editor();
        QVERIFY(view->databaseNeedsPassword());
        // The records command asks for the login first; the records dialog stays closed until the
        // login succeeds.
        trigger(w, "records");
        QObject* login = dialog(w, "databaseLoginDialog");
        QTRY_VERIFY(login->property("opened").toBool());
        QCOMPARE(w.text(QStringLiteral("databaseLoginUser")), postgres.user);
        QQuickItem* field = w.item(QStringLiteral("databaseLoginPassword"));
        QVERIFY(field->hasActiveFocus());
        QObject* records = dialog(w, "databaseRecordsDialog");

        // A wrong password is refused in the login, which asks again.
        typeText(field, QStringLiteral("falsch"));
        QTest::keyClick(w.window(), Qt::Key_Return);
        QTRY_VERIFY(w.item(QStringLiteral("databaseLoginFailure"))->isVisible());
        QVERIFY2(w.text(QStringLiteral("databaseLoginFailure"))
                     .startsWith(QStringLiteral("Die Datenbankverbindung konnte nicht geöffnet werden.")),
                 qPrintable(w.text(QStringLiteral("databaseLoginFailure"))));
        QVERIFY(login->property("visible").toBool());
        // After a refusal the field is emptied and keeps focus, so the user can type the next
        // attempt at once.
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(field->hasActiveFocus());
        QVERIFY(view->databaseNeedsPassword());
        QVERIFY(!records->property("visible").toBool());
        w.saveForLooking(QStringLiteral("database-login-refused"));

        typeText(field, postgres.password);
        QTest::keyClick(w.window(), Qt::Key_Return);

        // With the right password the login closes, the field is emptied again, and the records
        // dialog opens with both rows.
        QTRY_VERIFY(!login->property("visible").toBool());
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(!view->databaseNeedsPassword());
        QTRY_VERIFY(records->property("opened").toBool());
        QCOMPARE(view->databaseRecordCount(), 2);
        // The accepted password must not appear in the status text.
        QVERIFY(!view->status().contains(postgres.password));
    }

    // The login cannot open the connection: it says why and stays open.
    void unreachableServerShowsInTheLogin()
    {
        MainWindow& w = m_window.get();
        // The label names a port from freeLoopbackPort instead of the server's port, so opening
        // the connection fails.
        QVERIFY(start(w, postgresLabel(QStringLiteral("weg.etk"), freeLoopbackPort())));
        LabelView* view = w.editor();
        trigger(w, "reloadDatabase");
        QObject* login = dialog(w, "databaseLoginDialog");
        QTRY_VERIFY(login->property("opened").toBool());
        typeText(w.item(QStringLiteral("databaseLoginPassword")), QStringLiteral("irgendwas"));
        QTest::keyClick(w.window(), Qt::Key_Return);
        QTRY_VERIFY(w.item(QStringLiteral("databaseLoginFailure"))->isVisible());
        QVERIFY(view->error());
        QVERIFY(!view->status().contains(QStringLiteral("irgendwas")));
        // The reason is shown twice, as the login's failure text and in the status bar, and both
        // equal the view's status.
        QCOMPARE(w.text(QStringLiteral("databaseLoginFailure")), view->status());
        QCOMPARE(w.text(QStringLiteral("statusText")), view->status());
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QTRY_VERIFY(!login->property("visible").toBool());
        QVERIFY(view->databaseNeedsPassword());
        QCOMPARE(view->databaseRecordCount(), 0);
        // Neither the failed connection nor the Escape adds an undo step. No message box is raised
        // either, so w.message() stays empty.
        QCOMPARE(view->undoCount(), 0);
        QCOMPARE(w.message(), QString());
    }

    void sqliteNeedsNoLogin()
    {
        // The CSV text uses ';' between fields and has three data rows, so three records are
        // expected after the reload.
        const QString database = sqliteFromCsv(folder, QStringLiteral("artikel.db"), QStringLiteral("artikel"),
                                               "nr;name\n1;Schraube\n2;Mutter\n3;Scheibe\n");
        QVERIFY(!database.isEmpty());
        EtkDocument document = withObjects({numbered(fieldText(QStringLiteral("name"), QStringLiteral("x"), 5), 1)});
        // The driver is left unset. Only the file name and query are given, and the test expects
        // the reload to read without a login.
        document.database.active = true;
        document.database.fileName = database;
        document.database.query = QStringLiteral("SELECT * FROM artikel");
        MainWindow& w = m_window.get();
        QVERIFY(start(w, write(QStringLiteral("sqlite.etk"), document)));
        trigger(w, "reloadDatabase");
        // The login dialog stays hidden and all three rows are read straight away.
        QVERIFY(!dialog(w, "databaseLoginDialog")->property("visible").toBool());
        QCOMPARE(w.editor()->databaseRecordCount(), 3);
        QVERIFY(w.action("reloadCsv")->property("enabled").toBool());

        // Removing the connection asks first.
        trigger(w, "removeConnection");
        QObject* confirmation = dialog(w, "databaseConfirmation");
        QTRY_VERIFY(confirmation->property("opened").toBool());
        QCOMPARE(confirmation->property("title").toString(), QStringLiteral("Verbindung entfernen"));
        // Confirming with Yes turns the connection off. As a result the records command is no
        // longer enabled.
        w.click(w.item(QStringLiteral("databaseConfirmationYes")));
        QTRY_VERIFY(!confirmation->property("visible").toBool());
        QVERIFY(!w.editor()->databaseSettings().value("active").toBool());
        QVERIFY(!w.action("records")->property("enabled").toBool());
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowDatabaseTest)
#include "tst_mainwindow_database.moc"

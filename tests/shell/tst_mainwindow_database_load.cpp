// "Datenbank neu laden" on a SQLite file large enough to be read on a
// worker, directly and through an ODBC data source: the busy panel with its
// cancel control, Escape and "Abbrechen" ending the read early with the
// label, its undo history and the records shown before left as they were,
// every other input held back meanwhile, and a read that is not cancelled
// taking all rows. A long script of the SQLite workbench runs under the
// same panel and its cancel leaves the file as it was.

#include "../editor/database_fixtures.h"
#include "../values/csv_fixtures.h"
#include "../values/database_server_fixtures.h"
#include "editor/BusyWork.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

constexpr int allRows = 100000; // the most a read takes

// A file of over a megabyte with the table "artikel" of `allRows` rows.
bool writeArticles(const QString& path)
{
    return sqliteWith(path, {QStringLiteral("CREATE TABLE artikel AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                            "SELECT x + 1 FROM n WHERE x < %1) SELECT x AS Nr, 'Name ' || x AS Name "
                                            "FROM n")
                                 .arg(allRows)});
}

// "artikel" becomes a view on a counter, a row at every `every`th step.
// Counting without end, a read that is not cancelled ends only at the row
// limit or the statement's time limit, each with a message of its own.
// Through ODBC, where nothing else would stop a step that is not
// interrupted, the counter stops at `end`.
bool makeArticlesSlow(const QString& path, int every, qint64 end)
{
    const QString bound = end > 0 ? QStringLiteral(" WHERE x < %1").arg(end) : QString();
    return sqliteExec(path, {QStringLiteral("ALTER TABLE artikel RENAME TO alle"),
                             QStringLiteral("CREATE VIEW artikel AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                            "SELECT x + 1 FROM n%1) SELECT x AS Nr, 'Name ' || x AS Name FROM n "
                                            "WHERE x % %2 = 0")
                                 .arg(bound)
                                 .arg(every)});
}

// "Datenbank neu laden" chosen in the menu "Datenbank" with the mouse.
void reload(MainWindow& main)
{
    QObject* action = main.action("reloadDatabase");
    QVERIFY(action->property("enabled").toBool());
    QObject* menu = main.openMenu(QStringLiteral("databaseMenu"));
    QVERIFY(menu);
    for (QQuickItem* entry : main.menuEntries(menu)) {
        if (entry->property("action").value<QObject*>() == action) {
            main.click(entry);
            return;
        }
    }
    QFAIL("no menu entry of the action");
}

// Whether a menu of the window is drawn.
bool menuShown(MainWindow& main)
{
    for (QObject* menu : main.window()->findChildren<QObject*>()) {
        if (menu->inherits("QQuickMenu") && menu->property("visible").toBool())
            return true;
    }
    return false;
}

// Acts once from inside the loop a read waits in, when the busy panel is
// up and its busy sign has faded in; notes what the panel showed then and
// saves the window as `shot` for looking.
class PanelAnswer
{
public:
    PanelAnswer(MainWindow& main, const QString& shot, std::function<void(QQuickItem* abort)> act)
    {
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this, &main, shot, act = std::move(act)] {
            QObject* panel = main.object(QStringLiteral("databaseLoadProgress"));
            QQuickItem* abort = main.item(QStringLiteral("busyAbort"));
            if (!panel->property("opened").toBool() || !abort || !abort->isVisible() || ++openTicks < 15)
                return;
            poll.stop();
            acted = true;
            main.saveForLooking(shot);
            menuWhileReading = menuShown(main);
            const QRectF button = abort->mapRectToScene(abort->boundingRect());
            const auto* box = qobject_cast<QQuickItem*>(qvariant_cast<QObject*>(panel->property("contentItem")));
            panelInWindow = QRectF(0, 0, main.window()->width(), main.window()->height()).contains(button)
                            && box && box->height() > 0;
            statusWhileReading = main.text(QStringLiteral("statusText"));
            panelText = main.text(QStringLiteral("databaseLoadText"));
            act(abort);
            // What the window shows the next time its loop runs: a cancel
            // does not wait for a read that cannot stop at once.
            QTimer::singleShot(0, &poll, [this, &main] {
                statusAfterCancel = main.text(QStringLiteral("statusText"));
                panelAfterCancel = main.object(QStringLiteral("databaseLoadProgress"))->property("opened").toBool();
            });
        });
        poll.start();
    }

    bool acted = false;
    bool panelInWindow = false;
    bool menuWhileReading = true;
    QString statusWhileReading;
    QString panelText;
    QString statusAfterCancel;
    bool panelAfterCancel = true;

private:
    QTimer poll;
    int openTicks = 0;
};

} // namespace

class MainWindowDatabaseLoadTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    OdbcSetup odbc;

    // A label showing "Name" of the file's articles, read directly or
    // through an ODBC data source of the file, whose driver steps through
    // the rows as they are fetched or reads them all in the statement's call.
    QString articleLabel(const QString& name, QString& database, bool throughOdbc = false, bool odbcSteps = false)
    {
        database = folder.filePath(name + QStringLiteral(".db"));
        if (!writeArticles(database))
            return {};
        EtkDocument document = sqliteLabel(database, QStringLiteral("SELECT Nr, Name FROM artikel"));
        if (throughOdbc) {
            QString error;
            if (!odbc.addSqliteSource(name, database, error, odbcSteps ? "StepAPI=1\n" : "StepAPI=0\n")) {
                qWarning("%s", qPrintable(error));
                return {};
            }
            document.database.driver = QStringLiteral("ODBC");
            document.database.fileName = name;
        }
        return writeLabel(folder.filePath(name + QStringLiteral(".etk")), document);
    }

    // One window for the functions and rows that can share it (made last,
    // dropped first).
    SharedWindow m_window;

private slots:
    void initTestCase()
    {
        setProgramLanguage(QStringLiteral("de"));
        QString error;
        QVERIFY2(odbc.start({}, error), qPrintable(error));
    }

    void notCancelledReadsAllRows()
    {
        QString database;
        const QString label = articleLabel(QStringLiteral("voll"), database);
        QVERIFY(!label.isEmpty());
        QVERIFY(QFileInfo(database).size() >= 1024 * 1024);
        MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        LabelView* view = main.editor();
        bool loadingSeen = false;
        const QMetaObject::Connection seen =
            connect(view, &LabelView::databaseLoadingChanged, [&] { loadingSeen |= view->databaseLoading(); });
        reload(main);
        disconnect(seen);
        QVERIFY(loadingSeen);
        QVERIFY(!view->databaseLoading());
        QCOMPARE(view->databaseRecordCount(), allRows);
        QCOMPARE(view->databaseRecordValues(allRows, {QStringLiteral("Name")}),
                 QStringList{QStringLiteral("Name %1").arg(allRows)});
        QCOMPARE(main.text(QStringLiteral("statusText")), QStringLiteral("Datensatz 1 von %1.").arg(allRows));
        QTRY_VERIFY(!main.object(QStringLiteral("databaseLoadProgress"))->property("visible").toBool());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // Escape while one long SQLite step runs, the click while rows come in.
    void cancelKeepsEverything_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("throughOdbc");
        QTest::addColumn<bool>("odbcSteps");
        QTest::addColumn<int>("every");
        QTest::addColumn<qint64>("end");
        QTest::newRow("Escape inside a step") << true << false << false << 1000000000 << qint64(0);
        QTest::newRow("Abbrechen between rows") << false << false << false << 1000 << qint64(0);
        QTest::newRow("Abbrechen between ODBC rows") << false << true << true << 2000 << qint64(40000000);
        // The driver cannot be stopped inside its call: the window goes on
        // at once, and the rows of the call are dropped when it returns.
        // The call counts for seconds, far longer than the panel takes to
        // come up; it runs on after the cancel, and the program's end waits
        // for it.
        QTest::newRow("Abbrechen inside an ODBC call") << false << true << false << 2000 << qint64(6000000);
    }
    void cancelKeepsEverything()
    {
        QFETCH(bool, escape);
        QFETCH(bool, throughOdbc);
        QFETCH(bool, odbcSteps);
        QFETCH(int, every);
        QFETCH(qint64, end);
        QString database;
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        const QString label = articleLabel(name, database, throughOdbc, odbcSteps);
        QVERIFY(!label.isEmpty());
        MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        main.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main.window()));
        LabelView* view = main.editor();
        view->selectObject(0, false);
        QVERIFY(view->nudgeSelected(1, 0));
        QVERIFY(view->loadDatabaseRecords(true));
        QVERIFY(view->showDatabaseRecord(2));
        const EtkDocument document = view->document();
        const int undoSteps = view->undoCount();
        QVERIFY(makeArticlesSlow(database, every, end));

        PanelAnswer answer(main, QStringLiteral("database-load-") + QString::fromLatin1(QTest::currentDataTag()),
                           [&](QQuickItem* abort) {
            // Held back: an undo, deleting the selected text, a click on the canvas.
            QTest::keyClick(main.window(), Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(main.window(), Qt::Key_Delete);
            QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
            if (escape)
                QTest::keyClick(main.window(), Qt::Key_Escape);
            else
                QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier,
                                  abort->mapToScene(abort->boundingRect().center()).toPoint());
        });
        reload(main);
        QVERIFY(answer.acted);
        QVERIFY(answer.panelInWindow);
        QVERIFY(!answer.menuWhileReading);
        QCOMPARE(answer.statusWhileReading, QStringLiteral("Die Datenbanksätze werden gelesen …"));
        QCOMPARE(answer.panelText, answer.statusWhileReading);
        QTRY_COMPARE(answer.statusAfterCancel, QStringLiteral("Das Lesen der Datenbanksätze wurde abgebrochen."));
        QVERIFY(!answer.panelAfterCancel);
        QCOMPARE(view->status(), QStringLiteral("Das Lesen der Datenbanksätze wurde abgebrochen."));
        QVERIFY(!view->error());
        QCOMPARE(main.text(QStringLiteral("statusText")), view->status());
        QVERIFY(!view->databaseLoading());
        QCOMPARE(view->databaseRecordCount(), allRows);
        QCOMPARE(view->databaseRecord(), 2);
        QCOMPARE(view->databaseRecordValues(2, {QStringLiteral("Name")}), QStringList{QStringLiteral("Name 2")});
        QVERIFY(view->document() == document);
        QCOMPARE(view->undoCount(), undoSteps);
        QCOMPARE(view->selectedIndex(), 0);
        QTRY_VERIFY(!main.object(QStringLiteral("databaseLoadProgress"))->property("visible").toBool());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // OK in the database dialog reads the records under the dialog: Escape
    // ends the read, not the dialog, which says so and stays open with the
    // connection not taken.
    void cancelUnderTheDatabaseDialog()
    {
        QString database;
        const QString label = articleLabel(QStringLiteral("dialog"), database);
        QVERIFY(!label.isEmpty());
        QVERIFY(makeArticlesSlow(database, 1000, 0));
        MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        main.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main.window()));
        LabelView* view = main.editor();
        const EtkDocument document = view->document();
        QMetaObject::invokeMethod(main.action("databaseConnection"), "trigger");
        QObject* dialog = main.object(QStringLiteral("databaseDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        PanelAnswer answer(main, QStringLiteral("database-load-dialog"),
                           [&](QQuickItem*) { QTest::keyClick(main.window(), Qt::Key_Escape); });
        clickItem(main.item(QStringLiteral("okButton")));
        QVERIFY(answer.acted);
        QVERIFY(answer.panelInWindow);
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("message").toString(),
                 QStringLiteral("Das Lesen der Datenbanksätze wurde abgebrochen."));
        QCOMPARE(view->databaseRecordCount(), 0);
        QVERIFY(view->document() == document);
        QCOMPARE(view->undoCount(), 0);
        QTRY_VERIFY(!main.object(QStringLiteral("databaseLoadProgress"))->property("visible").toBool());
    }

    // "SQL-Änderung ausführen…" in the SQLite workbench with a script of over
    // a megabyte, the size of a dump: the busy panel names the work,
    // and its cancel stops the script in its last statement, which counts
    // for minutes. The file keeps what it held; the workbench stays open
    // and says so, not as an error.
    void cancelScriptInTheWorkbench_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Abbrechen") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelScriptInTheWorkbench()
    {
        QFETCH(bool, escape);
        const QString database = folder.filePath(QStringLiteral("werkbank_%1.db").arg(escape));
        QVERIFY(sqliteWith(database, {QStringLiteral("CREATE TABLE artikel (Nr INTEGER, Name TEXT)"),
                                      QStringLiteral("INSERT INTO artikel VALUES (1, 'Apfel')")}));
        const QByteArray before = fileHash(database);
        const QString name(1000, u'x');
        QString script;
        for (int i = 2; i < 1100; ++i)
            script += QStringLiteral("INSERT INTO artikel VALUES (%1, '%2');\n").arg(i).arg(name);
        script += QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                 "SELECT x + 1 FROM n WHERE x < 10000000000) SELECT x FROM n);\n");
        QVERIFY(script.size() >= kBusyWorkBytes);

        MainWindow& main = m_window.get();
        QVERIFY(main.start({}));
        main.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main.window()));
        QMetaObject::invokeMethod(main.action("createDatabase"), "trigger");
        QObject* dialog = main.object(QStringLiteral("databaseCreateDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QMetaObject::invokeMethod(dialog, "useDatabase", Q_ARG(QVariant, QUrl::fromLocalFile(database)));
        main.item(QStringLiteral("statement"))->setProperty("text", script);
        main.click(main.item(QStringLiteral("executeChange")));
        QObject* confirmation = main.object(QStringLiteral("changeConfirmation"));
        QTRY_VERIFY(confirmation->property("opened").toBool());

        bool questionShown = true;
        PanelAnswer answer(main, QStringLiteral("database-script-") + QString::fromLatin1(QTest::currentDataTag()),
                           [&](QQuickItem* abort) {
            questionShown = confirmation->property("visible").toBool();
            if (escape)
                QTest::keyClick(main.window(), Qt::Key_Escape);
            else
                QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier,
                                  abort->mapToScene(abort->boundingRect().center()).toPoint());
        });
        QMetaObject::invokeMethod(confirmation, "accept");
        QVERIFY(answer.acted);
        QVERIFY(!questionShown);
        QVERIFY(answer.panelInWindow);
        QCOMPARE(answer.statusWhileReading, QStringLiteral("Das SQL-Skript wird ausgeführt …"));
        QCOMPARE(answer.panelText, answer.statusWhileReading);
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("message").toString(),
                 QStringLiteral("Das Skript wurde abgebrochen und hat nichts geändert."));
        QVERIFY(!dialog->property("messageIsError").toBool());
        QCOMPARE(fileHash(database), before);
        QCOMPARE(sqliteRows(database, QStringLiteral("SELECT Nr, Name FROM artikel")),
                 (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Apfel")}}));
        QVERIFY(!qvariant_cast<LabelView*>(main.property("view"))->databaseLoading());
        QTRY_VERIFY(!main.object(QStringLiteral("databaseLoadProgress"))->property("visible").toBool());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowDatabaseLoadTest)
#include "tst_mainwindow_database_load.moc"

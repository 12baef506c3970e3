// The start-up label: checkStartupFile() called directly through the
// sequence of a file that appears, stays, disappears and comes back, and the
// timer that calls it.

#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

using namespace marvolect;

namespace {

// Builds the settings map that applyProgramSettings takes in these tests: editing and saving
// unlocked, the start-up file switched on, and the given path passed as a local-file URL.
QVariantMap startupOn(const QString& path)
{
    return {{QStringLiteral("editingLocked"), false}, {QStringLiteral("savingLocked"), false},
            {QStringLiteral("startupEnabled"), true}, {QStringLiteral("startupFile"), QUrl::fromLocalFile(path)}};
}

} // namespace

class MainWindowStartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setProgramLanguage(QStringLiteral("de")); }

    // The steps build on one another: the window opened by the second check is kept in window and
    // looked at again after each later change, so the order of the blocks matters.
    void startupLabelSequence()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Start.etk"));
        testing::MainWindow main;
        QVERIFY(main.start({}));
        main.call("applyProgramSettings", startupOn(path));

        // The file does not exist yet, so the check only raises startupFileMissing and opens no
        // window.
        main.call("checkStartupFile");
        QVERIFY(main.property("startupFileMissing").toBool());
        QCOMPARE(main.documents().size(), 0);

        // It appears: opened.
        testing::writeLabel(path, 100, 60, {QRectF(5, 5, 20, 10)});
        main.call("checkStartupFile");
        QCOMPARE(main.documents().size(), 1);
        QQuickItem* window = main.documents().constFirst();
        // The width 100 is the one writeLabel was given above.
        QCOMPARE(main.editor(window)->pageWidth(), 100.0);

        // It stays: not opened again, not even after the user closed it.
        main.call("checkStartupFile");
        QCOMPARE(main.documents().size(), 1);

        // Deleted and made anew: reloaded in its window.
        QVERIFY(QFile::remove(path));
        // Checking while the file is gone sets startupFileMissing again, so the file made next
        // counts as new rather than as the one already open.
        main.call("checkStartupFile");
        QVERIFY(main.property("startupFileMissing").toBool());
        testing::writeLabel(path, 80, 50, {QRectF(5, 5, 20, 10)});
        main.call("checkStartupFile");
        QCOMPARE(main.documents().size(), 1);
        // The same window now shows a width of 80, so the new file was loaded into it and no
        // second window was opened.
        QCOMPARE(main.editor(window)->pageWidth(), 80.0);
        QCOMPARE(main.message(), QString());

        // Again, with unsaved changes in the window: a message, nothing lost.
        LabelView* editor = main.editor(window);
        editor->selectObject(0, false);
        // Moving the selected object by one unit in x makes the window dirty.
        QVERIFY(editor->nudgeSelected(1, 0));
        QVERIFY(editor->dirty());
        QVERIFY(QFile::remove(path));
        // Two checks are needed: the first sees the file gone, and the second sees it made again,
        // now with width 70.
        main.call("checkStartupFile");
        testing::writeLabel(path, 70, 40);
        main.call("checkStartupFile");
        QCOMPARE(main.message(), QStringLiteral("Das Startetikett wurde neu angelegt. Dieses Fenster enthält "
                                                "ungespeicherte Änderungen."));
        main.closeMessage();
        QVERIFY(editor->dirty());
        // The width is still 80, not the new file's 70, so the unsaved changes were kept.
        QCOMPARE(editor->pageWidth(), 80.0);

        // Closed by the user while it stays: not reopened.
        main.call("removeDocument", QVariant::fromValue(window));
        main.call("checkStartupFile");
        // The file still exists and has not been made again, so the check does not reopen it.
        QCOMPARE(main.documents().size(), 0);
    }

    // The first window is started without files, so the repeating 3000 ms timer runs once the
    // settings are applied; the second is started with the start-up label itself, and its timer
    // stays stopped.
    void timerRunsOnlyWithoutStartFiles()
    {
        QTemporaryDir folder;
        const QString path = testing::writeLabel(folder.filePath(QStringLiteral("Start.etk")));
        {
            testing::MainWindow main;
            QVERIFY(main.start({}));
            QObject* timer = main.window()->findChild<QObject*>(QStringLiteral("startupTimer"));
            QVERIFY(timer);
            QCOMPARE(timer->property("interval").toInt(), 3000);
            QVERIFY(!timer->property("running").toBool());
            main.call("applyProgramSettings", startupOn(path));
            QVERIFY(timer->property("running").toBool());
            QVERIFY(timer->property("repeat").toBool());
        }
        testing::MainWindow main;
        QVERIFY(main.start({path}));
        main.call("applyProgramSettings", startupOn(path));
        QObject* timer = main.window()->findChild<QObject*>(QStringLiteral("startupTimer"));
        QVERIFY(!timer->property("running").toBool());
        main.call("checkStartupFile");
        // The label is already open as a start file, so the check does not open a second copy.
        QCOMPARE(main.documents().size(), 1);
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowStartupTest)
#include "tst_mainwindow_startup.moc"

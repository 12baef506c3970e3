// Closing label windows and the program: the question about unsaved
// changes, the quit sequence through every unsaved label, running prints
// that hold the close, the window geometry stored only on the real close, and
// nothing left behind by closed labels.

#include "../document/etklegacy_fixtures.h"
#include "editor/EditorSettings.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"
#include "object_count.h"

#include <QQmlEngine>
#include <QSettings>

using namespace marvolect;
using testing::MainWindow;
using testing::ObjectCount;

class MainWindowCloseTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    QString path(const QString& name) const { return folder.filePath(name); }

    // A label file opened in the window and moved by 1 mm, so it is unsaved.
    QQuickItem* unsaved(MainWindow& main, const QString& name)
    {
        const QString file = testing::writeLabel(path(name), 100, 60, {QRectF(10, 10, 30, 10)});
        if (!main.call("openEtikett", QUrl::fromLocalFile(file)).toBool())
            return nullptr;
        main.editor()->selectAll();
        main.editor()->nudgeSelected(1, 0);
        return main.activeDocument();
    }

    static void start(MainWindow& main)
    {
        QString error;
        QVERIFY2(main.start({}, error), qPrintable(error));
    }

    static QString question(const MainWindow& main)
    {
        return main.dialogVisible(QStringLiteral("unsavedDialog")) ? main.text(QStringLiteral("unsavedText")) : QString();
    }

    static bool geometryStored()
    {
        QSettings settings = applicationSettings();
        settings.sync();
        return settings.contains(QStringLiteral("window/main"));
    }

    // A print of the sample label that runs for a while, shown as the window's task.
    QObject* startLongPrint(MainWindow& main)
    {
        if (!main.call("openEtikett", QUrl::fromLocalFile(QStringLiteral(MARVOLECT_SOURCE_DIR "/examples/sample.etk")))
                 .toBool())
            return nullptr;
        QObject* task = main.editor()->startPrintPdf(QUrl::fromLocalFile(path(QStringLiteral("druck.pdf"))),
                                                     {{QStringLiteral("quantity"), 10000}});
        if (task)
            main.window()->setProperty("printTasks", QVariantList{QVariant::fromValue(task)});
        return task;
    }

    static void stopPrint(QObject* task)
    {
        QMetaObject::invokeMethod(task, "cancel");
        QTRY_VERIFY_WITH_TIMEOUT(!task->property("running").toBool(), 30000);
    }

    // One window for the functions and rows that can share it (made last,
    // dropped first). A quit or a print still held ends it; the next
    // function then gets a new one.
    testing::SharedWindow m_window;

private slots:
    void initTestCase()
    {
        setProgramLanguage(QStringLiteral("de"));
        // The program ends its event loop with the window; the tests go on.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    void init() { testing::clearSettings(); }

    // A closed label window leaves nothing behind: once the program's lasting
    // caches are filled, more rounds of opening, editing and closing labels
    // end with the same objects alive and the same connections between them
    // (a connection left on a lasting object per window or per edit adds up
    // over a working day).
    void closedLabelsLeaveNothing()
    {
        QStringList files;
        for (const char* name : {"runde.etk", "zweite.etk"})
            files << testing::writeLabel(path(QString::fromLatin1(name)), 100, 60,
                                         {QRectF(10, 10, 30, 10), QRectF(10, 30, 40, 10)});
        // A window made while the objects are counted (the connections of
        // one made before would go uncounted); the later functions go on
        // with it.
        m_window.drop();
        ObjectCount objects;
        MainWindow& main = m_window.get();
        start(main);
        const auto rounds = [&](int count) {
            for (int round = 0; round < count; ++round) {
                for (const QString& file : files)
                    QVERIFY(main.call("openEtikett", QUrl::fromLocalFile(file)).toBool());
                QCOMPARE(main.documents().size(), files.size());
                while (QQuickItem* document = main.activeDocument()) {
                    main.editor()->selectAll();
                    main.editor()->nudgeSelected(1, 0);
                    main.editor()->undo();
                    main.call("requestDocumentClose", QVariant::fromValue(document));
                }
                QCOMPARE(main.documents().size(), 0);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            qmlEngine(main.window()->contentItem())->collectGarbage();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        };
        rounds(3);
        const QMap<QString, int> filled = objects.live();
        const QMap<QString, int> connected = objects.connections();
        rounds(4);
        // Qt's picture cache keeps the textures of unused pictures (the menu
        // symbols of a closed window) until a 30-second timer of its own
        // lets them go, by size, so on a slow machine their count moves
        // between the two counts without anything being left behind.
        const auto withoutCachedPictures = [](QMap<QString, int> counts) {
            counts.remove(QStringLiteral("QQuickDefaultTextureFactory"));
            return counts;
        };
        const QStringList made =
            testing::countChanges(withoutCachedPictures(filled), withoutCachedPictures(objects.live()));
        QVERIFY2(made.isEmpty(), qPrintable(made.join(u'\n')));
        const QStringList connections = testing::countChanges(connected, objects.connections());
        QVERIFY2(connections.isEmpty(), qPrintable(connections.join(u'\n')));
    }

    void unsavedQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Speichern") << "unsavedSave" << true << true;
        QTest::newRow("Verwerfen") << "unsavedDiscard" << true << false;
        QTest::newRow("Abbrechen") << "unsavedCancel" << false << false;
        QTest::newRow("Escape") << "" << false << false;
    }
    void unsavedQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        MainWindow& main = m_window.get();
        start(main);
        QQuickItem* document = unsaved(main, QStringLiteral("frage.etk"));
        QVERIFY(document);
        const QDateTime written = QFileInfo(path(QStringLiteral("frage.etk"))).lastModified();
        QTest::qWait(20);

        main.call("requestDocumentClose", QVariant::fromValue(document));
        QCOMPARE(question(main), QStringLiteral("Änderungen an „frage“ speichern?"));
        main.saveForLooking(QStringLiteral("unsaved"));
        QCOMPARE(main.property("pendingOperation").toString(), QStringLiteral("document"));
        QVERIFY(main.property("documentCommandsBlocked").toBool());
        if (answer.isEmpty())
            QTest::keyClick(main.window(), Qt::Key_Escape);
        else
            main.click(main.item(answer));
        QTRY_VERIFY(!main.dialogVisible(QStringLiteral("unsavedDialog")));
        QTRY_COMPARE(main.documents().size(), closed ? 0 : 1);
        QTRY_COMPARE(main.property("pendingOperation").toString(), QString());
        QVERIFY(main.property("pendingDocument").value<QObject*>() == nullptr);
        QCOMPARE(QFileInfo(path(QStringLiteral("frage.etk"))).lastModified() != written, saved);
    }

    void quitAsksAboutEachUnsavedLabelInOrder()
    {
        MainWindow& main = m_window.get();
        start(main);
        QQuickItem* first = unsaved(main, QStringLiteral("erstes.etk"));
        QQuickItem* second = unsaved(main, QStringLiteral("zweites.etk"));
        QVERIFY(first && second);
        testing::writeLabel(path(QStringLiteral("sauber.etk")));
        QVERIFY(main.call("openEtikett", QUrl::fromLocalFile(path(QStringLiteral("sauber.etk")))).toBool());

        QVERIFY(!main.window()->close());
        QCOMPARE(question(main), QStringLiteral("Änderungen an „erstes“ speichern?"));
        main.click(main.item(QStringLiteral("unsavedSave")));
        QTRY_COMPARE(question(main), QStringLiteral("Änderungen an „zweites“ speichern?"));
        QVERIFY(!first->property("dirty").toBool());
        main.click(main.item(QStringLiteral("unsavedCancel")));
        QTRY_VERIFY(!main.dialogVisible(QStringLiteral("unsavedDialog")));
        QCOMPARE(main.property("pendingOperation").toString(), QString());
        QVERIFY(main.window()->isVisible());
        QCOMPARE(main.documents().size(), 3);
        QVERIFY(second->property("dirty").toBool());
        QVERIFY(!geometryStored());

        // Asked again, only the label still unsaved remains.
        QVERIFY(!main.window()->close());
        QCOMPARE(question(main), QStringLiteral("Änderungen an „zweites“ speichern?"));
        QVERIFY(!geometryStored());
        main.click(main.item(QStringLiteral("unsavedDiscard")));
        QTRY_VERIFY(!main.window()->isVisible());
        QVERIFY(geometryStored());
        QSettings settings = applicationSettings();
        QCOMPARE(settings.value(QStringLiteral("window/main")).toMap().value(QStringLiteral("width")).toInt(),
                 main.window()->width());
    }

    void failedSaveStopsTheQuit()
    {
        // An old label goes through the save dialog, which proposes its folder.
        QFile old(path(QStringLiteral("alt.etk")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(legacyfix::everyKind(10).bytes());
        old.close();
        MainWindow& main = m_window.get();
        start(main);
        QVERIFY(main.call("importEtikett", QUrl::fromLocalFile(path(QStringLiteral("alt.etk")))).toBool());
        main.editor()->selectAll();
        QVERIFY(main.editor()->nudgeSelected(1, 0));
        // A folder below a regular file cannot be made, not even by root.
        QFile blocker(path(QStringLiteral("datei")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QVERIFY(!main.window()->close());
        testing::SaveDialogAnswer answer(QStringLiteral("datei/neu.etk"));
        main.click(main.item(QStringLiteral("unsavedSave")));
        QTRY_VERIFY(answer.seen);
        QTRY_VERIFY(!main.message().isEmpty());
        QCOMPARE(main.property("pendingOperation").toString(), QString());
        QVERIFY(main.property("saveTarget").value<QObject*>() == nullptr);
        QVERIFY(main.window()->isVisible());
        QVERIFY(main.activeDocument()->property("dirty").toBool());
        QVERIFY(main.editor()->legacyImportPending());
        QVERIFY(!geometryStored());
    }

    void quitDuringPrint_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Druck abbrechen und beenden") << "cancelPrintsAndQuit";
        QTest::newRow("Fertig drucken und beenden") << "finishPrintsAndQuit";
        QTest::newRow("Weiterarbeiten") << "keepWorking";
    }
    void quitDuringPrint()
    {
        QFETCH(QString, answer);
        MainWindow& main = m_window.get();
        start(main);
        QObject* task = startLongPrint(main);
        QVERIFY2(task, qPrintable(main.editor()->status()));
        const auto stop = qScopeGuard([task] { stopPrint(task); });
        QVERIFY(main.property("hasActivePrintTasks").toBool());

        QVERIFY(!main.window()->close());
        QTRY_VERIFY(main.dialogVisible(QStringLiteral("runningPrintsDialog")));
        QVERIFY(main.property("closingApproved").toBool());
        main.saveForLooking(QStringLiteral("running-prints"));
        main.click(main.item(answer));
        QTRY_VERIFY(!main.dialogVisible(QStringLiteral("runningPrintsDialog")));

        if (answer == QLatin1String("cancelPrintsAndQuit")) {
            QVERIFY(task->property("cancelling").toBool() || !task->property("running").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(!main.window()->isVisible(), 30000);
            QVERIFY(!task->property("running").toBool());
            QVERIFY(geometryStored());
        } else if (answer == QLatin1String("finishPrintsAndQuit")) {
            QVERIFY(main.property("quitAfterPrinting").toBool());
            QVERIFY(main.window()->isVisible());
            QVERIFY(task->property("running").toBool());
            // A second attempt while waiting asks nothing.
            QVERIFY(!main.window()->close());
            QVERIFY(!main.dialogVisible(QStringLiteral("runningPrintsDialog")));
            QVERIFY(!geometryStored());
            QMetaObject::invokeMethod(task, "cancel"); // the print ends
            QTRY_VERIFY_WITH_TIMEOUT(!main.window()->isVisible(), 30000);
            QVERIFY(!main.property("quitAfterPrinting").toBool());
            QVERIFY(geometryStored());
        } else {
            QVERIFY(!main.property("closingApproved").toBool());
            QVERIFY(main.window()->isVisible());
            // Quitting again asks about the unsaved labels first.
            main.editor()->selectAll();
            QVERIFY(main.editor()->nudgeSelected(1, 0));
            QVERIFY(!main.window()->close());
            QCOMPARE(question(main), QStringLiteral("Änderungen an „sample“ speichern?"));
            QVERIFY(!main.dialogVisible(QStringLiteral("runningPrintsDialog")));
            main.click(main.item(QStringLiteral("unsavedCancel")));
            QTRY_VERIFY(!main.dialogVisible(QStringLiteral("unsavedDialog")));
            QVERIFY(!geometryStored());
        }
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowCloseTest)
#include "tst_mainwindow_close.moc"

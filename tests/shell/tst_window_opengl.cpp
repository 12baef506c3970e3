// The main window drawn with OpenGL, as on most desktops: on an X server of
// the test's own (Xvfb, Mesa's software rasteriser), where Qt Quick draws on
// a render thread of its own. There a busy sign that its hidden dialog left
// running draws frame after frame for ever; the offscreen tests' software
// renderer stops it. Each case counts the frames the idle window draws.

#include "../editor/database_fixtures.h"
#include "../pdfimport/pdf_fixtures.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"
#include "pdfimport/PdfRuntime.h"
#include "test_files.h"

#include <QQuickItem>
#include <QTimer>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace marvolect;
using marvolect::testing::writeBytes;

namespace {

pid_t xServer = 0;

void stopXServer()
{
    if (xServer > 0) {
        ::kill(xServer, SIGTERM);
        ::waitpid(xServer, nullptr, 0);
        xServer = 0;
    }
}

// Before the application exists: an Xvfb of this process, which picks a free
// display itself and names it, and Qt's xcb platform with OpenGL on it. The
// server ends with the process.
void useOwnXServer()
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        qFatal("no pipe for Xvfb");
    const pid_t parent = ::getpid();
    xServer = ::fork();
    if (xServer < 0)
        qFatal("no Xvfb process");
    if (xServer == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        ::close(pipeEnds[0]);
        const QByteArray fd = QByteArray::number(pipeEnds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-screen", "0", "1280x800x24",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    QByteArray number;
    char c = 0;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipeEnds[0]);
    if (number.isEmpty())
        qFatal("Xvfb gave no display (is it installed?)");
    std::atexit(stopXServer);
    qputenv("DISPLAY", ":" + number);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QT_XCB_GL_INTEGRATION");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Frames the window draws, counted on whichever thread draws them.
class FrameCount
{
public:
    explicit FrameCount(QQuickWindow* window)
    {
        connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { ++frames; },
                                      Qt::DirectConnection);
    }
    ~FrameCount() { QObject::disconnect(connection); }
    int count() const { return frames; }
    void reset() { frames = 0; }

private:
    std::atomic_int frames = 0;
    QMetaObject::Connection connection;
};

// Frames the window draws in a second once it has settled (a pause of the
// event loop without a frame, or ten seconds): none while nothing changes.
int idleFrames(QQuickWindow* window)
{
    FrameCount frames(window);
    for (int pause = 0; pause < 50; ++pause) {
        frames.reset();
        QTest::qWait(200);
        if (frames.count() == 0)
            break;
    }
    frames.reset();
    QTest::qWait(1000);
    return frames.count();
}

} // namespace

class WindowOpenGlTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // One window for the cases (made last, dropped first).
    testing::SharedWindow m_window;

    QUrl pdf(const QString& name, const testing::PdfPage& page)
    {
        const QString path = m_folder.filePath(name);
        return writeBytes(path, testing::pdfDocument({page})) ? QUrl::fromLocalFile(path) : QUrl();
    }

    // The page dialog of `source` answered with the editable import; the
    // import then waits for the engine, which this thread holds, while its
    // busy sign turns for several frames.
    bool importWaiting(testing::MainWindow& main, const QUrl& source, std::unique_lock<std::mutex>& engine)
    {
        if (!main.call("choosePdfPage", source).toBool()
            || !QTest::qWaitFor([&] { return main.dialogVisible(QStringLiteral("pdfImportDialog")); }, 30000))
            return false;
        main.click(main.item(QStringLiteral("pdfImportObjects")));
        engine = std::unique_lock<std::mutex>(Pdfium::instance().mutex);
        FrameCount frames(main.window());
        main.click(main.item(QStringLiteral("pdfImportStart")));
        return main.dialogVisible(QStringLiteral("pdfImportProgress"))
            && QTest::qWaitFor([&] { return frames.count() >= 10; }, 60000);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        setProgramLanguage(QStringLiteral("de"));
    }

    void rendersWithOpenGlOnItsOwnThread()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({}));
        QCOMPARE(main.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        std::atomic<Qt::HANDLE> renderThread = nullptr;
        const QMetaObject::Connection connection = QObject::connect(
            main.window(), &QQuickWindow::frameSwapped, main.window(),
            [&renderThread] { renderThread = QThread::currentThreadId(); }, Qt::DirectConnection);
        main.window()->update();
        QTRY_VERIFY(renderThread.load() != nullptr);
        QObject::disconnect(connection);
        QVERIFY(renderThread.load() != QThread::currentThreadId());
        const int frames = idleFrames(main.window());
        QVERIFY2(frames <= 2, qPrintable(QString::number(frames)));
    }

    // Cancelled while its busy sign turns: no label window, and the window
    // draws no more.
    void idleAfterCancel()
    {
        testing::PdfPage page;
        page.content = "0 0 m 100 100 l S";
        const QUrl source = pdf(QStringLiteral("linie.pdf"), page);
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({}));
        std::unique_lock<std::mutex> engine;
        QVERIFY(importWaiting(main, source, engine));
        main.click(testing::itemAnywhere(QStringLiteral("pdfImportAbort")));
        QTRY_VERIFY(!main.dialogVisible(QStringLiteral("pdfImportProgress")));
        engine.unlock();
        QCOMPARE(main.documents().size(), 0);
        QVERIFY(main.message().isEmpty());
        const int frames = idleFrames(main.window());
        QVERIFY2(frames <= 2, qPrintable(QString::number(frames)));
    }

    // Refused after its busy sign turned: the message, then a window that
    // draws no more, with the message open and after it.
    void idleAfterRefusal()
    {
        const QUrl source = pdf(QStringLiteral("leer.pdf"), testing::PdfPage());
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({}));
        std::unique_lock<std::mutex> engine;
        QVERIFY(importWaiting(main, source, engine));
        engine.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(!main.message().isEmpty(), 60000);
        QVERIFY2(main.message().contains(tx("Diese Seite enthält keine unterstützten bearbeitbaren Objekte.")),
                 qPrintable(main.message()));
        QVERIFY(!main.dialogVisible(QStringLiteral("pdfImportProgress")));
        int frames = idleFrames(main.window());
        QVERIFY2(frames <= 2, qPrintable(QString::number(frames)));
        main.closeMessage();
        QTRY_VERIFY(main.message().isEmpty());
        frames = idleFrames(main.window());
        QVERIFY2(frames <= 2, qPrintable(QString::number(frames)));
        QCOMPARE(main.documents().size(), 0);
    }

    // A database read cancelled with "Abbrechen" once its busy panel has
    // turned for several frames: the window draws no more.
    void idleAfterDatabaseLoadCancelled()
    {
        const QString database = m_folder.filePath(QStringLiteral("artikel.db"));
        // Over a megabyte: read on a worker behind the busy panel.
        QVERIFY(testing::sqliteWith(database, {QStringLiteral("CREATE TABLE artikel AS WITH RECURSIVE n(x) AS (SELECT 1 "
                                                              "UNION ALL SELECT x + 1 FROM n WHERE x < 1000) SELECT x "
                                                              "AS Nr, 'Name ' || x AS Name, hex(randomblob(600)) AS "
                                                              "Fuellung FROM n")}));
        const QString label = testing::writeLabel(m_folder.filePath(QStringLiteral("artikel.etk")),
                                                  testing::sqliteLabel(database, QStringLiteral("SELECT Nr, Name FROM artikel")));
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        QVERIFY(main.editor()->loadDatabaseRecords(true));
        QVERIFY(main.action("reloadDatabase")->property("enabled").toBool());
        // A counter without end, a row at every thousandth step: only the cancel ends the read.
        QVERIFY(testing::sqliteExec(database, {QStringLiteral("ALTER TABLE artikel RENAME TO alle"),
                                               QStringLiteral("CREATE VIEW artikel AS WITH RECURSIVE n(x) AS (SELECT 1 "
                                                              "UNION ALL SELECT x + 1 FROM n) SELECT x AS Nr, 'Name ' "
                                                              "|| x AS Name FROM n WHERE x % 1000 = 0")}));
        // From inside the loop the read waits in.
        QObject* panel = main.object(QStringLiteral("databaseLoadProgress"));
        FrameCount frames(main.window());
        int framesOpen = -1;
        bool cancelled = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QQuickItem* abort = main.item(QStringLiteral("busyAbort"));
            if (!panel->property("opened").toBool() || !abort || !abort->isVisible())
                return;
            if (framesOpen < 0)
                framesOpen = frames.count();
            if (frames.count() - framesOpen < 10)
                return;
            poll.stop();
            cancelled = true;
            QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier,
                              abort->mapToScene(abort->boundingRect().center()).toPoint());
        });
        poll.start();
        QVERIFY(QMetaObject::invokeMethod(main.action("reloadDatabase"), "trigger"));
        QTRY_VERIFY_WITH_TIMEOUT(cancelled, 60000);
        QTRY_VERIFY(!panel->property("visible").toBool());
        QCOMPARE(main.editor()->status(), tx("Das Lesen der Datenbanksätze wurde abgebrochen."));
        const int idle = idleFrames(main.window());
        QVERIFY2(idle <= 2, qPrintable(QString::number(idle)));
    }
};

// The application comes up on the test's own X server.
#define MARVOLECT_OPENGL_TEST_MAIN(TestObject) MARVOLECT_TEST_MAIN_PREPARED(TestObject, useOwnXServer())
MARVOLECT_OPENGL_TEST_MAIN(WindowOpenGlTest)
#include "tst_window_opengl.moc"

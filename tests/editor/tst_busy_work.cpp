// Long work on a worker thread: the window's event loop goes on (timers,
// painting) while the work runs, under the busy cursor, which goes again;
// small work runs in place.

#include "testmain.h"

#include "editor/BusyWork.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace marvolect;

class BusyWorkTest : public QObject
{
    Q_OBJECT

private slots:
    void eventLoopGoesOnUnderTheBusyCursor()
    {
        int ticks = 0;
        bool busyCursor = true;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            const QCursor* shown = QGuiApplication::overrideCursor();
            busyCursor = busyCursor && shown && shown->shape() == Qt::BusyCursor;
        });
        tick.start(10);
        bool onWorker = false;
        runWhileBusy(kBusyWorkBytes, [&] {
            onWorker = QThread::currentThread() != qApp->thread();
            QThread::msleep(300);
        });
        QVERIFY(onWorker);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        QVERIFY(busyCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        // Small work runs in place.
        runWhileBusy(kBusyWorkBytes - 1, [&] { onWorker = QThread::currentThread() != qApp->thread(); });
        QVERIFY(!onWorker);
    }

    // A cancel ends the wait at once, also while the work sits in a call
    // that does not look at the cancel; the work ends on its own later.
    void cancelDoesNotWaitForTheWork()
    {
        const auto release = std::make_shared<std::atomic_bool>(false);
        const auto ended = std::make_shared<std::atomic_bool>(false);
        bool cancelled = false;
        QTimer::singleShot(50, [] { cancelBusyWork(); });
        const bool ranToItsEnd = runWhileBusy(
            kBusyWorkBytes,
            [release, ended] {
                while (!*release)
                    QThread::msleep(5);
                *ended = true;
            },
            [&] { cancelled = true; });
        QVERIFY(!ranToItsEnd);
        QVERIFY(cancelled);
        QVERIFY(!*ended);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        *release = true;
        QTRY_VERIFY(*ended);

        // Work not cancelled runs to its end.
        QVERIFY(runWhileBusy(kBusyWorkBytes, [] {}, [] {}));
    }
};

MARVOLECT_TEST_MAIN(BusyWorkTest)
#include "tst_busy_work.moc"

// Long work on a worker thread: the window's event loop goes on (timers,
// painting) while the work runs, under the busy cursor, which goes again;
// small work runs in place.

#include "testmain.h"

#include "editor/BusyWork.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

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
};

MARVOLECT_TEST_MAIN(BusyWorkTest)
#include "tst_busy_work.moc"

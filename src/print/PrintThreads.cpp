#include "print/PrintThreads_p.h"

#include "print/LabelPrintRuns_p.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>

#include <memory>

namespace marvolect {
namespace {

QMutex poolMutex;
std::unique_ptr<QThreadPool> pool;

} // namespace

QThreadPool* printThreadPool()
{
    QMutexLocker locker(&poolMutex);
    if (pool)
        return pool.get();
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QCoreApplication::closingDown())
        return nullptr;
    pool = std::make_unique<QThreadPool>();
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(printThreadCount());
    // Ended by the application thread, from the application's destructor
    // while its fonts still exist.
    pool->moveToThread(application->thread());
    qAddPostRoutine(endPrintThreads);
    return pool.get();
}

void endPrintThreads()
{
    std::unique_ptr<QThreadPool> ending;
    {
        QMutexLocker locker(&poolMutex);
        ending = std::move(pool);
    }
    // Waits for the tasks under way; every print waits for its own.
    ending.reset();
}

} // namespace marvolect

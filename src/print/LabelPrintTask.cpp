// The print task: the job prepared and printed on a worker thread, progress
// polled by the GUI thread, and the result with its write-back values.

#include "LabelPrintTask.h"

#include "PrintMemory.h"
#include "PrinterPrint.h"
#include "language/Translation.h"

#include <QMutexLocker>
#include <QThread>

namespace marvolect {
namespace {

constexpr int kPollIntervalMs = 100;

} // namespace

QString describePrintPart(const LabelPrintProgress& progress)
{
    if (progress.part < 1)
        return {};
    QString line = (progress.records ? tx("Datensätze %1 von %2") : tx("Etiketten %1 von %2"))
                       .arg(progress.partCompleted)
                       .arg(progress.partTotal);
    if (progress.parts > 1)
        line.prepend(tx("Teil %1/%2 · %3\n")
                         .arg(QString::number(progress.part), QString::number(progress.parts), progress.partName));
    return line;
}

// The request is moved into the thread's function, so `run` owns it. The worker becomes a child of
// the task and is deleted with it, which is why the destructor must wait for it first.
LabelPrintTask::LabelPrintTask(LabelPrintRequest request, QObject* parent)
    : QObject(parent), m_title(request.title)
{
    m_worker = QThread::create([this, request = std::move(request)]() mutable { run(std::move(request)); });
    m_worker->setObjectName(tx("Marvolect Vyx Druck"));
    m_worker->setParent(this);
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &LabelPrintTask::refresh);
    // Runs on this (GUI) thread once the worker has left `run`.
    connect(m_worker, &QThread::finished, this, &LabelPrintTask::finish, Qt::QueuedConnection);
}

LabelPrintTask::~LabelPrintTask()
{
    // A stop makes the worker's next cancel poll return true. Disconnecting keeps `finish` from
    // being queued onto a task that is being destroyed. The wait has to end before the child
    // thread object is deleted.
    m_stopRequested.store(true);
    disconnect(m_worker, nullptr, this, nullptr);
    m_worker->wait();
}

void LabelPrintTask::start()
{
    // A task is started at most once. After the worker ends, `isFinished` holds, and after
    // `finish` runs, `m_running` is false.
    if (!m_running || m_worker->isRunning() || m_worker->isFinished())
        return;
    m_pollTimer.start();
    m_worker->start(QThread::InheritPriority);
}

void LabelPrintTask::cancel()
{
    // `exchange` lets only the first call emit `changed`. The worker notices the stop at its next
    // cancel poll.
    if (!m_running || m_stopRequested.exchange(true))
        return;
    emit changed();
}

void LabelPrintTask::dismiss()
{
    if (!m_running)
        deleteLater();
}

const QList<LabelPrintTask::Update>& LabelPrintTask::updates() const
{
    // The worker may still be filling the list.
    static const QList<Update> none;
    // The static empty list stands in while `run` may still append to `m_updates`. `finish` waits
    // for the worker before `m_running` turns false, so the real list is complete when it is
    // returned.
    return m_running ? none : m_updates;
}

QString LabelPrintTask::message() const
{
    // The checks run in priority order: the final result, then a pending cancel, then preparation
    // (no page total reported yet), then the page count.
    if (!m_running)
        return m_resultMessage;
    if (m_stopRequested.load())
        return tx("Druckauftrag wird abgebrochen …");
    if (m_shownTotal <= 0)
        return tx("Druckauftrag wird vorbereitet …");
    // For example, 40 of 300 pages in part 1 of 2 gives the page line followed by the two lines
    // from `describePrintPart`.
    QString text = tx("%1 von %2 Seiten verarbeitet").arg(m_shownCompleted).arg(m_shownTotal);
    const QString part = describePrintPart(m_shownProgress);
    if (!part.isEmpty())
        text += u'\n' + part;
    return text;
}

void LabelPrintTask::refresh()
{
    // The two counters and the part progress are read separately, so they may come from slightly
    // different moments. The next tick brings them together again.
    const int total = m_sharedTotal.load();
    const int completed = m_sharedCompleted.load();
    LabelPrintProgress progress;
    {
        QMutexLocker locker(&m_progressMutex);
        progress = m_sharedProgress;
    }
    // `changed` is emitted only on a difference, so an idle panel is not refreshed every interval.
    if (total == m_shownTotal && completed == m_shownCompleted && progress == m_shownProgress)
        return;
    m_shownTotal = total;
    m_shownCompleted = completed;
    m_shownProgress = progress;
    emit changed();
}

void LabelPrintTask::finish()
{
    // Waiting makes everything `run` wrote (message, updates, flags) visible here. The shared
    // values are then copied once more, because the last poll may have missed the final ones.
    m_worker->wait();
    // The job is gone: its heap goes back rather than waiting for the next print.
    releasePrintMemory();
    m_pollTimer.stop();
    m_shownCompleted = m_sharedCompleted.load();
    m_shownTotal = m_sharedTotal.load();
    {
        QMutexLocker locker(&m_progressMutex);
        m_shownProgress = m_sharedProgress;
    }
    // `m_running` turns false before the signals, so their handlers already see the result
    // properties.
    m_running = false;
    emit finished();
    emit changed();
}

void LabelPrintTask::run(LabelPrintRequest request)
{
    // Printing on Linux needs no per-thread initialisation of the driver layer.
    bool cancelSeen = false;
    int handedOver = 0;
    LabelPrintControl control;
    // `cancelSeen` keeps what the latest poll saw. It lets `fail` report a cancel instead of an
    // error. The locals captured by reference stay valid because `control` is used only inside
    // `run`.
    control.cancelRequested = [this, &cancelSeen] {
        cancelSeen = m_stopRequested.load();
        return cancelSeen;
    };
    control.pageProgress = [this](int completed, int total) {
        m_sharedTotal.exchange(total);
        m_sharedCompleted.exchange(completed);
    };
    control.pagesHandedOver = [&handedOver](int pages) { handedOver = pages; };
    control.partProgress = [this](const LabelPrintProgress& progress) {
        QMutexLocker locker(&m_progressMutex);
        m_sharedProgress = progress;
    };

    QString error;
    QStringList notes;
    bool toQueue = false; // a printer without a driver output file
    LabelPrintJob job;
    const auto fail = [&] {
        if (cancelSeen) {
            m_resultMessage = tx("Druckauftrag abgebrochen.");
            LabelPrintProgress progress;
            {
                QMutexLocker locker(&m_progressMutex);
                progress = m_sharedProgress;
            }
            if (progress.parts > 1)
                m_resultMessage += u'\n' + describePrintPart(progress);
            if (toQueue && handedOver > 0) {
                m_resultMessage += u'\n' + job.handedOverNote(handedOver);
                m_resultMessage += tx("\nBereits vom Drucker übernommene Seiten können noch ausgegeben werden.");
            }
            return;
        }
        // A cancel leaves `m_failed` and `m_succeeded` false, so neither `failed` nor `succeeded`
        // becomes true.
        m_failed = true;
        m_resultMessage = error.isEmpty() ? tx("Der Druckauftrag konnte nicht abgeschlossen werden.") : error;
        // So that nobody prints again blindly what the queue already took.
        if (toQueue && handedOver > 0)
            m_resultMessage += u'\n' + job.handedOverNote(handedOver);
    };

    if (!job.prepare(request.document, request.documentPath, request.options, error, control))
        return fail();
    notes = job.notes();
    m_standInPictures = job.standInPictures() > 0;

    // The values the output advanced, for `handed` pages (-1: all of them).
    const auto collectUpdates = [&](int handed) {
        // The texts are compared object by object against `startObjects`, or the document's
        // objects when that list is empty. Only indices present in both lists are compared.
        EtkDocument updated = request.document;
        job.applyDocumentUpdates(updated, handed);
        const QList<EtkObject>& base =
            request.startObjects.isEmpty() ? request.document.objects : request.startObjects;
        for (qsizetype i = 0; i < updated.objects.size() && i < base.size(); ++i) {
            if (updated.objects.at(i).text != base.at(i).text)
                m_updates.append({base.at(i), updated.objects.at(i).text});
        }
    };

    if (!request.pdfFile.isEmpty()) {
        if (!job.writePdf(request.pdfFile.toLocalFile(), error, control))
            return fail();
        // A print PDF is a proof, not a print: the label keeps its values.
        m_succeeded = true;
        notes.prepend(tx("Druck-PDF mit %1 Seite(n) gespeichert.").arg(job.pageCount()));
        m_resultMessage = notes.join(u'\n');
        return;
    }

    PrinterPrintTarget target;
    target.printerName = request.printerName;
    target.documentName = request.title;
    target.driverResolution = request.driverResolution;
    target.driverDuplex = request.driverDuplex;
    target.driverColor = request.driverColor;
    // Part printers are used only when the output goes to a queue and not to a driver output file.
    target.partPrinters = request.printerOutput.isEmpty();
    if (!request.printerOutput.isEmpty()) {
        target.driverOutput = request.printerOutput.toLocalFile();
        if (target.driverOutput.isEmpty()) {
            error = tx("Die Druckdatei muss neu sein und in einem vorhandenen Verzeichnis liegen.");
            return fail();
        }
    }
    toQueue = target.driverOutput.isEmpty();
    QList<QString> printNotes;
    const bool printed = printOnPrinter(job, target, error, printNotes, control);

    // A driver output file that is not in place holds none of the pages.
    const int written = printed ? -1 : (toQueue ? handedOver : 0);
    // A completed print writes back all pages (-1). A failed print to a queue writes back what was
    // handed over, e.g. 120 pages when the queue took 120. A failed driver file writes back
    // nothing.
    if (written != 0)
        collectUpdates(written);
    if (!printed)
        return fail();
    m_succeeded = true;
    notes.append(printNotes);
    // The count is the job's page count, and the target named is either the printer's name or the
    // driver output file.
    notes.prepend(tx("%1 Seite(n) an „%2“ übergeben.")
                      .arg(QString::number(job.pageCount()), toQueue ? request.printerName : target.driverOutput));
    m_resultMessage = notes.join(u'\n');
}

} // namespace marvolect

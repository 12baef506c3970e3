// The open label exported as a PDF or a graphic file, and a page of a PDF
// file installed as a new label without a file.

#include "editor/LabelView.h"

#include "language/Translation.h"
#include "pdfimport/PdfImport.h"
#include "pdfimport/PdfRuntime.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace marvolect {

namespace {

// Every import error shares this heading line, and the specific reason follows on the next line.
QString pdfImportFailure(const QString& detail)
{
    return tx("Die PDF-Datei konnte nicht importiert werden.") + QLatin1Char('\n') + detail;
}

// Decoded, so a name with spaces or non-ASCII letters appears in the status as typed rather than
// percent-encoded.
QString decodedFileName(const QUrl& url)
{
    return url.fileName(QUrl::FullyDecoded);
}

// Runs `work` on the application's thread pool (the program waits for its
// threads before it ends), then `done` on `context`'s thread unless
// `context` is gone by then.
void runInBackground(QObject* context, std::function<void()> work, std::function<void()> done)
{
    // Both lambdas share the promise: the pool task finishes it, and its future drives the
    // watcher's finished signal.
    auto finished = std::make_shared<QPromise<void>>();
    // Parented to `context`, so the watcher and its connection go away with it, and `done` is then
    // never called.
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        // The watcher is still emitting the signal this lambda runs in, so it is deleted later
        // rather than at once.
        watcher->deleteLater();
        done();
    });
    watcher->setFuture(finished->future());
    // The future is started before the pool task is queued, so finish() never reaches a future
    // that has not started.
    finished->start();
    QThreadPool::globalInstance()->start([finished, work = std::move(work)] {
        work();
        finished->finish();
    });
}

} // namespace

bool LabelView::exportPdf(const QUrl& destination)
{
    // Without a renderer there is no label to write, and no status is set.
    if (!m_renderer)
        return false;
    const QString path = destination.toLocalFile();
    if (!destination.isLocalFile() || QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        setStatus(tx("Bitte einen lokalen Dateinamen mit der Endung .pdf wählen."), true);
        return false;
    }
    // Pending pictures are decoded first so the PDF contains them. A picture that cannot be
    // decoded stops the export, and the status already names it.
    if (!settlePictures())
        return false;
    QString error;
    if (!m_renderer->writePdf(path, error)) {
        setStatus(error, true);
        return false;
    }
    setStatus(tx("PDF gespeichert. %1").arg(decodedFileName(destination)), false);
    notePictureWarnings();
    return true;
}

QStringList LabelView::graphicsExportNameFilters() const
{
    return LabelRenderer::graphicNameFilters();
}

bool LabelView::exportGraphic(const QUrl& destination, bool selectionOnly)
{
    if (!m_renderer)
        return false;
    if (!destination.isLocalFile()) {
        setStatus(tx("Bitte eine lokale Grafikdatei auswählen."), true);
        return false;
    }
    if (!settlePictures())
        return false;
    QString error;
    if (!m_renderer->writeGraphic(destination.toLocalFile(), m_currentState.selectedIndices, selectionOnly, error)) {
        setStatus(error, true);
        return false;
    }
    setStatus(tx("Grafik gespeichert. %1").arg(decodedFileName(destination)), false);
    notePictureWarnings();
    return true;
}

void LabelView::countPdfPages(const QUrl& source)
{
    // Each call takes a new request number before any early return. A reply from an earlier,
    // slower count then no longer matches and is dropped.
    const quint64 request = ++m_pdfCountRequest;
    if (!source.isLocalFile()) {
        setStatus(pdfImportFailure(tx("Bitte eine lokale PDF-Datei auswählen.")), true);
        // A page count of -1 tells the receiver that the count failed; the status says why.
        emit pdfPagesCounted(source, -1, QString());
        return;
    }
    struct Count
    {
        int pages = -1;
        QString error;
        QString laterPages;
    };
    auto count = std::make_shared<Count>();
    // Made absolute here, so the worker only receives a finished path string.
    const QString path = QFileInfo(source.toLocalFile()).absoluteFilePath();
    runInBackground(
        this, [count, path] { count->pages = pdfPageCount(path, count->error, &count->laterPages); },
        [this, count, source, request] {
            // Example: counts are requested as 1 and then 2, and count 1 finishes last. Its
            // request 1 differs from m_pdfCountRequest 2, so its result is discarded.
            if (request != m_pdfCountRequest)
                return; // asked again since
            if (count->pages < 0)
                setStatus(pdfImportFailure(count->error), true);
            emit pdfPagesCounted(source, count->pages, count->laterPages);
        });
}

// One import: written by the thread that runs it until it ends, then read
// on the GUI thread.
struct LabelView::PdfImportJob
{
    QFileInfo file;
    PdfImportResult result;
    QString error;
    bool ok = false;
    // Set on the GUI thread while the worker reads it, hence atomic.
    std::atomic_bool cancel = false;
};

bool LabelView::importPdf(const QUrl& source, int page, bool asGraphic, int dpi)
{
    // Cleared first, so a refused or failed import leaves no name or skip count from an earlier
    // import.
    m_pdfImportName.clear();
    m_pdfImportSkipped = 0;
    if (m_editingLocked) {
        setStatus(tx("Der Etikettenimport ist im Druckmodus gesperrt."), true);
        return false;
    }
    if (!source.isLocalFile()) {
        setStatus(pdfImportFailure(tx("Bitte eine lokale PDF-Datei auswählen.")), true);
        return false;
    }
    // Only one import per view at a time. m_pdfImport is set from the start of an import until it
    // finishes or is cancelled.
    if (m_pdfImport) {
        setStatus(tx("Für dieses Etikett läuft bereits ein PDF-Import."), true);
        return false;
    }
    auto job = std::make_shared<PdfImportJob>();
    job->file = QFileInfo(source.toLocalFile());
    const QString path = job->file.absoluteFilePath();
    // A view closed meanwhile only cancels its import, which then ends
    // within a fraction of a second.
    runInBackground(
        this,
        [job, path, page, asGraphic, dpi] {
            job->ok = importPdfPage(path, page, asGraphic, dpi, job->result, job->error, &job->cancel);
        },
        [this, job] { finishPdfImport(job); });
    // `done` is delivered through this thread's event loop, so finishPdfImport cannot run before
    // this assignment has compared equal.
    m_pdfImport = job;
    emit pdfImportRunningChanged();
    return true;
}

bool LabelView::dropPdfImport()
{
    if (!m_pdfImport)
        return false;
    // The worker's lambda still holds the job, so resetting here does not free it while the thread
    // is using it.
    m_pdfImport->cancel = true; // its thread ends at the import's next step
    m_pdfImport.reset();
    return true;
}

void LabelView::cancelPdfImport()
{
    // Nothing is running: no status is set and no signal is emitted.
    if (!dropPdfImport())
        return;
    setStatus(tx("Der PDF-Import wurde abgebrochen."), false);
    emit pdfImportRunningChanged();
    emit pdfImportFinished(false);
}

void LabelView::finishPdfImport(const std::shared_ptr<PdfImportJob>& job)
{
    // A cancelled job no longer matches m_pdfImport, so its result is dropped silently.
    // cancelPdfImport has already reported the end.
    if (job != m_pdfImport)
        return; // cancelled
    m_pdfImport.reset();
    emit pdfImportRunningChanged();
    if (!job->ok) {
        setStatus(pdfImportFailure(job->error), true);
        emit pdfImportFinished(false);
        return;
    }
    // The imported label gets an empty source URL, so it has no file of its own.
    if (!setDocument(std::move(job->result.document), QUrl())) {
        emit pdfImportFinished(false);
        return;
    }
    // Set only after setDocument succeeds. The folder later serves suggestedOutputFile when the
    // label has no file.
    m_pdfImportFolder = job->file.absolutePath();
    m_pdfImportName = job->result.name;
    m_pdfImportSkipped = job->result.skipped;
    emit pdfImportFinished(true);
}

} // namespace marvolect

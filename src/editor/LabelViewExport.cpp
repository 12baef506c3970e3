// The open label exported as a PDF or a graphic file, and a page of a PDF
// file installed as a new label without a file.

#include "editor/LabelView.h"

#include "language/Translation.h"
#include "pdfimport/PdfImport.h"
#include "pdfimport/PdfRuntime.h"

#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <memory>

namespace marvolect {

namespace {

QString pdfImportFailure(const QString& detail)
{
    return tx("Die PDF-Datei konnte nicht importiert werden.") + QLatin1Char('\n') + detail;
}

QString decodedFileName(const QUrl& url)
{
    return url.fileName(QUrl::FullyDecoded);
}

} // namespace

bool LabelView::exportPdf(const QUrl& destination)
{
    if (!m_renderer)
        return false;
    const QString path = destination.toLocalFile();
    if (!destination.isLocalFile() || QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        setStatus(tx("Bitte einen lokalen Dateinamen mit der Endung .pdf wählen."), true);
        return false;
    }
    QString error;
    if (!m_renderer->writePdf(path, error)) {
        setStatus(error, true);
        return false;
    }
    setStatus(tx("PDF gespeichert. %1").arg(decodedFileName(destination)), false);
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
    QString error;
    if (!m_renderer->writeGraphic(destination.toLocalFile(), m_currentState.selectedIndices, selectionOnly, error)) {
        setStatus(error, true);
        return false;
    }
    setStatus(tx("Grafik gespeichert. %1").arg(decodedFileName(destination)), false);
    return true;
}

int LabelView::pdfPageCount(const QUrl& source)
{
    if (!source.isLocalFile()) {
        setStatus(pdfImportFailure(tx("Bitte eine lokale PDF-Datei auswählen.")), true);
        return -1;
    }
    QString error;
    const int count = marvolect::pdfPageCount(QFileInfo(source.toLocalFile()).absoluteFilePath(), error);
    if (count < 0)
        setStatus(pdfImportFailure(error), true);
    return count;
}

// One import: written by its thread until it ends, then read on the GUI thread.
struct LabelView::PdfImportJob
{
    QFileInfo file;
    PdfImportResult result;
    QString error;
    bool ok = false;
    std::atomic_bool cancel = false;
};

bool LabelView::importPdf(const QUrl& source, int page, bool asGraphic, int dpi)
{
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
    if (m_pdfImport) {
        setStatus(tx("Für dieses Etikett läuft bereits ein PDF-Import."), true);
        return false;
    }
    auto job = std::make_shared<PdfImportJob>();
    job->file = QFileInfo(source.toLocalFile());
    const QString path = job->file.absoluteFilePath();
    QThread* thread = QThread::create([job, path, page, asGraphic, dpi] {
        job->ok = importPdfPage(path, page, asGraphic, dpi, job->result, job->error, &job->cancel);
    });
    thread->setObjectName(QStringLiteral("Marvolect Vyx PDF-Import"));
    connect(thread, &QThread::finished, this, [this, job] { finishPdfImport(job); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_pdfImport = job;
    m_pdfImportThreads.removeAll(nullptr);
    m_pdfImportThreads.append(thread);
    thread->start();
    emit pdfImportRunningChanged();
    return true;
}

void LabelView::cancelPdfImport()
{
    if (!m_pdfImport)
        return;
    m_pdfImport->cancel = true;
    m_pdfImport.reset();
    setStatus(tx("Der PDF-Import wurde abgebrochen."), false);
    emit pdfImportRunningChanged();
    emit pdfImportFinished(false);
}

void LabelView::finishPdfImport(const std::shared_ptr<PdfImportJob>& job)
{
    if (job != m_pdfImport)
        return; // cancelled
    m_pdfImport.reset();
    emit pdfImportRunningChanged();
    if (!job->ok) {
        setStatus(pdfImportFailure(job->error), true);
        emit pdfImportFinished(false);
        return;
    }
    if (!setDocument(std::move(job->result.document), QUrl())) {
        emit pdfImportFinished(false);
        return;
    }
    m_pdfImportFolder = job->file.absolutePath();
    m_pdfImportName = job->result.name;
    m_pdfImportSkipped = job->result.skipped;
    emit pdfImportFinished(true);
}

// Cancelled threads end at their import's next step.
void LabelView::endPdfImportThreads()
{
    if (m_pdfImport)
        m_pdfImport->cancel = true;
    for (const QPointer<QThread>& thread : std::as_const(m_pdfImportThreads)) {
        if (thread)
            thread->wait();
    }
}

} // namespace marvolect

// The open label exported as a PDF or a graphic file, and a page of a PDF
// file installed as a new label without a file.

#include "editor/LabelView.h"

#include "language/Translation.h"
#include "pdfimport/PdfImport.h"
#include "pdfimport/PdfRuntime.h"

#include <QFileInfo>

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
    const QFileInfo file(source.toLocalFile());
    PdfImportResult result;
    QString error;
    if (!importPdfPage(file.absoluteFilePath(), page, asGraphic, dpi, result, error)) {
        setStatus(pdfImportFailure(error), true);
        return false;
    }
    if (!setDocument(std::move(result.document), QUrl()))
        return false;
    m_pdfImportFolder = file.absolutePath();
    m_pdfImportName = result.name;
    m_pdfImportSkipped = result.skipped;
    return true;
}

} // namespace marvolect

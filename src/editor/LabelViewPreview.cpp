// The two previews the QML files show: the pages of a print job prepared
// with the print dialog's options, and the open label as the editor shows
// it. Both reach QML as PNG data URLs; no file is written.

#include "editor/LabelView.h"

#include "editor/PreviewUrl.h"
#include "language/Translation.h"

namespace marvolect {

namespace {

// Longer side of every preview image.
constexpr int kPreviewPixels = 1600;

} // namespace

int LabelView::preparePrintPreview(const QVariantMap& options)
{
    m_printPreviewJob.reset();
    auto job = std::make_unique<LabelPrintJob>();
    if (!preparePrint(*job, options))
        return 0;
    m_printPreviewJob = std::move(job);
    // What the print would report (pictures that show the embedded one).
    if (!m_printPreviewJob->notes().isEmpty())
        setStatus(m_printPreviewJob->notes().join(QLatin1Char('\n')), false);
    return m_printPreviewJob->pageCount();
}

QStringList LabelView::printPreviewNotes() const
{
    return m_printPreviewJob ? m_printPreviewJob->notes() : QStringList();
}

QUrl LabelView::printPreviewPage(int page) const
{
    if (!m_printPreviewJob)
        return {};
    return asPreviewUrl(m_printPreviewJob->previewPage(page));
}

void LabelView::clearPrintPreview()
{
    m_printPreviewJob.reset();
}

QUrl LabelView::printPreviewImage()
{
    if (!m_renderer)
        return {};
    if (!settlePictures())
        return {};
    const QUrl url = asPreviewUrl(m_renderer->previewImage(kPreviewPixels));
    if (url.isEmpty())
        setStatus(tx("Die Druckvorschau konnte nicht erzeugt werden."), true);
    return url;
}

} // namespace marvolect

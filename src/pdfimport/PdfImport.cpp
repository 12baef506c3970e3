// The page import: the label takes the page's size, then either the page as
// one graphic or the page's records, recognised barcodes and all, laid out.

#include "pdfimport/PdfImport.h"

#include "document/EtkLayout.h"
#include "language/Translation.h"
#include "pdfimport/BarcodeRecognition.h"
#include "pdfimport/PdfLayout.h"
#include "pdfimport/PdfPageImages.h"

#include <QFileInfo>

#include <cmath>
#include <new>

namespace marvolect {

namespace {

// 25.4 mm per inch over 72 points per inch, so a 612 pt side becomes 215.9 mm.
constexpr double kMmPerPoint = 25.4 / 72;
// The label format's range of sides.
constexpr double kMinSideMm = 0.01;
constexpr double kMaxSideMm = 800;

// Rejects NaN and infinities as well as sides outside the label range.
bool sideAllowed(double mm)
{
    return std::isfinite(mm) && mm >= kMinSideMm && mm <= kMaxSideMm;
}

// "label.v2.pdf", page index 1 of 3, becomes "label.v2 - " plus the translated page word and "2".
// A one-page file keeps just the base name.
QString labelName(const QString& path, int page, int pageCount)
{
    QString name = QFileInfo(path).completeBaseName();
    if (pageCount > 1)
        name += QStringLiteral(" - ") + tx("Seite") + QLatin1Char(' ') + QString::number(page + 1);
    return name;
}

// A new label of exactly the page's size (mm), one label per page.
EtkDocument pageLabel(const QSizeF& sizeMm)
{
    // A 1x1 grid with every offset, gap and margin at zero makes the label exactly the page.
    EtkDocument document = newEtkDocument();
    document.labelWidth = document.pageWidth = sizeMm.width();
    document.labelHeight = document.pageHeight = sizeMm.height();
    document.columns = document.rows = 1;
    document.firstX = document.firstY = 0;
    document.spacingX = document.spacingY = 0;
    document.marginRight = document.marginBottom = 0;
    document.cornerRadius = 0;
    document.autoPageSize = false;
    return document;
}

void addPageGraphic(EtkDocument& document, const PdfFile& file, int page, int dpi, const QString& name,
                    PdfStop& stop)
{
    // One graphic covers the whole label from the origin, sized to the label's width and height.
    EtkObject graphic;
    graphic.kind = ObjectKind::Graphic;
    stop.enter(PdfWork::Rendering);
    graphic.imageData = renderPagePng(file, page, dpi, &stop);
    graphic.imageScaling = 0;
    graphic.imageOptions = 4;
    graphic.label = graphic.text = name;
    graphic.x = graphic.y = 0;
    graphic.width = graphic.storedWidth = document.labelWidth;
    graphic.height = graphic.storedHeight = document.labelHeight;
    // This replaces whatever objects the new label held with the single graphic.
    document.objects = {std::move(graphic)};
    updateEtkLayout(document);
}

// Returns layoutObjects' count, which importPage stores as result.skipped.
int addPageObjects(EtkDocument& document, const PdfFile& file, int page, PdfStop& stop)
{
    stop.enter(PdfWork::Objects);
    PdfPage content = file.content(page);
    stop.check();
    // Vector barcodes come first. The image pass then receives this list to extend.
    std::vector<PdfBarcode> barcodes = recognizeVectorBarcodes(content);
    stop.check();
    {
        stop.enter(PdfWork::Rendering);
        // The inner block ends the gray rendering's lifetime once recognition is done, before
        // layout runs.
        const GrayImage gray = renderGrayPage(file, page);
        stop.check();
        stop.enter(PdfWork::Recognition);
        // On request, recognition can render any page area in gray at a chosen scale.
        recognizeImageBarcodes(content, gray, barcodes, &stop, [&](const QRectF& area, double pixelsPerPoint) {
            return renderGrayRegion(file, page, area, pixelsPerPoint);
        });
    }
    stop.check();
    stop.enter(PdfWork::Output);
    return layoutObjects(document, content, barcodes);
}

void importPage(const QString& path, int page, bool asGraphic, int dpi, PdfImportResult& result, PdfStop& stop)
{
    const std::unique_ptr<PdfFile> opened = PdfFile::open(path);
    const PdfFile& file = *opened;
    // Every engine run of this thread ends as soon as the import must.
    const PdfEngineStop engineStop(file.pdfium(), stop);
    stop.check();
    // A page past the count gets the file's own message about later pages, when it has one,
    // instead of the generic message.
    if (page >= file.pageCount() && !file.laterPages().isEmpty())
        raise(file.laterPages());
    if (page < 0 || page >= file.pageCount())
        raise(tx("Diese PDF-Seite ist nicht vorhanden."));
    result.name = labelName(path, page, file.pageCount());

    // The page's first load runs it.
    QSizeF sizeMm;
    {
        Pdfium& api = file.pdfium();
        // The engine mutex is held across loading the page and reading its size.
        const std::lock_guard<std::mutex> guard(api.mutex);
        sizeMm = pageSize(api, file.load(page).get()) * kMmPerPoint;
    }
    // A 3000 pt side is about 1058 mm, over 800, so the page is refused before any label is built.
    if (!sideAllowed(sizeMm.width()) || !sideAllowed(sizeMm.height()))
        raise(tx("Die PDF-Seitengröße liegt außerhalb des unterstützten Etikettenformats."));
    result.document = pageLabel(sizeMm);
    stop.check();

    if (asGraphic)
        addPageGraphic(result.document, file, page, dpi, result.name, stop);
    else
        result.skipped = addPageObjects(result.document, file, page, stop);
    stop.check();
}

} // namespace

// The per-page budget is 60 seconds in address-sanitizer builds and 4 seconds otherwise.
std::chrono::milliseconds pdfPageTime()
{
#if defined(__SANITIZE_ADDRESS__)
    return std::chrono::seconds(60);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return std::chrono::seconds(60);
#endif
#endif
    return std::chrono::seconds(4);
}

bool importPdfPage(const QString& path, int page, bool asGraphic, int dpi, PdfImportResult& result,
                   QString& error, const std::atomic_bool* cancel, std::chrono::milliseconds budget)
{
    error.clear();
    // The result is cleared first. Because the import fills a local, a failure leaves result
    // empty.
    result = PdfImportResult();
    PdfStop stop(cancel, budget, asGraphic, dpi);
    try {
        PdfImportResult imported;
        importPage(path, page, asGraphic, dpi, imported, stop);
        result = std::move(imported);
        return true;
    } catch (const PdfFailure& failure) {
        error = failure.message;
    } catch (const std::bad_alloc&) {
        error = tx("Für die PDF-Seite konnte kein Grafikspeicher angelegt werden.");
    }
    // A run the engine broke off fails as if the page were broken: say why it ended.
    const QString ended = stop.message();
    if (!ended.isEmpty())
        error = ended;
    return false;
}

} // namespace marvolect

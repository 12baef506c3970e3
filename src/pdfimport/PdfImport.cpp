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

constexpr double kMmPerPoint = 25.4 / 72;
// The label format's range of sides.
constexpr double kMinSideMm = 0.01;
constexpr double kMaxSideMm = 800;

bool sideAllowed(double mm)
{
    return std::isfinite(mm) && mm >= kMinSideMm && mm <= kMaxSideMm;
}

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

void addPageGraphic(EtkDocument& document, const PdfFile& file, int page, int dpi, const QString& name)
{
    EtkObject graphic;
    graphic.kind = ObjectKind::Graphic;
    graphic.imageData = renderPagePng(file, page, dpi);
    graphic.imageScaling = 0;
    graphic.imageOptions = 4;
    graphic.label = graphic.text = name;
    graphic.x = graphic.y = 0;
    graphic.width = graphic.storedWidth = document.labelWidth;
    graphic.height = graphic.storedHeight = document.labelHeight;
    document.objects = {std::move(graphic)};
    updateEtkLayout(document);
}

// Between the steps of an import.
void goOn(const std::atomic_bool* cancel)
{
    if (cancel != nullptr && cancel->load())
        raise(tx("Der PDF-Import wurde abgebrochen."));
}

int addPageObjects(EtkDocument& document, const PdfFile& file, int page, const std::atomic_bool* cancel)
{
    PdfPage content = file.content(page);
    goOn(cancel);
    std::vector<PdfBarcode> barcodes = recognizeVectorBarcodes(content);
    {
        const GrayImage gray = renderGrayPage(file, page);
        goOn(cancel);
        recognizeImageBarcodes(content, gray, barcodes);
    }
    goOn(cancel);
    return layoutObjects(document, content, barcodes);
}

void importPage(const QString& path, int page, bool asGraphic, int dpi, PdfImportResult& result,
                const std::atomic_bool* cancel)
{
    const std::unique_ptr<PdfFile> opened = PdfFile::open(path);
    const PdfFile& file = *opened;
    goOn(cancel);
    if (page < 0 || page >= file.pageCount())
        raise(tx("Diese PDF-Seite ist nicht vorhanden."));
    result.name = labelName(path, page, file.pageCount());

    QSizeF sizeMm;
    {
        Pdfium& api = file.pdfium();
        const std::lock_guard<std::mutex> guard(api.mutex);
        sizeMm = pageSize(api, file.load(page).get()) * kMmPerPoint;
    }
    if (!sideAllowed(sizeMm.width()) || !sideAllowed(sizeMm.height()))
        raise(tx("Die PDF-Seitengröße liegt außerhalb des unterstützten Etikettenformats."));
    result.document = pageLabel(sizeMm);
    goOn(cancel);

    if (asGraphic)
        addPageGraphic(result.document, file, page, dpi, result.name);
    else
        result.skipped = addPageObjects(result.document, file, page, cancel);
    goOn(cancel);
}

} // namespace

bool importPdfPage(const QString& path, int page, bool asGraphic, int dpi, PdfImportResult& result,
                   QString& error, const std::atomic_bool* cancel)
{
    error.clear();
    result = PdfImportResult();
    try {
        PdfImportResult imported;
        importPage(path, page, asGraphic, dpi, imported, cancel);
        result = std::move(imported);
        return true;
    } catch (const PdfFailure& failure) {
        error = failure.message;
    } catch (const std::bad_alloc&) {
        error = tx("Für die PDF-Seite konnte kein Grafikspeicher angelegt werden.");
    }
    return false;
}

} // namespace marvolect

// How long each stage of a PDF page import takes: content extraction, vector
// barcode recognition, the gray rendering, its scan and the layout, then the
// whole editable import and the graphic import at 300 dpi (wall and the
// thread's CPU time, which the page budget counts), on four A4 pages (1,000
// words and 1,000 rectangles; barcode images; a vector Code 128; a sheet of
// 14 barcode images) and three A4 sheets of 15 symbols of as many kinds
// (drawn as vectors at slants of their own and at quarter turns, and the
// program's own labels at those slants: an ordinary sheet takes at most a
// third of the page budget); then every page of a 20-page document of such word
// pages, each imported both ways, with the total, the mean and the slowest
// page; then hostile pages within the engine's hard limits, which must each
// end within the page's time budget with a result or a message.
// Figures are for an optimised build without sanitizers.

#include "../tests/pdfimport/engine/pdf_bombs.h"
#include "../tests/pdfimport/helpers_pdfimport.h"
#include "../tests/pdfimport/pdf_fixtures.h"
#include "../tests/pdfimport/vector_symbols.h"
#include "../tests/render/barcode_fixtures.h"
#include "document/EtkLayout.h"
#include "pdfimport/BarcodeRecognition.h"
#include "pdfimport/PdfImport.h"
#include "pdfimport/PdfLayout.h"
#include "pdfimport/PdfPageImages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace marvolect;
namespace fixtures = marvolect::testing;

namespace {

const QByteArray kHelvetica =
    "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >>";

constexpr int kDocumentPages = 20;

// 40 rows of 25 words, each its own text object, and 1,000 small gray boxes;
// `number` sets the words apart from page to page.
fixtures::PdfPage wordsAndRectanglesPage(int number = 0)
{
    fixtures::PdfPage page;
    page.resources = kHelvetica;
    QByteArray& content = page.content;
    for (int i = 0; i < 1000; ++i) {
        const double x = 20 + (i % 25) * 22.5;
        const double y = 800 - (i / 25) * 19.5;
        content += "BT /F1 6 Tf " + fixtures::pdfReal(x) + " " + fixtures::pdfReal(y) + " Td (W" +
                   QByteArray::number(number * 1000 + i) + ") Tj ET\n";
        content += "0.6 g " + fixtures::pdfReal(x) + " " + fixtures::pdfReal(y - 8) + " 12 4 re f\n";
    }
    return page;
}

QByteArray wordPages(int count)
{
    QList<fixtures::PdfPage> pages;
    for (int number = 0; number < count; ++number)
        pages.append(wordsAndRectanglesPage(number));
    return fixtures::pdfDocument(pages);
}

// `symbol` as a 300 dpi gray picture on `page`, its top left corner at
// (`x`, `top`) points (PDF user space): its height in points.
double addPicture(fixtures::PdfBuilder& pdf, fixtures::PdfPage& page, QByteArray& xobjects, const EtkObject& symbol,
                  double x, double top)
{
    const QImage image = fixtures::renderBarcodeLabel(symbol, 300);
    const int object = fixtures::addGrayImage(pdf, image);
    const double w = image.width() * 72.0 / 300;
    const double h = image.height() * 72.0 / 300;
    page.content += "q " + fixtures::pdfReal(w) + " 0 0 " + fixtures::pdfReal(h) + " " + fixtures::pdfReal(x) + " " +
                    fixtures::pdfReal(top - h) + " cm /Im" + QByteArray::number(object) + " Do Q\n";
    xobjects += "/Im" + QByteArray::number(object) + " " + fixtures::pdfRef(object) + " ";
    return h;
}

// A Code 128, an EAN-13 and a QR code as embedded gray pictures.
QByteArray barcodeImages()
{
    fixtures::PdfBuilder pdf;
    const EtkObject symbols[] = {
        fixtures::barcodeObject(21, QStringLiteral("MV-2026-0001"), 60, 16, 2),
        fixtures::barcodeObject(1, QStringLiteral("4006381333931"), 42, 19, 2),
        fixtures::barcodeObject(26, QStringLiteral("https://example.org/label/0001"), 25, 25),
    };
    fixtures::PdfPage page;
    QByteArray xobjects;
    double top = 800;
    for (const EtkObject& symbol : symbols)
        top -= addPicture(pdf, page, xobjects, symbol, 60, top - 40) + 40;
    page.resources = "/XObject << " + xobjects + ">>";
    pdf.addPage(page);
    return pdf.finish();
}

// An A4 sheet of 14 labels, each an image of one barcode (seven kinds, two
// of each), as shipping and shelf-label sheets come.
QByteArray barcodeSheet()
{
    fixtures::PdfBuilder pdf;
    const EtkObject symbols[] = {
        fixtures::barcodeObject(21, QStringLiteral("MV-2026-0001"), 60, 16, 2),
        fixtures::barcodeObject(1, QStringLiteral("4006381333931"), 42, 19, 2),
        fixtures::barcodeObject(26, QStringLiteral("https://example.org/label/0001"), 25, 25),
        fixtures::barcodeObject(25, QStringLiteral("LOT 2026-17 / 0001"), 20, 20),
        fixtures::barcodeObject(6, QStringLiteral("CODE-39 X"), 50, 15, 2),
        fixtures::barcodeObject(8, QStringLiteral("12345678"), 40, 15, 2),
        fixtures::barcodeObject(28, QStringLiteral("PDF417 Vyx 0001"), 45, 15),
    };
    fixtures::PdfPage page;
    QByteArray xobjects;
    for (int n = 0; n < 14; ++n)
        addPicture(pdf, page, xobjects, symbols[n % 7], 40 + (n % 2) * 280, 800 - (n / 2) * 110);
    page.resources = "/XObject << " + xobjects + ">>";
    pdf.addPage(page);
    return pdf.finish();
}

// An A4 sheet of 15 labels, each a symbol drawn as one rectangle per run of
// modules (as report writers draw zint's symbols), turned by `angles`.
QByteArray symbolSheet(const QList<double>& angles)
{
    fixtures::PdfPage page;
    const double heightPt = 297 * fixtures::kPointsPerMm;
    page.mediaBox = {0, 0, 210 * fixtures::kPointsPerMm, heightPt};
    for (const fixtures::SymbolDrawing& drawing : fixtures::sheetSymbols(angles))
        page.content += fixtures::drawSymbol(drawing, heightPt).content;
    return fixtures::pdfDocument({page});
}

// A label with a Code 128 in code set C, printed to PDF as the program does.
bool vectorCode128(const QString& path)
{
    EtkDocument label = newEtkDocument();
    label.labelWidth = label.pageWidth = 210;
    label.labelHeight = label.pageHeight = 297;
    EtkObject code = fixtures::barcodeObject(21, QStringLiteral("1234567890"), 60, 20, 2);
    code.barcodeRenderingMode = 1;
    code.x = code.y = 20;
    label.objects = {code};
    updateEtkLayout(label);
    QString error;
    return fixtures::writeLabelPdf(std::move(label), path, error);
}

// CPU time of this thread, which the page budget counts.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double since(QElapsedTimer& timer)
{
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

// The budget of the imports measured: the program's own unless the
// arguments give one (an instruction count under callgrind needs the page
// to run to its end).
std::chrono::milliseconds budget = pdfPageTime();

void measure(const char* name, const QString& path)
{
    QElapsedTimer timer;
    try {
        const PdfFile file(path);
        timer.start();
        PdfPage content = file.content(0);
        const double contentMs = since(timer);
        std::vector<PdfBarcode> barcodes = recognizeVectorBarcodes(content);
        const double vectorMs = since(timer);
        const size_t vectorFound = barcodes.size();
        const GrayImage gray = renderGrayPage(file, 0);
        const double grayMs = since(timer);
        recognizeImageBarcodes(content, gray, barcodes, nullptr, [&](const QRectF& area, double pixelsPerPoint) {
            return renderGrayRegion(file, 0, area, pixelsPerPoint);
        });
        const double scanMs = since(timer);
        EtkDocument document = newEtkDocument();
        const int skipped = layoutObjects(document, content, barcodes);
        const double layoutMs = since(timer);
        std::printf("%-24s content %7.1f ms, vector %6.1f ms (%zu found), gray %7.1f ms (%d x %d), scan %7.1f ms "
                    "(%zu barcodes), layout %6.1f ms: %lld placed, %d skipped\n",
                    name, contentMs, vectorMs, vectorFound, grayMs, gray.width, gray.height, scanMs,
                    barcodes.size(), layoutMs, qlonglong(document.objects.size()), skipped);
    } catch (const PdfFailure& failure) {
        std::printf("%-24s stages failed: %s\n", name, qPrintable(failure.message));
    }
    for (const bool asGraphic : {false, true}) {
        PdfImportResult result;
        QString error;
        timer.start();
        const double cpu = threadCpuMs();
        const bool ok = importPdfPage(path, 0, asGraphic, 300, result, error, nullptr, budget);
        const double ms = since(timer);
        const double cpuMs = threadCpuMs() - cpu;
        QString outcome = error;
        if (ok && asGraphic)
            outcome = QStringLiteral("PNG of %1 bytes").arg(result.document.objects.value(0).imageData.size());
        else if (ok)
            outcome = QStringLiteral("%1 placed, %2 skipped").arg(result.document.objects.size()).arg(result.skipped);
        std::printf("%-24s %-18s %8.1f ms, CPU %8.1f ms: %s\n", name,
                    asGraphic ? "graphic (300 dpi)" : "editable import", ms, cpuMs, qPrintable(outcome));
    }
}

// Every page of a document, editable and as a graphic.
void measurePages(const char* name, const QString& path, int pages)
{
    for (const bool asGraphic : {false, true}) {
        QElapsedTimer timer;
        double total = 0;
        double slowest = 0;
        int slowestPage = 0;
        for (int page = 0; page < pages; ++page) {
            PdfImportResult result;
            QString error;
            timer.start();
            if (!importPdfPage(path, page, asGraphic, 300, result, error, nullptr, budget)) {
                std::printf("%-24s page %d failed: %s\n", name, page + 1, qPrintable(error));
                return;
            }
            const double ms = since(timer);
            total += ms;
            if (ms > slowest) {
                slowest = ms;
                slowestPage = page + 1;
            }
        }
        std::printf("%-24s %-18s %d pages in %8.1f ms, %7.1f ms per page, slowest page %d: %.1f ms\n", name,
                    asGraphic ? "graphic (300 dpi)" : "editable import", pages, total, total / pages, slowestPage,
                    slowest);
    }
}

// A million filled rectangles, each its own path (about 230 KB compressed).
QByteArray millionRectangles()
{
    QByteArray content;
    content.reserve(20'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
        content += QByteArray::number(20 + (i % 1000) * 0.55, 'f', 2) + ' ' +
                   QByteArray::number(20 + (i / 1000) * 0.8, 'f', 1) + " 0.4 0.5 re f\n";
    }
    return fixtures::onePage(content);
}

void measureHostile(const char* name, const QString& path)
{
    const std::pair<bool, int> ways[] = {{false, 300}, {true, 36}, {true, 150}, {true, 300}, {true, 600}};
    for (const auto& [asGraphic, dpi] : ways) {
        PdfImportResult result;
        QString error;
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        const bool ok = importPdfPage(path, 0, asGraphic, dpi, result, error, nullptr, budget);
        const double ms = since(timer);
        const QString way = asGraphic ? QStringLiteral("graphic (%1 dpi)").arg(dpi) : QStringLiteral("editable import");
        std::printf("%-24s %-18s %8.1f ms, CPU %8.1f ms (budget %lld ms): %s\n", name, qPrintable(way), ms,
                    threadCpuMs() - cpu, qlonglong(budget.count()), ok ? "imported" : qPrintable(error));
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Arguments pick what is measured (words, images, vector, sheet, tilted,
    // labels, turned, pages, forms, rectangles), e.g. one page under
    // callgrind; none measure all.
    // "--budget=SECONDS" sets the page budget.
    QStringList only = app.arguments().mid(1);
    for (qsizetype i = only.size() - 1; i >= 0; --i) {
        if (only.at(i).startsWith(QLatin1String("--budget="))) {
            budget = std::chrono::seconds(only.at(i).mid(9).toInt());
            only.removeAt(i);
        }
    }
    const auto wanted = [&](const char* key) { return only.isEmpty() || only.contains(QLatin1String(key)); };
    QTemporaryDir dir;
    const QString words = dir.filePath(QStringLiteral("words.pdf"));
    const QString images = dir.filePath(QStringLiteral("images.pdf"));
    const QString vector = dir.filePath(QStringLiteral("code128.pdf"));
    const QString document = dir.filePath(QStringLiteral("pages.pdf"));
    if (!fixtures::writeBytes(words, wordPages(1)) || !fixtures::writeBytes(images, barcodeImages()) ||
        !vectorCode128(vector) || !fixtures::writeBytes(document, wordPages(kDocumentPages))) {
        std::fprintf(stderr, "the pages could not be written\n");
        return 1;
    }
    if (wanted("words"))
        measure("1000 words, 1000 boxes", words);
    if (wanted("images"))
        measure("barcode images", images);
    if (wanted("vector"))
        measure("vector Code 128", vector);
    const QString sheet = dir.filePath(QStringLiteral("sheet.pdf"));
    if (!fixtures::writeBytes(sheet, barcodeSheet())) {
        std::fprintf(stderr, "the barcode sheet could not be written\n");
        return 1;
    }
    if (wanted("sheet"))
        measure("A4 of 14 barcode images", sheet);
    const QString tilted = dir.filePath(QStringLiteral("tilted.pdf"));
    const QString turned = dir.filePath(QStringLiteral("turned.pdf"));
    if (!fixtures::writeBytes(tilted, symbolSheet({0, 17, 143, 331, 222, 53, 98, 290, 15, 60, 165, 201, 37, 8, 75})) ||
        !fixtures::writeBytes(turned, symbolSheet({0, 90, 180, 270}))) {
        std::fprintf(stderr, "the symbol sheets could not be written\n");
        return 1;
    }
    const QString labels = dir.filePath(QStringLiteral("labels.pdf"));
    QString error;
    if (!fixtures::writeLabelPdf(fixtures::sheetDocument({0, 17, 143, 331, 222, 53, 98, 290, 15, 60, 165, 201, 37, 8, 75}),
                                 labels, error)) {
        std::fprintf(stderr, "the label sheet could not be written: %s\n", qPrintable(error));
        return 1;
    }
    if (wanted("tilted"))
        measure("A4 of 15 tilted symbols", tilted);
    if (wanted("labels"))
        measure("A4 of 15 tilted labels", labels);
    if (wanted("turned"))
        measure("A4 of 15 turned symbols", turned);
    if (wanted("pages"))
        measurePages("20 pages of words", document, kDocumentPages);

    const QString forms = dir.filePath(QStringLiteral("forms.pdf"));
    const QString rectangles = dir.filePath(QStringLiteral("rectangles.pdf"));
    if (!fixtures::writeBytes(forms, fixtures::withNestedForms(6, 10)) ||
        !fixtures::writeBytes(rectangles, millionRectangles())) {
        std::fprintf(stderr, "the hostile pages could not be written\n");
        return 1;
    }
    if (wanted("forms")) {
        std::printf("%-24s %lld bytes\n", "10^6 form draws", qlonglong(QFileInfo(forms).size()));
        measureHostile("10^6 form draws", forms);
    }
    if (wanted("rectangles")) {
        std::printf("%-24s %lld bytes\n", "10^6 rectangles", qlonglong(QFileInfo(rectangles).size()));
        measureHostile("10^6 rectangles", rectangles);
    }
    return 0;
}

// Page renderings through the engine, into memory we own: the engine bitmap
// only wraps a QImage or a GrayImage and is destroyed before the page closes.

#include "pdfimport/PdfPageImages.h"

#include "language/Translation.h"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <memory>

namespace marvolect {

namespace {

// The graphic variant's limits: a larger image would take several hundred
// megabytes before it is even encoded.
constexpr int kMinDpi = 36;
constexpr int kMaxDpi = 600;
constexpr qint64 kMaxGraphicPixels = 36'000'000;
// The scan's budget: zxing's passes over a larger image take seconds each.
constexpr double kMaxGrayPixels = 16'000'000;
constexpr double kMaxGrayScale = 300.0 / 72;
// A symbol's surroundings, rendered finer for a second read.
constexpr double kMaxRegionPixels = 4'000'000;
// Page sizes in pixels stay within the engine's int coordinates.
constexpr double kMaxRegionPagePixels = 1e9;

constexpr unsigned long kWhite = 0xFFFFFFFF;
// FPDF_ANNOT | FPDF_RENDER_LIMITEDIMAGECACHE, plus FPDF_GRAYSCALE for the scan.
constexpr int kColourFlags = 0x201;
constexpr int kGrayFlags = 0x209;

struct BitmapCloser
{
    Pdfium* pdfium;
    void operator()(FPDF_BITMAP bitmap) const { pdfium->FPDFBitmap_Destroy(bitmap); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<FPDF_BITMAP>, BitmapCloser>;

QString memoryFailure()
{
    return tx("Für die PDF-Seite konnte kein Grafikspeicher angelegt werden.");
}

// Renders the loaded page onto white over `pixels`, the page spanning
// `pageWidth` x `pageHeight` pixels from (`x`, `y`) of the bitmap (the
// bitmap's own size when 0); the caller holds the mutex.
void renderInto(Pdfium& api, FPDF_PAGE page, int width, int height, int format, void* pixels, int stride,
                int flags, int x = 0, int y = 0, int pageWidth = 0, int pageHeight = 0)
{
    BitmapHandle bitmap(api.FPDFBitmap_CreateEx(width, height, format, pixels, stride), BitmapCloser{&api});
    if (!bitmap || !api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, width, height, kWhite))
        raise(memoryFailure());
    api.FPDF_RenderPageBitmap(bitmap.get(), page, x, y, pageWidth > 0 ? pageWidth : width,
                              pageHeight > 0 ? pageHeight : height, 0, flags);
}

} // namespace

QByteArray renderPagePng(const PdfFile& file, int page, int dpi, PdfStop* stop)
{
    if (dpi < kMinDpi || dpi > kMaxDpi)
        raise(tx("Für den PDF-Import sind 36 bis 600 dpi zulässig."));
    Pdfium& api = file.pdfium();
    QImage image;
    {
        const std::lock_guard<std::mutex> guard(api.mutex);
        const PdfPageHandle handle = file.load(page);
        const QSizeF size = pageSize(api, handle.get());
        const int width = int(std::ceil(size.width() * dpi / 72));
        const int height = int(std::ceil(size.height() * dpi / 72));
        if (qint64(width) * height > kMaxGraphicPixels)
            raise(tx("Das PDF-Seitenbild ist zu groß. Bitte eine niedrigere Auflösung verwenden."));
        image = QImage(width, height, QImage::Format_BGR888);
        if (image.isNull())
            raise(memoryFailure());
        renderInto(api, handle.get(), width, height, FPDFBitmap_BGR, image.bits(), int(image.bytesPerLine()),
                   kColourFlags);
    }
    if (stop != nullptr) {
        stop->check();
        stop->enter(PdfWork::Output);
    }
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    image = QImage();
    if (rgb.isNull())
        raise(memoryFailure());
    rgb.setDotsPerMeterX(dotsPerMetre);
    rgb.setDotsPerMeterY(dotsPerMetre);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !rgb.save(&buffer, "PNG"))
        raise(tx("Die PDF-Seite konnte nicht als Grafik übernommen werden."));
    buffer.close();
    return png;
}

GrayImage renderGrayPage(const PdfFile& file, int page)
{
    Pdfium& api = file.pdfium();
    const std::lock_guard<std::mutex> guard(api.mutex);
    const PdfPageHandle handle = file.load(page);
    const QSizeF size = pageSize(api, handle.get());
    const double scale = std::min(std::sqrt(kMaxGrayPixels / (size.width() * size.height())), kMaxGrayScale);
    GrayImage gray;
    gray.width = std::max(1, int(std::floor(size.width() * scale)));
    gray.height = std::max(1, int(std::floor(size.height() * scale)));
    gray.pixels.assign(size_t(gray.width) * size_t(gray.height), 0);
    renderInto(api, handle.get(), gray.width, gray.height, FPDFBitmap_Gray, gray.pixels.data(), gray.width,
               kGrayFlags);
    return gray;
}

GrayImage renderGrayRegion(const PdfFile& file, int page, const QRectF& area, double pixelsPerPoint)
{
    GrayImage gray;
    const double k = pixelsPerPoint;
    if (!(k > 0) || !area.isValid() || area.width() * area.height() * k * k > kMaxRegionPixels)
        return gray;
    Pdfium& api = file.pdfium();
    const std::lock_guard<std::mutex> guard(api.mutex);
    const PdfPageHandle handle = file.load(page);
    const QSizeF size = pageSize(api, handle.get());
    if (!(size.width() * k < kMaxRegionPagePixels && size.height() * k < kMaxRegionPagePixels))
        return gray;
    // The whole page at k, shifted so that the area's corner lands on the
    // bitmap's: only what falls inside is drawn.
    const int left = int(std::floor(area.left() * k));
    const int top = int(std::floor(area.top() * k));
    gray.width = std::max(1, int(std::ceil(area.right() * k)) - left);
    gray.height = std::max(1, int(std::ceil(area.bottom() * k)) - top);
    gray.pixels.assign(size_t(gray.width) * size_t(gray.height), 0);
    renderInto(api, handle.get(), gray.width, gray.height, FPDFBitmap_Gray, gray.pixels.data(), gray.width,
               kGrayFlags, -left, -top, int(std::lround(size.width() * k)), int(std::lround(size.height() * k)));
    return gray;
}

} // namespace marvolect

/*
 * Owning handles for the libpdfium.so objects the engine tests open, with load, render and
 * pixel-test helpers. Each unique_ptr deleter calls the matching close or destroy function, so
 * handles are released in reverse order of declaration when their scope ends.
 */
#pragma once
// Owning handles and small helpers for the engine tests, which link
// libpdfium.so directly.

#include "PdfiumAbi.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <memory>

namespace marvolect::testing {

struct DocumentCloser
{
    void operator()(fpdf_document_t__* d) const { FPDF_CloseDocument(d); }
};
struct PageCloser
{
    void operator()(fpdf_page_t__* p) const { FPDF_ClosePage(p); }
};
struct BitmapCloser
{
    void operator()(fpdf_bitmap_t__* b) const { FPDFBitmap_Destroy(b); }
};
struct TextPageCloser
{
    void operator()(fpdf_textpage_t__* t) const { FPDFText_ClosePage(t); }
};
using PdfTextPage = std::unique_ptr<fpdf_textpage_t__, TextPageCloser>;
using PdfDocument = std::unique_ptr<fpdf_document_t__, DocumentCloser>;
using PdfPageHandle = std::unique_ptr<fpdf_page_t__, PageCloser>;
using PdfBitmap = std::unique_ptr<fpdf_bitmap_t__, BitmapCloser>;

// The document reads `bytes` in place: they must outlive it.
inline PdfDocument openPdf(const QByteArray& bytes, const char* password = nullptr)
{
    // A failed load gives an empty handle, which callers must check. The size is passed as int.
    return PdfDocument(FPDF_LoadMemDocument(bytes.constData(), int(bytes.size()), password));
}

inline PdfPageHandle loadPdfPage(const PdfDocument& document, int index = 0)
{
    return PdfPageHandle(FPDF_LoadPage(document.get(), index));
}

// The page drawn on white into a Grayscale8 or BGR888 image of width × height.
inline QImage renderPdfPage(FPDF_PAGE page, int width, int height, bool gray, int rotate = 0,
                            int flags = FPDF_ANNOT | FPDF_RENDER_LIMITEDIMAGECACHE)
{
    QImage image(width, height, gray ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    // The bitmap wraps the image's own pixel memory with its stride, so pdfium draws directly into
    // the returned QImage, and destroying the bitmap leaves the pixels in place.
    PdfBitmap bitmap(FPDFBitmap_CreateEx(width, height, gray ? FPDFBitmap_Gray : FPDFBitmap_BGR, image.bits(),
                                         int(image.bytesPerLine())));
    // If the bitmap can't be created or filled, a null QImage is returned.
    if (!bitmap || !FPDFBitmap_FillRect(bitmap.get(), 0, 0, width, height, 0xFFFFFFFF))
        return QImage();
    FPDF_RenderPageBitmap(bitmap.get(), page, 0, 0, width, height, rotate, flags);
    return image;
}

inline bool isDark(const QImage& image, int x, int y)
{
    // qGray runs from 0 to 255, so "dark" means a value below 64.
    return qGray(image.pixel(x, y)) < 64;
}

inline bool isWhite(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) > 240;
}

} // namespace marvolect::testing

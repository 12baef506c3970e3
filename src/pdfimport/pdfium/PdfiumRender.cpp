// Bitmaps over the caller's memory and rendering into them through Splash.

#include "PdfiumLimits_p.h"

#include <Annot.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <climits>
#include <cstring>

using namespace marvolect::pdfium;

namespace {

// Unknown formats give 0, and that value makes FPDFBitmap_CreateEx fail.
int bytesPerPixel(int format)
{
    switch (format) {
    case FPDFBitmap_Gray:
        return 1;
    case FPDFBitmap_BGR:
        return 3;
    case FPDFBitmap_BGRx:
    case FPDFBitmap_BGRA:
        return 4;
    default:
        return 0;
    }
}

// The weights are 299, 587 and 114 per thousand, and adding 500 rounds to nearest. Pure red 255
// gives (76245 + 500) / 1000 = 76.
uint8_t luminance(unsigned r, unsigned g, unsigned b)
{
    return uint8_t((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// This filter skips every annotation when FPDF_ANNOT is not requested.
bool noAnnotations(Annot*, void*)
{
    return false;
}

// Each annotation is charged to the page's RunGuard; it is skipped once that guard refuses it.
bool annotationsInBudget(Annot* annot, void* guard)
{
    return static_cast<RunGuard*>(guard)->annotation(annot);
}

// Splash with the budget of the page check: what a page may run, counted
// the same way, so no rendering outruns it (tiles Splash cannot draw as one
// are drawn one by one, which the check does not see).
class BudgetedSplash : public SplashOutputDev
{
public:
    BudgetedSplash(SplashColorMode mode, SplashColorPtr paper, RunGuard& guard)
        : SplashOutputDev(mode, 1, false, paper), m_guard(guard) { }

    // Under budget, forms run inline and beginForm charges each one to the guard. Once over
    // budget, Gfx hands forms to the empty drawForm, so they are skipped.
    bool useDrawForm() override { return m_guard.exceeded(); }
    void drawForm(Ref) override { }
    void beginForm(Object*, Ref id) override { m_guard.form(id); }

    bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code, const Unicode* u,
                        int uLen) override
    {
        // A Type 3 glyph that is over budget returns true, which skips its procedure; otherwise
        // Splash handles it as usual.
        if (!m_guard.glyph(state, int(code)))
            return true;
        return SplashOutputDev::beginType3Char(state, x, y, dx, dy, code, u, uLen);
    }

    bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* catalog, GfxTilingPattern* pattern, const double* mat,
                           int x0, int y0, int x1, int y1, double xStep, double yStep) override
    {
        // The pattern is charged once first. If Splash cannot draw it as one tile, the cells are
        // charged as well: x 0..4 by y 0..3 is 12. Returning false lets Gfx draw them, and
        // returning true, when over budget, draws nothing.
        if (!m_guard.tiles(pattern, 1))
            return true;
        if (SplashOutputDev::tilingPatternFill(state, gfx, catalog, pattern, mat, x0, y0, x1, y1, xStep, yStep))
            return true;
        // Poppler draws the cells one by one now.
        const long long cells = static_cast<long long>(std::max(x1 - x0, 0)) * std::max(y1 - y0, 0);
        return !m_guard.tiles(pattern, cells);
    }

private:
    RunGuard& m_guard;
};

// One Splash row (Mono8 or BGR8) into `count` pixels of the bitmap.
void copyPixels(const uint8_t* from, int splashBytes, uint8_t* to, int format, int count)
{
    // Splash rows are read in B, G, R order. A gray bitmap gets Mono8 bytes as they are, or the
    // luminance of BGR, and four-byte formats get alpha 0xFF.
    const int bpp = bytesPerPixel(format);
    for (int i = 0; i < count; ++i, from += splashBytes, to += bpp) {
        uint8_t b, g, r;
        if (splashBytes == 1) {
            b = g = r = from[0];
        } else {
            b = from[0];
            g = from[1];
            r = from[2];
        }
        if (format == FPDFBitmap_Gray) {
            to[0] = splashBytes == 1 ? b : luminance(r, g, b);
            continue;
        }
        to[0] = b;
        to[1] = g;
        to[2] = r;
        if (bpp == 4)
            to[3] = 0xFF;
    }
}

} // namespace

extern "C" {

FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan, int stride)
{
    const int bpp = bytesPerPixel(format);
    if (bpp == 0 || width < 1 || height < 1)
        return nullptr;
    // With no buffer and stride 0, the stride defaults to a tight row: width 100 in BGR gives 300.
    if (first_scan == nullptr && stride == 0)
        stride = int(std::min<long long>(static_cast<long long>(width) * bpp, INT_MAX));
    // A row must fit in the stride and the whole buffer in an int, so stride 300 with height
    // 10,000,000 is rejected.
    if (static_cast<long long>(stride) < static_cast<long long>(width) * bpp ||
        static_cast<long long>(stride) * height > INT_MAX)
        return nullptr;
    return guarded<FPDF_BITMAP>(nullptr, [&]() -> FPDF_BITMAP {
        auto bitmap = std::make_unique<Bitmap>();
        bitmap->width = width;
        bitmap->height = height;
        bitmap->format = format;
        bitmap->stride = stride;
        // An internal buffer is zero-filled and owned by the bitmap. A caller's buffer is only
        // pointed to, so it must outlive the bitmap.
        if (first_scan == nullptr) {
            bitmap->owned.reset(new uint8_t[size_t(stride) * size_t(height)]());
            bitmap->scan0 = bitmap->owned.get();
        } else {
            bitmap->scan0 = static_cast<uint8_t*>(first_scan);
        }
        return reinterpret_cast<FPDF_BITMAP>(bitmap.release());
    });
}

void FPDFBitmap_Destroy(FPDF_BITMAP bitmap)
{
    delete fromHandle(bitmap);
}

FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height, FPDF_DWORD color)
{
    Bitmap* bm = fromHandle(bitmap);
    if (bm == nullptr)
        return 0;
    // The rectangle is clipped to the bitmap, and sums are taken in long long so left + width
    // cannot overflow. The colour is read as A, R, G, B from the high byte down.
    const long long x0 = std::max<long long>(left, 0);
    const long long y0 = std::max<long long>(top, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(left) + width, bm->width);
    const long long y1 = std::min<long long>(static_cast<long long>(top) + height, bm->height);
    const uint8_t a = uint8_t(color >> 24), r = uint8_t(color >> 16), g = uint8_t(color >> 8), b = uint8_t(color);
    const uint8_t pixel[4] = {b, g, r, a};
    const int bpp = bytesPerPixel(bm->format);
    for (long long y = y0; y < y1; ++y) {
        uint8_t* row = bm->scan0 + y * bm->stride;
        for (long long x = x0; x < x1; ++x) {
            // Gray pixels take the luminance and lose alpha; BGR copies only the first three bytes
            // of B, G, R, A.
            if (bm->format == FPDFBitmap_Gray)
                row[x] = luminance(r, g, b);
            else
                std::memcpy(row + x * bpp, pixel, size_t(bpp));
        }
    }
    return 1;
}

void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y,
                           int rotate, int flags)
{
    Bitmap* bm = fromHandle(bitmap);
    PageHandle* p = fromHandle(page);
    if (bm == nullptr || p == nullptr || size_x < 1 || size_y < 1)
        return;
    guarded([&] {
        // Any rotate value maps to 0–3 quarter turns; -1 gives ((-1 % 4) + 4) % 4 = 3.
        const int turns = ((rotate % 4) + 4) % 4;
        const DisplayedSize shown = displayedSize(p->page, turns);
        if (!(shown.width > 0) || !(shown.height > 0))
            return;
        // Only the part of the page that lands inside the bitmap is drawn.
        const long long fromX = std::max(0, -start_x);
        const long long fromY = std::max(0, -start_y);
        const long long toX = static_cast<long long>(start_x) + fromX;
        const long long toY = static_cast<long long>(start_y) + fromY;
        const long long columns = std::min<long long>(size_x - fromX, bm->width - toX);
        const long long rows = std::min<long long>(size_y - fromY, bm->height - toY);
        if (columns <= 0 || rows <= 0)
            return;

        const bool gray = bm->format == FPDFBitmap_Gray || (flags & FPDF_GRAYSCALE) != 0;
        SplashColor paper;
        paper[0] = paper[1] = paper[2] = 0xFF;
        paper[3] = 0;
        Document& document = *p->document;
        // Stream costs are created once per document and reused by later renders; the operator
        // budget is fresh for each call.
        if (!document.costs)
            document.costs = std::make_unique<StreamCosts>(document.doc->getXRef());
        OperatorBudget budget;
        RunGuard guard(*document.costs, budget, *p->page->getResourceDictObject(), p->page->getRef());
        // The guard checks the page contents up front, and a page over budget draws nothing.
        if (!guard.contents(pageContents(p->page, document.doc->getXRef())))
            return;
        BudgetedSplash device(gray ? splashModeMono8 : splashModeBGR8, paper, guard);
        device.setFontAntialias(true);
        device.setVectorAntialias(true);
        device.startDoc(document.doc.get());
        // Resolution is pixels per point times 72: a page shown 612 points wide at 1224 pixels
        // renders at 144 dpi.
        const double hDpi = 72.0 * size_x / shown.width;
        const double vDpi = 72.0 * size_y / shown.height;
        const bool annotations = (flags & FPDF_ANNOT) != 0;
        p->page->displaySlice(&device, hDpi, vDpi, turns * 90, false, true, int(fromX), int(fromY), int(columns),
                              int(rows), false, abortWhenOverBudget, &budget,
                              annotations ? annotationsInBudget : noAnnotations, annotations ? &guard : nullptr);
        SplashBitmap* drawn = device.getBitmap();
        if (drawn == nullptr)
            return;
        const int splashBytes = gray ? 1 : 3;
        const int bpp = bytesPerPixel(bm->format);
        // Copying is limited to what Splash actually produced, in case its bitmap is smaller than
        // the requested slice.
        const int copyColumns = int(std::min<long long>(columns, drawn->getWidth()));
        const long long copyRows = std::min<long long>(rows, drawn->getHeight());
        for (long long row = 0; row < copyRows; ++row) {
            const uint8_t* from = drawn->getDataPtr() + row * drawn->getRowSize();
            uint8_t* to = bm->scan0 + (toY + row) * bm->stride + toX * bpp;
            copyPixels(from, splashBytes, to, bm->format, copyColumns);
        }
    });
}

} // extern "C"

#pragma once
// The records of one PDF page for the editable import, in points on the
// displayed page (origin top left, y down, the page rotation applied, angles
// clockwise), and the small geometric tools shared by extraction, recognition
// and layout.

#include "pdfimport/PdfRuntime.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

namespace marvolect {

struct PdfText
{
    QString text;
    QString fontFamily;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double fontSize = 0;
    uint32_t color = 0xFF000000;
    bool bold = false;
    bool italic = false;
    int order = 0;
    double angle = 0;
};

struct PdfRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    uint32_t color = 0xFF000000;
    bool filled = false;
    double strokeWidth = 0;
    int order = 0;
};

struct PdfImageBox
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    int order = 0;
    std::vector<QPointF> corners{}; // the image's turned corners, when known
};

struct PdfBarcode
{
    QString text;
    QString fontFamily;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double textSize = 0;
    uint32_t color = 0xFF000000;
    bool bold = false;
    bool italic = false;
    bool showText = false;
    int order = 0;
    double angle = 0;
    int barcodeType = 0;
};

// The straight edges of a path, each direction taken four times over (so
// that edges at right angles add up): the sum of length·(cos 4θ, sin 4θ),
// and the length of all.
struct PdfEdges
{
    double c4 = 0;
    double s4 = 0;
    double length = 0;
};

// A page object counted in `skipped` whose outline is known (a path that is
// no set of rectangles, a form): the convex hull of its points, and for a
// path its edges.
struct PdfOutline
{
    std::vector<QPointF> hull;
    int order = 0;
    PdfEdges edges{};
};

struct PdfPage
{
    double width = 0;
    double height = 0;
    std::vector<PdfText> texts;
    std::vector<PdfRect> rects;
    std::vector<PdfImageBox> images;
    // A barcode recognised over one of these takes it over.
    std::vector<PdfOutline> leftOut;
    int skipped = 0;
};

// PDF user space of one page to the displayed page.
struct PageMap
{
    FS_RECTF box{};
    int rotation = 0;
    double scaleX = 1;
    double scaleY = 1;
    double width = 0;
    double height = 0;

    QPointF map(double x, double y) const;
};

struct PdfFont
{
    QString family;
    bool bold = false;
    bool italic = false;
};

// The oriented box of one recognised barcode.
struct Space
{
    double x = 0;
    double y = 0;
    double ux = 1;
    double uy = 0;
    double vx = 0;
    double vy = 1;
    double width = 0;
    double height = 0;
};

// A gray rendering of a page: rows top to bottom, stride = width, 0 black.
struct GrayImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Family and style of a font; the caller holds the engine mutex.
PdfFont readFont(Pdfium& pdfium, FPDF_FONT font);

using PdfFontNameGetter = size_t (*)(FPDF_FONT, char*, size_t);
// The font's name without a subset prefix; empty on any failure.
QString fontName(PdfFontNameGetter getter, FPDF_FONT font);

// Appends every rectangle of `path` and returns true, or appends nothing and
// returns false; the caller holds the engine mutex.
bool readRects(Pdfium& pdfium, FPDF_PAGEOBJECT path, const PageMap& map, int order, std::vector<PdfRect>& rects);

// Whether the clip path of an object leaves it whole: a plain rectangle that
// contains it (`corners` of a text, or the rectangles of a path, as read).
bool clipContains(Pdfium& pdfium, FPDF_CLIPPATH clip, const PageMap& map, const std::vector<QPointF>& corners);

// Drops every element whose flag is set, keeping the order of the rest.
template<typename T>
void removeMarked(std::vector<T>& items, const std::vector<bool>& marked)
{
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i < marked.size() && marked[i])
            continue;
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
}

// All four corners of `rect` lie in the barcode's box widened by `margin`, and
// by `below` more beyond its far side across the symbol.
bool insideBarcode(const Space& space, const PdfRect& rect, double margin, double below);
bool insideBarcode(const Space& space, const QPointF& point, double margin, double below);

// The convex hull of `points`, counter-clockwise (y down: clockwise as seen).
std::vector<QPointF> convexHull(std::vector<QPointF> points);

} // namespace marvolect

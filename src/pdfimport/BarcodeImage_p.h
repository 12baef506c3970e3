#pragma once
// A recognised symbol checked against the gray rendering of its page: the
// direction of its bars, how far they reach, whether its quiet zones are
// light, and whether the page shows the modules zint makes of its data. The
// reader places a linear symbol along the scan lines it decoded, which need
// not follow the symbol, and pieces symbols together from stripes and text.

#include "pdfimport/PdfContent.h"

#include <QRectF>

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace marvolect {

struct Vec
{
    double x = 0;
    double y = 0;
    Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
    Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
    Vec operator*(double k) const { return {x * k, y * k}; }
    double dot(Vec o) const { return x * o.x + y * o.y; }
    double length() const { return std::hypot(x, y); }
};

// The rendering of a page, addressed in page points.
class PageImage
{
public:
    PageImage(const GrayImage& image, double pageWidth, double pageHeight);
    // A rendering of the page's part `area` only.
    PageImage(const GrayImage& image, const QRectF& area);

    const GrayImage& image() const { return m_image; }
    double scaleX() const { return m_sx; }
    double scaleY() const { return m_sy; }
    // Points per pixel: the smaller and the larger scale.
    double fine() const { return std::min(m_sx, m_sy); }
    double coarse() const { return std::max(m_sx, m_sy); }

    // The nearest pixel is inside the image and below 128.
    bool dark(Vec p) const;
    // Interpolated between the four nearest pixels; white outside.
    double gray(Vec p) const;

private:
    const GrayImage& m_image;
    double m_sx;
    double m_sy;
    double m_left = 0;
    double m_top = 0;
};

// How many degrees the bars of the linear symbol in `space` lean from
// standing across its reading direction (clockwise positive); 0 when they
// cannot be followed.
double barLean(const PageImage& image, const Space& space);

// Grows `space` across its reading direction to where the bar pattern of
// its centre line ends.
void growToBars(const PageImage& image, Space& space);

// How many degrees the direction across the bars of `space` (the edges in
// it) differs from its reading direction; 0 when the edges show none.
double edgeLean(const PageImage& image, const Space& space);

// Drops light stretches at the ends of `space`'s bars: the reader's corners
// of a slanting symbol reach beyond them.
void trimLightEnds(const PageImage& image, Space& space);

// The corners of a symbol found on the page, in points.
using Corners = std::array<Vec, 4>;

// Whether the DataBar in `space` (one row's bars, grown to where their
// pattern ends) has rows of other bars right above or below it: a stacked
// symbol, which `space` then covers whole. Its rows never reach into the
// `others`, symbols of their own. A read `spanned` over the rows already
// grows to their edges.
bool stackedRows(const PageImage& image, Space& space, const std::vector<Corners>& others, bool spanned = false);

// Whether the bars of `space` come back within their height beyond their
// ends: stripes tiled over an area, not a symbol standing on its own.
bool repeatsBeside(const PageImage& image, const Space& space);

// How zint lays a symbol out, scaled to its bars spanning a given width.
struct Encoded
{
    double left = 0;      // quiet zone before the bars (types up to 24)
    double right = 0;     // after the main symbol's bars: quiet zone, or gap, add-on and its quiet zone
    double module = 0;    // one module
    double addOnFrom = 0; // where an add-on's bars begin and end, from the first bar
    double addOnTo = 0;
    // The main symbol's bars, from its first bar, when it has one row.
    std::vector<std::pair<double, double>> bars;
};

// A symbol of several rows as zint draws it: cells of half a module each
// way, rows top to bottom, 1 where dark.
struct ModuleGrid
{
    int width = 0;
    int height = 0;
    std::vector<char> dark;
};

// The layouts zint gives the data of `barcode` as stacked DataBar Expanded,
// one for each width it can take.
std::vector<ModuleGrid> stackedLayouts(const PdfBarcode& barcode);

// The share of the cells of `grid` that the page shows alike when the grid
// is stretched over `space` (read along its u from its origin, or `turned`
// half round, from its far corner).
double showsLayout(const PageImage& image, const Space& space, const ModuleGrid& grid, bool turned);

// Null when zint does not encode the data of `barcode` (its type and text
// set) as `symbology`; of a two-dimensional symbol only that is asked.
std::optional<Encoded> encoded(int symbology, const PdfBarcode& barcode, double width);

// A read of something that only looks like the linear symbol `space` of
// program type `type`: modules that are not the symbol's, something dark in
// its quiet zones, or its bars repeated beside it. When it is none, `space`
// and `layout` move to where the symbol's modules fit the page.
bool phantom(const PageImage& image, Space& space, Encoded& layout, int type);

// Whether the image with the turned corners `quad` shows `barcode` (whose
// bars are centred at `centre`) and nothing besides it.
bool showsOnly(const PageImage& image, const std::vector<QPointF>& quad, const PdfBarcode& barcode, Vec centre);

// Whether the stretches `before` its first bar (at `start` along its reading
// direction) and `after` its last (ending at `end`) are light where its
// bars stand.
bool lightBeside(const PageImage& image, const Space& space, double start, double end, double before, double after);

} // namespace marvolect

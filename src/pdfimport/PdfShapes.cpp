// Rectangles from path objects, rectangular clip paths, and the point tools
// of the page records.

#include "pdfimport/PdfContent.h"

#include <QRectF>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace marvolect {

namespace {

// Two coordinates closer than this count as the same in near(), which is what lets corners and
// edges match despite float rounding.
constexpr double Tolerance = 0.01;
// How far a rectangle, or a corner tested against a clip, may pass the page or clip bounds and
// still be accepted.
constexpr double PageSlack = 0.02;
// Upper bound on the length of the shared rects vector; a path object that would push it past this
// adds nothing.
constexpr size_t MaxRects = 12000;
constexpr int MaxSegments = 2000;
// Largest accepted stroke width, in page units after the object's matrix and the page scale are
// applied.
constexpr double MaxStrokeWidth = 1000;

// A NaN or infinite coordinate fails, so later comparisons never see such a point.
bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Inclusive: a difference of exactly 0.01 still counts as equal, and any NaN argument gives false.
bool near(double a, double b)
{
    return std::fabs(a - b) <= Tolerance;
}

// Accepts only a successful read with full alpha and packs it as 0xFFRRGGBB, e.g. r=255, g=0, b=0
// gives 0xFFFF0000; on failure color is left as it was.
bool opaqueColor(FPDF_BOOL ok, unsigned r, unsigned g, unsigned b, unsigned a, uint32_t& color)
{
    if (!ok || a != 255)
        return false;
    color = 0xFF000000u | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
    return true;
}

// Four or five points (the fifth back on the first) that outline an
// axis-aligned rectangle, corner by corner: its bounds, else an empty optional.
std::optional<QRectF> axisRectangle(const std::vector<QPointF>& p)
{
    // In the five-point form only the closing point is checked here; from then on only the first
    // four points are used.
    if (p.size() == 5) {
        if (!near(p[4].x(), p[0].x()) || !near(p[4].y(), p[0].y()))
            return std::nullopt;
    } else if (p.size() != 4 || !finite(p[0])) {
        return std::nullopt;
    }
    // The index wraps with % 4, so the edge from the fourth point back to the first is checked
    // too.
    for (size_t i = 0; i < 4; ++i) {
        const QPointF& a = p[i];
        const QPointF& b = p[(i + 1) % 4];
        if (!finite(a) || !finite(b))
            return std::nullopt;
        // Exactly one coordinate kept along each edge.
        if (near(a.x(), b.x()) == near(a.y(), b.y()))
            return std::nullopt;
    }
    double minX = p[0].x(), maxX = minX, minY = p[0].y(), maxY = minY;
    for (size_t i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x());
        maxX = std::max(maxX, p[i].x());
        minY = std::min(minY, p[i].y());
        maxY = std::max(maxY, p[i].y());
    }
    // Each point sets one bit for its corner: left/top 1, right/top 2, left/bottom 4, right/bottom
    // 8. For (0,0), (10,0), (10,5), (0,5) that gives bits 0, 1, 3 and 2, so 0xF.
    int corners = 0;
    for (size_t i = 0; i < 4; ++i) {
        const bool left = near(p[i].x(), minX), right = near(p[i].x(), maxX);
        const bool top = near(p[i].y(), minY), bottom = near(p[i].y(), maxY);
        if (!(left || right) || !(top || bottom))
            return std::nullopt;
        corners |= 1 << ((right && !left ? 1 : 0) + (bottom && !top ? 2 : 0));
    }
    // Any missing bit means two points share a corner, so the four points do not outline a
    // rectangle.
    if (corners != 0xF)
        return std::nullopt;
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

// State shared by all subpaths of one path object: the page mapping, the object's matrix, a
// template carrying order, fill, colour and stroke width, and the rectangles accepted so far.
struct PathContext
{
    const PageMap& map;
    const FS_MATRIX& m;
    PdfRect tmpl;
    std::vector<PdfRect> found;
};

// Turns one subpath into a rectangle appended to path.found. A false result makes readRects drop
// the whole object.
bool acceptSubpath(PathContext& path, const std::vector<QPointF>& points, bool closed)
{
    // A filled subpath must carry the close flag; a stroked-only one may be left open.
    if (path.tmpl.filled && !closed)
        return false;
    const std::optional<QRectF> box = axisRectangle(points);
    if (!box)
        return false;
    const double w = box->width(), h = box->height(), s = path.tmpl.strokeWidth;
    const double minX = box->left(), minY = box->top();
    // A zero-size rectangle can still pass when the stroke gives it width. Written with ! so that
    // NaN fails.
    if (!(w + s > 0) || !(h + s > 0))
        return false;
    // The painted extent grows by half the stroke on each side, and it must stay inside the page,
    // give or take PageSlack.
    if (minX - s / 2 < -PageSlack || minY - s / 2 < -PageSlack ||
        minX - s / 2 + w + s > path.map.width + PageSlack || minY - s / 2 + h + s > path.map.height + PageSlack)
        return false;
    // Each earlier rectangle of the same object, grown by half of both stroke widths, must not
    // overlap this one. With s=1 on both, X=1, so boxes exactly 1 apart are accepted.
    for (const PdfRect& other : path.found) {
        const double X = (other.strokeWidth + s) / 2;
        if (minX + w > other.x - X && other.x + other.width > minX - X && minY + h > other.y - X &&
            other.y + other.height > minY - X)
            return false;
    }
    // The stored box is the path geometry itself, without the stroke; strokeWidth travels with it
    // in the template copy.
    PdfRect rect = path.tmpl;
    rect.x = minX;
    rect.y = minY;
    rect.width = w;
    rect.height = h;
    path.found.push_back(rect);
    return true;
}

} // namespace

// Takes a PDF user-space point to page coordinates with y growing downward. Rotation codes 1 to 3
// swap or mirror the axes; any other value takes the unrotated branch. E.g. box top 842, left 0,
// scales 1: (100, 800) maps to (100, 42).
QPointF PageMap::map(double x, double y) const
{
    const double l = box.left, t = box.top, r = box.right, b = box.bottom;
    switch (rotation) {
    case 1:
        return {(y - b) * scaleX, (x - l) * scaleY};
    case 2:
        return {(r - x) * scaleX, (y - b) * scaleY};
    case 3:
        return {(t - y) * scaleX, (r - x) * scaleY};
    default:
        return {(x - l) * scaleX, (t - y) * scaleY};
    }
}

// Accepts a path object only when every subpath is an axis-aligned rectangle drawn in one opaque
// colour. Either all of its rectangles are appended to rects and true is returned, or nothing is
// appended.
bool readRects(Pdfium& pdfium, FPDF_PAGEOBJECT object, const PageMap& map, int order, std::vector<PdfRect>& rects)
{
    int fillMode = 0;
    FPDF_BOOL stroked = 0;
    FS_MATRIX m{};
    if (!pdfium.FPDFPath_GetDrawMode(object, &fillMode, &stroked) || !pdfium.FPDFPageObj_GetMatrix(object, &m))
        return false;
    // Neither filled nor stroked: nothing is drawn.
    if (fillMode == FPDF_FILLMODE_NONE && !stroked)
        return false;

    PathContext path{map, m, {}, {}};
    path.tmpl.order = order;
    path.tmpl.filled = fillMode != FPDF_FILLMODE_NONE;
    unsigned r = 0, g = 0, b = 0, a = 0;
    // The template colour comes from the fill when there is one, otherwise from the stroke.
    const FPDF_BOOL colorRead = path.tmpl.filled ? pdfium.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a)
                                                 : pdfium.FPDFPageObj_GetStrokeColor(object, &r, &g, &b, &a);
    if (!opaqueColor(colorRead, r, g, b, a, path.tmpl.color))
        return false;

    // A stroke must have the same opaque colour as the template and no dashes. For a stroke-only
    // path this compares the stroke colour with itself.
    if (stroked) {
        float width = 0;
        uint32_t strokeColor = 0;
        const FPDF_BOOL strokeRead = pdfium.FPDFPageObj_GetStrokeColor(object, &r, &g, &b, &a);
        if (!pdfium.FPDFPageObj_GetStrokeWidth(object, &width) || !opaqueColor(strokeRead, r, g, b, a, strokeColor) ||
            strokeColor != path.tmpl.color || pdfium.FPDFPageObj_GetDashCount(object) != 0)
            return false;
        const QPointF m0 = map.map(m.e, m.f);
        // lx and ly are the page-space lengths of the matrix's unit x and y vectors, so the
        // scaling must be uniform within 1% for one stroke width to hold on every edge. E.g. a=d=2
        // with page scale 1 gives lx=ly=2, and width 0.5 becomes 1.
        const double lx = std::hypot(map.map(m.a + m.e, m.b + m.f).x() - m0.x(), map.map(m.a + m.e, m.b + m.f).y() - m0.y());
        const double ly = std::hypot(map.map(m.c + m.e, m.d + m.f).x() - m0.x(), map.map(m.c + m.e, m.d + m.f).y() - m0.y());
        // Written so that NaN fails.
        if (!(lx > 0 && ly > 0 && std::fabs(lx - ly) <= 0.01 * lx))
            return false;
        path.tmpl.strokeWidth = double(width) * lx;
        if (!(path.tmpl.strokeWidth > 0 && path.tmpl.strokeWidth <= MaxStrokeWidth))
            return false;
    }

    // Fewer than four segments cannot outline a rectangle.
    const int count = pdfium.FPDFPath_CountSegments(object);
    if (count < 4 || count > MaxSegments)
        return false;
    std::vector<QPointF> points;
    bool closed = false;
    for (int i = 0; i < count; ++i) {
        FPDF_PATHSEGMENT segment = pdfium.FPDFPath_GetPathSegment(object, i);
        float x = 0, y = 0;
        if (!segment || !pdfium.FPDFPathSegment_GetPoint(segment, &x, &y))
            return false;
        // Each point goes through the object's matrix first, then the page mapping.
        const QPointF point = map.map(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
        const int type = pdfium.FPDFPathSegment_GetType(segment);
        // A move-to ends the current subpath, which must be accepted before a new one starts.
        if (type == FPDF_SEGMENT_MOVETO) {
            if (!points.empty() && !acceptSubpath(path, points, closed))
                return false;
            points.clear();
            closed = false;
        } else if (type != FPDF_SEGMENT_LINETO || points.empty() || closed || points.size() >= 5) {
            return false;
        }
        points.push_back(point);
        if (pdfium.FPDFPathSegment_GetClose(segment))
            closed = true;
    }
    if (!points.empty() && !acceptSubpath(path, points, closed))
        return false;
    // Checked only after every subpath has passed, so a rejection leaves rects as it was.
    if (rects.size() + path.found.size() > MaxRects)
        return false;
    rects.insert(rects.end(), path.found.begin(), path.found.end());
    return true;
}

// True only when there is at least one clip path and each one is a closed axis-aligned rectangle
// of 4 or 5 segments holding every given corner within PageSlack.
bool clipContains(Pdfium& pdfium, FPDF_CLIPPATH clip, const PageMap& map, const std::vector<QPointF>& corners)
{
    const int paths = pdfium.FPDFClipPath_CountPaths(clip);
    for (int p = 0; p < paths; ++p) {
        const int count = pdfium.FPDFClipPath_CountPathSegments(clip, p);
        if (count != 4 && count != 5)
            return false;
        std::vector<QPointF> points;
        bool closed = false;
        for (int i = 0; i < count; ++i) {
            FPDF_PATHSEGMENT segment = pdfium.FPDFClipPath_GetPathSegment(clip, p, i);
            float x = 0, y = 0;
            if (!segment || !pdfium.FPDFPathSegment_GetPoint(segment, &x, &y))
                return false;
            const int type = pdfium.FPDFPathSegment_GetType(segment);
            // The first segment must be a move-to and the rest line-tos, and a segment after one
            // that carries the close flag fails, so only the last segment may close.
            if (type != (i == 0 ? FPDF_SEGMENT_MOVETO : FPDF_SEGMENT_LINETO) || closed)
                return false;
            // Clip points go through the page mapping alone, with no object matrix.
            points.push_back(map.map(x, y));
            closed = pdfium.FPDFPathSegment_GetClose(segment) != 0;
        }
        // An unclosed clip path counts as not rectangular.
        const std::optional<QRectF> box = closed ? axisRectangle(points) : std::nullopt;
        if (!box)
            return false;
        for (const QPointF& c : corners) {
            if (!(c.x() >= box->left() - PageSlack && c.x() <= box->right() + PageSlack &&
                  c.y() >= box->top() - PageSlack && c.y() <= box->bottom() + PageSlack))
                return false;
        }
    }
    // With no clip paths the loop never runs, and the result is false.
    return paths > 0;
}

// Projects p onto the space's two axes from its origin; s is measured along the width axis and t
// along the height axis. The box grows by margin on every side and by below past the far height
// edge.
bool insideBarcode(const Space& space, const QPointF& p, double margin, double below)
{
    const double dx = p.x() - space.x, dy = p.y() - space.y;
    const double s = dx * space.ux + dy * space.uy;
    const double t = dx * space.vx + dy * space.vy;
    return s >= -margin && s <= space.width + margin && t >= -margin && t <= margin + space.height + below;
}

// True only when all four corners of the rectangle pass the point test.
bool insideBarcode(const Space& space, const PdfRect& rect, double margin, double below)
{
    const std::array<QPointF, 4> corners{QPointF(rect.x, rect.y), QPointF(rect.x + rect.width, rect.y),
                                         QPointF(rect.x + rect.width, rect.y + rect.height),
                                         QPointF(rect.x, rect.y + rect.height)};
    return std::all_of(corners.begin(), corners.end(),
                       [&](const QPointF& p) { return insideBarcode(space, p, margin, below); });
}

// Returns the convex hull of the points with collinear points dropped. Fewer than three distinct
// points come back sorted, as they are.
std::vector<QPointF> convexHull(std::vector<QPointF> points)
{
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    // Duplicates must go here, or the turn tests below would see zero-length edges.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return points;
    const auto turn = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    // Monotone chain: the lower and the upper half.
    std::vector<QPointF> hull(2 * points.size());
    // k is the length of the chain held at the front of hull.
    size_t k = 0;
    for (const QPointF& p : points) {
        // A turn of zero or less pops the point, so collinear points never stay. E.g. (0,0),
        // (1,1), (2,2) end as just (0,0) and (2,2).
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    // The upper chain may pop back only to this length, so it never removes points of the lower
    // chain.
    const size_t lower = k + 1;
    for (size_t i = points.size() - 1; i > 0; --i) {
        const QPointF& p = points[i - 1];
        while (k >= lower && turn(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    // The last point pushed repeats the first one, so it is dropped.
    hull.resize(k - 1);
    return hull;
}

} // namespace marvolect

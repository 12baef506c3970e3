// One pass over a page's objects: text runs (merged across the objects a
// writer splits a line into), rectangles from paths, image boxes, and a count
// of everything not taken over.

#include "pdfimport/PdfContent.h"

#include "language/Translation.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace marvolect {

namespace {

constexpr unsigned MaxObjects = 25000;
// Text records are capped here; once full, further runs that cannot merge into the last record are
// refused and counted as skipped, but merging into that last record still goes on.
constexpr size_t MaxTexts = 1000;
// The byte count from FPDFTextObj_GetText includes the terminating NUL in two-byte units, so this
// allows at most 32767 units with the terminator.
constexpr unsigned long MaxTextBytes = 65536;
// Limit on the combined UTF-16 length of a merged run; merge declines to append once last plus new
// text would pass 16383 units.
constexpr qsizetype MaxRunUnits = 0x3fff;
// Compared with the font size after mapping to page units, not the raw size from the font.
constexpr double MaxFontSize = 2000;
// Page-unit tolerance for ink corners just outside the page before a text run is refused.
constexpr double PageSlack = 0.02;
// Outlines of objects not taken over, kept for the barcodes found over them:
// a barcode drawn as one path has a few thousand points; the hulls kept are small.
constexpr int MaxOutlineSegments = 200'000;
// Budget for hull points over the whole page; leaveOut drops any hull that would push the running
// total past it, though a later smaller hull may still fit.
constexpr size_t MaxOutlinePoints = 100'000;

double dot(const QPointF& a, const QPointF& b)
{
    return a.x() * b.x() + a.y() * b.y();
}

double length(const QPointF& p)
{
    return std::hypot(p.x(), p.y());
}

bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Maps the quad points in their stored order x1..x4 to page coordinates, so callers get four
// points in that order.
std::vector<QPointF> corners(const PageMap& map, const FS_QUADPOINTSF& q)
{
    return {map.map(q.x1, q.y1), map.map(q.x2, q.y2), map.map(q.x3, q.y3), map.map(q.x4, q.y4)};
}

// Where the glyphs of `text` ink, across the baseline (y down, the baseline
// at 0), within the line box `top`..`bottom` of the font's ascent and
// descent: letters without descenders stop at the baseline, plain letters
// below this share of the size (the tallest ascenders and brackets of
// common faces reach three quarters of it).
constexpr double kPlainInkHeight = 0.8;

// Digits and capitals other than J and Q stay on the baseline; among lower-case letters only g, j,
// p, q and y descend. A character with no canonical decomposition counts as descending, so an
// unknown glyph keeps the full line box.
bool inksBelowBaseline(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z' && u != 'J' && u != 'Q'))
        return false;
    if (u >= 'a' && u <= 'z')
        return QStringView(u"gjpqy").contains(c);
    if (QStringView(u" .:-+=*#%&!?'\"<>~^\u00B0\u00DF\u20AC").contains(c))
        return false;
    // Accented letters of a base letter that stays on the baseline, unless
    // a mark hangs below (cedilla, ogonek, dot below).
    const QString parts = c.decomposition();
    // The base letter is checked recursively, so an accented g still descends.
    if (c.decompositionTag() != QChar::Canonical || parts.isEmpty() || inksBelowBaseline(parts.front()))
        return true;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const int placement = parts.at(i).combiningClass();
        // Combining classes 200 to 222 are the marks attached or placed below; for example a c
        // with cedilla decomposes to c and U+0327 (class 202) and descends, while an e with acute
        // (U+0301, class 230) does not.
        if (placement >= 200 && placement <= 222)
            return true;
    }
    return false;
}

// Printable ASCII and lower-case letters with marks stay below the plain height.
bool inksAbovePlain(QChar c)
{
    // Precomposed letters with a lower-case base also stay below the plain height; an accented
    // capital, or anything not decomposing canonically, counts as reaching above it.
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
        return false;
    const QString parts = c.decomposition();
    return c.decompositionTag() != QChar::Canonical || parts.isEmpty() || !parts.front().isLower();
}

// top is negative above the baseline; it is narrowed to at most 0.8 of the size only when no
// character inks above that. For example "123" at size 10 with top -9 and bottom 3 becomes -8 and
// 0. The result is kept only when top stays above bottom.
void inkExtent(const QString& text, double fontSize, double& top, double& bottom)
{
    const double inkTop = std::none_of(text.begin(), text.end(), inksAbovePlain)
                              ? std::max(top, -kPlainInkHeight * fontSize) : top;
    const double inkBottom = std::none_of(text.begin(), text.end(), inksBelowBaseline) ? std::min(bottom, 0.0) : bottom;
    if (inkTop < inkBottom) {
        top = inkTop;
        bottom = inkBottom;
    }
}

// A text object read far enough to be merged or appended.
struct TextRun
{
    PdfText record;
    FPDF_FONT font = nullptr;
    QPointF u; // unit baseline direction
    QPointF p0;
    // Set from the untrimmed string, so a space dropped by trimming still tells merge to insert
    // one.
    bool leadingBlank = false;
    bool trailingBlank = false;
};

// Blank stands for a zero-size blank: it sets the pending space and, unlike Refused, is not
// counted as skipped and leaves the merge chain intact.
enum class TextOutcome { Taken, Blank, Refused };

class PageWalk
{
public:
    PageWalk(Pdfium& api, const PageMap& map, PdfPage& page, FPDF_TEXTPAGE textPage)
        : m_api(api), m_map(map), m_page(page), m_textPage(textPage)
    {
    }

    // Every object not taken as text, a blank or rectangles goes through skip, which adds to the
    // skipped count and ends the merge chain, so text drawn after it starts a new record.
    void object(int index, FPDF_PAGEOBJECT object)
    {
        if (!object) {
            skip();
            return;
        }
        const int type = m_api.FPDFPageObj_GetType(object);
        FPDF_CLIPPATH clip = m_api.FPDFPageObj_GetClipPath(object);
        // An image's clip path is never consulted; only paths, text and other kinds are tested
        // against it.
        const bool clipped = type != FPDF_PAGEOBJ_IMAGE && clip && m_api.FPDFClipPath_CountPaths(clip) > 0;
        switch (type) {
        case FPDF_PAGEOBJ_IMAGE: {
            FS_QUADPOINTSF quad{};
            if (m_api.FPDFPageObj_GetRotatedBounds(object, &quad)) {
                const std::vector<QPointF> points = corners(m_map, quad);
                // The box starts at the first corner and grows to the bounding box of all four;
                // the rotated corners are kept in the record too.
                PdfImageBox box{points[0].x(), points[0].y(), points[0].x(), points[0].y(), index, points};
                for (const QPointF& p : points) {
                    box.left = std::min(box.left, p.x());
                    box.top = std::min(box.top, p.y());
                    box.right = std::max(box.right, p.x());
                    box.bottom = std::max(box.bottom, p.y());
                }
                m_page.images.push_back(box);
            }
            // Images are still counted as skipped even though their box is recorded.
            skip();
            return;
        }
        case FPDF_PAGEOBJ_PATH:
            if (path(index, object, clipped ? clip : nullptr)) {
                // Rectangles taken over end the merge chain without being counted as skipped.
                m_chain = false;
            } else {
                skip();
                // A path not taken as rectangles keeps its hull and edge sums in leftOut, unless
                // pathPoints found it unreadable or too large.
                PdfEdges edges;
                std::vector<QPointF> points = pathPoints(object, edges);
                leaveOut(index, std::move(points), edges);
            }
            return;
        case FPDF_PAGEOBJ_TEXT:
            if (text(index, object, clipped ? clip : nullptr) == TextOutcome::Refused)
                skip();
            return;
        // Form objects keep only the hull of their rotated bounds, with empty edge sums.
        case FPDF_PAGEOBJ_FORM: {
            skip();
            FS_QUADPOINTSF quad{};
            if (m_api.FPDFPageObj_GetRotatedBounds(object, &quad))
                leaveOut(index, corners(m_map, quad), PdfEdges{});
            return;
        }
        default:
            skip();
        }
    }

private:
    // The points of a path on the page, and its straight edges; empty when
    // it has too many.
    std::vector<QPointF> pathPoints(FPDF_PAGEOBJECT object, PdfEdges& edges) const
    {
        FS_MATRIX m{};
        const int count = m_api.FPDFPath_CountSegments(object);
        // Any failure, including a single unreadable or non-finite point below, returns empty so
        // no partial outline is kept.
        if (count <= 0 || count > MaxOutlineSegments || !m_api.FPDFPageObj_GetMatrix(object, &m))
            return {};
        std::vector<QPointF> points;
        points.reserve(size_t(count));
        const auto edge = [&](const QPointF& from, const QPointF& to) {
            const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
            if (!(length > 0))
                return;
            // Quadrupling the angle makes edges at right angles add in the same direction: edges
            // at 0 and 90 degrees both give cos 1 and sin 0, so a grid of horizontal and vertical
            // edges gives c4 equal to its total length and s4 of zero.
            const double angle = 4 * std::atan2(to.y() - from.y(), to.x() - from.x());
            edges.c4 += length * std::cos(angle);
            edges.s4 += length * std::sin(angle);
            edges.length += length;
        };
        QPointF start;
        for (int i = 0; i < count; ++i) {
            FPDF_PATHSEGMENT segment = m_api.FPDFPath_GetPathSegment(object, i);
            float x = 0, y = 0;
            if (!segment || !m_api.FPDFPathSegment_GetPoint(segment, &x, &y))
                return {};
            const QPointF point = m_map.map(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
            if (!finite(point))
                return {};
            const int type = m_api.FPDFPathSegment_GetType(segment);
            // start remembers the last move-to so a closing segment can add the edge back to it;
            // only line-to segments add edges of their own, while every point enters the outline.
            if (type == FPDF_SEGMENT_MOVETO)
                start = point;
            else if (type == FPDF_SEGMENT_LINETO && !points.empty())
                edge(points.back(), point);
            if (type != FPDF_SEGMENT_MOVETO && m_api.FPDFPathSegment_GetClose(segment))
                edge(point, start);
            points.push_back(point);
        }
        return points;
    }

    void leaveOut(int index, std::vector<QPointF> points, const PdfEdges& edges)
    {
        if (points.empty())
            return;
        // The outline is reduced by convexHull before it is counted against the budget.
        std::vector<QPointF> hull = convexHull(std::move(points));
        if (m_outlinePoints + hull.size() > MaxOutlinePoints)
            return;
        m_outlinePoints += hull.size();
        m_page.leftOut.push_back({std::move(hull), index, edges});
    }

    void skip()
    {
        ++m_page.skipped;
        m_chain = false;
    }

    // A clip path keeps an object only when it is a plain rectangle around it
    // (the page or a box clip, as label PDFs put around every object).
    bool unclipped(FPDF_CLIPPATH clip, const std::vector<QPointF>& points) const
    {
        return !clip || clipContains(m_api, clip, m_map, points);
    }

    bool path(int index, FPDF_PAGEOBJECT object, FPDF_CLIPPATH clip)
    {
        // readRects appends to m_page.rects; the resize below removes only what it added when the
        // clip test fails.
        const size_t first = m_page.rects.size();
        if (!readRects(m_api, object, m_map, index, m_page.rects))
            return false;
        std::vector<QPointF> outline;
        for (size_t i = first; i < m_page.rects.size(); ++i) {
            const PdfRect& r = m_page.rects[i];
            // Each rectangle contributes two corners grown by half its stroke width, so the
            // stroked extent must lie inside the clip.
            const double h = r.strokeWidth / 2;
            outline.push_back({r.x - h, r.y - h});
            outline.push_back({r.x + r.width + h, r.y + r.height + h});
        }
        if (unclipped(clip, outline))
            return true;
        m_page.rects.resize(first);
        return false;
    }

    TextOutcome text(int index, FPDF_PAGEOBJECT object, FPDF_CLIPPATH clip)
    {
        if (!m_textPage)
            return TextOutcome::Refused;
        // The first call with no buffer only asks for the byte count.
        const unsigned long bytes = m_api.FPDFTextObj_GetText(object, m_textPage, nullptr, 0);
        if (bytes < 2 || bytes > MaxTextBytes || bytes % 2 != 0)
            return TextOutcome::Refused;
        std::vector<FPDF_WCHAR> units(bytes / 2, 0);
        // The second read must return the same count, end in the NUL and hold no earlier NUL, else
        // the text is refused.
        if (m_api.FPDFTextObj_GetText(object, m_textPage, units.data(), bytes) != bytes || units.back() != 0 ||
            std::find(units.begin(), units.end(), FPDF_WCHAR(0)) != units.end() - 1)
            return TextOutcome::Refused;
        const QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(units.data()), qsizetype(units.size() - 1));
        if (s.contains(QChar(0xFFFD)) || s.contains(u'\n') || s.contains(u'\r'))
            return TextOutcome::Refused;
        qsizetype from = 0, to = s.size();
        // Spaces and control characters (up to 0x20) are trimmed at both ends; from equal to to
        // means the object holds only blanks.
        while (from < to && s.at(from).unicode() <= 0x20)
            ++from;
        while (to > from && s.at(to - 1).unicode() <= 0x20)
            --to;

        FS_QUADPOINTSF quad{};
        if (from == to) {
            // A blank drawn as a point stands for a space between two runs.
            if (!m_api.FPDFPageObj_GetRotatedBounds(object, &quad))
                return TextOutcome::Refused;
            const std::vector<QPointF> points = corners(m_map, quad);
            // A blank is accepted only when all four corners coincide, that is, it has no extent.
            if (quad.x1 != quad.x2 || quad.x1 != quad.x3 || quad.x1 != quad.x4 || quad.y1 != quad.y2 ||
                quad.y1 != quad.y3 || quad.y1 != quad.y4 || !unclipped(clip, points))
                return TextOutcome::Refused;
            m_pendingSpace = true;
            return TextOutcome::Blank;
        }

        TextRun run;
        run.leadingBlank = s.front().unicode() <= 0x20;
        run.trailingBlank = s.back().unicode() <= 0x20;
        PdfText& t = run.record;
        // Only plain filled text with a fully opaque fill colour is taken over.
        if (m_api.FPDFTextObj_GetTextRenderMode(object) != FPDF_TEXTRENDERMODE_FILL)
            return TextOutcome::Refused;
        unsigned r = 0, g = 0, b = 0, a = 0;
        if (!m_api.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a) || a != 255)
            return TextOutcome::Refused;
        // Packed as ARGB with alpha forced opaque: r 255, g 0, b 0 gives 0xFF0000 with the FF
        // alpha byte on top.
        t.color = 0xFF000000u | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
        FS_MATRIX m{};
        float size = 0;
        if (!m_api.FPDFPageObj_GetMatrix(object, &m) || !m_api.FPDFTextObj_GetFontSize(object, &size))
            return TextOutcome::Refused;

        const QPointF p0 = m_map.map(m.e, m.f);
        // U and V are the text matrix's unit x and y vectors after the page map, so they carry
        // page rotation and scale.
        const QPointF U = m_map.map(m.a + m.e, m.b + m.f) - p0;
        const QPointF V = m_map.map(m.c + m.e, m.d + m.f) - p0;
        const double lu = length(U), lv = length(V);
        if (!(lu > 0 && std::isfinite(lu) && lv > 0 && std::isfinite(lv)))
            return TextOutcome::Refused;
        const QPointF u = U / lu, v = V / lv;
        // No skew, not mirrored.
        if (!(std::fabs(dot(u, v)) <= 0.01) || !(U.x() * V.y() - V.x() * U.y() < 0))
            return TextOutcome::Refused;
        // The raw size is scaled by the length of V: size 1 with a matrix scaling by 12 gives 12.
        t.fontSize = lv * double(size);
        if (!(t.fontSize > 0 && t.fontSize <= MaxFontSize))
            return TextOutcome::Refused;

        if (!m_api.FPDFPageObj_GetRotatedBounds(object, &quad))
            return TextOutcome::Refused;
        const std::vector<QPointF> points = corners(m_map, quad);
        const QPointF n = -v;
        // Solving corner minus p0 as along times u plus across times n; with u (1, 0) and n (0,
        // 1), det is 1, along is dx and across is dy, across growing downward from the baseline.
        const double det = n.y() * u.x() - u.y() * n.x();
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        double sMin = INFINITY, sMax = -INFINITY, tMin = INFINITY, tMax = -INFINITY;
        for (const QPointF& c : points) {
            if (!finite(c))
                return TextOutcome::Refused;
            minX = std::min(minX, c.x());
            maxX = std::max(maxX, c.x());
            minY = std::min(minY, c.y());
            maxY = std::max(maxY, c.y());
            const double dx = c.x() - p0.x(), dy = c.y() - p0.y();
            const double along = (n.y() * dx - n.x() * dy) / det;
            const double across = (u.x() * dy - u.y() * dx) / det;
            sMin = std::min(sMin, along);
            sMax = std::max(sMax, along);
            tMin = std::min(tMin, across);
            tMax = std::max(tMax, across);
        }
        // A box with no extent on either page axis is refused.
        if (!(maxX - minX > 0 && maxY - minY > 0))
            return TextOutcome::Refused;
        // On the page is what the glyphs ink, not the whole line box: digits
        // just above the bottom edge are kept.
        double inkTop = tMin, inkBottom = tMax;
        inkExtent(s.mid(from, to - from), t.fontSize, inkTop, inkBottom);
        // Only the inked part is tested against the page, so a line box whose descender space
        // hangs past the bottom edge is still kept.
        for (const double along : {sMin, sMax}) {
            for (const double across : {inkTop, inkBottom}) {
                const QPointF c = p0 + along * u + across * n;
                if (c.x() < -PageSlack || c.y() < -PageSlack || c.x() > m_map.width + PageSlack ||
                    c.y() > m_map.height + PageSlack)
                    return TextOutcome::Refused;
            }
        }
        // The record itself keeps the full line box, from tMin to tMax, not the inked part.
        const QPointF corner = p0 + sMin * u + tMin * n;
        t.x = corner.x();
        t.y = corner.y();
        t.width = sMax - sMin;
        t.height = tMax - tMin;
        if (!(t.width > 0 && t.height > 0))
            return TextOutcome::Refused;
        // Degrees in 0 to 360: text running up the page, U along (0, -1), gives -90 and so 270.
        t.angle = std::fmod(std::atan2(U.y(), U.x()) * 180 / M_PI + 360, 360);
        if (!unclipped(clip, points))
            return TextOutcome::Refused;

        run.font = m_api.FPDFTextObj_GetFont(object);
        if (!run.font)
            return TextOutcome::Refused;
        // Font details are read once per font handle for the whole walk.
        auto cached = m_fonts.find(run.font);
        if (cached == m_fonts.end())
            cached = m_fonts.emplace(run.font, readFont(m_api, run.font)).first;
        t.fontFamily = cached->second.family;
        t.bold = cached->second.bold;
        t.italic = cached->second.italic;
        t.order = index;
        t.text = s.mid(from, to - from);
        run.u = u;
        run.p0 = p0;
        // A merged run extends the last record and does not count towards MaxTexts.
        if (merge(run))
            return TextOutcome::Taken;
        if (m_page.texts.size() >= MaxTexts)
            return TextOutcome::Refused;
        m_page.texts.push_back(std::move(run.record));
        // A new record starts a chain that later runs may extend.
        m_chain = true;
        m_font = run.font;
        m_u1 = run.u;
        m_p01 = run.p0;
        m_pendingSpace = run.trailingBlank;
        return TextOutcome::Taken;
    }

    bool merge(TextRun& run)
    {
        if (!m_chain || m_page.texts.empty())
            return false;
        PdfText& last = m_page.texts.back();
        const PdfText& t = run.record;
        // Writers split one font into subsets (one for single-byte codes,
        // one for the rest): runs of such subsets that abut are one line.
        const bool sameFont = run.font == m_font;
        // A different font merges only when it reports the same non-empty family and the same bold
        // and italic flags.
        if (!sameFont && (t.fontFamily.isEmpty() || t.fontFamily != last.fontFamily || t.bold != last.bold ||
                          t.italic != last.italic))
            return false;
        if (t.color != last.color || std::fabs(last.fontSize - t.fontSize) > 0.02 ||
            std::fabs(std::remainder(last.angle - t.angle, 360.0)) > 0.1 ||
            last.text.size() + t.text.size() > MaxRunUnits)
            return false;
        const QPointF normal(-m_u1.y(), m_u1.x());
        // The new origin may lie off the previous baseline by at most 1.8 percent of the size, or
        // 0.1 page units when that is more.
        if (std::fabs(dot(run.p0 - m_p01, normal)) > std::max(0.018 * last.fontSize, 0.1))
            return false;
        const QPointF offset(t.x - last.x, t.y - last.y);
        const double proj = dot(offset, m_u1);
        // With last width 50 and size 10, a run whose box starts 53 along the baseline has gap 3:
        // within 6.5 for the same font or across a blank, above 2.2 so a space is inserted.
        const double gap = proj - last.width;
        // Another subset continues the line only where it abuts, or across
        // a blank the text itself holds (a writer puts the blank after a
        // word in the one subset and goes on in the other).
        const bool blank = run.leadingBlank || m_pendingSpace;
        // An overlap of up to a quarter of the size is allowed for kerning or overlapping boxes.
        if (!(proj >= 0 && gap >= -0.25 * last.fontSize && gap <= (sameFont || blank ? 0.65 : 0.3) * last.fontSize))
            return false;

        if (run.leadingBlank || m_pendingSpace || gap > 0.22 * last.fontSize)
            last.text += u' ';
        last.text += t.text;
        m_pendingSpace = run.trailingBlank;
        const double off = dot(offset, normal);
        // A run sitting higher than the last moves the box's top up: off -1 with both heights 12
        // gives shift -1 and height 13.
        const double shift = std::min(off, 0.0);
        last.x += shift * normal.x();
        last.y += shift * normal.y();
        last.width = std::max(proj + t.width, last.width);
        last.height = std::max(off + t.height, last.height) - shift;
        return true;
    }

    Pdfium& m_api;
    const PageMap& m_map;
    PdfPage& m_page;
    FPDF_TEXTPAGE m_textPage;
    std::unordered_map<FPDF_FONT, PdfFont> m_fonts;
    size_t m_outlinePoints = 0;
    // The merge state: the last run and how it continues.
    bool m_chain = false;
    FPDF_FONT m_font = nullptr;
    QPointF m_u1;
    QPointF m_p01;
    // Set by a zero-size blank or a trailing blank, and consumed by the next merge or new record.
    bool m_pendingSpace = false;
};

} // namespace

// The whole walk runs under the library mutex held by this call.
PdfPage PdfFile::content(int index) const
{
    Pdfium& api = *m_pdfium;
    const std::lock_guard<std::mutex> guard(api.mutex);
    const PdfPageHandle page = load(index);
    const QSizeF size = pageSize(api, page.get());

    PageMap map;
    map.width = size.width();
    map.height = size.height();
    map.rotation = api.FPDFPage_GetRotation(page.get());
    if (map.rotation < 0 || map.rotation > 3 || !api.FPDF_GetPageBoundingBox(page.get(), &map.box))
        raise(tx("Der sichtbare Bereich der PDF-Seite konnte nicht bestimmt werden."));
    const float boxWidth = map.box.right - map.box.left;
    const float boxHeight = map.box.top - map.box.bottom;
    if (!(boxWidth > 0 && std::isfinite(boxWidth) && boxHeight > 0 && std::isfinite(boxHeight)))
        raise(tx("Der sichtbare Bereich der PDF-Seite ist ungültig."));
    const bool quarter = map.rotation == 1 || map.rotation == 3;
    // Page size over bounding box, with box axes swapped for quarter turns: rotation 1 with a 612
    // by 792 box and a 792 by 612 page gives scale 1 on both axes.
    map.scaleX = map.width / (quarter ? boxHeight : boxWidth);
    map.scaleY = map.height / (quarter ? boxWidth : boxHeight);

    PdfPage result;
    result.width = map.width;
    result.height = map.height;
    // Annotations are never taken over, so the skipped count starts with their number, a negative
    // error count being treated as none.
    result.skipped = std::max(api.FPDFPage_GetAnnotCount(page.get()), 0);
    // A negative count from the library turns into a huge unsigned value and raises the error
    // below.
    const unsigned count = unsigned(api.FPDFPage_CountObjects(page.get()));
    if (count > MaxObjects)
        raise(tx("Die PDF-Seite enthält zu viele Zeichenobjekte für die bearbeitbare Übernahme."));

    // The text page may be null, in which case every text object is refused and counted as
    // skipped.
    const PdfTextPageHandle textPage(api.FPDFText_LoadPage(page.get()), PdfTextPageCloser{&api});
    PageWalk walk(api, map, result, textPage.get());
    for (unsigned i = 0; i < count; ++i)
        walk.object(int(i), api.FPDFPage_GetObject(page.get(), int(i)));
    return result;
}

} // namespace marvolect

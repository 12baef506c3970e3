// Measuring a recognised symbol in the gray rendering of its page: the bars'
// lean by comparing the centre line with lines beside it, their height by
// following the pattern outwards, and the quiet zones.

#include "pdfimport/BarcodeImage_p.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

namespace marvolect {

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;
// The bars' edges correct a direction by this much at most, and edges
// within 30 degrees of the bars' are theirs (cos² 30°).
constexpr double kMaxEdgeLean = 10;
constexpr double kBarEdge = 0.75;
// The share of a symbol's modules the page must show as zint draws them.
constexpr double kShown = 0.9;
// How many modules the reader's ends of a linear symbol may lie off its
// outer bars.
constexpr double kEndReach = 5;
// A stacked DataBar symbol has at most 11 rows: its rows are looked for as
// far as ten more of the one read.
constexpr double kMaxStackedRows = 10;
// Lines beside the centre line are followed this far out of true: a scan
// line crossing bars more steeply does not decode.
constexpr double kMaxLeanDegrees = 35;
// A line beside the centre line still shows the same bars.
constexpr double kSameBars = 0.6;
// Samples of one line, at most.
constexpr int kMaxSamples = 4000;

// Normalised cross-correlation of `a` with `b` from `offset` on.
double correlation(const std::vector<double>& a, const std::vector<double>& b, size_t offset)
{
    const size_t n = a.size();
    double meanA = 0, meanB = 0;
    for (size_t i = 0; i < n; ++i) {
        meanA += a[i];
        meanB += b[offset + i];
    }
    meanA /= double(n);
    meanB /= double(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        const double da = a[i] - meanA, db = b[offset + i] - meanB;
        ab += da * db;
        aa += da * da;
        bb += db * db;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// How many of the modules zint draws for the data are what the page shows,
// across the bars' height: a read pieced together from stripes, text or
// another symbol at a slant does not match along the symbol. The reader's
// ends of a symbol may lie a module or two off its outer bars, so the
// pattern is fitted to the centre line first.
double showsEncoding(const PageImage& image, const Space& space, const Encoded& layout, double& from, double& to)
{
    from = 0;
    to = space.width;
    if (layout.bars.empty() || !(layout.module > 0))
        return 1;
    const Vec o{space.x, space.y};
    const Vec u{space.ux, space.uy};
    const Vec v{space.vx, space.vy};
    const double X = layout.module;
    const double length = space.width;
    // Samples every half module, those a fifth of a module or more from an
    // edge (wide elements need not be whole modules wide): where along the
    // pattern, and whether it is dark there.
    std::vector<std::pair<double, bool>> samples;
    size_t bar = 0;
    const size_t bars = layout.bars.size();
    for (double along = X / 4; along < length; along += X / 2) {
        while (bar < bars && layout.bars[bar].second <= along)
            ++bar;
        double edge = HUGE_VAL;
        if (bar < bars)
            edge = std::min(std::abs(along - layout.bars[bar].first), layout.bars[bar].second - along);
        if (bar > 0)
            edge = std::min(edge, along - layout.bars[bar - 1].second);
        if (edge >= X / 5)
            samples.emplace_back(along, bar < bars && layout.bars[bar].first <= along);
    }
    if (samples.empty())
        return 0;
    // The centre line, read once at a quarter pixel, for the fit.
    const double reach = (kEndReach + 1) * X;
    const double step = image.fine() / 4;
    std::vector<char> centre(size_t((length + 2 * reach) / step) + 1);
    for (size_t i = 0; i < centre.size(); ++i)
        centre[i] = image.dark(o + u * (double(i) * step - reach) + v * (0.5 * space.height)) ? 1 : 0;
    // Matching samples with the pattern stretched from `a` to `b` along the
    // symbol: on the centre line, and on the line at `share` of the height.
    const auto onCentre = [&](double a, double b) {
        int same = 0;
        for (const auto& [along, drawn] : samples) {
            const double at = (a + along / length * (b - a) + reach) / step + 0.5;
            same += at >= 0 && at < double(centre.size()) && (centre[size_t(at)] != 0) == drawn ? 1 : 0;
        }
        return same;
    };
    const auto onLine = [&](double share, double a, double b) {
        int same = 0;
        for (const auto& [along, drawn] : samples)
            same += image.dark(o + u * (a + along / length * (b - a)) + v * (share * space.height)) == drawn ? 1 : 0;
        return same;
    };
    // Half a module at a time as far as the reader may miss the ends of a
    // symbol at a slant, then an eighth.
    int best = -1;
    const auto fit = [&](double within, double by) {
        const double a0 = from, b0 = to;
        for (double a = a0 - within; a <= a0 + within + by / 2; a += by) {
            for (double b = b0 - within; b <= b0 + within + by / 2; b += by) {
                const int same = onCentre(a, b);
                if (same > best) {
                    best = same;
                    from = a;
                    to = b;
                }
            }
        }
    };
    fit(kEndReach * X, X / 2);
    fit(X / 2, X / 8);
    int same = 0;
    for (const double share : {0.25, 0.5, 0.75})
        same += onLine(share, from, to);
    return double(same) / double(3 * samples.size());
}

// The bars of `layout` with its wide bars and spaces `ratio` times as wide
// as its narrow ones, spanning the same length. Symbologies of two widths
// allow ratios from 2 to 3; zint draws one of them.
Encoded withRatio(const Encoded& layout, double ratio)
{
    Encoded out = layout;
    if (layout.bars.empty() || !(layout.module > 0))
        return out;
    const auto units = [&](double width) { return width >= 1.5 * layout.module ? ratio : 1.0; };
    std::vector<std::pair<double, double>> bars;
    double at = 0;
    for (size_t i = 0; i < layout.bars.size(); ++i) {
        if (i > 0)
            at += units(layout.bars[i].first - layout.bars[i - 1].second);
        const double from = at;
        at += units(layout.bars[i].second - layout.bars[i].first);
        bars.emplace_back(from, at);
    }
    const double scale = layout.bars.back().second / at;
    for (auto& [from, to] : bars) {
        from *= scale;
        to *= scale;
    }
    out.bars = std::move(bars);
    out.module = scale; // one narrow element
    return out;
}

// Whether `point` lies inside the convex quadrilateral `quad`.
bool insideQuad(const std::vector<QPointF>& quad, Vec point)
{
    double sign = 0;
    for (size_t i = 0; i < quad.size(); ++i) {
        const QPointF& a = quad[i];
        const QPointF& b = quad[(i + 1) % quad.size()];
        const double side = (b.x() - a.x()) * (point.y - a.y()) - (b.y() - a.y()) * (point.x - a.x());
        if (side * sign < 0)
            return false;
        if (side != 0)
            sign = side;
    }
    return true;
}

} // namespace

PageImage::PageImage(const GrayImage& image, double pageWidth, double pageHeight)
    : m_image(image), m_sx(pageWidth / image.width), m_sy(pageHeight / image.height)
{
}

PageImage::PageImage(const GrayImage& image, const QRectF& area)
    : m_image(image), m_sx(area.width() / image.width), m_sy(area.height() / image.height), m_left(area.left()),
      m_top(area.top())
{
}

bool PageImage::dark(Vec p) const
{
    const double px = std::round((p.x - m_left) / m_sx);
    const double py = std::round((p.y - m_top) / m_sy);
    if (!(px >= 0 && py >= 0 && px < m_image.width && py < m_image.height))
        return false;
    return m_image.pixels[size_t(py) * size_t(m_image.width) + size_t(px)] < 128;
}

double PageImage::gray(Vec p) const
{
    // Pixel centres sit at half pixels.
    const double fx = (p.x - m_left) / m_sx - 0.5;
    const double fy = (p.y - m_top) / m_sy - 0.5;
    if (!(fx > -1 && fy > -1 && fx < m_image.width && fy < m_image.height))
        return 255;
    const double x0 = std::floor(fx), y0 = std::floor(fy);
    const double ax = fx - x0, ay = fy - y0;
    const auto pixel = [&](double x, double y) {
        if (x < 0 || y < 0 || x >= m_image.width || y >= m_image.height)
            return 255.0;
        return double(m_image.pixels[size_t(y) * size_t(m_image.width) + size_t(x)]);
    };
    return (1 - ay) * ((1 - ax) * pixel(x0, y0) + ax * pixel(x0 + 1, y0)) +
           ay * ((1 - ax) * pixel(x0, y0 + 1) + ax * pixel(x0 + 1, y0 + 1));
}

double barLean(const PageImage& image, const Space& space)
{
    const double m = image.fine();
    const double length = space.width;
    if (!(length >= 20 * m))
        return 0;
    const Vec u{space.ux, space.uy};
    const Vec v{space.vx, space.vy};
    const Vec centre = Vec{space.x, space.y} + u * (length / 2) + v * (space.height / 2);
    const double step = std::max(m, length / kMaxSamples);
    const size_t count = size_t(length / step);
    const auto line = [&](double across, double from, size_t samples) {
        std::vector<double> values(samples);
        for (size_t k = 0; k < samples; ++k)
            values[k] = image.gray(centre + v * across + u * (from + (double(k) + 0.5) * step - length / 2));
        return values;
    };
    const std::vector<double> reference = line(0, 0, count);

    // Where the bars of the centre line stand on a line `across` beside it,
    // along u: found by the best match within the lean followed.
    const auto shiftAt = [&](double across, double& shift) {
        const int reach = int(std::ceil(std::abs(across) * std::tan(kMaxLeanDegrees / kDegrees) / step)) + 1;
        const std::vector<double> beside = line(across, -reach * step, count + 2 * size_t(reach));
        std::vector<double> scores(2 * size_t(reach) + 1);
        size_t best = 0;
        for (size_t offset = 0; offset < scores.size(); ++offset) {
            scores[offset] = correlation(reference, beside, offset);
            if (scores[offset] > scores[best])
                best = offset;
        }
        if (scores[best] < kSameBars)
            return false;
        double fraction = 0;
        if (best > 0 && best + 1 < scores.size()) {
            const double a = scores[best - 1], b = scores[best], c = scores[best + 1];
            const double bend = a - 2 * b + c;
            if (bend < 0)
                fraction = std::clamp(0.5 * (a - c) / bend, -0.5, 0.5);
        }
        shift = (double(best) - reach + fraction) * step;
        return true;
    };

    // Ever farther lines, as long as the bars go on: the farther, the finer.
    double lean = 0;
    for (double across = 2 * m; across <= std::max(0.75 * length, space.height); across *= 2) {
        double above = 0, below = 0;
        if (!shiftAt(-across, above) || !shiftAt(across, below))
            break;
        // A bar leaning by δ moves by -t·tan δ along u at t across.
        lean = -std::atan((below - above) / (2 * across)) * kDegrees;
    }
    return lean;
}

namespace {

// 72 samples across the bars of `space`, on the line `t` across it: 1 dark.
using BarLine = std::array<int, 72>;

BarLine barLine(const PageImage& image, const Space& space, double t)
{
    const Vec o{space.x, space.y};
    const Vec u{space.ux, space.uy};
    const Vec v{space.vx, space.vy};
    BarLine samples{};
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = image.dark(o + u * ((double(k) + 0.5) * space.width / 72) + v * t) ? 1 : 0;
    return samples;
}

// The line shows the same bars as `reference`.
bool sameBars(const BarLine& line, const BarLine& reference)
{
    int equal = 0;
    for (size_t k = 0; k < line.size(); ++k)
        equal += line[k] == reference[k] ? 1 : 0;
    return equal > 58;
}

// A centre line that shows bars and spaces to follow.
bool followable(const BarLine& reference)
{
    const auto darkCount = std::count(reference.begin(), reference.end(), 1);
    return darkCount >= 10 && darkCount <= 62;
}

} // namespace

void growToBars(const PageImage& image, Space& space)
{
    const double m = image.fine();
    const double U = space.width;
    const double V = space.height;
    const BarLine reference = barLine(image, space, V / 2);
    if (!followable(reference))
        return;
    const double reach = std::max(0.75 * U, V);
    const auto edge = [&](double direction) {
        double last = V / 2;
        int misses = 0;
        for (int j = 1; j * m <= reach && misses < 3; ++j) {
            const double t = V / 2 + direction * j * m;
            if (sameBars(barLine(image, space, t), reference)) {
                last = t;
                misses = 0;
            } else {
                ++misses;
            }
        }
        return last;
    };
    const double top = edge(-1) - m / 2;
    const double bottom = edge(1) + m / 2;
    if (bottom - top >= 4 * m && bottom - top >= V / 2) {
        const Vec origin = Vec{space.x, space.y} + Vec{space.vx, space.vy} * top;
        space.x = origin.x;
        space.y = origin.y;
        space.height = bottom - top;
    }
}

double edgeLean(const PageImage& image, const Space& space)
{
    const GrayImage& gray = image.image();
    const Vec o{space.x, space.y};
    const Vec u{space.ux, space.uy};
    const Vec v{space.vx, space.vy};
    double left = o.x, right = o.x, top = o.y, bottom = o.y;
    for (const Vec& c : {o + u * space.width, o + v * space.height, o + u * space.width + v * space.height}) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    const double sx = image.scaleX(), sy = image.scaleY();
    const int x0 = std::max(1, int(left / sx)), x1 = std::min(gray.width - 2, int(right / sx));
    const int y0 = std::max(1, int(top / sy)), y1 = std::min(gray.height - 2, int(bottom / sy));
    const auto at = [&](int x, int y) { return double(gray.pixels[size_t(y) * size_t(gray.width) + size_t(x)]); };
    double xx = 0, yy = 0, xy = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Vec d = Vec{(x + 0.5) * sx, (y + 0.5) * sy} - o;
            const double along = d.dot(u), across = d.dot(v);
            if (along < 0 || along > space.width || across < 0 || across > space.height)
                continue;
            // Scharr's weights keep the direction of fine bars true.
            const double gx = (3 * (at(x + 1, y - 1) - at(x - 1, y - 1) + at(x + 1, y + 1) - at(x - 1, y + 1)) +
                               10 * (at(x + 1, y) - at(x - 1, y))) / sx;
            const double gy = (3 * (at(x - 1, y + 1) - at(x - 1, y - 1) + at(x + 1, y + 1) - at(x + 1, y - 1)) +
                               10 * (at(x, y + 1) - at(x, y - 1))) / sy;
            // Only edges of bars: those along the rows (their ends and
            // separators) would pull the pixels' stairs in.
            const double alongU = gx * u.x + gy * u.y;
            if (alongU * alongU < kBarEdge * (gx * gx + gy * gy))
                continue;
            xx += gx * gx;
            yy += gy * gy;
            xy += gx * gy;
        }
    }
    if (!(xx + yy > 0) || std::hypot(xx - yy, 2 * xy) < 0.5 * (xx + yy))
        return 0;
    const double across = 0.5 * std::atan2(2 * xy, xx - yy) * kDegrees;
    const double lean = std::remainder(across - std::atan2(u.y, u.x) * kDegrees, 180.0);
    return std::abs(lean) <= kMaxEdgeLean ? lean : 0;
}

void trimLightEnds(const PageImage& image, Space& space)
{
    const double m = image.fine();
    const Vec o{space.x, space.y};
    const Vec u{space.ux, space.uy};
    const Vec v{space.vx, space.vy};
    const double U = space.width;
    const auto dark = [&](double s) {
        for (const double share : {0.2, 0.5, 0.8}) {
            if (image.dark(o + u * s + v * (share * space.height)))
                return true;
        }
        return false;
    };
    double from = 0, to = U;
    while (from < U && !dark(from + m / 2))
        from += m;
    while (to > from && !dark(to - m / 2))
        to -= m;
    // A read that is mostly light is no symbol to trim.
    if (to - from < 0.8 * U)
        return;
    const Vec origin = o + u * from;
    space.x = origin.x;
    space.y = origin.y;
    space.width = to - from;
}

bool stackedRows(const PageImage& image, Space& space, const std::vector<Corners>& others, bool spanned)
{
    const double m = image.fine();
    const Vec o{space.x, space.y};
    const Vec u{space.ux, space.uy};
    const Vec v{space.vx, space.vy};
    const double U = space.width;
    const double V = space.height;
    if (!(U >= 20 * m && V >= 0))
        return false;
    // The other symbols' boxes along and across the rows.
    struct Extent
    {
        double minU, maxU, minV, maxV;
    };
    std::vector<Extent> boxes;
    for (const Corners& other : others) {
        Extent box{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
        for (const Vec& corner : other) {
            box.minU = std::min(box.minU, (corner - o).dot(u));
            box.maxU = std::max(box.maxU, (corner - o).dot(u));
            box.minV = std::min(box.minV, (corner - o).dot(v));
            box.maxV = std::max(box.maxV, (corner - o).dot(v));
        }
        boxes.push_back(box);
    }
    // Rows end before another symbol standing across their length (a read
    // over the read's own bars is one of its rows read as something else).
    double above = -HUGE_VAL, below = HUGE_VAL;
    for (const Extent& box : boxes) {
        if (box.maxU <= 0 || box.minU >= U || (box.maxV > 0 && box.minV < V))
            continue;
        if (box.maxV <= 0)
            above = std::max(above, box.maxV);
        else
            below = std::min(below, box.minV);
    }
    // A line `t` across the symbol that holds bars along its whole length.
    const auto barred = [&](double t) {
        if (t <= above || t >= below)
            return false;
        int samples = 0, dark = 0, changes = 0;
        bool last = false;
        for (double s = m / 2; s < U; s += m, ++samples) {
            const bool here = image.dark(o + u * s + v * t);
            changes += samples > 0 && here != last ? 1 : 0;
            dark += here ? 1 : 0;
            last = here;
        }
        return dark >= 0.1 * samples && dark <= 0.9 * samples && changes >= 6;
    };
    // Outwards from each edge, line by line, while the lines hold bars:
    // rows and their separators follow each other without a light line.
    // (A read of one scan line says nothing of the rows' height: a row is
    // taken to be a quarter of its length at least.)
    const double reach = kMaxStackedRows * std::max(V, U / 4);
    double top = 0, bottom = V;
    while (-top + m <= reach && barred(top - m))
        top -= m;
    while (bottom + m - V <= reach && barred(bottom + m))
        bottom += m;
    // The edge lines of a single row are half bars; a read that spans the
    // rows already may miss only their edges.
    if (!spanned && -top + (bottom - V) < std::max(3 * m, 0.2 * V))
        return false;
    // Rows of another length: each end reaches as far as dark columns go on
    // (the symbol has no quiet zone) without a light gap wider than its
    // spaces, and not as far as another symbol beside the rows.
    double before = -HUGE_VAL, after = HUGE_VAL;
    for (const Extent& box : boxes) {
        if (box.maxV <= top || box.minV >= bottom || (box.maxU > 0 && box.minU < U))
            continue;
        if (box.maxU <= 0)
            before = std::max(before, box.maxU);
        else
            after = std::min(after, box.minU);
    }
    const auto darkColumn = [&](double s) {
        for (double t = top + m / 2; t < bottom; t += m) {
            if (image.dark(o + u * s + v * t))
                return true;
        }
        return false;
    };
    // Within a row a space is at most nine modules wide: the narrowest
    // stretch of the read's middle line is one.
    double module = U;
    {
        double run = -1; // the stretch the line starts in may be cut off
        bool last = image.dark(o + u * (m / 2) + v * (V / 2));
        for (double s = m; s < U; s += m / 2) {
            const bool here = image.dark(o + u * s + v * (V / 2));
            if (here != last) {
                if (run >= 0)
                    module = std::min(module, std::max(run, m));
                run = 0;
                last = here;
            }
            if (run >= 0)
                run += m / 2;
        }
    }
    const double gap = std::max(2 * m, std::min(10 * module, U / 4));
    double left = 0, right = U;
    for (double s = -m; s >= left - gap && s > before; s -= m) {
        if (darkColumn(s))
            left = s;
    }
    for (double s = U + m; s <= right + gap && s < after; s += m) {
        if (darkColumn(s))
            right = s;
    }
    const Vec origin = o + u * (left - m / 2) + v * (top - m / 2);
    space.x = origin.x;
    space.y = origin.y;
    space.width = right - left + m;
    space.height = bottom - top + m;
    return true;
}

double showsLayout(const PageImage& image, const Space& space, const ModuleGrid& grid, bool turned)
{
    if (grid.width <= 0 || grid.height <= 0)
        return 0;
    const Vec u = turned ? Vec{-space.ux, -space.uy} : Vec{space.ux, space.uy};
    const Vec v = turned ? Vec{-space.vx, -space.vy} : Vec{space.vx, space.vy};
    Vec origin{space.x, space.y};
    if (turned)
        origin = origin - u * space.width - v * space.height;
    const double across = space.width / grid.width, down = space.height / grid.height;
    size_t same = 0;
    for (int y = 0; y < grid.height; ++y) {
        const Vec row = origin + v * ((y + 0.5) * down);
        const char* cells = grid.dark.data() + size_t(y) * size_t(grid.width);
        for (int x = 0; x < grid.width; ++x)
            same += image.dark(row + u * ((x + 0.5) * across)) == (cells[x] != 0) ? 1 : 0;
    }
    return double(same) / (double(grid.width) * double(grid.height));
}

bool repeatsBeside(const PageImage& image, const Space& space)
{
    const double m = image.fine();
    const double V = space.height;
    const BarLine reference = barLine(image, space, V / 2);
    if (!followable(reference))
        return false;
    // Outwards from the centre line: the bars end (three lines without them,
    // as where their height is measured) and start again for three lines.
    constexpr int kLines = 3;
    for (const double direction : {-1.0, 1.0}) {
        int misses = 0, again = 0;
        for (double d = m; d <= 1.5 * V; d += m) {
            if (!sameBars(barLine(image, space, V / 2 + direction * d), reference)) {
                again = 0;
                ++misses;
            } else if (misses >= kLines && ++again >= kLines) {
                return true;
            } else if (misses < kLines) {
                misses = 0;
            }
        }
    }
    return false;
}

bool lightBeside(const PageImage& image, const Space& space, double start, double end, double before, double after)
{
    const double m = image.fine();
    const Vec o{space.x, space.y};
    const Vec u{space.ux, space.uy};
    const Vec v{space.vx, space.vy};
    int samples = 0, light = 0;
    // From two pixels off the outer bars: their edges are smoothed, the
    // more so in a turned picture drawn once more.
    for (const double share : {0.2, 0.5, 0.8}) {
        const Vec row = o + v * (share * space.height);
        for (double along = 2 * m; along < before; along += m, ++samples)
            light += image.dark(row + u * (start - along)) ? 0 : 1;
        for (double along = 2 * m; along < after; along += m, ++samples)
            light += image.dark(row + u * (end + along)) ? 0 : 1;
    }
    return samples == 0 || light >= 0.9 * samples;
}

// A read of something that only looks like a linear symbol: modules that
// are not the symbol's, something dark in the quiet zones (checked for half
// their width, as far as five modules, at least one module), or the same
// bars again just beyond their ends. Low bars alone are no sign: small
// labels carry symbols a few millimetres high.
bool phantom(const PageImage& image, Space& space, Encoded& layout, int type)
{
    double start = 0, end = space.width;
    // Code 128 data has many valid encodings (code sets switched at other
    // places than zint switches them): its bars need not be zint's, and its
    // check character already vouches for the read.
    const bool ownEncoding = type == 17 || type == 21;
    if (repeatsBeside(image, space))
        return true;
    if (!ownEncoding) {
        // Codabar, Code 39 and Interleaved 2 of 5 have narrow and wide
        // elements in a ratio their writer chooses.
        const bool twoWidths = type == 5 || type == 6 || type == 8;
        double shown = showsEncoding(image, space, layout, start, end);
        for (const double ratio : {2.0, 2.5, 3.0}) {
            double from = 0, to = 0;
            const double ratioShown = twoWidths ? showsEncoding(image, space, withRatio(layout, ratio), from, to) : 0;
            if (ratioShown > shown) {
                shown = ratioShown;
                start = from;
                end = to;
            }
        }
        if (shown < kShown)
            return true;
    }
    const auto zone = [&](double width) { return std::max(std::min(width, 10 * layout.module) / 2, layout.module); };
    const double after = type >= 9 && type <= 16 ? layout.addOnFrom - space.width : layout.right;
    if (!lightBeside(image, space, start, end, zone(layout.left), zone(after)))
        return true;
    // The symbol is where its modules fit.
    if (end - start != space.width && end > start) {
        const double k = (end - start) / space.width;
        space.x += space.ux * start;
        space.y += space.uy * start;
        space.width = end - start;
        layout.left *= k;
        layout.right *= k;
        layout.module *= k;
        layout.addOnFrom *= k;
        layout.addOnTo *= k;
        for (auto& [from, to] : layout.bars) {
            from *= k;
            to *= k;
        }
    }
    return false;
}

// An image that shows the barcode and nothing besides it: turned or with
// wide margins, it still goes over to the barcode object.
bool showsOnly(const PageImage& image, const std::vector<QPointF>& quad, const PdfBarcode& barcode, Vec centre)
{
    if (quad.size() != 4 || !insideQuad(quad, centre))
        return false;
    double left = quad[0].x(), right = left, top = quad[0].y(), bottom = top;
    for (const QPointF& p : quad) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // Every pixel of the rendering, or a quarter of a million samples.
    const double step = std::max(image.fine(), std::sqrt((right - left) * (bottom - top) / 250000));
    const double a = barcode.angle * std::numbers::pi / 180;
    const Space box{barcode.x, barcode.y, std::cos(a), std::sin(a), -std::sin(a), std::cos(a), barcode.width,
                    barcode.height};
    int samples = 0, dark = 0;
    for (double y = top + step / 2; y < bottom; y += step) {
        for (double x = left + step / 2; x < right; x += step) {
            if (!insideQuad(quad, {x, y}) || insideBarcode(box, QPointF(x, y), 2 * image.coarse(), 0))
                continue;
            ++samples;
            dark += image.dark({x, y}) ? 1 : 0;
        }
    }
    return dark <= 0.002 * samples;
}

} // namespace marvolect

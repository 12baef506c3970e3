// The scan engine behind the C interface: reads a gray image with zxing-cpp
// in up to three passes (as given, mirrored, rotated for linear and PDF417
// symbols), reads DataBar Expanded again part by part, and folds repeated
// reads of one symbol into one detection. Every exception stops at the
// interface functions.

#include "pdfimport/MarvolectZXing.h"
#include "pdfimport/ZXingCompat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace marvolect;

struct Detection
{
    std::array<float, 8> corners{};
    int symbology = 0;
    unsigned flags = 0;
    std::string format;
    std::string text;
    std::vector<unsigned char> bytes;
    std::string hri;
    std::string eanAddOn;
    std::string symbologyIdentifier;
    std::string contentType;
    int lineCount = 0;
};

constexpr std::size_t kMaxDetections = 200;
constexpr long long kMaxPixels = 48'000'000;
constexpr int kMaxSide = 32768;
constexpr double kMaxRotatedPixels = 16'000'000;
// Blocks of pixels whose edges vote for a slant: a few modules of bars,
// with a gray change of at least half the range (squared, summed over the
// block's samples) and one direction shared by nearly all of it.
constexpr int kEdgeBlock = 10;
constexpr double kEdgeEnergy = 3 * (16 * 128.0) * (16 * 128.0);
constexpr double kEdgeCoherence = 0.8;
// A slant needs this many blocks (a small stacked DataBar has dozens), and
// this many times what the degrees four to seven beside it hold on either
// side.
constexpr double kMinEdgeBlocks = 8;
constexpr double kEdgeProminence = 3;
// Slants this close to lying level or upright are the plain pass's.
constexpr double kLevelSlant = 2.5;
// A part is turned by each of its slants, at most this many; by the steps
// of the rotation pass as well when less than this share of its slanted
// edges lies within this many degrees of them, or when they read nothing.
constexpr std::size_t kMaxPartSlants = 3;
constexpr double kExplainedEdges = 0.5;
constexpr double kSlantReach = 3;
// A line across a level linear read belongs to its bars while at most this
// share of its dark pixels lies beside the bars of the read's middle line.
constexpr double kStrayShare = 0.1;
// Reads of one symbol touch across this many pixels.
constexpr float kAdjoining = 3;
// A read lies level when its edges are this close to the image's axes and
// to square: the turned passes would only read that symbol again.
constexpr float kLevelDegrees = 1;
// The turned passes read only the parts of the image left once the level
// reads are blanked: cells of this many pixels with something dark in
// them, joined across gaps of up to this many cells (the spaces between
// wide bars, a symbol and its text), each part widened by this share of
// its longer side (quiet zones; bars of one symbol apart by more than the
// gap come together again) and by at least this many pixels. More parts
// than this are read as one, as are more than the second number before
// they are joined (each join looks at every other part).
constexpr int kCell = 16;
constexpr int kCellGap = 2;
constexpr double kPartMargin = 0.1;
constexpr int kMinPartMargin = 2 * kCell;
constexpr std::size_t kMaxParts = 64;
constexpr std::size_t kMaxJoinedParts = 1024;
// A part shorter than this many cells (8 mm at 300 dpi) holds no DataBar
// Expanded symbol: the shortest is over 20 mm long.
constexpr int kMinSymbolCells = 6;

ZXing::ReaderOptions baseOptions()
{
    ZXing::ReaderOptions options;
    options.setTryHarder(true);
    options.setTryRotate(true);
    options.setTryInvert(true);
    options.setTryDownscale(true);
    options.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
    options.setMaxNumberOfSymbols(kMaxDetections);
    options.setFormats(ZXing::BarcodeFormat::Any);
    return options;
}

Detection MakeDetection(const ZXing::Barcode& barcode)
{
    Detection detection;
    const bool gs1 = barcode.contentType() == ZXing::ContentType::GS1;
    detection.symbologyIdentifier = barcode.symbologyIdentifier();
    detection.symbology = zxingcompat::zintSymbology(barcode.format(), detection.symbologyIdentifier, gs1);
    detection.flags = (barcode.isInverted() ? 1u : 0u) | (barcode.isMirrored() ? 2u : 0u) | (gs1 ? 4u : 0u) |
                      (zxingcompat::isLinear(barcode.format()) ? 8u : 0u) | (barcode.hasECI() ? 16u : 0u);
    detection.format = zxingcompat::formatName(barcode.format());
    detection.text = barcode.text(ZXing::TextMode::Plain);
    detection.bytes.assign(barcode.bytes().begin(), barcode.bytes().end());
    if (gs1)
        detection.hri = barcode.text(ZXing::TextMode::HRI);
    zxingcompat::splitAddOn(barcode.format(), detection.text, detection.eanAddOn, detection.symbologyIdentifier);
    if (barcode.format() == ZXing::BarcodeFormat::UPCA && detection.text.size() == 13 && detection.text[0] == '0')
        detection.text.erase(0, 1);
    detection.contentType = ZXing::ToString(barcode.contentType());
    detection.lineCount = barcode.lineCount();
    return detection;
}

struct Box
{
    float left, top, right, bottom;
};

// The corners' bounds, each axis widened to at least 6 pixels.
Box Extent(const Detection& detection)
{
    const auto& c = detection.corners;
    Box box{std::min({c[0], c[2], c[4], c[6]}), std::min({c[1], c[3], c[5], c[7]}),
            std::max({c[0], c[2], c[4], c[6]}), std::max({c[1], c[3], c[5], c[7]})};
    const auto widen = [](float& low, float& high) {
        const float pad = 3 - (high - low) / 2;
        if (pad > 0) {
            low -= pad;
            high += pad;
        }
    };
    widen(box.left, box.right);
    widen(box.top, box.bottom);
    return box;
}

bool SamePosition(const Detection& a, const Detection& b)
{
    const Box A = Extent(a);
    const Box B = Extent(b);
    const float overlapX = std::min(A.right, B.right) - std::max(A.left, B.left);
    const float overlapY = std::min(A.bottom, B.bottom) - std::max(A.top, B.top);
    return overlapX >= 0.65f * std::min(A.right - A.left, B.right - B.left) &&
           overlapY >= 0.65f * std::min(A.bottom - A.top, B.bottom - B.top);
}

// How far the side edges of the corners lean from square to their top and
// bottom edges, in degrees (a linear read may list its scan lines bottom
// up); 90 when the read has no height to tell.
float skew(const Detection& d)
{
    const auto& c = d.corners;
    const float dx = (c[2] - c[0]) + (c[4] - c[6]);
    const float dy = (c[3] - c[1]) + (c[5] - c[7]);
    const float sx = (c[6] - c[0]) + (c[4] - c[2]);
    const float sy = (c[7] - c[1]) + (c[5] - c[3]);
    if (std::hypot(sx, sy) < 6 || std::hypot(dx, dy) == 0)
        return 90;
    const float lean = std::atan2(-sx, sy) - std::atan2(dy, dx);
    return std::abs(std::remainder(lean * 57.295776f, 180.0f));
}

// Whether `a` and `b` lie one on top of the other across the reading
// direction of a level read, touching: the rows of a retail symbol above its
// add-on's bars read without the add-on, the rows beside them with it (whose
// read then reaches over the add-on too).
bool Adjoining(const Detection& a, const Detection& b)
{
    const Box A = Extent(a);
    const Box B = Extent(b);
    const float overlapX = std::min(A.right, B.right) - std::max(A.left, B.left);
    const float overlapY = std::min(A.bottom, B.bottom) - std::max(A.top, B.top);
    const bool level = std::abs(a.corners[3] - a.corners[1]) < std::abs(a.corners[2] - a.corners[0]);
    return level ? overlapX >= 0.65f * std::min(A.right - A.left, B.right - B.left) && overlapY >= -kAdjoining
                 : overlapY >= 0.65f * std::min(A.bottom - A.top, B.bottom - B.top) && overlapX >= -kAdjoining;
}

void MergeDetection(std::vector<Detection>& list, Detection detection)
{
    for (Detection& earlier : list) {
        const bool oneAddOn = earlier.eanAddOn.empty() != detection.eanAddOn.empty();
        if (earlier.format != detection.format || earlier.text != detection.text ||
            !(earlier.bytes == detection.bytes || oneAddOn))
            continue;
        const bool adjoining = oneAddOn && !SamePosition(earlier, detection) && Adjoining(earlier, detection);
        if (!adjoining && !SamePosition(earlier, detection))
            continue;
        const bool gainsAddOn = earlier.eanAddOn.empty() && !detection.eanAddOn.empty();
        // The read without the add-on spans the main symbol alone, which
        // the caller places.
        if (adjoining && !gainsAddOn) {
            earlier.corners = detection.corners;
            return;
        }
        if (adjoining) {
            detection.corners = earlier.corners;
            earlier = std::move(detection);
            return;
        }
        if (gainsAddOn || (earlier.eanAddOn == detection.eanAddOn && detection.lineCount > earlier.lineCount)) {
            // The reader places a linear symbol along its scan lines, which
            // cross a symbol that does not lie level at an angle: the
            // corners of the read that found it level stay.
            if (skew(earlier) < skew(detection))
                detection.corners = earlier.corners;
            earlier = std::move(detection);
        }
        return;
    }
    if (list.size() < kMaxDetections)
        list.push_back(std::move(detection));
}

// The bounds of the pixels below the reader's midpoint, two pixels wider on
// each side (empty when there are none).
Box darkBounds(const unsigned char* pixels, int width, int height, int stride)
{
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + std::size_t(y) * std::size_t(stride);
        int x = 0;
        while (x < width && row[x] >= 128)
            ++x;
        if (x == width)
            continue;
        int last = width - 1;
        while (row[last] >= 128)
            --last;
        left = std::min(left, x);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return {0, 0, 0, 0};
    return {float(std::max(left - 2, 0)), float(std::max(top - 2, 0)), float(std::min(right + 3, width)),
            float(std::min(bottom + 3, height))};
}

// A rectangle of an image the turned passes read.
struct Part
{
    int left, top, right, bottom; // pixels, right and bottom exclusive
};

// The part `part` of a copy `ow` pixels wide made white, then the source
// of `width` x `height` pixels turned into it: target pixel (u, v) takes
// the source at (cx + cs·(u - ocx) + sn·(v - ocy), cy - sn·(u - ocx) +
// cs·(v - ocy)), interpolated between the four nearest pixels, since the
// nearest alone makes the edges of fine bars ragged by a pixel, which a
// reader takes for widths. Positions step in 16.16 fixed point along each
// row from its first pixel, so a part gets the pixels the whole copy has.
void turnInto(const unsigned char* source, int width, int height, int stride, unsigned char* target, int ow,
              const Part& part, double cs, double sn, double cx, double cy, double ocx, double ocy)
{
    constexpr double kOne = 65536;
    const long long maxX = (long long)(width - 1) << 16;
    const long long maxY = (long long)(height - 1) << 16;
    const long long stepX = std::llround(cs * kOne);
    const long long stepY = std::llround(-sn * kOne);
    for (int v = part.top; v < part.bottom; ++v) {
        long long x = std::llround((cx + cs * (0 - ocx) + sn * (v - ocy)) * kOne) + part.left * stepX;
        long long y = std::llround((cy - sn * (0 - ocx) + cs * (v - ocy)) * kOne) + part.left * stepY;
        unsigned char* row = target + std::size_t(v) * std::size_t(ow);
        std::fill(row + part.left, row + part.right, static_cast<unsigned char>(255));
        for (int u = part.left; u < part.right; ++u, x += stepX, y += stepY) {
            if (x < 0 || y < 0 || x > maxX || y > maxY)
                continue;
            const int x0 = int(x >> 16), y0 = int(y >> 16);
            const int fx = int((x >> 8) & 0xFF), fy = int((y >> 8) & 0xFF);
            const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
            const unsigned char* row0 = source + std::size_t(y0) * std::size_t(stride);
            const unsigned char* row1 = source + std::size_t(y1) * std::size_t(stride);
            const int upper = row0[x0] * (256 - fx) + row0[x1] * fx;
            const int lower = row1[x0] * (256 - fx) + row1[x1] * fx;
            row[u] = static_cast<unsigned char>((upper * (256 - fy) + lower * fy + 32768) >> 16);
        }
    }
}

// The slants by which the part `part` of the image must be turned for many
// straight edges in it to lie level or upright: the bars and modules of
// symbols at those slants, strongest first. Each block of the part whose
// gradients share one direction (its structure tensor) votes for that
// direction. `explained` tells whether the slants found hold most of the
// part's edges that lie neither level nor upright, `levelOnly` whether its
// edges all lie so (a part of level text, say).
std::vector<double> partSlants(const unsigned char* pixels, int width, int height, int stride, const Part& part,
                               bool& explained, bool& levelOnly)
{
    std::array<double, 90> votes{};
    std::array<double, 90> sum{};
    const int x0 = std::max(part.left, 1), y0 = std::max(part.top, 1);
    const int x1 = std::min(part.right, width - 1), y1 = std::min(part.bottom, height - 1);
    for (int by = y0; by + kEdgeBlock <= y1; by += kEdgeBlock) {
        for (int bx = x0; bx + kEdgeBlock <= x1; bx += kEdgeBlock) {
            double xx = 0, yy = 0, xy = 0;
            for (int y = by; y < by + kEdgeBlock; y += 2) {
                const unsigned char* row = pixels + std::size_t(y) * std::size_t(stride);
                const unsigned char* above = row - stride;
                const unsigned char* below = row + stride;
                for (int x = bx; x < bx + kEdgeBlock; x += 2) {
                    // Scharr's weights keep the direction of fine bars true.
                    const double gx = 3 * (int(above[x + 1]) - int(above[x - 1]) + int(below[x + 1]) - int(below[x - 1])) +
                                      10 * (int(row[x + 1]) - int(row[x - 1]));
                    const double gy = 3 * (int(below[x - 1]) - int(above[x - 1]) + int(below[x + 1]) - int(above[x + 1])) +
                                      10 * (int(below[x]) - int(above[x]));
                    xx += gx * gx;
                    yy += gy * gy;
                    xy += gx * gy;
                }
            }
            const double energy = xx + yy;
            const double spread = std::hypot(xx - yy, 2 * xy);
            if (energy < kEdgeEnergy || spread < kEdgeCoherence * energy)
                continue;
            // Gradients along d: edges across d, which lie level in a copy
            // turned by -d.
            const double direction = 0.5 * std::atan2(2 * xy, xx - yy) * 180 / std::numbers::pi;
            const double turn = std::fmod(-direction + 360, 90.0);
            const std::size_t bin = std::size_t(std::min(int(turn), 89));
            votes[bin] += 1;
            sum[bin] += turn;
        }
    }
    const auto at = [&](int b) { return votes[std::size_t((b + 90) % 90)]; };
    std::vector<std::pair<double, double>> peaks; // (votes, angle)
    double slanted = 0;
    for (int bin = 0; bin < 90; ++bin) {
        const double angle = votes[std::size_t(bin)] > 0 ? sum[std::size_t(bin)] / votes[std::size_t(bin)] : bin + 0.5;
        const bool levelBin = std::abs(std::remainder(angle, 90.0)) < kLevelSlant;
        if (!levelBin)
            slanted += at(bin);
        const double here = at(bin - 1) + at(bin) + at(bin + 1);
        if (levelBin || here < kMinEdgeBlocks || at(bin) < at(bin - 1) || at(bin) <= at(bin + 1))
            continue;
        // A slant of its own stands out from the degrees a few beside it,
        // not a shoulder of the many edges that lie level or upright.
        double around = 0;
        for (int off = 4; off <= 7; ++off)
            around += at(bin - off) + at(bin + off);
        if (here >= kEdgeProminence * around / 2)
            peaks.emplace_back(here, angle);
    }
    std::sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (peaks.size() > kMaxPartSlants)
        peaks.resize(kMaxPartSlants);
    std::vector<double> angles;
    double held = 0;
    for (const auto& [count, angle] : peaks) {
        angles.push_back(angle);
        for (int bin = 0; bin < 90; ++bin) {
            if (std::abs(std::remainder(bin + 0.5 - angle, 90.0)) <= kSlantReach + 0.5)
                held += votes[std::size_t(bin)];
        }
    }
    explained = !angles.empty() && held >= kExplainedEdges * slanted;
    double total = 0;
    for (const double count : votes)
        total += count;
    levelOnly = slanted < kMinEdgeBlocks && total >= kMinEdgeBlocks;
    return angles;
}

// Whether `d` lies level: its reading direction along an axis of the
// image and its sides square to it.
bool level(const Detection& d)
{
    const auto& c = d.corners;
    const float dx = (c[2] - c[0]) + (c[4] - c[6]);
    const float dy = (c[3] - c[1]) + (c[5] - c[7]);
    if (std::hypot(dx, dy) == 0)
        return false;
    const float angle = std::atan2(dy, dx) * 57.295776f;
    return std::abs(std::remainder(angle, 90.0f)) <= kLevelDegrees && skew(d) <= kLevelDegrees;
}

// The cells of an image with something dark in them, joined across gaps
// of up to kCellGap cells: each cell's part (-1 for none) and each part's
// cells.
struct Cells
{
    int columns = 0;
    int rows = 0;
    std::vector<int> part;
    std::vector<Part> boxes; // in cells
};

Cells darkCells(const unsigned char* pixels, int width, int height, int stride)
{
    Cells cells;
    cells.columns = (width + kCell - 1) / kCell;
    cells.rows = (height + kCell - 1) / kCell;
    const int cw = cells.columns, ch = cells.rows;
    std::vector<char> dark(std::size_t(cw) * std::size_t(ch), 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + std::size_t(y) * std::size_t(stride);
        char* marks = dark.data() + std::size_t(y / kCell) * std::size_t(cw);
        for (int x = 0; x < width; ++x) {
            if (row[x] < 128)
                marks[x / kCell] = 1;
        }
    }
    cells.part.assign(dark.size(), -1);
    std::vector<int> pending;
    for (int start = 0; start < cw * ch; ++start) {
        if (dark[std::size_t(start)] != 1)
            continue;
        // The cells within the gap of one another, flood-filled.
        const int number = int(cells.boxes.size());
        Part box{start % cw, start / cw, start % cw + 1, start / cw + 1};
        dark[std::size_t(start)] = 2;
        cells.part[std::size_t(start)] = number;
        pending.assign(1, start);
        while (!pending.empty()) {
            const int at = pending.back();
            pending.pop_back();
            const int cx = at % cw, cy = at / cw;
            box = {std::min(box.left, cx), std::min(box.top, cy), std::max(box.right, cx + 1),
                   std::max(box.bottom, cy + 1)};
            for (int y = std::max(cy - kCellGap, 0); y <= std::min(cy + kCellGap, ch - 1); ++y) {
                for (int x = std::max(cx - kCellGap, 0); x <= std::min(cx + kCellGap, cw - 1); ++x) {
                    const std::size_t cell = std::size_t(y) * std::size_t(cw) + std::size_t(x);
                    if (dark[cell] == 1) {
                        dark[cell] = 2;
                        cells.part[cell] = number;
                        pending.push_back(y * cw + x);
                    }
                }
            }
        }
        cells.boxes.push_back(box);
    }
    return cells;
}

// The parts of `pixels` (`width` x `height`, packed) with something dark
// in them, each widened for its quiet zones, overlapping ones joined; one
// part of the whole image when there are too many.
std::vector<Part> darkParts(const std::vector<unsigned char>& pixels, int width, int height)
{
    std::vector<Part> parts;
    for (const Part& cells : darkCells(pixels.data(), width, height, width).boxes) {
        const int l = cells.left * kCell, t = cells.top * kCell;
        const int r = std::min(cells.right * kCell, width), b = std::min(cells.bottom * kCell, height);
        const int margin = std::max(kMinPartMargin, int(std::ceil(kPartMargin * std::max(r - l, b - t))));
        parts.push_back({std::max(l - margin, 0), std::max(t - margin, 0), std::min(r + margin, width),
                         std::min(b + margin, height)});
    }
    // Overlapping parts read as one, until none overlap; past a bound on
    // the parts to join, the whole image is one.
    if (parts.size() > kMaxJoinedParts)
        parts.assign(1, Part{0, 0, width, height});
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            for (std::size_t j = i + 1; j < parts.size();) {
                Part& a = parts[i];
                const Part& b = parts[j];
                if (a.left >= b.right || b.left >= a.right || a.top >= b.bottom || b.top >= a.bottom) {
                    ++j;
                    continue;
                }
                a = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
                parts.erase(parts.begin() + std::ptrdiff_t(j));
                joined = true;
            }
        }
    }
    if (parts.size() > kMaxParts)
        parts.assign(1, Part{0, 0, width, height});
    return parts;
}

// Reads `view`, maps each result's corners with `map(x, y, corner)` and
// merges it; how many symbols it read.
template<typename Map>
std::size_t read(const ZXing::ImageView& view, const ZXing::ReaderOptions& options, int pass, Map&& map,
                 std::vector<Detection>& out)
{
    std::size_t count = 0;
    for (const ZXing::Barcode& barcode : ZXing::ReadBarcodes(view, options)) {
        if (!barcode.isValid())
            continue;
        ++count;
        Detection detection = MakeDetection(barcode);
        ZXing::Position position = barcode.position();
        // zxing-cpp 2.3 reads MaxiCode only as the one symbol of an image
        // and gives it no position: the image's dark part is the symbol.
        if (barcode.format() == ZXing::BarcodeFormat::MaxiCode &&
            std::all_of(position.begin(), position.end(), [](const ZXing::PointI& p) { return p == ZXing::PointI{}; })) {
            const Box all = darkBounds(view.data(0, 0), view.width(), view.height(), view.rowStride());
            const int left = int(all.left), top = int(all.top), right = int(all.right), bottom = int(all.bottom);
            position = ZXing::Position({left, top}, {right, top}, {right, bottom}, {left, bottom});
        }
        if (pass == 1)
            detection.flags ^= 2u; // mirrored in the source when it reads normally in the copy
        for (int i = 0; i < 4; ++i)
            map(float(position[i].x), float(position[i].y), &detection.corners[2 * i]);
        MergeDetection(out, std::move(detection));
    }
    return count;
}

// Thrown between passes when the caller's stop says so.
struct Stopped
{
};

struct StopCheck
{
    int (*stop)(void*);
    void* context;

    void operator()() const
    {
        if (stop != nullptr && stop(context) != 0)
            throw Stopped{};
    }
};

// Reads the parts `parts` of `source` (`width` x `height`, row stride
// `stride`, at (`left`, `top`) of the caller's image) turned by `angle`
// degrees, each in a copy of its own: a symbol that rises to the right by
// the angle in the source lies level in the copy. Copies larger than
// kMaxRotatedPixels are scaled down. How many symbols it read.
std::size_t readTurned(const unsigned char* source, int width, int height, int stride, int left, int top, double angle,
                const std::vector<Part>& parts, const ZXing::ReaderOptions& options, std::vector<unsigned char>& copy,
                std::vector<Detection>& out, const StopCheck& goOn)
{
    const int W = width, H = height;
    const double radians = angle * std::numbers::pi / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    double rw = std::abs(c) * W + std::abs(s) * H;
    double rh = std::abs(s) * W + std::abs(c) * H;
    double k = std::sqrt(kMaxRotatedPixels / (rw * rh));
    if (k < 1) {
        rw *= k;
        rh *= k;
    } else {
        k = 1;
    }
    const int ow = int(std::ceil(rw)) + 4;
    const int oh = int(std::ceil(rh)) + 4;
    const double cx = (W - 1) / 2.0;
    const double cy = (H - 1) / 2.0;
    const double ocx = (ow - 1) / 2.0;
    const double ocy = (oh - 1) / 2.0;
    copy.resize(std::size_t(ow) * std::size_t(oh));
    std::size_t count = 0;
    for (const Part& part : parts) {
        // The part's corners in the copy: (u, v) of source (x, y).
        double u0 = ow, v0 = oh, u1 = 0, v1 = 0;
        for (const int x : {part.left, part.right}) {
            for (const int y : {part.top, part.bottom}) {
                const double u = ocx + k * (c * (x - cx) - s * (y - cy));
                const double v = ocy + k * (s * (x - cx) + c * (y - cy));
                u0 = std::min(u0, u);
                v0 = std::min(v0, v);
                u1 = std::max(u1, u);
                v1 = std::max(v1, v);
            }
        }
        const Part turned{std::max(int(std::floor(u0)) - 2, 0), std::max(int(std::floor(v0)) - 2, 0),
                          std::min(int(std::ceil(u1)) + 3, ow), std::min(int(std::ceil(v1)) + 3, oh)};
        if (turned.right <= turned.left || turned.bottom <= turned.top)
            continue;
        goOn();
        turnInto(source, W, H, stride, copy.data(), ow, turned, c / k, s / k, cx, cy, ocx, ocy);
        const unsigned char* first = copy.data() + std::size_t(turned.top) * std::size_t(ow) + std::size_t(turned.left);
        const double du = turned.left, dv = turned.top;
        count += read(
            ZXing::ImageView(first, turned.right - turned.left, turned.bottom - turned.top, ZXing::ImageFormat::Lum, ow),
            options, 2,
            [=](float px, float py, float* corner) {
                corner[0] = float(left + cx + (c * (px + du - ocx) + s * (py + dv - ocy)) / k);
                corner[1] = float(top + cy + (-s * (px + du - ocx) + c * (py + dv - ocy)) / k);
            },
            out);
    }
    return count;
}

// Makes the quadrilateral `corners` (in the caller's image, whose pixel
// (`left`, `top`) is `pixels`' first) white in `pixels` (`width` x
// `height`), two pixels wider all round.
void blankQuad(std::vector<unsigned char>& pixels, int width, int height, const std::array<float, 8>& corners, int left,
               int top)
{
    constexpr double kWider = 2;
    double y0 = HUGE_VAL, y1 = -HUGE_VAL;
    for (int i = 0; i < 4; ++i) {
        y0 = std::min(y0, double(corners[2 * i + 1]) - top);
        y1 = std::max(y1, double(corners[2 * i + 1]) - top);
    }
    const int from = std::max(int(std::floor(y0 - kWider)), 0), to = std::min(int(std::ceil(y1 + kWider)), height - 1);
    for (int y = from; y <= to; ++y) {
        // Where the row crosses the edges (or runs along them).
        const double row = std::clamp(double(y), y0, y1);
        double x0 = HUGE_VAL, x1 = -HUGE_VAL;
        for (int i = 0; i < 4; ++i) {
            const double ax = corners[2 * i] - left, ay = corners[2 * i + 1] - top;
            const double bx = corners[(2 * i + 2) % 8] - left, by = corners[(2 * i + 3) % 8] - top;
            if (row < std::min(ay, by) || row > std::max(ay, by))
                continue;
            const double x = ay == by ? std::min(ax, bx) : ax + (row - ay) * (bx - ax) / (by - ay);
            const double xEnd = ay == by ? std::max(ax, bx) : x;
            x0 = std::min(x0, x);
            x1 = std::max(x1, xEnd);
        }
        if (x0 > x1)
            continue;
        const int a = std::max(int(std::floor(x0 - kWider)), 0), b = std::min(int(std::ceil(x1 + kWider)), width - 1);
        if (a <= b)
            std::fill_n(pixels.begin() + std::ptrdiff_t(y) * width + a, b - a + 1, static_cast<unsigned char>(255));
    }
}

// The rotation pass: linear and PDF417 symbols at a slant, read in turned
// copies of the parts of the image left once the level reads are blanked,
// each part turned by the slants its edges show.
void readTurnedParts(const unsigned char* pixels, int width, int height, int stride,
                     const ZXing::ReaderOptions& options, std::vector<unsigned char>& copy, std::vector<Detection>& out,
                     const StopCheck& goOn)
{
    // Only the part of the image with something dark in it is turned.
    const Box content = darkBounds(pixels, width, height, stride);
    if (!(content.right > content.left && content.bottom > content.top))
        return;
    const int left = int(content.left), top = int(content.top);
    const int W = int(content.right) - left, H = int(content.bottom) - top;
    const unsigned char* source = pixels + std::size_t(top) * std::size_t(stride) + std::size_t(left);
    // Symbols read level need no turned read (it would read them again):
    // they are blanked in the copy the passes turn, which then turn only
    // the parts with something dark left in them.
    std::vector<unsigned char> rest(std::size_t(W) * std::size_t(H));
    for (int y = 0; y < H; ++y) {
        const unsigned char* row = source + std::size_t(y) * std::size_t(stride);
        std::copy(row, row + W, rest.begin() + std::ptrdiff_t(y) * W);
    }
    for (const Detection& read : out) {
        if (!level(read)) {
            // A symbol of a kind the passes do not read goes, whatever its slant.
            if ((read.flags & 8u) == 0 && read.symbology != BARCODE_PDF417)
                blankQuad(rest, W, H, read.corners, left, top);
            continue;
        }
        goOn();
        const Box box = Extent(read);
        int x0 = std::max(int(std::floor(box.left)) - left - 2, 0);
        int x1 = std::min(int(std::ceil(box.right)) - left + 3, W);
        int y0 = std::max(int(std::floor(box.top)) - top - 2, 0);
        int y1 = std::min(int(std::ceil(box.bottom)) - top + 3, H);
        if (x1 <= x0 || y1 <= y0)
            continue;
        if ((read.flags & 8u) != 0) {
            // A linear read spans the scan lines that decoded, its bars
            // reach further: lines across them go with it while they show
            // those bars and nothing beside them.
            const auto& c = read.corners;
            const bool rows = std::abs(c[2] - c[0]) >= std::abs(c[3] - c[1]);
            const auto pixel = [&](int line, int at) {
                return rows ? source[std::size_t(line) * std::size_t(stride) + std::size_t(at)]
                            : source[std::size_t(at) * std::size_t(stride) + std::size_t(line)];
            };
            int& low = rows ? y0 : x0;
            int& high = rows ? y1 : x1;
            const int from = rows ? x0 : y0, to = rows ? x1 : y1, lines = rows ? H : W;
            const int middle = (low + high) / 2;
            const auto bars = [&](int line) {
                int dark = 0, stray = 0;
                for (int at = from; at < to; ++at) {
                    if (pixel(line, at) >= 128)
                        continue;
                    ++dark;
                    if (pixel(middle, at) >= 128 && (at == from || pixel(middle, at - 1) >= 128) &&
                        (at + 1 == to || pixel(middle, at + 1) >= 128))
                        ++stray;
                }
                return dark > 0 && stray <= kStrayShare * dark;
            };
            while (low > 0 && bars(low - 1))
                --low;
            while (high < lines && bars(high))
                ++high;
        }
        for (int y = y0; y < y1; ++y)
            std::fill(rest.begin() + std::ptrdiff_t(y) * W + x0, rest.begin() + std::ptrdiff_t(y) * W + x1, 255);
    }
    const std::vector<Part> parts = darkParts(rest, W, H);
    // Inverted reads are of no use to the caller's linear symbols, and a
    // linear symbol the page shows at all has modules wide enough to read
    // without the reader's smaller copies: both retries would double the time.
    ZXing::ReaderOptions rotated = options;
    rotated.setFormats(zxingcompat::rotationFormats());
    rotated.setTryInvert(false);
    rotated.setTryDownscale(false);
    for (const Part& part : parts) {
        bool explained = false, levelOnly = false;
        const std::vector<double> slants = partSlants(rest.data(), W, H, W, part, explained, levelOnly);
        std::size_t found = 0;
        for (const double angle : slants) {
            if (out.size() >= kMaxDetections)
                return;
            goOn();
            found += readTurned(rest.data(), W, H, W, left, top, angle, {part}, rotated, copy, out, goOn);
        }
        // Where the edges tell no slant of their own, none for most of
        // them, or one the reader does not read level (bars of a coarse
        // picture turned have stepped edges), the pass's steps, which with
        // the reader's own quarter turns cover every tilt in steps of 15
        // degrees.
        if (explained && found > 0)
            continue;
        // A part of level edges only is read at the first step alone: the
        // reader reads some stacked symbols at a slant it misses level.
        for (const double step : {15.0, 30.0, 45.0, 60.0, 75.0}) {
            if (levelOnly && step > 15)
                break;
            if (out.size() >= kMaxDetections)
                return;
            if (std::any_of(slants.begin(), slants.end(),
                            [&](double angle) { return std::abs(angle - step) < kLevelSlant; }))
                continue;
            goOn();
            readTurned(rest.data(), W, H, W, left, top, step, {part}, rotated, copy, out, goOn);
        }
    }
}

// The reader pieces a DataBar Expanded symbol together from the segments of
// every row it scans, so that segments of two symbols whose data ends alike
// make one read of both, or of the one in the other's place. Each part of
// the image under such a read is read again on its own, everything else
// white, and its reads take the place of the read over it.
void readExpandedAlone(const unsigned char* pixels, int width, int height, int stride, std::vector<unsigned char>& copy,
                       std::vector<Detection>& out, const StopCheck& goOn)
{
    if (std::none_of(out.begin(), out.end(), [](const Detection& d) { return d.symbology == BARCODE_DBAR_EXP; }))
        return;
    goOn();
    const Cells cells = darkCells(pixels, width, height, stride);
    // The parts under each read, by the cells its corners' box covers.
    std::vector<std::vector<int>> under(out.size());
    std::vector<char> readHere(cells.boxes.size(), 0);
    std::vector<int> parts;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Box box = Extent(out[i]);
        const int x0 = std::clamp(int(box.left) / kCell, 0, cells.columns - 1);
        const int x1 = std::clamp(int(box.right) / kCell, 0, cells.columns - 1);
        const int y0 = std::clamp(int(box.top) / kCell, 0, cells.rows - 1);
        const int y1 = std::clamp(int(box.bottom) / kCell, 0, cells.rows - 1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const int part = cells.part[std::size_t(y) * std::size_t(cells.columns) + std::size_t(x)];
                if (part >= 0 && std::find(under[i].begin(), under[i].end(), part) == under[i].end())
                    under[i].push_back(part);
            }
        }
        for (const int part : under[i]) {
            readHere[std::size_t(part)] = 1;
            if (out[i].symbology == BARCODE_DBAR_EXP && std::find(parts.begin(), parts.end(), part) == parts.end())
                parts.push_back(part);
        }
    }
    if (parts.size() > kMaxParts)
        return;
    // A symbol whose segments went into another's read is read nowhere:
    // the parts under no read, long enough for a symbol, are read too, the
    // largest first, as many as there are parts and pixels in the image.
    std::vector<int> unread;
    for (std::size_t part = 0; part < cells.boxes.size(); ++part) {
        const Part& box = cells.boxes[part];
        if (readHere[part] == 0 && std::max(box.right - box.left, box.bottom - box.top) >= kMinSymbolCells)
            unread.push_back(int(part));
    }
    const auto area = [&](int part) {
        const Part& box = cells.boxes[std::size_t(part)];
        return double(box.right - box.left) * double(box.bottom - box.top) * kCell * kCell;
    };
    std::stable_sort(unread.begin(), unread.end(), [&](int a, int b) { return area(a) > area(b); });
    double taken = 0;
    for (const int part : unread) {
        taken += area(part);
        if (parts.size() >= kMaxParts || taken > double(width) * double(height))
            break;
        parts.push_back(part);
    }
    ZXing::ReaderOptions alone = baseOptions();
    alone.setFormats(ZXing::BarcodeFormat::DataBarExpanded);
    alone.setTryInvert(false);
    alone.setTryDownscale(false);
    std::vector<Detection> again;
    std::vector<int> found; // the parts that read
    std::vector<unsigned char> part;
    for (const int number : parts) {
        const Part& box = cells.boxes[std::size_t(number)];
        // The part's cells in white, as wide as the gaps that part it from
        // others (the reader looks for light before a symbol's first bar).
        const int left = std::max(box.left - kCellGap, 0) * kCell, top = std::max(box.top - kCellGap, 0) * kCell;
        const int right = std::min((box.right + kCellGap) * kCell, width);
        const int bottom = std::min((box.bottom + kCellGap) * kCell, height);
        const int w = right - left, h = bottom - top;
        part.assign(std::size_t(w) * std::size_t(h), 255);
        for (int y = top; y < bottom; ++y) {
            const int* owner = cells.part.data() + std::size_t(y / kCell) * std::size_t(cells.columns);
            const unsigned char* row = pixels + std::size_t(y) * std::size_t(stride);
            unsigned char* into = part.data() + std::size_t(y - top) * std::size_t(w);
            for (int x = left; x < right; ++x) {
                if (owner[x / kCell] == number)
                    into[x - left] = row[x];
            }
        }
        goOn();
        const std::size_t before = again.size();
        bool explained = false, levelOnly = false;
        const std::vector<double> slants = partSlants(part.data(), w, h, w, Part{0, 0, w, h}, explained, levelOnly);
        if (slants.empty()) {
            read(ZXing::ImageView(part.data(), w, h, ZXing::ImageFormat::Lum, w), alone, 0,
                 [=](float x, float y, float* corner) {
                     corner[0] = float(left) + x;
                     corner[1] = float(top) + y;
                 },
                 again);
        } else {
            readTurned(part.data(), w, h, w, left, top, slants.front(), {Part{0, 0, w, h}}, alone, copy, again, goOn);
        }
        if (again.size() > before)
            found.push_back(number);
    }
    // A read gives way where every part under it read on its own.
    std::vector<Detection> kept;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool replaced = out[i].symbology == BARCODE_DBAR_EXP && !under[i].empty() && std::all_of(under[i].begin(), under[i].end(), [&](int number) {
            return std::find(found.begin(), found.end(), number) != found.end();
        });
        if (!replaced)
            kept.push_back(std::move(out[i]));
    }
    out = std::move(kept);
    for (Detection& detection : again)
        MergeDetection(out, std::move(detection));
}

void Scan(const unsigned char* pixels, int width, int height, int stride, unsigned flags, std::vector<Detection>& out,
          const StopCheck& goOn)
{
    if (stride == 0)
        stride = width;
    goOn();
    ZXing::ReaderOptions options = baseOptions();
    if ((flags & MVZX_SCAN_LEVEL) != 0) {
        options.setTryRotate(false);
        options.setTryInvert(false);
        options.setTryDownscale(false);
    }
    read(ZXing::ImageView(pixels, width, height, ZXing::ImageFormat::Lum, stride), options, 0,
         [](float x, float y, float* corner) {
             corner[0] = x;
             corner[1] = y;
         },
         out);

    std::vector<unsigned char> copy;
    if ((flags & MVZX_SCAN_MIRRORED) != 0 && out.size() < kMaxDetections) {
        goOn();
        copy.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = pixels + std::size_t(y) * std::size_t(stride);
            std::reverse_copy(row, row + width, copy.begin() + std::ptrdiff_t(y) * width);
        }
        read(ZXing::ImageView(copy.data(), width, height, ZXing::ImageFormat::Lum, width), options, 1,
             [width](float x, float y, float* corner) {
                 corner[0] = float(width - 1) - x;
                 corner[1] = y;
             },
             out);
    }

    if ((flags & MVZX_SCAN_ROTATED) == 0)
        return;
    readTurnedParts(pixels, width, height, stride, options, copy, out, goOn);
    readExpandedAlone(pixels, width, height, stride, copy, out, goOn);
}

} // namespace

struct MvzxResult
{
    std::vector<Detection> detections;
};

extern "C" {

int MvzxVersion(void)
{
    return 1;
}

int MvzxScan(const unsigned char* pixels, int width, int height, int stride, unsigned flags, MvzxResult** result)
{
    return MvzxScanUntil(pixels, width, height, stride, flags, nullptr, nullptr, result);
}

int MvzxScanUntil(const unsigned char* pixels, int width, int height, int stride, unsigned flags,
                  int (*stop)(void* context), void* context, MvzxResult** result)
{
    if (result == nullptr)
        return MVZX_INVALID_ARGUMENTS;
    *result = nullptr;
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width || width > kMaxSide || height > kMaxSide ||
        static_cast<long long>(width) * height > kMaxPixels ||
        static_cast<long long>(stride) * height > 2'147'483'647LL)
        return MVZX_INVALID_ARGUMENTS;
    try {
        auto scanned = std::make_unique<MvzxResult>();
        Scan(pixels, width, height, stride, flags, scanned->detections, StopCheck{stop, context});
        *result = scanned.release();
        return MVZX_OK;
    } catch (const Stopped&) {
        return MVZX_STOPPED;
    } catch (const std::bad_alloc&) {
        return MVZX_OUT_OF_MEMORY;
    } catch (...) {
        return MVZX_FAILED;
    }
}

int MvzxCount(const MvzxResult* result)
{
    return result == nullptr ? 0 : int(result->detections.size());
}

int MvzxGet(const MvzxResult* result, int index, MvzxBarcode* out)
{
    if (result == nullptr || out == nullptr || index < 0 || index >= MvzxCount(result))
        return 0;
    const Detection& d = result->detections[std::size_t(index)];
    std::copy(d.corners.begin(), d.corners.end(), out->corners);
    const float dx = (d.corners[2] + d.corners[4]) - (d.corners[0] + d.corners[6]);
    const float dy = (d.corners[3] + d.corners[5]) - (d.corners[1] + d.corners[7]);
    out->angle = std::atan2(dy, dx) * 57.295776f;
    out->symbology = d.symbology;
    out->flags = d.flags;
    out->format = d.format.c_str();
    out->text = d.text.c_str();
    out->textLength = int(d.text.size());
    out->bytes = d.bytes.empty() ? nullptr : d.bytes.data();
    out->byteCount = int(d.bytes.size());
    out->hri = d.hri.c_str();
    out->eanAddOn = d.eanAddOn.c_str();
    out->symbologyIdentifier = d.symbologyIdentifier.c_str();
    out->contentType = d.contentType.c_str();
    return 1;
}

void MvzxFree(MvzxResult* result)
{
    delete result;
}

} // extern "C"

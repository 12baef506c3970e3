// The scan engine behind the C interface: reads a gray image with zxing-cpp
// in up to three passes (as given, mirrored, rotated for linear and PDF417
// symbols) and folds repeated reads of one symbol into one detection. Every
// exception stops at the interface functions.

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
// Symbols this close to a step of the rotation pass read in its copy...
constexpr double kCoveredDegrees = 2.5;
// ...and at most this many other slants are read besides (each a pass).
constexpr std::size_t kMaxEdgeAngles = 2;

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

void MergeDetection(std::vector<Detection>& list, Detection detection)
{

    for (Detection& earlier : list) {
        const bool oneAddOn = earlier.eanAddOn.empty() != detection.eanAddOn.empty();
        if (earlier.format != detection.format || earlier.text != detection.text ||
            !(earlier.bytes == detection.bytes || oneAddOn) || !SamePosition(earlier, detection))
            continue;
        const bool gainsAddOn = earlier.eanAddOn.empty() && !detection.eanAddOn.empty();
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

// The source of `width` x `height` pixels turned into `target` (`ow` x `oh`,
// white already): target pixel (u, v) takes the source at
// (cx + cs·(u - ocx) + sn·(v - ocy), cy - sn·(u - ocx) + cs·(v - ocy)),
// interpolated between the four nearest pixels, since the nearest alone
// makes the edges of fine bars ragged by a pixel, which a reader takes for
// widths. Positions step in 16.16 fixed point along each row.
void turnInto(const unsigned char* source, int width, int height, int stride, unsigned char* target, int ow, int oh,
              double cs, double sn, double cx, double cy, double ocx, double ocy)
{
    constexpr double kOne = 65536;
    const long long maxX = (long long)(width - 1) << 16;
    const long long maxY = (long long)(height - 1) << 16;
    const long long stepX = std::llround(cs * kOne);
    const long long stepY = std::llround(-sn * kOne);
    for (int v = 0; v < oh; ++v) {
        long long x = std::llround((cx + cs * (0 - ocx) + sn * (v - ocy)) * kOne);
        long long y = std::llround((cy - sn * (0 - ocx) + cs * (v - ocy)) * kOne);
        unsigned char* row = target + std::size_t(v) * std::size_t(ow);
        for (int u = 0; u < ow; ++u, x += stepX, y += stepY) {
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

// The angles, between the rotation pass's steps, by which the image must
// be turned for many straight edges in it to lie level or upright: the bars
// of symbols at those slants. At most kMaxEdgeAngles, the strongest first.
// Each block of the image whose gradients share one direction (its
// structure tensor) votes for that direction.
std::vector<double> edgeAngles(const unsigned char* pixels, int width, int height, int stride)
{
    std::array<double, 90> votes{};
    std::array<double, 90> sum{};
    for (int by = 1; by + kEdgeBlock < height; by += kEdgeBlock) {
        for (int bx = 1; bx + kEdgeBlock < width; bx += kEdgeBlock) {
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
    std::vector<std::pair<double, double>> peaks; // (votes, angle)
    for (int bin = 0; bin < 90; ++bin) {
        const auto at = [&](int b) { return votes[std::size_t((b + 90) % 90)]; };
        const double here = at(bin - 1) + at(bin) + at(bin + 1);
        if (here < kMinEdgeBlocks || at(bin) < at(bin - 1) || at(bin) <= at(bin + 1))
            continue;
        // A slant of its own stands out from the degrees a few beside it,
        // not a shoulder of the many edges that lie level or upright.
        double around = 0;
        for (int off = 4; off <= 7; ++off)
            around += at(bin - off) + at(bin + off);
        if (here < kEdgeProminence * around / 2)
            continue;
        const double angle = sum[std::size_t(bin)] / votes[std::size_t(bin)];
        // The pass's steps of 15 degrees read symbols this close themselves.
        if (std::abs(std::remainder(angle, 15.0)) >= kCoveredDegrees)
            peaks.emplace_back(here, angle);
    }
    std::sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<double> angles;
    for (const auto& peak : peaks) {
        if (angles.size() < kMaxEdgeAngles)
            angles.push_back(peak.second);
    }
    return angles;
}

// Reads `view`, maps each result's corners with `map(x, y, corner)` and merges it.
template<typename Map>
void read(const ZXing::ImageView& view, const ZXing::ReaderOptions& options, int pass, Map&& map,
          std::vector<Detection>& out)
{
    for (const ZXing::Barcode& barcode : ZXing::ReadBarcodes(view, options)) {
        if (!barcode.isValid())
            continue;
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
    // Only the part of the image with something dark in it is turned.
    const Box content = darkBounds(pixels, width, height, stride);
    if (!(content.right > content.left && content.bottom > content.top))
        return;
    const int left = int(content.left), top = int(content.top);
    const int W = int(content.right) - left, H = int(content.bottom) - top;
    const unsigned char* source = pixels + std::size_t(top) * std::size_t(stride) + std::size_t(left);
    // Inverted reads are of no use to the caller's linear symbols, and a
    // linear symbol the page shows at all has modules wide enough to read
    // without the reader's smaller copies: both retries would double the time.
    ZXing::ReaderOptions rotated = options;
    rotated.setFormats(zxingcompat::rotationFormats());
    rotated.setTryInvert(false);
    rotated.setTryDownscale(false);
    const auto readTurned = [&](double angle) {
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
        copy.assign(std::size_t(ow) * std::size_t(oh), 255);
        turnInto(source, W, H, stride, copy.data(), ow, oh, c / k, s / k, cx, cy, ocx, ocy);
        read(ZXing::ImageView(copy.data(), ow, oh, ZXing::ImageFormat::Lum, ow), rotated, 2,
             [=](float px, float py, float* corner) {
                 corner[0] = float(left + cx + (c * (px - ocx) + s * (py - ocy)) / k);
                 corner[1] = float(top + cy + (-s * (px - ocx) + c * (py - ocy)) / k);
             },
             out);
    };
    for (const double angle : {15, 30, 45, 60, 75}) {
        if (out.size() >= kMaxDetections)
            return;
        goOn();
        readTurned(angle);
    }
    // Symbols between those steps whose rows are too low to be read at a
    // slant (stacked DataBar): the page turned by the angles its edges show.
    for (const double angle : edgeAngles(source, W, H, stride)) {
        if (out.size() >= kMaxDetections)
            return;
        goOn();
        readTurned(angle);
    }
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

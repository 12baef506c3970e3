// Barcodes found in the gray rendering of a page: each usable read becomes a
// PdfBarcode with its program type, the data the label editor expects and an
// oriented box in page points (quiet zones and text line included); the
// rectangles and the text line that drew it leave the page.

#include "pdfimport/BarcodeImage_p.h"
#include "pdfimport/BarcodeRecognition.h"
#include "pdfimport/MarvolectZXing.h"

#include "language/Translation.h"
#include "render/RetailCodes.h"
#include "render/ZintCompat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>

namespace marvolect {

namespace {

struct ScanFree
{
    void operator()(MvzxResult* result) const noexcept { MvzxFree(result); }
};

constexpr double kDegrees = 180 / std::numbers::pi;
// The second read of a symbol without a check character: from a finer
// rendering for modules of fewer pixels than this on the page (a narrow
// Code 39 module of 0.25 mm at 300 dpi has three), at least this many
// pixels a module, and at most this many pixels in all.
constexpr double kFineModulePixels = 3.5;
constexpr double kRereadModulePixels = 4;
constexpr double kMaxRereadPixels = 1.5e6;
// Modules drawn as vectors set a symbol's direction when there are this
// many pieces inside it, their edges nearly all at right angles to each
// other, turning the reader's direction by a few degrees at most.
constexpr int kMinVectorPieces = 4;
constexpr double kVectorCoherence = 0.95;
constexpr double kMaxVectorLean = 10;
// Pieces count as far beyond the reader's box as its direction a degree
// off puts the symbol's ends: this share of its length.
constexpr double kLeanReach = 0.02;
// Each finer rendering runs the page again: a page of many such symbols
// takes the page's own pixels for the rest.
constexpr int kMaxRegionRenders = 24;
// A stacked symbol is read again at this slant too.
constexpr double kStackedTilt = 15;
// The share of its cells a stacked symbol shows as zint lays it out.
constexpr double kShownLayout = 0.85;

// The program type a zint symbology renders as; 0 when there is none.
int programType(int symbology, bool gs1)
{
    switch (symbology) {
    case 1: return 38;
    case 3: return 8;
    case 7: return 7;
    case 8: return 6;
    case 10: return 2;
    case 15: return 1;
    case 16: return 17;
    case 18: return 5;
    case 20: return gs1 ? 17 : 21;
    case 25: return 18;
    case 29: return 33;
    case 30: return 34;
    case 31: return 35;
    case 34: return 3;
    case 37: return 4;
    case 40: return 19;
    case 47: return 39;
    case 51: return 40;
    case 55: return 28;
    case 57: return 42;
    case 58: return gs1 ? 32 : 26;
    case 71: return gs1 ? 31 : 25;
    case 80: return 37;
    case 81: return 36;
    case 84: return 29;
    case 92: return 30;
    case 97: return 27;
    case 115: return 41;
    case 116: return 43;
    default: return 0;
    }
}

bool acceptsGs1(int type)
{
    return type == 17 || (type >= 31 && type <= 37);
}

bool isRetail(int type)
{
    return (type >= 1 && type <= 4) || (type >= 9 && type <= 16);
}

// Modules of a retail symbol, for the text space below its bars.
int retailModules(int type)
{
    if (type == 2 || type == 11 || type == 12)
        return 67;
    if (type == 4 || type == 15 || type == 16)
        return 51;
    return 95;
}

bool hasAddOn(const MvzxBarcode& record)
{
    const size_t length = std::strlen(record.eanAddOn);
    return std::strcmp(record.symbologyIdentifier, "]E3") == 0 && (length == 2 || length == 5) &&
           std::all_of(record.eanAddOn, record.eanAddOn + length, [](char c) { return c >= '0' && c <= '9'; });
}

// The data the label editor expects for `type`; empty when the read is unusable.
QString barcodeData(int& type, const MvzxBarcode& record, const QString& text)
{
    const QString hri = QString::fromUtf8(record.hri);
    if (type >= 1 && type <= 4) {
        const int n = retailMainLength(type);
        const QString main = text.left(n);
        QString rest = text.mid(n).trimmed();
        if (rest.startsWith(QLatin1Char('+')))
            rest = rest.mid(1).trimmed();
        const QString addOn = QString::fromUtf8(record.eanAddOn);
        if ((!rest.isEmpty() && rest != addOn) || main.size() != n)
            return {};
        if (addOn.size() == 2)
            type = 2 * type + 7;
        else if (addOn.size() == 5)
            type = 2 * type + 8;
        else if (!addOn.isEmpty())
            return {};
        QString complete;
        if (!checkRetailCode(type, main, addOn, complete).isEmpty())
            return {};
        return complete;
    }
    if (type == 17 || type == 31 || type == 32 || type == 35 || type == 36)
        return hri.startsWith(QLatin1Char('(')) ? hri : QString();
    if (type == 33 || type == 34 || type == 37) {
        QString data = text;
        if (hri.size() == 18 && hri.startsWith(QLatin1String("(01)")))
            data = hri.mid(4);
        else if (text.size() == 16 && text.startsWith(QLatin1String("01")))
            data = text.mid(2);
        if (data.size() != 14 || !std::all_of(data.begin(), data.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            return {};
        // The GTIN's own check digit: the symbol's checksum alone lets reads
        // of text pass.
        int sum = 0;
        for (int i = 0; i < 13; ++i)
            sum += (data.at(i).unicode() - '0') * (i % 2 == 0 ? 3 : 1);
        if ((10 - sum % 10) % 10 != data.at(13).unicode() - '0')
            return {};
        return data.left(13);
    }
    return text;
}

// Linear symbologies that carry no check character: a read of them out of
// text or fine patterns has nothing of its own to fail on.
bool withoutCheck(int symbology)
{
    switch (symbology) {
    case 20: // Code 128
    case 16: // GS1-128
    case 25: // Code 93
    case 10: // EAN-8
    case 15: // EAN-13
    case 34: // UPC-A
    case 37: // UPC-E
    case 29: // DataBar
    case 30:
    case 31:
    case 80:
    case 81:
        return false;
    default:
        return true;
    }
}

// The box of `space` widened by `margin` on every side, on the page's axes.
QRectF boundsOf(const Space& space, double margin)
{
    const Vec o{space.x, space.y};
    const Vec u{space.ux, space.uy};
    const Vec v{space.vx, space.vy};
    double left = o.x, right = o.x, top = o.y, bottom = o.y;
    for (const Vec& c : {o - u * margin - v * margin, o + u * (space.width + margin) - v * margin,
                         o + u * (space.width + margin) + v * (space.height + margin),
                         o - u * margin + v * (space.height + margin)}) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// A second read of the symbol in its own frame: turned upright, resampled
// at another scale, with darker mid-tones and, for bars of a pixel or two
// whose spaces the darker tones would close, as they are. A symbol reads
// again with the same text, a read out of hatching, dot screens or text
// rarely does. Turned by `tilt` degrees from upright, the frame holds
// the whole symbol at a slant.
bool readsAgainAs(const PageImage& image, const Space& space, double margin, double step, const MvzxBarcode& record,
                  bool darker, double tilt = 0)
{
    const double t = tilt / kDegrees;
    const Vec along{space.ux, space.uy};
    const Vec across{space.vx, space.vy};
    const Vec u = along * std::cos(t) + across * std::sin(t);
    const Vec v = across * std::cos(t) - along * std::sin(t);
    const double W = space.width + 2 * margin, H = space.height + 2 * margin;
    const double turnedW = std::abs(std::cos(t)) * W + std::abs(std::sin(t)) * H;
    const double turnedH = std::abs(std::sin(t)) * W + std::abs(std::cos(t)) * H;
    const Vec centre = Vec{space.x, space.y} + along * (space.width / 2) + across * (space.height / 2);
    const Vec from = centre - u * (turnedW / 2) - v * (turnedH / 2);
    double width = turnedW / step, height = turnedH / step;
    if (!(width >= 8 && height >= 8))
        return false;
    // Bounded like the scan itself; the region is a symbol's, far smaller.
    if (width * height > kMaxRereadPixels) {
        const double coarser = std::sqrt(width * height / kMaxRereadPixels);
        step *= coarser;
        width /= coarser;
        height /= coarser;
    }
    const int w = int(width), h = int(height);
    std::vector<unsigned char> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const Vec row = from + v * ((y + 0.5) * step);
        for (int x = 0; x < w; ++x) {
            const double value = image.gray(row + u * ((x + 0.5) * step)) / 255;
            pixels[size_t(y) * size_t(w) + size_t(x)] =
                static_cast<unsigned char>(std::lround(255 * (darker ? value * value : value)));
        }
    }
    MvzxResult* raw = nullptr;
    const int status = MvzxScan(pixels.data(), w, h, w, MVZX_SCAN_LEVEL, &raw);
    const std::unique_ptr<MvzxResult, ScanFree> scan(raw);
    if (status != MVZX_OK || !scan)
        return false;
    for (int i = 0; i < MvzxCount(scan.get()); ++i) {
        MvzxBarcode again{};
        if (MvzxGet(scan.get(), i, &again) == 1 && again.symbology == record.symbology &&
            again.textLength == record.textLength && std::memcmp(again.text, record.text, size_t(record.textLength)) == 0)
            return true;
    }
    return false;
}

// Rendering the symbol's surroundings again, finer than the page, for the
// second read: fine bars and bars at a slant come out clean.
struct FinerRendering
{
    const PageRegionRenderer& render;
    int left = kMaxRegionRenders;
};

bool readsAgain(const PageImage& image, const Space& space, double margin, double module, bool stacked,
                const MvzxBarcode& record, const std::vector<PdfImageBox>& images, FinerRendering& finer)
{
    // The reader misses some stacked DataBar lying level that it reads at
    // a slant.
    const auto reads = [&](const PageImage& source, double pixelsPerPoint) {
        return readsAgainAs(source, space, margin, 1 / pixelsPerPoint, record, false) ||
               readsAgainAs(source, space, margin, 1 / pixelsPerPoint, record, true) ||
               (stacked && readsAgainAs(source, space, margin, 1 / pixelsPerPoint, record, false, kStackedTilt));
    };
    // The page's own pixels, a quarter finer, serve upright one-row symbols
    // of modules wide enough; others are rendered again.
    const double pagePixelsPerPoint = 1.25 / image.fine();
    const QRectF area = boundsOf(space, margin + 2 * image.coarse());
    const bool upright = std::abs(space.ux) < 1e-9 || std::abs(space.uy) < 1e-9;
    const bool fine = module > 0 && module / image.fine() < kFineModulePixels;
    if (finer.render && finer.left > 0 && (fine || !upright || stacked)) {
        double pixelsPerPoint = pagePixelsPerPoint;
        if (module > 0)
            pixelsPerPoint = std::max(pixelsPerPoint, kRereadModulePixels / module);
        const double pixels = area.width() * area.height() * pixelsPerPoint * pixelsPerPoint;
        if (pixels > kMaxRereadPixels)
            pixelsPerPoint *= std::sqrt(kMaxRereadPixels / pixels);
        --finer.left;
        const GrayImage region = finer.render(area, pixelsPerPoint);
        if (region.width > 0 && region.height > 0) {
            if (reads(PageImage(region, area), pixelsPerPoint))
                return true;
            // An image coarser than the page's pixels can come out worse
            // when rendered finer, its pixels' stairs sharper across turned
            // bars: there the page's own pixels are read too.
            const bool imageUnder = std::any_of(images.begin(), images.end(), [&](const PdfImageBox& box) {
                return area.intersects(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)));
            });
            if (!imageUnder)
                return false;
        }
    }
    return reads(image, pagePixelsPerPoint);
}

// The corners of a barcode found, in points.
Corners cornersOf(const PdfBarcode& found)
{
    const double a = found.angle / kDegrees;
    const Vec o{found.x, found.y};
    const Vec u{std::cos(a), std::sin(a)};
    const Vec v{-u.y, u.x};
    return {o, o + u * found.width, o + u * found.width + v * found.height, o + v * found.height};
}

// Whether the centre of a new symbol lies inside a barcode already found.
bool insideFound(Vec centre, const std::vector<PdfBarcode>& barcodes)
{
    for (const PdfBarcode& found : barcodes) {
        const double a = found.angle / kDegrees;
        const Vec d = centre - Vec{found.x, found.y};
        const double along = d.dot({std::cos(a), std::sin(a)});
        const double across = d.dot({-std::sin(a), std::cos(a)});
        if (along >= 0 && along <= found.width && across >= 0 && across <= found.height)
            return true;
    }
    return false;
}

// The add-on's digits, printed above its bars, go with the barcode.
void takeAddOnDigits(const PdfBarcode& barcode, const std::vector<PdfText>& texts, std::vector<bool>& taken,
                     const Space& space, const Encoded& layout)
{
    const QString addOn = barcode.text.right(retailAddOnLength(barcode.barcodeType));
    std::vector<std::pair<double, size_t>> pieces;
    const double angle = std::atan2(space.uy, space.ux) * kDegrees;
    for (size_t i = 0; i < texts.size(); ++i) {
        const PdfText& line = texts[i];
        if (taken[i] || std::abs(std::remainder(line.angle - angle, 360.0)) > 4 || !(line.fontSize > 0))
            continue;
        const Vec offset = Vec{line.x, line.y} - Vec{space.x, space.y};
        const double along = offset.dot({space.ux, space.uy});
        const double across = offset.dot({space.vx, space.vy});
        const double centre = along + line.width / 2;
        if (centre < layout.addOnFrom - layout.module || centre > layout.addOnTo + layout.module ||
            across < -line.fontSize - 2 || across > space.height / 2 || !addOn.contains(withoutSpaces(line.text)))
            continue;
        pieces.emplace_back(along, i);
    }
    std::sort(pieces.begin(), pieces.end());
    QString joined;
    for (const auto& piece : pieces)
        joined += withoutSpaces(texts[piece.second].text);
    if (joined != addOn)
        return;
    for (const auto& piece : pieces)
        taken[piece.second] = true;
}

// How many degrees the straight edges of the paths and rectangles drawn
// inside `space` (widened by `margin`) turn its reading direction `angle`:
// the symbol's modules drawn as vectors tell its direction exactly. 0 when
// there are too few or they point several ways.
double vectorLean(const PdfPage& page, const std::vector<bool>& rectTaken, const std::vector<bool>& outlineTaken,
                  const Space& space, double margin, double angle)
{
    PdfEdges sum;
    int pieces = 0;
    const double reach = margin + kLeanReach * std::max(space.width, space.height);
    for (size_t i = 0; i < page.leftOut.size(); ++i) {
        const PdfOutline& outline = page.leftOut[i];
        if (outlineTaken[i] || !(outline.edges.length > 0) ||
            !std::all_of(outline.hull.begin(), outline.hull.end(),
                         [&](const QPointF& point) { return insideBarcode(space, point, reach, 0); }))
            continue;
        sum.c4 += outline.edges.c4;
        sum.s4 += outline.edges.s4;
        sum.length += outline.edges.length;
        // One path drawing all the modules has edges enough.
        pieces += outline.edges.length >= 2 * (space.width + space.height) ? kMinVectorPieces : 1;
    }
    for (size_t i = 0; i < page.rects.size(); ++i) {
        const PdfRect& rect = page.rects[i];
        if (rectTaken[i] || !rect.filled || !insideBarcode(space, rect, margin, 0))
            continue;
        const double length = 2 * (rect.width + rect.height);
        sum.c4 += length;
        sum.length += length;
        ++pieces;
    }
    if (pieces < kMinVectorPieces || !(sum.length > 0) || std::hypot(sum.c4, sum.s4) < kVectorCoherence * sum.length)
        return 0;
    const double lean = std::remainder(std::atan2(sum.s4, sum.c4) / 4 * kDegrees - angle, 90.0);
    return std::abs(lean) <= kMaxVectorLean ? lean : 0;
}

} // namespace

void recognizeImageBarcodes(PdfPage& page, const GrayImage& gray, std::vector<PdfBarcode>& barcodes,
                            const PdfStop* stop, const PageRegionRenderer& renderRegion)
{
    FinerRendering finer{renderRegion};
    MvzxResult* raw = nullptr;
    const auto stopNow = [](void* context) -> int { return static_cast<const PdfStop*>(context)->now() ? 1 : 0; };
    const int status = MvzxScanUntil(gray.pixels.data(), gray.width, gray.height, gray.width, MVZX_SCAN_ROTATED,
                                     stop != nullptr ? +stopNow : nullptr,
                                     const_cast<void*>(static_cast<const void*>(stop)), &raw);
    const std::unique_ptr<MvzxResult, ScanFree> scan(raw);
    if (status == MVZX_STOPPED && stop != nullptr)
        stop->check();
    if (status != MVZX_OK || !scan)
        raise(tx("Die Barcodes auf der PDF-Seite konnten nicht geprüft werden."));

    std::vector<MvzxBarcode> records;
    for (int i = 0; i < MvzxCount(scan.get()); ++i) {
        MvzxBarcode record{};
        if (MvzxGet(scan.get(), i, &record) == 1)
            records.push_back(record);
    }
    std::stable_partition(records.begin(), records.end(), hasAddOn);

    const PageImage image(gray, page.width, page.height);
    const double m = image.fine();
    const double M = image.coarse();
    std::vector<bool> rectTaken(page.rects.size());
    std::vector<bool> textTaken(page.texts.size());
    std::vector<bool> imageTaken(page.images.size());
    std::vector<bool> outlineTaken(page.leftOut.size());

    // Where each read lies, in points.
    std::vector<Corners> readCorners;
    for (const MvzxBarcode& record : records) {
        readCorners.push_back({Vec{record.corners[0] * image.scaleX(), record.corners[1] * image.scaleY()},
                               Vec{record.corners[2] * image.scaleX(), record.corners[3] * image.scaleY()},
                               Vec{record.corners[4] * image.scaleX(), record.corners[5] * image.scaleY()},
                               Vec{record.corners[6] * image.scaleX(), record.corners[7] * image.scaleY()}});
    }

    for (size_t r = 0; r < records.size(); ++r) {
        const MvzxBarcode& record = records[r];
        if (stop != nullptr)
            stop->check();
        const bool linear = (record.flags & 8u) != 0;
        const Corners& p = readCorners[r];
        const Vec d = (p[1] - p[0]) + (p[2] - p[3]);
        if (d.length() == 0)
            continue;
        // The corners' box along a reading direction.
        const auto spaceAt = [&](double angle) {
            const Vec u{std::cos(angle / kDegrees), std::sin(angle / kDegrees)};
            const Vec v{-u.y, u.x};
            double minU = 0, maxU = 0, minV = 0, maxV = 0;
            for (const Vec& corner : {p[1], p[2], p[3]}) {
                minU = std::min(minU, (corner - p[0]).dot(u));
                maxU = std::max(maxU, (corner - p[0]).dot(u));
                minV = std::min(minV, (corner - p[0]).dot(v));
                maxV = std::max(maxV, (corner - p[0]).dot(v));
            }
            const Vec origin = p[0] + u * minU + v * minV;
            return Space{origin.x, origin.y, u.x, u.y, v.x, v.y, maxU - minU, maxV - minV};
        };
        double angle = std::atan2(d.y, d.x) * kDegrees;
        // A linear symbol reads along the reader's scan lines: its direction
        // is across its bars.
        if (linear)
            angle += barLean(image, spaceAt(angle));
        // A symbol that lies nearly level or upright is taken as lying so.
        const auto snapped = [](double a) {
            const double quarter = std::round(a / 90) * 90;
            return std::abs(a - quarter) < 0.6 ? quarter : a;
        };
        angle = snapped(angle);
        // The reader's box of a linear symbol may be a single scan line:
        // the bars say how far the symbol reaches across.
        const auto place = [&](double at) {
            Space placed = spaceAt(at);
            if (linear && placed.width >= 20 * m) {
                growToBars(image, placed);
                trimLightEnds(image, placed);
            }
            return placed;
        };
        const bool gs1 = (record.flags & 4u) != 0;
        if (record.textLength < 1 || record.textLength > 12000 ||
            std::memchr(record.text, '\0', size_t(record.textLength)) != nullptr || (record.flags & 3u) != 0)
            continue;
        const QByteArray contentType(record.contentType);
        if (contentType == "Binary" || contentType == "Mixed" || contentType == "UnknownECI")
            continue;
        const QString text = QString::fromUtf8(record.text, record.textLength);
        // A reader's guess at a character set shows as U+FFFD: that data
        // would change silently.
        if (text.contains(QChar::ReplacementCharacter))
            continue;

        // The reader reads stacked DataBar as its one-row kinds: the rows
        // right above and below a read go with it where they continue the
        // symbol (adjoining, as long, short of any other symbol read) and
        // the whole reads again as the same data; else it stays one row. A
        // read of stacked DataBar Expanded at a slant may span its rows
        // already: it is stacked where zint's rows of its data show.
        const bool dataBar = record.symbology == BARCODE_DBAR_OMN || record.symbology == BARCODE_DBAR_EXP;
        std::vector<Corners> others;
        if (dataBar) {
            for (size_t i = 0; i < records.size(); ++i) {
                if (i != r && (records[i].textLength != record.textLength ||
                               std::memcmp(records[i].text, record.text, size_t(record.textLength)) != 0))
                    others.push_back(readCorners[i]);
            }
            for (const PdfBarcode& found : barcodes)
                others.push_back(cornersOf(found));
        }
        enum class Rows { One, Grown, Spanned };
        const auto placeAs = [&](Rows rows, double at, Space& placed) {
            placed = place(at);
            return rows == Rows::One || stackedRows(image, placed, others, rows == Rows::Spanned);
        };
        std::vector<Rows> readings;
        Space grown;
        if (dataBar && placeAs(Rows::Grown, angle, grown))
            readings.push_back(Rows::Grown);
        readings.push_back(Rows::One);
        if (record.symbology == BARCODE_DBAR_EXP && readings.size() == 1)
            readings.push_back(Rows::Spanned);

        int symbology = 0, type = 0;
        bool stacked = false;
        Space space;
        QString data;
        std::optional<Encoded> layout;
        PdfBarcode barcode;
        bool accepted = false;
        const double readAngle = angle;
        for (const Rows rows : readings) {
            stacked = rows != Rows::One;
            symbology = !stacked ? record.symbology
                        : record.symbology == BARCODE_DBAR_OMN ? BARCODE_DBAR_OMNSTK
                                                               : BARCODE_DBAR_EXPSTK;
            angle = readAngle;
            if (rows == Rows::Grown)
                space = grown;
            else
                placeAs(rows, angle, space);
            // Modules drawn as vectors have the exact direction; rows of bars
            // too low to follow far have that of their edges.
            double lean = vectorLean(page, rectTaken, outlineTaken, space, 2 * M, angle);
            if (lean == 0 && stacked)
                lean = edgeLean(image, space);
            if (lean != 0) {
                const double better = snapped(angle + lean);
                Space again;
                if (placeAs(rows, better, again)) {
                    angle = better;
                    space = again;
                }
            }
            if (insideFound(Vec{space.x, space.y} + Vec{space.ux, space.uy} * (space.width / 2) +
                                Vec{space.vx, space.vy} * (space.height / 2),
                            barcodes))
                break;
            type = programType(symbology, gs1);
            if (type == 0 || (gs1 && !acceptsGs1(type)))
                continue;
            data = barcodeData(type, record, text);
            if (type <= 24 && std::any_of(data.begin(), data.end(), [](QChar c) { return c.unicode() > 0xFF; }))
                continue;
            barcode = PdfBarcode();
            barcode.text = data;
            barcode.barcodeType = type;
            if (data.isEmpty() || !(space.width > 0.5) || !(space.height > 0.5))
                continue;
            layout = encoded(symbology, barcode, space.width);
            if (!layout || (linear && phantom(image, space, *layout, type)))
                continue;
            // Stacked DataBar Expanded as zint lays its data out, at any
            // width, tells which way round it stands (the reader's corners
            // of stacked rows need not); a read that spans its rows must show
            // it so.
            if (symbology == BARCODE_DBAR_EXPSTK) {
                double shown = 0;
                bool turned = false;
                for (const ModuleGrid& grid : stackedLayouts(barcode)) {
                    for (const bool half : {false, true}) {
                        const double same = showsLayout(image, space, grid, half);
                        if (same > shown) {
                            shown = same;
                            turned = half;
                        }
                    }
                }
                if (rows == Rows::Spanned && shown < kShownLayout)
                    continue;
                if (shown >= kShownLayout && turned) {
                    const Vec far = Vec{space.x, space.y} + Vec{space.ux, space.uy} * space.width +
                                    Vec{space.vx, space.vy} * space.height;
                    space = Space{far.x, far.y, -space.ux, -space.uy, -space.vx, -space.vy, space.width, space.height};
                    angle = std::remainder(angle + 180, 360.0);
                }
            }
            // A stacked DataBar has no layout to hold against the page: it
            // must read again, as symbols without a check character must.
            if (linear && (withoutCheck(record.symbology) || stacked) &&
                !readsAgain(image, space, std::max(layout->left, layout->right) + 2 * M, layout->module, stacked,
                            record, page.images, finer))
                continue;
            accepted = true;
            break;
        }
        if (!accepted)
            continue;
        const Vec o{space.x, space.y};
        const Vec u{space.ux, space.uy};
        const Vec v{space.vx, space.vy};
        const double U = space.width;
        const double V = space.height;
        const double left = layout->left;
        const double right = layout->right;
        barcode.fontFamily = QStringLiteral("Arial");
        barcode.textSize = 8;
        barcode.order = INT_MAX;
        barcode.angle = angle;
        const Vec corner = o - u * left;
        barcode.x = corner.x;
        barcode.y = corner.y;
        barcode.width = left + U + right;
        barcode.height = V;

        // The pieces that drew the symbol: its bars (the add-on's too) with
        // the text space below them.
        const bool addOn = type >= 9 && type <= 16;
        Space drawn = space;
        if (addOn)
            drawn.width = layout->addOnTo;
        const double below = isRetail(type) ? std::max(6 * U / retailModules(type), 0.12 * V) : 0;
        // Guard bars may reach down beside the digits, as far as the text
        // line goes: thin bars that start among the others.
        const double guardBelow = std::max({below, 0.25 * V, 14 * layout->module});
        const auto guardBar = [&](const PdfRect& rect) {
            if (!isRetail(type) || !insideBarcode(drawn, rect, 2 * M, guardBelow))
                return false;
            const double across = std::abs(rect.width * u.x) + std::abs(rect.height * u.y);
            double top = V;
            for (const Vec& corner : {Vec{rect.x, rect.y}, Vec{rect.x + rect.width, rect.y},
                                      Vec{rect.x, rect.y + rect.height}, Vec{rect.x + rect.width, rect.y + rect.height}})
                top = std::min(top, (corner - o).dot(v));
            return across <= 1.5 * layout->module + 2 * M && top <= V / 2;
        };
        bool firstRect = true;
        for (size_t i = 0; i < page.rects.size(); ++i) {
            const PdfRect& rect = page.rects[i];
            // An opaque white rectangle within the symbol is its own white
            // area, which the barcode object paints itself.
            const bool white = rect.color == 0xFFFFFFFF;
            if (rectTaken[i] || !rect.filled || rect.strokeWidth > 0 ||
                !(white || rect.width * rect.height < 0.8 * U * V) ||
                !(insideBarcode(drawn, rect, 2 * M, below) || (!white && guardBar(rect))))
                continue;
            rectTaken[i] = true;
            barcode.order = std::min(barcode.order, rect.order);
            if (white)
                continue;
            if (firstRect)
                barcode.color = rect.color;
            firstRect = false;
        }
        // Paths and forms that were no rectangles: the barcode takes them over.
        for (size_t i = 0; i < page.leftOut.size(); ++i) {
            const PdfOutline& outline = page.leftOut[i];
            if (outlineTaken[i] || !std::all_of(outline.hull.begin(), outline.hull.end(), [&](const QPointF& point) {
                    return insideBarcode(drawn, point, 2 * M, below);
                }))
                continue;
            outlineTaken[i] = true;
            barcode.order = std::min(barcode.order, outline.order);
            --page.skipped;
        }

        bool captionFound = false;
        const std::vector<bool> textBefore = textTaken;
        const bool plainRetail = type >= 1 && type <= 4;
        // What the line below shows: an add-on's digits stand above its bars.
        const QString caption = addOn ? data.left(data.size() - retailAddOnLength(type)) : data;
        if (linear) {
            for (size_t i = 0; i < page.texts.size(); ++i) {
                const PdfText& line = page.texts[i];
                if (textTaken[i] || std::abs(std::remainder(line.angle - angle, 360.0)) > 4)
                    continue;
                const Vec offset = Vec{line.x, line.y} - o;
                const double along = offset.dot(u);
                const double across = offset.dot(v);
                const bool near = along >= -left - 2 && along + line.width <= U + right + 2 && across >= V - 2 &&
                                  ((line.fontSize > 0 && line.fontSize <= 12 && across <= V + 12) ||
                                   (line.fontSize > 12 && across <= V + line.fontSize));
                if (!near || ((plainRetail || addOn) ? withoutSpaces(line.text) : trimmedLow(line.text)) != caption)
                    continue;
                textTaken[i] = true;
                takeCaption(barcode, line, V);
                captionFound = true;
                break;
            }
        }
        // A single line that failed above stays apart; pieces make a caption.
        if (!captionFound)
            captionFound = takeSplitCaption(barcode, page.texts, textTaken, space, left + 2, right + 2, linear ? 2 : 1,
                                            caption);
        if (!captionFound && isRetail(type)) {
            // Without a text line the guard bars still reach below the
            // others: the box ends where the first of them does.
            const double X = layout->module;
            double reach = V;
            for (double t = V + m; t <= 1.5 * V; t += m) {
                bool dark = false;
                for (double along = -X; along <= 2 * X && !dark; along += m)
                    dark = image.dark(o + u * along + v * t);
                if (!dark)
                    break;
                reach = t + m / 2;
            }
            barcode.height = std::max(barcode.height, reach);
        }
        if (captionFound && isRetail(type)) {
            // The guard bars reach into the text line.
            barcode.height += 2 * U / retailModules(type);
            // The box ends below the text line, which may stand lower than
            // the guard bars (UPC-A's shorter bars leave room above it).
            for (size_t i = 0; i < page.texts.size(); ++i) {
                if (textTaken[i] && !textBefore[i])
                    barcode.height = std::max(barcode.height, (Vec{page.texts[i].x, page.texts[i].y} - o).dot(v) +
                                                                  page.texts[i].height + 0.85);
            }
            if (addOn)
                takeAddOnDigits(barcode, page.texts, textTaken, space, *layout);
        }

        // The image that drew the symbol is taken over as this barcode.
        const Vec box[4] = {o, o + u * U, o + u * U + v * V, o + v * V};
        double bl = box[0].x, br = bl, bt = box[0].y, bb = bt;
        for (const Vec& c : box) {
            bl = std::min(bl, c.x);
            br = std::max(br, c.x);
            bt = std::min(bt, c.y);
            bb = std::max(bb, c.y);
        }
        const double toleranceX = 0.08 * (br - bl) + 2 * M;
        const double toleranceY = 0.08 * (bb - bt) + 2 * M;
        for (size_t i = 0; i < page.images.size(); ++i) {
            const PdfImageBox& imageBox = page.images[i];
            const bool bounds = std::abs(imageBox.left - bl) <= toleranceX && std::abs(imageBox.right - br) <= toleranceX &&
                                std::abs(imageBox.top - bt) <= toleranceY && std::abs(imageBox.bottom - bb) <= toleranceY;
            if (imageTaken[i] || !(bounds || showsOnly(image, imageBox.corners, barcode, o + u * (U / 2) + v * (V / 2))))
                continue;
            imageTaken[i] = true;
            barcode.order = std::min(barcode.order, imageBox.order);
            --page.skipped;
            break;
        }
        barcodes.push_back(std::move(barcode));
    }
    removeMarked(page.rects, rectTaken);
    removeMarked(page.texts, textTaken);
    removeMarked(page.leftOut, outlineTaken);
}

} // namespace marvolect

// Barcodes found in the gray rendering of a page: each usable read becomes a
// PdfBarcode with its program type, the data the label editor expects and an
// oriented box in page points (quiet zones and text line included); the
// rectangles and the text line that drew it leave the page.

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

namespace marvolect {

namespace {

struct ScanFree
{
    void operator()(MvzxResult* result) const noexcept { MvzxFree(result); }
};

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

constexpr double kDegrees = 180 / std::numbers::pi;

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
        return data.left(13);
    }
    return text;
}

// Pixel darkness at a page point: 1 inside the image and below 128.
int dark(const GrayImage& image, Vec p, double sx, double sy)
{
    const double px = std::round(p.x / sx);
    const double py = std::round(p.y / sy);
    if (!(px >= 0 && py >= 0 && px < image.width && py < image.height))
        return 0;
    return image.pixels[size_t(py) * size_t(image.width) + size_t(px)] < 128 ? 1 : 0;
}

// Linear symbols are reported by their decoded scan lines: grows the box
// across the bars to where the bar pattern ends.
void growToBars(const GrayImage& image, double sx, double sy, double m, Space& space)
{
    const Vec o{space.x, space.y};
    const Vec u{space.ux, space.uy};
    const Vec v{space.vx, space.vy};
    const double U = space.width;
    const double V = space.height;
    const auto line = [&](double t, int* samples) {
        for (int k = 0; k < 72; ++k)
            samples[k] = dark(image, o + u * ((k + 0.5) * U / 72) + v * t, sx, sy);
    };
    int reference[72];
    line(V / 2, reference);
    const int darkCount = int(std::count(reference, reference + 72, 1));
    if (darkCount < 10 || darkCount > 62)
        return;
    const double reach = std::max(0.75 * U, V);
    const auto edge = [&](double direction) {
        double last = V / 2;
        int misses = 0;
        for (int j = 1; j * m <= reach && misses < 3; ++j) {
            const double t = V / 2 + direction * j * m;
            int samples[72];
            line(t, samples);
            int equal = 0;
            for (int k = 0; k < 72; ++k)
                equal += samples[k] == reference[k] ? 1 : 0;
            if (equal > 58) {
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
        const Vec origin = o + v * top;
        space.x = origin.x;
        space.y = origin.y;
        space.height = bottom - top;
    }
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

} // namespace

bool encodingMargins(int symbology, const PdfBarcode& barcode, double width, double& left, double& right)
{
    ZintSymbol symbol = createZintSymbol();
    if (!symbol)
        return false;
    const int type = barcode.barcodeType;
    QString data = barcode.text;
    if (type >= 9 && type <= 16) {
        QString main, addOn;
        splitRetailCode(type, data, main, addOn);
        data = main + QLatin1Char('+') + addOn;
        symbology = zintRetailSymbology(symbology, main.size());
    } else if (isRetail(type)) {
        symbology = zintRetailSymbology(symbology, data.size());
    } else if (type == 5 && !data.isEmpty()) {
        if (!QStringLiteral("ABCD").contains(data.front()))
            data.prepend(QLatin1Char('A'));
        if (!QStringLiteral("ABCD").contains(data.back()))
            data.append(QLatin1Char('B'));
    }
    symbol->symbology = type == 17 ? BARCODE_GS1_128 : symbology;
    if (type == 17 || type == 31 || type == 32 || type == 35 || type == 36)
        symbol->input_mode = GS1_MODE | GS1PARENS_MODE;
    else
        symbol->input_mode = type > 24 ? UNICODE_MODE : DATA_MODE;
    symbol->show_hrt = 0;
    if (type <= 24)
        symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray bytes = type <= 24 ? data.toLatin1() : data.toUtf8();
    const int status = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    if (status > 4 || symbol->vector == nullptr)
        return false;
    if (type > 24)
        return true;
    double lo = symbol->vector->width;
    double hi = 0;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect != nullptr; rect = rect->next) {
        lo = std::min(lo, double(rect->x));
        hi = std::max(hi, double(rect->x + rect->width));
    }
    if (lo >= hi)
        return false;
    left = lo * width / (hi - lo);
    right = (symbol->vector->width - hi) * width / (hi - lo);
    return true;
}

void recognizeImageBarcodes(PdfPage& page, const GrayImage& image, std::vector<PdfBarcode>& barcodes)
{
    MvzxResult* raw = nullptr;
    const int status = MvzxScan(image.pixels.data(), image.width, image.height, image.width, MVZX_SCAN_ROTATED, &raw);
    const std::unique_ptr<MvzxResult, ScanFree> scan(raw);
    if (status != MVZX_OK || !scan)
        raise(tx("Die Barcodes auf der PDF-Seite konnten nicht geprüft werden."));

    std::vector<MvzxBarcode> records;
    for (int i = 0; i < MvzxCount(scan.get()); ++i) {
        MvzxBarcode record{};
        if (MvzxGet(scan.get(), i, &record) == 1)
            records.push_back(record);
    }
    std::stable_partition(records.begin(), records.end(), hasAddOn);

    const double sx = page.width / image.width;
    const double sy = page.height / image.height;
    const double m = std::min(sx, sy);
    const double M = std::max(sx, sy);
    std::vector<bool> rectTaken(page.rects.size());
    std::vector<bool> textTaken(page.texts.size());
    std::vector<bool> imageTaken(page.images.size());

    for (const MvzxBarcode& record : records) {
        const bool linear = (record.flags & 8u) != 0;
        const Vec p0{record.corners[0] * sx, record.corners[1] * sy};
        const Vec p1{record.corners[2] * sx, record.corners[3] * sy};
        const Vec p2{record.corners[4] * sx, record.corners[5] * sy};
        const Vec p3{record.corners[6] * sx, record.corners[7] * sy};
        const Vec d = (p1 - p0) + (p2 - p3);
        if (d.length() == 0)
            continue;
        double angle = std::atan2(d.y, d.x) * kDegrees;
        const double quarter = std::round(angle / 90) * 90;
        if (std::abs(angle - quarter) < 0.6) {
            angle = quarter;
        } else if (linear) {
            const Vec s = (p3 - p0) + (p2 - p1);
            const double delta = std::remainder(std::atan2(-s.x, s.y) * kDegrees - angle, 360.0);
            if (s.length() >= 12 * m && std::abs(delta) <= 10)
                angle += delta;
        }
        const Vec u{std::cos(angle / kDegrees), std::sin(angle / kDegrees)};
        const Vec v{-u.y, u.x};
        double minU = 0, maxU = 0, minV = 0, maxV = 0;
        for (const Vec& p : {p1, p2, p3}) {
            minU = std::min(minU, (p - p0).dot(u));
            maxU = std::max(maxU, (p - p0).dot(u));
            minV = std::min(minV, (p - p0).dot(v));
            maxV = std::max(maxV, (p - p0).dot(v));
        }
        const Vec origin = p0 + u * minU + v * minV;
        Space space{origin.x, origin.y, u.x, u.y, v.x, v.y, maxU - minU, maxV - minV};
        if (linear && space.height >= 3 * m && space.width >= 20 * m)
            growToBars(image, sx, sy, m, space);
        const Vec o{space.x, space.y};
        const double U = space.width;
        const double V = space.height;
        if (insideFound(o + u * (U / 2) + v * (V / 2), barcodes))
            continue;

        const bool gs1 = (record.flags & 4u) != 0;
        int type = programType(record.symbology, gs1);
        if (type == 0 || record.textLength < 1 || record.textLength > 12000 ||
            std::memchr(record.text, '\0', size_t(record.textLength)) != nullptr || (gs1 && !acceptsGs1(type)))
            continue;
        const QByteArray contentType(record.contentType);
        if (contentType == "Binary" || contentType == "Mixed" || contentType == "UnknownECI")
            continue;
        const QString text = QString::fromUtf8(record.text, record.textLength);
        // A reader's guess at a character set shows as U+FFFD: that data
        // would change silently.
        if (text.contains(QChar::ReplacementCharacter))
            continue;
        const QString data = barcodeData(type, record, text);
        if (type <= 24 && std::any_of(data.begin(), data.end(), [](QChar c) { return c.unicode() > 0xFF; }))
            continue;

        PdfBarcode barcode;
        barcode.text = data;
        barcode.barcodeType = type;
        double left = 0, right = 0;
        if (data.isEmpty() || !(U > 0.5) || !(V > 0.5) || (record.flags & 3u) != 0 ||
            !encodingMargins(record.symbology, barcode, U, left, right))
            continue;
        barcode.fontFamily = QStringLiteral("Arial");
        barcode.textSize = 8;
        barcode.order = INT_MAX;
        barcode.angle = angle;
        const Vec corner = o - u * left;
        barcode.x = corner.x;
        barcode.y = corner.y;
        barcode.width = left + U + right;
        barcode.height = V;

        const double below = isRetail(type) ? std::max(6 * U / retailModules(type), 0.12 * V) : 0;
        bool firstRect = true;
        for (size_t i = 0; i < page.rects.size(); ++i) {
            const PdfRect& rect = page.rects[i];
            // An opaque white rectangle within the symbol is its own white
            // area, which the barcode object paints itself.
            const bool white = rect.color == 0xFFFFFFFF;
            if (rectTaken[i] || !rect.filled || rect.strokeWidth > 0 ||
                !(white || rect.width * rect.height < 0.8 * U * V) || !insideBarcode(space, rect, 2 * M, below))
                continue;
            rectTaken[i] = true;
            barcode.order = std::min(barcode.order, rect.order);
            if (white)
                continue;
            if (firstRect)
                barcode.color = rect.color;
            firstRect = false;
        }

        bool captionFound = false;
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
                const bool plainRetail = type >= 1 && type <= 4;
                if (!near || (plainRetail ? withoutSpaces(line.text) : trimmedLow(line.text)) != data)
                    continue;
                textTaken[i] = true;
                takeCaption(barcode, line, V);
                // The guard bars reach into the text line.
                if (plainRetail)
                    barcode.height += 2 * U / retailModules(type);
                captionFound = true;
                break;
            }
        }
        // A single line that failed above stays apart; pieces make a caption.
        if (!captionFound && takeSplitCaption(barcode, page.texts, textTaken, space, left + 2, right + 2, linear ? 2 : 1) &&
            type >= 1 && type <= 4)
            barcode.height += 2 * U / retailModules(type);

        // The image that drew the symbol is taken over as this barcode.
        const Vec corners[4] = {o, o + u * U, o + u * U + v * V, o + v * V};
        double bl = corners[0].x, br = bl, bt = corners[0].y, bb = bt;
        for (const Vec& c : corners) {
            bl = std::min(bl, c.x);
            br = std::max(br, c.x);
            bt = std::min(bt, c.y);
            bb = std::max(bb, c.y);
        }
        const double toleranceX = 0.08 * (br - bl) + 2 * M;
        const double toleranceY = 0.08 * (bb - bt) + 2 * M;
        for (size_t i = 0; i < page.images.size(); ++i) {
            const PdfImageBox& box = page.images[i];
            if (imageTaken[i] || std::abs(box.left - bl) > toleranceX || std::abs(box.right - br) > toleranceX ||
                std::abs(box.top - bt) > toleranceY || std::abs(box.bottom - bb) > toleranceY)
                continue;
            imageTaken[i] = true;
            barcode.order = std::min(barcode.order, box.order);
            --page.skipped;
            break;
        }
        barcodes.push_back(std::move(barcode));
    }
    removeMarked(page.rects, rectTaken);
    removeMarked(page.texts, textTaken);
}

} // namespace marvolect

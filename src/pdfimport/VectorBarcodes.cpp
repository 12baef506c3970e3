// Code 128 symbols that a PDF draws as rows of filled black rectangles,
// decoded from the exact geometry: code set C only (digit pairs), with the
// check character. Rotated symbols are left to the image recognition.

#include "pdfimport/BarcodeRecognition.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace marvolect {

const char* const kCode128Patterns[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};

namespace {

struct Bar
{
    // Position of the bar's rectangle in page.rects, used later to mark it taken and to read its
    // order.
    size_t index;
    double left;
    double top;
    double right;
    double bottom;
};

constexpr int kStartC = 105;
// Fewest bars a row or a run must hold to be tried as a symbol.
constexpr size_t kMinBars = 10;
// Above this many candidate bars the page is not searched at all.
constexpr size_t kMaxCandidates = 12000;

// Linear search of the table's entries 0 to highest; -1 when none matches.
int patternValue(std::string_view group, int highest)
{
    for (int value = 0; value <= highest; ++value) {
        if (group == kCode128Patterns[value])
            return value;
    }
    return -1;
}

// The widths of the symbol in modules, bar first; empty when one is no whole
// number of modules from 1 to 4.
std::string widths(const std::vector<Bar>& bars, size_t first, size_t last, double module)
{
    // Produces 2 * (last - first) + 1 digits: bar, space, bar, and so on.
    std::string digits;
    const auto add = [&](double width) {
        const double n = std::round(width / module);
        // Each width must be within 0.13 of a whole number of modules. E.g. with module 0.5, width
        // 1.02 gives 2.04 and so '2', while width 0.8 gives 1.6 and fails.
        if (n < 1 || n > 4 || std::abs(width / module - n) > 0.13)
            return false;
        digits += char('0' + int(n));
        return true;
    };
    if (!add(bars[first].right - bars[first].left))
        return {};
    for (size_t i = first + 1; i <= last; ++i) {
        if (!add(bars[i].left - bars[i - 1].right) || !add(bars[i].right - bars[i].left))
            return {};
    }
    return digits;
}

// The digits of a code set C symbol, or empty.
QString decode(const std::string& digits)
{
    const size_t stopLength = std::char_traits<char>::length(kCode128Stop);
    // The symbol needs a start group, at least one data group, the check group and the stop, with
    // whole six-digit groups between start and stop.
    if (digits.size() < 6 + 6 + 6 + stopLength || (digits.size() - 6 - stopLength) % 6 != 0)
        return {};
    if (digits.compare(0, 6, kCode128Patterns[kStartC]) != 0 ||
        digits.compare(digits.size() - stopLength, stopLength, kCode128Stop) != 0)
        return {};
    const size_t groups = (digits.size() - 6 - stopLength) / 6;
    QString text;
    int sum = kStartC;
    // Every group except the last is data, weighted by its position from 1; the last is the check.
    for (size_t g = 0; g + 1 < groups; ++g) {
        const int value = patternValue(std::string_view(digits).substr(6 + 6 * g, 6), 102);
        // Only the values 0 to 99 are read as digit pairs; 100 to 102 reject the symbol.
        if (value < 0 || value > 99)
            return {};
        sum += value * int(g + 1);
        // Each value gives two digits, so 5 becomes "05".
        text += QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    }
    const int check = patternValue(std::string_view(digits).substr(6 + 6 * (groups - 1), 6), 102);
    // E.g. a single data value 12: sum 105 + 12 = 117, 117 % 103 = 14, so the check group must be
    // table entry 14.
    if (check != sum % 103)
        return {};
    return text;
}

} // namespace

// Strips only code units up to 0x20 from both ends, so other Unicode whitespace stays; an empty or
// all-blank string gives an empty result.
QString trimmedLow(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Copies the caption's font and makes the barcode tall enough to hold the bars, the text and a
// fixed 0.85 gap.
void takeCaption(PdfBarcode& barcode, const PdfText& line, double barHeight)
{
    barcode.fontFamily = line.fontFamily;
    barcode.textSize = line.fontSize;
    barcode.bold = line.bold;
    barcode.italic = line.italic;
    barcode.showText = true;
    barcode.height = barHeight + line.fontSize + 0.85;
}

std::vector<PdfBarcode> recognizeVectorBarcodes(PdfPage& page)
{
    std::vector<Bar> candidates;
    for (size_t i = 0; i < page.rects.size(); ++i) {
        const PdfRect& rect = page.rects[i];
        // Candidate bars: filled opaque black, at least 6 tall, wider than 0.15 and narrower than
        // half their height.
        if (rect.filled && rect.color == 0xFF000000 && rect.height >= 6 && rect.width > 0.15 &&
            rect.width < rect.height / 2)
            candidates.push_back({i, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height});
    }
    std::vector<PdfBarcode> result;
    if (candidates.size() < kMinBars || candidates.size() > kMaxCandidates)
        return result;
    std::stable_sort(candidates.begin(), candidates.end(), [](const Bar& a, const Bar& b) {
        // Sorting by top, then bottom, puts bars of one row next to each other for the grouping
        // loop below.
        return a.top != b.top ? a.top < b.top : a.bottom < b.bottom;
    });

    std::vector<bool> rectTaken(page.rects.size());
    std::vector<bool> textTaken(page.texts.size());
    for (size_t start = 0; start < candidates.size();) {
        const Bar& first = candidates[start];
        size_t end = start + 1;
        // A row grows while tops and bottoms stay within 0.25 of its first bar, so bars of
        // different heights end up in separate rows.
        while (end < candidates.size() && candidates[end].top - first.top <= 0.25 &&
               std::abs(candidates[end].bottom - first.bottom) <= 0.25)
            ++end;
        std::vector<Bar> row(candidates.begin() + std::ptrdiff_t(start), candidates.begin() + std::ptrdiff_t(end));
        start = end;
        if (row.size() < kMinBars)
            continue;
        const double rowTop = row.front().top;
        const double rowBottom = row.front().bottom;
        std::stable_sort(row.begin(), row.end(), [](const Bar& a, const Bar& b) { return a.left < b.left; });

        // The module is the narrowest bar or gap above 0.15. Every candidate is wider than 0.15,
        // so it always ends finite.
        double module = HUGE_VAL;
        for (size_t i = 0; i < row.size(); ++i) {
            const double width = row[i].right - row[i].left;
            if (width > 0.15)
                module = std::min(module, width);
            if (i > 0 && row[i].left - row[i - 1].right > 0.15)
                module = std::min(module, row[i].left - row[i - 1].right);
        }

        for (size_t from = 0; from < row.size();) {
            size_t to = from;
            // A gap of 4.5 modules or more ends a run, so symbols side by side in one row are
            // decoded apart.
            while (to + 1 < row.size() && row[to + 1].left - row[to].right < 4.5 * module)
                ++to;
            const size_t first = from;
            const size_t count = to - from + 1;
            from = to + 1;
            // Counts of bars that can never fit the Code 128 layout are skipped before any
            // decoding. count is at least 10 here, so count - 4 cannot wrap.
            if (count < kMinBars || count > 154 || (count - 4) % 3 != 0)
                continue;
            const QString digits = decode(widths(row, first, to, module));
            if (digits.isEmpty())
                continue;

            PdfBarcode barcode;
            barcode.text = digits;
            barcode.barcodeType = 21;
            // Ten modules are added on each side of the bars.
            barcode.x = row[first].left - 10 * module;
            barcode.width = (row[to].right - row[first].left) + 20 * module;
            barcode.y = rowTop;
            barcode.height = rowBottom - rowTop;
            barcode.fontFamily = QStringLiteral("Arial");
            barcode.textSize = 8;
            barcode.order = page.rects[row[first].index].order;
            bool captionFound = false;
            for (size_t t = 0; t < page.texts.size(); ++t) {
                const PdfText& text = page.texts[t];
                // A caption is an unused text equal to the decoded digits, within 1 of the bars
                // horizontally, starting from 2 above to 12 below the bar bottom, with a positive
                // font size. The first match is used.
                if (textTaken[t] || trimmedLow(text.text) != digits || text.x < row[first].left - 1 ||
                    text.x + text.width > row[to].right + 1 || text.y < rowBottom - 2 || text.y > rowBottom + 12 ||
                    !(text.fontSize > 0))
                    continue;
                textTaken[t] = true;
                takeCaption(barcode, text, barcode.height);
                captionFound = true;
                break;
            }
            if (!captionFound) {
                // With no single matching text, the bars' own box with axes (1,0) and (0,1) goes
                // to takeSplitCaption.
                const Space bars{row[first].left, rowTop, 1, 0, 0, 1, row[to].right - row[first].left, barcode.height};
                takeSplitCaption(barcode, page.texts, textTaken, bars, 1, 1, 2);
            }
            for (size_t i = first; i <= to; ++i)
                rectTaken[row[i].index] = true;
            result.push_back(std::move(barcode));
        }
    }
    // Marked rects and texts are handed to removeMarked only when some symbol was found; otherwise
    // the page is left as it was.
    if (!result.empty()) {
        removeMarked(page.rects, rectTaken);
        removeMarked(page.texts, textTaken);
    }
    return result;
}

} // namespace marvolect

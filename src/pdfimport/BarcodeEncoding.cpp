// A recognised symbol encoded again with zint: its quiet zones, its module
// and its bars, scaled to the bars found on the page.

#include "pdfimport/BarcodeImage_p.h"
#include "pdfimport/BarcodeRecognition.h"

#include "render/RetailCodes.h"
#include "render/ZintCompat.h"

#include <algorithm>

namespace marvolect {

namespace {

// Stacked DataBar Expanded takes from one to this many segment pairs a row.
constexpr int kMaxStackedColumns = 11;

// zint's symbol of `barcode`'s data as `symbology` (with `columns` as its
// width option when not 0), laid out in vectors; null when zint refuses
// the data. `symbology` becomes the one zint drew.
ZintSymbol encodedSymbol(int& symbology, const PdfBarcode& barcode, int columns = 0)
{
    ZintSymbol symbol = createZintSymbol();
    if (!symbol)
        return {};
    const int type = barcode.barcodeType;
    QString data = barcode.text;
    const bool addOn = type >= 9 && type <= 16;
    if (addOn) {
        QString main, digits;
        splitRetailCode(type, data, main, digits);
        data = main + QLatin1Char('+') + digits;
        symbology = zintRetailSymbology(symbology, main.size());
    } else if (retailMainLength(type) > 0) {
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
    symbol->option_2 = columns;
    if (type <= 24)
        symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray bytes = type <= 24 ? data.toLatin1() : data.toUtf8();
    const int status = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    if (status > 4 || symbol->vector == nullptr)
        return {};
    return symbol;
}

} // namespace

std::optional<Encoded> encoded(int symbology, const PdfBarcode& barcode, double width)
{
    const ZintSymbol symbol = encodedSymbol(symbology, barcode);
    if (!symbol)
        return std::nullopt;
    const int type = barcode.barcodeType;
    const bool addOn = type >= 9 && type <= 16;
    // Two-dimensional symbols: that zint encodes the data is all.
    Encoded out;
    std::vector<std::pair<double, double>> bars;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect != nullptr; rect = rect->next)
        bars.emplace_back(rect->x, rect->x + rect->width);
    if (type > 24 && (symbol->rows != 1 || bars.empty()))
        return out;
    if (bars.empty() || symbol->width <= 0)
        return std::nullopt;
    std::sort(bars.begin(), bars.end());
    const double lo = bars.front().first;
    double hi = 0;
    for (const auto& bar : bars)
        hi = std::max(hi, bar.second);
    // The add-on stands after the widest gap.
    double mainHi = hi, addOnLo = hi;
    if (addOn) {
        double reach = bars.front().second, widest = 0;
        for (size_t i = 1; i < bars.size(); ++i) {
            if (bars[i].first - reach > widest) {
                widest = bars[i].first - reach;
                mainHi = reach;
                addOnLo = bars[i].first;
            }
            reach = std::max(reach, bars[i].second);
        }
    }
    if (lo >= mainHi)
        return std::nullopt;
    const double scale = width / (mainHi - lo);
    // Quiet zones as zint adds them to types up to 24; a one-row DataBar has
    // none, but light guard modules at its ends that belong to its width.
    const bool dataBarRow = symbology == BARCODE_DBAR_OMN || symbology == BARCODE_DBAR_LTD ||
                            symbology == BARCODE_DBAR_EXP;
    if (type <= 24 || dataBarRow) {
        out.left = lo * scale;
        out.right = (symbol->vector->width - mainHi) * scale;
    }
    out.module = (hi - lo) / symbol->width * scale;
    out.addOnFrom = (addOnLo - lo) * scale;
    out.addOnTo = (hi - lo) * scale;
    if (symbol->rows == 1) {
        for (const auto& [from, to] : bars) {
            if (to <= mainHi)
                out.bars.emplace_back((from - lo) * scale, (to - lo) * scale);
        }
    }
    return out;
}

std::vector<ModuleGrid> stackedLayouts(const PdfBarcode& barcode)
{
    std::vector<ModuleGrid> out;
    for (int columns = 1; columns <= kMaxStackedColumns; ++columns) {
        int symbology = BARCODE_DBAR_EXPSTK;
        const ZintSymbol symbol = encodedSymbol(symbology, barcode, columns);
        if (!symbol || symbol->width <= 0 || !(symbol->vector->width > 0 && symbol->vector->height > 0))
            continue;
        // Half a module a cell, across and along.
        const double unit = symbol->vector->width / symbol->width / 2;
        ModuleGrid grid;
        grid.width = int(std::lround(symbol->vector->width / unit));
        grid.height = int(std::lround(symbol->vector->height / unit));
        if (grid.width <= 0 || grid.height <= 0)
            continue;
        grid.dark.assign(size_t(grid.width) * size_t(grid.height), 0);
        for (const zint_vector_rect* rect = symbol->vector->rectangles; rect != nullptr; rect = rect->next) {
            const int x0 = std::clamp(int(std::lround(rect->x / unit)), 0, grid.width);
            const int x1 = std::clamp(int(std::lround((rect->x + rect->width) / unit)), 0, grid.width);
            const int y0 = std::clamp(int(std::lround(rect->y / unit)), 0, grid.height);
            const int y1 = std::clamp(int(std::lround((rect->y + rect->height) / unit)), 0, grid.height);
            for (int y = y0; y < y1; ++y)
                std::fill_n(grid.dark.begin() + std::ptrdiff_t(y) * grid.width + x0, x1 - x0, char(1));
        }
        // Fewer columns than the data has segments give the same rows again.
        if (std::none_of(out.begin(), out.end(), [&](const ModuleGrid& other) {
                return other.width == grid.width && other.height == grid.height && other.dark == grid.dark;
            }))
            out.push_back(std::move(grid));
    }
    return out;
}

bool encodingMargins(int symbology, const PdfBarcode& barcode, double width, double& left, double& right)
{
    const std::optional<Encoded> layout = encoded(symbology, barcode, width);
    if (!layout)
        return false;
    left = layout->left;
    right = layout->right;
    return true;
}

} // namespace marvolect

#pragma once
// The zint C interface as this program uses it: an owning handle for
// zint_symbol and the EAN symbologies, which zint only numbers separately
// from 2.16 on. Before that, EAN-13 and EAN-8 share BARCODE_EANX (data without
// check digit) and BARCODE_EANX_CHK (data with it), and the digit count decides
// between them; an 8-digit EAN-8 must never reach BARCODE_EANX, which would
// zero-pad it into an EAN-13.

#include <zint.h>

#include <QString>

#include <cstring>
#include <memory>

namespace marvolect {

#ifdef BARCODE_EAN13
inline constexpr int kZintEan13 = BARCODE_EAN13;
inline constexpr int kZintEan8 = BARCODE_EAN8;
inline constexpr int kZintEan2AddOn = BARCODE_EAN_2ADDON;
inline constexpr int kZintEan5AddOn = BARCODE_EAN_5ADDON;
#else
inline constexpr int kZintEan13 = 15;
inline constexpr int kZintEan8 = 10;
inline constexpr int kZintEan2AddOn = 11;
inline constexpr int kZintEan5AddOn = 12;
#endif

// The symbology zint is given for a table symbology and a validated retail
// main number of mainDigits digits (the check digit counted when present).
inline int zintRetailSymbology(int symbology, qsizetype mainDigits)
{
#ifdef BARCODE_EAN13
    Q_UNUSED(mainDigits);
    return symbology;
#else
    if (symbology == kZintEan13)
        return mainDigits == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
    if (symbology == kZintEan8)
        return mainDigits == 8 ? BARCODE_EANX_CHK : BARCODE_EANX;
    return symbology;
#endif
}

struct ZintSymbolDeleter
{
    void operator()(zint_symbol* symbol) const noexcept { ZBarcode_Delete(symbol); }
};

// Deleted on every path out of the function that created it.
using ZintSymbol = std::unique_ptr<zint_symbol, ZintSymbolDeleter>;

inline ZintSymbol createZintSymbol()
{
    return ZintSymbol(ZBarcode_Create());
}

// zint's error text, read up to its NUL inside the field (whose size differs
// between zint releases).
inline QString zintErrorText(const zint_symbol& symbol)
{
    const char* text = symbol.errtxt;
    return QString::fromUtf8(text, qsizetype(strnlen(text, sizeof(symbol.errtxt))));
}

// The human-readable text zint produced (UTF-8), bounded by its field.
inline QString zintReadableText(const zint_symbol& symbol)
{
    const auto* text = reinterpret_cast<const char*>(symbol.text);
    qsizetype length = symbol.text_length;
    if (length < 0 || length > qsizetype(sizeof(symbol.text)))
        length = qsizetype(strnlen(text, sizeof(symbol.text)));
    return QString::fromUtf8(text, length);
}

} // namespace marvolect

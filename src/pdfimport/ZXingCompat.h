#pragma once
// Where zxing-cpp 2.3 differs from what the scan engine needs: formats are
// mapped by identity (its display names are its own, "Code128"), it has no
// extra() values (an EAN/UPC add-on comes appended to the text) and no
// BarcodeFormats::normalize.

#include "render/ZintCompat.h"

#include <ZXing/ReadBarcode.h>

#include <string>

namespace marvolect::zxingcompat {

using ZXing::BarcodeFormat;

// The zint symbology of a read; 0 when zint has none for it.
inline int zintSymbology(BarcodeFormat format, const std::string& identifier, bool gs1)
{
    switch (format) {
    case BarcodeFormat::Aztec: return BARCODE_AZTEC;
    case BarcodeFormat::Codabar: return BARCODE_CODABAR;
    case BarcodeFormat::Code39:
        // Full ASCII reads carry the modifiers 4, 5 and 7.
        return identifier == "]A4" || identifier == "]A5" || identifier == "]A7" ? BARCODE_EXCODE39 : BARCODE_CODE39;
    case BarcodeFormat::Code93: return BARCODE_CODE93;
    case BarcodeFormat::Code128: return gs1 ? BARCODE_GS1_128 : BARCODE_CODE128;
    case BarcodeFormat::DataBar: return BARCODE_DBAR_OMN;
    case BarcodeFormat::DataBarExpanded: return BARCODE_DBAR_EXP;
    case BarcodeFormat::DataBarLimited: return BARCODE_DBAR_LTD;
    case BarcodeFormat::DataMatrix: return BARCODE_DATAMATRIX;
    case BarcodeFormat::EAN8: return kZintEan8;
    case BarcodeFormat::EAN13: return kZintEan13;
    case BarcodeFormat::ITF: return BARCODE_C25INTER;
    case BarcodeFormat::MaxiCode: return BARCODE_MAXICODE;
    case BarcodeFormat::PDF417: return BARCODE_PDF417;
    case BarcodeFormat::QRCode: return BARCODE_QRCODE;
    case BarcodeFormat::UPCA: return BARCODE_UPCA;
    case BarcodeFormat::UPCE: return BARCODE_UPCE;
    case BarcodeFormat::MicroQRCode: return BARCODE_MICROQR;
    case BarcodeFormat::RMQRCode: return BARCODE_RMQR;
    case BarcodeFormat::DXFilmEdge: return BARCODE_DXFILMEDGE;
    default: return 0;
    }
}

inline std::string formatName(BarcodeFormat format)
{
    return ZXing::ToString(format);
}

inline bool isLinear(BarcodeFormat format)
{
    return ZXing::BarcodeFormats(BarcodeFormat::LinearCodes).testFlag(format);
}

// The rotation pass: linear symbols and PDF417 (2.3 reads no MicroPDF417).
inline ZXing::BarcodeFormats rotationFormats()
{
    return ZXing::BarcodeFormats(BarcodeFormat::LinearCodes) | BarcodeFormat::PDF417;
}

// An EAN/UPC read with its add-on comes as "main addon": the add-on goes to
// `addOn`, `text` keeps the main number, and the identifier becomes ]E3
// (EAN-8 reads keep their ]E4 with an add-on too).
inline void splitAddOn(BarcodeFormat format, std::string& text, std::string& addOn, std::string& identifier)
{
    if (format != BarcodeFormat::EAN13 && format != BarcodeFormat::EAN8 && format != BarcodeFormat::UPCA &&
        format != BarcodeFormat::UPCE)
        return;
    const std::size_t space = text.find(' ');
    if (space == std::string::npos)
        return;
    addOn = text.substr(space + 1);
    text.resize(space);
    identifier = "]E3";
}

} // namespace marvolect::zxingcompat

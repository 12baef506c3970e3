// Retail codes: the EAN/UPC rules shared by the barcode encoding, the input
// normalisation and the barcode recognition of the PDF import.

#include "render/RetailCodes.h"

#include "language/Translation.h"
#include "render/ZintCompat.h"

namespace marvolect {

namespace {

// The symbology whose check digit rules a type follows.
int retailCheckSymbology(int type)
{
    // Types 1 to 4 and their add-on variants 9 to 16 map in pairs onto their check-digit symbology
    // (9 and 10 follow 1, 11 and 12 follow 2, and so on); any other type gives 0.
    switch (type) {
    case 1: case 9: case 10: return kZintEan13;
    case 2: case 11: case 12: return kZintEan8;
    case 3: case 13: case 14: return BARCODE_UPCA;
    case 4: case 15: case 16: return BARCODE_UPCE;
    default: return 0;
    }
}

// Only "0" to "9": other Unicode digits (full-width, Arabic-Indic) count as letters.
bool asciiDigitsOnly(const QString& text)
{
    // Compares single UTF-16 units, so anything outside '0' to '9' fails, surrogate halves
    // included; an empty string passes.
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool isUpcEType(int type)
{
    return type == 4 || type == 15 || type == 16;
}

} // namespace

// The main number's full length, check digit included; 0 marks a type without a fixed EAN or UPC
// length.
int retailMainLength(int type)
{
    switch (type) {
    case 1: case 9: case 10: return 13;
    case 3: case 13: case 14: return 12;
    case 2: case 11: case 12:
    case 4: case 15: case 16: return 8;
    default: return 0;
    }
}

int retailAddOnLength(int type)
{
    // Odd types 9 to 15 take a 2-digit add-on and even types 10 to 16 a 5-digit one: type 9 gives
    // 2, type 10 gives 5.
    if (type < 9 || type > 16)
        return 0;
    return type % 2 ? 2 : 5;
}

void splitRetailCode(int type, const QString& data, QString& main, QString& addOn)
{
    const int mainLength = retailMainLength(type);
    const int addOnLength = retailAddOnLength(type);
    if (mainLength == 0 || addOnLength == 0) {
        main = data;
        addOn.clear();
        return;
    }
    // A plus sign splits the data there, whatever the lengths of the two parts.
    const qsizetype plus = data.indexOf(u'+');
    if (plus >= 0) {
        main = data.left(plus);
        addOn = data.mid(plus + 1);
        return;
    }
    // Without a plus sign the length tells whether the check digit was entered.
    const qsizetype take = data.size() == mainLength - 1 + addOnLength ? mainLength - 1 : mainLength;
    // Type 10 (13 plus 5): 17 characters are read as 12 digits without a check digit plus 5 add-on
    // digits; any other length takes 13, and the rest becomes the add-on.
    main = data.left(take);
    addOn = data.mid(take);
}

QString retailDataError(int type, const QString& main, const QString& addOn)
{
    const int mainLength = retailMainLength(type);
    if (mainLength == 0)
        return tx("Dieser Barcodetyp hat keine feste EAN- oder UPC-Länge.");
    // The length is checked first, so the message can name both accepted lengths.
    if (main.size() != mainLength - 1 && main.size() != mainLength) {
        return tx("Bitte %1 Ziffern ohne Prüfziffer oder %2 Ziffern mit Prüfziffer eingeben.")
            .arg(mainLength - 1)
            .arg(mainLength);
    }
    if (!asciiDigitsOnly(main))
        return tx("Der Barcode darf nur die Ziffern 0 bis 9 enthalten.");
    const int addOnLength = retailAddOnLength(type);
    if (addOn.size() != addOnLength)
        return tx("Die Zusatzdaten müssen genau %1 Ziffern enthalten.").arg(addOnLength);
    if (!asciiDigitsOnly(addOn))
        return tx("Die Zusatzdaten dürfen nur die Ziffern 0 bis 9 enthalten.");
    if (isUpcEType(type) && !main.startsWith(u'0') && !main.startsWith(u'1'))
        return tx("Die erste UPC-E-Ziffer muss 0 oder 1 sein.");
    return {};
}

// Returns an empty string on success, with `complete` holding the main number, its check digit and
// the add-on.
QString checkRetailCode(int type, const QString& main, const QString& addOn, QString& complete)
{
    QString error = retailDataError(type, main, addOn);
    if (!error.isEmpty())
        return error;
    // Only the main number is encoded, to compute or verify its check digit.
    ZintSymbol symbol = createZintSymbol();
    if (!symbol)
        return tx("Die Prüfziffer konnte nicht berechnet werden.");
    const int mainLength = retailMainLength(type);
    symbol->symbology = zintRetailSymbology(retailCheckSymbology(type), main.size());
    const QByteArray data = main.toLatin1();
    const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                       int(data.size()));
    if (result == ZINT_ERROR_INVALID_CHECK)
        return tx("Die eingegebene Prüfziffer ist falsch.");
    const QString readable = zintReadableText(*symbol);
    // The readable text must hold the whole main number, so that its last position is the check
    // digit.
    if (result != 0 || readable.size() != mainLength)
        return tx("Die Hauptnummer ist für diesen Barcodetyp ungültig.");
    complete = main;
    // A 12-digit EAN-13 main gets the 13th readable character appended.
    if (main.size() < mainLength)
        complete += readable.at(mainLength - 1);
    complete += addOn;
    return {};
}

} // namespace marvolect

// Barcode types and their zint configuration.

#include "render/BarcodeTypes.h"

#include "language/Translation.h"
#include "render/RetailCodes.h"
#include "render/ZintCompat.h"

#include <array>

namespace marvolect {

namespace {

// One row of kTypes: the zint symbology to encode with and the dialog name. The row's position
// gives the program type.
struct TypeEntry
{
    // 0 marks the unassigned slot, and barcodeSymbology returns it as "no symbology".
    int symbology;
    // nullptr only for type 20, which makes barcodeTypeName return an empty string.
    const char* name;
};

// Indexed by type - 1; type 20 is unassigned.
constexpr std::array<TypeEntry, 43> kTypes = {{
    {kZintEan13, "EAN-13"},
    {kZintEan8, "EAN-8"},
    {BARCODE_UPCA, "UPC-A"},
    {BARCODE_UPCE, "UPC-E"},
    {BARCODE_CODABAR, "Codabar"},
    {BARCODE_CODE39, "Code 39"},
    {BARCODE_C25IND, "2 aus 5 Industrie"},
    {BARCODE_C25INTER, "2 aus 5 Interleaved"},
    {kZintEan13, "EAN-13 mit 2-stelligem Zusatz"},
    {kZintEan13, "EAN-13 mit 5-stelligem Zusatz"},
    {kZintEan8, "EAN-8 mit 2-stelligem Zusatz"},
    {kZintEan8, "EAN-8 mit 5-stelligem Zusatz"},
    {BARCODE_UPCA, "UPC-A mit 2-stelligem Zusatz"},
    {BARCODE_UPCA, "UPC-A mit 5-stelligem Zusatz"},
    {BARCODE_UPCE, "UPC-E mit 2-stelligem Zusatz"},
    {BARCODE_UPCE, "UPC-E mit 5-stelligem Zusatz"},
    {BARCODE_GS1_128, "GS1-128"},
    {BARCODE_CODE93, "Code 93"},
    {BARCODE_POSTNET, "POSTNET"},
    {0, nullptr},
    {BARCODE_CODE128, "Code 128"},
    {BARCODE_CODE128, "Code 128 A"},
    {BARCODE_CODE128, "Code 128 B"},
    {BARCODE_CODE128, "Code 128 C"},
    {BARCODE_DATAMATRIX, "Data Matrix"},
    {BARCODE_QRCODE, "QR-Code"},
    {BARCODE_MICROQR, "Micro QR"},
    {BARCODE_PDF417, "PDF417"},
    {BARCODE_MICROPDF417, "Micro PDF417"},
    {BARCODE_AZTEC, "Aztec"},
    {BARCODE_DATAMATRIX, "GS1 DataMatrix"},
    {BARCODE_QRCODE, "GS1 QR-Code"},
    {BARCODE_DBAR_OMN, "GS1 DataBar Omnidirectional"},
    {BARCODE_DBAR_LTD, "GS1 DataBar Limited"},
    {BARCODE_DBAR_EXP, "GS1 DataBar Expanded"},
    {BARCODE_DBAR_EXPSTK, "GS1 DataBar Expanded Stacked"},
    {BARCODE_DBAR_OMNSTK, "GS1 DataBar Stacked Omni"},
    {BARCODE_CODE11, "Code 11"},
    {BARCODE_MSI_PLESSEY, "MSI Plessey"},
    {BARCODE_PHARMA, "Pharmacode"},
    {BARCODE_DOTCODE, "DotCode"},
    {BARCODE_MAXICODE, "MaxiCode"},
    {BARCODE_HANXIN, "Han Xin"},
}};

// ECI 26 selects UTF-8. Types 25 and 26 fall back to it when the object gives no ECI of its own.
constexpr int kUtf8Eci = 26;

// The field separators of stored GS1 data.
bool isGs1Separator(QChar c)
{
    const char16_t u = c.unicode();
    // Exactly these five code units count as separators; every other character is treated as data.
    return u == 0x1D || u == 0xD2 || u == 0xE6 || u == 0xFFD2 || u == 0xFFE6;
}

// Codabar start/stop letter of a byte; 0 when it names none.
char codabarGuard(char c)
{
    // Upper and lower case letters and the alternative letters in each group collapse onto one of
    // the guards A to D.
    switch (c) {
    case 'A': case 'a': case 'T': case 't': return 'A';
    case 'B': case 'b': case 'N': case 'n': return 'B';
    case 'C': case 'c': case '*': return 'C';
    case 'D': case 'd': case 'E': case 'e': return 'D';
    default: return 0;
    }
}

// Makes sure the data starts and ends with a guard letter, adding A in front or B behind where one
// is missing. For example, "123" gives "A123B", "a45d" gives "A45D" and an empty input gives "AB".
QByteArray codabarData(const QByteArray& input)
{
    QByteArray data = input;
    const char start = data.isEmpty() ? 0 : codabarGuard(data.front());
    if (start)
        data[0] = start;
    else
        data.prepend('A');
    // This tests the input's size, not data's. A one-character input such as "c" becomes "CB", so
    // its single byte is never taken as both start and stop.
    if (input.size() >= 2) {
        const char stop = codabarGuard(data.back());
        if (stop)
            data.back() = stop;
        else
            data.append('B');
    } else {
        data.append('B');
    }
    return data;
}

// Stored GS1-128 data: separators become FNC1, leading, repeated and
// trailing ones fall away.
bool storedGs1Data(const QString& text, QByteArray& data, QString& readableText, QString& error)
{
    QByteArray collected;
    // A separator only sets pending, and FNC1 is written when the next data character arrives. For
    // example, GS "01" GS GS "10" GS collects "01", byte 29, "10".
    bool pending = false;
    for (QChar c : text) {
        if (isGs1Separator(c)) {
            if (!collected.isEmpty())
                pending = true;
            continue;
        }
        const char16_t u = c.unicode();
        // Only printable ASCII other than parentheses is accepted, and any other character fails
        // the whole text.
        if (u < 32 || u > 126 || u == u'(' || u == u')') {
            error = tx("Ungültiges Zeichen in gespeicherten GS1-128-Daten.");
            return false;
        }
        if (pending) {
            collected.append(char(29));
            pending = false;
        }
        collected.append(char(u));
        readableText.append(c);
    }
    // The leading \^1 puts an FNC1 first. With separatorAsFnc1 set, each collected byte 29 becomes
    // \^1 as well.
    data = QByteArrayLiteral("\\^1") + escapeCode128(collected, true);
    return true;
}

bool forcedCode128Data(int type, const QByteArray& input, QByteArray& data, QString& error)
{
    // Types 22, 23 and 24 select the sets A, B and C.
    const char set = char('A' + (type - 22));
    bool fits = true;
    for (char c : input) {
        const auto b = static_cast<unsigned char>(c);
        // Set A takes bytes 0 to 95, set B takes 32 to 127 and set C takes only digits.
        if ((set == 'A' && b > 95) || (set == 'B' && (b < 32 || b > 127)) || (set == 'C' && (b < '0' || b > '9'))) {
            fits = false;
            break;
        }
    }
    // Set C packs two digits per codeword, so "12345" is rejected while "1234" fits.
    if (set == 'C' && input.size() % 2)
        fits = false;
    if (!fits) {
        error = tx("Die Daten passen nicht zum Code-128-Zeichensatz %1.").arg(QLatin1Char(set));
        return false;
    }
    // \^ followed by the set letter forces that set. The data is escaped without FNC1 conversion,
    // so a byte 29 stays a plain byte.
    data = QByteArrayLiteral("\\^") + set + escapeCode128(input, false);
    return true;
}

int cappedEcc(int ecc)
{
    // Every caller passes only positive levels, so the result lies in 1 to 4.
    return qMin(ecc, 4);
}

// Options depend on the program type, not on the symbology, so they still apply after
// configureBarcode has changed the symbology. A zero ecc or eci leaves zint's value unless a
// default is written here.
void setSymbologyOptions(zint_symbol& symbol, const EtkObject& object)
{
    const int ecc = object.ecc;
    const int eci = object.eci;
    switch (object.barcodeType) {
    case 6:
        if (object.mod43)
            symbol.option_2 = 1;
        break;
    case 25:
        symbol.eci = eci > 0 ? eci : kUtf8Eci;
        symbol.option_3 = DM_SQUARE;
        break;
    case 26:
        if (ecc > 0)
            symbol.option_1 = cappedEcc(ecc);
        symbol.eci = eci > 0 ? eci : kUtf8Eci;
        break;
    case 27:
        // With no level given, 3 is used. DATA_MODE replaces the UNICODE_MODE set earlier.
        symbol.option_1 = ecc > 0 ? cappedEcc(ecc) : 3;
        symbol.input_mode = DATA_MODE;
        break;
    case 28:
        // Levels shift down by one and stop at 8: ecc 1 gives 0, ecc 12 gives 8, and no level
        // gives 3.
        symbol.option_1 = ecc > 0 ? qMin(ecc - 1, 8) : 3;
        if (eci > 0)
            symbol.eci = eci;
        break;
    case 30:
        symbol.option_1 = ecc > 0 ? cappedEcc(ecc) : 2;
        if (eci > 0)
            symbol.eci = eci;
        break;
    case 31:
        symbol.option_3 = DM_SQUARE;
        break;
    case 32:
        if (ecc > 0)
            symbol.option_1 = cappedEcc(ecc);
        break;
    case 35:
    case 36:
        // Types 35 and 36 take their data in bracketed GS1 form, just as bracketed text of types
        // 17, 31 and 32 does.
        symbol.input_mode = GS1_MODE | GS1PARENS_MODE;
        break;
    case 41:
    case 42:
        if (eci > 0)
            symbol.eci = eci;
        break;
    case 43:
        if (ecc > 0)
            symbol.option_1 = cappedEcc(ecc);
        if (eci > 0)
            symbol.eci = eci;
        break;
    default:
        break;
    }
}

} // namespace

int barcodeSymbology(int type)
{
    // The range check keeps the lookup inside the 43 rows.
    if (type < 1 || type > int(kTypes.size()))
        return 0;
    return kTypes[size_t(type - 1)].symbology;
}

QString barcodeTypeName(int type)
{
    if (type < 1 || type > int(kTypes.size()) || !kTypes[size_t(type - 1)].name)
        return {};
    return QString::fromUtf8(kTypes[size_t(type - 1)].name);
}

bool isRetailBarcodeType(int type)
{
    // A type counts as retail exactly when retailMainLength gives it a positive main length.
    return retailMainLength(type) > 0;
}

bool isEanBarcodeType(int type)
{
    const int symbology = barcodeSymbology(type);
    // Types 9 to 12 match as well, because they share the EAN-13 and EAN-8 symbologies.
    return symbology != 0 && (symbology == kZintEan13 || symbology == kZintEan8);
}

bool isTwoDimensionalBarcodeType(int type)
{
    return (type >= 25 && type <= 32) || type == 36 || type == 37 || (type >= 41 && type <= 43);
}

bool isGs1BarcodeType(int type)
{
    return type == 17 || type == 31 || type == 32;
}

void setUpBarcodeSymbol(zint_symbol& symbol, const EtkObject& object, bool full)
{
    const int type = object.barcodeType;
    symbol.symbology = barcodeSymbology(type);
    symbol.input_mode = UNICODE_MODE;
    // Without full, only the symbology and the input mode are set.
    if (!full)
        return;
    // Linear types get quiet zones; 2D types get none.
    symbol.output_options = isTwoDimensionalBarcodeType(type) ? 0 : BARCODE_QUIET_ZONES;
    // Types 7 and 8 draw a bearer as a box of border width 5.
    if ((type == 7 || type == 8) && object.bearer) {
        symbol.border_width = 5;
        symbol.output_options |= BARCODE_BOX;
    }
    // zint prints its own text only for EAN types with a display setting other than 0. Other
    // captions come from readableText.
    symbol.show_hrt = isEanBarcodeType(type) && object.barcodeDisplay != 0 ? 1 : 0;
}

QByteArray configureBarcode(zint_symbol& symbol, const EtkObject& object, QString& readableText,
                            QString& error)
{
    const int type = object.barcodeType;
    const QString& text = object.text;
    QByteArray data = text.toUtf8();

    // Retail types are checked and split into a main part and an add-on before encoding. An error
    // from retailDataError returns empty data.
    if (isRetailBarcodeType(type)) {
        QString main, addOn;
        splitRetailCode(type, text, main, addOn);
        error = retailDataError(type, main, addOn);
        if (!error.isEmpty())
            return {};
        data = main.toLatin1();
        if (!addOn.isEmpty())
            data += '+' + addOn.toLatin1();
        // The symbology is chosen again from the main part's length.
        symbol.symbology = zintRetailSymbology(symbol.symbology, main.size());
    } else if (type == 5) {
        data = codabarData(data);
        readableText = text;
    } else if (type == 8) {
        // The number of bytes must be even: "1234" passes and "123" fails.
        if (data.size() % 2) {
            error = tx("2 aus 5 Interleaved benötigt eine gerade Anzahl von Ziffern.");
            return {};
        }
    } else if (isGs1BarcodeType(type)) {
        const bool bracketed = text.startsWith(u'(');
        // Types 31 and 32 demand bracketed data. Type 17 falls back to the stored form with
        // separators.
        if (type != 17 && !bracketed) {
            error = tx("GS1-Daten benötigen Datenbezeichner in Klammern.");
            return {};
        }
        if (bracketed) {
            QString plain;
            plain.reserve(text.size());
            for (QChar c : text) {
                if (!isGs1Separator(c))
                    plain.append(c);
            }
            readableText = plain;
            data = plain.toUtf8();
            symbol.input_mode = GS1_MODE | GS1PARENS_MODE;
        } else {
            if (!storedGs1Data(text, data, readableText, error))
                return {};
            // Stored GS1 data is encoded as plain Code 128 with escapes, and the FNC1 written
            // first carries the GS1 meaning.
            symbol.symbology = BARCODE_CODE128;
            symbol.input_mode = EXTRA_ESCAPE_MODE;
        }
    } else if (type == 19) {
        // For example, "12345-6789" becomes "123456789", and the caption shows the same digits.
        data.replace("-", "");
        readableText = QString::fromLatin1(data);
    } else if (type >= 22 && type <= 24) {
        QByteArray escaped;
        if (!forcedCode128Data(type, data, escaped, error))
            return {};
        data = escaped;
        symbol.input_mode = EXTRA_ESCAPE_MODE;
    }

    // Options come last, so for some types their input mode overrides the one set in the branches
    // above.
    setSymbologyOptions(symbol, object);
    return data;
}

QByteArray escapeCode128(const QByteArray& data, bool separatorAsFnc1)
{
    QByteArray out;
    out.reserve(data.size() + 8);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c == 29 && separatorAsFnc1) {
            out += "\\^1";
        } else if (c == '\\' && i + 1 < data.size() && data.at(i + 1) == '^') {
            out += "\\^^";
            ++i;
        } else if (c == '\\') {
            // Every other backslash is doubled, so no byte sequence in the input can start an
            // escape of its own.
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace marvolect

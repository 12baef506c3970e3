// Barcode types: the type table, what each type hands to zint (data bytes,
// input mode and options), the preparation's errors and the input
// normalisation.

#include "language/Translation.h"
#include "render/BarcodeLayout.h"
#include "render/BarcodeTypes.h"
#include "render/ZintCompat.h"
#include "barcode_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// What configureBarcode left in a fresh, fully set-up symbol.
struct Configured
{
    // Holds the bytes configureBarcode returns. The error rows expect this to be empty whenever an
    // error text is set.
    QByteArray data;
    // Holds the text configureBarcode writes to its readable out-parameter. The table expects it
    // to be empty for most types and filled for Codabar, GS1 and POSTNET rows, e.g. "12345-6789"
    // becomes "123456789".
    QString readable;
    // Holds the error out-parameter. It stays empty on success, which the configuration test
    // checks before comparing anything else.
    QString error;
    // Holds the symbol fields after both calls, copied as plain ints so each data row can compare
    // them with QTEST and QCOMPARE.
    int symbology = 0;
    int inputMode = 0;
    int outputOptions = 0;
    int borderWidth = 0;
    int showHrt = 0;
    int option1 = 0;
    int option2 = 0;
    int option3 = 0;
    int eci = 0;
};

// Builds a fresh symbol and runs set-up before configuration on that same symbol. The captured
// fields therefore reflect what both calls leave behind: set-up fields such as border width,
// option_2 and show_hrt, and configured fields such as data, mode and options.
Configured configure(const EtkObject& object)
{
    Configured result;
    ZintSymbol symbol = createZintSymbol();
    setUpBarcodeSymbol(*symbol, object, true);
    // configureBarcode returns the data bytes and fills readable and error through its reference
    // parameters. The symbol fields are read only after this call, so they hold its final
    // settings.
    result.data = configureBarcode(*symbol, object, result.readable, result.error);
    result.symbology = symbol->symbology;
    result.inputMode = symbol->input_mode;
    result.outputOptions = symbol->output_options;
    result.borderWidth = symbol->border_width;
    result.showHrt = symbol->show_hrt;
    result.option1 = symbol->option_1;
    result.option2 = symbol->option_2;
    result.option3 = symbol->option_3;
    result.eci = symbol->eci;
    return result;
}

// The group separator character U+001D. In stored GS1-128 text it marks element boundaries, and
// escapeCode128 with fnc1 set turns the matching byte into "\^1".
const QString gs = QString(QChar(0x1D));

} // namespace

class BarcodeTypesTest : public QObject
{
    Q_OBJECT

private slots:
    // Walks every type from 1 to 43 and checks its zint symbology, its name and each
    // classification predicate. It then checks the two out-of-range neighbours, 0 and 44, which
    // give symbology 0 and an empty name.
    void typeTable()
    {
        // Indexed by type − 1. Type 1 maps to kZintEan13 (15), type 2 to kZintEan8 (10), and type
        // 20, entry 19, maps to 0, matching its empty name below. The retail entries use the named
        // constants, which are pinned to their numbers just after.
        const int symbologies[43] = {kZintEan13, kZintEan8, 34, 37, 18, 8, 7, 3, kZintEan13, kZintEan13, kZintEan8,
                                     kZintEan8, 34, 34, 37, 37, 16, 25, 40, 0, 20, 20, 20, 20, 71, 58, 97, 55, 84,
                                     92, 71, 58, 29, 30, 31, 81, 80, 1, 47, 51, 115, 57, 116};
        QCOMPARE(kZintEan13, 15);
        QCOMPARE(kZintEan8, 10);
        for (int type = 1; type <= 43; ++type) {
            QCOMPARE(barcodeSymbology(type), symbologies[type - 1]);
            QCOMPARE(barcodeTypeName(type).isEmpty(), type == 20);
            // Worked ranges: retail covers types 1–4 and 9–16. EAN is the subset 1, 2 and 9–12, so
            // types 3 and 4 are retail but not EAN. Two-dimensional covers 25–32, 36, 37 and
            // 41–43.
            const bool retail = (type >= 1 && type <= 4) || (type >= 9 && type <= 16);
            const bool ean = type == 1 || type == 2 || (type >= 9 && type <= 12);
            const bool twoD = (type >= 25 && type <= 32) || type == 36 || type == 37 || type >= 41;
            QCOMPARE(isRetailBarcodeType(type), retail);
            QCOMPARE(isEanBarcodeType(type), ean);
            QCOMPARE(isTwoDimensionalBarcodeType(type), twoD);
            QCOMPARE(isGs1BarcodeType(type), type == 17 || type == 31 || type == 32);
        }
        QCOMPARE(barcodeSymbology(0), 0);
        QCOMPARE(barcodeSymbology(44), 0);
        QCOMPARE(barcodeTypeName(44), QString());
        QCOMPARE(barcodeTypeName(7), QStringLiteral("2 aus 5 Industrie"));
        QCOMPARE(barcodeTypeName(43), QStringLiteral("Han Xin"));
    }

    // A lone backslash is doubled, including a trailing one: "a\b" becomes "a\\b". A backslash
    // followed by a caret gains a second caret instead: "x\^y" becomes "x\^^y". Byte 0x1D passes
    // through unchanged unless fnc1 is set, in which case it becomes the three bytes "\^1".
    void escape_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("fnc1");
        QTest::addColumn<QByteArray>("escaped");
        QTest::newRow("plain") << QByteArray("abc") << false << QByteArray("abc");
        QTest::newRow("backslash") << QByteArray("a\\b") << false << QByteArray("a\\\\b");
        QTest::newRow("caret escape") << QByteArray("x\\^y") << false << QByteArray("x\\^^y");
        QTest::newRow("trailing backslash") << QByteArray("x\\") << false << QByteArray("x\\\\");
        QTest::newRow("separator kept") << QByteArray("a\x1d" "b") << false << QByteArray("a\x1d" "b");
        QTest::newRow("separator as FNC1") << QByteArray("a\x1d" "b") << true << QByteArray("a\\^1b");
    }

    void escape()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, fnc1);
        QFETCH(QByteArray, escaped);
        QCOMPARE(escapeCode128(data, fnc1), escaped);
    }

    // Each row sets the object's ecc and eci and lists what the symbol should hold afterwards.
    // Several rows show the fields being capped, defaulted or dropped per type rather than copied.
    void configuration_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ecc");
        QTest::addColumn<int>("eci");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("readable");
        QTest::addColumn<int>("inputMode");
        QTest::addColumn<int>("symbology");
        QTest::addColumn<int>("option1");
        QTest::addColumn<int>("option3");
        QTest::addColumn<int>("symbolEci");

        const int u = UNICODE_MODE;
        const int gs1 = GS1_MODE | GS1PARENS_MODE;
        const int esc = EXTRA_ESCAPE_MODE;
        // Fields a fresh symbol has: option_1 -1 (zint's "default"), option_3 0, eci 0.
        ZintSymbol fresh = createZintSymbol();
        // Read from a fresh symbol rather than written out, so rows where the type ignores ecc
        // expect whatever default the symbol starts with.
        const int d1 = fresh->option_1;
        QTest::newRow("EAN-13") << 1 << "400638133393" << 0 << 0 << QByteArray("400638133393") << "" << u
                                << zintRetailSymbology(kZintEan13, 12) << d1 << 0 << 0;
        QTest::newRow("EAN-8 with check digit")
            << 2 << "12345670" << 0 << 0 << QByteArray("12345670") << "" << u << zintRetailSymbology(kZintEan8, 8)
            << d1 << 0 << 0;
        // Type 10 given 17 digits is split by length into 12 + 5, and a '+' is inserted between
        // them for zint.
        QTest::newRow("EAN-13+5 by length") << 10 << "40063813339312345" << 0 << 0
                                            << QByteArray("400638133393+12345") << "" << u
                                            << zintRetailSymbology(kZintEan13, 12) << d1 << 0 << 0;
        QTest::newRow("UPC-E+2 plus sign") << 15 << "0123456+12" << 0 << 0 << QByteArray("0123456+12") << "" << u
                                           << BARCODE_UPCE << d1 << 0 << 0;
        // Codabar without guard characters is wrapped as A…B in the data, while readable keeps the
        // user's text. The next rows map lower-case a/t to A and '*'/'e' to C/D, double a single
        // guard byte ("B" → "BB") and wrap a single digit as "A7B".
        QTest::newRow("Codabar plain") << 5 << "12345" << 0 << 0 << QByteArray("A12345B") << "12345" << u
                                       << BARCODE_CODABAR << d1 << 0 << 0;
        QTest::newRow("Codabar lower guards") << 5 << "a123t" << 0 << 0 << QByteArray("A123A") << "a123t" << u
                                              << BARCODE_CODABAR << d1 << 0 << 0;
        QTest::newRow("Codabar star and e") << 5 << "*99e" << 0 << 0 << QByteArray("C99D") << "*99e" << u
                                            << BARCODE_CODABAR << d1 << 0 << 0;
        QTest::newRow("Codabar one guard byte") << 5 << "B" << 0 << 0 << QByteArray("BB") << "B" << u
                                                << BARCODE_CODABAR << d1 << 0 << 0;
        QTest::newRow("Codabar one digit") << 5 << "7" << 0 << 0 << QByteArray("A7B") << "7" << u
                                           << BARCODE_CODABAR << d1 << 0 << 0;
        QTest::newRow("ITF even") << 8 << "123456" << 0 << 0 << QByteArray("123456") << "" << u << BARCODE_C25INTER
                                  << d1 << 0 << 0;
        // In bracketed GS1 text the separator is dropped, and zint parses the brackets itself in
        // GS1 and parenthesis mode.
        QTest::newRow("GS1-128 bracketed") << 17 << "(01)04006381333931" + gs + "(10)AB" << 0 << 0
                                           << QByteArray("(01)04006381333931(10)AB") << "(01)04006381333931(10)AB"
                                           << gs1 << BARCODE_GS1_128 << d1 << 0 << 0;
        // Stored GS1-128 goes to plain Code 128 with extra escapes. The leading separator and each
        // later one become "\^1", and the two other non-ASCII characters show up in neither data
        // nor readable.
        QTest::newRow("GS1-128 stored")
            << 17 << gs + "0104006381333931" + gs + QChar(0xE6) + "10BATCH" + QChar(0xFFD2) << 0 << 0
            << QByteArray("\\^10104006381333931\\^110BATCH") << "010400638133393110BATCH" << esc << BARCODE_CODE128
            << d1 << 0 << 0;
        // Without a leading separator, "\^1" is still put in front, and the user's own "\^" is
        // escaped to "\^^" like any Code 128 data.
        QTest::newRow("GS1-128 stored backslash") << 17 << "10A\\^B" << 0 << 0 << QByteArray("\\^110A\\^^B")
                                                  << "10A\\^B" << esc << BARCODE_CODE128 << d1 << 0 << 0;
        QTest::newRow("POSTNET") << 19 << "12345-6789" << 0 << 0 << QByteArray("123456789") << "123456789" << u
                                 << BARCODE_POSTNET << d1 << 0 << 0;
        // Automatic Code 128 uses plain Unicode mode, so a backslash is passed on unescaped. The
        // forced-set rows below prefix "\^A", "\^B" or "\^C", switch to EXTRA_ESCAPE_MODE and
        // escape backslashes.
        QTest::newRow("Code 128 auto") << 21 << "a\\b" << 0 << 0 << QByteArray("a\\b") << "" << u << BARCODE_CODE128
                                       << d1 << 0 << 0;
        QTest::newRow("Code 128 A control") << 22 << "AB\t_" << 0 << 0 << QByteArray("\\^AAB\t_") << "" << esc
                                            << BARCODE_CODE128 << d1 << 0 << 0;
        QTest::newRow("Code 128 B backslash") << 23 << "a\\b" << 0 << 0 << QByteArray("\\^Ba\\\\b") << "" << esc
                                              << BARCODE_CODE128 << d1 << 0 << 0;
        QTest::newRow("Code 128 B caret") << 23 << "x\\^y" << 0 << 0 << QByteArray("\\^Bx\\^^y") << "" << esc
                                          << BARCODE_CODE128 << d1 << 0 << 0;
        QTest::newRow("Code 128 C") << 24 << "123456" << 0 << 0 << QByteArray("\\^C123456") << "" << esc
                                    << BARCODE_CODE128 << d1 << 0 << 0;
        // Data Matrix is sent as UTF-8 with DM_SQUARE in option_3. An object eci of 0 becomes 26
        // here and for QR and Han Xin, while an explicit eci such as 3 is kept.
        QTest::newRow("Data Matrix UTF-8") << 25 << "Grüße" << 0 << 0 << QString("Grüße").toUtf8() << "" << u
                                           << BARCODE_DATAMATRIX << d1 << DM_SQUARE << 26;
        QTest::newRow("Data Matrix ECI 3") << 25 << "x" << 0 << 3 << QByteArray("x") << "" << u
                                           << BARCODE_DATAMATRIX << d1 << DM_SQUARE << 3;
        QTest::newRow("QR default") << 26 << "x" << 0 << 0 << QByteArray("x") << "" << u << BARCODE_QRCODE << d1
                                    << 0 << 26;
        QTest::newRow("QR Q") << 26 << "x" << 3 << 0 << QByteArray("x") << "" << u << BARCODE_QRCODE << 3 << 0
                              << 26;
        // ecc 7 is capped to QR's highest level, 4, and the explicit eci 4 is passed on.
        QTest::newRow("QR ecc capped") << 26 << "x" << 7 << 4 << QByteArray("x") << "" << u << BARCODE_QRCODE << 4
                                       << 0 << 4;
        // Micro QR sends raw UTF-8 bytes in DATA_MODE and drops the eci (5 → 0). ecc 0 yields
        // option_1 3, and ecc 1 yields 1.
        QTest::newRow("Micro QR raw bytes") << 27 << "é1" << 0 << 5 << QString("é1").toUtf8() << "" << int(DATA_MODE)
                                            << BARCODE_MICROQR << 3 << 0 << 0;
        QTest::newRow("Micro QR L") << 27 << "1" << 1 << 0 << QByteArray("1") << "" << int(DATA_MODE)
                                    << BARCODE_MICROQR << 1 << 0 << 0;
        // PDF417 worked values: ecc 0 gives option_1 3, ecc 1 gives 0, ecc 12 is capped at 8. The
        // eci 7 is kept.
        QTest::newRow("PDF417 default") << 28 << "x" << 0 << 0 << QByteArray("x") << "" << u << BARCODE_PDF417 << 3
                                        << 0 << 0;
        QTest::newRow("PDF417 level 0") << 28 << "x" << 1 << 7 << QByteArray("x") << "" << u << BARCODE_PDF417 << 0
                                        << 0 << 7;
        QTest::newRow("PDF417 capped") << 28 << "x" << 12 << 0 << QByteArray("x") << "" << u << BARCODE_PDF417 << 8
                                       << 0 << 0;
        // Micro PDF417 ignores both ecc and eci. Aztec below defaults to 2 and keeps an explicit
        // 4, along with its eci.
        QTest::newRow("Micro PDF417 no ECI") << 29 << "x" << 2 << 9 << QByteArray("x") << "" << u
                                             << BARCODE_MICROPDF417 << d1 << 0 << 0;
        QTest::newRow("Aztec default") << 30 << "x" << 0 << 0 << QByteArray("x") << "" << u << BARCODE_AZTEC << 2
                                       << 0 << 0;
        QTest::newRow("Aztec 4 with ECI") << 30 << "x" << 4 << 26 << QByteArray("x") << "" << u << BARCODE_AZTEC << 4
                                          << 0 << 26;
        // The GS1 two-dimensional types drop the eci even when 26 is asked for. Data Matrix also
        // ignores ecc 3, while QR keeps ecc 2.
        QTest::newRow("GS1 DataMatrix") << 31 << "(01)04006381333931" << 3 << 26 << QByteArray("(01)04006381333931")
                                        << "(01)04006381333931" << gs1 << BARCODE_DATAMATRIX << d1 << DM_SQUARE << 0;
        QTest::newRow("GS1 QR") << 32 << "(01)04006381333931" << 2 << 26 << QByteArray("(01)04006381333931")
                                << "(01)04006381333931" << gs1 << BARCODE_QRCODE << 2 << 0 << 0;
        QTest::newRow("DataBar Expanded") << 35 << "(01)04006381333931" << 0 << 0
                                          << QByteArray("(01)04006381333931") << "" << gs1 << BARCODE_DBAR_EXP << d1
                                          << 0 << 0;
        QTest::newRow("DataBar Exp. Stacked") << 36 << "(01)04006381333931" << 0 << 0
                                              << QByteArray("(01)04006381333931") << "" << gs1
                                              << BARCODE_DBAR_EXPSTK << d1 << 0 << 0;
        // DotCode ignores ecc but keeps eci, MaxiCode gets no eci, and Han Xin caps ecc 9 to 4.
        QTest::newRow("DotCode ECI") << 41 << "x" << 3 << 4 << QByteArray("x") << "" << u << BARCODE_DOTCODE << d1
                                     << 0 << 4;
        QTest::newRow("MaxiCode no ECI") << 42 << "x" << 0 << 0 << QByteArray("x") << "" << u << BARCODE_MAXICODE
                                         << d1 << 0 << 0;
        QTest::newRow("Han Xin") << 43 << "x" << 9 << 26 << QByteArray("x") << "" << u << BARCODE_HANXIN << 4 << 0
                                 << 26;
        QTest::newRow("Code 11 ignores ECC") << 38 << "123-45" << 3 << 3 << QByteArray("123-45") << "" << u
                                             << BARCODE_CODE11 << d1 << 0 << 0;
    }

    // Besides the table columns, this checks that only linear types get quiet zones. It also
    // checks that show_hrt stays 0 with the fixture's default caption setting, EAN rows included.
    void configuration()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(int, ecc);
        QFETCH(int, eci);
        EtkObject object = barcodeObject(type, text, 40, 20);
        object.ecc = ecc;
        object.eci = eci;
        const Configured c = configure(object);
        QCOMPARE(c.error, QString());
        QTEST(c.data, "data");
        QTEST(c.readable, "readable");
        QTEST(c.inputMode, "inputMode");
        QTEST(c.symbology, "symbology");
        QTEST(c.option1, "option1");
        QTEST(c.option3, "option3");
        QTEST(c.eci, "symbolEci");
        QCOMPARE(c.outputOptions, isTwoDimensionalBarcodeType(type) ? 0 : BARCODE_QUIET_ZONES);
        QCOMPARE(c.showHrt, 0);
    }

    // Set-up options that depend on flags: mod43 switches Code 39's option_2 to 1. A bearer on
    // types 7 and 8 gives border width 5 plus BARCODE_BOX, while Code 128 ignores the bearer.
    void symbolSetUp()
    {
        EtkObject code39 = barcodeObject(6, QStringLiteral("ABC"), 40, 20);
        QCOMPARE(configure(code39).option2, 0);
        code39.mod43 = true;
        QCOMPARE(configure(code39).option2, 1);

        for (int type : {7, 8}) {
            EtkObject itf = barcodeObject(type, QStringLiteral("1234"), 40, 20);
            QCOMPARE(configure(itf).borderWidth, 0);
            itf.bearer = true;
            const Configured c = configure(itf);
            QCOMPARE(c.borderWidth, 5);
            QCOMPARE(c.outputOptions, BARCODE_QUIET_ZONES | BARCODE_BOX);
        }
        EtkObject code128 = barcodeObject(21, QStringLiteral("1234"), 40, 20);
        code128.bearer = true;
        QCOMPARE(configure(code128).borderWidth, 0);

        // Only EAN types with a caption let zint draw the digits.
        QCOMPARE(configure(barcodeObject(1, QStringLiteral("400638133393"), 40, 20, 1)).showHrt, 1);
        // Type 11 counts as EAN, so caption display 2 also lets zint draw the digits. Type 3 is
        // retail but not EAN and gets 0.
        QCOMPARE(configure(barcodeObject(11, QStringLiteral("123456712"), 40, 20, 2)).showHrt, 1);
        QCOMPARE(configure(barcodeObject(1, QStringLiteral("400638133393"), 40, 20, 0)).showHrt, 0);
        QCOMPARE(configure(barcodeObject(3, QStringLiteral("01234567890"), 40, 20, 2)).showHrt, 0);
    }

    // The expected messages go through tx, so they match whatever translation is active. Each row
    // fails in configureBarcode itself before zint encodes anything.
    void configurationErrors_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("ITF odd") << 8 << "12345" << tx("2 aus 5 Interleaved benötigt eine gerade Anzahl von Ziffern.");
        QTest::newRow("GS1 QR digits") << 32 << "0104006381333931"
                                       << tx("GS1-Daten benötigen Datenbezeichner in Klammern.");
        QTest::newRow("GS1 DataMatrix digits") << 31 << "0104006381333931"
                                               << tx("GS1-Daten benötigen Datenbezeichner in Klammern.");
        QTest::newRow("stored GS1 parenthesis") << 17 << "01)1" << tx("Ungültiges Zeichen in gespeicherten GS1-128-Daten.");
        QTest::newRow("stored GS1 umlaut") << 17 << "10Ä" << tx("Ungültiges Zeichen in gespeicherten GS1-128-Daten.");
        QTest::newRow("stored GS1 tab") << 17 << "10\t" << tx("Ungültiges Zeichen in gespeicherten GS1-128-Daten.");
        const QString set = tx("Die Daten passen nicht zum Code-128-Zeichensatz %1.");
        QTest::newRow("128 A lower case") << 22 << "abc" << set.arg(QStringLiteral("A"));
        QTest::newRow("128 B control") << 23 << "a\tb" << set.arg(QStringLiteral("B"));
        QTest::newRow("128 B umlaut") << 23 << "ä" << set.arg(QStringLiteral("B"));
        QTest::newRow("128 C odd") << 24 << "12345" << set.arg(QStringLiteral("C"));
        QTest::newRow("128 C letter") << 24 << "12A4" << set.arg(QStringLiteral("C"));
        // Five characters match neither 12 nor 13 digits, so the message names both counts.
        QTest::newRow("retail") << 1 << "4006x" << tx("Bitte %1 Ziffern ohne Prüfziffer oder %2 Ziffern mit Prüfziffer eingeben.").arg(12).arg(13);
        // Seven full-width zeros (U+FF10) are decimal digits to Unicode, but only ASCII 0–9 are
        // accepted.
        QTest::newRow("retail full-width") << 2 << QString(7, QChar(0xFF10)) << tx("Der Barcode darf nur die Ziffern 0 bis 9 enthalten.");
    }

    // Besides the message, this checks that no data bytes come back on error.
    void configurationErrors()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        const Configured c = configure(barcodeObject(type, text, 40, 20));
        QTEST(c.error, "error");
        QCOMPARE(c.data, QByteArray());
    }

    // Three outcomes: "-" means nothing is drawn yet the call succeeds with no message. An empty
    // string means the symbol is drawn. Any other text is the expected failure message, framed
    // with the object's label.
    void prepareResults_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("error"); // "-" = nothing drawn; "" = drawn
        const QString desc = QStringLiteral("Artikel");
        QTest::newRow("empty text") << 21 << "" << 40.0 << "-";
        QTest::newRow("type 20") << 20 << "123" << 40.0 << "-";
        QTest::newRow("zero width") << 21 << "123" << 0.0 << "-";
        // Infinite and NaN widths are treated like zero width: silently skipped, with no error.
        QTest::newRow("infinite width") << 21 << "123" << qInf() << "-";
        QTest::newRow("NaN width") << 21 << "123" << qQNaN() << "-";
        QTest::newRow("type 44") << 44 << "123" << 40.0 << tx("Unbekannter Barcode-Typ %1 („%2“).").arg(QStringLiteral("44"), desc);
        QTest::newRow("type 0") << 0 << "123" << 40.0 << tx("Unbekannter Barcode-Typ %1 („%2“).").arg(QStringLiteral("0"), desc);
        QTest::newRow("config error framed")
            << 8 << "123" << 40.0
            << tx("Barcode „%1“: %2").arg(desc, tx("2 aus 5 Interleaved benötigt eine gerade Anzahl von Ziffern."));
        QTest::newRow("Code 128 C encodes") << 24 << "123456" << 40.0 << "";
        QTest::newRow("ITF encodes") << 8 << "123456" << 40.0 << "";
    }

    // Checks the return value, the message and whether the artwork was written, for each outcome
    // in the table.
    void prepareResults()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QString, error);
        EtkObject object = barcodeObject(type, text, width, 20);
        object.label = QStringLiteral("Artikel");
        LabelRenderer::Artwork artwork;
        // Sentinel value: if it survives, prepareBarcodeArtwork did not write the artwork.
        artwork.moduleMm = -7; // must stay untouched when nothing is drawn or on failure
        QString message;
        const bool ok = prepareBarcodeArtwork(object, artwork, message);
        QCOMPARE(ok, error.isEmpty() || error == QStringLiteral("-"));
        QCOMPARE(message, error == QStringLiteral("-") ? QString() : error);
        // The sentinel stays for both "-" and real errors, because both are non-empty strings.
        // Only a drawn symbol replaces it.
        QCOMPARE(artwork.moduleMm == -7, !error.isEmpty());
        if (error.isEmpty())
            QVERIFY(!artwork.modules().isEmpty());
    }

    // zint's own errors are framed; warnings pass except for GS1 types.
    void zintErrorsAndWarnings()
    {
        // Eight digits are accepted by the local checks, but zint rejects them. The message is the
        // label frame with zint's own text appended, so it must be longer than the frame alone.
        EtkObject upce = barcodeObject(4, QStringLiteral("01234564"), 30, 20);
        upce.label = QStringLiteral("U");
        LabelRenderer::Artwork artwork;
        QString error;
        QVERIFY(!prepareBarcodeArtwork(upce, artwork, error));
        QVERIFY2(error.startsWith(tx("Barcode „%1“: %2").arg(QStringLiteral("U"), QString())), qPrintable(error));
        QVERIFY(error.size() > 14);

        // A Micro QR code cannot carry level H: zint refuses it.
        EtkObject microQr = barcodeObject(27, QStringLiteral("12345"), 20, 20);
        // Level 4 is refused by zint for Micro QR, while level 3 encodes, so the ecc is passed on
        // without a local cap.
        microQr.ecc = 4;
        QVERIFY(!prepareBarcodeArtwork(microQr, artwork, error));
        microQr.ecc = 3;
        QVERIFY2(prepareBarcodeArtwork(microQr, artwork, error), qPrintable(error));

        // zint warns that a GS1-128 element string is too long (non-compliant):
        // the GS1 type fails, the same data stored as Code 128 passes.
        const QString elements = QStringLiteral("(01)04006381333931(10)ABCDEFGHIJKLMNOPQRST(21)ABCDEFGHIJKLMNOPQRST");
        // zint's warning on bracketed GS1 data turns into a failure. The check below looks for a
        // fragment of zint's message in the error.
        EtkObject gs1 = barcodeObject(17, elements, 80, 20);
        QVERIFY(!prepareBarcodeArtwork(gs1, artwork, error));
        QVERIFY2(error.contains(QStringLiteral("843")), qPrintable(error));
        // The same elements in stored form, with separators, go through plain Code 128, where the
        // warning is not treated as failure.
        gs1.text = QStringLiteral("0104006381333931") + gs + QStringLiteral("10ABCDEFGHIJKLMNOPQRST") + gs
            + QStringLiteral("21ABCDEFGHIJKLMNOPQRST");
        QVERIFY2(prepareBarcodeArtwork(gs1, artwork, error), qPrintable(error));
    }

    // Each row gives the data mode and check-digit flag. result is either the text after
    // normalisation or the expected error.
    void normalize_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("checkDigit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result"); // text afterwards, or the error
        QTest::newRow("EAN-13 completed") << 1 << 0 << false << "400638133393" << true << "4006381333931";
        QTest::newRow("EAN-13 counter") << 1 << 1 << false << "400638133393" << true << "4006381333931";
        QTest::newRow("EAN-13 database") << 1 << 3 << false << "400638133393" << true << "400638133393";
        // In mode 2 the '+' is removed and the computed check digit 1 takes its place after the
        // twelve digits: "400638133393+12" becomes "400638133393112".
        QTest::newRow("EAN-13+2 plus") << 9 << 2 << false << "400638133393+12" << true << "400638133393112";
        QTest::newRow("EAN-8 wrong check") << 2 << 0 << false << "12345671" << false
                                           << tx("Die eingegebene Prüfziffer ist falsch.");
        QTest::newRow("UPC-E bad system") << 4 << 0 << false << "2123456" << false
                                          << tx("Die erste UPC-E-Ziffer muss 0 oder 1 sein.");
        // A 13-digit (01) element gets its check digit appended, while the (10) element after it
        // is untouched.
        QTest::newRow("GS1 check digit added") << 17 << 0 << false << "(01)0400638133393(10)A" << true
                                               << "(01)04006381333931(10)A";
        QTest::newRow("GS1 flag keeps text") << 32 << 0 << true << "(01)04006381333931" << true
                                             << "(01)04006381333931";
        QTest::newRow("GS1 QR without brackets") << 32 << 0 << false << "0104006381333931" << false
                                                 << tx("GS1-Daten benötigen Datenbezeichner in Klammern.");
        // Database mode 3 skips validation entirely, even for GS1 types with invalid text.
        QTest::newRow("GS1 database") << 31 << 3 << false << "nonsense" << true << "nonsense";
        QTest::newRow("Code 128 untouched") << 21 << 0 << false << "abc" << true << "abc";
        QTest::newRow("type 0") << 0 << 0 << false << "abc" << true << "abc";
    }

    // normalizeBarcodeInput edits the object's text in place and reports failure through its bool
    // result and the error string.
    void normalize()
    {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(bool, checkDigit);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        EtkObject object = barcodeObject(type, text, 40, 20);
        object.dataMode = mode;
        object.barcodeCheckDigit = checkDigit;
        // Starts with a non-empty error so the test proves that success clears it.
        QString error = QStringLiteral("stale");
        QCOMPARE(normalizeBarcodeInput(object, error), ok);
        if (ok) {
            QCOMPARE(error, QString());
            QCOMPARE(object.text, result);
        } else {
            QCOMPARE(error, result);
        }
    }

    // With the check-digit flag set, the wrong digit is not corrected, and zint's complaint comes
    // back as raw text without the "Barcode" label frame that prepareBarcodeArtwork adds.
    void normalizeReportsZintError()
    {
        // A GS1 element with a wrong check digit entered while the flag says
        // the digits are complete: zint's text comes back unframed.
        EtkObject object = barcodeObject(31, QStringLiteral("(01)04006381333932"), 20, 20);
        object.barcodeCheckDigit = true;
        QString error;
        QVERIFY(!normalizeBarcodeInput(object, error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!error.startsWith(QStringLiteral("Barcode")));
    }
};

MARVOLECT_TEST_MAIN(BarcodeTypesTest)
#include "tst_barcodetypes.moc"

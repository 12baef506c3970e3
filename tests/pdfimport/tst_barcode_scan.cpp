// The scan interface and its engine: argument checks before any work, the
// records of the symbols the label renderer paints, the mirror and rotation
// passes, one record per symbol across passes and the cap of 200.

#include "../render/barcode_fixtures.h"
#include "helpers_pdfimport.h"
#include "pdfimport/MarvolectZXing.h"
#include "testmain.h"

#include <algorithm>

#include <memory>
#include <vector>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Deleter that hands a scan result back to MvzxFree, so each result the tests take is released
// once when its Scan goes out of scope.
struct ScanFree
{
    void operator()(MvzxResult* result) const { MvzxFree(result); }
};
using Scan = std::unique_ptr<MvzxResult, ScanFree>;

// The image's own bytesPerLine goes in as the stride, so padding at the end of each QImage row is
// stepped over rather than read as pixels. The status is reported only when asked for.
Scan scan(const QImage& gray, unsigned flags, int* status = nullptr)
{
    MvzxResult* result = nullptr;
    const int code = MvzxScan(gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine()), flags, &result);
    if (status)
        *status = code;
    // On a refused scan the result stays null, and the Scan then owns nothing.
    return Scan(result);
}

// Copies only the records that MvzxGet hands out (return value 1), so the vector can be shorter
// than MvzxCount if a lookup is refused.
std::vector<MvzxBarcode> recordsOf(const Scan& result)
{
    std::vector<MvzxBarcode> out;
    for (int i = 0; i < MvzxCount(result.get()); ++i) {
        MvzxBarcode record{};
        if (MvzxGet(result.get(), i, &record) == 1)
            out.push_back(record);
    }
    return out;
}

// The label is rendered at 300 dpi; width and height are the label's size, in millimetres as the
// other pdfimport test reads them.
QImage rendered(int type, const QString& text, double width, double height, int display = 0)
{
    return renderBarcodeLabel(barcodeObject(type, text, width, height, display), 300);
}

} // namespace

class TestBarcodeScan : public QObject
{
    Q_OBJECT

private slots:
    // The rows mark the limits: each side from 1 to 32768, stride not below width, at most
    // 48,000,000 pixels, and stride times height not above 2^31.
    void arguments_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("stride");
        QTest::addColumn<bool>("pixels");
        QTest::addColumn<int>("status");
        QTest::newRow("null pixels") << 10 << 10 << 10 << false << int(MVZX_INVALID_ARGUMENTS);
        QTest::newRow("width 0") << 0 << 10 << 10 << true << int(MVZX_INVALID_ARGUMENTS);
        QTest::newRow("height -1") << 10 << -1 << 10 << true << int(MVZX_INVALID_ARGUMENTS);
        QTest::newRow("stride below width") << 10 << 10 << 9 << true << int(MVZX_INVALID_ARGUMENTS);
        QTest::newRow("stride = width") << 10 << 10 << 10 << true << int(MVZX_OK);
        QTest::newRow("width 32768") << 32768 << 1 << 32768 << true << int(MVZX_OK);
        QTest::newRow("width 32769") << 32769 << 1 << 32769 << true << int(MVZX_INVALID_ARGUMENTS);
        QTest::newRow("height 32768") << 1 << 32768 << 1 << true << int(MVZX_OK);
        QTest::newRow("height 32769") << 1 << 32769 << 1 << true << int(MVZX_INVALID_ARGUMENTS);
        QTest::newRow("48,000,000 pixels") << 8000 << 6000 << 8000 << true << int(MVZX_OK);
        // 48,000,001 has no factors that fit; one row more is the next size up.
        QTest::newRow("one row more") << 8000 << 6001 << 8000 << true << int(MVZX_INVALID_ARGUMENTS);
        // Sides and pixel count pass here (1000 × 30000 = 30,000,000 pixels), but 80000 × 30000 =
        // 2,400,000,000 bytes exceeds 2^31 = 2,147,483,648, so only the byte span causes the
        // refusal.
        QTest::newRow("stride × height above 2^31") << 1000 << 30000 << 80000 << true << int(MVZX_INVALID_ARGUMENTS);
    }
    void arguments()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, stride);
        QFETCH(bool, pixels);
        QFETCH(int, status);
        // Only accepted images are read: their buffer is made to size.
        std::vector<unsigned char> white(status == MVZX_OK ? size_t(stride) * size_t(height) : 1, 255);
        // The output is seeded with a non-null address so that the check below proves a refused
        // scan writes nullptr rather than leaving the output untouched.
        MvzxResult* result = reinterpret_cast<MvzxResult*>(&white);
        QCOMPARE(MvzxScan(pixels ? white.data() : nullptr, width, height, stride, 0, &result), status);
        const Scan owned(result);
        QCOMPARE(result != nullptr, status == MVZX_OK);
        // An all-white image that is accepted still gives a result, only with no records.
        if (owned)
            QCOMPARE(MvzxCount(owned.get()), 0);
    }

    void nullArguments()
    {
        const unsigned char pixel = 255;
        // A null output pointer is refused even for a valid one-pixel image.
        QCOMPARE(MvzxScan(&pixel, 1, 1, 1, 0, nullptr), int(MVZX_INVALID_ARGUMENTS));
        QCOMPARE(MvzxCount(nullptr), 0);
        MvzxFree(nullptr);
        QCOMPARE(MvzxVersion(), 1);

        // A real one-symbol result, used to probe MvzxGet at and beyond its bounds.
        const Scan result = scan(rendered(21, QStringLiteral("Vyx 128"), 40, 15), 0);
        QCOMPARE(MvzxCount(result.get()), 1);
        MvzxBarcode record{};
        // The sentinel shows that each failed MvzxGet below leaves the record as it was.
        record.symbology = -7;
        // Index 1 equals the count of 1 and is out of range, just like -1.
        QCOMPARE(MvzxGet(result.get(), 1, &record), 0);
        QCOMPARE(MvzxGet(result.get(), -1, &record), 0);
        QCOMPARE(MvzxGet(nullptr, 0, &record), 0);
        QCOMPARE(record.symbology, -7);
        QCOMPARE(MvzxGet(result.get(), 0, nullptr), 0);
        QCOMPARE(MvzxGet(result.get(), 0, &record), 1);
        // 20 is the symbology that the records table gives for Code 128.
        QCOMPARE(record.symbology, 20);
    }

    // What the records carry for the symbols the program paints.
    void records_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("symbology");
        // Bit values as the rows use them: 4 appears on every GS1 row, 16 on both ECI rows, 8 on
        // every linear symbol, and none on MaxiCode; mirrorPass checks bit 2.
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hri");
        QTest::addColumn<QString>("addOn");
        // The HRI and add-on columns default to empty, since most symbols carry neither.
        const auto row = [](const char* name, int type, const char* data, double width, int symbology, uint flags,
                            const char* format, const char* text, const char* hri = "", const char* addOn = "") {
            QTest::newRow(name) << type << QString::fromUtf8(data) << width << symbology << flags << format
                                << QString::fromUtf8(text) << hri << addOn;
        };
        row("Code 128", 21, "Vyx 128", 40, 20, 8, "Code128", "Vyx 128");
        // The text holds the application identifiers without parentheses, while the HRI keeps
        // them.
        row("GS1-128", 17, "(01)04006381333931", 60, 16, 4 | 8, "Code128", "0104006381333931",
            "(01)04006381333931");
        // The record's text carries the check digit that the reader computed, so 12 input digits
        // come back as 13.
        row("EAN-13", 1, "400638133393", 40, 15, 8, "EAN-13", "4006381333931");
        row("EAN-13 with add-on", 9, "400638133393+12", 50, 15, 8, "EAN-13", "4006381333931", "", "12");
        // UPC-A turns 11 input digits into 12 with the check digit 5; UPC-E likewise comes back as
        // 8 digits.
        row("UPC-A", 3, "01234567890", 40, 34, 8, "UPC-A", "012345678905");
        row("UPC-E", 4, "0123456", 25, 37, 8, "UPC-E", "01234565");
        row("Code 39", 6, "ABC-123", 50, 8, 8, "Code39", "ABC-123");
        row("QR with ECI", 26, "Grüße", 25, 58, 16, "QRCode", "Grüße");
        row("GS1 QR", 32, "(01)04006381333931", 25, 58, 4, "QRCode", "0104006381333931", "(01)04006381333931");
        row("Data Matrix with ECI", 25, "Köln", 20, 71, 16, "DataMatrix", "Köln");
        // The 13 input digits come back with the (01) identifier and the check digit: 2 + 14 = 16
        // characters.
        row("DataBar", 33, "0400638133393", 40, 29, 4 | 8, "DataBar", "0104006381333931", "(01)04006381333931");
        row("MaxiCode", 42, "Vyx Maxi", 30, 57, 0, "MaxiCode", "Vyx Maxi");
        // Stacked DataBar comes as its one-row kind: the page's recognition
        // tells the rows apart, along the symbol's own direction.
        row("DataBar Omni stacked", 37, "0400638133393", 25, 29, 4 | 8, "DataBar", "0104006381333931",
            "(01)04006381333931");
        row("DataBar Expanded", 35, "(01)04006381333931(3103)000123", 60, 31, 4 | 8, "DataBarExpanded",
            "01040063813339313103000123", "(01)04006381333931(3103)000123");
        row("DataBar Expanded stacked", 36, "(01)04006381333931(3103)000123", 40, 31, 4 | 8,
            "DataBarExpanded", "01040063813339313103000123", "(01)04006381333931(3103)000123");
    }
    void records()
    {
        QFETCH(int, type);
        QFETCH(QString, data);
        QFETCH(double, width);
        QFETCH(int, symbology);
        QFETCH(uint, flags);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QString, hri);
        QFETCH(QString, addOn);
        // Types 25 to 32 are drawn square (height = width); every other type is drawn 15 high.
        const QImage image = rendered(type, data, width, type >= 25 && type <= 32 ? width : 15);
        QVERIFY(!image.isNull());
        const Scan result = scan(image, 0);
        std::vector<MvzxBarcode> found = recordsOf(result);
        // An EAN with add-on is read once more without it, from the rows
        // above the add-on.
        if (!addOn.isEmpty()) {
            QCOMPARE(found.size(), size_t(2));
            // Records that have an add-on move to the front and keep their order, so front() is
            // the full read and back() is the read without the add-on.
            std::stable_partition(found.begin(), found.end(), [](const MvzxBarcode& r) { return *r.eanAddOn != 0; });
            QCOMPARE(QByteArray(found.back().eanAddOn), QByteArray());
        } else {
            QCOMPARE(found.size(), size_t(1));
        }
        const MvzxBarcode& record = found.front();
        QCOMPARE(record.symbology, symbology);
        QCOMPARE(record.flags, flags);
        QCOMPARE(QString::fromUtf8(record.format), format);
        // Text is read with its explicit length, because the ECI rows hold multi-byte UTF-8 such
        // as "Grüße".
        QCOMPARE(QString::fromUtf8(record.text, record.textLength), text);
        QCOMPARE(QString::fromUtf8(record.hri), hri);
        QCOMPARE(QString::fromUtf8(record.eanAddOn), addOn);
        // The "]E3" identifier appears exactly on the read that has an add-on.
        QCOMPARE(QByteArray(record.symbologyIdentifier) == "]E3", !addOn.isEmpty());
        // Unrotated symbols must report an angle under one degree.
        QVERIFY(qAbs(record.angle) < 1);
        QVERIFY(record.corners[2] > record.corners[0]);
    }

    // A symbol tilted by 30 degrees is read only by the rotation pass.
    void rotationPass()
    {
        // The same Code 128 as in records, turned 30 degrees; the plain pass alone finds nothing.
        const QImage image = turned(rendered(21, QStringLiteral("Vyx 128"), 40, 15), 30);
        QCOMPARE(MvzxCount(scan(image, 0).get()), 0);
        const Scan result = scan(image, MVZX_SCAN_ROTATED);
        const std::vector<MvzxBarcode> found = recordsOf(result);
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(QByteArray(found.front().text), QByteArray("Vyx 128"));
        // The angle is in degrees and must be within 3 of the 30 applied; the failure message
        // prints the value.
        QVERIFY2(qAbs(found.front().angle - 30) < 3, QByteArray::number(found.front().angle));
    }

    // A mirrored Aztec symbol: the reader itself reads it mirrored; the read
    // of the mirrored copy (the same symbol upright, its corners mirrored
    // back) folds into it, mirrored flag and reading direction agreeing.
    void mirrorPass()
    {
        // Aztec (type 30), flipped left to right.
        const QImage image = rendered(30, QStringLiteral("Spiegel"), 20, 20).mirrored(true, false);
        // The outcome must not depend on the mirror pass: either way there is exactly one record,
        // with bit 2 set and an angle near ±180.
        for (const unsigned flags : {0u, unsigned(MVZX_SCAN_MIRRORED)}) {
            const Scan result = scan(image, flags);
            const std::vector<MvzxBarcode> found = recordsOf(result);
            QCOMPARE(found.size(), size_t(1));
            QCOMPARE(found.front().flags & 2u, 2u);
            QVERIFY2(qAbs(qAbs(found.front().angle) - 180) < 3, QByteArray::number(found.front().angle));
        }
    }

    // The plain and the rotation pass both read an upright Code 128: one record.
    void oneRecordPerSymbol()
    {
        // All passes are on, yet the upright symbol yields a single record.
        const Scan result = scan(rendered(21, QStringLiteral("Vyx 128"), 40, 15), MVZX_SCAN_ROTATED | MVZX_SCAN_MIRRORED);
        QCOMPARE(MvzxCount(result.get()), 1);
    }

    // With 200 symbols read the list is full: no more are kept.
    void capOf200()
    {
        // A small Data Matrix (type 25), tiled 15 × 14 = 210 times, so 10 more symbols than the
        // cap allow.
        const QImage code = rendered(25, QStringLiteral("1"), 8, 8);
        const int columns = 15;
        const int rows = 14;
        QImage page(code.width() * columns, code.height() * rows, QImage::Format_Grayscale8);
        page.fill(255);
        {
            QPainter painter(&page);
            for (int i = 0; i < columns * rows; ++i)
                painter.drawImage((i % columns) * code.width(), (i / columns) * code.height(), code);
        }
        // Exactly 200 records: the cap holds even with every pass enabled.
        QCOMPARE(MvzxCount(scan(page, MVZX_SCAN_ROTATED | MVZX_SCAN_MIRRORED).get()), 200);
    }
};

MARVOLECT_TEST_MAIN(TestBarcodeScan)
#include "tst_barcode_scan.moc"

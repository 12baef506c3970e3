// The readers of single keys of QML maps: an absent key leaves the target,
// a present one must convert, be finite, in range and whole where asked.

#include "testmain.h"

#include "editor/MapReaders.h"

#include <limits>

using namespace marvolect;

namespace {

// Key used by the numbers, colors and flags tests.
const QString kKey = QStringLiteral("k");

} // namespace

class MapReadersTest : public QObject
{
    Q_OBJECT

private slots:
    // The bounds are -100 and 100 and the target starts at 7, so every refused row expects 7
    // afterwards. Text holding digits converts, but "inf" as text and a map do not. An absent key
    // counts as accepted and leaves 7.
    void numbers_data()
    {
        QTest::addColumn<QVariant>("value"); // invalid = key absent
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("result"); // the target afterwards, from 7

        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("digits with a decimal point") << QVariant(QStringLiteral("12.5")) << false << true << 12.5;
        QTest::newRow("letters") << QVariant(QStringLiteral("zwölf")) << false << false << 7.0;
        // When a whole number is asked for, 2.0 passes because it has no fraction, while 2.5 in
        // the next row is refused.
        QTest::newRow("2.0 for int") << QVariant(2.0) << true << true << 2.0;
        QTest::newRow("2.5 for int") << QVariant(2.5) << true << false << 7.0;
        QTest::newRow("digits for int") << QVariant(QStringLiteral("90")) << true << true << 90.0;
        QTest::newRow("NaN") << QVariant(nan) << false << false << 7.0;
        QTest::newRow("NaN for int") << QVariant(nan) << true << false << 7.0;
        QTest::newRow("infinity") << QVariant(inf) << false << false << 7.0;
        QTest::newRow("minus infinity") << QVariant(-inf) << true << false << 7.0;
        QTest::newRow("infinity as text") << QVariant(QStringLiteral("inf")) << false << false << 7.0;
        QTest::newRow("lower bound") << QVariant(-100) << true << true << -100.0;
        // The bounds are inclusive and checked exactly: -100 passes, but -100.001 is just below it
        // and is refused.
        QTest::newRow("below") << QVariant(-100.001) << false << false << 7.0;
        QTest::newRow("above") << QVariant(101) << true << false << 7.0;
        QTest::newRow("absent") << QVariant() << true << true << 7.0;
        QTest::newRow("a map") << QVariant(QVariantMap{{"a", 1}}) << false << false << 7.0;
    }

    void numbers()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, whole);
        QFETCH(bool, accepted);
        QFETCH(double, result);
        // The map holds an unrelated key, so the absent rows test a missing key in a non-empty map
        // rather than an empty map.
        QVariantMap map{{QStringLiteral("other"), 1}};
        if (value.isValid())
            map.insert(kKey, value);
        // The same rows run through the int overload when "whole" is set and the double overload
        // otherwise; the int target is compared with the truncated expected double.
        if (whole) {
            int target = 7;
            QCOMPARE(readNumber(map, kKey, target, -100, 100), accepted);
            QCOMPARE(target, int(result));
        } else {
            double target = 7;
            QCOMPARE(readNumber(map, kKey, target, -100, 100), accepted);
            QCOMPARE(target, result);
        }
    }

    // Multiples of 90 such as 270 and 90, given as a number or as text, are accepted. 45, 360 and
    // -90 are refused. An absent key is accepted and keeps the starting 180.
    void rotation_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("result");
        QTest::newRow("270") << QVariant(270) << true << 270;
        QTest::newRow("90 as text") << QVariant(QStringLiteral("90")) << true << 90;
        QTest::newRow("45") << QVariant(45) << false << 180;
        QTest::newRow("360") << QVariant(360) << false << 180;
        QTest::newRow("-90") << QVariant(-90) << false << 180;
        QTest::newRow("absent") << QVariant() << true << 180;
    }

    void rotation()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(int, result);
        QVariantMap map;
        if (value.isValid())
            map.insert(QStringLiteral("rotation"), value);
        int target = 180;
        QCOMPARE(readRotation(map, target), accepted);
        QCOMPARE(target, result);
    }

    // Hex and named colours are accepted. A #AARRGGBB value is accepted only when alpha is ff, so
    // "#ff00ff00" becomes plain green while alpha 80 and "transparent" are refused. An absent key
    // is accepted and keeps the starting colour.
    void colors_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QColor>("result");
        const QColor start(1, 2, 3);
        QTest::newRow("hex") << QVariant(QStringLiteral("#12ab34")) << true << QColor(0x12, 0xab, 0x34);
        QTest::newRow("name") << QVariant(QStringLiteral("red")) << true << QColor(Qt::red);
        QTest::newRow("opaque alpha") << QVariant(QStringLiteral("#ff00ff00")) << true << QColor(Qt::green);
        QTest::newRow("alpha below 255") << QVariant(QStringLiteral("#80ff0000")) << false << start;
        QTest::newRow("transparent") << QVariant(QStringLiteral("transparent")) << false << start;
        QTest::newRow("no colour") << QVariant(QStringLiteral("kein")) << false << start;
        QTest::newRow("absent") << QVariant() << true << start;
    }

    void colors()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(QColor, result);
        QVariantMap map;
        if (value.isValid())
            map.insert(kKey, value);
        QColor target(1, 2, 3);
        QCOMPARE(readColor(map, kKey, target), accepted);
        QCOMPARE(target, result);
    }

    // An absent key leaves the flag. The number 0 converts to false and the text "true" converts
    // to true, following QVariant's conversion to bool.
    void flags()
    {
        bool value = true;
        readFlag({}, kKey, value);
        QCOMPARE(value, true);
        readFlag({{kKey, 0}}, kKey, value);
        QCOMPARE(value, false);
        readFlag({{kKey, QStringLiteral("true")}}, kKey, value);
        QCOMPARE(value, true);
    }
};

MARVOLECT_TEST_MAIN(MapReadersTest)
#include "tst_map_readers.moc"

// Serial counters, fixed and free date formats and number formats.

#include "testmain.h"
#include "values/LabelCounters.h"

#include <QLocale>

using namespace marvolect;

namespace {

EtkObject counterObject(const QString& text, qint32 start, qint32 length, qint32 step, qint32 repeat)
{
    EtkObject object;
    object.label = QStringLiteral("SN");
    object.text = text;
    object.counter = EtkCounter{length, start, step, repeat, false};
    return object;
}

EtkObject numberObject(int format, const QString& mask = {})
{
    EtkObject object;
    object.number = 4;
    object.numberFormat = format;
    object.numberMask = mask;
    return object;
}

const QDateTime kMoment(QDate(2026, 11, 21), QTime(14, 5, 9));

} // namespace

class LabelCountersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void serialValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");

        const QString outside = QStringLiteral("Der Zählbereich von „SN“ liegt außerhalb des Textes.");
        const QString notDecimal = QStringLiteral("Der Zählbereich von „SN“ enthält keine reine Dezimalzahl.");
        const QString exceeded = QStringLiteral("Der Zählbereich von „SN“ wurde überschritten.");

        QTest::newRow("index 0") << "SN-0007" << 4 << 4 << 1 << 1 << qint64(0) << "SN-0007" << "";
        QTest::newRow("index 1") << "SN-0007" << 4 << 4 << 1 << 1 << qint64(1) << "SN-0008" << "";
        QTest::newRow("index 3 carries") << "SN-0007" << 4 << 4 << 1 << 1 << qint64(3) << "SN-0010" << "";
        QTest::newRow("repeat 3, index 2") << "SN-0007" << 4 << 4 << 1 << 3 << qint64(2) << "SN-0007" << "";
        QTest::newRow("repeat 3, index 3") << "SN-0007" << 4 << 4 << 1 << 3 << qint64(3) << "SN-0008" << "";
        QTest::newRow("step 25") << "SN-0007" << 4 << 4 << 25 << 1 << qint64(4) << "SN-0107" << "";
        QTest::newRow("999 wraps up") << "999" << 1 << 0 << 1 << 1 << qint64(1) << "000" << "";
        QTest::newRow("000 wraps down") << "000" << 1 << 0 << -1 << 1 << qint64(1) << "999" << "";
        QTest::newRow("down across digits") << "A100" << 2 << 3 << -1 << 1 << qint64(1) << "A099" << "";
        QTest::newRow("start 0 counts from 1") << "12" << 0 << 2 << 1 << 1 << qint64(1) << "13" << "";
        QTest::newRow("repeat 0: stored text") << "x9" << 5 << 9 << 1 << 0 << qint64(7) << "x9" << "";
        QTest::newRow("step 0: stored text") << "" << 5 << 9 << 0 << 1 << qint64(7) << "" << "";
        QTest::newRow("past the end") << "SN-0007" << 5 << 4 << 1 << 1 << qint64(1) << "" << outside;
        QTest::newRow("start beyond text") << "SN-0007" << 9 << 1 << 1 << 1 << qint64(0) << "" << outside;
        QTest::newRow("negative length") << "SN-0007" << 1 << -2 << 1 << 1 << qint64(0) << "" << outside;
        QTest::newRow("empty text, whole") << "" << 1 << 0 << 1 << 1 << qint64(0) << "" << outside;
        QTest::newRow("letter, index 0") << "SN-0007" << 1 << 0 << 1 << 1 << qint64(0) << "" << notDecimal;
        QTest::newRow("letter left of early zero carry") << "A0" << 1 << 2 << 1 << 1 << qint64(0) << "" << notDecimal;
        QTest::newRow("negative index") << "5" << 1 << 0 << 1 << 1 << qint64(-1) << "" << exceeded;
        QTest::newRow("largest product") << "0000000000000000000" << 1 << 0 << 1 << 1
                                         << qint64(9223372036854775797) << "9223372036854775797" << "";
        QTest::newRow("product over the bound") << "0" << 1 << 0 << 1 << 1 << qint64(9223372036854775798) << "" << exceeded;
        QTest::newRow("large step over the bound") << "0" << 1 << 0 << -1000 << 1 << qint64(9223372036854776) << "" << exceeded;
        QTest::newRow("largest index, repeat 2") << "00" << 1 << 0 << 1 << 2 << qint64(9223372036854775807) << "03" << "";
    }

    void serialValues()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, step);
        QFETCH(int, repeat);
        QFETCH(qint64, index);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        QString value;
        QString message;
        QCOMPARE(labelSerialValue(counterObject(text, start, length, step, repeat), index, value, message), error.isEmpty());
        QCOMPARE(message, error);
        if (error.isEmpty())
            QCOMPARE(value, expected);
    }

    void withoutCounterTextStays()
    {
        EtkObject object;
        object.text = QStringLiteral("abc");
        QString value;
        QString message;
        QVERIFY(labelSerialValue(object, 5, value, message));
        QCOMPARE(value, QStringLiteral("abc"));
    }

    void fixedDates_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("TT.MM.JJ") << 0 << 0 << kMoment << "21.11.26";
        QTest::newRow("TT.MM.JJJJ") << 1 << 0 << kMoment << "21.11.2026";
        QTest::newRow("DATE-Code") << 2 << 0 << kMoment << "UKF";
        QTest::newRow("TIME-Code") << 3 << 0 << kMoment << "NE";
        QTest::newRow("week/day") << 4 << 0 << kMoment << "47/06";
        QTest::newRow("with time") << 5 << 0 << kMoment << "21.11.26 14:05";
        QTest::newRow("offset, format 1") << 1 << 45 << kMoment << "05.01.2027";
        QTest::newRow("offset, DATE-Code year 0") << 2 << -(365 * 6 + 2 + 324) << kMoment << "AAJ";
        QTest::newRow("offset ignored by week/day") << 4 << 10 << kMoment << "47/06";
        QTest::newRow("offset ignored by format 5") << 5 << 10 << kMoment << "21.11.26 14:05";
        QTest::newRow("1 January (Thursday)") << 4 << 0 << QDateTime(QDate(2026, 1, 1), QTime(0, 0)) << "01/01";
        QTest::newRow("4 January (Sunday)") << 4 << 0 << QDateTime(QDate(2026, 1, 4), QTime(0, 0)) << "01/04";
        QTest::newRow("5 January (Monday)") << 4 << 0 << QDateTime(QDate(2026, 1, 5), QTime(0, 0)) << "02/01";
        QTest::newRow("1 January a Monday") << 4 << 0 << QDateTime(QDate(2024, 1, 7), QTime(0, 0)) << "01/07";
        QTest::newRow("TIME-Code 08:47") << 3 << 0 << QDateTime(QDate(2026, 1, 1), QTime(8, 47)) << "HD";
        QTest::newRow("TIME-Code 00:43") << 3 << 0 << QDateTime(QDate(2026, 1, 1), QTime(0, 43)) << "@@";
        QTest::newRow("TIME-Code 23:59") << 3 << 0 << QDateTime(QDate(2026, 1, 1), QTime(23, 59)) << "WP";
        QTest::newRow("DATE-Code 31.12.2029") << 2 << 0 << QDateTime(QDate(2029, 12, 31), QTime(0, 0)) << "4LI";
        QTest::newRow("unknown format") << 6 << 0 << kMoment << "";
        QTest::newRow("negative format") << -1 << 0 << kMoment << "";
        QTest::newRow("invalid moment") << 1 << 0 << QDateTime() << "";
    }

    void fixedDates()
    {
        QFETCH(int, format);
        QFETCH(int, offset);
        QFETCH(QDateTime, moment);
        QFETCH(QString, expected);
        QCOMPARE(labelDateValue(format, offset, moment), expected);
    }

    void freeDates_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("expected");
        const QDateTime jan5(QDate(2026, 1, 5), QTime(7, 8, 9));
        QTest::newRow("week and month name") << "'KW' WW, T. MMMM JJJJ" << 0 << 0 << 0 << jan5 << "KW 02, 5. Januar 2026";
        QTest::newRow("empty mask") << "" << 0 << 0 << 0 << jan5 << "05.01.2026";
        QTest::newRow("unclosed quote at end") << "JJJJ'" << 0 << 0 << 0 << jan5 << "2026";
        QTest::newRow("unclosed quote keeps rest") << "JJ'TT hh" << 0 << 0 << 0 << jan5 << "26TT hh";
        QTest::newRow("doubled quote") << "TT''MM" << 0 << 0 << 0 << jan5 << "05'01";
        QTest::newRow("all tokens") << "JJJJ JJ MM M TT T DDD WW W hh:mm:ss" << 0 << 0 << 0 << kMoment
                                    << "2026 26 11 11 21 21 325 47 6 14:05:09";
        QTest::newRow("short month, plain letters") << "MMM J D DD h" << 0 << 0 << 0 << jan5
                                                    << QLocale(QLocale::German, QLocale::Germany).monthName(1, QLocale::ShortFormat)
                + " J D DD h";
        QTest::newRow("year padded") << "JJJJ/JJ" << 0 << 0 << 0 << QDateTime(QDate(812, 3, 1), QTime(0, 0)) << "0812/12";
        QTest::newRow("ISO week at year end") << "WW/W" << 0 << 0 << 0 << QDateTime(QDate(2026, 12, 31), QTime(0, 0)) << "53/4";
        QTest::newRow("years before months") << "TT.MM.JJJJ" << 1 << -1 << 0 << QDateTime(QDate(2024, 2, 29), QTime(0, 0))
                                             << "28.01.2025";
        QTest::newRow("days last") << "TT.MM.JJJJ" << 0 << 1 << 1 << QDateTime(QDate(2026, 1, 31), QTime(0, 0))
                                   << "01.03.2026";
        QTest::newRow("invalid moment") << "JJJJ" << 0 << 0 << 0 << QDateTime() << "";
    }

    void freeDates()
    {
        QFETCH(QString, mask);
        QFETCH(int, years);
        QFETCH(int, months);
        QFETCH(int, days);
        QFETCH(QDateTime, moment);
        QFETCH(QString, expected);
        EtkDateFormat format;
        format.mask = mask;
        format.years = years;
        format.months = months;
        format.days = days;
        QCOMPARE(formatLabelDate(format, moment), expected);
    }

    void numbers_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty with ok false: failure
        QTest::addColumn<bool>("ok");

        QTest::newRow("text") << 0 << "" << " 007" << " 007" << true;
        QTest::newRow("zeros removed") << 1 << "" << "  0012" << "12" << true;
        QTest::newRow("only zeros") << 1 << "" << "000" << "" << true;
        QTest::newRow("2 decimals") << 3 << "" << "001234" << "12,34" << true;
        QTest::newRow("2 decimals, short") << 3 << "" << "5" << ",5" << true;
        QTest::newRow("1 decimal") << 2 << "" << "0 120" << "12,0" << true;
        QTest::newRow("4 decimals") << 5 << "" << "123456" << "12,3456" << true;
        QTest::newRow("grouped with unit") << 6 << "#,##0.00 €" << "1234,5" << "1.234,50 €" << true;
        QTest::newRow("kg") << 6 << "0.000 kg" << "1,25" << "1,250 kg" << true;
        QTest::newRow("no integer zero") << 6 << "#.##" << "0,5" << ",5" << true;
        QTest::newRow("optional decimals dropped") << 6 << "0.##" << "7" << "7" << true;
        QTest::newRow("rounding") << 6 << "0.0" << "2,96" << "3,0" << true;
        QTest::newRow("minimum integer digits") << 6 << "000" << "7" << "007" << true;
        QTest::newRow("millions") << 6 << "#,##0" << "1.234.567" << "1.234.567" << true;
        QTest::newRow("zero section") << 6 << "0;;'null'" << "0" << "null" << true;
        QTest::newRow("sign skipped") << 6 << "0;;'null'" << "-7" << "7" << true;
        QTest::newRow("empty zero section") << 6 << "0;;" << "0" << "0" << true;
        QTest::newRow("no digits is zero") << 6 << "0.00" << "abc" << "0,00" << true;
        QTest::newRow("prefix and quoted suffix") << 6 << "EUR 0'.-'" << "12" << "EUR 12.-" << true;
        QTest::newRow("second comma ends") << 6 << "0.00" << "1,5,9" << "1,50" << true;
        QTest::newRow("letter ends") << 6 << "0" << "12x34" << "12" << true;
        QTest::newRow("no placeholder") << 6 << "'n/a'" << "12" << "n/a" << true;
        QTest::newRow("placeholder after suffix") << 6 << "0 kg 0" << "1" << "" << false;
        QTest::newRow("unclosed quote") << 6 << "0 'kg" << "1" << "" << false;
        QTest::newRow("four sections") << 6 << "0;0;0;0" << "1" << "" << false;
        QTest::newRow("comma in fraction") << 6 << "0.00,0" << "1" << "" << false;
        QTest::newRow("31 decimals") << 6 << "0." + QString(31, u'0') << "1" << "" << false;
        QTest::newRow("30 decimals") << 6 << "0." + QString(30, u'#') << "1" << "1" << true;
        QTest::newRow("empty mask") << 6 << "" << "1" << "" << false;
        QTest::newRow("513-character mask") << 6 << QString(513, u'0') << "1" << "" << false;
        QTest::newRow("huge number") << 6 << "0" << QString(400, u'9') << "" << false;
        QTest::newRow("unknown format") << 7 << "0" << "1" << "" << false;
        QTest::newRow("negative format") << -1 << "0" << "1" << "" << false;
    }

    void numbers()
    {
        QFETCH(int, format);
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, ok);
        QString value = text;
        QString error = QStringLiteral("kept");
        QCOMPARE(formatLabelNumber(numberObject(format, mask), value, error), ok);
        if (ok) {
            QCOMPARE(value, expected);
            QCOMPARE(error, QStringLiteral("kept"));
        } else {
            QCOMPARE(value, text);
            QCOMPARE(error, QStringLiteral("Die Zahlenformatierung von „4“ ist ungültig."));
        }
    }

    void numbersOnlyForFilledTexts()
    {
        EtkObject barcode = numberObject(6, QString());
        barcode.kind = ObjectKind::Barcode;
        QString value = QStringLiteral("0012");
        QString error;
        QVERIFY(formatLabelNumber(barcode, value, error));
        QCOMPARE(value, QStringLiteral("0012"));
        value.clear();
        QVERIFY(formatLabelNumber(numberObject(6, QString()), value, error));
        QVERIFY(error.isEmpty());
    }

    void numbersUseDefaultLocale()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QString value = QStringLiteral("1234,5");
        QString error;
        const bool ok = formatLabelNumber(numberObject(6, QStringLiteral("#,##0.00")), value, error);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(ok);
        QCOMPARE(value, QStringLiteral("1,234.50"));
    }
};

MARVOLECT_TEST_MAIN(LabelCountersTest)
#include "tst_label_counters.moc"

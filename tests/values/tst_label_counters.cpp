// Serial counters, fixed and free date formats and number formats.

#include "language/Translation.h"
#include "testmain.h"
#include "values/LabelCounters.h"

#include <QLocale>

using namespace marvolect;

namespace {

// Builds a text object whose counter comes from the row. The label "SN" is the name quoted in
// every expected error text. Note that the braces list length before start, which is the reverse
// of the parameter order.
EtkObject counterObject(const QString& text, qint32 start, qint32 length, qint32 step, qint32 repeat)
{
    EtkObject object;
    object.label = QStringLiteral("SN");
    object.text = text;
    object.counter = EtkCounter{length, start, step, repeat, false};
    return object;
}

// The number 4 is the value that the failure message quotes as „4“. The mask only matters for
// format 6, so rows for formats 0 to 7 can leave it empty.
EtkObject numberObject(int format, const QString& mask = {})
{
    EtkObject object;
    object.number = 4;
    object.numberFormat = format;
    object.numberMask = mask;
    return object;
}

// A Saturday, day 325 of 2026 and in ISO week 47, as the rows that use it expect.
const QDateTime kMoment(QDate(2026, 11, 21), QTime(14, 5, 9));

} // namespace

class LabelCountersTest : public QObject
{
    Q_OBJECT

private slots:
    // Every expected string depends on the German default locale: month names, decimal commas and
    // error texts. Tests that switch the locale set it back to German before they return.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // Start counts from 1, and a length of 0 runs to the end of the text. An empty error column
    // means the call must succeed.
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
        // 7 + 3 × 1 = 10, written back padded to the field width of four as 0010.
        QTest::newRow("index 3 carries") << "SN-0007" << 4 << 4 << 1 << 1 << qint64(3) << "SN-0010" << "";
        // With repeat 3, each value is used three times. Index 2 gives 2 / 3 = 0 steps, so 0007
        // stays; index 3 gives one step, so 0008.
        QTest::newRow("repeat 3, index 2") << "SN-0007" << 4 << 4 << 1 << 3 << qint64(2) << "SN-0007" << "";
        QTest::newRow("repeat 3, index 3") << "SN-0007" << 4 << 4 << 1 << 3 << qint64(3) << "SN-0008" << "";
        // 4 × 25 = 100 is added to 7, which gives 0107.
        QTest::newRow("step 25") << "SN-0007" << 4 << 4 << 25 << 1 << qint64(4) << "SN-0107" << "";
        // The field keeps its three digits, so 999 + 1 drops the carry and becomes 000. The next
        // row shows 000 − 1 becoming 999.
        QTest::newRow("999 wraps up") << "999" << 1 << 0 << 1 << 1 << qint64(1) << "000" << "";
        QTest::newRow("000 wraps down") << "000" << 1 << 0 << -1 << 1 << qint64(1) << "999" << "";
        // Only "100" counts (start 2, length 3). One step down gives 099, and the leading A is
        // kept.
        QTest::newRow("down across digits") << "A100" << 2 << 3 << -1 << 1 << qint64(1) << "A099" << "";
        // A start of 0 behaves like 1, so the whole "12" counts and index 1 gives 13.
        QTest::newRow("start 0 counts from 1") << "12" << 0 << 2 << 1 << 1 << qint64(1) << "13" << "";
        // With repeat 0 or step 0, the stored text comes back unchanged and no range check
        // happens, even for start 5 on a two-character or empty text.
        QTest::newRow("repeat 0: stored text") << "x9" << 5 << 9 << 1 << 0 << qint64(7) << "x9" << "";
        QTest::newRow("step 0: stored text") << "" << 5 << 9 << 0 << 1 << qint64(7) << "" << "";
        // Positions 5 to 8 need eight characters, but "SN-0007" has seven.
        QTest::newRow("past the end") << "SN-0007" << 5 << 4 << 1 << 1 << qint64(1) << "" << outside;
        QTest::newRow("start beyond text") << "SN-0007" << 9 << 1 << 1 << 1 << qint64(0) << "" << outside;
        QTest::newRow("negative length") << "SN-0007" << 1 << -2 << 1 << 1 << qint64(0) << "" << outside;
        QTest::newRow("empty text, whole") << "" << 1 << 0 << 1 << 1 << qint64(0) << "" << outside;
        // The whole range must be digits before any counting. A letter fails even at index 0,
        // where no digit would change; in "A0" the row fails although the carry never reaches the
        // A.
        QTest::newRow("letter, index 0") << "SN-0007" << 1 << 0 << 1 << 1 << qint64(0) << "" << notDecimal;
        QTest::newRow("letter left of early zero carry") << "A0" << 1 << 2 << 1 << 1 << qint64(0) << "" << notDecimal;
        // A negative index is reported as exceeding the counter range, not as a range outside the
        // text.
        QTest::newRow("negative index") << "5" << 1 << 0 << 1 << 1 << qint64(-1) << "" << exceeded;
        // 9223372036854775797 steps of 1 still fit and fill the 19-digit field exactly. The next
        // row shows one step more failing, so the bound lies below the qint64 maximum of
        // 9223372036854775807.
        QTest::newRow("largest product") << "0000000000000000000" << 1 << 0 << 1 << 1
                                         << qint64(9223372036854775797) << "9223372036854775797" << "";
        QTest::newRow("product over the bound") << "0" << 1 << 0 << 1 << 1 << qint64(9223372036854775798) << "" << exceeded;
        // −1000 × 9223372036854776 = −9223372036854776000, which is beyond the qint64 minimum of
        // −9223372036854775808, so the step product itself overflows.
        QTest::newRow("large step over the bound") << "0" << 1 << 0 << -1000 << 1 << qint64(9223372036854776) << "" << exceeded;
        // The index is divided by repeat first: 9223372036854775807 / 2 = 4611686018427387903
        // steps. Only its last two digits, 03, stay in the two-digit field, so the largest index
        // does not overflow.
        QTest::newRow("largest index, repeat 2") << "00" << 1 << 0 << 1 << 2 << qint64(9223372036854775807) << "03" << "";
    }

    // The return value must be true exactly when no error is expected. The message is compared on
    // success too, where it must stay empty. The value is only checked on success.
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

    // An object whose counter was never set returns its text unchanged for any index, here 5.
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
        // Formats 0 to 5 are the fixed date formats; the expected outputs of the code formats are
        // given as they are.
        QTest::newRow("TT.MM.JJ") << 0 << 0 << kMoment << "21.11.26";
        QTest::newRow("TT.MM.JJJJ") << 1 << 0 << kMoment << "21.11.2026";
        QTest::newRow("DATE-Code") << 2 << 0 << kMoment << "UKF";
        QTest::newRow("TIME-Code") << 3 << 0 << kMoment << "NE";
        // Week and day within the week, each as two digits.
        QTest::newRow("week/day") << 4 << 0 << kMoment << "47/06";
        QTest::newRow("with time") << 5 << 0 << kMoment << "21.11.26 14:05";
        // 21 November plus 45 days is 9 more days of November, 31 of December and 5 of January, so
        // 5 January 2027.
        QTest::newRow("offset, format 1") << 1 << 45 << kMoment << "05.01.2027";
        // Going back 324 days from day 325 reaches 1 January 2026. Going back 6 × 365 + 2 more
        // days, with 2020 and 2024 being leap years, reaches 1 January 2020.
        QTest::newRow("offset, DATE-Code year 0") << 2 << -(365 * 6 + 2 + 324) << kMoment << "AAJ";
        // Formats 4 and 5 print the moment itself and ignore the day offset.
        QTest::newRow("offset ignored by week/day") << 4 << 10 << kMoment << "47/06";
        QTest::newRow("offset ignored by format 5") << 5 << 10 << kMoment << "21.11.26 14:05";
        // These rows show week 1 running from 1 January to the first Sunday, with its days counted
        // from 1 January. Each later week runs from Monday 01 to Sunday 07. Thus Saturday 21
        // November 2026, 320 days after Monday 5 January, is week 2 + 45 = 47, day 06.
        QTest::newRow("1 January (Thursday)") << 4 << 0 << QDateTime(QDate(2026, 1, 1), QTime(0, 0)) << "01/01";
        QTest::newRow("4 January (Sunday)") << 4 << 0 << QDateTime(QDate(2026, 1, 4), QTime(0, 0)) << "01/04";
        QTest::newRow("5 January (Monday)") << 4 << 0 << QDateTime(QDate(2026, 1, 5), QTime(0, 0)) << "02/01";
        QTest::newRow("1 January a Monday") << 4 << 0 << QDateTime(QDate(2024, 1, 7), QTime(0, 0)) << "01/07";
        QTest::newRow("TIME-Code 08:47") << 3 << 0 << QDateTime(QDate(2026, 1, 1), QTime(8, 47)) << "HD";
        QTest::newRow("TIME-Code 00:43") << 3 << 0 << QDateTime(QDate(2026, 1, 1), QTime(0, 43)) << "@@";
        QTest::newRow("TIME-Code 23:59") << 3 << 0 << QDateTime(QDate(2026, 1, 1), QTime(23, 59)) << "WP";
        QTest::newRow("DATE-Code 31.12.2029") << 2 << 0 << QDateTime(QDate(2029, 12, 31), QTime(0, 0)) << "4LI";
        // A format outside 0 to 5, or an invalid moment, gives an empty string with no fallback
        // format.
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
        // The arguments are the format number, the offset in days and the moment.
        QCOMPARE(labelDateValue(format, offset, moment), expected);
    }

    void freeDates_data()
    {
        // Mask tokens use German letters: J for year, M for month, T for day, D for day of year, W
        // for ISO week and weekday, and h, m, s for time. Text in single quotes is literal.
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("expected");
        const QDateTime jan5(QDate(2026, 1, 5), QTime(7, 8, 9));
        // Monday 5 January 2026 falls in ISO week 2, and MMMM gives the full German month name.
        QTest::newRow("week and month name") << "'KW' WW, T. MMMM JJJJ" << 0 << 0 << 0 << jan5 << "KW 02, 5. Januar 2026";
        // An empty mask falls back to the TT.MM.JJJJ layout.
        QTest::newRow("empty mask") << "" << 0 << 0 << 0 << jan5 << "05.01.2026";
        // An unclosed quote drops the quote and makes the rest literal. At the end of the mask
        // nothing is left; in the middle, "TT hh" is printed as written.
        QTest::newRow("unclosed quote at end") << "JJJJ'" << 0 << 0 << 0 << jan5 << "2026";
        QTest::newRow("unclosed quote keeps rest") << "JJ'TT hh" << 0 << 0 << 0 << jan5 << "26TT hh";
        // Two quotes in a row write one apostrophe.
        QTest::newRow("doubled quote") << "TT''MM" << 0 << 0 << 0 << jan5 << "05'01";
        QTest::newRow("all tokens") << "JJJJ JJ MM M TT T DDD WW W hh:mm:ss" << 0 << 0 << 0 << kMoment
                                    << "2026 26 11 11 21 21 325 47 6 14:05:09";
        // A single J, D or h and a pair DD are not tokens and pass through. MMM is taken from
        // QLocale, so the row follows the locale's abbreviation.
        QTest::newRow("short month, plain letters") << "MMM J D DD h" << 0 << 0 << 0 << jan5
                                                    << QLocale(QLocale::German, QLocale::Germany).monthName(1, QLocale::ShortFormat)
                + " J D DD h";
        // JJJJ pads year 812 to four digits, and JJ takes its last two.
        QTest::newRow("year padded") << "JJJJ/JJ" << 0 << 0 << 0 << QDateTime(QDate(812, 3, 1), QTime(0, 0)) << "0812/12";
        // 31 December 2026 is a Thursday in ISO week 53, weekday 4 with Monday as 1.
        QTest::newRow("ISO week at year end") << "WW/W" << 0 << 0 << 0 << QDateTime(QDate(2026, 12, 31), QTime(0, 0)) << "53/4";
        // Years are added before months. 29 February 2024 plus 1 year clamps to 28 February 2025,
        // and minus 1 month gives 28 January 2025. The other order would give 29 January 2025.
        QTest::newRow("years before months") << "TT.MM.JJJJ" << 1 << -1 << 0 << QDateTime(QDate(2024, 2, 29), QTime(0, 0))
                                             << "28.01.2025";
        // 31 January plus 1 month clamps to 28 February 2026, and the day is added after that,
        // giving 1 March.
        QTest::newRow("days last") << "TT.MM.JJJJ" << 0 << 1 << 1 << QDateTime(QDate(2026, 1, 31), QTime(0, 0))
                                   << "01.03.2026";
        QTest::newRow("invalid moment") << "JJJJ" << 0 << 0 << 0 << QDateTime() << "";

        // Every token of the mask's tool tip against known days.
        const QDateTime printed(QDate(2026, 12, 16), QTime(23, 59, 58));
        const QDateTime leapDay(QDate(2024, 2, 29), QTime(6, 7, 8));
        const QDateTime yearEnd(QDate(2026, 12, 31), QTime(0, 0, 1));
        // 16 plus 5 days gives 21 December; the quoted text stays literal.
        QTest::newRow("best before, 5 days") << "'MHD:' TT.MM.JJJJ" << 0 << 0 << 5 << printed << "MHD: 21.12.2026";
        QTest::newRow("every token") << "TT T.MM M.JJ JJJJ MMM MMMM DDD WW W hh:mm:ss" << 0 << 0 << 0 << printed
                                     << "16 16.12 12.26 2026 " + QLocale(QLocale::German).monthName(12, QLocale::ShortFormat)
                + " Dezember 350 51 3 23:59:58";
        // Single T and M drop leading zeros. The leap day is day 060, ISO week 09 and a Thursday.
        QTest::newRow("leap day") << "T.M. DDD WW W" << 0 << 0 << 0 << leapDay << "29.2. 060 09 4";
        // One year on clamps to 28 February 2025, and the next row shows twelve months giving the
        // same date. Four years on lands on a leap year and keeps the 29th.
        QTest::newRow("leap day, one year on") << "TT.MM.JJJJ" << 1 << 0 << 0 << leapDay << "28.02.2025";
        QTest::newRow("leap day, 12 months on") << "TT.MM.JJJJ" << 0 << 12 << 0 << leapDay << "28.02.2025";
        QTest::newRow("leap day, 4 years on") << "TT.MM.JJJJ" << 4 << 0 << 0 << leapDay << "29.02.2028";
        // 365 days back from 29 February 2024 is 1 March 2023, because the span includes the leap
        // day. Both dates are day 060.
        QTest::newRow("leap day, a year back in days") << "TT.MM.JJJJ DDD" << 0 << 0 << -365 << leapDay
                                                       << "01.03.2023 060";
        QTest::newRow("year end, week 53") << "DDD WW W" << 0 << 0 << 0 << yearEnd << "365 53 4";
        // Friday 1 January 2027 still belongs to ISO week 53 of 2026, while JJ prints the calendar
        // year 27.
        QTest::newRow("into the new year, still week 53") << "TT.MM.JJJJ DDD WW W JJ" << 0 << 0 << 1 << yearEnd
                                                          << "01.01.2027 001 53 5 27";
        QTest::newRow("month end into February") << "TT.MM.JJJJ" << 0 << 1 << 0
                                                 << QDateTime(QDate(2026, 1, 31), QTime(0, 0)) << "28.02.2026";
        // 16 December 2026 minus 13 months is November 2025.
        QTest::newRow("months back over the year") << "MMMM JJJJ" << 0 << -13 << 0 << printed << "November 2025";
        // Sunday 3 January 2021 is in ISO week 53 of 2020, but JJJJ still prints the calendar year
        // 2021.
        QTest::newRow("week 53 of the year before") << "WW/W JJJJ" << 0 << 0 << 0
                                                    << QDateTime(QDate(2021, 1, 3), QTime(0, 0)) << "53/7 2021";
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
        // The mask and the three shifts are applied together to the moment.
        QCOMPARE(formatLabelDate(format, moment), expected);
    }

    void numbers_data()
    {
        // Formats 0 to 5 rework the text itself. Format 6 applies the mask: # is an optional
        // digit, 0 a required digit, the comma groups thousands, the dot is the decimal point,
        // quotes mark literals and semicolons split positive, negative and zero sections.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty with ok false: failure
        QTest::addColumn<bool>("ok");

        // Format 0 keeps spaces and zeros.
        QTest::newRow("text") << 0 << "" << " 007" << " 007" << true;
        // Format 1 strips spaces and leading zeros, and all zeros leave an empty string.
        QTest::newRow("zeros removed") << 1 << "" << "  0012" << "12" << true;
        QTest::newRow("only zeros") << 1 << "" << "000" << "" << true;
        // Formats 2 to 5 put a decimal comma 1 to 4 digits from the right after stripping.
        // "001234" in format 3 becomes 1234 and then 12,34; a short "5" gives ",5" without
        // padding.
        QTest::newRow("2 decimals") << 3 << "" << "001234" << "12,34" << true;
        QTest::newRow("2 decimals, short") << 3 << "" << "5" << ",5" << true;
        // The inner space is dropped before counting digits: "0 120" becomes 120 and then 12,0.
        QTest::newRow("1 decimal") << 2 << "" << "0 120" << "12,0" << true;
        QTest::newRow("4 decimals") << 5 << "" << "123456" << "12,3456" << true;
        // The text is read with German separators, so "1234,5" is 1234.5. It is printed grouped,
        // with two decimals and the literal " €".
        QTest::newRow("grouped with unit") << 6 << "#,##0.00 €" << "1234,5" << "1.234,50 €" << true;
        QTest::newRow("kg") << 6 << "0.000 kg" << "1,25" << "1,250 kg" << true;
        QTest::newRow("no integer zero") << 6 << "#.##" << "0,5" << ",5" << true;
        QTest::newRow("optional decimals dropped") << 6 << "0.##" << "7" << "7" << true;
        // 2,96 rounded to one decimal is 3,0.
        QTest::newRow("rounding") << 6 << "0.0" << "2,96" << "3,0" << true;
        QTest::newRow("minimum integer digits") << 6 << "000" << "7" << "007" << true;
        QTest::newRow("millions") << 6 << "#,##0" << "1.234.567" << "1.234.567" << true;
        // The third section is used for zero. Reading text ignores a minus, so "-7" prints as 7.
        // An empty zero section falls back to the first section.
        QTest::newRow("zero section") << 6 << "0;;'null'" << "0" << "null" << true;
        QTest::newRow("sign skipped") << 6 << "0;;'null'" << "-7" << "7" << true;
        QTest::newRow("empty zero section") << 6 << "0;;" << "0" << "0" << true;
        // Text without digits counts as zero.
        QTest::newRow("no digits is zero") << 6 << "0.00" << "abc" << "0,00" << true;
        QTest::newRow("prefix and quoted suffix") << 6 << "EUR 0'.-'" << "12" << "EUR 12.-" << true;
        // Reading stops at a second comma or a letter: "1,5,9" reads 1,5 and "12x34" reads 12.
        QTest::newRow("second comma ends") << 6 << "0.00" << "1,5,9" << "1,50" << true;
        QTest::newRow("letter ends") << 6 << "0" << "12x34" << "12" << true;
        QTest::newRow("no placeholder") << 6 << "'n/a'" << "12" << "n/a" << true;
        // These rows must fail: a placeholder after the suffix, an unclosed quote, four sections,
        // a comma in the fraction, more than 30 decimals, an empty mask, a mask over 512
        // characters and a number too large.
        QTest::newRow("placeholder after suffix") << 6 << "0 kg 0" << "1" << "" << false;
        QTest::newRow("unclosed quote") << 6 << "0 'kg" << "1" << "" << false;
        QTest::newRow("four sections") << 6 << "0;0;0;0" << "1" << "" << false;
        QTest::newRow("comma in fraction") << 6 << "0.00,0" << "1" << "" << false;
        QTest::newRow("31 decimals") << 6 << "0." + QString(31, u'0') << "1" << "" << false;
        // Thirty optional decimal places are allowed, and they are all dropped for a whole value.
        QTest::newRow("30 decimals") << 6 << "0." + QString(30, u'#') << "1" << "1" << true;
        QTest::newRow("empty mask") << 6 << "" << "1" << "" << false;
        QTest::newRow("513-character mask") << 6 << QString(513, u'0') << "1" << "" << false;
        QTest::newRow("huge number") << 6 << "0" << QString(400, u'9') << "" << false;
        // A dot that cannot separate thousands is the decimal point.
        QTest::newRow("decimal point") << 6 << "#,##0.00 €" << "2.5" << "2,50 €" << true;
        QTest::newRow("decimal point, lone zero") << 6 << "#,##0.00 €" << "0.45" << "0,45 €" << true;
        // A first group of four digits cannot be thousands, so the dot is the decimal point.
        QTest::newRow("decimal point, four digits") << 6 << "#,##0.00 €" << "1000.1" << "1.000,10 €" << true;
        // Exactly three digits after a short first group make the dot a thousands separator.
        QTest::newRow("thousands") << 6 << "#,##0.00 €" << "1.000" << "1.000,00 €" << true;
        QTest::newRow("thousands and decimals") << 6 << "#,##0.00" << "1.234.567,5" << "1.234.567,50" << true;
        // A lone zero before the dot makes it decimal, even with three digits after.
        QTest::newRow("three decimals after a zero") << 6 << "0.000" << "0.450" << "0,450" << true;
        QTest::newRow("long first group") << 6 << "0.000" << "12345.678" << "12345,678" << true;
        // A dot after the decimal comma ends the reading.
        QTest::newRow("dot after the comma ends") << 6 << "0.00" << "1,5.9" << "1,50" << true;
        // 0,125 rounds half away from zero to 0,13.
        QTest::newRow("half rounds away from zero") << 6 << "0.00" << "0,125" << "0,13" << true;
        // Format numbers outside 0 to 6 fail.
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
        // The error is preset so the test can check that success leaves it untouched. On failure,
        // the value must keep the original text.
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

    // Numbers from a database: every format in German and English. `shown`
    // is the value unformatted; the six columns are formats 1 to 6, the
    // last with the mask "#,##0.00 €"; "!" marks a failure.
    void databaseNumbers_data()
    {
        // The whole flag marks an integer value, which formats 2 to 5 shift by implied decimals
        // instead of rounding.
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QStringList>("german");
        QTest::addColumn<QStringList>("english");
        // Each row holds six expected strings per language, joined by "|".
        const auto row = [](const char* name, const char* number, bool whole, const char* german, const char* english) {
            QTest::newRow(name) << QString::fromUtf8(number) << whole << QString::fromUtf8(german).split(u'|')
                                << QString::fromUtf8(english).split(u'|');
        };
        row("2.5", "2.5", false, "2,5|2,5|2,50|2,500|2,5000|2,50 €", "2.5|2.5|2.50|2.500|2.5000|2.50 €");
        // 0.45 rounded to one decimal gives 0,5, half away from zero.
        row("0.45", "0.45", false, "0,45|0,5|0,45|0,450|0,4500|0,45 €", "0.45|0.5|0.45|0.450|0.4500|0.45 €");
        row("1000.1", "1000.1", false, "1000,1|1000,1|1000,10|1000,100|1000,1000|1.000,10 €",
            "1000.1|1000.1|1000.10|1000.100|1000.1000|1,000.10 €");
        row("12", "12", false, "12|12,0|12,00|12,000|12,0000|12,00 €", "12|12.0|12.00|12.000|12.0000|12.00 €");
        row("-3.75", "-3.75", false, "-3,75|-3,8|-3,75|-3,750|-3,7500|-3,75 €",
            "-3.75|-3.8|-3.75|-3.750|-3.7500|-3.75 €");
        row("zero", "0", false, "0|0,0|0,00|0,000|0,0000|0,00 €", "0|0.0|0.00|0.000|0.0000|0.00 €");
        // Format 1 keeps the written scale, so "1.00" stays 1,00.
        row("scale kept", "1.00", false, "1,00|1,0|1,00|1,000|1,0000|1,00 €", "1.00|1.0|1.00|1.000|1.0000|1.00 €");
        // Values that round to zero lose their minus in formats 2, 3 and 6. Formats 1, 4 and 5
        // keep it.
        row("negative, rounds to zero", "-0.001", false, "-0,001|0,0|0,00|-0,001|-0,0010|0,00 €",
            "-0.001|0.0|0.00|-0.001|-0.0010|0.00 €");
        // 2.675 gives 2,68 in formats 3 and 6. Rounding the nearest binary double, which lies just
        // below 2.675, would give 2,67.
        row("decimal rounding", "2.675", false, "2,675|2,7|2,68|2,675|2,6750|2,68 €",
            "2.675|2.7|2.68|2.675|2.6750|2.68 €");
        // Exponent forms are written out in full digits; only format 6 groups them.
        row("exponent", "1e+20", false,
            "100000000000000000000|100000000000000000000,0|100000000000000000000,00|100000000000000000000,000|"
            "100000000000000000000,0000|100.000.000.000.000.000.000,00 €",
            "100000000000000000000|100000000000000000000.0|100000000000000000000.00|100000000000000000000.000|"
            "100000000000000000000.0000|100,000,000,000,000,000,000.00 €");
        row("small exponent", "2.5E-3", false, "0,0025|0,0|0,00|0,003|0,0025|0,00 €",
            "0.0025|0.0|0.00|0.003|0.0025|0.00 €");
        // With whole set, formats 2 to 5 move the decimal point 1 to 4 places: 1234 becomes 123,4
        // and so on down to 0,1234. Format 6 still treats it as 1234.
        row("whole 1234", "1234", true, "1234|123,4|12,34|1,234|0,1234|1.234,00 €",
            "1234|123.4|12.34|1.234|0.1234|1,234.00 €");
        row("whole -5", "-5", true, "-5|-0,5|-0,05|-0,005|-0,0005|-5,00 €", "-5|-0.5|-0.05|-0.005|-0.0005|-5.00 €");
        row("whole zero", "0", true, "0|0,0|0,00|0,000|0,0000|0,00 €", "0|0.0|0.00|0.000|0.0000|0.00 €");
        // NaN, infinity and 1e400 fail in every format from 1 to 6.
        row("not a number", "NaN", false, "!|!|!|!|!|!", "!|!|!|!|!|!");
        row("infinity", "inf", false, "!|!|!|!|!|!", "!|!|!|!|!|!");
        row("beyond a double", "1e400", false, "!|!|!|!|!|!", "!|!|!|!|!|!");
    }

    void databaseNumbers()
    {
        QFETCH(QString, number);
        QFETCH(bool, whole);
        QFETCH(QStringList, german);
        QFETCH(QStringList, english);
        // Every format from 0 to 6 runs under both locales. Format 0 must return the preset text
        // unchanged.
        for (const bool inGerman : {true, false}) {
            QLocale::setDefault(inGerman ? QLocale(QLocale::German, QLocale::Germany)
                                         : QLocale(QLocale::English, QLocale::UnitedStates));
            const QStringList& expected = inGerman ? german : english;
            for (int format = 0; format <= 6; ++format) {
                // The preset text must survive both format 0 and any failure.
                const QString shown = QStringLiteral("wie gelesen");
                QString value = shown;
                QString error;
                const bool ok = formatLabelNumber(numberObject(format, QStringLiteral("#,##0.00 €")),
                                                  LabelNumber{number, whole}, value, error);
                const QString want = format == 0 ? shown : expected.at(format - 1);
                const QString got = ok ? value : QStringLiteral("!");
                // The message names the language, the format and both strings, because one row
                // checks fourteen cases.
                QVERIFY2(got == want, qPrintable(QStringLiteral("%1, format %2: %3, expected %4")
                                                     .arg(inGerman ? "German" : "English").arg(format).arg(got, want)));
                if (!ok) {
                    QCOMPARE(value, shown);
                    QCOMPARE(error, QStringLiteral("Die Zahlenformatierung von „4“ ist ungültig."));
                }
            }
        }
        // The German default is restored for the later tests.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // The sections of a mask for negative numbers and zero.
    void databaseNumberSections_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        // The negative section replaces the minus, and the value is printed as its magnitude.
        QTest::newRow("negative section") << "0.00 €;(0.00 €)" << "-3.75" << "(3,75 €)";
        QTest::newRow("negative section, positive value") << "0.00 €;(0.00 €)" << "3.75" << "3,75 €";
        // With an empty negative section, the first section is used with a minus.
        QTest::newRow("empty negative section") << "0;;'null'" << "-7" << "-7";
        QTest::newRow("zero section") << "0;(0);'null'" << "0.00" << "null";
        // The minus goes before the prefix, not before the digits.
        QTest::newRow("prefix after the sign") << "'EUR' 0.00" << "-1.5" << "-EUR 1,50";
        // A section without placeholders prints its literal text.
        QTest::newRow("no placeholder") << "'n/a';'neg'" << "-1" << "neg";
    }

    void databaseNumberSections()
    {
        QFETCH(QString, mask);
        QFETCH(QString, number);
        QFETCH(QString, expected);
        QString value = QStringLiteral("x");
        QString error;
        // These are database values, not integers, and every mask here must succeed.
        QVERIFY(formatLabelNumber(numberObject(6, mask), LabelNumber{number, false}, value, error));
        QCOMPARE(value, expected);
    }

    // A text value is read with the separators of the program language and
    // written with those of the locale: German reads "1.000" as a thousand
    // and "2.5" as two and a half, English reads "1,234.50" as it is meant
    // and "1.250" as one and a quarter.
    void numbersInTheProgramLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* language, const char* mask, const char* text, const char* expected) {
            QTest::addRow("%s: %s with %s", language, text, mask)
                << QString::fromLatin1(language) << QString::fromUtf8(mask) << QString::fromUtf8(text)
                << QString::fromUtf8(expected);
        };
        // The first column is the program language used for reading. The output uses the matching
        // default locale.
        row("de", "0.00", "2,5", "2,50");
        row("de", "#,##0.00", "1.000", "1.000,00");
        row("de", "0.00", "2.5", "2,50");
        row("de", "#,##0.00 €", "1.234,5", "1.234,50 €");
        // In German, "1.250" is a thousand two hundred and fifty, so the result is 1250,000 kg.
        row("de", "0.000 kg", "1.250", "1250,000 kg");
        row("de", "#,##0.00", "1.234.567,5", "1.234.567,50");
        row("en", "#,##0.00", "1,234.50", "1,234.50");
        row("en", "#,##0.00", "1,000,000.25", "1,000,000.25");
        // In English, "1.250" is 1.25.
        row("en", "0.000 kg", "1.250", "1.250 kg");
        // Grouped English input is read correctly; the mask has no comma, so the output is
        // ungrouped.
        row("en", "0.00 'EUR'", "1,234.50", "1234.50 EUR");
        row("en", "0.00", "2.5", "2.50");
        // A comma followed by one digit cannot group thousands, so English also reads "2,5" as
        // 2.5.
        row("en", "0.00", "2,5", "2.50");
        row("en", "#,##0", "1,000", "1,000");
        row("en", "0.00", "0.45", "0.45");
        // A second separator ends the number, so both rows read 1.5.
        row("en", "0.00", "1,5,9", "1.50");
        row("en", "0.00", "1.5.9", "1.50");
    }

    void numbersInTheProgramLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const bool german = language == u"de";
        applyProgramLanguage(language);
        QLocale::setDefault(german ? QLocale(QLocale::German, QLocale::Germany)
                                   : QLocale(QLocale::English, QLocale::UnitedStates));
        QString value = text;
        QString error;
        const bool ok = formatLabelNumber(numberObject(6, mask), value, error);
        // Language and locale are restored before the checks. A failing QVERIFY2 returns at once,
        // and would otherwise leave English set for later tests.
        applyProgramLanguage(QStringLiteral("de"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(value, expected);
    }

    void numbersOnlyForFilledTexts()
    {
        EtkObject barcode = numberObject(6, QString());
        // Barcode objects skip number formatting, so the value stays "0012".
        barcode.kind = ObjectKind::Barcode;
        QString value = QStringLiteral("0012");
        QString error;
        QVERIFY(formatLabelNumber(barcode, value, error));
        QCOMPARE(value, QStringLiteral("0012"));
        value.clear();
        // An empty text succeeds and sets no error.
        QVERIFY(formatLabelNumber(numberObject(6, QString()), value, error));
        QVERIFY(error.isEmpty());
    }

    void numbersUseDefaultLocale()
    {
        // The program language stays German, so "1234,5" reads as 1234.5, while the English
        // default locale writes 1,234.50. The German locale is restored before the checks.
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

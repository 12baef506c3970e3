/*
 * Turns stored label field data into printed text: serial counters advanced per label by adding
 * into a run of decimal digits, dates in fixed coded modes or through a mask of German tokens, and
 * numbers shown either with a fixed count of decimals or through a sectioned number mask. Numbers
 * pass through `Decimal`, a digit-string form, so that rounding and shifting work on the digits
 * written rather than on a double. `readFieldNumber` reads typed field text using the given
 * separators, while `readNumberText` reads plain decimal text with an exponent. `rounded` or
 * `shifted` then fix the decimals, and `applyNumberMask` renders the result.
 */
#include "values/LabelCounters.h"

#include "language/Translation.h"
#include "values/LabelValueRules_p.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace marvolect {

namespace {

// The largest 64-bit value minus 10: room for the digits added while carrying.
constexpr qint64 kCarryBound = std::numeric_limits<qint64>::max() - 10;

// Date code character: 0 '@', 1..26 'A'..'Z', 27..36 '0'..'9', and so on.
QChar codeCharacter(int v)
{
    // Worked values: day 31 gives 31 + 21 = 52, '4'; minute 59 gives 80, 'P'; hour 0 gives '@'.
    return QChar(char16_t(v <= 26 ? v + 64 : v + 21));
}

// The field width only pads and never cuts, so 123 stays "123".
QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Weeks start on Monday (Qt's dayOfWeek 1). The partial first week up to the first Sunday is week
// 01, with its days counted from 1 January rather than by weekday.
QString weekAndDay(QDate date)
{
    const int j = QDate(date.year(), 1, 1).dayOfWeek();
    const int d = date.dayOfYear();
    if (d <= 8 - j)
        return QStringLiteral("01/") + twoDigits(d);
    // With 1 January a Wednesday (j = 3), 1–5 January give "01/01".."01/05". The Monday 6 January
    // gives k = 0, so "02/01". 12 January gives k = 6, "02/07", and 13 January gives k = 7,
    // "03/01".
    const int k = d + j - 9;
    return QStringLiteral("%1/%2").arg(twoDigits(k / 7 + 2), twoDigits(k % 7 + 1));
}

// The first match wins, so each longer token is listed before its own prefix ("JJJJ" before "JJ",
// "MMMM" before "MMM"). Matching is case-sensitive, so "MM" is the month and "mm" the minute. A
// lone "D" or "J" is not a token.
bool maskTokenAt(const QString& mask, qsizetype pos, QStringView& token)
{
    static const char16_t* const tokens[] = {u"JJJJ", u"JJ", u"MMMM", u"MMM", u"MM", u"M", u"TT",
                                             u"T",    u"DDD", u"WW", u"W",   u"hh", u"mm", u"ss"};
    for (const char16_t* t : tokens) {
        const QStringView candidate(t);
        if (QStringView(mask).mid(pos).startsWith(candidate)) {
            token = candidate;
            return true;
        }
    }
    return false;
}

QString numberFormatError(const EtkObject& object)
{
    return tx("Die Zahlenformatierung von „%1“ ist ungültig.").arg(fieldName(object));
}

QString padded(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

QString tokenText(QStringView token, QDate date, QTime time)
{
    // Month names are always German, whatever the system locale.
    static const QLocale german(QLocale::German, QLocale::Germany);
    if (token == u"JJJJ")
        return padded(date.year(), 4);
    if (token == u"JJ")
        return padded((date.year() % 100 + 100) % 100, 2);
    if (token == u"MMMM")
        return german.monthName(date.month(), QLocale::LongFormat);
    if (token == u"MMM")
        return german.monthName(date.month(), QLocale::ShortFormat);
    if (token == u"MM")
        return padded(date.month(), 2);
    if (token == u"M")
        return QString::number(date.month());
    if (token == u"TT")
        return padded(date.day(), 2);
    if (token == u"T")
        return QString::number(date.day());
    if (token == u"DDD")
        return padded(date.dayOfYear(), 3);
    if (token == u"WW")
        return padded(date.weekNumber(), 2);
    if (token == u"W")
        return QString::number(date.dayOfWeek());
    if (token == u"hh")
        return padded(time.hour(), 2);
    if (token == u"mm")
        return padded(time.minute(), 2);
    // Any token not matched above lands here, so only tokens returned by `maskTokenAt` may be
    // passed.
    return padded(time.second(), 2); // "ss"
}

// A decimal number held exactly as digits, so that rounding follows the
// digits shown rather than their nearest binary value.
struct Decimal
{
    // The sign is kept apart from the digits, so rounding is symmetric and "half away from zero"
    // needs no special case.
    bool negative = false;
    QString integer; // at least one digit
    // May be empty. `integer` can keep leading zeros, as in "007" read by `readNumberText`.
    QString fraction;
};

bool isDigit(QChar c)
{
    // ASCII digits only, unlike QChar::isDigit, which accepts digits of other scripts.
    return c >= u'0' && c <= u'9';
}

bool allZero(const Decimal& value)
{
    // An empty fraction counts as zero, so "0" and "0.000" are both zero and print without a minus
    // sign.
    const auto zero = [](QChar c) { return c == u'0'; };
    return std::all_of(value.integer.cbegin(), value.integer.cend(), zero)
        && std::all_of(value.fraction.cbegin(), value.fraction.cend(), zero);
}

// The number formats take no value beyond the range of a double.
bool finite(const Decimal& value)
{
    bool ok = false;
    const double number = (value.integer + u'.' + value.fraction).toDouble(&ok);
    return ok && std::isfinite(number);
}

// Whether the '.' at `pos` of a field value can separate thousands: three
// digits follow it and then no further digit, and the digits before it form
// a group (one to three after the first digit that is not a lone zero,
// exactly three after another separator).
bool groupsThousands(const QString& text, qsizetype pos, qsizetype groupDigits, bool afterSeparator,
                     const QString& digits)
{
    // For "1.234,5" the '.' at index 1 is followed by "234" and then ',', and the one digit before
    // it is not a lone "0", so it groups. "0.500" and "12.3456" do not group, and "1.234.567"
    // groups at both points.
    if (pos + 3 >= text.size())
        return false;
    for (qsizetype i = pos + 1; i <= pos + 3; ++i) {
        if (!isDigit(text.at(i)))
            return false;
    }
    if (pos + 4 < text.size() && isDigit(text.at(pos + 4)))
        return false;
    if (afterSeparator)
        return groupDigits == 3;
    return groupDigits >= 1 && groupDigits <= 3 && digits != u"0";
}

// The number in a field value written with `separators`: digits and a
// decimal separator; anything before the first digit (signs too) is
// skipped. A thousands separator, and a '.' or ',' that is not the decimal
// separator, groups thousands where it can ("1.234,5" in German, "1,234.5"
// in English) and is else the decimal separator ("2.5" in German, "2,5" in
// English), so that a value written the other way keeps its size.
bool readFieldNumber(const QString& text, Decimal& value, const NumberSeparators& separators)
{
    QString digits;
    QString fraction;
    bool started = false;
    bool decimal = false;
    bool grouped = false;
    qsizetype groupDigits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool point = c == u'.' || c == u',';
        // Anything before the first digit is skipped, so "-5" reads as 5 and "Nr 12" as 12.
        if (isDigit(c)) {
            (decimal ? fraction : digits) += c;
            ++groupDigits;
            started = true;
        } else if (!started) {
            continue;
        } else if (decimal) {
            break;
        } else if (c == separators.decimal) {
            decimal = true;
        } else if ((point || c == separators.group) && !separators.group.isNull()
                   && groupsThousands(text, i, groupDigits, grouped, digits)) {
            grouped = true;
            groupDigits = 0;
        } else if (point) {
            // An ungroupable '.' or ',' becomes the decimal point. In German, "2.5" fails
            // `groupsThousands` (too few digits after the point) and reads as 2.5.
            decimal = true;
        } else {
            break;
        }
    }
    // Text with no digit at all reads as 0 and succeeds. The sign is always dropped here.
    value = Decimal{false, digits.isEmpty() ? QStringLiteral("0") : digits, fraction};
    return finite(value);
}

// Digits at most this far from the decimal point: a number format never
// shows more than a double holds, and an exponent must not blow a short
// text up into a huge one.
constexpr int kMaxExponent = 400;

// A number's decimal text: an optional sign, digits with an optional
// decimal point, an optional exponent.
bool readNumberText(const QString& text, Decimal& value)
{
    qsizetype i = 0;
    value = Decimal{};
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        value.negative = text.at(i++) == u'-';
    QString digits;
    qsizetype point = -1;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDigit(c))
            digits += c;
        else if (c == u'.' && point < 0)
            point = digits.size();
        else
            break;
    }
    if (digits.isEmpty())
        return false;
    if (point < 0)
        point = digits.size();
    // The rest of the text after 'e' must be a whole integer, so "1e" and "1e5x" fail.
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        bool ok = false;
        const int exponent = QStringView(text).mid(i + 1).toInt(&ok);
        if (!ok || exponent < -kMaxExponent || exponent > kMaxExponent)
            return false;
        point += exponent;
        i = text.size();
    }
    if (i != text.size())
        return false;
    // "1.5e-3" gives digits "15" and point 1 - 3 = -2, so three zeros are prepended: integer "0",
    // fraction "0015". "2.5e2" gives point 3, so one zero is appended: integer "250".
    if (point < 1) {
        digits.prepend(QString(1 - point, u'0'));
        point = 1;
    } else if (point > digits.size()) {
        digits.append(QString(point - digits.size(), u'0'));
    }
    value.integer = digits.left(point);
    value.fraction = digits.mid(point);
    return finite(value);
}

// The value rounded half away from zero to exactly `places` decimals.
Decimal rounded(Decimal value, qsizetype places)
{
    if (value.fraction.size() <= places) {
        value.fraction += QString(places - value.fraction.size(), u'0');
        return value;
    }
    // Only the first dropped digit decides, which is exact because the digits are decimal:
    // "2.4999" rounded to 0 places gives 2.
    const bool up = value.fraction.at(places) >= u'5';
    value.fraction.truncate(places);
    if (!up)
        return value;
    QString all = value.integer + value.fraction;
    qsizetype i = all.size() - 1;
    // The carry runs through `integer` and `fraction` joined. "9.995" rounded to 2 places becomes
    // "999", then "000", then "1000", giving integer "10" and fraction "00".
    for (; i >= 0 && all.at(i) == u'9'; --i)
        all[i] = u'0';
    if (i < 0)
        all.prepend(u'1');
    else
        all[i] = QChar(char16_t(all.at(i).unicode() + 1));
    value.integer = all.left(all.size() - places);
    value.fraction = all.right(places);
    return value;
}

// A whole number's last `places` digits taken as its decimals.
Decimal shifted(Decimal value, qsizetype places)
{
    // "12345" with 2 places gives "123" and "45". "5" with 2 places is padded to "005", giving "0"
    // and "05". Any existing fraction digits become further decimals.
    QString all = value.integer + value.fraction;
    const qsizetype point = value.integer.size() - places;
    if (point < 1)
        all.prepend(QString(1 - point, u'0'));
    const qsizetype integerDigits = std::max<qsizetype>(point, 1);
    value.integer = all.left(integerDigits);
    value.fraction = all.mid(integerDigits);
    return value;
}

QString withoutLeadingZeros(const QString& digits)
{
    // At least one digit stays: "0012" gives "12" and "000" gives "0".
    qsizetype skip = 0;
    while (skip + 1 < digits.size() && digits.at(skip) == u'0')
        ++skip;
    return digits.mid(skip);
}

// Sections split at ';' outside quotes; the quotes stay in the sections.
bool splitSections(const QString& mask, QStringList& sections)
{
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    // Fails on an unclosed quote or on more than three sections (positive; negative; zero).
    return quote.isNull() && sections.size() <= 3;
}

struct NumberSection
{
    // `prefix` holds literal text before the first placeholder, `pattern` the '0', '#', ',' and
    // '.' characters, and `suffix` the literal text after them.
    QString prefix;
    QString pattern;
    QString suffix;
    bool placeholder = false;
};

// A ',' or '.' before any placeholder is literal, so "Nr. 0000" gives prefix "Nr. " and pattern
// "0000". Quoted text is copied without its quotes.
bool parseSection(const QString& section, NumberSection& out)
{
    bool suffixBegun = false;
    QChar quote;
    auto ordinary = [&](QChar c) {
        if (!out.placeholder) {
            out.prefix += c;
        } else {
            out.suffix += c;
            suffixBegun = true;
        }
    };
    for (QChar c : section) {
        if (c.isNull())
            continue;
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                ordinary(c);
        } else if (c == u'0' || c == u'#') {
            // A placeholder after suffix text fails the section, as in "0 kg 0".
            if (suffixBegun)
                return false;
            out.pattern += c;
            out.placeholder = true;
        } else if ((c == u',' || c == u'.') && out.placeholder && !suffixBegun) {
            out.pattern += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            if (out.placeholder)
                suffixBegun = true;
        } else {
            ordinary(c);
        }
    }
    return true;
}

// A negative number takes the second section without its sign when there is
// one, else the first with a minus sign before it (field values are never
// negative).
bool applyNumberMask(const QString& mask, const Decimal& value, QString& text)
{
    // Masks over 512 characters are refused.
    if (mask.isEmpty() || mask.size() > 512)
        return false;
    QStringList sections;
    if (!splitSections(mask, sections))
        return false;
    const bool zero = allZero(value);
    // The section is chosen from the unrounded value. With "0.00", -0.001 takes the first section
    // but shows "0.00" without a sign, because the minus sign checks the rounded digits.
    const bool negativeSection = value.negative && !zero && sections.size() >= 2 && !sections[1].isEmpty();
    const QString& chosen = (sections.size() == 3 && zero && !sections[2].isEmpty()) ? sections[2]
                          : negativeSection                                          ? sections[1]
                                                                                     : sections[0];
    NumberSection section;
    if (!parseSection(chosen, section))
        return false;

    const qsizetype dot = section.pattern.indexOf(u'.');
    const QString integerPart = dot < 0 ? section.pattern : section.pattern.left(dot);
    const QString fractionPart = dot < 0 ? QString() : section.pattern.mid(dot + 1);
    // More than one decimal point, a ',' among the decimals, or more than 30 decimals fails the
    // mask.
    if (fractionPart.contains(u'.') || fractionPart.contains(u',') || fractionPart.size() > 30)
        return false;
    // A section with no placeholder prints only its literal text, so a zero section "'-'" shows
    // "-".
    if (!section.placeholder) {
        text = section.prefix;
        return true;
    }
    // Each '0' sets a minimum digit count; '#' never limits digits. "0.0##" has decimals 3 and
    // minDecimals 1, so 2.5 rounds to "2.500" and is trimmed to "2.5". Any ',' in the integer part
    // turns on grouping in threes, wherever it stands.
    const qsizetype minInteger = integerPart.count(u'0');
    const bool grouping = integerPart.contains(u',');
    const qsizetype decimals = fractionPart.size();
    const qsizetype minDecimals = fractionPart.lastIndexOf(u'0') + 1;

    const Decimal shown = rounded(value, decimals);
    QString integerDigits = withoutLeadingZeros(shown.integer);
    QString fractionDigits = shown.fraction;
    // With no '0' before the point, zero shows no integer digits: "#.00" turns 0.5 into ".50".
    if (integerDigits == u"0" && minInteger == 0)
        integerDigits.clear();
    if (integerDigits.size() < minInteger)
        integerDigits.prepend(QString(minInteger - integerDigits.size(), u'0'));
    const QLocale locale;
    // Output separators come from the default QLocale. In German, "1234567" gets '.' inserted
    // before index 4 and then index 1, giving "1.234.567". A separator is never put in front.
    if (grouping) {
        const QString separator = locale.groupSeparator();
        for (qsizetype at = integerDigits.size() - 3; at > 0; at -= 3)
            integerDigits.insert(at, separator);
    }
    while (fractionDigits.size() > minDecimals && fractionDigits.endsWith(u'0'))
        fractionDigits.chop(1);
    text = section.prefix + integerDigits;
    if (!fractionDigits.isEmpty())
        text += locale.decimalPoint() + fractionDigits;
    text += section.suffix;
    // The minus goes before the prefix, not after it.
    if (value.negative && !negativeSection && !allZero(shown))
        text.prepend(u'-');
    return true;
}

} // namespace

bool labelSerialValue(const EtkObject& object, qint64 labelIndex, QString& text, QString& error)
{
    text = object.text;
    // With no counter, a repeat count of 0 or less, or a step of 0, the text is returned as
    // stored.
    if (!object.counter || object.counter->counterRepeat <= 0 || object.counter->counterStep == 0)
        return true;
    const EtkCounter& counter = *object.counter;

    // `counterStart` is 1-based and clamped at the first character. A zero `counterLength` counts
    // over the whole text, and a negative one is rejected as out of range.
    const qint64 start = counter.counterLength != 0 ? qMax<qint64>(qint64(counter.counterStart) - 1, 0) : 0;
    const qint64 length = counter.counterLength != 0 ? qint64(counter.counterLength) : qint64(text.size());
    if (length <= 0 || start >= text.size() || start + length > text.size()) {
        error = tx("Der Zählbereich von „%1“ liegt außerhalb des Textes.").arg(fieldName(object));
        return false;
    }

    const qint64 step = counter.counterStep;
    // Each counter value is repeated on `counterRepeat` consecutive labels.
    const qint64 q = labelIndex / counter.counterRepeat;
    if (labelIndex < 0 || q > kCarryBound / (step < 0 ? -step : step)) {
        error = tx("Der Zählbereich von „%1“ wurde überschritten.").arg(fieldName(object));
        return false;
    }

    // Add the step product digit by digit from the right; a carry beyond the
    // range's first digit is dropped, so the range wraps around.
    qint64 carry = step * q;
    // For "0098", step 1, repeat 2 and label index 5: q = 2, 8 + 2 = 10 writes 0 and carries 1, 9
    // + 1 writes 0 and carries 1, then 0 + 1 writes 1, giving "0100".
    for (qint64 i = start + length - 1; i >= start; --i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9') {
            error = tx("Der Zählbereich von „%1“ enthält keine reine Dezimalzahl.").arg(fieldName(object));
            return false;
        }
        carry += c.unicode() - u'0';
        // The modulo keeps each digit in 0..9 for negative steps: "0000" with step -1 writes 9 and
        // carries -1 at every position, wrapping to "9999".
        const qint64 d = (carry % 10 + 10) % 10;
        text[i] = QChar(char16_t(u'0' + d));
        carry = (carry - d) / 10;
    }
    return true;
}

QString labelDateValue(int format, int dayOffset, const QDateTime& moment)
{
    if (!moment.isValid())
        return {};
    QDate date = moment.date();
    // The day offset applies only to the date-only modes 0–2.
    if (format < 3)
        date = date.addDays(dayOffset);
    if (!date.isValid())
        return {};
    switch (format) {
    case 0:
        return date.toString(QStringLiteral("dd.MM.yy"));
    case 1:
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    case 2: {
        const int lastDigit = (date.year() % 10 + 10) % 10;
        // On 15 March 2024, day 15 gives 'O', month 3 gives 'C' and year digit 4 gives 'D', so
        // "OCD". A year ending in 0 gives 'J'.
        const QChar year = QChar(char16_t(lastDigit == 0 ? u'J' : 64 + lastDigit));
        return QString(codeCharacter(date.day())) + codeCharacter(date.month()) + year;
    }
    case 3:
        // The hour code spans '@'..'W' and the minute code '@'..'P'.
        return QString(codeCharacter(moment.time().hour())) + codeCharacter(moment.time().minute());
    case 4:
        return weekAndDay(date);
    case 5:
        return moment.toString(QStringLiteral("dd.MM.yy HH:mm"));
    default:
        return {};
    }
}

QString formatLabelDate(const EtkDateFormat& format, const QDateTime& moment)
{
    if (!moment.isValid())
        return {};
    // Years, then months, then days are added, in that order. QDate::addMonths clamps to the
    // month's last day, so 31 January plus one month lands on the last day of February before any
    // days are added. The time is never shifted.
    const QDate date = moment.date().addYears(format.years).addMonths(format.months).addDays(format.days);
    if (!date.isValid())
        return {};
    const QTime time = moment.time();
    const QString mask = format.mask.isEmpty() ? QStringLiteral("TT.MM.JJJJ") : format.mask;

    QString out;
    qsizetype pos = 0;
    while (pos < mask.size()) {
        const QChar c = mask.at(pos);
        // Text in quotes is copied without token scanning. A doubled quote prints one quote, and
        // an unclosed quote copies the rest of the mask.
        if (c == u'\'') {
            if (pos + 1 < mask.size() && mask.at(pos + 1) == u'\'') {
                out += u'\'';
                pos += 2;
                continue;
            }
            const qsizetype close = mask.indexOf(u'\'', pos + 1);
            if (close < 0) {
                out += QStringView(mask).mid(pos + 1);
                break;
            }
            out += QStringView(mask).mid(pos + 1, close - pos - 1);
            pos = close + 1;
            continue;
        }
        QStringView token;
        if (maskTokenAt(mask, pos, token)) {
            out += tokenText(token, date, time);
            pos += token.size();
        } else {
            out += c;
            ++pos;
        }
    }
    return out;
}

QString labelDateText(const EtkObject& object, const QDateTime& moment)
{
    // A stored date mask takes precedence over the fixed `dateMode`.
    return object.dateFormat ? formatLabelDate(*object.dateFormat, moment)
                             : labelDateValue(object.dateMode, object.dateOffset, moment);
}

NumberSeparators programNumberSeparators()
{
    // Separators follow the program language rather than the system locale. The English language
    // uses '.' and ','; otherwise the two are swapped.
    return englishProgramLanguage() ? NumberSeparators{u'.', u','} : NumberSeparators{u',', u'.'};
}

NumberSeparators formattedNumberSeparators(const EtkObject& object, const NumberSeparators& input)
{
    if (object.kind != ObjectKind::Text)
        return input;
    // Formats 2–5 read with `kUngroupedNumber`, and formats 0 and 1 keep `input`.
    if (object.numberFormat >= 2 && object.numberFormat <= 5)
        return kUngroupedNumber;
    if (object.numberFormat == 6) {
        const QLocale locale;
        const QString decimal = locale.decimalPoint();
        const QString group = locale.groupSeparator();
        // Format 6 reads with the system locale's first separator characters. An empty group
        // separator becomes a null QChar, which `readFieldNumber` treats as no grouping.
        return {decimal.isEmpty() ? u'.' : decimal.front(), group.isEmpty() ? QChar() : group.front()};
    }
    return input;
}

bool formatLabelNumber(const EtkObject& object, QString& text, QString& error)
{
    return formatLabelNumber(object, text, error, programNumberSeparators());
}

bool formatLabelNumber(const EtkObject& object, QString& text, QString& error, const NumberSeparators& separators)
{
    if (object.kind != ObjectKind::Text || object.numberFormat == 0 || text.isEmpty())
        return true;
    // Formats 1–5 work on the text alone and ignore `separators`. Leading spaces and zeros are
    // stripped, then a ',' goes before the last numberFormat - 1 characters: "0012345" with format
    // 3 becomes "123,45", and "5" becomes ",5".
    if (object.numberFormat >= 1 && object.numberFormat <= 5) {
        qsizetype skip = 0;
        while (skip < text.size() && (text.at(skip) == u' ' || text.at(skip) == u'0'))
            ++skip;
        text.remove(0, skip);
        if (object.numberFormat >= 2)
            text.insert(qMax<qsizetype>(text.size() - (object.numberFormat - 1), 0), u',');
        return true;
    }
    Decimal value;
    QString result;
    // Any format other than 0–6 ends here as an error.
    if (object.numberFormat != 6 || !readFieldNumber(text, value, separators)
        || !applyNumberMask(object.numberMask, value, result)) {
        error = numberFormatError(object);
        return false;
    }
    text = result;
    return true;
}

QString plainDecimalText(const QString& number)
{
    Decimal value;
    // Invalid text gives an empty result. The exponent is expanded, leading integer zeros are
    // dropped and fraction zeros are kept: "+007.50e1" gives "75.0".
    if (!readNumberText(number, value))
        return {};
    QString text = withoutLeadingZeros(value.integer);
    if (!value.fraction.isEmpty())
        text += u'.' + value.fraction;
    if (value.negative)
        text.prepend(u'-');
    return text;
}

bool formatLabelNumber(const EtkObject& object, const LabelNumber& number, QString& text, QString& error)
{
    if (object.kind != ObjectKind::Text || object.numberFormat == 0 || text.isEmpty())
        return true;
    Decimal value;
    QString result;
    // `text` only gates the call; the digits come from `number.text`. With format 1, places is 0,
    // so the value keeps its decimals as read.
    if (object.numberFormat >= 1 && object.numberFormat <= 5 && readNumberText(number.text, value)) {
        const qsizetype places = object.numberFormat - 1;
        if (places > 0)
            value = number.whole ? shifted(value, places) : rounded(value, places);
        result = withoutLeadingZeros(value.integer);
        if (!value.fraction.isEmpty())
            result += QLocale().decimalPoint() + value.fraction;
        if (value.negative && !allZero(value))
            result.prepend(u'-');
    } else if (object.numberFormat != 6 || !readNumberText(number.text, value)
               || !applyNumberMask(object.numberMask, value, result)) {
        error = numberFormatError(object);
        return false;
    }
    text = result;
    return true;
}

} // namespace marvolect

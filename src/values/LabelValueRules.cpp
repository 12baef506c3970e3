/*
 * Checks values typed into a label against its input rules, formats them afterwards, tests label
 * conditions against a value and completes GS1 check digits. validateLabelInput runs its checks in
 * a fixed order (characters, length, choices, numeric range) and stops at the first failure with a
 * translated message. formatLabelInput then pads the value and wraps it in prefix and suffix.
 */
#include "values/LabelValueRules_p.h"

#include "language/Translation.h"

#include <QLocale>

#include <cmath>

namespace marvolect {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// ASCII letters and digits always qualify, other characters above 0x7F by their Unicode category;
// "letters" and "alnum" also allow a space, "digits" does not. Any other chars setting, including
// empty, allows every character.
bool characterAllowed(const EtkInputRules& rules, QChar c)
{
    const bool wide = c.unicode() > 0x7F;
    if (rules.chars == QLatin1String("digits"))
        return isAsciiDigit(c) || (wide && c.category() == QChar::Number_DecimalDigit);
    if (rules.chars == QLatin1String("letters"))
        return isAsciiLetter(c) || c == u' ' || (wide && c.isLetter());
    if (rules.chars == QLatin1String("alnum"))
        return isAsciiLetter(c) || isAsciiDigit(c) || c == u' ' || (wide && c.isLetterOrNumber());
    if (rules.chars == QLatin1String("custom"))
        return rules.custom.contains(c);
    return true;
}

// German reading first (decimal comma), then the C locale. "nan" and "inf"
// are no numbers a range could be checked against.
bool readNumber(const QString& text, double& number)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The German reading comes first so "1,5" gives 1.5; the C locale then takes what German
    // rejects.
    number = QLocale(QLocale::German, QLocale::Germany).toDouble(trimmed, &ok);
    if (!ok)
        number = QLocale::c().toDouble(trimmed, &ok);
    return ok && std::isfinite(number);
}

bool allAsciiDigits(QStringView text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

// GS1 modulo 10: weights 3, 1, 3, … from the rightmost digit.
QChar gs1CheckDigit(QStringView digits)
{
    int sum = 0;
    int weight = 3;
    // Example: digits "12" give 2×3 + 1×1 = 7, so the check digit is (10 − 7) % 10 = 3; the outer
    // % 10 turns a sum of 20 into 0, not 10.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += (digits[i].unicode() - u'0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return QChar(u'0' + (10 - sum % 10) % 10);
}

QString gs1CheckDigits(const QString& data)
{
    QString result;
    qsizetype p = 0;
    // Each pass copies one "(identifier)value" segment, including any text before it, where the
    // value runs to the next '('. An unmatched '(' or ')' ends the walk and the rest is copied
    // unchanged.
    while (p < data.size()) {
        const qsizetype open = data.indexOf(u'(', p);
        if (open < 0)
            break;
        const qsizetype close = data.indexOf(u')', open + 1);
        if (close < 0)
            break;
        qsizetype end = data.indexOf(u'(', close + 1);
        if (end < 0)
            end = data.size();
        const QStringView identifier = QStringView(data).mid(open + 1, close - open - 1);
        const QStringView value = QStringView(data).mid(close + 1, end - close - 1);
        result += QStringView(data).mid(p, end - p);
        // A digit is added only to a value of exactly 17 digits after (00) or 13 after (01) or
        // (02), so "(01)1234567890123" gains its check digit while a complete 14-digit value stays
        // as it is.
        if ((identifier == u"00" && allAsciiDigits(value, 17))
            || ((identifier == u"01" || identifier == u"02") && allAsciiDigits(value, 13)))
            result += gs1CheckDigit(value);
        p = end;
    }
    result += QStringView(data).mid(p);
    return result;
}

} // namespace

bool validateLabelInput(const EtkInputRules& rules, const QString& value, QString& error)
{
    error.clear();
    for (QChar c : value) {
        if (!characterAllowed(rules, c)) {
            error = tx("Das Zeichen „%1“ ist hier nicht erlaubt.").arg(c);
            return false;
        }
    }
    const qsizetype length = value.size();
    // With fixedLength, maxLength is the exact length and is no longer an upper bound; a maxLength
    // below 1 disables the exact check.
    if (rules.fixedLength && rules.maxLength >= 1 && length != rules.maxLength) {
        error = tx("Bitte genau %1 Zeichen eingeben.").arg(rules.maxLength);
        return false;
    }
    if (rules.minLength > 0 && length < rules.minLength) {
        error = tx("Bitte mindestens %1 Zeichen eingeben.").arg(rules.minLength);
        return false;
    }
    if (!rules.fixedLength && rules.maxLength > 0 && length > rules.maxLength) {
        error = tx("Bitte höchstens %1 Zeichen eingeben.").arg(rules.maxLength);
        return false;
    }
    // Choices match exactly and case-sensitively.
    if (!rules.choices.isEmpty() && !rules.choices.contains(value, Qt::CaseSensitive)) {
        error = tx("Bitte einen Wert aus der Auswahlliste wählen.");
        return false;
    }
    // The value must read as a number once either limit is set, but a limit that does not read as
    // a number is skipped.
    if (!rules.minimum.isEmpty() || !rules.maximum.isEmpty()) {
        double number = 0;
        if (!readNumber(value, number)) {
            error = tx("Bitte eine Zahl eingeben.");
            return false;
        }
        double limit = 0;
        if (!rules.minimum.isEmpty() && readNumber(rules.minimum, limit) && number < limit) {
            error = tx("Der Wert muss mindestens %1 sein.").arg(rules.minimum);
            return false;
        }
        if (!rules.maximum.isEmpty() && readNumber(rules.maximum, limit) && number > limit) {
            error = tx("Der Wert darf höchstens %1 sein.").arg(rules.maximum);
            return false;
        }
    }
    return true;
}

QString formatLabelInput(const EtkInputRules& rules, const QString& value)
{
    QString v = value;
    // Only the first character of pad is used, and only up to maxLength: maxLength 5, pad "0",
    // padLeft turns "42" into "00042".
    if (!rules.pad.isEmpty() && v.size() < rules.maxLength) {
        const QString padding(rules.maxLength - v.size(), rules.pad.front());
        v = rules.padLeft ? padding + v : v + padding;
    }
    return rules.prefix + v + rules.suffix;
}

bool labelConditionMet(const EtkCondition& condition, const QString& value)
{
    // Any operator not named here means "not empty"; "empty" ignores surrounding blanks.
    if (condition.op == QLatin1String("empty"))
        return value.trimmed().isEmpty();
    if (condition.op == QLatin1String("equals"))
        return value == condition.value;
    if (condition.op == QLatin1String("notEquals"))
        return value != condition.value;
    if (condition.op == QLatin1String("contains"))
        return value.contains(condition.value, Qt::CaseInsensitive);
    return !value.trimmed().isEmpty();
}

QString completeGs1CheckDigits(const QString& data)
{
    return gs1CheckDigits(data);
}

QString fieldName(const EtkObject& object)
{
    // An unlabelled object is named by its number.
    return object.label.isEmpty() ? QString::number(object.number) : object.label;
}

} // namespace marvolect

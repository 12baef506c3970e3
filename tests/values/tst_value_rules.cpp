// Print-time input checks and dressing, print conditions and GS1 check digits.

#include "testmain.h"
#include "values/LabelValueRules_p.h"

using namespace marvolect;

namespace {

// Builds rules that set only the character class and the custom character set. Every other field
// keeps the default that EtkInputRules gives it, so a row built this way checks the characters
// alone.
EtkInputRules rulesWithChars(const QString& chars, const QString& custom = {})
{
    EtkInputRules rules;
    rules.chars = chars;
    rules.custom = custom;
    return rules;
}

} // namespace

// Registers EtkInputRules with Qt's meta-type system. Without this it could not be a QTest data
// column or be read back with QFETCH.
Q_DECLARE_METATYPE(marvolect::EtkInputRules)

class ValueRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the rules, the typed value and the exact German message expected from
    // validateLabelInput. The rows also fix the order of checks: characters come before length,
    // and choices come before the numeric range.
    void validation_data()
    {
        QTest::addColumn<EtkInputRules>("rules");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error"); // empty = accepted

        // Only the first refused character is reported, quoted in German quotation marks: in
        // "12a4" that is "a".
        QTest::newRow("digits: letter") << rulesWithChars("digits") << "12a4" << "Das Zeichen „a“ ist hier nicht erlaubt.";
        // The digits class accepts any Unicode decimal digit, such as the Arabic-Indic three. The
        // superscript two in the next row is numeric but no decimal digit, so it is refused.
        QTest::newRow("digits: Arabic-Indic") << rulesWithChars("digits") << QString(u"1\u06632") << "";
        QTest::newRow("digits: superscript is no decimal digit")
            << rulesWithChars("digits") << QString(u"1\u00B2") << QString(u"Das Zeichen „\u00B2“ ist hier nicht erlaubt.");
        // The letters class lets blanks and umlauts through but refuses a hyphen.
        QTest::newRow("letters: umlaut and blank") << rulesWithChars("letters") << "Müller Anna" << "";
        QTest::newRow("letters: hyphen") << rulesWithChars("letters") << "Anna-Lena" << "Das Zeichen „-“ ist hier nicht erlaubt.";
        // The alnum class also accepts a blank, while an underscore is refused.
        QTest::newRow("alnum") << rulesWithChars("alnum") << "Bö 12" << "";
        QTest::newRow("alnum: underscore") << rulesWithChars("alnum") << "a_b" << "Das Zeichen „_“ ist hier nicht erlaubt.";
        // The custom set is compared case-sensitively: "A" is refused although "a" is in "abc".
        QTest::newRow("custom: exact case") << rulesWithChars("custom", "abc") << "abA" << "Das Zeichen „A“ ist hier nicht erlaubt.";
        // An empty custom set refuses any character, yet an empty value has nothing to refuse and
        // passes.
        QTest::newRow("custom empty: first char") << rulesWithChars("custom") << "xy" << "Das Zeichen „x“ ist hier nicht erlaubt.";
        QTest::newRow("custom empty: empty value") << rulesWithChars("custom") << "" << "";
        // A class name outside the known ones applies no character check at all.
        QTest::newRow("unknown class") << rulesWithChars("whatever") << "#!" << "";

        // With fixedLength and a maxLength of 5, both 4 and 6 characters give the same "exactly 5"
        // message. The minLength of 3 is not what gets reported.
        EtkInputRules fixed;
        fixed.fixedLength = true;
        fixed.maxLength = 5;
        fixed.minLength = 3;
        QTest::newRow("fixed: too short") << fixed << "1234" << "Bitte genau 5 Zeichen eingeben.";
        QTest::newRow("fixed: exact") << fixed << "12345" << "";
        QTest::newRow("fixed: too long") << fixed << "123456" << "Bitte genau 5 Zeichen eingeben.";
        // With maxLength 0, a fixed length falls back to the minimum: "12" fails the minimum of 3,
        // and "1234567" passes because there is no upper bound.
        fixed.maxLength = 0;
        QTest::newRow("fixed without max: minimum") << fixed << "12" << "Bitte mindestens 3 Zeichen eingeben.";
        QTest::newRow("fixed without max: long") << fixed << "1234567" << "";

        EtkInputRules lengths;
        lengths.minLength = 2;
        lengths.maxLength = 4;
        QTest::newRow("min length") << lengths << "1" << "Bitte mindestens 2 Zeichen eingeben.";
        QTest::newRow("max length") << lengths << "12345" << "Bitte höchstens 4 Zeichen eingeben.";
        // An empty value counts as zero characters, so it fails a minimum of 2 instead of being
        // skipped.
        QTest::newRow("empty below min") << lengths << "" << "Bitte mindestens 2 Zeichen eingeben.";
        // The character check comes before the length check.
        lengths.chars = QStringLiteral("digits");
        // "x" is both outside the digits class and shorter than 2, yet only the character message
        // appears.
        QTest::newRow("chars before length") << lengths << "x" << "Das Zeichen „x“ ist hier nicht erlaubt.";

        // Choices are matched case-sensitively, so "a" does not match "A".
        EtkInputRules choices;
        choices.choices = QStringList{"A", "B"};
        QTest::newRow("choice: case differs") << choices << "a" << "Bitte einen Wert aus der Auswahlliste wählen.";
        QTest::newRow("choice: exact") << choices << "B" << "";

        EtkInputRules range;
        // The limits are text read as numbers with a German decimal comma, so "1,5" means 1.5.
        range.minimum = QStringLiteral("1,5");
        range.maximum = QStringLiteral("10");
        QTest::newRow("below minimum") << range << "0,9" << "Der Wert muss mindestens 1,5 sein.";
        QTest::newRow("above maximum") << range << "12" << "Der Wert darf höchstens 10 sein.";
        // Surrounding blanks are ignored, and both the German "2,5" and the C-locale "9.5" are
        // read as numbers inside 1.5 to 10.
        QTest::newRow("inside, German") << range << " 2,5 " << "";
        QTest::newRow("inside, C locale") << range << "9.5" << "";
        // "1.000" is read with the German group separator as one thousand, not as 1.0, so it is
        // above 10.
        QTest::newRow("German grouping") << range << "1.000" << "Der Wert darf höchstens 10 sein.";
        QTest::newRow("not a number") << range << "abc" << "Bitte eine Zahl eingeben.";
        QTest::newRow("empty") << range << "" << "Bitte eine Zahl eingeben.";
        // Text that C-style parsing could take as not-a-number still counts as no number.
        QTest::newRow("nan is no number") << range << "nan" << "Bitte eine Zahl eingeben.";
        // Choices come before the range.
        range.choices = QStringList{"20"};
        // "5" lies inside the range but is refused because it is not among the choices, which are
        // checked first.
        QTest::newRow("choices before range") << range << "5" << "Bitte einen Wert aus der Auswahlliste wählen.";

        // A minimum of "x" cannot be read, so no lower limit applies. The value -100 passes
        // because it is also below the maximum of 3.
        EtkInputRules badLimit;
        badLimit.minimum = QStringLiteral("x");
        badLimit.maximum = QStringLiteral("3");
        QTest::newRow("unreadable limit ignored") << badLimit << "-100" << "";
    }

    void validation()
    {
        QFETCH(EtkInputRules, rules);
        QFETCH(QString, value);
        QFETCH(QString, error);
        // Seeding the message with "stale" proves that validateLabelInput always overwrites it,
        // leaving it empty on success. The return value must be true exactly when no error is
        // expected.
        QString message = QStringLiteral("stale");
        QCOMPARE(validateLabelInput(rules, value, message), error.isEmpty());
        QCOMPARE(message, error);
    }

    void formatting()
    {
        EtkInputRules rules;
        // Only the pad's first character, "0", is used as filler: "42" becomes "000042" at width
        // 6, and the prefix goes before the padding.
        rules.pad = QStringLiteral("0x");
        rules.padLeft = true;
        rules.maxLength = 6;
        rules.prefix = QStringLiteral("LOT-");
        QCOMPARE(formatLabelInput(rules, "42"), QStringLiteral("LOT-000042"));
        // A value longer than maxLength is neither padded nor cut.
        QCOMPARE(formatLabelInput(rules, "1234567"), QStringLiteral("LOT-1234567"));
        rules.padLeft = false;
        rules.suffix = QStringLiteral("/E");
        // With padLeft false the filler goes on the right ("420000"), and the suffix follows the
        // padding.
        QCOMPARE(formatLabelInput(rules, "42"), QStringLiteral("LOT-420000/E"));
        // A maxLength of 0 means no target width, so nothing is padded.
        rules.maxLength = 0;
        rules.suffix.clear();
        QCOMPARE(formatLabelInput(rules, "42"), QStringLiteral("LOT-42"));
        rules.maxLength = 6;
        // An empty pad string means no padding even when a width is set.
        rules.pad.clear();
        QCOMPARE(formatLabelInput(rules, "42"), QStringLiteral("LOT-42"));
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("compare");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("met");
        // contains ignores case, and an empty compare text counts as contained in an empty value.
        QTest::newRow("contains ignoring case") << "contains" << "abc" << "xxABCxx" << true;
        QTest::newRow("contains: missing") << "contains" << "abd" << "xxABCxx" << false;
        QTest::newRow("contains empty") << "contains" << "" << "" << true;
        // equals and notEquals compare case-sensitively.
        QTest::newRow("equals is case-sensitive") << "equals" << "abc" << "ABC" << false;
        QTest::newRow("equals") << "equals" << "abc" << "abc" << true;
        QTest::newRow("notEquals") << "notEquals" << "abc" << "ABC" << true;
        QTest::newRow("notEquals: same") << "notEquals" << "abc" << "abc" << false;
        // empty and notEmpty treat a value of only blanks as empty.
        QTest::newRow("empty: blanks") << "empty" << "" << "   " << true;
        QTest::newRow("empty: text") << "empty" << "" << " x " << false;
        QTest::newRow("notEmpty: empty") << "notEmpty" << "" << "" << false;
        QTest::newRow("notEmpty: text") << "notEmpty" << "" << "a" << true;
        // Op names are case-sensitive. "Equals" with a blank value is not met, while an empty op
        // with text "x" is met.
        QTest::newRow("unknown op: blanks") << "Equals" << "" << "  " << false;
        QTest::newRow("no op: text") << "" << "" << "x" << true;
    }

    void conditions()
    {
        QFETCH(QString, op);
        QFETCH(QString, compare);
        QFETCH(QString, value);
        QFETCH(bool, met);
        // Only the operation and the compared text are set; the field value is passed separately.
        EtkCondition condition;
        condition.op = op;
        condition.value = compare;
        QCOMPARE(labelConditionMet(condition, value), met);
    }

    void gs1_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        // After (01) or (02), 13 digits get a 14th GS1 mod-10 check digit, and after (00), 17
        // digits get an 18th. Worked example for 0400638133393, weighting 3,1 from the right:
        // 9+9+9+3+9+1+24+3+18+0+0+4+0 = 89, so the check digit is 10−9 = 1.
        QTest::newRow("GTIN completed") << "(01)0400638133393(17)271231" << "(01)04006381333931(17)271231";
        QTest::newRow("GTIN complete") << "(01)04006381333931" << "(01)04006381333931";
        // The text is left unchanged when it has no identifier in brackets, when a bracket is
        // never closed, or when the identifier is (03).
        QTest::newRow("no brackets") << "0400638133393" << "0400638133393";
        QTest::newRow("open bracket only") << "(01" << "(01";
        QTest::newRow("SSCC") << "(00)10614141234567890" << "(00)106141412345678908";
        QTest::newRow("(02) with text around") << "x(02)0400638133393(10)AB" << "x(02)04006381333931(10)AB";
        // A sum of 0 is already divisible by 10, so the added digit is 0, not 10.
        QTest::newRow("sum divisible by 10") << "(01)0000000000000" << "(01)00000000000000";
        QTest::newRow("other identifier") << "(03)0400638133393" << "(03)0400638133393";
        // A letter among the digits stops completion, and a complete value with a wrong check
        // digit is kept as it is, not corrected.
        QTest::newRow("letter in value") << "(01)04006381333a3" << "(01)04006381333a3";
        QTest::newRow("wrong digit kept") << "(01)04006381333930" << "(01)04006381333930";
        // Every bracketed identifier is completed on its own, and an unclosed one after a
        // completed one is left alone.
        QTest::newRow("two identifiers") << "(01)0400638133393(02)0400638133393" << "(01)04006381333931(02)04006381333931";
        QTest::newRow("unclosed after one") << "(01)0400638133393(17" << "(01)04006381333931(17";
        QTest::newRow("empty") << "" << "";
    }

    void gs1()
    {
        QFETCH(QString, data);
        QFETCH(QString, expected);
        QCOMPARE(completeGs1CheckDigits(data), expected);
    }

    void fieldNames()
    {
        // fieldName shows the object's number as text while the label is empty, and the label once
        // it is set.
        EtkObject object;
        object.number = 3;
        QCOMPARE(fieldName(object), QStringLiteral("3"));
        object.label = QStringLiteral("Charge");
        QCOMPARE(fieldName(object), QStringLiteral("Charge"));
    }
};

MARVOLECT_TEST_MAIN(ValueRulesTest)
#include "tst_value_rules.moc"

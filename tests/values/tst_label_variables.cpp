// Variable resolution: copy links, cycles, field links, inputs, global
// variables, dates, GS1 check digits, conditions and variable images.

#include "language/Translation.h"
#include "testmain.h"
#include "values/GlobalVariables.h"
#include "values/LabelVariables.h"

#include <QBuffer>
#include <QDir>
#include <QScopeGuard>
#include <QImageReader>
#include <QLocale>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace marvolect;

namespace {

// Builds a bare object of the given kind; every member not passed keeps its default. With an empty
// label the warnings name the object by its number instead, as brokenLinksShowFehler expects „2“
// for the unlabelled field.
EtkObject field(ObjectKind kind, qint32 number, const QString& text, qint32 dataMode, const QString& label = {})
{
    EtkObject object;
    object.kind = kind;
    object.number = number;
    object.text = text;
    object.dataMode = dataMode;
    object.label = label;
    return object;
}

// Shorthand for a text object. dataMode defaults to 0, which in these cases leaves the stored text
// as it is, so such objects serve as plain sources: text(1, "ABC") stays "ABC".
EtkObject text(qint32 number, const QString& value, qint32 dataMode = 0, const QString& label = {})
{
    return field(ObjectKind::Text, number, value, dataMode, label);
}

// A data takeover row (slots 1..10) or the field link (slot 11).
void link(EtkObject& object, int slot, char letter, qint32 number, qint32 from = 1, qint32 count = 1)
{
    // Writes the row straight into copyFields at index slot, so slot 0 is never set here and a
    // second call for a slot replaces the first. The letter and number name the source object, as
    // 'T' with 1 names the text numbered 1. from is a 1-based character position and count a
    // character count, so from 2 with count 10 on "ABC" yields "BC".
    object.copyFields[static_cast<size_t>(slot)] = EtkCopyField{letter, number, from, count};
}

// The label is fixed to "Bild", which imageWarning names, and imageData starts as the embedded
// bytes, which the cases expect to remain whenever the variable source yields nothing usable.
// base64 tells whether the source value is Base64 image bytes or a file path.
EtkObject graphic(const EtkValueReference& source, bool base64, const QByteArray& embedded = "embedded")
{
    EtkObject object;
    object.kind = ObjectKind::Graphic;
    object.label = QStringLiteral("Bild");
    object.imageData = embedded;
    object.imageSource = EtkImageSource{source, base64};
    return object;
}

// Letter 0 and number 0 make the reference name a record column instead of an object; conditions
// checks source.letter == 0 to tell these apart from field references.
EtkValueReference column(const QString& name)
{
    return EtkValueReference{0, 0, name};
}

// Gathers the texts in object order so a whole resolution can be checked with one comparison.
QStringList texts(const QList<EtkObject>& objects)
{
    QStringList out;
    for (const EtkObject& object : objects)
        out << object.text;
    return out;
}

// Takes the document by value and returns the resolved copy, so a caller can resolve the same
// document again under other options. error starts as "stale" so a call that reports success must
// also clear it; a failure only warns, leaving the following comparisons to show what differs.
EtkDocument resolved(EtkDocument document, const LabelVariableOptions& options = {})
{
    QString error = QStringLiteral("stale");
    const bool ok = resolveLabelVariables(document, error, options);
    if (!ok || !error.isEmpty())
        qWarning("resolveLabelVariables reported failure");
    return document;
}

// A small file that stands for an image.
bool writePicture(const QString& path)
{
    // The length check fails if only part of the 7 bytes is written. The bytes are no real PNG;
    // the cases compare them as plain bytes.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("PNGDATA") == 7;
}

// A file of `size` zero bytes that takes no room on the disk.
bool writeSparse(const QString& path, qint64 size)
{
    // resize extends the newly truncated file to size, filled with zero bytes; the result is false
    // if opening or resizing fails. Used for files exactly at and one byte past
    // kVariableImageFileLimit.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// The header of a 24-bit BMP of the given size, without its pixels: what a
// reader needs to tell the picture's size.
QByteArray bmpHeader(qint32 width, qint32 height)
{
    // 54 bytes: the 14-byte BMP file header plus the 40-byte info header. put writes value
    // little-endian over length bytes, byte i taking bits 8i to 8i+7, so a width of 9000 (0x2328)
    // at offset 18 becomes 0x28, 0x23, 0, 0. Offsets 2 and 10 hold file size and pixel offset
    // (both 54), 14 the info header size, 18 and 22 width and height, 26 one plane, 28 the 24 bits
    // per pixel.
    QByteArray bytes(54, '\0');
    const auto put = [&bytes](int offset, quint32 value, int length) {
        for (int i = 0; i < length; ++i)
            bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 54, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // The 64 zero bytes after the header belong to the returned bytes, so a picture that is
    // accepted comes back as all 118 bytes.
    return bytes + QByteArray(64, '\0');
}

QString imageWarning(const QString& value)
{
    // The exact warning for a graphic made by graphic(), whose label is always "Bild". value is
    // the path or Base64 text as it was tried; long values appear cut to their first 200
    // characters, which the callers mirror with left(200).
    return QString(u"Das Bild „%1“ für „Bild“ konnte nicht geladen werden; das eingebettete Bild wird gedruckt.").arg(value);
}

} // namespace

// Lets QTest data columns and QFETCH carry EtkValueReference, which conditions_data needs for its
// source column.
Q_DECLARE_METATYPE(marvolect::EtkValueReference)

class LabelVariablesTest : public QObject
{
    Q_OBJECT

private slots:
    // Objects that copy from each other form a cycle: the resolution keeps every stored text and
    // warns once per cycle, naming the object at which the walk first comes back.
    void cycleKeepsStoredTexts()
    {
        EtkDocument document;
        // A takes the first three characters of B in slot 1 and B takes from A in slot 3, so
        // resolving either needs the other.
        EtkObject a = text(1, "a-stored", 4, "A");
        link(a, 1, 'T', 2, 1, 3);
        EtkObject b = text(2, "b-stored", 4, "B");
        link(b, 3, 'T', 1, 1, 3);
        // A field link into the cycle: the follower keeps its own stored text rather than B's, and
        // adds no warning of its own.
        EtkObject follower = text(3, "follower", 6, "C");
        link(follower, 11, 'T', 2);
        // A field link to itself is a cycle of one and is reported under its own label D.
        EtkObject self = text(4, "self", 6, "D");
        link(self, 11, 'T', 4);
        document.objects = {follower, a, b, self};

        const EtkDocument out = resolved(document);
        QCOMPARE(texts(out.objects), QStringList({"follower", "a-stored", "b-stored", "self"}));
        // The follower is examined first, so the cycle is met at B.
        QCOMPARE(out.warnings, QStringList({QString(u"Zyklische Kopierfeld-Verknüpfung bei „B“."),
                                            QString(u"Zyklische Kopierfeld-Verknüpfung bei „D“.")}));

        // Resolved without the follower, the walk starts at A and returns to A, so the warning
        // names A instead of B.
        document.objects = {a, b};
        QCOMPARE(resolved(document).warnings, QStringList({QString(u"Zyklische Kopierfeld-Verknüpfung bei „A“.")}));
    }

    // Every object that cannot be resolved gets the text "Fehler", while the plain source "src"
    // stays untouched. Each failing object yields at most one warning, in object order.
    void brokenLinksShowFehler()
    {
        EtkDocument document;
        // Mode 6 with no field link in slot 11 is reported as a missing source field.
        EtkObject unused = text(1, "x", 6, "Leer");
        // Links to number 9, which no object has; having no label, it is named „2“ in the warning.
        EtkObject gone = text(2, "x", 6);
        link(gone, 11, 'T', 9);
        // Slot 1 is valid (one character of "src"), but slot 2 starts at position 0; one bad slot
        // turns the whole object into "Fehler", and the warning names slot 2.
        EtkObject badFrom = text(3, "x", 4, "Von");
        link(badFrom, 1, 'T', 10, 1, 1);
        link(badFrom, 2, 'T', 1, 0, 2);
        // Mode 4 with no slot filled is reported like a missing source field.
        EtkObject noSlots = text(4, "x", 4, "Keine");
        // Takes from the broken object 2: it becomes "Fehler" too but adds no warning, since the
        // source already reported its own.
        EtkObject takesBroken = text(5, "x", 4, "Nimmt");
        link(takesBroken, 1, 'T', 2);
        // A barcode whose field link uses the letter 'G'; it gets the same warning as a link
        // without an existing source.
        EtkObject badLetter = field(ObjectKind::Barcode, 1, "x", 6, "Strich");
        link(badLetter, 11, 'G', 1);
        document.objects = {unused, gone, badFrom, noSlots, takesBroken, badLetter, text(10, "src")};

        const EtkDocument out = resolved(document);
        QCOMPARE(texts(out.objects), QStringList(6, "Fehler") << "src");
        QCOMPARE(out.warnings, QStringList({
                                   QString(u"Für „Leer“ fehlt das Quellfeld."),
                                   QString(u"Kopierfeld 11 in „2“ benötigt eine vorhandene Quelle und gültige Zeichenpositionen."),
                                   QString(u"Kopierfeld 2 in „Von“ benötigt eine vorhandene Quelle und gültige Zeichenpositionen."),
                                   QString(u"Für „Keine“ fehlt das Quellfeld."),
                                   QString(u"Kopierfeld 11 in „Strich“ benötigt eine vorhandene Quelle und gültige Zeichenpositionen."),
                               }));
    }

    // Objects are resolved in list order and a link reads its source's text as it stands at that
    // moment, so one source can give its stored text to an earlier object and its resolved text to
    // a later one.
    void takeoverAndFieldLinks()
    {
        EtkDocument document;
        EtkObject source = text(1, "ABC");
        // Slot 1 gives nothing, slot 2 "BC" and slot 4 "A", joined in slot order into "BCA", which
        // replaces the stored "old".
        EtkObject clipped = text(2, "old", 4);
        link(clipped, 1, 'T', 1, 5, 2);  // starts beyond the end: nothing
        link(clipped, 2, 'T', 1, 2, 10); // only what is there
        link(clipped, 4, 'T', 1, 1, 1);  // unused slots in between are skipped
        EtkObject early = text(3, "early", 6);
        link(early, 11, 'T', 4); // a later takeover field: still its stored text
        // Takes the first two characters of clipped, already resolved to "BCA", hence "BC".
        EtkObject later = text(4, "stored", 4);
        link(later, 1, 'T', 2, 1, 2);
        // Comes after later, so it reads later's resolved "BC", while early read "stored".
        EtkObject afterwards = text(5, "x", 6);
        link(afterwards, 11, 'T', 4);
        // numberFormat 3 on a field link turns the linked "00123" into "1,23" here.
        EtkObject formatted = text(6, "x", 6);
        link(formatted, 11, 'T', 7);
        formatted.numberFormat = 3;
        EtkObject number = text(7, "00123", 0);
        // numberFormat 6 needs a mask; with the mask cleared the object becomes "Fehler" and its
        // label appears in the warning.
        EtkObject badMask = text(8, "x", 6, "Maske");
        link(badMask, 11, 'T', 1);
        badMask.numberFormat = 6;
        badMask.numberMask.clear(); // no mask: the format cannot be applied
        document.objects = {source, clipped, early, later, afterwards, formatted, number, badMask};

        const EtkDocument out = resolved(document);
        QCOMPARE(texts(out.objects),
                 QStringList({"ABC", "BCA", "stored", "BC", "BC", "1,23", "00123", "Fehler"}));
        QCOMPARE(out.warnings, QStringList({QString(u"Die Zahlenformatierung von „Maske“ ist ungültig.")}));
    }

    // A field link reads its source's text with the separators that wrote
    // it: a mask writes the locale's, a fixed number of decimals and a
    // number from a database group no thousands, any other text is read in
    // the program language. A link to a link that leaves its text alone
    // reads it as its own source was read.
    void fieldLinksReadTheirSourcesSeparators_data()
    {
        // Each row sets the program language and default locale, the source's text or database
        // value, its number format and mask, and the final link's mask; expected joins the
        // source's resolved text and the masked link's with a bar.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("source"); // the source's text, or a database value after "db:"
        QTest::addColumn<int>("sourceFormat");
        QTest::addColumn<QString>("sourceMask");
        QTest::addColumn<QString>("linkMask");
        QTest::addColumn<QString>("expected"); // the source's text, then the link's
        QTest::newRow("English text") << "en" << "en_US" << "1,234.50" << 0 << "" << "0.00 'EUR'"
                                      << "1,234.50|1234.50 EUR";
        QTest::newRow("German text") << "de" << "de_DE" << "1.234,50" << 0 << "" << "0.00" << "1.234,50|1234,50";
        // from links to raw "1,234.5" and formats it with "#,##0.00" under de_DE, giving
        // "1.234,50"; since a mask wrote it, the masked link reads it with de_DE separators
        // although the language is English, giving "1234,50".
        QTest::newRow("German mask, English language") << "en" << "de_DE" << "1,234.5" << 6 << "#,##0.00" << "0.00"
                                                       << "1.234,50|1234,50";
        QTest::newRow("English mask, German language") << "de" << "en_US" << "1.234,5" << 6 << "#,##0.00" << "0.00"
                                                       << "1,234.50|1234.50";
        // A database decimal shows as "1.234" and is read with no thousands, as 1.234, which
        // "0.000" writes as "1,234"; the same value as a quoted database text is read in German as
        // 1234, giving "1234,000".
        QTest::newRow("database number, German") << "de" << "de_DE" << "db:1.234" << 0 << "" << "0.000"
                                                 << "1.234|1,234";
        QTest::newRow("database text, German") << "de" << "de_DE" << "db:'1.234'" << 0 << "" << "0.000"
                                               << "1.234|1234,000";
        QTest::newRow("database number, English") << "en" << "en_US" << "db:1234.5" << 0 << "" << "#,##0.00"
                                                  << "1234.5|1,234.50";
        // Format 4 turns "001234" into "1,234" in both languages; the link reads it with no
        // thousands as 1.234, which "0.000" writes as "1.234" under en_US and "1,234" under de_DE.
        QTest::newRow("three decimals, English") << "en" << "en_US" << "001234" << 4 << "" << "0.000"
                                                 << "1,234|1.234";
        QTest::newRow("three decimals, German") << "de" << "de_DE" << "001234" << 4 << "" << "0.000"
                                                << "1,234|1,234";
    }

    void fieldLinksReadTheirSourcesSeparators()
    {
        QFETCH(QString, language);
        QFETCH(QString, locale);
        QFETCH(QString, source);
        QFETCH(int, sourceFormat);
        QFETCH(QString, sourceMask);
        QFETCH(QString, linkMask);
        QFETCH(QString, expected);
        // Both settings are global; they are set back to German below before any comparison, since
        // a failing QCOMPARE returns at once and would otherwise leave them set for later cases.
        applyProgramLanguage(language);
        QLocale::setDefault(QLocale(locale));
        // The source: a database field, a fixed text, or a link formatting
        // a fixed text (T3), since number formats apply to those only.
        EtkObject from = text(1, source);
        from.numberFormat = sourceFormat;
        from.numberMask = sourceMask;
        EtkObject raw = text(3, source);
        DatabaseRow record;
        // A "db:" value turns from into a database field named wert: a quoted value enters the
        // record as plain text without its quotes, so "'1.234'" gives "1.234"; anything else
        // enters as a DatabaseDecimal.
        if (source.startsWith(u"db:")) {
            from.dataMode = 3;
            from.databaseField = QStringLiteral("wert");
            const QString value = source.mid(3);
            record.insert(from.databaseField, value.startsWith(u'\'')
                                                  ? QVariant(value.mid(1, value.size() - 2))
                                                  : QVariant::fromValue(DatabaseDecimal{value}));
        } else if (sourceFormat != 0) {
            from.dataMode = 6;
            link(from, 11, 'T', 3);
        }
        // Through a field link that leaves the text alone, then the mask.
        EtkObject plain = text(4, "x", 6);
        link(plain, 11, 'T', 1);
        // masked reads through plain rather than from, so the last comparison can show that plain
        // hands the text on unchanged.
        EtkObject masked = text(2, "x", 6);
        link(masked, 11, 'T', 4);
        masked.numberFormat = 6;
        masked.numberMask = linkMask;
        EtkDocument document;
        document.objects = {from, plain, masked, raw};
        QString error;
        // For rows without "db:" the record stays empty; the returned error is not checked.
        bindSqliteRow(document, record, error);
        const EtkDocument out = resolved(document);
        applyProgramLanguage(QStringLiteral("de"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(out.objects.at(0).text + u'|' + out.objects.at(2).text, expected);
        // plain must equal from: a link that leaves the text alone gives exactly its source's
        // resolved text.
        QCOMPARE(out.objects.at(1).text, out.objects.at(0).text);
    }

    // The source holds 600000 characters. A field link copying it all, or two slots of 300000
    // each, is refused as too long; two slots of 262144 each, 524288 in total, are accepted.
    void overlongValues()
    {
        const QString half(300000, u'x');
        EtkDocument document;
        EtkObject source = text(1, half + half);
        EtkObject linked = text(2, "x", 6, "Lang");
        link(linked, 11, 'T', 1);
        EtkObject taken = text(3, "x", 4, "Zwei");
        link(taken, 1, 'T', 1, 1, 300000);
        link(taken, 2, 'T', 1, 1, 300000);
        EtkObject fits = text(4, "x", 4);
        link(fits, 1, 'T', 1, 1, 262144);
        link(fits, 2, 'T', 1, 1, 262144);
        document.objects = {source, linked, taken, fits};

        const EtkDocument out = resolved(document);
        QCOMPARE(out.objects[1].text, QString("Fehler"));
        QCOMPARE(out.objects[2].text, QString("Fehler"));
        QCOMPARE(out.objects[3].text.size(), 524288);
        // The two refusals are worded after their kind, field link or takeover, and each names its
        // object's label.
        QCOMPARE(out.warnings, QStringList({QString(u"Der Inhalt der Feldverknüpfung „Lang“ ist zu lang."),
                                            QString(u"Der Inhalt von Kopierfeld „Zwei“ ist zu lang.")}));
    }

    void longLinkChain()
    {
        // Each field links to the one before it; checked from the last one.
        EtkDocument document;
        document.objects.append(text(1, "start"));
        // Object n links to n - 1 and is prepended, so the list runs 5000, 4999 down to 1 and
        // every link's source comes after it.
        for (int n = 2; n <= 5000; ++n) {
            EtkObject next = text(n, "x", 6);
            link(next, 11, 'T', n - 1);
            document.objects.prepend(next);
        }
        // A chain 4999 links deep resolves without any warning.
        const EtkDocument out = resolved(document);
        QVERIFY(out.warnings.isEmpty());
        QCOMPARE(out.objects.last().text, QString("start"));
        // In drawing order the later sources still hold their stored text.
        QCOMPARE(out.objects.first().text, QString("x"));
    }

    // Takes the 17 characters "(01)0400638133393" into barcodes of four types; types 17, 31 and 32
    // get a GS1 check digit appended, while type 20 takes the text unchanged.
    void gs1CheckDigits()
    {
        EtkDocument document;
        document.objects.append(text(1, "(01)0400638133393"));
        for (qint32 type : {17, 31, 32, 20}) {
            EtkObject code = field(ObjectKind::Barcode, type, "x", 4);
            code.barcodeType = type;
            link(code, 1, 'T', 1, 1, 17);
            document.objects.append(code);
        }
        const EtkDocument out = resolved(document);
        // The mod-10 check digit of 0400638133393: from the right the digits, weighted 3, 1, 3 and
        // so on, sum to 89, and 10 minus 9 gives 1.
        QCOMPARE(texts(out.objects), QStringList({"(01)0400638133393", "(01)04006381333931", "(01)04006381333931",
                                                  "(01)04006381333931", "(01)0400638133393"}));
    }

    // Global variables are files in variableDirectory, written here with writeGlobalVariable.
    // Names match ignoring case and surrounding spaces, and typed inputs are stored as globals
    // before global fields are read, so every field named Charge sees the raw "42".
    void inputsAndGlobalVariables()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString error;
        QVERIFY(writeGlobalVariable(folder.path(), "Charge", "from file", error));
        QVERIFY(writeGlobalVariable(folder.path(), "Datei", "aus Datei", error));
        QVERIFY(writeGlobalVariable(folder.path(), "Zähler", "0100", error));

        EtkDocument document;
        EtkObject before = text(1, "vorher", 7);
        before.name = "charge"; // inputs are stored before global fields are read
        // Takes "42" from inputValues; its rules print "L-0042" (prefix, then 0-padded to the
        // fixed length 4), but the global keeps the unpadded "42".
        EtkObject input = text(2, "stored", 2);
        input.global = true;
        input.name = "Charge";
        EtkInputRules rules;
        rules.prefix = "L-";
        rules.pad = "0";
        rules.maxLength = 4;
        rules.fixedLength = true;
        input.inputRules = rules;
        EtkObject shared = text(3, "x", 7);
        shared.name = "  CHARGE ";
        EtkObject fromFile = text(4, "x", 7);
        fromFile.name = "Datei";
        // No such variable file: the text becomes "Fehler" and the warning is the error
        // readGlobalVariable gives for that name.
        EtkObject missing = text(5, "x", 7, "Fehlt");
        missing.name = "Fehlt";
        // The global counter takes the file's "0100"; the local counter of the same name keeps
        // "0001".
        EtkObject counter = text(6, "0001", 1);
        counter.global = true;
        counter.name = "Zähler";
        EtkObject localCounter = text(7, "0001", 1);
        localCounter.name = "Zähler";
        // A global input with no typed value takes the variable from the file.
        EtkObject globalInput = text(8, "typed?", 2);
        globalInput.global = true;
        globalInput.name = "Datei";
        // A plain input with the same rules and no value keeps "kept"; already four characters
        // long, it needs no padding and prints as "L-kept".
        EtkObject plainInput = text(9, "kept", 2);
        plainInput.inputRules = rules;
        document.objects = {before, input, shared, fromFile, missing, counter, localCounter, globalInput, plainInput};

        LabelVariableOptions options;
        options.variableDirectory = folder.path();
        // Key 1 reaches the one input that gets a value here (its number is 2); key 99 matches no
        // input and causes no warning.
        options.inputValues.insert(1, "42");
        options.inputValues.insert(99, "nobody");
        const EtkDocument out = resolved(document, options);

        QString readError;
        QString ignored;
        // Reads the missing variable only to get the exact error text the resolution must report.
        QVERIFY(!readGlobalVariable(folder.path(), "Fehlt", ignored, readError));
        // Step 4 runs before step 5: the global field before the input sees it too.
        QCOMPARE(texts(out.objects), QStringList({"42", "L-0042", "42", "aus Datei", "Fehler", "0100", "0001",
                                                  "aus Datei", "L-kept"}));
        QCOMPARE(out.warnings, QStringList({readError}));

        // globalValues take precedence over the files, with " DATEI " matching Datei;
        // keepCounterText keeps the counter's stored "0001".
        options.keepCounterText = true;
        options.globalValues.insert(" DATEI ", "bekannt");
        const EtkDocument kept = resolved(document, options);
        QCOMPARE(kept.objects[3].text, QString("bekannt"));
        QCOMPARE(kept.objects[5].text, QString("0001"));

        // No folder: global fields keep their text and nothing is reported.
        const EtkDocument noFolder = resolved(document);
        // Resolved without options, the input gets no value either, so its rules apply to its
        // stored text, giving "L-stored".
        QCOMPARE(texts(noFolder.objects),
                 QStringList({"vorher", "L-stored", "x", "x", "x", "0001", "0001", "typed?", "L-kept"}));
        QVERIFY(noFolder.warnings.isEmpty());
    }

    // A date field keeps its stored text unless options.dateTime gives a moment; with one, the
    // object and its outside copy both get the formatted date, here one day after that moment.
    void datesOnlyWithMoment()
    {
        EtkDocument document;
        EtkObject masked = text(1, "stored", 5);
        masked.dateFormat = EtkDateFormat{"TT.MM.JJJJ", 1, 0, 0};
        document.objects = {masked};
        document.outsideObjects = {masked};
        QCOMPARE(texts(resolved(document).objects), QStringList({"stored"}));

        LabelVariableOptions options;
        options.dateTime = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
        const EtkDocument out = resolved(document, options);
        QCOMPARE(out.objects[0].text, QString("06.03.2026"));
        QCOMPARE(out.outsideObjects[0].text, QString("06.03.2026"));
    }

    // Outside objects get only part of the resolution: inputs, takeovers and global fields keep
    // their stored texts even with values offered, while a global counter takes the offered "7"
    // and a broken field link still becomes "Fehler" with its warning.
    void outsideObjects()
    {
        EtkDocument document;
        document.objects = {text(1, "ABC")};
        EtkObject input = text(2, "stored", 2);
        EtkObject takeover = text(3, "old", 4);
        // Takes from the inner object 1 "ABC", yet stays "old".
        link(takeover, 1, 'T', 1, 1, 2);
        EtkObject globalField = text(4, "kept", 7);
        globalField.name = "Wert";
        EtkObject counter = text(5, "0001", 1);
        counter.global = true;
        counter.name = "Wert";
        EtkObject broken = text(6, "x", 6, "Weg");
        link(broken, 11, 'T', 9);
        document.outsideObjects = {input, takeover, globalField, counter, broken};

        LabelVariableOptions options;
        options.inputValues.insert(1, "no input outside");
        // Offered under "wert": outside, the global field named Wert ignores it, while the global
        // counter of that name takes it.
        options.globalValues.insert("wert", "7");
        const EtkDocument out = resolved(document, options);
        QCOMPARE(texts(out.outsideObjects), QStringList({"stored", "old", "kept", "7", "Fehler"}));
        QCOMPARE(out.warnings,
                 QStringList({QString(u"Kopierfeld 11 in „Weg“ benötigt eine vorhandene Quelle und gültige Zeichenpositionen.")}));
    }

    // Each row names the value a condition reads, its operator and operand, and whether the object
    // ends hidden. Column names match ignoring case; a missing column or missing field leaves the
    // object visible, and a null value counts as empty.
    void conditions_data()
    {
        QTest::addColumn<EtkValueReference>("source");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("hidden");

        QTest::newRow("column, case ignored, not met") << column("LAND") << "equals" << "AT" << true;
        QTest::newRow("column met") << column("land") << "equals" << "DE" << false;
        QTest::newRow("missing column stays visible") << column("Fehlt") << "equals" << "DE" << false;
        QTest::newRow("null column is empty") << column("Leer") << "notEmpty" << "" << true;
        // T2 reads the resolved text of copied, which takes "ABC" from T3 among the outside
        // objects, not its stored "stored".
        QTest::newRow("resolved text of a field") << EtkValueReference{'T', 2, {}} << "equals" << "ABC" << false;
        QTest::newRow("field not met") << EtkValueReference{'T', 2, {}} << "contains" << "x" << true;
        QTest::newRow("missing field stays visible") << EtkValueReference{'B', 9, {}} << "equals" << "" << false;
    }

    void conditions()
    {
        QFETCH(EtkValueReference, source);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(bool, hidden);

        EtkDocument document;
        EtkObject conditional = text(1, "shown?");
        conditional.condition = EtkCondition{source, op, value};
        conditional.conditionHidden = !hidden; // reset on every call
        EtkObject copied = text(2, "stored", 4);
        link(copied, 1, 'T', 3, 1, 3);
        document.objects = {conditional, copied};
        // conditional is in both lists so its outside copy is judged the same way; text 3 lives
        // only here, yet copied in objects takes from it.
        document.outsideObjects = {text(3, "ABC"), conditional};

        LabelVariableOptions options;
        options.record.insert("Land", "DE");
        options.record.insert("Leer", QVariant());
        const EtkDocument out = resolved(document, options);
        QCOMPARE(out.objects[0].conditionHidden, hidden);
        QCOMPARE(out.outsideObjects[1].conditionHidden, hidden);
        // copied has no condition and stays visible.
        QCOMPARE(out.objects[1].conditionHidden, false);

        // With no record, column conditions are left unevaluated and the object shows; field
        // references do not need the record, so only column rows are checked.
        options.record.clear();
        if (source.letter == 0)
            QCOMPARE(resolved(document, options).objects[0].conditionHidden, false);
    }

    // Alone, and through the files of a print job, where a second
    // resolution takes the first one's copy of a file.
    void variableImages_data()
    {
        // Without job files each resolution reads the files itself; with them, later resolutions
        // get the bytes stored by earlier ones.
        QTest::addColumn<bool>("jobFiles");
        QTest::newRow("read by the resolution") << false;
        QTest::newRow("a print job's files") << true;
    }
    // Each graphic takes a field's text or a column value, trimmed, as a path or as Base64. Blank
    // values and missing columns keep the embedded image silently; a folder, a FIFO, a file past
    // kVariableImageFileLimit, a missing path or undecodable Base64 keep it with one warning each.
    // A file exactly at the limit is read whole.
    void variableImages()
    {
        QFETCH(bool, jobFiles);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath("bild.png");
        QVERIFY(writePicture(picture));
        const QString fifo = dir.filePath("pipe");
        // mkfifo creates a named pipe readable and writable only by its owner; 0 means it was
        // made.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString atLimit = dir.filePath("limit.bin");
        const QString oversize = dir.filePath("big.bin");
        QVERIFY(writeSparse(atLimit, kVariableImageFileLimit));
        QVERIFY(writeSparse(oversize, kVariableImageFileLimit + 1));
        // 250 characters long and never created; its warning shows only the first 200.
        const QString longMissing = dir.filePath(QString(250, u'm'));

        EtkDocument document;
        // The spaces around the path are trimmed before the file is opened.
        EtkObject path = text(1, "  " + picture + " ");
        document.objects = {path,
                            graphic(EtkValueReference{'T', 1, {}}, false),
                            graphic(column("B64"), true),
                            graphic(column("Pfad"), false),
                            graphic(column("Fifo"), false),
                            graphic(column("Gross"), false),
                            graphic(column("Grenze"), false),
                            graphic(column("Leer"), false),
                            graphic(column("Fehlt"), false),
                            graphic(column("Lang"), false),
                            graphic(column("Schlecht"), true)};
        // Mode 6 without a field link, so its warning shows where link problems fall relative to
        // the image warnings.
        EtkObject broken = text(2, "x", 6, "Weg");
        document.objects.append(broken);

        LabelVariableOptions options;
        // Trimmed, and the stray '*' does not stop decoding: the graphic gets "hello".
        options.record.insert("B64", " aGVs*bG8= ");
        options.record.insert("Pfad", dir.path()); // a folder
        options.record.insert("Fifo", fifo);
        options.record.insert("Gross", oversize);
        options.record.insert("Grenze", atLimit);
        options.record.insert("Leer", "   ");
        options.record.insert("Lang", longMissing);
        options.record.insert("Schlecht", "***");
        // One shared VariableImageFiles serves both resolutions below.
        if (jobFiles)
            options.imageFiles = std::make_shared<VariableImageFiles>();

        const EtkDocument out = resolved(document, options);
        if (jobFiles)
            QVERIFY(resolved(document, options).objects[1].imageData.constData() == out.objects[1].imageData.constData());
        QCOMPARE(out.objects[1].imageData, QByteArray("PNGDATA"));
        QCOMPARE(out.objects[2].imageData, QByteArray("hello"));
        QCOMPARE(out.objects[3].imageData, QByteArray("embedded"));
        QCOMPARE(out.objects[4].imageData, QByteArray("embedded"));
        QCOMPARE(out.objects[5].imageData, QByteArray("embedded"));
        QCOMPARE(out.objects[6].imageData.size(), kVariableImageFileLimit);
        QCOMPARE(out.objects[7].imageData, QByteArray("embedded"));
        QCOMPARE(out.objects[8].imageData, QByteArray("embedded"));
        QCOMPARE(out.objects[9].imageData, QByteArray("embedded"));
        // Image warnings come first, each at once; the link problem last.
        QCOMPARE(out.warnings, QStringList({
                                   imageWarning(dir.path()),
                                   imageWarning(fifo),
                                   imageWarning(oversize),
                                   imageWarning(longMissing.left(200)),
                                   imageWarning("***"),
                                   QString(u"Für „Weg“ fehlt das Quellfeld."),
                               }));
    }

    // A picture whose header names more pixels than the renderer decodes is
    // unreadable like a missing file: the valid embedded picture is printed
    // with a warning, and the export does not fail over it.
    void picturesBeyondTheCaps()
    {
        // 9000×8000 is 72,000,000 pixels and is refused; 70000×10 is only 700,000 pixels yet
        // refused too, so a side past the cap counts as well as the total; 8000×8000 passes. Each
        // picture is tried as a file and as Base64.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray huge = bmpHeader(9000, 8000);
        const QByteArray wide = bmpHeader(70000, 10);
        const QByteArray fits = bmpHeader(8000, 8000);
        {
            // QImageReader reports the full size from the header alone, which lets these short
            // byte arrays stand for large pictures.
            QBuffer buffer;
            buffer.setData(huge);
            buffer.open(QIODevice::ReadOnly);
            QCOMPARE(QImageReader(&buffer).size(), QSize(9000, 8000));
        }
        EtkDocument document;
        LabelVariableOptions options;
        int i = 0;
        for (const QByteArray& bytes : {huge, wide, fits}) {
            const QString path = dir.filePath(QStringLiteral("bild%1.bmp").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
            options.record.insert(QStringLiteral("Pfad%1").arg(i), path);
            options.record.insert(QStringLiteral("Daten%1").arg(i), QString::fromLatin1(bytes.toBase64()));
            document.objects.append(graphic(column(QStringLiteral("Pfad%1").arg(i)), false));
            document.objects.append(graphic(column(QStringLiteral("Daten%1").arg(i)), true));
            ++i;
        }
        const EtkDocument out = resolved(document, options);
        // Both the file and the Base64 form of huge and wide keep the embedded image.
        for (int j : {0, 1, 2, 3})
            QCOMPARE(out.objects[j].imageData, QByteArray("embedded"));
        QCOMPARE(out.objects[4].imageData, fits);
        QCOMPARE(out.objects[5].imageData, fits);
        // The Base64 warnings show their first 200 characters; the pictures that fit add no
        // warning.
        QCOMPARE(out.warnings, QStringList({imageWarning(options.record.value("Pfad0").toString()),
                                            imageWarning(options.record.value("Daten0").toString().left(200)),
                                            imageWarning(options.record.value("Pfad1").toString()),
                                            imageWarning(options.record.value("Daten1").toString().left(200))}));
    }

    // A relative picture path means the file beside the label; the current
    // folder is asked only when the label's folder has no such file, and a
    // warning names the path that was tried.
    void picturesBesideTheLabel_data()
    {
        // Each row says whether the file exists beside the label and in the current folder,
        // whether the label's folder is known, which bytes are expected and which folder a warning
        // names.
        QTest::addColumn<bool>("besideLabel");
        QTest::addColumn<bool>("inCurrent");
        QTest::addColumn<bool>("labelKnown");
        QTest::addColumn<QByteArray>("picture"); // empty: the embedded one
        QTest::addColumn<QString>("tried");      // the folder a warning names
        QTest::newRow("beside the label") << true << false << true << QByteArray("LABEL") << QString();
        QTest::newRow("both: the label's") << true << true << true << QByteArray("LABEL") << QString();
        QTest::newRow("current folder") << false << true << true << QByteArray("CURRENT") << QString();
        // Found nowhere: the warning names the path under the label's folder, the one tried first.
        QTest::newRow("nowhere") << false << false << true << QByteArray() << QStringLiteral("label");
        QTest::newRow("label without file") << true << true << false << QByteArray("CURRENT") << QString();
        // No label folder given: only the current folder is tried, and the warning names that
        // path.
        QTest::newRow("label without file, nowhere")
            << true << false << false << QByteArray() << QStringLiteral("current");
    }
    // The picture path is relative and padded with spaces; options.labelFolder is set only when
    // labelKnown.
    void picturesBesideTheLabel()
    {
        QFETCH(bool, besideLabel);
        QFETCH(bool, inCurrent);
        QFETCH(bool, labelKnown);
        QFETCH(QByteArray, picture);
        QFETCH(QString, tried);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString labelFolder = dir.filePath("etiketten");
        const QString current = dir.filePath("aufruf");
        QVERIFY(QDir().mkpath(labelFolder + "/bilder") && QDir().mkpath(current + "/bilder"));
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        if (besideLabel)
            QVERIFY(write(labelFolder + "/bilder/rot.png", "LABEL"));
        if (inCurrent)
            QVERIFY(write(current + "/bilder/rot.png", "CURRENT"));
        // The current folder is changed for this case; the scope guard sets it back even when a
        // check returns early.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current));
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });

        EtkDocument document;
        document.objects = {graphic(column("Foto"), false)};
        LabelVariableOptions options;
        options.record.insert("Foto", " bilder/rot.png ");
        if (labelKnown)
            options.labelFolder = labelFolder;
        QStringList pictureWarnings;
        QString error;
        // The fourth argument collects the picture warnings alone; they appear in
        // document.warnings as well.
        resolveLabelVariables(document, error, options, &pictureWarnings);
        QCOMPARE(document.objects[0].imageData, picture.isEmpty() ? QByteArray("embedded") : picture);
        const QStringList expected =
            tried.isEmpty() ? QStringList()
                            : QStringList{imageWarning((tried == "label" ? labelFolder : current) + "/bilder/rot.png")};
        QCOMPARE(document.warnings, expected);
        QCOMPARE(pictureWarnings, expected);
    }

    // A picture the caller's renderer cannot draw (damaged, not a picture)
    // is unreadable like a missing file. The renderer judges each graphic
    // as it would draw it; only the picture warnings are handed apart.
    void undrawablePictures()
    {
        // pictureDrawable is asked about each graphic whose bytes were loaded; a false answer
        // makes it fall back to the embedded image with the same warning as a missing file. The
        // callback sees conditionHidden already set, so conditions are evaluated before pictures
        // are judged.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString good = dir.filePath("gut.png");
        const QString damaged = dir.filePath("kaputt.png");
        QVERIFY(writePicture(good));
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("KAPUTT") == 6);
        }
        EtkDocument document;
        document.objects = {graphic(column("Gut"), false), graphic(column("Kaputt"), false),
                            graphic(column("Daten"), true), text(2, "x", 6, "Weg")};
        // Zeigen is "nein", so this graphic is hidden by its condition and the callback sees true
        // for it; it is judged all the same.
        document.objects[1].condition = EtkCondition{column("Zeigen"), QStringLiteral("equals"), QStringLiteral("ja")};
        LabelVariableOptions options;
        options.record.insert("Gut", good);
        options.record.insert("Kaputt", damaged);
        options.record.insert("Daten", QString::fromLatin1(QByteArray("KAPUTT").toBase64()));
        options.record.insert("Zeigen", "nein");
        QList<bool> hiddenSeen;
        // Treats only the bytes "KAPUTT" as undrawable.
        options.pictureDrawable = [&hiddenSeen](const EtkObject& object) {
            hiddenSeen.append(object.conditionHidden);
            return object.imageData != "KAPUTT";
        };
        QStringList pictureWarnings;
        QString error;
        resolveLabelVariables(document, error, options, &pictureWarnings);
        QCOMPARE(document.objects[0].imageData, QByteArray("PNGDATA"));
        QCOMPARE(document.objects[1].imageData, QByteArray("embedded"));
        QCOMPARE(document.objects[2].imageData, QByteArray("embedded"));
        // One call per graphic, in list order; the text object is never asked.
        QCOMPARE(hiddenSeen, (QList<bool>{false, true, false}));
        const QStringList expected{imageWarning(damaged), imageWarning(options.record.value("Daten").toString())};
        QCOMPARE(pictureWarnings, expected);
        QCOMPARE(document.warnings, expected + QStringList{QString(u"Für „Weg“ fehlt das Quellfeld.")});
    }

    // The window's shown record lends its pictures only: print conditions on
    // its fields stay unevaluated, as without a record.
    void recordForPicturesOnly()
    {
        // With the record's conditions in use, Zeigen "nein" hides the graphic; with
        // recordConditions false the condition stays unevaluated and the graphic shows, but its
        // picture still comes from the record.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath("bild.png");
        QVERIFY(writePicture(picture));
        EtkDocument document;
        document.objects = {graphic(column("Foto"), false)};
        document.objects[0].condition = EtkCondition{column("Zeigen"), QStringLiteral("equals"), QStringLiteral("ja")};
        LabelVariableOptions options;
        options.record.insert("Foto", picture);
        options.record.insert("Zeigen", "nein");
        QVERIFY(resolved(document, options).objects[0].conditionHidden);
        options.recordConditions = false;
        const EtkDocument out = resolved(document, options);
        QVERIFY(!out.objects[0].conditionHidden);
        QCOMPARE(out.objects[0].imageData, QByteArray("PNGDATA"));
    }

    // Judging decodes: what one resolution has judged is bounded by the
    // pixels the renderer decodes for a label. Pictures past that are taken
    // unjudged (the renderer refuses or leaves them out itself).
    void judgingIsBounded()
    {
        // judged is how many 8000×8000 pictures fit in kVariableImageCheckedPixels; one picture
        // more than that is offered.
        EtkDocument document;
        LabelVariableOptions options;
        const int judged = int(kVariableImageCheckedPixels / (qint64(8000) * 8000));
        for (int i = 0; i <= judged; ++i) {
            const QString name = QStringLiteral("Bild%1").arg(i);
            // Heights differ by one each, so no two pictures have the same bytes and none can
            // share another's result.
            options.record.insert(name, QString::fromLatin1(bmpHeader(8000, 8000 - i).toBase64()));
            document.objects.append(graphic(column(name), true));
        }
        int calls = 0;
        // Refuses every picture it is asked about, so each judged graphic falls back to the
        // embedded image and only the unjudged last one keeps its own bytes.
        options.pictureDrawable = [&calls](const EtkObject&) {
            ++calls;
            return false;
        };
        const EtkDocument out = resolved(document, options);
        QCOMPARE(calls, judged);
        for (int i = 0; i < judged; ++i)
            QCOMPARE(out.objects[i].imageData, QByteArray("embedded"));
        QCOMPARE(out.objects.last().imageData, bmpHeader(8000, 8000 - judged));
    }

    // The picture files of a print job are read once each: a file named
    // again gives the copy read before, one changed since (another
    // modification time or size) is read anew, and files beyond what a
    // job keeps are read for each label, as without the job's files.
    void imageFilesOfAJob()
    {
        // A VariableImageFiles gives the same storage for a path read again while its size and
        // modification time are unchanged.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath("bild.png");
        QVERIFY(writePicture(picture));
        VariableImageFiles files;
        const QByteArray first = files.read(picture);
        QCOMPARE(first, QByteArray("PNGDATA"));
        QVERIFY(files.read(picture).constData() == first.constData());
        {
            // The new content has the same seven bytes, so only the modification time, moved ten
            // seconds ahead, marks the file as changed; setFileTime needs an open file, hence the
            // second open.
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("NEWDATA") == 7);
            file.close();
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
        }
        const QByteArray changed = files.read(picture);
        QCOMPARE(changed, QByteArray("NEWDATA"));
        QVERIFY(files.read(picture).constData() == changed.constData());
        // A missing file gives empty bytes.
        QVERIFY(files.read(dir.filePath("fehlt.png")).isEmpty());

        VariableImageFiles largeFiles;
        // One file more than kVariableImageFilesKept holds at kVariableImageFileLimit each: those
        // that fit are kept and shared on a second read, the last is read but not kept.
        const int large = int(kVariableImageFilesKept / kVariableImageFileLimit) + 1;
        for (int i = 0; i < large; ++i) {
            const QString path = dir.filePath(QStringLiteral("gross%1.bin").arg(i));
            QVERIFY(writeSparse(path, kVariableImageFileLimit));
            const QByteArray bytes = largeFiles.read(path);
            QCOMPARE(bytes.size(), kVariableImageFileLimit);
            const bool kept = largeFiles.read(path).constData() == bytes.constData();
            QCOMPARE(kept, i + 1 < large);
        }
    }

    // Up to 99 graphics could each name another large file: what one
    // resolution reads in all is bounded, the rest keep their embedded image.
    void imageFilesTotalLimit()
    {
        // files is one more than kVariableImageTotalLimit allows at kVariableImageFileLimit each:
        // all but the last graphic get their whole file, the last keeps its embedded image, with
        // the one warning.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        EtkDocument document;
        LabelVariableOptions options;
        const int files = int(kVariableImageTotalLimit / kVariableImageFileLimit) + 1;
        for (int i = 0; i < files; ++i) {
            const QString path = dir.filePath(QStringLiteral("bild%1.bin").arg(i));
            QVERIFY(writeSparse(path, kVariableImageFileLimit));
            const QString name = QStringLiteral("Bild%1").arg(i);
            options.record.insert(name, path);
            document.objects.append(graphic(column(name), false));
        }
        const EtkDocument out = resolved(document, options);
        for (int i = 0; i + 1 < files; ++i)
            QCOMPARE(out.objects[i].imageData.size(), kVariableImageFileLimit);
        QCOMPARE(out.objects.last().imageData, QByteArray("embedded"));
        QCOMPARE(out.warnings, QStringList{imageWarning(options.record.last().toString())});
    }

    // A label may name one large image from many graphics: it is read (or
    // decoded) once, and the graphics share its bytes instead of holding a
    // copy each.
    void sameImageSharedByGraphics()
    {
        // A field holding the path, a column holding it after a space and an outside graphic
        // naming it all share one storage; "B64" and "b64" both match the column B64 and share the
        // bytes decoded from it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath("bild.png");
        QVERIFY(writePicture(picture));
        EtkDocument document;
        document.objects = {text(1, picture), graphic(EtkValueReference{'T', 1, {}}, false),
                            graphic(column("Pfad"), false), graphic(column("B64"), true),
                            graphic(column("b64"), true)};
        document.outsideObjects = {graphic(column("Pfad"), false)};
        LabelVariableOptions options;
        options.record.insert("Pfad", " " + picture);
        options.record.insert("B64", "aGVsbG8=");

        const EtkDocument out = resolved(document, options);
        // Compares data pointers, so equal content held in separate copies would not pass.
        auto storage = [](const QByteArray& bytes) { return static_cast<const void*>(bytes.constData()); };
        QCOMPARE(out.objects[1].imageData, QByteArray("PNGDATA"));
        QCOMPARE(storage(out.objects[2].imageData), storage(out.objects[1].imageData));
        QCOMPARE(storage(out.outsideObjects[0].imageData), storage(out.objects[1].imageData));
        QCOMPARE(out.objects[3].imageData, QByteArray("hello"));
        QCOMPARE(storage(out.objects[4].imageData), storage(out.objects[3].imageData));
    }
};

MARVOLECT_TEST_MAIN(LabelVariablesTest)
#include "tst_label_variables.moc"

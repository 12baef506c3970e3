// Print input fields of a label and the input sections of its print group.

#include "language/Translation.h"
#include "link_fixtures.h"
#include "print/LabelInputs.h"
#include "testmain.h"
#include "values/GlobalVariables.h"

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Builds an input object of the given kind over textObject(text, 2); `order` becomes inputOrder,
// and barcodes get type 20 so the tests can see that barcodeType is copied into the field (text
// objects report 0).
EtkObject input(ObjectKind kind, const QString& text, int order = 0)
{
    EtkObject object = textObject(text, 2);
    object.kind = kind;
    object.inputOrder = order;
    if (kind == ObjectKind::Barcode)
        object.barcodeType = 20;
    return object;
}

// Returns a copy with input rules; every rule set gets the choices "1" and "2", so a field without
// choices shows that they were not passed through.
EtkObject withRules(EtkObject object, const QString& prompt, const QString& chars = QStringLiteral("any"),
                    int maxLength = 0)
{
    EtkInputRules rules;
    rules.prompt = prompt;
    rules.chars = chars;
    rules.maxLength = maxLength;
    rules.choices = {QStringLiteral("1"), QStringLiteral("2")};
    object.inputRules = rules;
    return object;
}

QStringList captions(const QList<LabelInputField>& fields)
{
    QStringList texts;
    for (const LabelInputField& field : fields)
        texts.append(field.label);
    return texts;
}

// Each key joins a section's hierarchical index and its label, such as "2.1:C.etk" for the first
// link of the second top-level link.
QStringList sectionKeys(const QList<LinkedLabelInputSection>& sections)
{
    QStringList keys;
    for (const LinkedLabelInputSection& section : sections)
        keys.append(section.index + QLatin1Char(':') + section.label);
    return keys;
}

} // namespace

class TestLabelInputs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_serial = 0;

    // Each call makes a new subfolder g1, g2, … so tests never read labels or variables written by
    // another test.
    QString folder()
    {
        const QString path = m_dir.filePath(QStringLiteral("g%1").arg(++m_serial));
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        // German, because later checks compare captions and error texts in German.
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
    }

    void order()
    {
        EtkDocument document = gridLabel();
        EtkObject fixed = textObject(QStringLiteral("fest"));
        EtkObject label = input(ObjectKind::Text, QStringLiteral("t"));
        label.label = QStringLiteral("T3");
        document.objects = {input(ObjectKind::Text, QStringLiteral("t")), fixed,
                            input(ObjectKind::Barcode, QStringLiteral("b"))};
        document.outsideObjects = {input(ObjectKind::Text, QStringLiteral("draußen"))};
        // Only the two input objects become fields: the fixed object and the outside object give
        // none. Both are unordered, so they sort by caption, and "Barcode" (index 2) comes before
        // "Text" (index 0).
        QList<LabelInputField> fields = labelInputFields(document, QString());
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(0).index, 2);
        QCOMPARE(fields.at(0).barcodeType, 20);
        QCOMPARE(fields.at(1).index, 0);
        QCOMPARE(fields.at(1).barcodeType, 0);

        // Orders 2, 0, 1: the ordered ones first, then the rest.
        document.objects = {input(ObjectKind::Text, QStringLiteral("a"), 2), input(ObjectKind::Text, QStringLiteral("b")),
                            input(ObjectKind::Text, QStringLiteral("c"), 1), input(ObjectKind::Barcode, QStringLiteral("d"), -1)};
        // Positive orders come first in ascending order: c (1, index 2), then a (2, index 0).
        // Orders 0 and -1 follow sorted by caption: d "Barcode" (index 3), then b "Text" (index
        // 1).
        fields = labelInputFields(document, QString());
        QList<qint64> indices;
        for (const LabelInputField& field : std::as_const(fields))
            indices.append(field.index);
        QCOMPARE(indices, QList<qint64>({2, 0, 3, 1}));
    }

    void captionsAndRules()
    {
        EtkDocument document = gridLabel();
        EtkObject named = input(ObjectKind::Text, QStringLiteral("t"));
        named.label = QStringLiteral("T3");
        // A non-empty prompt becomes the caption ("Charge"). An empty prompt falls back to the
        // object's label "T3", and an unlabelled object falls back to its kind's name.
        document.objects = {withRules(named, QStringLiteral("Charge"), QStringLiteral("digits"), 6), named,
                            withRules(named, QString(), QStringLiteral("alnum")),
                            input(ObjectKind::Text, QStringLiteral("t")), input(ObjectKind::Barcode, QStringLiteral("b"))};
        const QList<LabelInputField> fields = labelInputFields(document, QString());
        // Captions sort alphabetically, so both T3 fields sit at positions 2 and 3.
        QCOMPARE(captions(fields), QStringList({"Barcode", "Charge", "T3", "T3", "Text"}));
        const LabelInputField& charge = fields.at(1);
        // The "digits" character rule sets digitsOnly, while "alnum" does not. maxLength 6 and the
        // choices are passed through unchanged.
        QVERIFY(charge.digitsOnly);
        QCOMPARE(charge.maxLength, 6);
        QCOMPARE(charge.choices, QStringList({"1", "2"}));
        QVERIFY(!fields.at(2).digitsOnly);
        QCOMPARE(fields.at(2).choices, QStringList());
        QVERIFY(!fields.at(3).digitsOnly);
        QCOMPARE(fields.at(3).maxLength, 0);

        // Switches to English and then back, so the German texts expected by later tests still
        // match.
        applyProgramLanguage(QStringLiteral("en"));
        QCOMPARE(labelInputFields(document, QString()).last().label, QStringLiteral("Text"));
        applyProgramLanguage(QStringLiteral("de"));
    }

    void globalDefault()
    {
        const QString variables = folder();
        QString error;
        // Stores Charge = 17 in the folder that is later passed as the variables location.
        QVERIFY2(writeGlobalVariable(variables, QStringLiteral("Charge"), QStringLiteral("17"), error),
                 qPrintable(error));
        EtkObject object = input(ObjectKind::Text, QStringLiteral("Text"));
        object.global = true;
        object.name = QStringLiteral("Charge");
        EtkObject unknown = object;
        unknown.name = QStringLiteral("Fehlt");
        EtkDocument document = gridLabel();
        document.objects = {object, unknown};
        // A global object takes its stored value. A name with no stored variable keeps its text,
        // and an empty variables location leaves even Charge at its text.
        QCOMPARE(labelInputFields(document, variables).at(0).value, QStringLiteral("17"));
        QCOMPARE(labelInputFields(document, variables).at(1).value, QStringLiteral("Text"));
        QCOMPARE(labelInputFields(document, QString()).at(0).value, QStringLiteral("Text"));
    }

    void sections()
    {
        const QString dir = folder();
        const EtkObject field = input(ObjectKind::Text, QStringLiteral("x"));
        writeLabel(dir + QStringLiteral("/A.etk"), QString(), {field});
        // B holds no fields and only links: C with quantity 1, and Null with quantity 0.
        writeLabel(dir + QStringLiteral("/B.etk"), QStringLiteral("C.etk=1\nNull.etk=0"));
        writeLabel(dir + QStringLiteral("/C.etk"), QString(), {field});
        writeLabel(dir + QStringLiteral("/Null.etk"));
        const QString top = dir + QStringLiteral("/Oben.etk");
        QList<LinkedLabelInputSection> sections;
        QString error;
        QVERIFY2(linkedLabelInputSections(groupLabel(QStringLiteral("A.etk=1\nB.etk=2")), top, QString(), sections,
                                          error),
                 qPrintable(error));
        // B has no fields and a fixed quantity of 2, so no section is made for it. Its links are
        // numbered under it as 2.1 and 2.2.
        QCOMPARE(sectionKeys(sections), QStringList({"1:A.etk", "2.1:C.etk", "2.2:Null.etk"}));
        QCOMPARE(sections.at(1).fields.size(), 1);
        QVERIFY(!sections.at(1).requiresQuantity);
        QVERIFY(sections.at(2).fields.isEmpty());
        // Quantity 0 makes Null a section that asks for a quantity, even though it has no fields.
        // C's fixed quantity 1 does not.
        QVERIFY(sections.at(2).requiresQuantity);

        // A cycle leaves nothing.
        writeLabel(dir + QStringLiteral("/C.etk"), QStringLiteral("B.etk=1"), {field});
        QVERIFY(!linkedLabelInputSections(groupLabel(QStringLiteral("A.etk=1\nB.etk=2")), top, QString(), sections,
                                          error));
        // A failure clears the sections list, and the error chains each linked label on the path
        // before the cycle message and B's canonical path.
        QVERIFY(sections.isEmpty());
        QCOMPARE(error, QStringLiteral("Verknüpftes Etikett B.etk. Verknüpftes Etikett C.etk. "
                                       "Zyklische Etikettenverknüpfung. %1")
                            .arg(canonical(dir + QStringLiteral("/B.etk"))));
    }

    // 10000 linked labels are listed, one more is refused. A fans out to
    // 100 links of B, each with 100 links of C: 100 + 10000 labels.
    void tooManyLinkedLabels()
    {
        const QString dir = folder();
        writeLabel(dir + QStringLiteral("/C.etk"));
        // 100 links to B, each with 99 links to C, give 100 + 9900 = 10000 linked labels, which is
        // just within the limit.
        writeLabel(dir + QStringLiteral("/B.etk"), QStringLiteral("C.etk=1\n").repeated(99));
        QList<LinkedLabelInputSection> sections;
        QString error;
        const QString top = dir + QStringLiteral("/Oben.etk");
        QVERIFY2(linkedLabelInputSections(groupLabel(QStringLiteral("B.etk=1\n").repeated(100)), top, QString(),
                                          sections, error),
                 qPrintable(error)); // 100 + 9900
        // No label has fields and none has quantity 0, so the group is accepted but yields no
        // sections.
        QVERIFY(sections.isEmpty());
        // 100 links to C per B raise the total to 100 + 10000 = 10100, which is over the limit.
        writeLabel(dir + QStringLiteral("/B.etk"), QStringLiteral("C.etk=1\n").repeated(100));
        QVERIFY(!linkedLabelInputSections(groupLabel(QStringLiteral("B.etk=1\n").repeated(100)), top, QString(),
                                          sections, error));
        QVERIFY2(error.endsWith(QStringLiteral("Die Druckgruppe enthält mehr als 10000 Folgeetiketten.")),
                 qPrintable(error));
    }

    // A top label linking a carton label that links a pallet label: the
    // dialog's sections, then the print with what was typed into them.
    void threeFileGroup()
    {
        const QString dir = folder();
        EtkObject charge = input(ObjectKind::Text, QStringLiteral("C-0"));
        charge.label = QStringLiteral("Charge");
        EtkObject pallet = input(ObjectKind::Barcode, QStringLiteral("P-0"));
        // Fehlt.etk is never written, so the link to it is skipped instead of failing; it
        // reappears only as a note of the print job.
        const QString top = writeLabel(dir + QStringLiteral("/Artikel.etk"), QStringLiteral("Karton.etk=0\nFehlt.etk=1"),
                                       {textObject(QStringLiteral("Artikel"))});
        // A backslash link is resolved as a subfolder relative to Karton.etk.
        writeLabel(dir + QStringLiteral("/Karton.etk"), QStringLiteral("Palette\\Palette.etk=0"), {charge});
        writeLabel(dir + QStringLiteral("/Palette/Palette.etk"), QString(), {pallet});

        EtkDocument document;
        QString error;
        QVERIFY2(loadEtk(top, document, error), qPrintable(error));
        QList<LinkedLabelInputSection> sections;
        QVERIFY2(linkedLabelInputSections(document, top, QString(), sections, error), qPrintable(error));
        // Fehlt would have been link 2. Only the links that open give sections: Karton as 1 and
        // its own link as 1.1.
        QCOMPARE(sectionKeys(sections), QStringList({"1:Karton.etk", "1.1:Palette.etk"}));
        // Both links store quantity 0, so both sections ask for a quantity.
        QVERIFY(sections.at(0).requiresQuantity && sections.at(1).requiresQuantity);
        QCOMPARE(captions(sections.at(0).fields), QStringList({"Charge"}));
        QCOMPARE(sections.at(1).fields.at(0).barcodeType, 20);

        LabelPrintOptions options = linkedOptions();
        // Quantities and typed values are keyed by section index, and the values also by field
        // index within the section (0 here).
        options.linkedQuantities = {{QStringLiteral("1"), 2}, {QStringLiteral("1.1"), 1}};
        options.linkedInputValues = {{QStringLiteral("1"), {{0, QStringLiteral("C-7")}}},
                                     {QStringLiteral("1.1"), {{0, QStringLiteral("P-9")}}}};
        LabelPrintJob job;
        QVERIFY2(job.prepare(document, top, options, error), qPrintable(error));
        QCOMPARE(partNames(job), QStringList({"Artikel.etk", "Karton.etk", "Palette.etk"}));
        // Karton is printed twice with C-7 and Palette once with P-9, after the top label's own
        // text.
        QCOMPARE(cellTexts(job, 0), QStringList({"Artikel", "C-7", "C-7", "P-9"}));
        QCOMPARE(job.notes(), QStringList({QStringLiteral("Verknüpftes Etikett konnte nicht geöffnet werden. %1")
                                               .arg(dir + QStringLiteral("/Fehlt.etk"))}));
    }
};

MARVOLECT_TEST_MAIN(TestLabelInputs)
#include "tst_label_inputs.moc"

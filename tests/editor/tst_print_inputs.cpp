// The print inputs of a view: the field model and its order, captions and
// global values, the check of one typed value, the linked labels' sections,
// the typed values of an option map, and the values files (both forms, the
// size limit, files that are no regular files, and the tagged scan against
// the regular expression it replaces).

#include "../print/link_fixtures.h"
#include "editor/PrintInputs.h"
#include "editor_fixtures.h"
#include "testmain.h"

#include "language/Translation.h"
#include "values/GlobalVariables.h"

#include <QRegularExpression>

#include <sys/stat.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Builds a variable-input object: a text or a barcode with dataMode 2 and the given input order
// and label. Order 0 counts as no order, as the first row of inputOrder shows. An empty label
// leaves the caption to the prompt or the kind.
EtkObject input(ObjectKind kind, const QString& value, int order = 0, const QString& label = {})
{
    // The barcode's first argument, 7, comes back as the field's barcodeType in fieldMaps. The
    // text's value and the barcode's data are what the model later offers as "value".
    EtkObject object = kind == ObjectKind::Text ? text(value, 5, 5, 40, 10, -1) : barcode(7, value, 5, 20, 40, 20);
    object.dataMode = 2;
    object.inputOrder = order;
    object.label = label;
    return object;
}

// Collects each field map's "label" in model order. A field without that key adds an empty string,
// because an invalid QVariant converts to an empty QString.
QStringList captions(const QVariantList& model)
{
    QStringList list;
    for (const QVariant& field : model)
        list.append(field.toMap().value(QStringLiteral("label")).toString());
    return list;
}

// Writes the bytes into the shared temporary folder, truncating any earlier file of that name, so
// a reused name such as werte.txt never keeps a previous row's tail. A failed open or a short
// write ends the whole run through qFatal, so no check ever reads a half-written file.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The regular expression the tagged scan stands in for.
QVariantMap byExpression(const QString& text)
{
    // \s+ needs at least one blank after "variable". The name group cannot cross a quote, but it
    // can hold newlines, '<' and '>'. The lazy (.*?) with DotMatchesEverythingOption lets a value
    // span lines and end at the first closing tag after it. Matching is case-sensitive.
    static const QRegularExpression element(QStringLiteral(R"re(<variable\s+name\s*=\s*"([^"]*)"\s*>(.*?)</variable>)re"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QVariantMap values;
    for (auto it = element.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString value = match.captured(2);
        // &amp; is decoded last, so "&amp;lt;" only becomes "&lt;". In the "entity order" row,
        // "&amp;lt; &lt;&quot;&gt;" first turns into "&amp;lt; <\">" and then into "&lt; <\">".
        value.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        // Only the name is trimmed, never the value. A later element with the same name replaces
        // the earlier one through insert. Names differing only in case, such as "a" and "A", stay
        // separate keys.
        values.insert(match.captured(1).trimmed(), value);
    }
    return values;
}

} // namespace

// Every test function and data row shares the one temporary folder m_dir. Files written in one
// test stay there for later ones, so tests that must not see each other's files use distinct
// names.
class TestPrintInputs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The expected captions and messages below are German, so the program language must be set
    // before any view is built. Every file-writing test depends on m_dir being valid.
    void initTestCase()
    {
        applyProgramLanguage(QStringLiteral("de"));
        withoutPrinters();
        QVERIFY(m_dir.isValid());
    }

    // Runs before each test function and each data row. It keeps settings such as
    // variables/directory, set in globalInput, from reaching the next row.
    void init() { clearSettings(); }

    // The barcode always has order 0. With a text order of 0 neither object is ordered and the
    // barcode leads. With order 1 the text leads.
    void inputOrder_data()
    {
        QTest::addColumn<int>("textOrder");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("no orders: barcodes first") << 0 << QStringList{"Barcode", "Text"};
        QTest::newRow("text ordered first") << 1 << QStringList{"Text", "Barcode"};
    }

    void inputOrder()
    {
        QFETCH(int, textOrder);
        QFETCH(QStringList, captions);
        // The text comes first in the object list. When the barcode leads in the first row, this
        // shows the model reorders fields rather than keeping document order.
        auto view = viewWith(withObjects({input(ObjectKind::Text, QStringLiteral("a"), textOrder),
                                          input(ObjectKind::Barcode, QStringLiteral("123"))}));
        // The leading :: reaches the helper function, which the fetched local QStringList named
        // captions hides.
        QCOMPARE(::captions(view->variableInputs()), captions);
    }

    // Prompt, else the object's label, else the kind; the map carries every key.
    void fieldMaps()
    {
        // Prompt "Menge" wins over label "Name". emptyPrompt has rules but no prompt, so it falls
        // back to "Artikel". code has no label, so it gets the kind, "Barcode".
        EtkObject prompted = input(ObjectKind::Text, QStringLiteral("7"), 1, QStringLiteral("Name"));
        prompted.inputRules = EtkInputRules();
        prompted.inputRules->prompt = QStringLiteral("Menge");
        prompted.inputRules->chars = QStringLiteral("digits");
        prompted.inputRules->maxLength = 4;
        prompted.inputRules->choices = {QStringLiteral("7"), QStringLiteral("8")};
        EtkObject emptyPrompt = input(ObjectKind::Text, QStringLiteral("x"), 2, QStringLiteral("Artikel"));
        emptyPrompt.inputRules = EtkInputRules();
        EtkObject code = input(ObjectKind::Barcode, QStringLiteral("123"), 3);
        code.barcodeCheckDigit = true;
        // The plain text "fest" never gets dataMode 2 and stays out of the model. It still holds
        // position 2 in the object list.
        auto view = viewWith(withObjects({prompted, emptyPrompt, text(QStringLiteral("fest"), 5, 40, 20, 5, -1), code}));
        const QVariantList model = view->variableInputs();
        QCOMPARE(captions(model), (QStringList{"Menge", "Artikel", "Barcode"}));
        // A text field still carries barcodeType 0 and barcodeCheckDigit false. The chars rule
        // "digits" comes out as digitsOnly true.
        QCOMPARE(model.at(0).toMap(), (QVariantMap{{"index", qint64(0)},
                                                   {"label", "Menge"},
                                                   {"value", "7"},
                                                   {"barcodeType", 0},
                                                   {"barcodeCheckDigit", false},
                                                   {"choices", QStringList{"7", "8"}},
                                                   {"maxLength", 4},
                                                   {"digitsOnly", true}}));
        const QVariantMap barcodeField = model.at(2).toMap();
        // Index is the object's position among all objects, counting "fest". The barcode is
        // therefore 3, although it is the third field in the model.
        QCOMPARE(barcodeField.value("index").toLongLong(), 3);
        QCOMPARE(barcodeField.value("barcodeType").toInt(), 7);
        QVERIFY(barcodeField.value("barcodeCheckDigit").toBool());
    }

    // A global input offers the variable's value when its file exists in
    // the view's folder, else its own text.
    void globalInput_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("value");
        QTest::newRow("variable file") << true << QStringLiteral("aus Datei");
        QTest::newRow("no variable file") << false << QStringLiteral("im Etikett");
    }

    void globalInput()
    {
        QFETCH(bool, withFile);
        QFETCH(QString, value);
        // The folder name includes the data tag. The row without a file then cannot find the file
        // the other row left in the shared m_dir.
        const QString folder = m_dir.filePath(QStringLiteral("var-") + QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        QString error;
        if (withFile)
            QVERIFY2(writeGlobalVariable(folder, QStringLiteral("Ort"), QStringLiteral("aus Datei"), error),
                     qPrintable(error));
        // init clears this setting before each row, so each row points the variables directory
        // only at its own folder.
        applicationSettings().setValue(QStringLiteral("variables/directory"), folder);
        EtkObject global = input(ObjectKind::Text, QStringLiteral("im Etikett"));
        // global plus the name "Ort" ties the object to the variable written above. Its own text
        // "im Etikett" is what is offered when no such file exists.
        global.global = true;
        global.name = QStringLiteral("Ort");
        auto view = viewWith(withObjects({global}));
        QCOMPARE(view->variableInputs().value(0).toMap().value("value").toString(), value);
    }

    // There are two objects. Index -1 and index 2 lie outside them and return only valid. Index 1
    // has no rules, so the input is echoed as formatted. Index 0 checks digits and adds the prefix
    // even to a refused value: "4a" becomes "Nr. 4a".
    void validateInput()
    {
        EtkObject ruled = input(ObjectKind::Text, QString());
        ruled.inputRules = EtkInputRules();
        ruled.inputRules->chars = QStringLiteral("digits");
        ruled.inputRules->prefix = QStringLiteral("Nr. ");
        auto view = viewWith(withObjects({ruled, input(ObjectKind::Text, QString())}));
        const QVariantMap alone{{"valid", true}};
        QCOMPARE(view->validateInput(-1, QStringLiteral("x")), alone);
        QCOMPARE(view->validateInput(2, QStringLiteral("x")), alone);
        QCOMPARE(view->validateInput(1, QStringLiteral("x")), (QVariantMap{{"valid", true}, {"formatted", "x"}}));
        QCOMPARE(view->validateInput(0, QStringLiteral("42")),
                 (QVariantMap{{"valid", true}, {"error", QString()}, {"formatted", "Nr. 42"}}));
        const QVariantMap refused = view->validateInput(0, QStringLiteral("4a"));
        QVERIFY(!refused.value("valid").toBool());
        QVERIFY(!refused.value("error").toString().isEmpty());
        QCOMPARE(refused.value("formatted").toString(), QStringLiteral("Nr. 4a"));
    }

    // Sections keyed like the print options; a cycle leaves only the error.
    void linkedInputs()
    {
        // Oben links Folge, which has one text input. Schleife links back to Oben but stays
        // unreachable until the top label is rewritten below.
        const QString folder = m_dir.filePath(QStringLiteral("links"));
        writeLabel(folder + QStringLiteral("/Folge.etk"), QString(), {input(ObjectKind::Text, QStringLiteral("f"))});
        writeLabel(folder + QStringLiteral("/Schleife.etk"), QStringLiteral("Oben.etk=1"));
        const QString top = writeLabel(folder + QStringLiteral("/Oben.etk"), QStringLiteral("Folge.etk=0"));
        LabelView view;
        QVERIFY(view.openDocument(QUrl::fromLocalFile(top)));
        const QVariantMap result = view.linkedVariableInputs();
        QCOMPARE(result.value("error").toString(), QString());
        const QVariantList sections = result.value("sections").toList();
        QCOMPARE(sections.size(), 1);
        const QVariantMap section = sections.first().toMap();
        // The section's index comes back as the string "1", keyed like the print options, and not
        // as a number.
        QCOMPARE(section.value("index").toString(), QStringLiteral("1"));
        QCOMPARE(section.value("label").toString(), QStringLiteral("Folge.etk"));
        QVERIFY(section.value("requiresQuantity").toBool());
        QCOMPARE(captions(section.value("fields").toList()), QStringList{"Text"});

        // The top label is rewritten to link Schleife, which links Oben again, closing the loop
        // Oben → Schleife → Oben. The document must be opened again so the view sees the new
        // links.
        writeLabel(top, QStringLiteral("Schleife.etk=1"));
        QVERIFY(view.openDocument(QUrl::fromLocalFile(top)));
        const QVariantMap cycle = view.linkedVariableInputs();
        QVERIFY(cycle.value("sections").toList().isEmpty());
        QVERIFY2(cycle.value("error").toString().contains(QStringLiteral("Zyklische Etikettenverknüpfung.")),
                 qPrintable(cycle.value("error").toString()));
    }

    void printInputValues_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("read");
        // Keys must be whole non-negative numbers written as strings. Values of any type are
        // stored as text, so 5 becomes "5".
        QTest::newRow("indices") << QVariantMap{{"0", "a"}, {"3", 5}, {"12", "c"}} << true << 3;
        QTest::newRow("negative") << QVariantMap{{"-1", "a"}} << false << 0;
        QTest::newRow("fraction") << QVariantMap{{"1.5", "a"}} << false << 0;
        QTest::newRow("name") << QVariantMap{{"x", "a"}} << false << 0;
        // Key order: "0" is read before "x" stops the reading.
        QTest::newRow("stops at the bad key") << QVariantMap{{"0", "a"}, {"x", "b"}} << false << 1;
    }

    // A false return keeps what was read before the bad key. The count of entries read is
    // therefore checked in every row, not only in the rows that succeed.
    void printInputValues()
    {
        QFETCH(QVariantMap, values);
        QFETCH(bool, ok);
        QFETCH(int, read);
        QHash<qint64, QString> inputs;
        QCOMPARE(readPrintInputValues(values, inputs), ok);
        QCOMPARE(inputs.size(), read);
        if (ok)
            QCOMPARE(inputs, (QHash<qint64, QString>{{0, "a"}, {3, "5"}, {12, "c"}}));
    }

    // Two forms are covered. One is tagged variable elements. The other is name=value lines, where
    // both sides are trimmed, the line is split only at its first '=', and lines without a name or
    // without '=' are skipped. An empty file gives an empty map, not an error.
    void valuesFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariantMap>("values");
        QTest::newRow("entities") << QByteArray("<variable name=\"Menge\">5 &amp; 6</variable>")
                                  << QVariantMap{{"Menge", "5 & 6"}};
        QTest::newRow("entity order") << QByteArray("<variable name=\"a\">&amp;lt; &lt;&quot;&gt;</variable>")
                                      << QVariantMap{{"a", "&lt; <\">"}};
        // Blank lines and whitespace before the header do not stop the tagged form. The name "
        // Menge " is trimmed, while the value keeps its newlines and blanks.
        QTest::newRow("leading blank lines")
            << QByteArray("\n\r\n  \n<?xml version=\"1.0\"?><werte>\n<variable name=\" Menge \">\n 5 \n</variable>"
                          "<!-- x --><variable name=\"Ort\">Köln</variable></werte>")
            << QVariantMap{{"Menge", "\n 5 \n"}, {"Ort", "Köln"}};
        QTest::newRow("later name wins") << QByteArray("<variable name=\"a\">1</variable><variable name=\"a\">2</variable>"
                                                       "<variable name=\"A\">3</variable>")
                                         << QVariantMap{{"a", "2"}, {"A", "3"}};
        QTest::newRow("lines") << QByteArray("Menge = 12\r\n=x\nKommentar\n") << QVariantMap{{"Menge", "12"}};
        QTest::newRow("equals in the value") << QByteArray("Formel= a=b =c \n") << QVariantMap{{"Formel", "a=b =c"}};
        // Each invalid byte becomes one replacement character instead of refusing the file.
        QTest::newRow("invalid UTF-8") << QByteArray("Name=\xff\xfe!\n") << QVariantMap{{"Name", "\uFFFD\uFFFD!"}};
        QTest::newRow("empty") << QByteArray() << QVariantMap();
    }

    void valuesFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariantMap, values);
        const QString path = writeFile(m_dir, QStringLiteral("werte.txt"), bytes);
        auto view = viewWith(page());
        const QString status = view->status();
        // A successful read returns only the "values" key. The unchanged status shows that reading
        // does not report through the view.
        QCOMPARE(view->readValuesFile(QUrl::fromLocalFile(path)), (QVariantMap{{"values", values}}));
        QCOMPARE(view->status(), status);
    }

    // Exactly 4 MiB are read, one byte more is refused; so are a folder, a
    // FIFO (at once, without waiting for a writer), a missing file and a
    // URL that is no local file.
    void valuesFileRefused()
    {
        // Every refused case gives this same single error, whatever the cause.
        const QVariantMap refused{{"error", "Die Wertedatei konnte nicht gelesen werden."}};
        // "A=1\n" is 4 bytes, so with kValuesFileLimit - 4 spaces the file is exactly at the
        // limit. The spaces form a line without '=' and add no value.
        QByteArray bytes = "A=1\n" + QByteArray(kValuesFileLimit - 4, ' ');
        const QString limit = writeFile(m_dir, QStringLiteral("limit.txt"), bytes);
        QCOMPARE(readValuesFile(QUrl::fromLocalFile(limit)), (QVariantMap{{"values", QVariantMap{{"A", "1"}}}}));
        const QString over = writeFile(m_dir, QStringLiteral("over.txt"), bytes + ' ');
        QCOMPARE(readValuesFile(QUrl::fromLocalFile(over)), refused);

        const QString fifo = m_dir.filePath(QStringLiteral("werte.fifo"));
        // Nothing ever opens the pipe for writing. If reading waited on open, the test would hang
        // here.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(readValuesFile(QUrl::fromLocalFile(fifo)), refused);
        // The folder itself, a missing file and a non-file URL follow, each refused with the same
        // message.
        QCOMPARE(readValuesFile(QUrl::fromLocalFile(m_dir.path())), refused);
        QCOMPARE(readValuesFile(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("fehlt.txt")))), refused);
        QCOMPARE(readValuesFile(QUrl(QStringLiteral("https://example.org/werte.txt"))), refused);
    }

    // The forward scan finds what the regular expression finds.
    void taggedScan_data()
    {
        // There are no expected maps. Each row is right when valuesFromText agrees with
        // byExpression. In "unclosed, then closed" the expression runs from the first header to
        // the only closing tag, giving a = "1<variable name=\"b\">2" and no b. The case, cut-tag
        // and no-quote rows give an empty map.
        QTest::addColumn<QString>("text");
        QTest::newRow("two") << QStringLiteral("<variable name=\"a\">1</variable><variable name=\"b\">2</variable>");
        QTest::newRow("blanks") << QStringLiteral("<variable \t\n name \r= \f\"a\"\v >x\n</variable>");
        QTest::newRow("no blank after tag") << QStringLiteral("<variablename=\"a\">x</variable>");
        QTest::newRow("no-break space") << QStringLiteral("<variable\u00a0name=\"a\">x</variable>");
        QTest::newRow("unclosed, then closed")
            << QStringLiteral("<variable name=\"a\">1<variable name=\"b\">2</variable>");
        QTest::newRow("bad header, then good")
            << QStringLiteral("<variable name=\"a\"x>y</variable><variable name=\"b\">z</variable>");
        QTest::newRow("closing tag in the name") << QStringLiteral("<variable name=\"a</variable>b\">z</variable>");
        // The name group takes "<variable name=", because '<' and '=' may stand inside the quotes.
        // The value is "q".
        QTest::newRow("header in the name") << QStringLiteral("<variable name=\"<variable name=\">q</variable>");
        QTest::newRow("name across lines") << QStringLiteral("<variable name=\"a\nb\">1</variable>");
        QTest::newRow("case") << QStringLiteral("<<Variable name=\"a\">x</variable><variable NAME=\"b\">y</variable>");
        QTest::newRow("cut closing tag") << QStringLiteral("<variable name=\"a\">z</variable");
        QTest::newRow("unclosed last") << QStringLiteral("<variable name=\"a\">1</variable><variable name=\"b\">2");
        QTest::newRow("no quote") << QStringLiteral("<variable name=\"a>1</variable>");
    }

    void taggedScan()
    {
        QFETCH(QString, text);
        QCOMPARE(valuesFromText(text), byExpression(text));
    }

    // 4 MiB of opening tags without closing tags: the scan stops at the
    // first of them (the expression would rescan the rest for each).
    void unclosedTags()
    {
        // The file starts with one closed element, then repeats the unclosed one while the next
        // copy still fits. The file therefore stays within the limit and is read, not refused.
        const QByteArray element = "<variable name=\"v\">offen\n";
        QByteArray bytes = "<variable name=\"erst\">da</variable>\n";
        while (bytes.size() + element.size() <= kValuesFileLimit)
            bytes += element;
        const QString path = writeFile(m_dir, QStringLiteral("offen.xml"), bytes);
        // Only the closed element before the unclosed ones is returned.
        QCOMPARE(readValuesFile(QUrl::fromLocalFile(path)),
                 (QVariantMap{{"values", QVariantMap{{"erst", "da"}}}}));
    }
};

MARVOLECT_TEST_MAIN(TestPrintInputs)

#include "tst_print_inputs.moc"

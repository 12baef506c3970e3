// Print job preparation: counters per instance, page and set, global
// variables read and recorded page by page, typed-in inputs and the
// printer settings a label carries.

#include "language/Translation.h"
#include "print/LabelPrint.h"
#include "print/PrinterSettings.h"
#include "print_fixtures.h"
#include "testmain.h"
#include "values/GlobalVariables.h"

#include <QFileInfo>

using namespace marvolect;
using namespace marvolect::testing;

// Every test builds a label from the fixtures and prepares a LabelPrintJob. The checks then read
// what prepare() computed: cell texts, renderers, pages and the updates to write back.
class TestPrintJobCounters : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the folders var1, var2, …, so each call gets a folder no earlier test has touched.
    int m_serial = 0;

    // A fresh variable folder holding the given NAME -> value files.
    QString variableFolder(const QHash<QString, QString>& files = {})
    {
        const QString folder = m_dir.filePath(QStringLiteral("var%1").arg(++m_serial));
        QDir().mkpath(folder);
        // Written as files of their own: the value layer would write "nr"
        // into an existing "Nr.VAR", which spells the same variable.
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile file(QDir(folder).filePath(it.key() + QStringLiteral(".VAR")));
            // A folder that cannot be written would make every later check meaningless, so the run
            // stops.
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value().toUtf8()) < 0)
                qFatal("variable: %s", qPrintable(file.errorString()));
        }
        return folder;
    }

    // The job records global values and changes under the variable file's absolute path, and this
    // helper builds that key.
    static QString key(const QString& folder, const QString& name)
    {
        return QFileInfo(QDir(folder).filePath(name + QStringLiteral(".VAR"))).absoluteFilePath();
    }

    // Gives one entry per page: the value recorded for the variable on that page, or "-" where
    // none was recorded.
    static QStringList pageValues(const LabelPrintJob& job, const QString& key)
    {
        QStringList values;
        for (const LabelPrintJob::Page& page : job.pages())
            values.append(page.globalValues.value(key, QStringLiteral("-")));
        return values;
    }

private slots:
    // The expected error texts below are German, so the program language is set once for all
    // tests.
    void initTestCase()
    {
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
    }

    void instances_data()
    {
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("renderers");
        // Repeat 1 with 2 copies prints each of the three values twice, giving 3 renderers. Repeat
        // 2 puts each value on two labels: 4 labels, values 07 and 08, and 4 renderers.
        QTest::newRow("repeat 1, 2 copies") << 1 << 3 << 2 << QStringList{"07", "07", "08", "08", "09", "09"} << 3;
        QTest::newRow("repeat 2") << 2 << 4 << 1 << QStringList{"07", "07", "08", "08"} << 4;
    }

    void instances()
    {
        QFETCH(int, repeat);
        QFETCH(int, quantity);
        QFETCH(int, copies);
        QFETCH(QStringList, texts);
        QFETCH(int, renderers);
        EtkDocument document = gridLabel();
        document.objects.append(counterObject(QStringLiteral("07"), 1, repeat));
        LabelPrintOptions options;
        options.quantity = quantity;
        options.copiesPerLabel = copies;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellTexts(job, 0), texts);
        QCOMPARE(rendererCount(job), renderers);
    }

    // A counter with step 0 gives every one of the 50 pages the same content. Only one renderer is
    // built and nothing is to be written back.
    void noCounterSharesOneRenderer()
    {
        EtkDocument document = gridLabel();
        EtkObject fixed = counterObject(QStringLiteral("5"));
        fixed.counter->counterStep = 0; // a counter that never moves
        document.objects.append(fixed);
        LabelPrintOptions options;
        options.quantity = 50;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(job.pageCount(), 50);
        QCOMPARE(rendererCount(job), 1);
        QVERIFY(job.counterUpdates().isEmpty());
    }

    // In sheet mode a counter not repeated on the sheet counts pages.
    void sheetCountsPages()
    {
        // A 2×2 sheet holds 4 labels, so 6 labels fill pages of 4 and 2. Object 0 counts pages (1
        // four times, 2 twice) and object 1 counts labels from 1 to 6.
        EtkDocument document = gridLabel(2, 2);
        document.objects.append(counterObject(QStringLiteral("1")));
        EtkObject perLabel = counterObject(QStringLiteral("1"));
        perLabel.repeatOnSheet = true;
        document.objects.append(perLabel);
        LabelPrintOptions options;
        options.quantity = 6;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellsPerPage(job), QList<int>({4, 2}));
        QCOMPARE(cellTexts(job, 0), QStringList({"1", "1", "1", "1", "2", "2"}));
        QCOMPARE(cellTexts(job, 1), QStringList({"1", "2", "3", "4", "5", "6"}));
        // Each counter reports its next value: 3 after two pages and 7 after six labels.
        const QList<LabelPrintCounterUpdate> updates = job.counterUpdates();
        QCOMPARE(updates.size(), 2);
        QCOMPARE(updates.at(0).value, QStringLiteral("3"));
        QCOMPARE(updates.at(1).value, QStringLiteral("7"));
    }

    void setsPrintEqualCounters()
    {
        EtkDocument document = gridLabel(2, 1);
        EtkObject counter = counterObject(QStringLiteral("10"));
        counter.repeatOnSheet = true; // counts labels, not pages
        document.objects.append(counter);
        LabelPrintOptions options;
        options.quantity = 3;
        options.labelSets = 2;
        // Start slot 2 on a two-slot sheet leaves the first slot of each set's first page empty.
        // Three labels then fill pages of 1 and 2, and two sets give 1, 2, 1, 2.
        options.startSlot = 2;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QStringLiteral("Etikett.etk"), options, error), qPrintable(error));
        QCOMPARE(job.parts().size(), 2);
        QCOMPARE(job.parts().at(1).name, QStringLiteral("Etikett.etk"));
        QCOMPARE(job.title(), QStringLiteral("Etikett.etk"));
        // Each set's top label starts at the start slot on a new page.
        QCOMPARE(cellsPerPage(job), QList<int>({1, 2, 1, 2}));
        // Page 2 is the second set's first page, and its first cell sits in slot 2 at offset (40,
        // 0).
        QCOMPARE(job.pages().at(2).cells.first().offset, QPointF(40, 0));
        QCOMPARE(job.pages().at(2).part, 1);
        // Each set restarts at 10. The single update is for object 0 and holds 13, one past the
        // last printed value.
        QCOMPARE(cellTexts(job, 0), QStringList({"10", "11", "12", "10", "11", "12"}));
        QCOMPARE(job.firstPartPageCount(), 2);
        const QList<LabelPrintCounterUpdate> updates = job.counterUpdates();
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first().index, 0);
        QCOMPARE(updates.first().value, QStringLiteral("13"));
    }

    void counterRangeError()
    {
        EtkDocument document = gridLabel();
        EtkObject counter = counterObject(QStringLiteral("A1"));
        counter.label = QStringLiteral("Nummer");
        document.objects.append(counter);
        LabelPrintJob job;
        QString error;
        // "A1" is not a pure decimal number, so prepare() fails and names the problem.
        QVERIFY(!job.prepare(document, QString(), LabelPrintOptions(), error));
        QVERIFY2(error.contains(QStringLiteral("keine reine Dezimalzahl")), qPrintable(error));
    }

    // A global counter whose file holds 0041 on ten labels, one per page.
    void globalCounterPages()
    {
        // The file's 0041 replaces the object's own start of 0001. Values keep four digits with
        // leading zeros.
        const QString folder = variableFolder({{QStringLiteral("Zaehler"), QStringLiteral("0041")}});
        EtkDocument document = gridLabel();
        document.objects.append(globalObject(counterObject(QStringLiteral("0001")), QStringLiteral("Zaehler")));
        // Another object showing the same variable prints the counter's value.
        document.objects.append(globalObject(textObject(QString(), 7), QStringLiteral("Zaehler")));
        LabelPrintOptions options;
        options.quantity = 10;
        options.variables.variableDirectory = folder;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QStringList labels;
        QStringList recorded;
        // Label k shows 0041+k, and its page records the next value, 0042+k. After ten labels 0051
        // is written back.
        for (int k = 0; k < 10; ++k) {
            labels.append(QStringLiteral("%1").arg(41 + k, 4, 10, QLatin1Char('0')));
            recorded.append(QStringLiteral("%1").arg(42 + k, 4, 10, QLatin1Char('0')));
        }
        QCOMPARE(cellTexts(job, 0), labels);
        QCOMPARE(cellTexts(job, 1), labels);
        const QString variable = key(folder, QStringLiteral("Zaehler"));
        QCOMPARE(pageValues(job, variable), recorded);
        QCOMPARE(job.globalChanges().size(), 1);
        const LabelPrintJob::GlobalChange change = job.globalChanges().value(variable);
        // The change keeps the value read from the file beside the value to write back.
        QCOMPARE(change.fileValue, std::optional<QString>(QStringLiteral("0041")));
        QCOMPARE(change.written, std::optional<QString>(QStringLiteral("0051")));
        QVERIFY(change.changed);
        QCOMPARE(job.counterStarts().value(0), QStringLiteral("0041"));
        QCOMPARE(job.counterUpdates().first().value, QStringLiteral("0051"));

        // Every set starts from the file's value again.
        options.quantity = 2;
        // Two sets of two: each set restarts from the file's 0041, so the labels and the recorded
        // page values repeat.
        options.labelSets = 2;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellTexts(job, 0), QStringList({"0041", "0042", "0041", "0042"}));
        QCOMPARE(pageValues(job, variable), QStringList({"0042", "0043", "0042", "0043"}));
    }

    // The file holds A1. An input equal to it records nothing, a new value is recorded on page 1,
    // and two different inputs for one variable are refused.
    void typedGlobals_data()
    {
        QTest::addColumn<QStringList>("inputs"); // one input object per value, all for "Charge"
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("recorded"); // on page 1, "-" = none
        QTest::newRow("value already in the file") << QStringList{"A1"} << QString() << "-";
        QTest::newRow("new value") << QStringList{"B2"} << QString() << "B2";
        QTest::newRow("two equal inputs") << QStringList{"B2", "B2"} << QString() << "B2";
        QTest::newRow("two different inputs")
            << QStringList{"B2", "C3"} << "Für die globale Variable „Charge“ wurden unterschiedliche Werte eingegeben."
            << QString();
    }

    // Input i belongs to object i, since one object is appended per input.
    void typedGlobals()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QString, message);
        QFETCH(QString, recorded);
        const QString folder = variableFolder({{QStringLiteral("Charge"), QStringLiteral("A1")}});
        EtkDocument document = gridLabel();
        LabelPrintOptions options;
        options.variables.variableDirectory = folder;
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            document.objects.append(globalObject(textObject(QStringLiteral("A1"), 2), QStringLiteral("Charge")));
            options.variables.inputValues.insert(i, inputs.at(i));
        }
        LabelPrintJob job;
        QString error;
        // prepare() succeeds exactly when no message is expected. The error equals the message,
        // empty on success.
        QCOMPARE(job.prepare(document, QString(), options, error), message.isEmpty());
        QCOMPARE(error, message);
        if (!message.isEmpty())
            return;
        QCOMPARE(pageValues(job, key(folder, QStringLiteral("Charge"))), QStringList{recorded});
        QCOMPARE(cellTexts(job, 0), QStringList{inputs.first()});
        // Only an input differing from the object's own text "A1" becomes an input update.
        QCOMPARE(job.inputUpdates().contains(0), inputs.first() != QStringLiteral("A1"));
    }

    void globalRegistration()
    {
        // One variable counted twice in one label.
        const QString folder = variableFolder({{QStringLiteral("Nr"), QStringLiteral("5")},
                                               {QStringLiteral("nr"), QStringLiteral("80")}});
        // "Nr" and " Nr" are counted as the same variable, so counting both in one label is
        // refused. The message quotes the name as written.
        EtkDocument twice = gridLabel();
        twice.objects.append(globalObject(counterObject(QStringLiteral("1")), QStringLiteral("Nr")));
        twice.objects.append(globalObject(counterObject(QStringLiteral("1")), QStringLiteral(" Nr")));
        LabelPrintOptions options;
        options.variables.variableDirectory = folder;
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(twice, QString(), options, error));
        QCOMPARE(error, QStringLiteral("Die globale Variable „ Nr“ wird im selben Etikett mehrfach gezählt."));

        // An input and a counter of one variable: entered once, the typed
        // value starts the counter.
        EtkDocument shared = gridLabel();
        // Input 0 gives 20 to the shared variable, and the counter starts there: labels 20 and 21,
        // pages recording 21 and 22. There is a single change, read from the file's 5.
        shared.objects.append(globalObject(textObject(QStringLiteral("5"), 2), QStringLiteral("Nr")));
        shared.objects.append(globalObject(counterObject(QStringLiteral("1")), QStringLiteral("Nr")));
        options.variables.inputValues.insert(0, QStringLiteral("20"));
        options.quantity = 2;
        QVERIFY2(job.prepare(shared, QString(), options, error), qPrintable(error));
        QCOMPARE(job.globalChanges().size(), 1);
        QCOMPARE(job.globalChanges().first().fileValue, std::optional<QString>(QStringLiteral("5")));
        QCOMPARE(cellTexts(job, 1), QStringList({"20", "21"}));
        QCOMPARE(pageValues(job, key(folder, QStringLiteral("Nr"))), QStringList({"21", "22"}));

        // Names differing in case are two files, and two variables.
        EtkDocument cased = gridLabel();
        // "Nr" and "nr" read different files, 5 and 80, giving two changes. "nr" writes back 81.
        cased.objects.append(globalObject(counterObject(QStringLiteral("1")), QStringLiteral("Nr")));
        cased.objects.append(globalObject(counterObject(QStringLiteral("1")), QStringLiteral("nr")));
        options.variables.inputValues.clear();
        options.quantity = 1;
        QVERIFY2(job.prepare(cased, QString(), options, error), qPrintable(error));
        QCOMPARE(job.globalChanges().size(), 2);
        QCOMPARE(cellTexts(job, 0), QStringList{"5"});
        QCOMPARE(cellTexts(job, 1), QStringList{"80"});
        QCOMPARE(job.globalChanges().value(key(folder, QStringLiteral("nr"))).written,
                 std::optional<QString>(QStringLiteral("81")));

        // A missing folder is the variable layer's error.
        options.variables.variableDirectory = m_dir.filePath(QStringLiteral("fehlt"));
        // A folder that does not exist fails prepare() with the variable layer's message.
        QVERIFY(!job.prepare(cased, QString(), options, error));
        QCOMPARE(error, QStringLiteral("Bitte einen vorhandenen VAR-Ordner auswählen."));
    }

    // An input index must name a variable object. -1, the fixed "fest" object at 1 and an index
    // past the two objects are all refused. "12a" breaks the digits rule, and its message starts
    // with the quoted prompt.
    void inputs_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << qint64(0) << "123" << QString();
        QTest::newRow("index -1") << qint64(-1) << "1" << "Eine Eingabe gehört nicht zu einem variablen Druckfeld.";
        QTest::newRow("fixed object") << qint64(1) << "1" << "Eine Eingabe gehört nicht zu einem variablen Druckfeld.";
        QTest::newRow("beyond the objects") << qint64(2) << "1" << "Eine Eingabe gehört nicht zu einem variablen Druckfeld.";
        QTest::newRow("rules broken") << qint64(0) << "12a" << "„Menge“: ";
    }

    void inputs()
    {
        QFETCH(qint64, index);
        QFETCH(QString, value);
        QFETCH(QString, message);
        EtkDocument document = gridLabel();
        EtkObject input = textObject(QStringLiteral("0"), 2);
        input.inputRules = EtkInputRules();
        input.inputRules->prompt = QStringLiteral("Menge");
        input.inputRules->chars = QStringLiteral("digits");
        document.objects.append(input);
        document.objects.append(textObject(QStringLiteral("fest")));
        LabelPrintOptions options;
        options.variables.inputValues.insert(index, value);
        LabelPrintJob job;
        QString error;
        QCOMPARE(job.prepare(document, QString(), options, error), message.isEmpty());
        // An empty expected message matches any error, so the accepted row is checked through the
        // return value and the updates.
        QVERIFY2(error.startsWith(message), qPrintable(error));
        if (message.isEmpty()) {
            QCOMPARE(cellTexts(job, 0), QStringList{value});
            // An accepted input shows on the label and is reported for writing back under its
            // index.
            QCOMPARE(job.inputUpdates(), (QHash<qint64, QString>{{0, value}}));
        }
    }

    // With inLabel set, the label's own CUPS options replace the stored "alt" blob for its
    // printer. Other printers keep the blobs passed in.
    void driverSettings()
    {
        EtkDocument document = gridLabel();
        document.printerSettings.inLabel = true;
        document.printerSettings.printer = QStringLiteral("thermal");
        document.printerSettings.cups = {{QStringLiteral("Darkness"), QStringLiteral("25")}};
        LabelPrintOptions options;
        options.printerSettings = {{QStringLiteral("thermal"), QByteArray("alt")},
                                   {QStringLiteral("office"), QByteArray("[]")}};
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(job.printerSettings().value(QStringLiteral("thermal")),
                 joinPrinterSettings(QByteArray(), document.printerSettings.cups));
        QCOMPARE(job.printerSettings().value(QStringLiteral("office")), QByteArray("[]"));
        // Without inLabel the passed settings come through unchanged, "thermal" included.
        document.printerSettings.inLabel = false;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(job.printerSettings(), options.printerSettings);
    }
};

MARVOLECT_TEST_MAIN(TestPrintJobCounters)
#include "tst_printjob_counters.moc"

// Data-source settings of texts and barcodes: the map the pane reads, the
// copy-source list, and the checked write with its refusals and effects.

#include "data_source_fixtures.h"
#include "testmain.h"

#include "editor/DataSources.h"
#include "values/LabelCounters.h"

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Drives the data-source side of LabelView and two free functions, updateVariableSettings and
// readCopyRule, against the tenCopyRows fixture, whose sources list T:1, T:2 and B:1 at positions
// 0, 1 and 2. readSide reads the map that variableSettings builds for a selection, including how
// stored values outside their ranges read back. refusals gives applyVariableSettings one bad map
// per data row on a fresh view and expects the German message below, the error flag, unchanged
// objects and no undo step. writes runs valid maps in order on one view, and each step relies on
// the text that earlier steps left behind.
const QString kSource = QStringLiteral("Die gewählte Datenquelle oder das Zahlenformat ist ungültig.");
const QString kCounter =
    QStringLiteral("Bitte einen gültigen Zählbereich, eine Schrittweite und ein Wechselintervall angeben.");
const QString kDate = QStringLiteral("Bitte ein gültiges Datumsformat und einen Tagesversatz angeben.");

// The copy-row message carries the 1-based position in the "rows" list, so a fault in the third
// entry names row 3.
QString rowMessage(int row)
{
    return QStringLiteral("Ungültiges Kopierfeld in Zeile %1. Quelle, Von und Anzahl prüfen.").arg(row);
}

// One entry of the "rows" list in the shape variableSettings reports. From and count default to 1,
// so a source alone makes a complete row, and an empty source marks an unused row.
QVariantMap row(const QString& source, const QVariant& from = 1, const QVariant& count = 1)
{
    return {{"source", source}, {"from", from}, {"count", count}};
}

// Reduces a settings map to its rows' source keys, in order. A missing or non-list "rows" value
// yields an empty list.
QStringList sourcesOf(const QVariantMap& settings)
{
    QStringList sources;
    for (const QVariant& entry : settings.value("rows").toList())
        sources << entry.toMap().value("source").toString();
    return sources;
}

} // namespace

class DataSourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Printers and stored settings are cleared first, so results do not depend on the
        // machine's printer list or on an earlier run.
        withoutPrinters();
        clearSettings();
    }

    void readSide()
    {
        EtkDocument document = tenCopyRows();
        // Copy fields 1 to 10 hold the ten rows, so index 4 is the row at list position 3. Its
        // start of 0 is below range, and the check further down reads it back as 1.
        document.objects[0].copyFields[4].from = 0;
        const auto view = viewWith(document);

        // Object 1 is the plain text T:2 in mode 0, so the map has no copy rows in use.
        view->setSelection({1});
        QVariantMap settings = view->variableSettings();
        // The map has 19 keys even for a fixed text. Optional parts such as inputRules and
        // dateFormat are absent, read as an invalid QVariant, rather than empty.
        QCOMPARE(settings.size(), 19);
        QCOMPARE(settings.value("kind").toInt(), 0);
        QCOMPARE(settings.value("value").toString(), QStringLiteral("ABCDEFGH"));
        // With no counter stored, the counter keys read as start 1, length 0, step 1 and repeat 1.
        QCOMPARE(QList<int>({settings.value("counterStart").toInt(), settings.value("counterLength").toInt(),
                             settings.value("counterStep").toInt(), settings.value("counterRepeat").toInt()}),
                 QList<int>({1, 0, 1, 1}));
        QCOMPARE(sourcesOf(settings), QStringList(10, QString()));
        QVERIFY(!settings.value("inputRules").isValid());
        QVERIFY(!settings.value("dateFormat").isValid());

        // A stored counter out of its ranges reads within them.
        QVERIFY(commitEdit(*view, [](EtkDocument& d) {
            d.objects[1].dataMode = 1;
            // The fields run length, start, step, repeat, global, as the write test's comparison
            // shows. So length -3 reads 0, start 0 reads 1, repeat -1 reads 0, and step 5 lies
            // within range and is kept.
            d.objects[1].counter = EtkCounter{-3, 0, 5, -1, false};
        }, {1}));
        settings = view->variableSettings();
        QCOMPARE(QList<int>({settings.value("counterStart").toInt(), settings.value("counterLength").toInt(),
                             settings.value("counterStep").toInt(), settings.value("counterRepeat").toInt()}),
                 QList<int>({1, 0, 5, 0}));

        // Object 0, T:1, is the copy target, and its rows alternate between the sources T:2 and
        // B:1.
        view->setSelection({0});
        settings = view->variableSettings();
        QCOMPARE(sourcesOf(settings),
                 QStringList({"T:2", "B:1", "T:2", "B:1", "T:2", "B:1", "T:2", "B:1", "T:2", "B:1"}));
        // List position 3 is copy field 4, whose start was zeroed above; position 4 keeps the
        // fixture's start of 5.
        QCOMPARE(settings.value("rows").toList().at(3).toMap().value("from").toInt(), 1);
        QCOMPARE(settings.value("rows").toList().at(4).toMap().value("from").toInt(), 5);

        // Two selected objects have no single map. The read is empty and the write is refused
        // without touching the status, which still reads "vorher".
        view->setSelection({1, 3});
        QVERIFY(view->variableSettings().isEmpty());
        view->setStatus(QStringLiteral("vorher"), false);
        QVERIFY(!view->applyVariableSettings({{"mode", 0}}));
        QCOMPARE(view->status(), QStringLiteral("vorher"));

        QVariantList expected;
        expected << QVariantMap{{"key", "T:1"}, {"index", qint64(0)}, {"label", "Artikel (T:1)"}}
                 << QVariantMap{{"key", "T:2"}, {"index", qint64(1)}, {"label", "Text (T:2)"}}
                 << QVariantMap{{"key", "B:1"}, {"index", qint64(2)}, {"label", "Barcode (B:1)"}};
        // Each text and barcode appears once, in index order, labelled with its name followed by
        // its key in brackets.
        QCOMPARE(view->variableSources(), expected);
    }

    // Each refused map leaves the label as it was, with the message.
    void refusals_data()
    {
        // The index is the selected object: 1 is the text T:2, and 0 is T:1, which the copy-row
        // cases need as a target.
        QTest::addColumn<int>("index");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("message");

        // The mode must be a whole number among the accepted ones. Modes up to 7 are written
        // elsewhere in this file, while 2.5 and 8 fall back to the general source message.
        QTest::newRow("mode 2.5") << 1 << QVariantMap{{"mode", 2.5}} << kSource;
        QTest::newRow("mode 8") << 1 << QVariantMap{{"mode", 8}} << kSource;
        QTest::newRow("number format text") << 1 << QVariantMap{{"numberFormat", "zwei"}} << kSource;
        // One bad key refuses the whole map, so the valid name and mask are not written either, as
        // refusals() checks through the unchanged objects.
        QTest::newRow("bad key among good ones")
            << 1 << QVariantMap{{"name", "Neu"}, {"numberMask", "#"}, {"numberFormat", 7}} << kSource;
        // A field of only spaces counts as blank, so the name is trimmed before it is judged.
        QTest::newRow("database field blank")
            << 1 << QVariantMap{{"mode", 3}, {"databaseField", "  "}} << QStringLiteral("Bitte ein Datenbankfeld angeben.");
        QTest::newRow("counter start 0") << 1 << QVariantMap{{"mode", 1}, {"counterStart", 0}} << kCounter;
        QTest::newRow("counter step too large") << 1 << QVariantMap{{"mode", 1}, {"counterStep", 1000000}} << kCounter;
        // Positions are 1-based and T:2 holds "ABCDEFGH", which is 8 characters. Start 8 with
        // length 2 needs characters 8 and 9, one past the end.
        QTest::newRow("counter beyond the text")
            << 1 << QVariantMap{{"mode", 1}, {"counterStart", 8}, {"counterLength", 2}}
            << QStringLiteral("Der Zählbereich von „2“ liegt außerhalb des Textes.");
        QTest::newRow("date mode 6") << 1 << QVariantMap{{"mode", 5}, {"dateMode", 6}} << kDate;
        // A day offset of 36501 is refused, as is a dateMode of 6.
        QTest::newRow("date offset") << 1 << QVariantMap{{"mode", 5}, {"dateOffset", 36501}} << kDate;
        QTest::newRow("variable name") << 1 << QVariantMap{{"mode", 7}, {"name", "con"}}
                                       << QStringLiteral("Ungültiger Name für eine globale Variable. con");
        // A global input needs a name. An empty name gives the same message as a bad name, with
        // nothing after it.
        QTest::newRow("global input without name")
            << 1 << QVariantMap{{"mode", 2}, {"global", true}, {"name", ""}}
            << QStringLiteral("Ungültiger Name für eine globale Variable. ");
        // Eleven rows exceed the ten copy fields.
        QVariantList eleven(11, row("T:2"));
        QTest::newRow("eleven rows") << 0 << QVariantMap{{"mode", 4}, {"rows", eleven}}
                                     << QStringLiteral("Es können bis zu zehn Kopierfelder angegeben werden.");
        // Each bad source sits behind a valid row and an empty row, so the message names row 3; an
        // empty row still counts. T:1 is refused because the target cannot copy itself, and T:9
        // names no object.
        for (const QString source : {"X:1", "t:1", "T:0", "T:1", "T:9", "B:x", "T1"}) {
            QTest::newRow(qPrintable("row source " + source))
                << 0 << QVariantMap{{"mode", 4}, {"rows", QVariantList{row("T:2"), row(""), row(source)}}}
                << rowMessage(3);
        }
        // The start is 1-based, so 0 is refused.
        QTest::newRow("row from 0") << 0 << QVariantMap{{"mode", 4}, {"rows", QVariantList{row("B:1", 0)}}}
                                    << rowMessage(1);
        // A count of 1.5 is not a whole number, and the leading empty row shifts the reported row
        // to 2.
        QTest::newRow("row count 1.5") << 0 << QVariantMap{{"mode", 4}, {"rows", QVariantList{row("", 1), row("B:1", 1, 1.5)}}}
                                       << rowMessage(2);
        QTest::newRow("no row with a source")
            << 0 << QVariantMap{{"mode", 4}, {"rows", QVariantList{row(""), row("")}}}
            << QStringLiteral("Bitte mindestens ein Quellfeld zum Kopieren angeben.");
        // Linking a whole field needs a source that exists and differs from the target: an empty
        // key, T:2 itself and the absent B:7 all fail.
        for (const QString source : {"", "T:2", "B:7"}) {
            QTest::newRow(qPrintable("whole source '" + source + "'"))
                << 1 << QVariantMap{{"mode", 6}, {"wholeSource", source}}
                << QStringLiteral("Bitte ein gültiges Quellfeld für die Feldverknüpfung angeben.");
        }
        // A minimum length above the maximum is refused.
        QTest::newRow("input rules")
            << 1 << QVariantMap{{"mode", 2}, {"inputRules", QVariantMap{{"minLength", 5}, {"maxLength", 2}}}}
            << QStringLiteral("Die Eingaberegeln oder die Datumsmaske sind ungültig (z. B. Mindestlänge größer als Höchstlänge).");
    }

    void refusals()
    {
        QFETCH(int, index);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, message);
        // Each row starts from a fresh view, so no earlier row's refusal or status carries over.
        const auto view = viewWith(tenCopyRows());
        view->setSelection({index});
        const EtkDocument before = view->document();
        QVERIFY(!view->applyVariableSettings(settings));
        QCOMPARE(view->status(), message);
        QVERIFY(view->error());
        QVERIFY(view->document().objects == before.objects);
        // A refused write must leave nothing on the undo stack.
        QCOMPARE(view->undoCount(), 0);
    }

    void writes()
    {
        // The steps below share one view and build on each other; for example, mode 6 puts "4711"
        // into T:2, which mode 4 later copies.
        const auto view = viewWith(tenCopyRows());
        view->setSelection({1});

        // Absent keys keep their fields; names are trimmed, masks are not.
        QVERIFY(view->applyVariableSettings({{"numberMask", " #,##0 "}, {"name", "  Menge  "}}));
        EtkObject t2 = view->document().objects.at(1);
        QCOMPARE(t2.numberMask, QStringLiteral(" #,##0 "));
        QCOMPARE(t2.name, QStringLiteral("Menge"));
        // The absent mode key keeps mode 0.
        QCOMPARE(t2.dataMode, 0);
        QCOMPARE(t2.text, QStringLiteral("ABCDEFGH"));

        // A global counter skips the range check; leaving mode 1 drops it.
        QVERIFY(view->applyVariableSettings({{"mode", 1}, {"global", true}, {"counterStart", 20}, {"counterLength", 2}, {"counterStep", -2}}));
        t2 = view->document().objects.at(1);
        QVERIFY(t2.counter.has_value());
        // Stored as length 2, start 20, step -2, the default repeat 1, and global true. Start 20
        // in the 8-character text would fail the range check if the counter were not global.
        QCOMPARE(*t2.counter, (EtkCounter{2, 20, -2, 1, true}));
        QVERIFY(view->applyVariableSettings({{"mode", 7}}));
        QVERIFY(!view->document().objects.at(1).counter);
        // Once the counter is gone, the read falls back to start 1.
        QCOMPARE(view->variableSettings().value("counterStart").toInt(), 1);

        // Mode 5: today's date in the chosen format.
        QVERIFY(view->applyVariableSettings({{"mode", 5}, {"dateMode", 1}, {"dateOffset", 3}}));
        // The expected text comes from labelDateValue with the same date mode, offset and current
        // time.
        QCOMPARE(view->document().objects.at(1).text, labelDateValue(1, 3, QDateTime::currentDateTime()));
        // A free mask replaces the format, in the stored text too; the view
        // shows the day it draws, whatever the stored text says.
        const QVariantMap bestBefore{{"mask", "'MHD:' TT.MM.JJJJ"}, {"days", 5}};
        QVERIFY(view->applyVariableSettings({{"mode", 5}, {"dateMode", 0}, {"dateFormat", bestBefore}}));
        // The quoted 'MHD:' stays literal, and TT.MM.JJJJ comes out as dd.MM.yyyy, five days
        // ahead.
        const QString inFiveDays = "MHD: " + QDate::currentDate().addDays(5).toString("dd.MM.yyyy");
        QCOMPARE(view->document().objects.at(1).text, inFiveDays);
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[1].text = QStringLiteral("01.01.2000"); }, {1}));
        // resolvedForEditor recomputes the date rather than showing the stored "01.01.2000".
        QCOMPARE(view->resolvedForEditor(view->document()).objects.at(1).text, inFiveDays);

        // Mode 6: the whole other field.
        QVERIFY(view->applyVariableSettings({{"mode", 6}, {"wholeSource", "B:1"}}));
        // The whole-field link goes into copy field 11, past the ten rows. A from and count of 0
        // mean the entire text.
        QCOMPARE(view->document().objects.at(1).copyFields[11], (EtkCopyField{'B', 1, 0, 0}));
        QCOMPARE(view->document().objects.at(1).text, QStringLiteral("4711"));

        // Mode 4: the copied parts; nine rows clear row ten, no rows keep all.
        view->setSelection({0});
        // Writing back the rows just read is a round trip, and the map reads the same afterwards.
        QVariantList rows = view->variableSettings().value("rows").toList();
        QVERIFY(view->applyVariableSettings({{"mode", 4}, {"rows", rows}}));
        const EtkObject unchanged = view->document().objects.at(0);
        QCOMPARE(view->variableSettings().value("rows").toList(), rows);
        // T2 holds B1's "4711" by now: "4", "7", "1", "1" and empty parts beyond.
        QCOMPARE(unchanged.text, QStringLiteral("4711"));
        // Row 1 takes 3 characters of T:2's "4711" from position 2, giving "711". Row 3 asks for 9
        // characters of B:1's "4711" from position 3 and gets "11", so the result is "71111".
        rows = {row("T:2", 2, 3), row(""), row("B:1", 3, 9)};
        QVERIFY(view->applyVariableSettings({{"mode", 4}, {"rows", rows}}));
        QCOMPARE(view->document().objects.at(0).text, QStringLiteral("71111"));
        // The empty second row clears field 2, and rows that are not given, such as the tenth, are
        // cleared too.
        QCOMPARE(view->document().objects.at(0).copyFields[2], EtkCopyField{});
        QCOMPARE(view->document().objects.at(0).copyFields[10], EtkCopyField{});
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[1].text = QStringLiteral("XYZW"); }, {0}));
        // A mode-4 map without "rows" keeps the stored rows and only recomputes. With T:2 now
        // "XYZW", row 1 gives "YZW" and row 3 still gives "11".
        QVERIFY(view->applyVariableSettings({{"mode", 4}}));
        QCOMPARE(view->document().objects.at(0).text, QStringLiteral("YZW11"));
        QCOMPARE(view->document().objects.at(0).copyFields[3], (EtkCopyField{'B', 1, 3, 9}));
    }

    void freeFunction()
    {
        EtkDocument document = tenCopyRows();
        QString error = QStringLiteral("stale");
        // An index with no object is refused, and the stale error text is replaced with an empty
        // one.
        QVERIFY(!updateVariableSettings(document, 3, {{"mode", 0}}, QString(), error));
        QVERIFY(error.isEmpty());
        QVERIFY(!updateVariableSettings(document, 4, {{"mode", 0}}, QString(), error));
        // Without a folder only the name is judged; the file need not exist.
        QVERIFY(updateVariableSettings(document, 1, {{"mode", 7}, {"name", "Menge"}}, QString(), error));
        // A name the view's folder holds as a folder is refused.
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("Menge.VAR"));
        // Object 1 keeps the name "Menge" from the previous call. The variable's path is that name
        // plus ".VAR" in the folder, and here that path is a directory.
        QVERIFY(!updateVariableSettings(document, 1, {{"mode", 7}}, folder.path(), error));
        QCOMPARE(error, "Der Pfad verweist nicht auf eine reguläre Variablendatei. " + folder.path() + "/Menge.VAR");

        EtkCopyField field{'T', 2, 4, 5};
        // An empty source resets the field entirely, including its from and count.
        QVERIFY(readCopyRule(document, document.objects.at(1), QString(), field));
        QCOMPARE(field, EtkCopyField{});
        field = EtkCopyField{0, 0, 4, 5};
        // A source sets only the kind and the number, keeping the from and count already in the
        // field.
        QVERIFY(readCopyRule(document, document.objects.at(1), QStringLiteral("B:1"), field));
        QCOMPARE(field, (EtkCopyField{'B', 1, 4, 5}));
        // A barcode may copy the text of the same number, not itself.
        QVERIFY(readCopyRule(document, document.objects.at(2), QStringLiteral("T:1"), field));
        QVERIFY(!readCopyRule(document, document.objects.at(2), QStringLiteral("B:1"), field));
        // Objects outside the drawing order are sources too.
        document.outsideObjects.append(numbered(text("aus", 0, 0, 5, 5, -1), 7));
        QVERIFY(readCopyRule(document, document.objects.at(1), QStringLiteral("T:7"), field));
    }
};

MARVOLECT_TEST_MAIN(DataSourcesTest)
#include "tst_data_sources.moc"

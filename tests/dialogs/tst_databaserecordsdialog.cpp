// The record selection dialog on a 40-record label: searching, sorting,
// marking with the keyboard modifiers, the field chooser, column widths and
// handing the marked records over in display order.

#include "helpers_dialogs.h"

#include "../editor/database_fixtures.h"

#include "language/Translation.h"

#include <QFontMetricsF>
#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Names 1..40; groups cycle through "b", "A", "c".
QByteArray articlesCsv()
{
    QByteArray csv = "Nr;Name;Gruppe\n";
    const char* groups[] = {"b", "A", "c"};
    for (int i = 1; i <= 40; ++i)
        csv += QByteArray::number(i) + ";Name " + QByteArray::number(i) + ";" + groups[(i - 1) % 3] + "\n";
    return csv;
}

} // namespace

class TestDatabaseRecordsDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_database;
    std::unique_ptr<DialogHarness> m_harness;
    QObject* m_dialog = nullptr;

    DialogHarness& h() const { return *m_harness; }

    EtkDocument label(const QString& query) const { return sqliteLabel(m_database, query, QStringLiteral("x")); }

    // The dialog loaded and opened on the label of `query`.
    bool openDialog(const QString& query = QStringLiteral("SELECT Nr, Name, Gruppe FROM Artikel ORDER BY id"))
    {
        // The query is used only when no label is open yet; a second call in the same test reuses
        // the label already shown, so the dialog reopens on the same records.
        if (!h().view()->documentOpen() && !h().openLabel(label(query)))
            return false;
        m_dialog = h().create(QStringLiteral("DatabaseRecordsDialog"));
        // The order matters: `load` must return true before `open`, and it returns false when the
        // query yields no rows.
        return m_dialog && DialogHarness::call(m_dialog, "load").toBool() && h().open(m_dialog);
    }

    QVariant property(const char* name) const { return m_dialog->property(name); }
    // Record numbers count from 1 in the query's own order, so the first record is 1, not 0.
    int currentRecord() const { return DialogHarness::call(m_dialog, "currentRecord").toInt(); }
    // A control that is not there counts as disabled.
    bool enabled(const QString& name) const { return h().control(name) && h().control(name)->isEnabled(); }

    // The search field by keyboard, as a user picks it without opening the list.
    void chooseSearchField(int index)
    {
        QQuickItem* combo = h().control(QStringLiteral("Suchfeld"));
        QVERIFY(combo);
        combo->forceActiveFocus(Qt::TabFocusReason);
        // Each Down press moves the combo one entry, so reaching index 1 from index 0 takes one
        // press. No key is sent when the combo already stands at or past `index`.
        while (combo->property("currentIndex").toInt() < index)
            h().key(Qt::Key_Down);
        // This also checks that the combo lists the columns in the same order as the view's
        // `databaseColumns`.
        QCOMPARE(combo->property("currentText").toString(), h().view()->databaseColumns().at(index));
    }

    QString headerText(const QString& field) const
    {
        // Headers are named "header_" followed by the field name. A missing header gives an empty
        // string, so a comparison fails instead of crashing.
        QQuickItem* header = h().control(QStringLiteral("header_") + field);
        return header ? header->property("text").toString() : QString();
    }

private slots:
    void initTestCase()
    {
        // German texts such as "1 von 40" and "Kein Treffer" are compared below.
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
        // The database is built once for all tests. Each test gets a fresh harness and label in
        // `init`.
        m_database = sqliteFromCsv(m_dir, QStringLiteral("artikel.db"), QStringLiteral("Artikel"), articlesCsv());
        QVERIFY(!m_database.isEmpty());
    }

    void init()
    {
        // Each test starts without settings left behind by an earlier one, such as a sort order or
        // column widths.
        clearSettings();
        m_harness = std::make_unique<DialogHarness>();
        QVERIFY(h().ready());
    }

    void cleanup()
    {
        // The dialog pointer is dropped along with its harness, so no test can reach a dialog from
        // an earlier harness.
        m_dialog = nullptr;
        m_harness.reset();
    }

    void loadingShowsTheRecords()
    {
        QVERIFY(openDialog());
        QCOMPARE(h().view()->databaseRecordCount(), 40);
        // `ordered` holds the record numbers in display order, one for each of the 40 rows.
        QCOMPARE(property("ordered").toList().size(), 40);
        QCOMPARE(currentRecord(), 1);
        QCOMPARE(h().control("position")->property("text").toString(), QStringLiteral("1 von 40"));
        QVERIFY(h().control("row_0"));
        // The marked count is only shown once a record is marked.
        QCOMPARE(h().control("markedCount"), nullptr);
        QVERIFY(h().click("row_1"));
        QVERIFY(h().click("row_3", Qt::ControlModifier));
        h().saveForLooking("records-dialog.png");
    }

    // A double quote inside a column name stays in the header, the search
    // field and the values.
    void quotedColumnName()
    {
        // In SQL the doubled quote inside "Na""me" escapes a quote, so the column is called Na"me.
        QVERIFY(openDialog(QStringLiteral("SELECT Name AS \"Na\"\"me\", Nr FROM Artikel ORDER BY id")));
        QCOMPARE(h().view()->databaseColumns(), (QStringList{QStringLiteral("Na\"me"), QStringLiteral("Nr")}));
        QCOMPARE(headerText(QStringLiteral("Na\"me")), QStringLiteral("Na\"me"));
        chooseSearchField(0);
        // The search ignores case: "name 7" finds "Name 7". No other name contains that text, so
        // the current record becomes 7.
        QVERIFY(h().type("Suchwert", QStringLiteral("name 7")));
        QCOMPARE(currentRecord(), 7);
    }

    // The records read as the print shows them, floating-point numbers in
    // the plain form of their shortest digits, and so does the label once a
    // record is chosen.
    void valuesAsPrinted()
    {
        const QString database = m_dir.filePath(QStringLiteral("gleitkomma.db"));
        QVERIFY(sqliteWith(database, {QStringLiteral("CREATE TABLE werte (id INTEGER PRIMARY KEY, Name REAL)"),
                                      QStringLiteral("INSERT INTO werte (Name) VALUES (100000.0), (0.00001), (12.0)")}));
        QVERIFY(h().openLabel(sqliteLabel(database, QStringLiteral("SELECT Name FROM werte ORDER BY id"))));
        m_dialog = h().create(QStringLiteral("DatabaseRecordsDialog"));
        QVERIFY(m_dialog && DialogHarness::call(m_dialog, "load").toBool() && h().open(m_dialog));
        // Each REAL is shown in its shortest plain digits: 100000.0 gives "100000", not an
        // exponent form, 0.00001 stays "0.00001", and 12.0 gives "12".
        const QStringList printed = {QStringLiteral("100000"), QStringLiteral("0.00001"), QStringLiteral("12")};
        for (int row = 0; row < printed.size(); ++row) {
            QStringList cells;
            // The loop walks the row's whole item tree breadth-first and collects the text of
            // every Text item, so each row must hold exactly one cell text.
            QList<QQuickItem*> pending{h().control(QStringLiteral("row_%1").arg(row))};
            while (!pending.isEmpty()) {
                QQuickItem* item = pending.takeFirst();
                if (item->inherits("QQuickText"))
                    cells.append(item->property("text").toString());
                pending.append(item->childItems());
            }
            QCOMPARE(cells, QStringList{printed.at(row)});
        }
        // "Last record" with nothing marked makes record 3 current, and OK then hands record 3 to
        // the view.
        QVERIFY(h().click("Letzter Datensatz"));
        QVERIFY(h().click("okButton"));
        QVERIFY(QTest::qWaitFor([&] { return !m_dialog->property("visible").toBool(); }));
        QCOMPARE(h().view()->databaseRecord(), 3);
        h().view()->setSelection({0});
        // Object 0 of the label shows the chosen record's value formatted in the same way as in
        // the dialog.
        QCOMPARE(h().view()->selection().value(QStringLiteral("resolvedText")).toString(), printed.last());
    }

    void loadIsFalseWithoutRows()
    {
        // `WHERE 0` yields no rows, so `load` fails and only sets the status text.
        QVERIFY(h().openLabel(label(QStringLiteral("SELECT * FROM Artikel WHERE 0"))));
        QObject* dialog = h().create(QStringLiteral("DatabaseRecordsDialog"));
        QVERIFY(dialog);
        QVERIFY(!DialogHarness::call(dialog, "load").toBool());
        QCOMPARE(h().view()->status(), QStringLiteral("Die Datenbankabfrage liefert keine Datensätze."));
    }

    void sortingTwiceKeepsTheCurrentRecord()
    {
        QVERIFY(openDialog());
        for (int i = 0; i < 5; ++i)
            QVERIFY(h().click("Nächster Datensatz"));
        // Five steps from record 1 reach record 6.
        QCOMPARE(currentRecord(), 6);
        // A double click sorts the column ascending; a second double click on the same header
        // sorts it descending.
        QVERIFY(h().doubleClick("header_Gruppe"));
        QCOMPARE(headerText("Gruppe"), QStringLiteral("Gruppe ▲"));
        QCOMPARE(currentRecord(), 6);
        // Groups cycle b, A, c, so record 2 is the first "A".
        QCOMPARE(property("ordered").toList().first().toInt(), 2); // "A" first, ignoring case
        QVERIFY(h().doubleClick("header_Gruppe"));
        QCOMPARE(headerText("Gruppe"), QStringLiteral("Gruppe ▼"));
        QCOMPARE(currentRecord(), 6);
        // In descending order "c" comes first, and record 3 is the first "c".
        QCOMPARE(property("ordered").toList().first().toInt(), 3);
        // The sort field and its direction are kept on the view, not only in the dialog.
        QCOMPARE(h().view()->recordSortField(), QStringLiteral("Gruppe"));
        QVERIFY(h().view()->recordSortDescending());
        // With a search text the first match in the new order becomes current.
        chooseSearchField(1);
        QVERIFY(h().type("Suchwert", QStringLiteral("name 1")));
        // The matches are Names 1 and 10 to 19. With "c" groups first, the earliest match in
        // display order is 12, because (12-1)%3 = 2 gives "c".
        QCOMPARE(currentRecord(), 12);
        QVERIFY(h().doubleClick("header_Name"));
        // Sorting by Name ascending puts "Name 1" before "Name 10", so record 1 becomes current.
        QCOMPARE(currentRecord(), 1);
        QVERIFY(h().doubleClick("header_Name"));
        // Names sort as text, so in descending order "Name 19" comes first among the matches.
        QCOMPARE(currentRecord(), 19);
    }

    void searchWithoutMatch()
    {
        QVERIFY(openDialog());
        chooseSearchField(1);
        QVERIFY(h().type("Suchwert", QStringLiteral("Name 3")));
        // "Name 3" first matches record 3, before Names 30 to 39.
        QCOMPARE(currentRecord(), 3);
        // No name matches this text, so the "Kein Treffer" note appears.
        QVERIFY(h().type("Suchwert", QStringLiteral("zz")));
        QVERIFY(h().control("noMatch"));
        QCOMPARE(h().control("noMatch")->property("text").toString(), QStringLiteral("Kein Treffer"));
        QVERIFY(!enabled("showButton"));
        QVERIFY(!enabled("okButton"));
        // A Ctrl click marks row 4 (record 5) and clears the no-match state.
        QVERIFY(h().click("row_4", Qt::ControlModifier));
        QVERIFY(!property("noMatch").toBool());
        QVERIFY(h().type("Suchwert", QStringLiteral("zzz")));
        QVERIFY(!enabled("showButton"));
        // After another failed search, Show stays off, but OK is on because a record is marked.
        QVERIFY(enabled("okButton"));
    }

    // Without choosing a field, a typed name is searched in the first field
    // that holds text, not in a number column before it.
    void searchStartsInTheFirstTextField()
    {
        QVERIFY(openDialog(QStringLiteral("SELECT * FROM Artikel ORDER BY id")));
        // The search field skips the number column and starts on Name.
        QCOMPARE(h().control(QStringLiteral("Suchfeld"))->property("currentText").toString(), QStringLiteral("Name"));
        QVERIFY(h().type("Suchwert", QStringLiteral("name 7")));
        QCOMPARE(currentRecord(), 7);
        QVERIFY(!h().control("noMatch"));
    }

    // A click on the window beside the dialog (where the object list is)
    // neither closes it nor loses the typed search.
    void aClickBesideKeepsTheSearch()
    {
        QVERIFY(openDialog());
        chooseSearchField(1);
        QVERIFY(h().type("Suchwert", QStringLiteral("Name 3")));
        // The click lands near the window's lower-left corner, outside the dialog.
        QTest::mouseClick(h().window(), Qt::LeftButton, Qt::NoModifier, QPoint(4, h().window()->height() - 5));
        // The short wait gives any close handling time to run before the check.
        QTest::qWait(50);
        QVERIFY(m_dialog->property("opened").toBool());
        QCOMPARE(h().control("Suchwert")->property("text").toString(), QStringLiteral("Name 3"));
        QCOMPARE(currentRecord(), 3);
    }

    void marking_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<int>>("modifiers");
        QTest::addColumn<QVariantList>("marked");
        QTest::addColumn<int>("anchor");
        const int shift = Qt::ShiftModifier;
        const int ctrl = Qt::ControlModifier;
        // Rows count from 0 and marked records from 1. With no anchor yet, a Shift click marks
        // only its own row (record 4) and sets the anchor there.
        QTest::newRow("shift without anchor") << QList<int>{3} << QList<int>{shift} << numbers({4}) << 3;
        QTest::newRow("plain replaces") << QList<int>{1, 3} << QList<int>{0, 0} << numbers({4}) << 3;
        // Row 1 is marked, Ctrl on row 5 adds record 6, and Ctrl on row 1 removes record 2. The
        // anchor follows the last Ctrl click.
        QTest::newRow("ctrl toggles") << QList<int>{1, 5, 1} << QList<int>{0, ctrl, ctrl} << numbers({6}) << 1;
        // A plain click on row 6 sets the anchor. Shift on row 2 then marks rows 2 to 6, which are
        // records 3 to 7, and the anchor stays at 6.
        QTest::newRow("shift range") << QList<int>{6, 2} << QList<int>{0, shift} << numbers({3, 4, 5, 6, 7}) << 6;
        // Shift on row 7 replaces the marks with rows 5 to 7. Ctrl+Shift on row 9 then adds rows 5
        // to 9, giving records 6 to 10.
        QTest::newRow("ctrl shift adds")
            << QList<int>{1, 5, 7, 9} << QList<int>{0, ctrl, shift, ctrl | shift} << numbers({6, 7, 8, 9, 10}) << 5;
        // Ctrl+Shift adds the range from row 4 to row 6 but keeps record 1, which was marked
        // earlier.
        QTest::newRow("ctrl shift keeps others")
            << QList<int>{0, 4, 6} << QList<int>{0, ctrl, ctrl | shift} << numbers({1, 5, 6, 7}) << 4;
    }
    void marking()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, modifiers);
        QFETCH(QVariantList, marked);
        QFETCH(int, anchor);
        QVERIFY(openDialog());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QVERIFY(h().click(QStringLiteral("row_%1").arg(rows.at(i)), Qt::KeyboardModifiers(modifiers.at(i))));
        QVariantList selected = property("selected").toList();
        // `selected` keeps the order of marking, so it is sorted by number before the comparison.
        std::sort(selected.begin(), selected.end(), [](const QVariant& a, const QVariant& b) { return a.toInt() < b.toInt(); });
        QCOMPARE(selected, marked);
        QCOMPARE(property("anchorIndex").toInt(), anchor);
        // The last clicked row becomes current; row r is record r+1 in the unsorted order.
        QCOMPARE(currentRecord(), rows.last() + 1);
        QCOMPARE(h().control("markedCount")->property("text").toString(), QStringLiteral("%1 markiert").arg(marked.size()));
        // Space marks or unmarks the current record.
        h().key(Qt::Key_Space);
        // The check passes only when Space flips the mark of the current record.
        QCOMPARE(property("selected").toList().contains(rows.last() + 1), !marked.contains(rows.last() + 1));
    }

    void okWithoutMarksShowsTheRecord()
    {
        QVERIFY(openDialog());
        QSignalSpy print(m_dialog, SIGNAL(printRequested(QVariant)));
        // The step buttons' symbols are in the font they are drawn with.
        for (const char* name : {"Erster Datensatz", "Vorheriger Datensatz", "Nächster Datensatz", "Letzter Datensatz"}) {
            QQuickItem* button = h().control(name);
            // Every character on each step button must be drawable in the font that button uses.
            const QFontMetricsF metrics(button->property("font").value<QFont>());
            for (const QChar symbol : button->property("text").toString())
                QVERIFY2(metrics.inFont(symbol), name);
        }
        QVERIFY(h().click("Letzter Datensatz"));
        QVERIFY(h().click("Vorheriger Datensatz"));
        // Last reaches 40, and Previous steps back to 39.
        QCOMPARE(currentRecord(), 39);
        QVERIFY(h().click("okButton"));
        QVERIFY(QTest::qWaitFor([&] { return !m_dialog->property("visible").toBool(); }));
        QCOMPARE(h().view()->databaseRecord(), 39);
        QCOMPARE(h().view()->status(), QStringLiteral("Datensatz 39 von 40."));
        QCOMPARE(print.count(), 0);
        // With nothing marked, OK only moves the view to the record: it requests no print and adds
        // no undo step.
        QCOMPARE(h().view()->undoCount(), 0);
    }

    void okWithMarksPrintsInDisplayOrder()
    {
        QVERIFY(openDialog());
        QSignalSpy print(m_dialog, SIGNAL(printRequested(QVariant)));
        QVERIFY(h().doubleClick("header_Nr"));
        QVERIFY(h().doubleClick("header_Nr"));
        // Nr sorts as a number, so descending order starts at 40 and not at "9".
        QCOMPARE(property("ordered").toList().first().toInt(), 40);
        QVERIFY(h().click("Erster Datensatz"));
        QVERIFY(h().click("row_5"));
        QVERIFY(h().click("row_1", Qt::ControlModifier));
        QVERIFY(h().click("row_3", Qt::ControlModifier));
        // In this order row r holds record 40-r, so rows 5, 1 and 3 are records 35, 39 and 37,
        // listed in the order they were marked.
        QCOMPARE(property("selected").toList(), numbers({35, 39, 37}));
        QVERIFY(h().click("okButton"));
        QCOMPARE(print.count(), 1);
        // The print request lists the marked records in display order, 39, 37, 35, not in the
        // order they were marked.
        QCOMPARE(print.first().first().toList(), numbers({39, 37, 35}));
        // The view takes record 37, the one current when OK was pressed.
        QCOMPARE(h().view()->databaseRecord(), 37);
    }

    void fieldChooserStoresOneUndoStep()
    {
        QVERIFY(openDialog());
        QVERIFY(h().click("chooseFieldsButton"));
        // Either object name counts as the chooser having opened.
        QVERIFY(QTest::qWaitFor([&] { return h().control("fieldChooser") || h().control("availableFields"); }));
        QVERIFY(h().textHasRoom("field_Name"));
        QVERIFY(h().click("field_Name"));
        QVERIFY(h().click("Feld anzeigen"));
        QVERIFY(h().click("field_Nr"));
        QVERIFY(h().click("Feld anzeigen"));
        QVERIFY(h().click("field_Gruppe"));
        QVERIFY(h().click("Feld anzeigen"));
        // With all three fields shown, the show button is off.
        QVERIFY(!enabled("Feld anzeigen"));
        QVERIFY(h().click("field_Gruppe"));
        QVERIFY(h().click("Feld ausblenden"));
        QVERIFY(h().click("chooserOk"));
        // `chosenFields` keeps the order in which the fields were shown, with the hidden field
        // removed.
        QCOMPARE(property("chosenFields").toStringList(), (QStringList{"Name", "Nr"}));
        QVERIFY(QTest::qWaitFor([&] { return h().control("header_Gruppe") == nullptr; }));
        QVERIFY(h().control("header_Name"));
        QVERIFY(h().click("showButton"));
        // The visible fields are stored as one text, with each name followed by CRLF.
        QCOMPARE(h().view()->document().database.visibleFields, QStringLiteral("Name\r\nNr\r\n"));
        // All the chooser changes together make a single undo step.
        QCOMPARE(h().view()->undoCount(), 1);
        QCOMPARE(h().view()->databaseRecord(), 1);

        // Reopened, the stored fields are the visible ones; unchanged, no step.
        QVERIFY(openDialog());
        QCOMPARE(property("chosenFields").toStringList(), (QStringList{"Name", "Nr"}));
        QVERIFY(h().click("showButton"));
        // Showing with unchanged fields adds no further undo step.
        QCOMPARE(h().view()->undoCount(), 1);
    }

    void draggedWidthsReturn()
    {
        QVERIFY(openDialog());
        QQuickItem* header = h().control("header_Name");
        QVERIFY(header);
        const double before = header->width();
        // The grip: the last 6 pixels of the header.
        const QPoint start = header->mapToScene(QPointF(before - 3, header->height() / 2)).toPoint();
        QTest::mousePress(h().window(), Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(h().window(), start + QPoint(30, 0));
        // The drag moves in two steps of 30 pixels, 60 in all.
        QTest::mouseMove(h().window(), start + QPoint(60, 0));
        QTest::mouseRelease(h().window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(60, 0));
        h().saveForLooking("records-widths.png");
        QCOMPARE(h().control("header_Name")->width(), qRound(before) + 60);
        // The widened column is kept even though the dialog is cancelled.
        QVERIFY(h().click("cancelButton"));
        QVERIFY(QTest::qWaitFor([&] { return !m_dialog->property("visible").toBool(); }));

        QVERIFY(openDialog());
        QCOMPARE(h().control("header_Name")->width(), qRound(before) + 60);
        // Nr kept its width, and it started out as wide as Name did.
        QCOMPARE(h().control("header_Nr")->width(), before);
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(TestDatabaseRecordsDialog)
#include "tst_databaserecordsdialog.moc"

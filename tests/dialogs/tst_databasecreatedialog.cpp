// The SQLite database dialog: creating a database, importing chosen and
// reordered CSV columns as a table, showing it, editing a cell (the row
// shown is the row changed, also with an index on the table), dropping the
// table, running a maintenance statement, SQL files, and no connections
// left behind by work done again and again.

#include "helpers_dialogs.h"

#include "../editor/database_fixtures.h"

#include "language/Translation.h"
#include "object_count.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QtQuickTest/quicktest.h>

using namespace marvolect;
using namespace marvolect::testing;

// Each test gets a new harness, label and dialog from init and loses them in cleanup, so no file,
// database or dialog state passes from one test to the next. The dialog is driven through its QML
// functions with call, and through its named controls with the harness.
class TestDatabaseCreateDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<DialogHarness> m_harness;
    // The harness owns and deletes the dialog. cleanup clears this pointer first, so it never
    // outlives the harness.
    QObject* m_dialog = nullptr;

    DialogHarness& h() const { return *m_harness; }
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(h().path(name)); }
    QVariant property(const char* name) const { return m_dialog->property(name); }
    QVariant call(const char* function, const QVariantList& arguments = {}) const
    {
        return DialogHarness::call(m_dialog, function, arguments);
    }
    // A missing or hidden control counts as disabled, so a "not enabled" check also passes when
    // the control is not shown at all.
    bool enabled(const QString& name) const { return h().control(name) && h().control(name)->isEnabled(); }
    QString text(const QString& name) const
    {
        return h().control(name) ? h().control(name)->property("text").toString() : QStringLiteral("<none>");
    }

    // A new database file with the statements' tables, opened in the dialog.
    QUrl openDatabaseWith(const QString& name, const QStringList& statements)
    {
        const QUrl url = file(name);
        sqliteWith(url.toLocalFile(), statements);
        // The dialog is given the file's URL, not its path.
        call("useDatabase", {url});
        return url;
    }

    // The table combo box by keyboard, as a user picks an entry.
    void chooseTable(const QString& table)
    {
        QQuickItem* box = h().control(QStringLiteral("SQLite-Tabelle"));
        QVERIFY(box);
        // The wanted position is taken from the dialog's `tables` list, so the combo box must list
        // the tables in that same order.
        const int wanted = property("tables").toStringList().indexOf(table);
        QVERIFY(wanted >= 0);
        // Keys from key() reach the focus item, so the box takes the focus first. Each Down or Up
        // moves one entry toward `wanted`. The 50-step guard stops a box that does not move, and
        // the comparison below then fails.
        box->forceActiveFocus(Qt::TabFocusReason);
        for (int guard = 0; guard < 50 && box->property("currentIndex").toInt() != wanted; ++guard)
            h().key(box->property("currentIndex").toInt() < wanted ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(box->property("currentText").toString(), table);
    }

    // The named confirmation accepted once it is open; true when it closed.
    bool confirm(const char* name)
    {
        // Confirmations are found among the dialog's children by objectName. accept is called
        // directly once the popup is open and its confirmOk button is in the visible tree. Success
        // means the popup has closed again.
        QObject* confirmation = m_dialog->findChild<QObject*>(QLatin1String(name));
        if (!confirmation || !QTest::qWaitFor([&] { return confirmation->property("opened").toBool(); })
            || !h().control(QStringLiteral("confirmOk")))
            return false;
        QMetaObject::invokeMethod(confirmation, "accept");
        return QTest::qWaitFor([&] { return !confirmation->property("visible").toBool(); });
    }

    // Cells are named cell_<row>_<column>, both counted from 0, and are read by their text.
    QString cell(int row, int column) const { return text(QStringLiteral("cell_%1_%2").arg(row).arg(column)); }

    // The first row's cell stands below the grid's 24-pixel header, in full view.
    void firstRowInView()
    {
        QQuickItem* grid = h().control(QStringLiteral("resultGrid"));
        QQuickItem* first = h().control(QStringLiteral("cell_0_0"));
        QVERIFY(grid && first);
        QVERIFY(QQuickTest::qWaitForPolish(h().window()));
        // Example: with the grid's top at scene y 200, the first cell's top must be at 224. Any
        // other value means the grid is scrolled.
        QCOMPARE(DialogHarness::sceneRect(first).top(), DialogHarness::sceneRect(grid).top() + 24);
    }

private slots:
    // German is set once for all tests, because the expected messages and the Accessible names
    // used to find controls, such as "Spalte übernehmen", are German.
    void initTestCase() { applyProgramLanguage(QStringLiteral("de")); }

    void init()
    {
        m_harness = std::make_unique<DialogHarness>();
        QVERIFY(h().ready());
        // A label is open in the view before the dialog is created, because create hands the view
        // to the dialog as its `editor`.
        QVERIFY(h().openLabel(page()));
        m_dialog = h().create(QStringLiteral("DatabaseCreateDialog"));
        QVERIFY(m_dialog);
        call("load");
        QVERIFY(h().open(m_dialog));
    }

    void cleanup()
    {
        // Cleared before the harness goes, because the harness deletes the dialog.
        m_dialog = nullptr;
        m_harness.reset();
    }

    void tableNameProposals_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("proposed");
        // Only the last extension is dropped: "Artikel.2024.csv" keeps ".2024", and a name without
        // a dot stays whole.
        QTest::newRow("two dots") << "Artikel.2024.csv" << "Artikel.2024";
        QTest::newRow("percent-encoded") << "Über Liste.csv" << "Über Liste";
        QTest::newRow("no extension") << "Daten" << "Daten";
    }
    void tableNameProposals()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, proposed);
        const QUrl csv = file(fileName);
        QVERIFY(writeBytes(csv.toLocalFile(), "A;B\n1;2\n"));
        // Only the row whose name has a space yields a percent-encoded URL. So that row really
        // gives the dialog an encoded URL to decode, and the temporary folder's path adds no
        // escapes of its own.
        QVERIFY(csv.toString(QUrl::FullyEncoded).contains(QLatin1Char('%')) == fileName.contains(QLatin1Char(' ')));
        call("useCsv", {csv});
        QCOMPARE(text("tableName"), proposed);
        // Semicolons separate the fields, and the first line gives their names.
        QCOMPARE(property("csvFields").toStringList(), (QStringList{"A", "B"}));
    }

    void columnLists()
    {
        const QUrl csv = file(QStringLiteral("spalten.csv"));
        QVERIFY(writeBytes(csv.toLocalFile(), "A;B;C;D\n1;2;3;4\n"));
        call("useCsv", {csv});
        QVERIFY(!enabled("Spalte übernehmen"));
        // Checked before the first click, to make sure the list row's label has the height to be
        // drawn.
        QVERIFY(h().textHasRoom("remainingFields_C"));
        QVERIFY(h().click("remainingFields_C"));
        QVERIFY(h().click("Spalte übernehmen"));
        QVERIFY(h().click("remainingFields_A"));
        QVERIFY(h().click("Spalte übernehmen"));
        // Chosen columns keep the order they were taken in (C, then A), while the remaining ones
        // keep the file's order (B, D). Nothing stays selected after a move, so both move buttons
        // are off.
        QCOMPARE(property("chosenFields").toStringList(), (QStringList{"C", "A"}));
        QCOMPARE(property("remainingFields").toStringList(), (QStringList{"B", "D"}));
        QVERIFY(!enabled("Spalte übernehmen"));
        QVERIFY(!enabled("Spalte entfernen"));
        QVERIFY(h().click("chosenFields_A"));
        // A, the last chosen entry, cannot go down. Up swaps it with C, after which A is first and
        // cannot go up.
        QVERIFY(!enabled("Spalte nach unten"));
        QVERIFY(h().click("Spalte nach oben"));
        QCOMPARE(property("chosenFields").toStringList(), (QStringList{"A", "C"}));
        QVERIFY(!enabled("Spalte nach oben"));
        QVERIFY(h().click("Spalte nach unten"));
        QCOMPARE(property("chosenFields").toStringList(), (QStringList{"C", "A"}));
        QVERIFY(h().click("Spalte entfernen"));
        QCOMPARE(property("chosenFields").toStringList(), QStringList{"C"});
        QVERIFY(h().click("allColumns"));
        // allColumns takes every column in the file's order, replacing the earlier C-only choice.
        // It is then off, since nothing is left.
        QCOMPARE(property("chosenFields").toStringList(), (QStringList{"A", "B", "C", "D"}));
        QVERIFY(!enabled("allColumns"));
    }

    // The dialog lives as long as the program: choosing columns and running
    // queries again and again leaves no connection behind on its lists.
    void refreshesLeaveNoConnections()
    {
        // A dialog of its own, its objects followed from their start (a
        // list's model has no parent to be found by).
        ObjectCount objects;
        // The dialog from init was made before the count began, so it is closed and replaced by
        // one whose objects the count follows from their creation. The closed one stays with the
        // harness until cleanup.
        QMetaObject::invokeMethod(m_dialog, "close");
        m_dialog = h().create(QStringLiteral("DatabaseCreateDialog"));
        QVERIFY(m_dialog);
        QVERIFY(h().open(m_dialog));
        // One row, (1, 2), so each query's first row shows "2" in column 1.
        openDatabaseWith(QStringLiteral("runden.db"), {QStringLiteral("CREATE TABLE t (a, b)"),
                                                       QStringLiteral("INSERT INTO t VALUES (1, 2)")});
        const QUrl csv = file(QStringLiteral("runden.csv"));
        QVERIFY(writeBytes(csv.toLocalFile(), "A;B\n1;2\n"));
        call("useCsv", {csv});
        // Typed once; each round runs the same statement again.
        QVERIFY(h().type("statement", QStringLiteral("SELECT * FROM t")));
        const auto rounds = [&](int count) {
            for (int round = 0; round < count; ++round) {
                QVERIFY(h().click("remainingFields_A"));
                QVERIFY(h().click("Spalte übernehmen"));
                QVERIFY(h().click("chosenFields_A"));
                QVERIFY(h().click("Spalte entfernen"));
                QVERIFY(h().click("runQuery"));
                QCOMPARE(cell(0, 1), QStringLiteral("2"));
            }
            // A deleted object leaves the count only when its deferred deletion runs, so those
            // deletions are forced after each batch of rounds.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // A first round makes the connections that appear only on first use. The ten rounds after
        // it must leave each class::signal count as it was; one connection leaked per round would
        // show as "before → before + 10".
        rounds(1);
        const QMap<QString, int> before = objects.connections();
        rounds(10);
        const QStringList changed = countChanges(before, objects.connections());
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // At the window's default size (the host's 1320 × 820) the dialog stands
    // whole in the window, nothing scrolls, and the table grid and the SQL
    // field have the room the other groups leave.
    void roomForTheData()
    {
        // 40 rows, more than the ten the grid must have room for.
        QStringList statements{QStringLiteral("CREATE TABLE Kunden (id INTEGER PRIMARY KEY, Name TEXT)")};
        for (int i = 1; i <= 40; ++i)
            statements << QStringLiteral("INSERT INTO Kunden (Name) VALUES ('Kunde %1')").arg(i);
        openDatabaseWith(QStringLiteral("kunden.db"), statements);
        chooseTable(QStringLiteral("Kunden"));
        QCOMPARE(cell(0, 1), QStringLiteral("Kunde 1"));
        QVERIFY(QQuickTest::qWaitForPolish(h().window()));
        h().saveForLooking("create-dialog-room.png");

        // The window's own rectangle, at the scene origin. The dialog's frame, header and close
        // button must all lie inside it.
        const QRectF window(QPointF(0, 0), h().window()->size());
        auto* frame = m_dialog->property("background").value<QQuickItem*>();
        auto* header = m_dialog->property("header").value<QQuickItem*>();
        QVERIFY(frame && header);
        QVERIFY2(window.contains(DialogHarness::sceneRect(frame)), "dialog outside the window");
        QVERIFY(window.contains(DialogHarness::sceneRect(header)));
        QVERIFY(window.contains(DialogHarness::sceneRect(h().control(QStringLiteral("closeButton")))));
        // Ten rows of the grid under its header and four lines of SQL at least.
        QVERIFY2(h().control(QStringLiteral("resultGrid"))->height() >= 24 * 11,
                 qPrintable(QString::number(h().control(QStringLiteral("resultGrid"))->height())));
        QVERIFY2(h().control(QStringLiteral("statement"))->height() >= 75,
                 qPrintable(QString::number(h().control(QStringLiteral("statement"))->height())));
        QQuickItem* scroller = h().control(QStringLiteral("databaseCreateScroller"));
        QVERIFY(scroller);
        // A contentHeight no greater than the scroller's own height means the dialog's contents
        // need no scrolling.
        QVERIFY2(scroller->property("contentHeight").toReal() <= scroller->height(),
                 qPrintable(QStringLiteral("%1 in %2").arg(scroller->property("contentHeight").toReal()).arg(scroller->height())));
    }

    // A value is shown whole: its column is as wide as it (up to a limit);
    // beyond that the mouse on the cell shows it in a tool tip.
    void resultValuesShownWhole()
    {
        // The street, about fifty characters, must fit its column whole. The note is 29 characters
        // repeated six times, 174 in all, and goes past the width limit.
        const QString street = QStringLiteral("Hauptstraße 123, Hinterhaus, 3. Obergeschoss links");
        const QString note = QStringLiteral("Bitte beim Nachbarn abgeben, ").repeated(6);
        openDatabaseWith(QStringLiteral("adressen.db"),
                         {QStringLiteral("CREATE TABLE Adressen (id INTEGER PRIMARY KEY, Strasse TEXT, Ort TEXT, Plz TEXT, "
                                         "Land TEXT, Notiz TEXT)"),
                          QStringLiteral("INSERT INTO Adressen (Strasse, Ort, Plz, Land, Notiz) VALUES ('%1', "
                                         "'Frankfurt am Main', '60311', 'Deutschland', '%2')").arg(street, note)});
        chooseTable(QStringLiteral("Adressen"));
        QCOMPARE(cell(0, 1), street);
        QVERIFY(QQuickTest::qWaitForPolish(h().window()));
        h().saveForLooking("create-dialog-values.png");
        // Columns 0 to 4 are id, Strasse, Ort, Plz and Land. Only column 5, Notiz, may be cut.
        for (int column = 0; column < 5; ++column) {
            QQuickItem* item = h().control(QStringLiteral("cell_0_%1").arg(column));
            QVERIFY2(!item->property("truncated").toBool(), qPrintable(cell(0, column)));
        }
        QQuickItem* longCell = h().control(QStringLiteral("cell_0_5"));
        QVERIFY(longCell->property("truncated").toBool());
        QQuickItem* grid = h().control(QStringLiteral("resultGrid"));
        // Scrolling the grid fully right brings the long cell on screen before the pointer moves
        // onto it.
        grid->setProperty("contentX", grid->property("contentWidth").toReal() - grid->width());
        QVERIFY(QQuickTest::qWaitForPolish(h().window()));
        const QRectF box = DialogHarness::sceneRect(longCell);
        QTest::mouseMove(h().window(), QPointF(box.center().x(), box.center().y()).toPoint());
        // QTRY_VERIFY keeps checking, because the tool tip shows only after a delay.
        QTRY_VERIFY(QQmlProperty(longCell, QStringLiteral("ToolTip.visible"), qmlContext(longCell)).read().toBool());
        // The tool tip holds the whole value, trailing ", " included.
        QCOMPARE(QQmlProperty(longCell, QStringLiteral("ToolTip.text"), qmlContext(longCell)).read().toString(), note);
    }

    void createImportShowEditDropAndChange()
    {
        const QUrl database = file(QStringLiteral("neu.db"));
        // createDatabase makes a new, empty database, so no tables are listed yet.
        call("createDatabase", {database});
        QCOMPARE(text("message"), QStringLiteral("Neue SQLite-Datenbank wurde erstellt."));
        QCOMPARE(property("databaseUrl").toUrl(), database);
        QVERIFY(property("tables").toStringList().isEmpty());

        const QUrl csv = file(QStringLiteral("Artikel.csv"));
        QVERIFY(writeBytes(csv.toLocalFile(), "Nr;Name;Preis\n1;Zange;3\n2;Apfel;1\n"));
        call("useCsv", {csv});
        // With no column chosen, no table can be created.
        QVERIFY(!enabled("createTable"));
        // Preis is chosen before Name, and the table keeps that order. Below, column 1 holds Preis
        // and column 2 Name; for example, cell(1, 1) is Apfel's price, 1.
        QVERIFY(h().click("remainingFields_Preis"));
        QVERIFY(h().click("Spalte übernehmen"));
        QVERIFY(h().click("remainingFields_Name"));
        QVERIFY(h().click("Spalte übernehmen"));
        // The name is typed with spaces around it and must arrive as "Waren" in the message and
        // lists.
        QVERIFY(h().type("tableName", QStringLiteral("  Waren ")));
        QVERIFY(h().click("createTable"));
        QCOMPARE(text("message"), QStringLiteral("2 Datensätze in „Waren“ importiert."));
        QCOMPARE(h().control("SQLite-Tabelle")->property("currentText").toString(), QStringLiteral("Waren"));
        QCOMPARE(property("tables").toStringList(), QStringList{"Waren"});
        // The dialog quotes the table's name in the statement it writes.
        QCOMPARE(text("statement"), QStringLiteral("SELECT * FROM \"Waren\""));
        QCOMPARE(cell(0, 2), QStringLiteral("Zange"));
        QCOMPARE(cell(1, 1), QStringLiteral("1"));
        // The files show as paths, never as URLs.
        for (const char* field : {"databaseField", "csvField"}) {
            QVERIFY(text(QLatin1String(field)).startsWith(u'/'));
            QVERIFY(!text(QLatin1String(field)).startsWith(QLatin1String("file:")));
        }
        h().saveForLooking("create-dialog.png");

        // The index answers an unordered subquery with Apfel's row; the edit
        // must still reach Zange's.
        QVERIFY(sqliteExec(database.toLocalFile(), {QStringLiteral("CREATE INDEX i ON Waren (Name)")}));
        // Cell (0, 1) is Zange's price, 3.
        QVERIFY(h().doubleClick("cell_0_1"));
        QVERIFY(QTest::qWaitFor([&] { return h().control("Zellwert") != nullptr; }));
        QCOMPARE(text("Zellwert"), QStringLiteral("3"));
        // The apostrophe must reach the database exactly as typed.
        QVERIFY(h().type("Zellwert", QStringLiteral("4'5")));
        h().key(Qt::Key_Return);
        QCOMPARE(text("message"), QStringLiteral("SQL-Anweisung ausgeführt."));
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT Name, Preis FROM Waren ORDER BY id")),
                 (QList<QStringList>{{"Zange", "4'5"}, {"Apfel", "1"}}));
        QCOMPARE(cell(0, 1), QStringLiteral("4'5"));

        // After a free query, double taps do nothing.
        QVERIFY(h().type("statement", QStringLiteral("SELECT Name FROM Waren")));
        QVERIFY(h().click("runQuery"));
        QCOMPARE(cell(0, 0), QStringLiteral("Apfel")); // read from the index
        QCOMPARE(cell(1, 0), QStringLiteral("Zange"));
        // A free query leaves no editable table, which is why the double click below opens no
        // editor.
        QVERIFY(property("editableTable").toString().isEmpty());
        QVERIFY(h().doubleClick("cell_0_0"));
        QCOMPARE(h().control("Zellwert"), nullptr);

        // A maintenance statement after its confirmation.
        QVERIFY(h().type("statement", QStringLiteral("CREATE TABLE z (a)")));
        QVERIFY(h().click("executeChange"));
        QVERIFY(confirm("changeConfirmation"));
        QCOMPARE(text("message"), QStringLiteral("SQL-Anweisung ausgeführt."));
        // Tables are listed in name order: "Waren" before "z" here, and "a" before "b" below,
        // though those two were created the other way round.
        QCOMPARE(property("tables").toStringList(), (QStringList{"Waren", "z"}));

        // Dropping after its confirmation.
        chooseTable(QStringLiteral("Waren"));
        QVERIFY(h().click("dropTable"));
        QVERIFY(confirm("dropConfirmation"));
        QCOMPARE(text("message"), QStringLiteral("Tabelle „Waren“ gelöscht."));
        QCOMPARE(property("tables").toStringList(), QStringList{"z"});
        // With the table gone, no cells remain.
        QVERIFY(!h().control("cell_0_0"));
        // Querying the dropped table must give an error as its first cell.
        QVERIFY(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT * FROM Waren")).first().first().startsWith(QStringLiteral("<error")));
    }

    void bookkeepingTableNeverListed()
    {
        openDatabaseWith(QStringLiteral("liste.db"), {QStringLiteral("CREATE TABLE b (x)"), QStringLiteral("CREATE TABLE a (x)")});
        QCOMPARE(property("tables").toStringList(), (QStringList{"a", "b"}));
        // Checked without regard to case, so no spelling of that name may appear.
        QVERIFY(!property("tables").toStringList().contains(QStringLiteral("CSV_DefTable"), Qt::CaseInsensitive));
        // With no table chosen, the box shows its placeholder text and nothing can be dropped.
        QCOMPARE(h().control("SQLite-Tabelle")->property("displayText").toString(), QStringLiteral("Tabelle wählen"));
        QVERIFY(!enabled("dropTable"));
    }

    void tablesWithoutRowIdsAreNotEdited()
    {
        openDatabaseWith(QStringLiteral("sicht.db"), {QStringLiteral("CREATE TABLE t (v TEXT)"),
                                                      QStringLiteral("INSERT INTO t VALUES ('a')"),
                                                      QStringLiteral("CREATE VIEW s AS SELECT v FROM t")});
        // The view is shown as one and cannot be dropped.
        QCOMPARE(property("tables").toStringList(), (QStringList{"s", "t"}));
        chooseTable(QStringLiteral("s"));
        // A view's entry carries " (Sicht)" after its name.
        QCOMPARE(h().control("SQLite-Tabelle")->property("displayText").toString(), QStringLiteral("s (Sicht)"));
        QVERIFY(!enabled("dropTable"));
        QCOMPARE(cell(0, 0), QStringLiteral("a"));
        QVERIFY(h().doubleClick("cell_0_0"));
        QCOMPARE(h().control("Zellwert"), nullptr);
        QCOMPARE(text("message"),
                 QStringLiteral("Diese Tabelle hat keine Zeilenkennung; ihre Zellen können hier nicht bearbeitet werden."));
    }

    // The ids 2^53 and 2^53 + 1 are one JavaScript number; the edit of the
    // second row must reach that row, not the first.
    void cellEditOnHugeRowIds()
    {
        // 2^53 = 9007199254740992. A double can hold it but not 2^53 + 1, which rounds to the same
        // number.
        const QUrl database = openDatabaseWith(QStringLiteral("gross.db"),
                                               {QStringLiteral("CREATE TABLE G (id INTEGER PRIMARY KEY, a)"),
                                                QStringLiteral("INSERT INTO G VALUES (9007199254740992, 'near'), "
                                                               "(9007199254740993, 'big')")});
        chooseTable(QStringLiteral("G"));
        // The second id must show unrounded, as 9007199254740993.
        QCOMPARE(cell(1, 0), QStringLiteral("9007199254740993"));
        QCOMPARE(cell(1, 1), QStringLiteral("big"));
        // The grid must be unscrolled, so that the double click on cell (1, 1) lands on the second
        // row.
        firstRowInView();
        QVERIFY(h().doubleClick("cell_1_1"));
        QVERIFY(QTest::qWaitFor([&] { return h().control("Zellwert") != nullptr; }));
        QVERIFY(h().type("Zellwert", QStringLiteral("neu")));
        h().key(Qt::Key_Return);
        QCOMPARE(text("message"), QStringLiteral("SQL-Anweisung ausgeführt."));
        // The first row keeps "near": the edit reached only the row with the larger id.
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT id, a FROM G ORDER BY id")),
                 (QList<QStringList>{{"9007199254740992", "near"}, {"9007199254740993", "neu"}}));
        QCOMPARE(cell(1, 1), QStringLiteral("neu"));
    }

    // A script from a file runs whole after its confirmation; a failing one
    // names its statement, changes nothing, and the message stays in view
    // in the 820-pixel window.
    void scriptFromAFile()
    {
        const QUrl database = openDatabaseWith(QStringLiteral("skript.db"), {QStringLiteral("CREATE TABLE t (a)")});
        const QUrl good = file(QStringLiteral("gut.sql"));
        // Three statements after a comment line: an INSERT with a semicolon inside its string, a
        // CREATE whose doubled quotes name the table a"b, and a recursive WITH. Splitting at every
        // semicolon would break the first statement.
        QVERIFY(writeBytes(good.toLocalFile(), "-- Daten\nINSERT INTO t VALUES ('x;y');\n"
                                               "CREATE TABLE \"a\"\"b\" (\"c\"\"d\");\n"
                                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8)\n"
                                               "  INSERT INTO t SELECT i FROM n;\n"));
        call("loadSql", {good});
        QVERIFY(h().click("executeChange"));
        QVERIFY(confirm("changeConfirmation"));
        QCOMPARE(text("message"), QStringLiteral("3 SQL-Anweisungen ausgeführt."));
        QCOMPARE(property("tables").toStringList(), (QStringList{"a\"b", "t"}));
        // Nine rows: 'x;y' and 1 to 8. min(a) is 1, because SQLite orders numbers before text.
        QCOMPARE(sqliteRows(database.toLocalFile(), QStringLiteral("SELECT count(*), min(a) FROM t")),
                 (QList<QStringList>{{"9", "1"}}));

        // The preview keeps a double quote in a column name, and more rows
        // than the grid shows start at the first.
        QVERIFY(h().type("statement", QStringLiteral("SELECT a AS \"x\"\"y\" FROM t ORDER BY rowid")));
        QVERIFY(h().click("runQuery"));
        // The column name comes back unescaped, as x"y.
        QCOMPARE(property("queryResult").toMap().value("columns").toStringList(), QStringList{"x\"y"});
        // Ordered by rowid, the first row is the one from the script's first INSERT.
        QCOMPARE(cell(0, 0), QStringLiteral("x;y"));
        firstRowInView();

        const QUrl bad = file(QStringLiteral("schlecht.sql"));
        // The DELETE would succeed on its own; the INSERT into a missing table fails as statement
        // 2.
        QVERIFY(writeBytes(bad.toLocalFile(), "DELETE FROM t;\nINSERT INTO fehlt VALUES (1);\n"));
        call("loadSql", {bad});
        const QByteArray before = fileHash(database.toLocalFile());
        QVERIFY(h().click("executeChange"));
        QVERIFY(confirm("changeConfirmation"));
        QVERIFY(property("messageIsError").toBool());
        QVERIFY2(text("message").startsWith(QStringLiteral("Anweisung 2 („INSERT INTO fehlt VALUES (1);“) ist "
                                                           "fehlgeschlagen; das Skript hat nichts geändert.")),
                 qPrintable(text("message")));
        // An unchanged file hash shows that the DELETE did not stay.
        QCOMPARE(fileHash(database.toLocalFile()), before);
        QVERIFY(QQuickTest::qWaitForPolish(h().window()));
        const QRectF message = DialogHarness::sceneRect(h().control(QStringLiteral("message")));
        // The error message must end inside the 820-pixel window and above the close button.
        QVERIFY2(message.bottom() <= h().window()->height(), qPrintable(QString::number(message.bottom())));
        QVERIFY(message.bottom() <= DialogHarness::sceneRect(h().control(QStringLiteral("closeButton"))).top());
        h().saveForLooking("create-dialog-script.png");
    }

    void sqlFiles()
    {
        const QUrl sql = file(QStringLiteral("abfrage.sql"));
        // Nothing can be saved while the statement is empty.
        QVERIFY(!enabled("saveSql"));
        QVERIFY(h().type("statement", QStringLiteral("SELECT 1")));
        QVERIFY(enabled("saveSql"));
        call("saveSql", {sql});
        QCOMPARE(text("message"), QStringLiteral("SQL-Datei gespeichert."));
        // The statement is typed over, so the load below must bring back the saved text.
        QVERIFY(h().type("statement", QStringLiteral("x")));
        call("loadSql", {sql});
        QCOMPARE(text("statement"), QStringLiteral("SELECT 1"));
        // After a successful load the message is hidden, and control finds only visible items.
        QCOMPARE(h().control("message"), nullptr);

        const QUrl nul = file(QStringLiteral("nul.sql"));
        // The explicit length of 7 keeps the NUL byte after "SELECT".
        QVERIFY(writeBytes(nul.toLocalFile(), QByteArray("SELECT\0", 7)));
        call("loadSql", {nul});
        QVERIFY(property("messageIsError").toBool());
        // The refused file leaves the statement as it was.
        QCOMPARE(text("statement"), QStringLiteral("SELECT 1"));
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(TestDatabaseCreateDialog)
#include "tst_databasecreatedialog.moc"

// The database connection dialog: kinds (also unknown and unavailable ones),
// the SQLite options and parameter preview, profiles whose saved password
// never reaches the dialog, listing tables, a trial run and "OK".

#include "helpers_dialogs.h"

#include "../editor/database_fixtures.h"

#include "editor/SecretBox.h"
#include "language/Translation.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QtQuickTest/quicktest.h>

#include <sys/stat.h>

using namespace marvolect;
using namespace marvolect::testing;

// Each slot gets a fresh harness from init, opens the dialog through openDialog and drives its
// controls by object name. The dialog pointer and every control looked up through h() are valid
// only until cleanup destroys the harness.
class TestDatabaseDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<DialogHarness> m_harness;
    // Not owned here. openDialog sets it, and cleanup clears it before the harness that created it
    // is destroyed. The call and property helpers dereference it unchecked, so they need a
    // successful openDialog first.
    QObject* m_dialog = nullptr;

    // Dereferences m_harness without a check, so it is valid only between init and cleanup.
    DialogHarness& h() const { return *m_harness; }
    QVariant property(const char* name) const { return m_dialog->property(name); }
    // Runs a function on the dialog object through the harness with the given arguments. Returns
    // that function's result as a QVariant.
    QVariant call(const char* function, const QVariantList& arguments = {}) const
    {
        return DialogHarness::call(m_dialog, function, arguments);
    }
    QString text(const QString& name) const
    {
        return h().control(name) ? h().control(name)->property("text").toString() : QStringLiteral("<none>");
    }

    // The label is opened before the dialog is created, and load runs on the new dialog before it
    // is shown. Any failing step returns false. If creation fails, m_dialog stays null and the
    // test stops at its QVERIFY.
    bool openDialog(const EtkDocument& label)
    {
        if (!h().openLabel(label))
            return false;
        m_dialog = h().create(QStringLiteral("DatabaseDialog"));
        if (!m_dialog)
            return false;
        call("load");
        return h().open(m_dialog);
    }

    // The kind by keyboard, one step at a time as a user would.
    void chooseKind(const QString& id)
    {
        // The kind box, found by its German object name.
        QQuickItem* box = h().control(QStringLiteral("Datenbanktreiber"));
        QVERIFY(box);
        const QVariantList drivers = property("drivers").toList();
        // Scans the dialog's drivers list by id. A later match overwrites an earlier one, and no
        // match leaves -1. A QVERIFY failure inside this void helper only returns from the helper,
        // but the failure is still recorded for the test.
        int wanted = -1;
        for (int i = 0; i < drivers.size(); ++i) {
            if (drivers.at(i).toMap().value("id").toString() == id)
                wanted = i;
        }
        QVERIFY(wanted >= 0);
        // Focus is set first, so the arrow keys below reach the box and not another control.
        box->forceActiveFocus(Qt::TabFocusReason);
        // Presses one arrow key per step toward the wanted index. For example, going from index 0
        // to index 3 takes three Key_Down presses. The guard stops after 20 presses if the box
        // does not move, so the QCOMPARE below fails instead of the test hanging.
        for (int guard = 0; guard < 20 && box->property("currentIndex").toInt() != wanted; ++guard)
            h().key(box->property("currentIndex").toInt() < wanted ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(box->property("currentIndex").toInt(), wanted);
    }

private slots:
    // The program language is German, so every expected message and placeholder below is the
    // German text.
    void initTestCase() { applyProgramLanguage(QStringLiteral("de")); }

    // Settings and the secret key file are removed before the harness is built, so saved profiles
    // and keys from an earlier slot cannot leak in.
    void init()
    {
        clearSettings();
        QFile::remove(secretKeyPath());
        m_harness = std::make_unique<DialogHarness>();
        QVERIFY(h().ready());
    }

    void cleanup()
    {
        // Cleared first, because the object it points to goes away with the harness on the next
        // line.
        m_dialog = nullptr;
        m_harness.reset();
    }

    void unknownKindStaysVisible()
    {
        // A driver id that no installed kind has. The dialog still selects it by name and appends
        // it as the last drivers entry, unavailable and with an empty plugin.
        EtkDocument label = page();
        label.database.driver = QStringLiteral("Exotisch");
        QVERIFY(openDialog(label));
        QCOMPARE(h().control("Datenbanktreiber")->property("currentText").toString(), QStringLiteral("Exotisch"));
        const QVariantMap entry = property("drivers").toList().last().toMap();
        QCOMPARE(entry.value("id").toString(), QStringLiteral("Exotisch"));
        QCOMPARE(entry.value("available").toBool(), false);
        QVERIFY(entry.value("plugin").toString().isEmpty());
    }

    void switchingKinds()
    {
        QVERIFY(openDialog(page()));
        // The default page uses SQLite, so there is no server field. The preview lists only the
        // SQLite options until a file is typed.
        QCOMPARE(property("sqlite").toBool(), true);
        QCOMPARE(h().control("Datenbankserver"), nullptr);
        QCOMPARE(text("parameterPreview"), QStringLiteral("DriverID=SQLite;OpenMode=ReadOnly;BusyTimeout=5000;"
                                                          "JournalMode=DELETE;ForeignKeys=True"));
        QVERIFY(h().type("SQLite-Datei", QStringLiteral("daten.db")));
        // The typed file appears as Database= directly after DriverID, ahead of the other options.
        QCOMPARE(text("parameterPreview"), QStringLiteral("DriverID=SQLite;Database=daten.db;OpenMode=ReadOnly;"
                                                          "BusyTimeout=5000;JournalMode=DELETE;ForeignKeys=True"));
        // WAL is locked while the file opens read-only, and still goes into the options.
        QVERIFY(!h().control("wal")->isEnabled());
        QCOMPARE(call("options").toMap().value("sqliteWal").toBool(), false);
        // Read-only is turned off, then WAL is turned on, then read-only is turned back on. WAL is
        // locked again, yet its checked state still reaches options as true.
        QVERIFY(h().click("readOnly"));
        QVERIFY(h().click("wal"));
        QVERIFY(h().click("readOnly"));
        QVERIFY(!h().control("wal")->isEnabled());
        QCOMPARE(call("options").toMap().value("sqliteWal").toBool(), true);

        chooseKind(QStringLiteral("PG"));
        // Choosing PG fills in its default port, 5432.
        QCOMPARE(h().control("Datenbankport")->property("value").toInt(), 5432);
        // A port is written without a group separator.
        QCOMPARE(qvariant_cast<QQuickItem*>(h().control("Datenbankport")->property("contentItem"))
                     ->property("text").toString(), QStringLiteral("5432"));
        QVERIFY(h().type("Datenbankpasswort", QStringLiteral("geheim")));
        // Changing from PG to MySQL sets port 3306 and empties the password typed for PG.
        chooseKind(QStringLiteral("MySQL"));
        QCOMPARE(h().control("Datenbankport")->property("value").toInt(), 3306);
        QCOMPARE(text("Datenbankpasswort"), QString());
        chooseKind(QStringLiteral("Ora"));
        // The hint is printed on failure, so a wrong translation can be seen in the log.
        QVERIFY2(text("hint").contains(QStringLiteral("Qt-Plugin QOCI erforderlich.")), qPrintable(text("hint")));
        chooseKind(QStringLiteral("SQLite"));
        // Back on SQLite, the server and password fields are gone again.
        QCOMPARE(h().control("Datenbankserver"), nullptr);
        QCOMPARE(h().control("Datenbankpasswort"), nullptr);
    }

    // The query written for a table follows a change of kind; a query of
    // the user's own stays as typed.
    void tableQueryFollowsTheKind()
    {
        QTemporaryDir dir;
        const QString database =
            sqliteFromCsv(dir, QStringLiteral("artikel.db"), QStringLiteral("Artikel"), numberedCsv(3));
        QVERIFY(openDialog(page()));
        QVERIFY(h().type("SQLite-Datei", database));
        // The trial connection fills the table list, so the table_Artikel button exists on the SQL
        // tab.
        QVERIFY(h().click("testConnection"));
        QVERIFY(h().click("sqlTab"));
        QVERIFY(h().click("table_Artikel"));
        QVERIFY(h().click("connectionTab"));
        chooseKind(QStringLiteral("MySQL"));
        QVERIFY(h().click("sqlTab"));
        // For MySQL, the generated query quotes the table with backticks. For PG it uses double
        // quotes.
        QCOMPARE(text("SQL-Abfrage"), QStringLiteral("SELECT * FROM `Artikel`"));
        QVERIFY(h().click("connectionTab"));
        chooseKind(QStringLiteral("PG"));
        QVERIFY(h().click("sqlTab"));
        QCOMPARE(text("SQL-Abfrage"), QStringLiteral("SELECT * FROM \"Artikel\""));
        // From here on the query is the user's own, so the later change to MySQL must leave the
        // double quotes as they are.
        QVERIFY(h().type("SQL-Abfrage", QStringLiteral("SELECT \"Nr\" FROM \"Artikel\"")));
        QVERIFY(h().click("connectionTab"));
        chooseKind(QStringLiteral("MySQL"));
        QVERIFY(h().click("sqlTab"));
        QCOMPARE(text("SQL-Abfrage"), QStringLiteral("SELECT \"Nr\" FROM \"Artikel\""));
    }

    void profileLoadsWithoutItsPassword()
    {
        QVERIFY(openDialog(page()));
        LabelView* view = h().view();
        // The profile is saved straight through the view, password included. The dialog then has
        // to keep that password to itself.
        QVERIFY(view->saveDatabaseProfile(QStringLiteral("Lager"),
                                          {{"driver", "PG"}, {"fileName", "etiketten"}, {"server", "db.example"},
                                           {"port", 5433}, {"user", "anna"}, {"password", "geheim"}}));
        // An empty name refreshes the profile list without selecting one, so the active box is
        // still unchecked.
        call("refreshProfiles", {QString()});
        QVERIFY(!h().control("activeBox")->property("checked").toBool());
        // The trailing space is deliberate. Loading still finds the profile, and options reports
        // the name as "Lager".
        h().control("Verbindungsprofil")->setProperty("editText", QStringLiteral("Lager "));
        QVERIFY(h().click("loadProfile"));
        QVERIFY(h().control("activeBox")->property("checked").toBool());
        QCOMPARE(text("Datenbankserver"), QStringLiteral("db.example"));
        // The field stays empty, and only the placeholder tells the user that a stored password
        // exists.
        QCOMPARE(text("Datenbankpasswort"), QString());
        QCOMPARE(h().control("Datenbankpasswort")->property("placeholderText").toString(),
                 QStringLiteral("Gespeichertes Passwort"));
        const QVariantMap options = call("options").toMap();
        QCOMPARE(options.value("profile").toString(), QStringLiteral("Lager"));
        QVERIFY(options.value("password").toString().isEmpty());
        // No entry of the profiles map may carry a password key.
        for (const QVariant& profile : property("profiles").toMap())
            QVERIFY(!profile.toMap().contains("password"));
        h().saveForLooking("database-dialog.png");

        // Saved again with the typed name: the notice follows the success.
        QVERIFY(h().click("saveProfile"));
        QCOMPARE(text("message"), QStringLiteral("Verbindungsprofil gespeichert."));

        // A key that is not this one: the password cannot be opened here.
        QFile::remove(secretKeyPath());
        // Replaces the key file with 32 'x' bytes and owner-only permissions. The chmod result is
        // checked, so a failure stops the test here.
        QVERIFY(writeBytes(secretKeyPath(), QByteArray(32, 'x')));
        QVERIFY(::chmod(QFile::encodeName(secretKeyPath()).constData(), 0600) == 0);
        call("refreshProfiles", {QStringLiteral("Lager")});
        QVERIFY(h().click("loadProfile"));
        // With this key the stored password cannot be decrypted. The dialog asks for it again and
        // falls back to the plain placeholder.
        QCOMPARE(text("message"), QStringLiteral("Das gespeicherte Passwort kann hier nicht entschlüsselt werden. "
                                                 "Bitte neu eingeben."));
        QCOMPARE(h().control("Datenbankpasswort")->property("placeholderText").toString(), QStringLiteral("Passwort"));
    }

    // However the dialog closes, the typed password is gone from its field.
    void passwordGoneHoweverItCloses_data()
    {
        // One row for each way of closing: the OK button, the cancel button, Escape, and closing
        // the whole window.
        QTest::addColumn<QString>("way");
        QTest::newRow("OK") << "ok";
        QTest::newRow("Abbrechen") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("window closed") << "window";
    }
    void passwordGoneHoweverItCloses()
    {
        QFETCH(QString, way);
        QVERIFY(openDialog(page()));
        chooseKind(QStringLiteral("PG"));
        QVERIFY(h().type("Datenbankname", QStringLiteral("etiketten")));
        QVERIFY(h().type("Datenbankpasswort", QStringLiteral("geheim")));
        // The field is taken before closing, so the same item can be read after the dialog is
        // hidden.
        QQuickItem* field = h().control(QStringLiteral("Datenbankpasswort"));
        if (way == QLatin1String("ok"))
            QVERIFY(h().click("okButton")); // an inactive connection: stored without a login
        else if (way == QLatin1String("cancel"))
            QVERIFY(h().click("cancelButton"));
        else if (way == QLatin1String("escape"))
            h().key(Qt::Key_Escape);
        else
            h().window()->close();
        // Polls until the dialog is no longer visible, failing after the default qWaitFor timeout.
        QVERIFY(QTest::qWaitFor([&] { return !m_dialog->property("visible").toBool(); }));
        QCOMPARE(field->property("text").toString(), QString());
    }

    void tablesTrialAndOk()
    {
        QTemporaryDir dir;
        const QString database = sqliteFromCsv(dir, QStringLiteral("artikel.db"), QStringLiteral("Artikel"),
                                               numberedCsv(150));
        QVERIFY(!database.isEmpty());
        QVERIFY(openDialog(page()));
        QVERIFY(h().type("SQLite-Datei", database));
        QVERIFY(h().click("testConnection"));
        QCOMPARE(text("message"), QStringLiteral("Verbindung erfolgreich."));
        QCOMPARE(property("tables").toStringList(), QStringList{"Artikel"});

        QVERIFY(h().click("sqlTab"));
        QVERIFY(h().textHasRoom("table_Artikel"));
        QVERIFY(h().click("table_Artikel"));
        QCOMPARE(text("SQL-Abfrage"), QStringLiteral("SELECT * FROM \"Artikel\""));
        // Before any trial run, the result area shows its empty text.
        QCOMPARE(text("emptyResult"), QStringLiteral("Keine Abfrage ausgeführt"));
        QVERIFY(h().click("runTrial"));
        // Only 100 of the 150 rows are read, which matches the note checked below.
        QCOMPARE(property("preview").toMap().value("rows").toList().size(), 100);
        // The first row stands below the header, not under it.
        QVERIFY(QQuickTest::qWaitForPolish(h().window()));
        // Worked example: if the grid's top is at y = 200, the first row must start at y = 224,
        // leaving 24 units for the header.
        QCOMPARE(DialogHarness::sceneRect(h().control("trialRow_0")).top(),
                 DialogHarness::sceneRect(h().control("trialGrid")).top() + 24);
        QCOMPARE(text("limitedNote"), QStringLiteral("Erste 100 Datensätze"));
        h().saveForLooking("database-dialog-sql.png");

        // OK with the box off stores an inactive connection without reading rows.
        QVERIFY(!h().control("activeBox"));
        QVERIFY(h().click("connectionTab"));
        QVERIFY(!h().control("activeBox")->property("checked").toBool());
        QVERIFY(h().click("okButton"));
        QVERIFY(QTest::qWaitFor([&] { return !m_dialog->property("visible").toBool(); }));
        // The settings keep the full file path and the generated query. The record count of 0
        // shows that no rows were read.
        QCOMPARE(h().view()->status(), QStringLiteral("Datenbankverbindung deaktiviert."));
        QCOMPARE(h().view()->databaseSettings().value("fileName").toString(), database);
        QCOMPARE(h().view()->databaseSettings().value("query").toString(), QStringLiteral("SELECT * FROM \"Artikel\""));
        QCOMPARE(h().view()->databaseRecordCount(), 0);
    }

    // A trial value is shown whole: its column is as wide as it (up to a
    // limit); beyond that the mouse on the cell shows it in a tool tip.
    void trialValuesShownWhole()
    {
        QTemporaryDir dir;
        // Builds its own table so that one value, Notiz, is far longer than the others.
        const QString database = dir.filePath(QStringLiteral("adressen.db"));
        const QString street = QStringLiteral("Hauptstraße 123, Hinterhaus, 3. Obergeschoss links");
        // The sentence is repeated six times, which makes the note long enough to be cut off in
        // its cell.
        const QString note = QStringLiteral("Bitte beim Nachbarn abgeben, ").repeated(6);
        QVERIFY(sqliteWith(database,
                           {QStringLiteral("CREATE TABLE Adressen (id INTEGER PRIMARY KEY, Strasse TEXT, Ort TEXT, "
                                           "Plz TEXT, Notiz TEXT)"),
                            QStringLiteral("INSERT INTO Adressen (Strasse, Ort, Plz, Notiz) VALUES ('%1', "
                                           "'Frankfurt am Main', '60311', '%2')").arg(street, note)}));
        QVERIFY(openDialog(page()));
        QVERIFY(h().type("SQLite-Datei", database));
        QVERIFY(h().click("sqlTab"));
        QVERIFY(h().type("SQL-Abfrage", QStringLiteral("SELECT * FROM Adressen")));
        QVERIFY(h().click("runTrial"));
        QVERIFY(QQuickTest::qWaitForPolish(h().window()));
        h().saveForLooking("database-dialog-values.png");
        // Column 0 is the id, so the street is the second cell of row 0.
        QCOMPARE(text("trialCell_0_1"), street);
        // The id, street, city and postcode cells must each show their whole value.
        for (int column = 0; column < 4; ++column) {
            QQuickItem* item = h().control(QStringLiteral("trialCell_0_%1").arg(column));
            QVERIFY(item);
            QVERIFY2(!item->property("truncated").toBool(), qPrintable(item->property("text").toString()));
        }
        QQuickItem* longCell = h().control(QStringLiteral("trialCell_0_4"));
        QVERIFY(longCell);
        QVERIFY(longCell->property("truncated").toBool());
        QQuickItem* grid = h().control(QStringLiteral("trialGrid"));
        // Scrolls the grid to its right end so the long Notiz cell is on screen before the mouse
        // moves there.
        grid->setProperty("contentX", grid->property("contentWidth").toReal() - grid->width());
        QVERIFY(QQuickTest::qWaitForPolish(h().window()));
        QTest::mouseMove(h().window(), DialogHarness::sceneRect(longCell).center().toPoint());
        // Polls until the hover has opened the tool tip, which is read through the attached
        // ToolTip properties in the cell's QML context.
        QTRY_VERIFY(QQmlProperty(longCell, QStringLiteral("ToolTip.visible"), qmlContext(longCell)).read().toBool());
        // The tool tip holds the whole note, not the cut-off text.
        QCOMPARE(QQmlProperty(longCell, QStringLiteral("ToolTip.text"), qmlContext(longCell)).read().toString(), note);
        h().saveForLooking("database-dialog-tooltip.png");
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(TestDatabaseDialog)
#include "tst_databasedialog.moc"

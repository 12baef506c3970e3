// Program-wide preferences through the view: defaults of a fresh store, the
// password guard on saving, the start-up label, the predecessor's values,
// last folders, column widths, window geometry and the language switch.

#include "editor_fixtures.h"
#include "preferences_fixtures.h"
#include "testmain.h"

#include "editor/SecretBox.h"
#include "language/Translation.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <sys/stat.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Current password for the tests that store a ready password entry with pbkdf2Entry and then pass
// the same text to saveProgramPreferences.
const QString kPassword = QStringLiteral("Einstellungen");

// Builds a QVariantMap from brace-listed key/value pairs so expected maps can be written inline;
// QVariantMap::insert overwrites, so a later duplicate key replaces an earlier one.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    QVariantMap result;
    for (const auto& [key, value] : pairs)
        result.insert(key, value);
    return result;
}

// Counts how often the QML binding below is evaluated.
class Evaluations : public QObject
{
    Q_OBJECT
public:
    // Called from the QML expression: each call counts one evaluation of the binding and adds an
    // empty string, so the bound text is the translation alone.
    Q_INVOKABLE QString note()
    {
        ++count;
        return {};
    }
    // Number of note() calls so far; the language test reads it after creation and after each
    // setLanguage to see whether the binding ran again.
    int count = 0;
};

} // namespace

// Every slot runs against settings cleared by init, so each test sees a fresh store unless it
// writes one itself or through a fixture.
class TestLabelViewPreferences : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so passwords, preferences and folders
    // written by one test cannot reach the next.
    void init() { clearSettings(); }

    // With nothing stored, the view reports all six display switches, with only the object list
    // off. All program switches are off, there is no start-up file and no password, and geometry,
    // column widths and folders are empty.
    void freshStoreGivesDefaults()
    {
        LabelView view;
        QCOMPARE(view.displayPreferences(),
                 map({{"rulers", true}, {"formatFrames", true}, {"standardToolbar", true}, {"objectToolbar", true},
                      {"properties", true}, {"objectList", false}}));
        QCOMPARE(view.programPreferences(),
                 map({{"editingLocked", false}, {"savingLocked", false}, {"startupEnabled", false},
                      {"startupFile", QUrl()}, {"blockMissingFonts", false}, {"passwordSet", false}}));
        QVERIFY(view.windowGeometry().isEmpty());
        QVERIFY(view.columnWidths(QStringLiteral("etiketten.db|SELECT 1")).isEmpty());
        QVERIFY(view.lastFolder(QStringLiteral("labels")).isEmpty());
        QVERIFY(!view.highContrast());
    }

    // The store holds the password entry and the database profiles, and the
    // key of their passwords lies beside it: the folder and both files are
    // the user's alone, whatever the umask, also where an older run left
    // them readable to all.
    void settingsStayPrivate_data()
    {
        // The row says whether a settings file and folder already exist with the world-readable
        // modes 0755 and 0644, as a prior run could leave them.
        QTest::addColumn<bool>("olderInstall");
        QTest::newRow("fresh") << false;
        QTest::newRow("left readable") << true;
    }
    void settingsStayPrivate()
    {
        QFETCH(bool, olderInstall);
        // With umask 022, new files become 0644 and folders 0755, so the 0600 and 0700 checks
        // below can only pass if the view sets the modes itself; the guard restores the process
        // umask afterwards.
        const mode_t umaskBefore = ::umask(022);
        const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        // The same organisation and application names as the view's store give its file path, so
        // the test can delete and inspect the folder the view writes to.
        const QString file = QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("MarvolectVyx"),
                                       QStringLiteral("MarvolectVyx-Qt"))
                                 .fileName();
        const QString folder = QFileInfo(file).absolutePath();
        // Removing the folder first makes the fresh row create everything anew; removeRecursively
        // also succeeds when the folder does not exist.
        QVERIFY(QDir(folder).removeRecursively());
        if (olderInstall) {
            QVERIFY(QDir().mkpath(folder));
            QFile older(file);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("[display]\ngrid=true\n");
            older.close();
            // The modes are widened explicitly, since the write above followed the umask.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        }

        LabelView view;
        // Setting the first password writes the password entry, and saving a profile with a
        // password creates the key file, so all three paths exist before their modes are read.
        QVERIFY(view.setProgramPassword(QString(), kPassword, kPassword));
        QVERIFY(view.saveDatabaseProfile(QStringLiteral("Lager"),
                                         {{"driver", "PG"}, {"fileName", "etiketten"}, {"user", "anna"},
                                          {"password", "geheim"}}));
        // Returns the permission bits including setuid, setgid and sticky, or -1 when stat fails,
        // so a missing file fails the comparison instead of matching.
        const auto mode = [](const QString& path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(file), 0600);
        QCOMPARE(mode(secretKeyPath()), 0600);
        // The password entry is stored even when the older file with its own content was already
        // there.
        QVERIFY(storedPreferences().contains(QStringLiteral("passwordEntry")));
    }

    void displayPreferencesWriteOnlyTheirNames()
    {
        LabelView view;
        // The unknown name gridMm is dropped, objectList 1 is read back as boolean true, and
        // formatFrames, which is not passed, keeps its default.
        view.saveDisplayPreferences(map({{"rulers", false}, {"objectList", 1}, {"gridMm", 5}}));
        QCOMPARE(view.displayPreferences(),
                 map({{"rulers", false}, {"formatFrames", true}, {"standardToolbar", true}, {"objectToolbar", true},
                      {"properties", true}, {"objectList", true}}));
        // Names not given in the call are not written at all, so a default stays a default in the
        // store rather than a copied value.
        QSettings settings = applicationSettings();
        QVERIFY(!settings.contains(QStringLiteral("display/formatFrames")));
        QVERIFY(!settings.contains(QStringLiteral("display/gridMm")));
    }

    void highContrastFollowsTheOverride()
    {
        // The environment variable switches high contrast on for a fresh view; the guard removes
        // it so later tests see the default again.
        qputenv("MARVOLECT_HIGH_CONTRAST", "1");
        const auto unset = qScopeGuard([] { qunsetenv("MARVOLECT_HIGH_CONTRAST"); });
        QVERIFY(LabelView().highContrast());
    }

    void savingNeedsThePassword()
    {
        LabelView view;
        const QVariantMap locked = map({{"editingLocked", true}});
        // Without a stored password, nothing can be saved: the call returns false, the status asks
        // for a password to be set first, error is set, and nothing lands under
        // program/preferences.
        QVERIFY(!view.saveProgramPreferences(locked, QString(), false, QString()));
        QCOMPARE(view.status(), QStringLiteral("Bitte zuerst ein Passwort für die Einstellungen festlegen."));
        QVERIFY(view.error());
        QVERIFY(!applicationSettings().contains(QStringLiteral("program/preferences")));

        // The first password may come with the same call.
        QVERIFY(view.saveProgramPreferences(locked, QString(), true, QStringLiteral("vier")));
        QCOMPARE(view.status(), QStringLiteral("Das Passwort wurde gespeichert."));
        // The new password is accepted afterwards, and the lock passed in the same call was stored
        // with it.
        QVERIFY(view.authenticateProgramSettings(QStringLiteral("vier")));
        QVariantMap preferences = view.programPreferences();
        QCOMPARE(preferences.value(QStringLiteral("editingLocked")), QVariant(true));
        QCOMPARE(preferences.value(QStringLiteral("passwordSet")), QVariant(true));

        // The check is case-sensitive: "Vier" does not match "vier". A refused call writes
        // nothing, so editingLocked stays true.
        QVERIFY(!view.saveProgramPreferences({}, QStringLiteral("Vier"), false, QString()));
        QCOMPARE(view.status(), QStringLiteral("Das Passwort für die Programmeinstellungen ist ungültig."));
        QCOMPARE(view.programPreferences().value(QStringLiteral("editingLocked")), QVariant(true));
    }

    // Three characters is one below the minimum of 4, and 1025 is over the limit. The last row
    // shows that the length of the new password is checked even when the change flag is false.
    void newPasswordLimits_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("message");
        QTest::newRow("3 characters") << true << 3 << "Das Passwort muss mindestens 4 Zeichen haben.";
        QTest::newRow("1025 characters") << true << 1025 << "Das Passwort ist zu lang.";
        QTest::newRow("1025 characters, no change") << false << 1025 << "Das Passwort ist zu lang.";
    }
    void newPasswordLimits()
    {
        QFETCH(bool, change);
        QFETCH(int, length);
        QFETCH(QString, message);
        // The entry is stored before the view is built, so the view starts with a password; the
        // final comparison shows that a refused save leaves exactly this entry in the store.
        const QString entry = pbkdf2Entry(kPassword);
        storePasswordEntry(entry);
        LabelView view;
        QVERIFY(!view.saveProgramPreferences(map({{"savingLocked", true}}), kPassword, change,
                                             QString(length, QLatin1Char('n'))));
        QCOMPARE(view.status(), message);
        QCOMPARE(storedPreferences(), map({{"passwordEntry", entry}}));
    }

    // While start-up is enabled, only a local label file is accepted, whatever the case of its
    // extension (Start.ETK). A template, a web URL and no URL are refused, and with start-up
    // disabled a web URL is stored as given.
    void startupLabel_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Start.ETK") << true << QUrl::fromLocalFile(QStringLiteral("/nirgends/Start.ETK")) << true;
        QTest::newRow("template") << true << QUrl::fromLocalFile(QStringLiteral("/nirgends/Vorlage.frm")) << false;
        QTest::newRow("web") << true << QUrl(QStringLiteral("https://example.org/Start.etk")) << false;
        QTest::newRow("nothing") << true << QUrl() << false;
        QTest::newRow("web, disabled") << false << QUrl(QStringLiteral("https://example.org/Start.etk")) << true;
    }
    void startupLabel()
    {
        QFETCH(bool, enabled);
        QFETCH(QUrl, url);
        QFETCH(bool, saved);
        storePasswordEntry(pbkdf2Entry(kPassword));
        LabelView view;
        const QVariantMap values = map({{"startupEnabled", enabled}, {"startupFile", url}, {"blockMissingFonts", true}});
        // The expected result chooses the branch: refused rows check the status and that no
        // startupFile key was written.
        QCOMPARE(view.saveProgramPreferences(values, kPassword, false, QString()), saved);
        if (!saved) {
            QCOMPARE(view.status(), QStringLiteral("Bitte ein lokales Etikett für den Programmstart auswählen."));
            QVERIFY(!storedPreferences().contains(QStringLiteral("startupFile")));
            return;
        }
        // A fresh view reads back the same types; the password entry stays.
        const QVariantMap stored = LabelView().programPreferences();
        QCOMPARE(stored.value(QStringLiteral("startupEnabled")), QVariant(enabled));
        QCOMPARE(stored.value(QStringLiteral("startupFile")), QVariant(url));
        QCOMPARE(stored.value(QStringLiteral("blockMissingFonts")), QVariant(true));
        // editingLocked was not among the saved values and is stored as false rather than left
        // out.
        QCOMPARE(stored.value(QStringLiteral("editingLocked")), QVariant(false));
        QCOMPARE(stored.value(QStringLiteral("passwordSet")), QVariant(true));
    }

    // A lock set in the predecessor's settings turns the view's lock on. Saving writes each value
    // back under the predecessor's names, and the view keeps both stores in step.
    void predecessorLocksWinAndAreKeptInStep()
    {
        PredecessorSettings predecessor;
        // ObjektStatisch corresponds to editingLocked, as the first check shows.
        predecessor.set(QStringLiteral("ObjektStatisch"), 1);
        storePasswordEntry(pbkdf2Entry(kPassword));
        LabelView view;
        QVariantMap preferences = view.programPreferences();
        QCOMPARE(preferences.value(QStringLiteral("editingLocked")), QVariant(true));
        QCOMPARE(preferences.value(QStringLiteral("savingLocked")), QVariant(false));

        const QUrl start = QUrl::fromLocalFile(QStringLiteral("/etiketten/start.etk"));
        QVERIFY(view.saveProgramPreferences(
            map({{"editingLocked", false}, {"savingLocked", true}, {"startupEnabled", true}, {"startupFile", start}}),
            kPassword, false, QString()));
        // editingLocked is written as ObjektStatisch, savingLocked as DatenSpeichern and
        // startupEnabled as AutoOpen, each as 0 or 1; the start file is written as AutoOpenName in
        // the form of a local path, not a URL.
        QCOMPARE(predecessor.value(QStringLiteral("ObjektStatisch")).toInt(), 0);
        QCOMPARE(predecessor.value(QStringLiteral("DatenSpeichern")).toInt(), 1);
        QCOMPARE(predecessor.value(QStringLiteral("AutoOpen")).toInt(), 1);
        QCOMPARE(predecessor.value(QStringLiteral("AutoOpenName")).toString(), QStringLiteral("/etiketten/start.etk"));
        QCOMPARE(storedPreferences().value(QStringLiteral("editingLocked")), QVariant(false));
        preferences = view.programPreferences();
        QCOMPARE(preferences.value(QStringLiteral("editingLocked")), QVariant(false));
        QCOMPARE(preferences.value(QStringLiteral("savingLocked")), QVariant(true));
        QCOMPARE(preferences.value(QStringLiteral("startupFile")), QVariant(start));

        // The predecessor's own value decides once it differs.
        predecessor.set(QStringLiteral("DatenSpeichern"), 0);
        // After the save, both stores say savingLocked true; setting only the predecessor's value
        // to 0 makes the view report false.
        QCOMPARE(view.programPreferences().value(QStringLiteral("savingLocked")), QVariant(false));
    }

    // The program's own store says start-up on with /eigene/b.etk. In every row the predecessor's
    // values replace both: an empty name disables start-up and gives no URL even with AutoOpen 1,
    // and AutoOpen 0 keeps the name but disables start-up.
    void predecessorStartupLabel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("autoOpen");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("empty name") << "" << 1 << false << QUrl();
        QTest::newRow("named") << "/etiketten/a.etk" << 1 << true << QUrl::fromLocalFile(QStringLiteral("/etiketten/a.etk"));
        QTest::newRow("switched off") << "/etiketten/a.etk" << 0 << false
                                      << QUrl::fromLocalFile(QStringLiteral("/etiketten/a.etk"));
    }
    void predecessorStartupLabel()
    {
        QFETCH(QString, name);
        QFETCH(int, autoOpen);
        QFETCH(bool, enabled);
        QFETCH(QUrl, url);
        applicationSettings().setValue(
            QStringLiteral("program/preferences"),
            map({{"startupEnabled", true}, {"startupFile", QUrl::fromLocalFile(QStringLiteral("/eigene/b.etk"))}}));
        PredecessorSettings predecessor;
        predecessor.set(QStringLiteral("AutoOpen"), autoOpen);
        predecessor.set(QStringLiteral("AutoOpenName"), name);
        // Read through a fresh view, built after both stores were written.
        const QVariantMap preferences = LabelView().programPreferences();
        QCOMPARE(preferences.value(QStringLiteral("startupEnabled")), QVariant(enabled));
        QCOMPARE(preferences.value(QStringLiteral("startupFile")), QVariant(url));
    }

    void lastFolders()
    {
        QTemporaryDir root;
        const QString labels = root.filePath(QStringLiteral("Etiketten"));
        const QString pdf = root.filePath(QStringLiteral("PDF"));
        QVERIFY(QDir().mkpath(labels) && QDir().mkpath(pdf));
        LabelView view;

        // Remembering a file URL stores its folder in native separators under folders/ plus the
        // purpose; lastFolder returns that folder as a file URL.
        view.rememberFolder(QStringLiteral("labels"), QUrl::fromLocalFile(labels + QStringLiteral("/a.etk")));
        QCOMPARE(applicationSettings().value(QStringLiteral("folders/labels")).toString(), QDir::toNativeSeparators(labels));
        QCOMPARE(view.lastFolder(QStringLiteral("labels")), QUrl::fromLocalFile(labels));

        // A folder URL is stored as the folder itself, not its parent.
        view.rememberFolder(QStringLiteral("pdf"), QUrl::fromLocalFile(pdf));
        QCOMPARE(view.lastFolder(QStringLiteral("pdf")), QUrl::fromLocalFile(pdf));
        // Once the folder is gone, lastFolder gives an empty URL rather than a place that no
        // longer exists.
        QVERIFY(QDir(pdf).removeRecursively());
        QVERIFY(view.lastFolder(QStringLiteral("pdf")).isEmpty());

        // Only local places with a purpose are remembered.
        view.rememberFolder(QStringLiteral("graphics"), QUrl(QStringLiteral("https://example.org/bilder/a.png")));
        view.rememberFolder(QString(), QUrl::fromLocalFile(labels));
        QVERIFY(!applicationSettings().contains(QStringLiteral("folders/graphics")));
        QVERIFY(!applicationSettings().contains(QStringLiteral("folders/")));
    }

    void predecessorLabelFolder()
    {
        QTemporaryDir root;
        const QString own = root.filePath(QStringLiteral("eigen"));
        const QString old = root.filePath(QStringLiteral("alt"));
        QVERIFY(QDir().mkpath(own) && QDir().mkpath(old));
        // The program holds its own folders for labels and pdf; the predecessor's OpenVerzeichnis
        // is empty at first.
        applicationSettings().setValue(QStringLiteral("folders/labels"), own);
        applicationSettings().setValue(QStringLiteral("folders/pdf"), own);
        PredecessorSettings predecessor;
        predecessor.set(QStringLiteral("OpenVerzeichnis"), QString());
        LabelView view;
        // An empty predecessor folder falls back to the program's own.
        QCOMPARE(view.lastFolder(QStringLiteral("labels")), QUrl::fromLocalFile(own));

        predecessor.set(QStringLiteral("OpenVerzeichnis"), old);
        // A non-empty OpenVerzeichnis wins, but for labels only; the pdf purpose still uses the
        // program's folder.
        QCOMPARE(view.lastFolder(QStringLiteral("labels")), QUrl::fromLocalFile(old));
        QCOMPARE(view.lastFolder(QStringLiteral("pdf")), QUrl::fromLocalFile(own));

        // Remembering a labels folder also writes OpenVerzeichnis in native separators; a pdf
        // folder leaves it unchanged.
        view.rememberFolder(QStringLiteral("labels"), QUrl::fromLocalFile(own));
        QCOMPARE(predecessor.value(QStringLiteral("OpenVerzeichnis")).toString(), QDir::toNativeSeparators(own));
        view.rememberFolder(QStringLiteral("pdf"), QUrl::fromLocalFile(old));
        QCOMPARE(predecessor.value(QStringLiteral("OpenVerzeichnis")).toString(), QDir::toNativeSeparators(own));
    }

    // Saved with the query "ABC", the single key is the hex SHA-1 of "abc", so the query is
    // lower-cased before hashing. A trailing space is not trimmed and misses, as does one changed
    // letter.
    void columnWidthKey()
    {
        LabelView view;
        // 64.5 shows that fractional widths come back equal, next to the integer 120.
        const QVariantMap widths = map({{"Name", 120}, {"Preis", 64.5}});
        view.saveColumnWidths(QStringLiteral("ABC"), widths);
        // SHA-1 of "abc", the FIPS 180 example.
        QSettings settings = applicationSettings();
        settings.beginGroup(QStringLiteral("columns"));
        QCOMPARE(settings.childKeys(), QStringList{QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d")});
        QCOMPARE(view.columnWidths(QStringLiteral("abc")), widths);
        QVERIFY(view.columnWidths(QStringLiteral("abc ")).isEmpty());
        QVERIFY(view.columnWidths(QStringLiteral("abd")).isEmpty());
    }

    void windowGeometryKeepsItsTypes()
    {
        // The negative y and the boolean maximized must survive writing by one view and reading by
        // another unchanged in value and type.
        const QVariantMap geometry = map({{"x", 10}, {"y", -20}, {"width", 1200}, {"height", 800}, {"maximized", true}});
        LabelView().saveWindowGeometry(geometry);
        QCOMPARE(LabelView().windowGeometry(), geometry);
    }

    void languageSwitchRetranslatesOnce()
    {
        // Starting in German makes the first switch a real change; the guard sets German back for
        // the tests after this one.
        setProgramLanguage(QStringLiteral("de"));
        const auto back = qScopeGuard([] { setProgramLanguage(QStringLiteral("de")); });
        QQmlEngine engine;
        Evaluations evaluations;
        engine.rootContext()->setContextProperty(QStringLiteral("evaluations"), &evaluations);
        QQmlComponent component(&engine);
        // qsTr of the German text is the source the English translation maps, and note() makes
        // each evaluation of the binding count.
        component.setData("import QtQml\nQtObject { property string text: qsTr(\"Das Passwort ist zu lang.\")"
                          " + evaluations.note() }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        LabelView view;
        // Gives the view the engine's root context, which is how its language switch reaches this
        // engine to retranslate.
        QQmlEngine::setContextForObject(&view, engine.rootContext());
        // Creating the object evaluated the binding once; building the view and setting its
        // context did not.
        QCOMPARE(evaluations.count, 1);

        view.setLanguage(QStringLiteral("en"));
        QCOMPARE(view.language(), QStringLiteral("en"));
        QCOMPARE(evaluations.count, 2);
        QCOMPARE(object->property("text").toString(), QStringLiteral("The password is too long."));
        // Asking again for the language already active leaves the count at 2, so nothing is
        // retranslated; the choice is stored under Ansicht/Sprache.
        view.setLanguage(QStringLiteral("en"));
        QCOMPARE(evaluations.count, 2);
        QCOMPARE(applicationSettings().value(QStringLiteral("Ansicht/Sprache")).toString(), QStringLiteral("en"));
    }

    // Without installed help pages, opening help for a topic returns the German message that the
    // built-in help is not available.
    void helpWithoutPages()
    {
        setProgramLanguage(QStringLiteral("de"));
        QCOMPARE(LabelView().openProgramHelp(QStringLiteral("druck")),
                 QStringLiteral("Die integrierte Programmhilfe ist nicht verfügbar."));
    }

    void cleanupTestCase()
    {
        // The predecessor's registry path never becomes a file here.
        for (const QString& root : {QDir::currentPath(), isolatedHome().path()}) {
            // Searches the working directory and the isolated home recursively for any entry whose
            // name holds a registry hive prefix or the predecessor's key name.
            QDirIterator it(root, {QStringLiteral("*HKEY*"), QStringLiteral("*Marvolect_Vyx*")}, QDir::AllEntries,
                            QDirIterator::Subdirectories);
            // next() is called only when a match exists, and the first match becomes the failure
            // message.
            QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
        }
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewPreferences)
#include "tst_labelview_preferences.moc"

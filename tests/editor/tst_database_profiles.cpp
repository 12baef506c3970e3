// Connection profiles and the protector of their passwords: the key file's
// rules, blobs that cannot be opened, and that no password ever reaches the
// settings file or a map given to QML.

#include "database_fixtures.h"

#include "editor/SecretBox.h"
#include "language/Translation.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Exercises the password protector (protectSecret, unprotectSecret, setSecretProtector and the key
// file at secretKeyPath) and LabelView's connection profiles, which are kept under
// database/profiles in the application settings. init clears the settings, deletes the key and
// restores the default protector before each test, so the first protectSecret call creates a new
// key. The tests check the key's size and mode, and the refusal of tampered, truncated or altered
// blobs and of blobs sealed under another key. They also check the refusal of key files with the
// wrong mode, a short length or a symbolic link, and that a saved password appears neither in the
// settings file nor in the maps returned by databaseProfiles. pgProfile builds the profile used
// throughout, with a trailing space in its query and an optional password.
QVariantMap pgProfile(const QString& password = QString())
{
    QVariantMap profile{{"driver", "PG"},       {"fileName", "etiketten"}, {"server", "db.example"},
                        {"port", 5433},          {"user", "anna"},          {"query", "SELECT 1 "}};
    if (!password.isEmpty())
        profile.insert(QStringLiteral("password"), password);
    return profile;
}

} // namespace

class TestDatabaseProfiles : public QObject
{
    Q_OBJECT

    static void removeKey() { QFile::remove(secretKeyPath()); }

    // A key file of the given size and mode, written by someone else.
    static void writeKey(int size, int mode)
    {
        removeKey();
        QDir().mkpath(QFileInfo(secretKeyPath()).absolutePath());
        // A key filled with one repeated byte stands in for a key that no one in this test
        // created; the mode is set after writing so the file has exactly that mode.
        QVERIFY(writeBytes(secretKeyPath(), QByteArray(size, '\x5a')));
        QVERIFY(::chmod(QFile::encodeName(secretKeyPath()).constData(), mode_t(mode)) == 0);
    }

private slots:
    // The German translation makes the status texts match the German strings in the comparisons.
    void initTestCase() { applyProgramLanguage(QStringLiteral("de")); }

    void init()
    {
        clearSettings();
        removeKey();
        // An empty protector restores the built-in one after a test replaces it.
        setSecretProtector({});
    }

    void roundTrip()
    {
        QString sealed;
        QString error;
        QVERIFY(protectSecret(QStringLiteral("geheim-äöü"), sealed, error));
        QVERIFY(!sealed.contains(QStringLiteral("geheim")));
        struct stat key {};
        // lstat inspects the key file itself, without following a link; the new key is 32 bytes
        // with mode 0600.
        QCOMPARE(::lstat(QFile::encodeName(secretKeyPath()).constData(), &key), 0);
        QCOMPARE(int(key.st_size), 32);
        QCOMPARE(int(key.st_mode & 07777), 0600);
        QString opened;
        QVERIFY(unprotectSecret(sealed, opened));
        QCOMPARE(opened, QStringLiteral("geheim-äöü"));
        QString again;
        QVERIFY(protectSecret(QStringLiteral("geheim-äöü"), again, error));
        QVERIFY(again != sealed); // a fresh nonce each time
    }

    void blobsThatDoNotOpen()
    {
        QString sealed;
        QString error;
        QVERIFY(protectSecret(QStringLiteral("geheim"), sealed, error));
        // The sealed text is base64, so each variant is decoded, changed and encoded again.
        QByteArray blob = QByteArray::fromBase64(sealed.toLatin1());
        QString opened;

        QByteArray flipped = blob;
        // Flipping the last bit of the last byte must make the seal fail to open.
        flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 1);
        QVERIFY(!unprotectSecret(QString::fromLatin1(flipped.toBase64()), opened));
        QVERIFY(!unprotectSecret(QString::fromLatin1(blob.left(20).toBase64()), opened));
        QByteArray version = blob;
        // A blob whose first byte is set to 2 is refused as well.
        version[0] = 2;
        QVERIFY(!unprotectSecret(QString::fromLatin1(version.toBase64()), opened));
        QVERIFY(!unprotectSecret(QStringLiteral("kein base64!"), opened));
        // Failed openings leave the output empty.
        QVERIFY(opened.isEmpty());

        // Another key: another user or machine.
        writeKey(32, 0600);
        QVERIFY(!unprotectSecret(sealed, opened));
    }

    void untrustedKeyFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");
        // Each row is one reason to distrust the key: a mode readable by others, one byte too few,
        // or a link.
        QTest::newRow("0644") << 32 << 0644 << false;
        QTest::newRow("31 bytes") << 31 << 0600 << false;
        QTest::newRow("symbolic link") << 32 << 0600 << true;
    }
    void untrustedKeyFiles()
    {
        QFETCH(int, size);
        QFETCH(int, mode);
        QFETCH(bool, link);
        if (link) {
            // The link's target has the right size and mode, so only the link itself can cause the
            // refusal.
            const QString target = secretKeyPath() + QStringLiteral(".target");
            QDir().mkpath(QFileInfo(secretKeyPath()).absolutePath());
            QVERIFY(writeBytes(target, QByteArray(size, 'k')));
            QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
            QVERIFY(QFile::link(target, secretKeyPath()));
        } else {
            writeKey(size, mode);
        }
        const QByteArray before = fileBytes(secretKeyPath());
        QString sealed;
        QString error;
        QVERIFY(!protectSecret(QStringLiteral("geheim"), sealed, error));
        QVERIFY(!error.isEmpty());
        // A refused key is neither overwritten nor replaced by a regular file.
        QCOMPARE(fileBytes(secretKeyPath()), before);
        QCOMPARE(QFileInfo(secretKeyPath()).isSymLink(), link);
        removeKey();
    }

    void savedPasswordNeverInClearText()
    {
        auto view = viewWith(page());
        // The name is trimmed, so the profile is stored as "Lager".
        QVERIFY(view->saveDatabaseProfile(QStringLiteral("  Lager  "), pgProfile(QStringLiteral("geheim-äöü"))));
        QSettings settings = applicationSettings();
        settings.sync();
        const QByteArray conf = fileBytes(settings.fileName());
        QVERIFY(!conf.contains("geheim"));
        QVERIFY(!conf.contains(QStringLiteral("geheim-äöü").toUtf8()));
        QVERIFY(!conf.contains("password="));
        const QVariantMap stored = settings.value("database/profiles").toMap().value("Lager").toMap();
        // The stored entry has 13 keys, with the password only in sealed form; the query keeps its
        // trailing space.
        QCOMPARE(stored.size(), 13);
        QVERIFY(!stored.contains("password"));
        QCOMPARE(stored.value("query").toString(), QStringLiteral("SELECT 1 "));

        const QVariantMap profiles = view->databaseProfiles();
        QCOMPARE(profiles.keys(), QStringList{"Lager"});
        const QVariantMap profile = profiles.value("Lager").toMap();
        QVERIFY(!profile.contains("password"));
        // QML sees only the flag passwordSaved, not the sealed text.
        QVERIFY(!profile.contains("passwordProtected"));
        QVERIFY(profile.value("passwordSaved").toBool());
        QVERIFY(!profile.contains("passwordUnreadable"));
        for (const QVariant& value : profile)
            QVERIFY(!value.toString().contains(QStringLiteral("geheim")));

        // Another key file: the password cannot be opened here.
        writeKey(32, 0600);
        QVERIFY(view->databaseProfiles().value("Lager").toMap().value("passwordUnreadable").toBool());

        QVERIFY(!view->deleteDatabaseProfile(QStringLiteral("Fehlt")));
        // Deleting trims the name too, so "Lager " matches.
        QVERIFY(view->deleteDatabaseProfile(QStringLiteral("Lager ")));
        QVERIFY(view->databaseProfiles().isEmpty());
    }

    void failingProtectorSavesWithoutPassword()
    {
        // The protector pair's first member always fails with "kaputt". The profile is still saved
        // without its password, the status says so, and the error flag stays clear.
        setSecretProtector({[](const QByteArray&, QByteArray&, QString& error) {
                                error = QStringLiteral("kaputt");
                                return false;
                            },
                            {}});
        auto view = viewWith(page());
        view->setStatus(QString(), false);
        QVERIFY(view->saveDatabaseProfile(QStringLiteral("Lager"), pgProfile(QStringLiteral("geheim"))));
        QCOMPARE(view->status(),
                 QStringLiteral("Verbindungsprofil gespeichert.\nDas Passwort konnte nicht geschützt werden; "
                                "das Profil wurde ohne Passwort gespeichert."));
        QVERIFY(!view->error());
        QVERIFY(!view->databaseProfiles().value("Lager").toMap().value("passwordSaved").toBool());
    }

    void resavingKeepsTheProtectedText()
    {
        auto view = viewWith(page());
        QVERIFY(view->saveDatabaseProfile(QStringLiteral("Lager"), pgProfile(QStringLiteral("geheim"))));
        auto sealed = [] {
            return applicationSettings().value("database/profiles").toMap().value("Lager").toMap().value("passwordProtected").toString();
        };
        const QString first = sealed();
        QVERIFY(!first.isEmpty());
        QVariantMap changedQuery = pgProfile();
        changedQuery.insert("query", "SELECT 2");
        // A save without a password against the same server keeps the stored seal.
        QVERIFY(view->saveDatabaseProfile(QStringLiteral("Lager"), changedQuery));
        QCOMPARE(sealed(), first);
        QVariantMap otherServer = pgProfile();
        otherServer.insert("server", "anderer.example");
        // A different server drops the seal, so the stored password is not reused for another
        // host.
        QVERIFY(view->saveDatabaseProfile(QStringLiteral("Lager"), otherServer));
        QVERIFY(sealed().isEmpty());
    }

    void profileRules()
    {
        auto view = viewWith(page());
        QVERIFY(!view->saveDatabaseProfile(QStringLiteral(" "), pgProfile()));
        QCOMPARE(view->status(), QStringLiteral("Bitte einen Profilnamen und eine Datenbank angeben."));
        QVariantMap badPort = pgProfile();
        // Port 70000 lies above the highest TCP port, 65535.
        badPort.insert("port", 70000);
        QVERIFY(!view->saveDatabaseProfile(QStringLiteral("X"), badPort));
        QCOMPARE(view->status(), QStringLiteral("Port und Anmeldezeitlimit liegen außerhalb ihres gültigen Bereichs."));

        // A relative SQLite file is kept against the label's folder.
        QTemporaryDir dir;
        auto labelled = std::make_unique<LabelView>();
        QVERIFY(labelled->setDocument(page(), QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.etk")))));
        // The relative file is resolved against the folder of the label a.etk. With no driver
        // given, the profile becomes SQLite and its port reads 0.
        QVERIFY(labelled->saveDatabaseProfile(QStringLiteral("Datei"), {{"fileName", "daten.db"}, {"port", 99}}));
        // This view has no label file, so the relative name is kept as given.
        QVERIFY(view->saveDatabaseProfile(QStringLiteral("Ohne"), {{"fileName", "daten.db"}}));
        const QVariantMap profiles = view->databaseProfiles();
        QCOMPARE(profiles.value("Datei").toMap().value("fileName").toString(), dir.filePath(QStringLiteral("daten.db")));
        QCOMPARE(profiles.value("Datei").toMap().value("port").toInt(), 0);
        QCOMPARE(profiles.value("Datei").toMap().value("driver").toString(), QStringLiteral("SQLite"));
        QCOMPARE(profiles.value("Ohne").toMap().value("fileName").toString(), QStringLiteral("daten.db"));

        // Wrong types in the settings file read as the defaults.
        QSettings settings = applicationSettings();
        QVariantMap stored = settings.value("database/profiles").toMap();
        // A port of "abc" reads as 0, a missing busyTimeout as 5000, and a seal that is not base64
        // reads as unreadable.
        stored.insert("Kaputt", QVariantMap{{"fileName", "x.db"}, {"port", "abc"}, {"passwordProtected", "%%%"}});
        settings.setValue("database/profiles", stored);
        settings.sync();
        const QVariantMap broken = view->databaseProfiles().value("Kaputt").toMap();
        QCOMPARE(broken.value("port").toInt(), 0);
        QCOMPARE(broken.value("busyTimeout").toInt(), 5000);
        QVERIFY(broken.value("passwordUnreadable").toBool());
    }
};

MARVOLECT_TEST_MAIN(TestDatabaseProfiles)
#include "tst_database_profiles.moc"

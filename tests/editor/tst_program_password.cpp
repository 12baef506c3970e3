// The program-settings password: which stored entries are accepted, how a
// new password is stored, the predecessor's places and failures to write.

#include "editor_fixtures.h"
#include "preferences_fixtures.h"
#include "testmain.h"

#include "editor/ProgramPassword.h"

#include <QRegularExpression>
#include <QTimer>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// RFC 7914 section 11, the PBKDF2-HMAC-SHA-256 vector with 80000 iterations.
const QString kRfcEntry = QStringLiteral(
    "pbkdf2-sha256$80000$4E61436C$4DDCD8F60B98BE21830CEE5EF22701F9641A4418D04C0414AEFF08876B34AB56"
    "A1D425A1225833549ADB841B51C9B3176A272BDEBBA1D078478F62B397F33C8D");
// The published PBKDF2-HMAC-SHA-256 vectors with 4096 iterations: a key that
// is no whole number of digests, and a password and salt with zero bytes.
const QString kLongVectorEntry = QStringLiteral(
    "pbkdf2-sha256$4096$73616c7453414c5473616c7453414c5473616c7453414c5473616c7453414c5473616c74$"
    "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
// Entries have four '$'-separated fields: the scheme, the count, the salt in hex and the key in
// hex. The rows "three fields" and "five fields" refuse any other number of fields.
const QString kZeroByteVectorEntry = QStringLiteral("pbkdf2-sha256$4096$7361006c74$89b69d0516f829893c696226650a8687");

// Shifts each UTF-16 unit by kPredecessorShift and keeps the result below 256. A unit above 255
// loses its high bits, and 'ÿ' (255) wraps to kPredecessorShift - 1. The predecessor rows keep to
// Latin-1 letters.
QString scrambled(const QString& password)
{
    QString text;
    for (const QChar c : password)
        text.append(QChar(char16_t((c.unicode() + kPredecessorShift) % 256)));
    return text;
}

// pbkdf2Entry("geheim", …) written out for counts that are costly to
// derive: deriving them here would cost as much as the checks themselves.
const QString kEntryAsWritten = QStringLiteral(
    "pbkdf2-sha256$200000$53616c7a20756e642050666566666572$"
    "bf36be1bd67c53133b09cdd2775e64aa5cc3e91815b47726b58627ee7c52e435");
// Its count of 400001 is twice the written count plus one. The "count 400,001" row uses it to show
// that counts above the program's own are still checked.
const QString kCostlyEntry = QStringLiteral(
    "pbkdf2-sha256$400001$53616c7a20756e642050666566666572$"
    "a3f2b26e19e579e84548f50bf70373fa58b33e8a557b1de4fcdd628942e44ac9");

// This is the form the program writes: count 200000, a 16-byte salt as 32 upper-case hex digits
// and a 32-byte key as 64. The anchors refuse any extra field.
const QRegularExpression kWrittenForm(QStringLiteral("^pbkdf2-sha256\\$200000\\$([0-9A-F]{32})\\$([0-9A-F]{64})$"));

} // namespace

class TestProgramPassword : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so no row inherits a stored entry or
    // preferences.
    void init() { clearSettings(); }

    void entries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("matches");

        // The default count is 1000. The "$1000$" replacements below depend on it, and the "count
        // 999" row shows that 1000 is the lowest accepted count.
        const QString cheap = pbkdf2Entry(QStringLiteral("geheim"));
        QTest::newRow("lower-case digits") << cheap << "geheim" << true;
        // The whole entry is upper-cased and only the scheme is restored. Hex digits are accepted
        // in either case, but the scheme must stay lower-case, as "scheme in capitals" shows.
        QTest::newRow("upper-case digits") << cheap.toUpper().replace(QStringLiteral("PBKDF2-SHA256"),
                                                                      QStringLiteral("pbkdf2-sha256"))
                                           << "geheim" << true;
        QTest::newRow("RFC 7914") << kRfcEntry << "Password" << true;
        QTest::newRow("RFC 7914, other case") << kRfcEntry << "password" << false;
        QTest::newRow("RFC 7914, lower-case digits") << kRfcEntry.toLower() << "Password" << true;
        QTest::newRow("40-byte vector") << kLongVectorEntry << "passwordPASSWORDpassword" << true;
        // The explicit length of 9 keeps the zero byte. Without it the conversion would stop at
        // "pass".
        QTest::newRow("zero-byte vector") << kZeroByteVectorEntry << QString::fromUtf8("pass\0word", 9) << true;
        QTest::newRow("wrong password") << cheap << "geheim!" << false;
        QTest::newRow("empty password") << cheap << "" << false;
        // "pbkdf2-sha256" is 13 characters, so replacing them changes only the case of the scheme.
        QTest::newRow("scheme in capitals") << QString(cheap).replace(0, 13, QStringLiteral("PBKDF2-SHA256"))
                                            << "geheim" << false;
        QTest::newRow("count 999") << pbkdf2Entry(QStringLiteral("geheim"), 999) << "geheim" << false;
        // Other tools may write far more iterations than the program does:
        // up to ten million are checked, more make the entry damaged.
        QTest::newRow("count 400,001") << kCostlyEntry << "geheim" << true;
        QTest::newRow("count 10,000,001")
            << QString(pbkdf2Entry(QStringLiteral("geheim"))).replace(QStringLiteral("$1000$"), QStringLiteral("$10000001$"))
            << "geheim" << false;
        QTest::newRow("count in letters")
            << QString(cheap).replace(QStringLiteral("$1000$"), QStringLiteral("$tausend$")) << "geheim" << false;
        // Keeping sections 0 to 2 drops the key, leaving scheme, count and salt.
        QTest::newRow("three fields") << cheap.section(QLatin1Char('$'), 0, 2) << "geheim" << false;
        QTest::newRow("five fields") << cheap + QStringLiteral("$") << "geheim" << false;
        // Dropping one character leaves an odd number of hex digits in the key.
        QTest::newRow("odd digits") << cheap.chopped(1) << "geheim" << false;
        // Replacing the second-to-last character puts a non-hex 'g' into the key.
        QTest::newRow("non-hex digit") << QString(cheap).replace(cheap.size() - 2, 1, QStringLiteral("g"))
                                       << "geheim" << false;
        QTest::newRow("empty key") << cheap.section(QLatin1Char('$'), 0, 2) + QStringLiteral("$") << "geheim"
                                   << false;
        QTest::newRow("empty entry") << "" << "geheim" << false;
        // Longer keys would only make each check slower, up to hours.
        QTest::newRow("65-byte key") << pbkdf2Entry(QStringLiteral("geheim"), 1000, 65) << "geheim" << false;
        QTest::newRow("64-byte key") << pbkdf2Entry(QStringLiteral("geheim"), 1000, 64) << "geheim" << true;
        // The limit of 1024 characters matches the one setProgramPassword reports as "zu lang".
        QTest::newRow("1024 characters") << pbkdf2Entry(QString(1024, QLatin1Char('x'))) << QString(1024, QLatin1Char('x'))
                                         << true;
        QTest::newRow("1025 characters") << pbkdf2Entry(QString(1025, QLatin1Char('x'))) << QString(1025, QLatin1Char('x'))
                                         << false;
        // These rows use no entry. entries() stores the scrambled password in the predecessor's
        // "Passwort" instead.
        QTest::newRow("predecessor form") << QString() << "Tür-ÿ9" << true;
        QTest::newRow("predecessor form, other case") << QString() << "tür-ÿ9" << false;
    }
    void entries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, password);
        QFETCH(bool, matches);
        // Both predecessor rows share this tag prefix, which picks the other path.
        if (QByteArray(QTest::currentDataTag()).startsWith("predecessor")) {
            PredecessorSettings predecessor;
            predecessor.set(QStringLiteral("Passwort"), scrambled(QStringLiteral("Tür-ÿ9")));
            QCOMPARE(LabelView().authenticateProgramSettings(password), matches);
            return;
        }
        // The entry in force is the one stored, so the window's check is
        // passwordMatches(entry, password) (each check derives the whole key).
        storePasswordEntry(entry);
        // Storing must keep the entry exactly, so the check below sees the row's own entry.
        QCOMPARE(storedPasswordEntry(), entry);
        QCOMPARE(LabelView().authenticateProgramSettings(password), matches);
    }

    // A costly entry is checked on a worker thread: the window's thread goes
    // on (its timers fire, it paints) until the answer comes.
    void checkLeavesTheWindowAnswering()
    {
        // As costly as the entries the program writes.
        storePasswordEntry(kEntryAsWritten);
        // The timer fires every 5 ms and counts ticks. Ticks that grow during the blocking call
        // show the window's events were handled meanwhile.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();
        LabelView view;
        QVERIFY(view.authenticateProgramSettings(QStringLiteral("geheim")));
        QVERIFY2(ticks > 0, "the window's thread stood still during the check");
        // The count is reset so the failed check must show ticks of its own. A wrong password is
        // also checked away from the window's thread.
        ticks = 0;
        QVERIFY(!view.authenticateProgramSettings(QStringLiteral("falsch")));
        QVERIFY(ticks > 0);
    }

    void olderPairIsAcceptedAndReplaced()
    {
        // The older form keeps a raw salt and key, 150000 iterations and 32 bytes, apart from any
        // entry.
        const QByteArray salt = QByteArrayLiteral("\x01\x02\x03\xfe");
        QVariantMap preferences;
        preferences.insert(QStringLiteral("passwordSalt"), salt);
        preferences.insert(QStringLiteral("passwordHash"),
                           QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "alt-1", salt, 150000, 32));
        applicationSettings().setValue(QStringLiteral("program/preferences"), preferences);

        LabelView view;
        QVERIFY(view.authenticateProgramSettings(QStringLiteral("alt-1")));
        QVERIFY(!view.authenticateProgramSettings(QStringLiteral("Alt-1")));
        // Changing the password with the old one replaces the pair. Both of its keys disappear
        // from the stored preferences.
        QVERIFY(view.setProgramPassword(QStringLiteral("alt-1"), QStringLiteral("neu-2"), QStringLiteral("neu-2")));
        const QVariantMap stored = storedPreferences();
        QVERIFY(!stored.contains(QStringLiteral("passwordHash")));
        QVERIFY(!stored.contains(QStringLiteral("passwordSalt")));
        QVERIFY(view.authenticateProgramSettings(QStringLiteral("neu-2")));
        QVERIFY(!view.authenticateProgramSettings(QStringLiteral("alt-1")));
    }

    void firstPasswordIsStoredAsEntryOnly()
    {
        LabelView view;
        QVERIFY(!view.authenticateProgramSettings(QStringLiteral("irgendwas")));
        const QString password = QStringLiteral("Geheimnis-42");
        // With no password stored, an empty current password is enough.
        QVERIFY(view.setProgramPassword(QString(), password, password));
        QCOMPARE(view.status(), QStringLiteral("Das Passwort wurde gespeichert."));
        QVERIFY(!view.error());

        const QString entry = storedPreferences().value(QStringLiteral("passwordEntry")).toString();
        const QRegularExpressionMatch match = kWrittenForm.match(entry);
        QVERIFY2(match.hasMatch(), qPrintable(entry));
        // Deriving again with the written salt and 200000 iterations must give the written key.
        // The upper-case comparison shows the program writes upper-case digits.
        const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
            QCryptographicHash::Sha256, password.toUtf8(), QByteArray::fromHex(match.captured(1).toLatin1()), 200000, 32);
        QCOMPARE(QString::fromLatin1(key.toHex()).toUpper(), match.captured(2));
        QVERIFY(view.authenticateProgramSettings(password));
        QVERIFY(!view.authenticateProgramSettings(QStringLiteral("geheimnis-42")));

        // The raw store holds neither the plain nor the scrambled password.
        const QByteArray bytes = storeBytes();
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY(!bytes.contains(scrambled(password).toUtf8()));
    }

    void samePasswordTwiceGetsNewSalt()
    {
        LabelView view;
        // Writing the same password twice gives a different entry each time, so each write uses a
        // new salt.
        QVERIFY(view.setProgramPassword(QString(), QStringLiteral("zwei"), QStringLiteral("zwei")));
        const QString first = storedPreferences().value(QStringLiteral("passwordEntry")).toString();
        QVERIFY(view.setProgramPassword(QStringLiteral("zwei"), QStringLiteral("zwei"), QStringLiteral("zwei")));
        const QString second = storedPreferences().value(QStringLiteral("passwordEntry")).toString();
        QVERIFY(kWrittenForm.match(second).hasMatch());
        QVERIFY(first != second);
        // The second change was let through, so the first entry matched.
        QVERIFY(passwordMatches(second, QStringLiteral("zwei")));
    }

    void refusalsLeaveTheEntry_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong current") << "Alt-1" << "neu-2" << "neu-2" << "Das Passwort ist nicht richtig.";
        // Once a password is stored, an empty current password is refused like a wrong one.
        QTest::newRow("no current") << "" << "neu-2" << "neu-2" << "Das Passwort ist nicht richtig.";
        QTest::newRow("repeated differs") << "alt-1" << "neu-2" << "neu-3"
                                          << "Die beiden Eingaben stimmen nicht überein.";
        QTest::newRow("3 characters") << "alt-1" << "abc" << "abc" << "Das Passwort muss mindestens 4 Zeichen haben.";
        QTest::newRow("1025 characters") << "alt-1" << QString(1025, QLatin1Char('a')) << QString(1025, QLatin1Char('a'))
                                         << "Das Passwort ist zu lang.";
    }
    void refusalsLeaveTheEntry()
    {
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(QString, repeated);
        QFETCH(QString, message);
        // Each row starts from the entry for "alt-1". After each refusal that entry must still be
        // stored unchanged.
        const QString entry = pbkdf2Entry(QStringLiteral("alt-1"));
        storePasswordEntry(entry);
        LabelView view;
        QVERIFY(!view.setProgramPassword(current, newPassword, repeated));
        QCOMPARE(view.status(), message);
        QVERIFY(view.error());
        QCOMPARE(storedPreferences().value(QStringLiteral("passwordEntry")).toString(), entry);
    }

    void lengthLimits_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("3") << 3 << false;
        QTest::newRow("4") << 4 << true;
        QTest::newRow("1024") << 1024 << true;
        QTest::newRow("1025") << 1025 << false;
    }
    // 'ß' takes two bytes in UTF-8, so 1024 of them are 2048 bytes yet accepted. The limits count
    // characters, not bytes.
    void lengthLimits()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);
        const QString password(length, QChar(u'ß'));
        LabelView view;
        QCOMPARE(view.setProgramPassword(QString(), password, password), accepted);
        QCOMPARE(view.authenticateProgramSettings(password), accepted);
        // A refused password leaves no entry at all.
        QCOMPARE(storedPreferences().contains(QStringLiteral("passwordEntry")), accepted);
    }

    void predecessorEntryWinsAndFollowsChanges()
    {
        // The predecessor's hash wins over both the program's own entry and the scrambled form.
        // Only its password unlocks the settings, and a change must be made with it.
        PredecessorSettings predecessor;
        storePasswordEntry(pbkdf2Entry(QStringLiteral("eigenes")));
        predecessor.set(QStringLiteral("PasswortHash"), pbkdf2Entry(QStringLiteral("vorgaenger")));
        predecessor.set(QStringLiteral("Passwort"), scrambled(QStringLiteral("uralt")));

        LabelView view;
        QVERIFY(view.authenticateProgramSettings(QStringLiteral("vorgaenger")));
        QVERIFY(!view.authenticateProgramSettings(QStringLiteral("eigenes")));
        QVERIFY(!view.authenticateProgramSettings(QStringLiteral("uralt")));
        QVERIFY(!view.setProgramPassword(QStringLiteral("eigenes"), QStringLiteral("neu-1"), QStringLiteral("neu-1")));

        QVERIFY(view.setProgramPassword(QStringLiteral("vorgaenger"), QStringLiteral("neu-1"), QStringLiteral("neu-1")));
        const QString entry = storedPreferences().value(QStringLiteral("passwordEntry")).toString();
        QVERIFY(kWrittenForm.match(entry).hasMatch());
        // After a change the new entry goes to both stores. The scrambled form is removed.
        QCOMPARE(predecessor.value(QStringLiteral("PasswortHash")).toString(), entry);
        QVERIFY(!predecessor.contains(QStringLiteral("Passwort")));
        QVERIFY(view.authenticateProgramSettings(QStringLiteral("neu-1")));
    }

    void predecessorOwnFormIsReadAndDropped()
    {
        PredecessorSettings predecessor;
        // An empty hash counts as absent, so the scrambled "Passwort" is read instead.
        predecessor.set(QStringLiteral("PasswortHash"), QString());
        predecessor.set(QStringLiteral("Passwort"), scrambled(QStringLiteral("uralt")));
        storePasswordEntry(pbkdf2Entry(QStringLiteral("eigenes")));

        LabelView view;
        QVERIFY(view.authenticateProgramSettings(QStringLiteral("uralt")));
        QVERIFY(!view.authenticateProgramSettings(QStringLiteral("eigenes")));
        QVERIFY(view.setProgramPassword(QStringLiteral("uralt"), QStringLiteral("neu-1"), QStringLiteral("neu-1")));
        QVERIFY(!predecessor.contains(QStringLiteral("Passwort")));
        QVERIFY(kWrittenForm.match(predecessor.value(QStringLiteral("PasswortHash")).toString()).hasMatch());
        // The predecessor's raw file must not hold the new password in plain text.
        QVERIFY(!storeBytes(predecessor.path()).contains("neu-1"));
    }

    // In both parts the folder a store needs is a regular file. The first block ends its scope so
    // the predecessor settings are gone before the second part.
    void writeFailuresAreReported()
    {
        // The predecessor's store cannot be written: its folder is a file.
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("blockiert")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            PredecessorSettings predecessor(blocker.fileName() + QStringLiteral("/predecessor.ini"));
            LabelView view;
            QVERIFY(!view.setProgramPassword(QString(), QStringLiteral("neu-1"), QStringLiteral("neu-1")));
            QCOMPARE(view.status(), QStringLiteral("Das Passwort konnte nicht gespeichert werden."));
            QVERIFY(view.error());
        }

        // Nor can the program's own: its folder is a file as well.
        clearSettings();
        // The program's settings folder is removed and a file is put in its place.
        const QString folder = QFileInfo(applicationSettings().fileName()).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Restores the folder even when a check returns early, so later tests can write settings
        // again.
        const auto restore = qScopeGuard([&] {
            QFile::remove(folder);
            QDir().mkpath(folder);
        });
        LabelView view;
        QVERIFY(!view.setProgramPassword(QString(), QStringLiteral("neu-1"), QStringLiteral("neu-1")));
        QCOMPARE(view.status(), QStringLiteral("Das Passwort konnte nicht gespeichert werden."));
        QVERIFY(view.error());
        // Saving preferences that include a password fails too, with its own message.
        QVERIFY(!view.saveProgramPreferences({}, QString(), true, QStringLiteral("neu-1")));
        QCOMPARE(view.status(), QStringLiteral("Die Programmeinstellungen konnten nicht gespeichert werden."));
    }
};

MARVOLECT_TEST_MAIN(TestProgramPassword)
#include "tst_program_password.moc"

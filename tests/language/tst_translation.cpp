// Program language: dictionary lookups, normalisation, the stored setting
// and the choice from the system locale at first start.

#include "language/Translation.h"
#include "testmain.h"

#include <QKeySequence>
#include <QProcess>
#include <QSettings>

using namespace marvolect;

namespace {

// Tests of the program language. Each test starts from init(), which clears the stored setting and
// puts German into effect. The tests switch with applyProgramLanguage() and setProgramLanguage(),
// then check lookups through tx() and QCoreApplication::translate(), the value under
// "Ansicht/Sprache", programLanguage() and the help paths. The first-start choice depends on the
// process locale, so it is tested in a child run of this same binary: main() sees the
// --print-language flag, prints programLanguage() and exits.
QSettings settings()
{
    // The tests write "Ansicht/Sprache" through this object and expect programLanguage() to see
    // the same value, so the scope and both names must match the program's own settings.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("MarvolectVyx"),
                     QStringLiteral("MarvolectVyx-Qt"));
}

// What the program would choose in a fresh process with this locale.
QString languageInChild(const QByteArray& locale)
{
    // Returns the child's printed language, or "<timeout>", which matches no expected value, so a
    // hung child fails the comparison instead of hanging the test.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    // LANGUAGE is dropped so a value inherited from the test's own environment cannot override the
    // locale under test.
    env.remove(QStringLiteral("LANGUAGE"));
    child.setProcessEnvironment(env);
    // The child is this test binary; main() catches the single argument before any test runs.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-language")});
    if (!child.waitForFinished(60000))
        return QStringLiteral("<timeout>");
    // trimmed() strips the newline that main() writes after the language.
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

} // namespace

class TranslationTest : public QObject
{
    Q_OBJECT

private slots:
    // Tests switch to English or write the setting, so each one starts with no stored language and
    // German in effect.
    void init()
    {
        settings().clear();
        applyProgramLanguage(QStringLiteral("de"));
    }

    void englishLookups_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("disambiguation");
        QTest::addColumn<QString>("expected");
        // tx() and qsTr() from any QML context share the dictionary.
        QTest::newRow("own entry") << "Marvolect" << QByteArray("Inhalt") << QByteArray("Hilfe") << "Contents";
        // The same source "Inhalt" has separate entries with and without a disambiguation:
        // "Contents" under "Hilfe", "Content" without one.
        QTest::newRow("plain beside disambiguated") << "Main" << QByteArray("Inhalt") << QByteArray() << "Content";
        QTest::newRow("only disambiguated") << "Inspector" << QByteArray("B") << QByteArray("Breite") << "W";
        // "B" has only a disambiguated entry, so a plain lookup returns the source unchanged.
        QTest::newRow("no plain entry") << "Inspector" << QByteArray("B") << QByteArray() << "B";
        QTest::newRow("orientation") << "PageSetup" << QByteArray("Ausrichtung") << QByteArray("Seite") << "Orientation";
        QTest::newRow("alignment") << "PageSetup" << QByteArray("Ausrichtung") << QByteArray() << "Alignment";
        // An unknown disambiguation such as "Sonstwo" falls back to the plain entry, giving
        // "Content".
        QTest::newRow("falls back to plain") << "Marvolect" << QByteArray("Inhalt") << QByteArray("Sonstwo") << "Content";
        QTest::newRow("neither: German") << "Marvolect" << QByteArray("Navigation") << QByteArray("Hilfe") << "Navigation";
        QTest::newRow("unknown text") << "Marvolect" << QByteArray("Gibt es nicht") << QByteArray() << "Gibt es nicht";
    }

    void englishLookups()
    {
        QFETCH(QString, context);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, disambiguation);
        QFETCH(QString, expected);
        applyProgramLanguage(QStringLiteral("en"));
        const QByteArray ctx = context.toUtf8();
        // A row without a disambiguation passes nullptr, matching the one-argument tx() form
        // compared below.
        const char* dis = disambiguation.isEmpty() ? nullptr : disambiguation.constData();
        QCOMPARE(QCoreApplication::translate(ctx.constData(), text.constData(), dis), expected);
        // tx() is compared only for rows in context "Marvolect"; there it must give the same
        // result as translate().
        if (context == QLatin1String("Marvolect"))
            QCOMPARE(dis ? tx(text.constData(), dis) : tx(text.constData()), expected);
    }

    // German never looks anything up: an entry that gives "Contents" in English comes back as the
    // source once German is applied again.
    void germanReturnsSourceUnchanged()
    {
        applyProgramLanguage(QStringLiteral("en"));
        QCOMPARE(tx("Inhalt", "Hilfe"), QStringLiteral("Contents"));
        applyProgramLanguage(QStringLiteral("de"));
        QCOMPARE(tx("Inhalt", "Hilfe"), QStringLiteral("Inhalt"));
        QCOMPARE(tx("Ausrichtung"), QStringLiteral("Ausrichtung"));
        QCOMPARE(tx("Gibt es nicht"), QStringLiteral("Gibt es nicht"));
    }

    // Qt's own dialogs and key names follow the program language.
    void qtTextsFollowTheLanguage()
    {
        // One key sequence is rendered after each switch, so its native text must follow the
        // translator that is installed at that moment.
        const QKeySequence keys(QKeySequence::fromString(QStringLiteral("Ctrl+Shift+Del")));
        QCOMPARE(keys.toString(QKeySequence::NativeText), QStringLiteral("Strg+Umschalt+Entf"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Datei&name:"));
        QCOMPARE(QCoreApplication::translate("FontDialogContent", "Family"), QStringLiteral("Familie"));
        applyProgramLanguage(QStringLiteral("en"));
        QCOMPARE(keys.toString(QKeySequence::NativeText), QStringLiteral("Ctrl+Shift+Del"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("File &name:"));
        QCOMPARE(QCoreApplication::translate("FontDialogContent", "Family"), QStringLiteral("Family"));
        // Switching back to German must restore Qt's German texts, not only remove the English
        // ones.
        applyProgramLanguage(QStringLiteral("de"));
        QCOMPARE(keys.toString(QKeySequence::NativeText), QStringLiteral("Strg+Umschalt+Entf"));
    }

    // If the second English apply had left a second translator behind, the German check at the end
    // would still see "Content".
    void applyingEnglishTwiceKeepsOneTranslator()
    {
        applyProgramLanguage(QStringLiteral("en"));
        applyProgramLanguage(QStringLiteral("en"));
        QCOMPARE(tx("Inhalt"), QStringLiteral("Content"));
        QCOMPARE(programLanguage(), QStringLiteral("en"));
        applyProgramLanguage(QStringLiteral("de"));
        QCOMPARE(tx("Inhalt"), QStringLiteral("Inhalt"));
    }

    // Only the exact lowercase "en" is stored as English. "EN", "en_GB", "fr" and the empty string
    // are all stored as "de".
    void setProgramLanguageNormalizes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("stored");
        QTest::newRow("en") << "en" << "en";
        QTest::newRow("EN") << "EN" << "de";
        QTest::newRow("en_GB") << "en_GB" << "de";
        QTest::newRow("fr") << "fr" << "de";
        QTest::newRow("empty") << "" << "de";
        QTest::newRow("de") << "de" << "de";
    }

    void setProgramLanguageNormalizes()
    {
        QFETCH(QString, code);
        QFETCH(QString, stored);
        setProgramLanguage(code);
        QCOMPARE(settings().value(QStringLiteral("Ansicht/Sprache")).toString(), stored);
        QCOMPARE(programLanguage(), stored);
        // setProgramLanguage() also puts the language into effect, so tx() follows the stored
        // value at once.
        QCOMPARE(tx("Inhalt"), stored == QLatin1String("en") ? QStringLiteral("Content") : QStringLiteral("Inhalt"));
    }

    void storedValuesOtherThanEnMeanGerman_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << "en";
        QTest::newRow("fr") << "fr" << "de";
        QTest::newRow("en_GB") << "en_GB" << "de";
        QTest::newRow("EN") << "EN" << "de";
    }

    // programLanguage() maps a stored value to "en" only when it is exactly "en"; every other
    // value reads as "de".
    void storedValuesOtherThanEnMeanGerman()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        settings().setValue(QStringLiteral("Ansicht/Sprache"), stored);
        QCOMPARE(programLanguage(), expected);
    }

    // programLanguage() reads the setting on every call instead of caching it, and reading it does
    // not apply the language.
    void germanAnswersFromTheSettingEachTime()
    {
        settings().setValue(QStringLiteral("Ansicht/Sprache"), QStringLiteral("de"));
        QCOMPARE(programLanguage(), QStringLiteral("de"));
        // Another instance of the program switches meanwhile.
        settings().setValue(QStringLiteral("Ansicht/Sprache"), QStringLiteral("en"));
        QCOMPARE(programLanguage(), QStringLiteral("en"));
        // Nothing was put into effect by asking.
        QCOMPARE(tx("Inhalt"), QStringLiteral("Inhalt"));
    }

    // Any German locale gives "de"; every other locale, French included, gives "en".
    void firstStartFollowsSystemLocale_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Germany") << QByteArray("de_DE.UTF-8") << "de";
        QTest::newRow("Austria") << QByteArray("de_AT.UTF-8") << "de";
        QTest::newRow("Switzerland") << QByteArray("de_CH.UTF-8") << "de";
        QTest::newRow("US English") << QByteArray("en_US.UTF-8") << "en";
        QTest::newRow("French") << QByteArray("fr_FR.UTF-8") << "en";
    }

    void firstStartFollowsSystemLocale()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, expected);
        QCOMPARE(languageInChild(locale), expected);
        // Nothing is stored by the choice, so it is made anew next start.
        QVERIFY(!settings().contains(QStringLiteral("Ansicht/Sprache")));
    }

    void storedValueWinsOverLocale()
    {
        settings().setValue(QStringLiteral("Ansicht/Sprache"), QStringLiteral("en"));
        // sync() puts the value into storage before the child process reads the settings.
        settings().sync();
        // A stored "en" wins even when the child runs under a German locale.
        QCOMPARE(languageInChild("de_DE.UTF-8"), QStringLiteral("en"));
    }

    void helpPaths()
    {
        // Only the exact code "en" gets the "-en" suffix; "EN" and "fr" get the German files.
        QCOMPARE(helpPagePath(QStringLiteral("en")), QStringLiteral("/Help/MarvolectVyx-Qt-en.html"));
        QCOMPARE(helpPagePath(QStringLiteral("de")), QStringLiteral("/Help/MarvolectVyx-Qt.html"));
        QCOMPARE(helpPagePath(QStringLiteral("EN")), QStringLiteral("/Help/MarvolectVyx-Qt.html"));
        QCOMPARE(helpIndexPath(QStringLiteral("en")), QStringLiteral(":/Help/Stichwoerter-en.json"));
        QCOMPARE(helpIndexPath(QStringLiteral("fr")), QStringLiteral(":/Help/Stichwoerter.json"));
        QCOMPARE(programLanguages(), QStringList({QStringLiteral("de"), QStringLiteral("en")}));
    }
};

int main(int argc, char** argv)
{
    // Called before both branches, so the child and the test run share the same isolated
    // environment.
    marvolect::testing::isolateEnvironment();
    // Child mode uses only QCoreApplication, prints the language and returns before any test runs.
    if (argc == 2 && qstrcmp(argv[1], "--print-language") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream(stdout) << programLanguage() << Qt::endl;
        return 0;
    }
    QApplication app(argc, argv);
    TranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translation.moc"

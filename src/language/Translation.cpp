/*
 * Keeps the program language, either "de" or "en", in module state, plus an atomic flag that other
 * threads can read, and switches it by swapping the translators installed on the application.
 * German is the source language and needs no dictionary. English loads ":/i18n/en.json" into a
 * translator keyed by the German text alone. German additionally gets Qt's own catalogs.
 * setProgramLanguage stores the choice in the settings before applying it, and programLanguage
 * consults the settings or the system locale as long as no dictionary is installed and `current`
 * is German. The help page and keyword index paths are chosen by language code.
 */
#include "language/Translation.h"

#include "language/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <atomic>
#include <memory>
#include <vector>

namespace marvolect {

namespace {

const char* const kContext = "Marvolect";
// The stored value is always normalized to "de" or "en".
const char* const kLanguageKey = "Ansicht/Sprache";

// Translates by the German source text alone, so the code's tx() calls and
// the QML files' qsTr() calls share one dictionary whatever their context.
class DictionaryTranslator : public QTranslator
{
public:
    ~DictionaryTranslator() override = default;

    QString translate(const char* /*context*/, const char* sourceText,
                      const char* disambiguation, int /*n*/) const override
    {
        if (!sourceText)
            return {};
        const QString key = QString::fromUtf8(sourceText);
        // A text with a disambiguation is looked up as "source|disambiguation" first, for example
        // "Datei|Menü", and falls back to the bare source text.
        if (disambiguation && *disambiguation) {
            const QString value = dictionary.value(key + QLatin1Char('|') + QString::fromUtf8(disambiguation));
            if (!value.isEmpty())
                return value;
        }
        // An empty result lets QCoreApplication try the other translators and finally return the
        // source text unchanged.
        return dictionary.value(key);
    }

    // Answers from the dictionary, which the base class does not know about.
    bool isEmpty() const override { return dictionary.isEmpty(); }

    QHash<QString, QString> dictionary;
};

// "de" with no dictionary installed is how programLanguage tells that no other language has been
// applied yet.
QString current = QStringLiteral("de");
std::atomic<bool> currentEnglish = false; // `current`, for other threads
// Owns the dictionary translator while it is installed on the application; it is null for German
// and before any language is applied.
std::unique_ptr<DictionaryTranslator> installed;
// Qt's own texts in the program language, from the translations installed
// with Qt: qtbase has the file and colour dialogs' buttons and the key
// names, qtdeclarative the texts of the QML font and colour dialogs. None
// for English, Qt's source language.
const char* const kQtCatalogs[] = {"qtbase_", "qtdeclarative_"};
// Owns the installed Qt catalogs; each one is removed from the application before it is destroyed.
std::vector<std::unique_ptr<QTranslator>> qtInstalled;

void applyQtLanguage(const QString& lang)
{
    for (const auto& translator : qtInstalled)
        QCoreApplication::removeTranslator(translator.get());
    qtInstalled.clear();
    if (lang == QLatin1String("en"))
        return;
    for (const char* catalog : kQtCatalogs) {
        auto translator = std::make_unique<QTranslator>();
        // A catalog that fails to load or to install is dropped, and its translator is freed when
        // the loop iteration ends.
        if (translator->load(QLatin1String(catalog) + lang, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
            && QCoreApplication::installTranslator(translator.get()))
            qtInstalled.push_back(std::move(translator));
    }
}

QString normalized(const QString& code)
{
    // Any code other than exactly "en", including "fr" or an empty string, becomes "de".
    return code == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("de");
}

QSettings languageSettings()
{
    return programSettings(QSettings::NativeFormat);
}

// The dictionary is a resource of a few hundred kilobytes; anything far
// larger is not ours.
constexpr qint64 kDictionaryLimit = 16 * 1024 * 1024;

} // namespace

QString tx(const char* text)
{
    // An n of -1 requests no plural form.
    return QCoreApplication::translate(kContext, text, nullptr, -1);
}

QString tx(const char* text, const char* disambiguation)
{
    return QCoreApplication::translate(kContext, text, disambiguation, -1);
}

QStringList programLanguages()
{
    return {QStringLiteral("de"), QStringLiteral("en")};
}

QString programLanguage()
{
    if (!installed && current == QLatin1String("de")) {
        const QString stored = languageSettings().value(QLatin1String(kLanguageKey)).toString();
        if (!stored.isEmpty())
            return normalized(stored);
        // A German system locale gives "de"; any other locale gives "en".
        return QLocale::system().language() == QLocale::German ? QStringLiteral("de") : QStringLiteral("en");
    }
    return current;
}

bool englishProgramLanguage()
{
    return currentEnglish.load(std::memory_order_relaxed);
}

void setProgramLanguage(const QString& code)
{
    // The normalized choice is stored first, so programLanguage can answer from the settings on
    // the next start.
    languageSettings().setValue(QLatin1String(kLanguageKey), normalized(code));
    applyProgramLanguage(code);
}

void applyProgramLanguage(const QString& code)
{
    const QString lang = normalized(code);
    // The old dictionary is removed first, so switching back to German leaves no dictionary
    // installed.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // The language and the flag are updated before the early returns below, so English reads as
    // English even when its dictionary fails to load and tx() returns the German source texts.
    current = lang;
    currentEnglish.store(lang == QLatin1String("en"), std::memory_order_relaxed);
    applyQtLanguage(lang);
    if (lang == QLatin1String("de"))
        return;

    auto translator = std::make_unique<DictionaryTranslator>();
    QFile file(QStringLiteral(":/i18n/") + lang + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kDictionaryLimit)
        return;
    // Invalid JSON gives an empty object, which leaves the dictionary empty and ends the function
    // below.
    const QJsonObject object = QJsonDocument::fromJson(file.read(kDictionaryLimit)).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Values that are not strings, or that are empty, are skipped, so those texts fall back to
        // German.
        if (it.value().isString() && !it.value().toString().isEmpty())
            translator->dictionary.insert(it.key(), it.value().toString());
    }
    if (translator->dictionary.isEmpty())
        return;
    // The translator is kept only once it is installed; otherwise the unique_ptr frees it.
    if (QCoreApplication::installTranslator(translator.get()))
        installed = std::move(translator);
}

QString helpPagePath(const QString& code)
{
    // Returns a path without the ':' prefix, because startPage puts "qrc:" in front of it.
    return code == QLatin1String("en") ? QStringLiteral("/Help/MarvolectVyx-Qt-en.html")
                                       : QStringLiteral("/Help/MarvolectVyx-Qt.html");
}

QString helpIndexPath(const QString& code)
{
    // Returns a resource file path with the ':' prefix, ready to be opened directly as a file.
    return code == QLatin1String("en") ? QStringLiteral(":/Help/Stichwoerter-en.json")
                                       : QStringLiteral(":/Help/Stichwoerter.json");
}

} // namespace marvolect

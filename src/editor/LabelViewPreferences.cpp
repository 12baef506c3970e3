// Program-wide preferences the QML files read and write through any view:
// display panels, program preferences, last folders, column widths, the
// main window's geometry, the language, high contrast and the help. The
// view keeps none of them; every call goes to the settings store.

#include "editor/LabelView.h"

#include "editor/EditorSettings.h"
#include "editor/FileChooser.h"
#include "editor/ProgramPassword.h"
#include "editor/ProgramPreferences_p.h"
#include "language/ProgramHelp.h"
#include "language/Translation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include <array>

namespace marvolect {

namespace {

const QString kProgramPreferencesKey = QStringLiteral("program/preferences");

struct DisplayPanel
{
    const char* name;
    bool shown; // when nothing is stored
};
constexpr std::array<DisplayPanel, 6> kDisplayPanels{{{"rulers", true},
                                                      {"formatFrames", true},
                                                      {"standardToolbar", true},
                                                      {"objectToolbar", true},
                                                      {"properties", true},
                                                      {"objectList", false}}};

// Preference map keys that are plain switches.
constexpr std::array<const char*, 3> kLockNames{{"editingLocked", "savingLocked", "blockMissingFonts"}};

QString columnWidthKey(const QString& database)
{
    const QByteArray digest = QCryptographicHash::hash(database.toCaseFolded().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("columns/") + QString::fromLatin1(digest.toHex());
}

// Top-level values of the INI store may come back as text: read through
// toInt and toBool, never by type.
bool predecessorFlag(const QSettings& vcl, const char* name)
{
    return vcl.value(QLatin1String(name)).toInt() != 0;
}

} // namespace

QVariantMap storedProgramPreferences()
{
    return applicationSettings().value(kProgramPreferencesKey).toMap();
}

bool storeProgramPreferences(const QVariantMap& preferences)
{
    QSettings settings = applicationSettings();
    settings.setValue(kProgramPreferencesKey, preferences);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QVariantMap LabelView::displayPreferences() const
{
    const QSettings settings = applicationSettings();
    QVariantMap result;
    for (const DisplayPanel& panel : kDisplayPanels) {
        result.insert(QLatin1String(panel.name),
                      settings.value(QStringLiteral("display/") + QLatin1String(panel.name), panel.shown).toBool());
    }
    return result;
}

void LabelView::saveDisplayPreferences(const QVariantMap& values) const
{
    QSettings settings = applicationSettings();
    for (const DisplayPanel& panel : kDisplayPanels) {
        const auto it = values.constFind(QLatin1String(panel.name));
        if (it != values.constEnd())
            settings.setValue(QStringLiteral("display/") + QLatin1String(panel.name), it->toBool());
    }
}

QVariantMap LabelView::programPreferences() const
{
    const QVariantMap stored = storedProgramPreferences();
    QVariantMap result;
    for (const char* name : kLockNames)
        result.insert(QLatin1String(name), stored.value(QLatin1String(name)).toBool());
    result.insert(QStringLiteral("startupEnabled"), stored.value(QStringLiteral("startupEnabled")).toBool());
    result.insert(QStringLiteral("startupFile"), stored.value(QStringLiteral("startupFile")).toUrl());

    // A value the predecessor holds wins, so users moving over keep its locks
    // and start-up label.
    if (const std::unique_ptr<QSettings> vcl = vclSettings()) {
        if (vcl->contains(QStringLiteral("ObjektStatisch")))
            result.insert(QStringLiteral("editingLocked"), predecessorFlag(*vcl, "ObjektStatisch"));
        if (vcl->contains(QStringLiteral("DatenSpeichern")))
            result.insert(QStringLiteral("savingLocked"), predecessorFlag(*vcl, "DatenSpeichern"));
        if (vcl->contains(QStringLiteral("AutoOpen"))) {
            const QString name = vcl->value(QStringLiteral("AutoOpenName")).toString();
            result.insert(QStringLiteral("startupEnabled"), predecessorFlag(*vcl, "AutoOpen") && !name.isEmpty());
            result.insert(QStringLiteral("startupFile"),
                          name.isEmpty() ? QUrl() : QUrl::fromLocalFile(QDir::fromNativeSeparators(name)));
        }
    }
    result.insert(QStringLiteral("passwordSet"), !storedPasswordEntry().isEmpty());
    return result;
}

bool LabelView::saveProgramPreferences(const QVariantMap& values, const QString& password, bool changePassword,
                                       const QString& newPassword)
{
    // Program preferences are saved only under a settings password; the
    // first one may be set in the same call.
    const QString entry = storedPasswordEntry();
    if (entry.isEmpty() && !changePassword) {
        setStatus(tx("Bitte zuerst ein Passwort für die Einstellungen festlegen."), true);
        return false;
    }
    if (!entry.isEmpty() && !passwordMatchesWhileBusy(entry, password)) {
        setStatus(tx("Das Passwort für die Programmeinstellungen ist ungültig."), true);
        return false;
    }
    if (changePassword && newPassword.size() < kPasswordMinLength) {
        setStatus(tx("Das Passwort muss mindestens 4 Zeichen haben."), true);
        return false;
    }
    if (newPassword.size() > kPasswordMaxLength) {
        setStatus(tx("Das Passwort ist zu lang."), true);
        return false;
    }
    const QUrl url = values.value(QStringLiteral("startupFile")).toUrl();
    const bool enabled = values.value(QStringLiteral("startupEnabled")).toBool();
    // The file need not exist yet.
    if (enabled
        && !(url.isLocalFile()
             && QFileInfo(url.toLocalFile()).suffix().compare(QLatin1String("etk"), Qt::CaseInsensitive) == 0)) {
        setStatus(tx("Bitte ein lokales Etikett für den Programmstart auswählen."), true);
        return false;
    }

    QVariantMap preferences = storedProgramPreferences();
    preferences.insert(QStringLiteral("startupEnabled"), enabled);
    preferences.insert(QStringLiteral("startupFile"), url);
    for (const char* name : kLockNames)
        preferences.insert(QLatin1String(name), values.value(QLatin1String(name)).toBool());
    if (!storeProgramPreferences(preferences)) {
        setStatus(tx("Die Programmeinstellungen konnten nicht gespeichert werden."), true);
        return false;
    }

    // Kept in step for the predecessor; its store's errors are not ours to report.
    if (const std::unique_ptr<QSettings> vcl = vclSettings()) {
        vcl->setValue(QStringLiteral("ObjektStatisch"), preferences.value(QStringLiteral("editingLocked")).toBool() ? 1 : 0);
        vcl->setValue(QStringLiteral("DatenSpeichern"), preferences.value(QStringLiteral("savingLocked")).toBool() ? 1 : 0);
        vcl->setValue(QStringLiteral("AutoOpen"), enabled ? 1 : 0);
        vcl->setValue(QStringLiteral("AutoOpenName"),
                      url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : QString());
        vcl->sync();
    }

    // The preferences stay saved even when the password change fails.
    if (!changePassword) {
        // A failed apply before this one must not stay in the status bar.
        if (m_error)
            setStatus(QString(), false);
        return true;
    }
    return setProgramPassword(password, newPassword, newPassword);
}

QUrl LabelView::lastFolder(const QString& purpose) const
{
    return lastUsedFolder(purpose);
}

void LabelView::rememberFolder(const QString& purpose, const QUrl& fileOrFolder) const
{
    rememberUsedFolder(purpose, fileOrFolder);
}

QVariantMap LabelView::columnWidths(const QString& database) const
{
    return applicationSettings().value(columnWidthKey(database)).toMap();
}

void LabelView::saveColumnWidths(const QString& database, const QVariantMap& widths) const
{
    applicationSettings().setValue(columnWidthKey(database), widths);
}

QVariantMap LabelView::windowGeometry() const
{
    return applicationSettings().value(QStringLiteral("window/main")).toMap();
}

void LabelView::saveWindowGeometry(const QVariantMap& geometry) const
{
    applicationSettings().setValue(QStringLiteral("window/main"), geometry);
}

QString LabelView::language() const
{
    return programLanguage();
}

void LabelView::setLanguage(const QString& language)
{
    if (language == programLanguage())
        return;
    setProgramLanguage(language);
    if (QQmlEngine* engine = qmlEngine(this))
        engine->retranslate();
}

void LabelView::retranslate()
{
    // Messages are written in the language of their moment.
    setStatus(QString(), false);
    emit documentChanged();
    emit historyChanged();
}

bool LabelView::highContrast() const
{
    // The desktops here offer no system-wide high-contrast switch to ask.
    return qEnvironmentVariable("MARVOLECT_HIGH_CONTRAST") == QLatin1String("1");
}

QString LabelView::openProgramHelp(const QString& topic) const
{
    QWindow* parent = window();
    if (!parent)
        parent = QGuiApplication::focusWindow();
    return showProgramHelp(parent, topic);
}

} // namespace marvolect

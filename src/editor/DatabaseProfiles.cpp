// Connection profiles: named connections in the settings entry
// "database/profiles", their passwords only in protected form. No map given
// to QML carries a password: a saved one is used only for the very
// connection it was saved with, opened right before connecting.

#include "editor/LabelView.h"

#include "editor/DatabaseOptions.h"
#include "editor/EditorSettings.h"
#include "editor/SecretBox.h"
#include "language/Translation.h"
#include "values/LabelDatabase.h"

#include <QDir>
#include <QFileInfo>

namespace marvolect {

namespace {

const QString kProfilesKey = QStringLiteral("database/profiles");
const QString kProtected = QStringLiteral("passwordProtected");

// An absent entry yields an empty map, so every lookup below sees no profile.
QVariantMap storedDatabaseProfiles()
{
    return applicationSettings().value(kProfilesKey).toMap();
}

// `sync` writes at once so that `status` reports this write; any error makes the save or delete
// fail.
bool writeProfiles(const QVariantMap& profiles)
{
    QSettings settings = applicationSettings();
    settings.setValue(kProfilesKey, profiles);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// A stored value of the expected type, else the default: the entry comes
// from a file anyone may have edited.
QVariant typed(const QVariantMap& map, const QString& key, const QVariant& fallback)
{
    const QVariant value = map.value(key);
    if (!value.isValid())
        return fallback;
    // A number must convert fully: a stored "8080" becomes 8080, while "80a" falls back to the
    // default.
    if (fallback.typeId() == QMetaType::Int) {
        bool ok = false;
        const int number = value.toInt(&ok);
        return ok ? QVariant(number) : fallback;
    }
    if (fallback.typeId() == QMetaType::Bool)
        return value.canConvert<bool>() ? QVariant(value.toBool()) : fallback;
    // The fallback's type decides the branch; every other key is read as text.
    return value.canConvert<QString>() ? QVariant(value.toString()) : fallback;
}

// The 13 keys of a saved profile, each read as its type.
QVariantMap normalised(const QVariantMap& stored)
{
    // The map starts from a copy, so keys outside the list, such as a stray "password", survive;
    // `databaseProfiles` removes that one.
    QVariantMap map = stored;
    // Timeouts and SQLite flags fall back to a default-constructed `EtkDatabaseSettings`.
    const EtkDatabaseSettings d;
    const std::pair<const char*, QVariant> keys[] = {
        {"fileName", QString()},      {"passwordProtected", QString()}, {"driver", QStringLiteral("SQLite")},
        {"query", QString()},         {"server", QString()},            {"port", 0},
        {"user", QString()},          {"charset", QString()},           {"loginTimeout", d.loginTimeout},
        {"sqliteReadOnly", d.sqliteReadOnly}, {"sqliteWal", d.sqliteWal}, {"busyTimeout", d.busyTimeout},
        {"foreignKeys", d.foreignKeys}};
    for (const auto& [key, fallback] : keys)
        map.insert(QLatin1String(key), typed(stored, QLatin1String(key), fallback));
    return map;
}

// Whether a profile names the connection of `settings`: a changed server,
// port, user, database or kind never receives the saved password.
bool sameConnection(const QVariantMap& profile, const EtkDatabaseSettings& settings)
{
    // Charset, query and timeouts are not compared, so changing only those keeps the saved
    // password usable.
    return canonicalDatabaseDriver(profile.value("driver").toString()) == canonicalDatabaseDriver(settings.driver)
        && profile.value("fileName").toString() == settings.fileName
        && profile.value("server").toString() == settings.server && profile.value("port").toInt() == settings.port
        && profile.value("user").toString() == settings.user;
}

} // namespace

bool applyProfilePassword(EtkDatabaseSettings& settings, const QVariantMap& options)
{
    const QString name = options.value(QStringLiteral("profile")).toString().trimmed();
    // A typed password always takes precedence, and SQLite never gets one, matching
    // `applyDatabaseOptions`.
    if (name.isEmpty() || !settings.password.isEmpty() || isSqliteDatabaseDriver(settings.driver))
        return false;
    const QVariantMap profile = normalised(storedDatabaseProfiles().value(name).toMap());
    const QString sealed = profile.value(kProtected).toString();
    // Empty sealed text means no password was saved.
    if (sealed.isEmpty() || !sameConnection(profile, settings))
        return false;
    QString password;
    // When unsealing fails, `settings` stays untouched.
    if (!unprotectSecret(sealed, password))
        return false;
    settings.password = password;
    return true;
}

QVariantMap LabelView::databaseProfiles() const
{
    const QVariantMap stored = storedDatabaseProfiles();
    QVariantMap result;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        QVariantMap profile = normalised(it.value().toMap());
        // `take` strips the sealed text from the map handed out. Only the flags `passwordSaved`
        // and, on an unsealing failure, `passwordUnreadable` remain.
        const QString sealed = profile.take(kProtected).toString();
        profile.remove(QStringLiteral("password"));
        profile.insert(QStringLiteral("passwordSaved"), !sealed.isEmpty());
        if (!sealed.isEmpty()) {
            QString password;
            if (!unprotectSecret(sealed, password))
                profile.insert(QStringLiteral("passwordUnreadable"), true);
            // The trial unseal only tests whether the password is readable; the plain text is
            // overwritten before the string is dropped.
            password.fill(QChar(0));
        }
        result.insert(it.key(), profile);
    }
    return result;
}

bool LabelView::saveDatabaseProfile(const QString& name, const QVariantMap& profile)
{
    const QString key = name.trimmed();
    QString file = profile.value(QStringLiteral("fileName")).toString().trimmed();
    if (key.isEmpty() || file.isEmpty()) {
        setStatus(tx("Bitte einen Profilnamen und eine Datenbank angeben."), true);
        return false;
    }
    EtkDatabaseSettings settings;
    QString error;
    // Options are validated against default settings, so any field the map omits is stored as its
    // default, not as the current connection's value.
    if (!applyDatabaseOptions(settings, profile, error)) {
        setStatus(error, true);
        return false;
    }
    // A relative SQLite path is resolved against the label file's folder when the label has a
    // source. For a label at /labels/a.etk, "data.db" is stored as /labels/data.db; a file: URL is
    // kept as written.
    if (isSqliteDatabaseDriver(settings.driver) && QDir::isRelativePath(file) && !m_sourceUrl.isEmpty()
        && !file.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        file = QFileInfo(labelFilePath()).absoluteDir().absoluteFilePath(file);
    // `fileName` must be set before the comparison below, which also matches the old profile by
    // database.
    settings.fileName = file;

    QVariantMap profiles = storedDatabaseProfiles();
    QString sealed;
    bool unprotected = false;
    const QString password = profile.value(QStringLiteral("password")).toString();
    if (!password.isEmpty()) {
        QString ignored;
        // If `protectSecret` fails, `sealed` stays empty: the profile is still written without a
        // password, and the status says so.
        unprotected = !protectSecret(password, sealed, ignored);
    } else {
        // Saved again for the same connection without a typed password.
        const QVariantMap old = normalised(profiles.value(key).toMap());
        // Renaming the profile, or changing its connection, without typing a password drops the
        // saved one.
        if (profiles.contains(key) && sameConnection(old, settings))
            sealed = old.value(kProtected).toString();
    }
    // Each save rewrites the whole entry with the 13 keys that `normalised` reads. The query is
    // stored as given, and a SQLite profile gets a login timeout of 5, since
    // `applyDatabaseOptions` reads none for it.
    profiles.insert(key, QVariantMap{{QStringLiteral("fileName"), file},
                                     {kProtected, sealed},
                                     {QStringLiteral("driver"), settings.driver},
                                     {QStringLiteral("query"), profile.value(QStringLiteral("query")).toString()},
                                     {QStringLiteral("server"), settings.server},
                                     {QStringLiteral("port"), settings.port},
                                     {QStringLiteral("user"), settings.user},
                                     {QStringLiteral("charset"), settings.charset},
                                     {QStringLiteral("loginTimeout"), isSqliteDatabaseDriver(settings.driver) ? 5 : settings.loginTimeout},
                                     {QStringLiteral("sqliteReadOnly"), settings.sqliteReadOnly},
                                     {QStringLiteral("sqliteWal"), settings.sqliteWal},
                                     {QStringLiteral("busyTimeout"), settings.busyTimeout},
                                     {QStringLiteral("foreignKeys"), settings.foreignKeys}});
    if (!writeProfiles(profiles)) {
        setStatus(tx("Das Verbindungsprofil konnte nicht gespeichert werden."), true);
        return false;
    }
    QString saved = tx("Verbindungsprofil gespeichert.");
    if (unprotected)
        saved += QLatin1Char('\n')
            + tx("Das Passwort konnte nicht geschützt werden; das Profil wurde ohne Passwort gespeichert.");
    setStatus(saved, false);
    return true;
}

bool LabelView::deleteDatabaseProfile(const QString& name)
{
    QVariantMap profiles = storedDatabaseProfiles();
    // An unknown name returns false with no status message and no write.
    if (!profiles.remove(name.trimmed()))
        return false;
    if (!writeProfiles(profiles)) {
        setStatus(tx("Das Verbindungsprofil konnte nicht gelöscht werden."), true);
        return false;
    }
    setStatus(tx("Verbindungsprofil gelöscht."), false);
    return true;
}

} // namespace marvolect

/*
 * Test fixtures for the predecessor's settings and for password entries. PredecessorSettings
 * points the predecessor-settings provider at an INI file, in its own temporary folder unless a
 * path is given, and removes the provider when it is destroyed. Each accessor opens a fresh
 * QSettings on that path. pbkdf2Entry builds an entry string, storePasswordEntry writes it into
 * the "program/preferences" map, and storeBytes reads the stored files back as raw bytes.
 */
#pragma once
// The predecessor's settings as an INI file of the test, and password
// entries made without the code under test.

#include "testmain.h"

#include "editor/EditorSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QPasswordDigestor>
#include <QTemporaryDir>

#include <memory>

namespace marvolect::testing {

// Installed for the lifetime of the object; the default (none) afterwards.
class PredecessorSettings
{
public:
    // m_dir is declared before m_path, so it already exists when its filePath is taken here.
    explicit PredecessorSettings(const QString& path = {})
        : m_path(path.isEmpty() ? m_dir.filePath(QStringLiteral("predecessor.ini")) : path)
    {
        // Captures the path by value, so each provider call makes a new QSettings on the file
        // without touching this object.
        const QString file = m_path;
        setPredecessorSettingsProvider([file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
    }
    ~PredecessorSettings() { setPredecessorSettingsProvider({}); }
    // A copy's destructor would remove the provider while the original still expects it to be
    // installed.
    PredecessorSettings(const PredecessorSettings&) = delete;
    PredecessorSettings& operator=(const PredecessorSettings&) = delete;

    void set(const QString& key, const QVariant& value)
    {
        // QSettings writes pending changes when destroyed, so later value() and contains() calls
        // see them.
        QSettings settings(m_path, QSettings::IniFormat);
        settings.setValue(key, value);
    }
    QVariant value(const QString& key) const { return QSettings(m_path, QSettings::IniFormat).value(key); }
    bool contains(const QString& key) const { return QSettings(m_path, QSettings::IniFormat).contains(key); }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// A PBKDF2-HMAC-SHA-256 entry derived here, cheap with a low count.
inline QString pbkdf2Entry(const QString& password, int iterations = 1000, int keyBytes = 32,
                           const QByteArray& salt = QByteArray("Salz und Pfeffer"))
{
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              iterations, quint64(keyBytes));
    // With the defaults this gives "pbkdf2-sha256$1000$" plus 32 hex digits of salt and 64 of key,
    // joined by "$".
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(QString::number(iterations), QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

inline void storePasswordEntry(const QString& entry)
{
    QSettings settings = applicationSettings();
    // Read, modify, write the whole map so other preferences stay as they were.
    QVariantMap preferences = settings.value(QStringLiteral("program/preferences")).toMap();
    preferences.insert(QStringLiteral("passwordEntry"), entry);
    settings.setValue(QStringLiteral("program/preferences"), preferences);
}

inline QVariantMap storedPreferences()
{
    return applicationSettings().value(QStringLiteral("program/preferences")).toMap();
}

// The settings file and any predecessor file as raw bytes.
inline QByteArray storeBytes(const QString& extraFile = {})
{
    // Writes pending changes to disk so the file read below is current.
    applicationSettings().sync();
    QByteArray bytes;
    for (const QString& path : {applicationSettings().fileName(), extraFile}) {
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

} // namespace marvolect::testing

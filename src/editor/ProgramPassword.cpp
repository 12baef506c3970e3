// The program-settings password: where the entry in force is found, how a
// typed password is tested against it and how a new one is set.

#include "editor/ProgramPassword.h"

#include "editor/BusyWork.h"
#include "editor/EditorSettings.h"
#include "editor/LabelView.h"
#include "editor/ProgramPreferences_p.h"
#include "language/Translation.h"

#include <QByteArrayView>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <limits>
#include <optional>

namespace marvolect {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kWrittenIterations = 200000;
constexpr int kOlderPairIterations = 150000;
// Entries other tools wrote may use far more iterations than the program
// writes; the window checks them on a worker thread (passwordMatchesWhileBusy),
// so even the largest count accepted leaves it answering.
constexpr qint64 kMinIterations = 1000;
constexpr qint64 kMaxIterations = 10'000'000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// Deriving takes key length × iterations: an entry planted with a long key
// would freeze the window for hours. The program writes 32 bytes; 64 is the
// longest key of the published PBKDF2-HMAC-SHA-256 test vectors.
constexpr qsizetype kMaxKeyBytes = 64;

// The predecessor's own form is tested in memory behind this marker. The
// control character keeps it from ever beginning a stored PBKDF2 entry.
const QString kPredecessorMarker = QStringLiteral("\x01" "vcl-shifted:");

const QString kEntryKey = QStringLiteral("passwordEntry");
const QString kOlderHashKey = QStringLiteral("passwordHash");
const QString kOlderSaltKey = QStringLiteral("passwordSalt");

// Equal when every byte pair is; takes as long whatever the first difference.
bool constantTimeEqual(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QByteArrayView utf16Bytes(const QString& text)
{
    return QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

bool predecessorMatches(QStringView scrambled, const QString& password)
{
    QString plain(scrambled.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < scrambled.size(); ++i)
        plain[i] = QChar(char16_t((unsigned(scrambled[i].unicode()) - kPredecessorShift) & 0xFFu));
    return constantTimeEqual(utf16Bytes(plain), utf16Bytes(password));
}

// Hexadecimal digits in pairs, nothing else (QByteArray::fromHex skips junk).
std::optional<QByteArray> strictHex(const QString& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<int> iterationCount(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 count = text.toLongLong(&ok);
    if (!ok || count < kMinIterations || count > kMaxIterations)
        return std::nullopt;
    return int(count);
}

// PBKDF2-HMAC-SHA-256 of the password's UTF-8; empty when libcrypto fails.
// QPasswordDigestor computes the same key but sets up a whole HMAC for every
// iteration: a second per check where libcrypto takes a small fraction.
QByteArray deriveKey(const QString& password, QByteArrayView salt, int iterations, qsizetype keyBytes)
{
    const QByteArray utf8 = password.toUtf8();
    constexpr qsizetype kIntMax = std::numeric_limits<int>::max();
    if (iterations < 1 || keyBytes < 1 || keyBytes > kIntMax || utf8.size() > kIntMax || salt.size() > kIntMax)
        return {};
    QByteArray key(keyBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                          int(salt.size()), iterations, EVP_sha256(), int(keyBytes),
                          reinterpret_cast<unsigned char*>(key.data())) != 1) {
        // The error queue is the thread's own; leave nothing for its next user.
        ERR_clear_error();
        return {};
    }
    return key;
}

QString upperHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

} // namespace

QString storedPasswordEntry()
{
    if (const std::unique_ptr<QSettings> vcl = vclSettings()) {
        const QString hash = vcl->value(QStringLiteral("PasswortHash")).toString();
        if (!hash.isEmpty())
            return hash;
        const QString own = vcl->value(QStringLiteral("Passwort")).toString();
        if (!own.isEmpty())
            return kPredecessorMarker + own;
    }
    const QVariantMap preferences = storedProgramPreferences();
    const QString entry = preferences.value(kEntryKey).toString();
    if (!entry.isEmpty())
        return entry;
    const QByteArray hash = preferences.value(kOlderHashKey).toByteArray();
    if (hash.isEmpty())
        return {};
    const QByteArray salt = preferences.value(kOlderSaltKey).toByteArray();
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme, QString::number(kOlderPairIterations), QString::fromLatin1(salt.toHex()),
             QString::fromLatin1(hash.toHex()));
}

bool passwordMatches(const QString& entry, const QString& password)
{
    if (entry.isEmpty() || password.isEmpty() || password.size() > kPasswordMaxLength)
        return false;
    if (entry.startsWith(kPredecessorMarker))
        return predecessorMatches(QStringView(entry).mid(kPredecessorMarker.size()), password);

    const QStringList fields = entry.split(QLatin1Char('$'));
    if (fields.size() != 4 || fields[0] != kScheme)
        return false;
    const std::optional<int> iterations = iterationCount(fields[1]);
    const std::optional<QByteArray> salt = strictHex(fields[2]);
    const std::optional<QByteArray> key = strictHex(fields[3]);
    if (!iterations || !salt || !key || key->isEmpty() || key->size() > kMaxKeyBytes)
        return false;
    // A failed derivation is empty and so never equals the non-empty key.
    const QByteArray derived = deriveKey(password, *salt, *iterations, key->size());
    return constantTimeEqual(derived, *key);
}

bool passwordMatchesWhileBusy(const QString& entry, const QString& password)
{
    bool matches = false;
    runWhileBusy(kBusyWorkBytes, [&] { matches = passwordMatches(entry, password); });
    return matches;
}

QString newPasswordEntry(const QString& password)
{
    std::array<quint32, kSaltBytes / sizeof(quint32)> words;
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
    const QByteArray key = deriveKey(password, salt, kWrittenIterations, kKeyBytes);
    if (key.size() != kKeyBytes)
        return {};
    return QStringLiteral("%1$%2$%3$%4").arg(kScheme, QString::number(kWrittenIterations), upperHex(salt), upperHex(key));
}

// ---- LabelView ----

bool LabelView::authenticateProgramSettings(const QString& password) const
{
    return passwordMatchesWhileBusy(storedPasswordEntry(), password);
}

bool LabelView::setProgramPassword(const QString& currentPassword, const QString& newPassword,
                                   const QString& repeated)
{
    // With no entry yet the first password is set freely.
    const QString entry = storedPasswordEntry();
    if (!entry.isEmpty() && !passwordMatchesWhileBusy(entry, currentPassword)) {
        setStatus(tx("Das Passwort ist nicht richtig."), true);
        return false;
    }
    if (repeated != newPassword) {
        setStatus(tx("Die beiden Eingaben stimmen nicht überein."), true);
        return false;
    }
    if (newPassword.size() < kPasswordMinLength) {
        setStatus(tx("Das Passwort muss mindestens 4 Zeichen haben."), true);
        return false;
    }
    if (newPassword.size() > kPasswordMaxLength) {
        setStatus(tx("Das Passwort ist zu lang."), true);
        return false;
    }
    QString fresh;
    runWhileBusy(kBusyWorkBytes, [&] { fresh = newPasswordEntry(newPassword); });
    if (fresh.isEmpty()) {
        setStatus(tx("Das Passwort konnte nicht gespeichert werden."), true);
        return false;
    }

    QVariantMap preferences = storedProgramPreferences();
    preferences.remove(kOlderHashKey);
    preferences.remove(kOlderSaltKey);
    preferences.insert(kEntryKey, fresh);
    const bool stored = storeProgramPreferences(preferences);

    // Both programs' places agree afterwards; the predecessor's own form is
    // never written, only dropped.
    if (const std::unique_ptr<QSettings> vcl = vclSettings()) {
        vcl->setValue(QStringLiteral("PasswortHash"), fresh);
        vcl->remove(QStringLiteral("Passwort"));
        vcl->sync();
        if (vcl->status() != QSettings::NoError) {
            setStatus(tx("Das Passwort konnte nicht gespeichert werden."), true);
            return false;
        }
    }
    if (!stored) {
        setStatus(tx("Das Passwort konnte nicht gespeichert werden."), true);
        return false;
    }
    setStatus(tx("Das Passwort wurde gespeichert."), false);
    return true;
}

} // namespace marvolect

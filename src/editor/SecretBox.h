#pragma once
// Passwords kept in the settings only in protected form: sealed with a
// random key of this user (a 0600 file beside the settings), so the text
// opens only for the same user on the same machine. There is no clear-text
// fallback. Internal to the editor.

#include <QByteArray>
#include <QString>

#include <functional>

namespace marvolect {

// The protected text (Base64) of a secret; false with the reason when it
// cannot be protected. The key is made on first use.
bool protectSecret(const QString& secret, QString& protectedText, QString& error);
// The secret of a protected text; false when it cannot be opened here.
bool unprotectSecret(const QString& protectedText, QString& secret);

// The protector behind both calls; tests install one that fails. An empty
// function restores the real one.
struct SecretProtector
{
    std::function<bool(const QByteArray& plain, QByteArray& sealed, QString& error)> protect;
    std::function<bool(const QByteArray& sealed, QByteArray& plain)> unprotect;
};
void setSecretProtector(SecretProtector protector);

// The key file: "database-key" beside the settings file.
QString secretKeyPath();

} // namespace marvolect

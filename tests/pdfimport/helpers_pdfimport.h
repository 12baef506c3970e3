#pragma once
// Files for the PDF import tests: written into a folder of the test's making.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace marvolect::testing {

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// `plain` encrypted by qpdf (AES-256) with the given passwords, or empty.
inline QByteArray qpdfEncrypted(const QByteArray& plain, const QString& user, const QString& owner)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("plain.pdf"));
    const QString out = dir.filePath(QStringLiteral("locked.pdf"));
    if (!writeBytes(in, plain))
        return {};
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("--user-password=") + user,
                                        QStringLiteral("--owner-password=") + owner, QStringLiteral("--bits=256"),
                                        QStringLiteral("--"), in, out});
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        return {};
    QFile result(out);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

} // namespace marvolect::testing

#pragma once
// Small helpers for the CSV and SQLite label database tests: writing files,
// hashing them, and reading a SQLite file through a connection of its own.

#include "test_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

namespace marvolect::testing {

inline QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Runs one statement on its own connection and returns every row, each
// value as text with SQL NULL shown as "<null>". Failures come back as a
// single row "<error: …>".
inline QList<QStringList> sqliteRows(const QString& path, const QString& sql)
{
    QList<QStringList> rows;
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            rows.append({QStringLiteral("<error: %1>").arg(db.lastError().text())});
        } else {
            QSqlQuery query(db);
            if (!query.exec(sql)) {
                rows.append({QStringLiteral("<error: %1>").arg(query.lastError().text())});
            } else {
                while (query.next()) {
                    QStringList row;
                    for (int i = 0; i < query.record().count(); ++i) {
                        const QVariant v = query.value(i);
                        row.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
                    }
                    rows.append(row);
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Runs statements on a writable connection of its own (test setup only).
inline bool sqliteExec(const QString& path, const QStringList& statements)
{
    bool ok = true;
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            if (ok && !query.exec(sql)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace marvolect::testing

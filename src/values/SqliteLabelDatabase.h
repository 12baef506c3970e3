#pragma once
// Program-managed SQLite label databases: creating a file with its CSV
// bookkeeping table, importing CSV files as tables, reloading those tables
// from their CSV files, dropping tables and running one free statement.
// Every change runs in one transaction and leaves the file as it was on
// failure.

#include "document/EtkDocument.h"

#include <QString>
#include <QStringList>

namespace marvolect {

bool createSqliteDatabase(const QString& path, QString& error);
bool importSqliteCsv(const QString& sqlitePath, const QString& csvPath, const QString& table,
                     const QStringList& columns, qint64& rows, QString& error);
// Refills every CSV-fed table of the label's SQLite file from its CSV file.
bool reloadSqliteCsv(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                     qint64& rows, QString& error);
bool dropSqliteTable(const QString& sqlitePath, const QString& table, QString& error);
bool runSqliteMaintenance(const QString& sqlitePath, const QString& sql, QString& error);

} // namespace marvolect

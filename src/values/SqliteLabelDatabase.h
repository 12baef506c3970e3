#pragma once
// Program-managed SQLite label databases: creating a file with its CSV
// bookkeeping table, importing CSV files as tables, reloading those tables
// from their CSV files, dropping tables and running one free statement.
// Every change runs in one transaction and leaves the file as it was on
// failure.

#include "document/EtkDocument.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace marvolect {

bool createSqliteDatabase(const QString& path, QString& error);
// The table in which the program notes which CSV file feeds which table
// (any letter case): no data of a label.
bool isCsvBookkeepingTable(const QString& name);
bool importSqliteCsv(const QString& sqlitePath, const QString& csvPath, const QString& table,
                     const QStringList& columns, qint64& rows, QString& error);
// Refills every CSV-fed table of the label's SQLite file from its CSV file.
bool reloadSqliteCsv(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                     qint64& rows, QString& error);
bool dropSqliteTable(const QString& sqlitePath, const QString& table, QString& error);
// Runs a script of one or more statements, split by SQLite itself, in one
// transaction; a failing statement is named by its number and nothing of
// the script stays. `statements` receives the number of statements run.
// `cancel` is asked on the script's thread between statements and within
// long ones; once it says yes the script ends unfinished, changes nothing,
// and `error` says so.
bool runSqliteMaintenance(const QString& sqlitePath, const QString& sql, QString& error,
                          int* statements = nullptr, const std::function<bool()>& cancel = {});

// The cells of one table for the database editor, in row-id order, at most
// `maxRows` rows (NULL as empty text), with each row's id. A table without a
// usable row id (a view, a WITHOUT ROWID table, one whose columns hide
// rowid, oid and _rowid_) is read in its natural order and not editable.
struct SqliteTableCells
{
    QStringList columns;
    QList<QStringList> rows;
    QList<qint64> rowIds; // empty when not editable
    bool editable = false;
};
bool readSqliteTableCells(const QString& sqlitePath, const QString& table, int maxRows, SqliteTableCells& cells,
                          QString& error);
// Sets one cell of the row with the given id, with bound values; refuses an
// unknown column and changes nothing unless exactly one row matched.
bool updateSqliteCell(const QString& sqlitePath, const QString& table, qint64 rowId, const QString& column,
                      const QString& value, QString& error);

} // namespace marvolect

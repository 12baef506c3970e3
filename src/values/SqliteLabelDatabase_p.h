#pragma once
// Module-internal: the steps of a CSV import, for the import itself and
// its tests.

#include "values/DatabaseTextFile_p.h"
#include "values/SqliteLabelDatabase.h"

class QSqlDatabase;

namespace marvolect {

// Whether a name may become a table of an import.
bool validImportTable(const QString& name);
bool insertCsvRows(const QSqlDatabase& database, const CsvTable& csv, const QString& table,
                   const QStringList& columns, QString& error);
// Whether inserts may call the SQLite library directly (default) or must go
// through QSqlQuery, the path of Qt builds whose driver hides SQLite.
void useDirectSqliteInsert(bool enabled);

// The table's columns and the first of rowid, oid and _rowid_ that none of
// them hides; an empty alias for a table without a usable row id (a view,
// a WITHOUT ROWID table). Fails for a table that is not there.
bool sqliteRowIdAlias(const QSqlDatabase& database, const QString& table, QStringList& columns, QString& alias,
                      QString& error);

} // namespace marvolect

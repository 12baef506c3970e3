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

} // namespace marvolect

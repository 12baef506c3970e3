#pragma once
// SQLite label databases made the way users make them (a new file and a CSV
// import), and labels whose texts show database fields.

#include "../values/csv_fixtures.h"
#include "editor_fixtures.h"

#include "values/DatabaseTextFile.h"
#include "values/SqliteLabelDatabase.h"

#include <QTemporaryDir>

namespace marvolect::testing {

// A new SQLite file in `folder` with `table` imported from the CSV text
// (";"-separated, header first); every CSV column is imported. Empty on failure.
inline QString sqliteFromCsv(const QTemporaryDir& folder, const QString& name, const QString& table,
                             const QByteArray& csv)
{
    const QString database = folder.filePath(name);
    const QString csvFile = folder.filePath(name + QStringLiteral(".csv"));
    QString error;
    QStringList columns;
    qint64 rows = 0;
    QFile::remove(database);
    if (!writeBytes(csvFile, csv) || !csvFieldNames(csvFile, columns, error)
        || !createSqliteDatabase(database, error) || !importSqliteCsv(database, csvFile, table, columns, rows, error)) {
        qWarning("SQLite fixture %s: %s", qPrintable(name), qPrintable(error));
        return {};
    }
    return database;
}

// CSV text of `count` rows "Nr;Name": 1;Name 1 ... count;Name count.
inline QByteArray numberedCsv(int count)
{
    QByteArray csv = "Nr;Name\n";
    for (int i = 1; i <= count; ++i)
        csv += QByteArray::number(i) + ";Name " + QByteArray::number(i) + '\n';
    return csv;
}

// Runs one changing statement on a label database, as another program would.
inline bool changeDatabase(const QString& database, const QString& sql)
{
    QString error;
    if (runSqliteMaintenance(database, sql, error))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(error));
    return false;
}

// A text showing a database field.
inline EtkObject fieldText(const QString& field, const QString& stored, double y)
{
    EtkObject object = text(stored, 5, y, 60, 8, 0);
    object.dataMode = 3;
    object.databaseField = field;
    return object;
}

} // namespace marvolect::testing

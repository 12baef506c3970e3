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

// A label whose one text shows the field "Name" (its own value `stored`),
// reading its records from the SQLite file with `query`.
inline EtkDocument sqliteLabel(const QString& database, const QString& query,
                               const QString& stored = QStringLiteral("eigen"))
{
    EtkDocument document = withObjects({numbered(fieldText(QStringLiteral("Name"), stored, 5), 1)});
    document.database.active = true;
    document.database.driver = QStringLiteral("SQLite");
    document.database.fileName = database;
    document.database.query = query;
    return document;
}

// A view on a label whose one text shows "Name", connected to the database
// through the view as the database dialog connects it.
inline std::unique_ptr<LabelView> connectedView(const QString& database, const QString& query,
                                                const QString& stored = QStringLiteral("eigen"))
{
    auto view = viewWith(withObjects({numbered(fieldText(QStringLiteral("Name"), stored, 5), 1)}));
    if (!view->configureDatabase(database, query, true))
        qWarning("configure: %s", qPrintable(view->status()));
    return view;
}

// A new SQLite file at `path` holding the statements' tables; false on failure.
inline bool sqliteWith(const QString& path, const QStringList& statements)
{
    QString error;
    if (createSqliteDatabase(path, error) && sqliteExec(path, statements))
        return true;
    qWarning("database %s: %s", qPrintable(path), qPrintable(error));
    return false;
}

// Record numbers as QML hands them over.
inline QVariantList numbers(std::initializer_list<int> list)
{
    QVariantList result;
    for (int n : list)
        result.append(n);
    return result;
}

} // namespace marvolect::testing

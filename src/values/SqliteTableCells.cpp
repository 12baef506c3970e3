// One table's cells for the database editor and the edit of a single cell,
// addressed by the row id read with the cells. Row positions are never
// used: SQLite may answer an unordered subquery from an index, so a row's
// position in "SELECT * FROM t" says nothing about which row it is.

#include "values/SqliteLabelDatabase_p.h"

#include "language/Translation.h"
#include "values/LabelDatabase_p.h"
#include "values/SqliteLibrary_p.h"

#include <QSqlError>
#include <QSqlQuery>

namespace marvolect {

namespace {

// The cells of a grid that shows one line per cell; more is refused.
constexpr qint64 maxCellBytes = qint64(64) * 1024 * 1024;

} // namespace

bool sqliteRowIdAlias(const QSqlDatabase& database, const QString& table, QStringList& columns, QString& alias,
                QString& error)
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("SELECT type, wr FROM pragma_table_list WHERE schema = 'main' AND name = ?"))) {
        error = databaseErrorText(query.lastError(), query.driver());
        return false;
    }
    query.addBindValue(table);
    if (!query.exec()) {
        error = databaseErrorText(query.lastError(), query.driver());
        return false;
    }
    if (!query.next()) {
        error = tx("Die Tabelle „%1“ gibt es in dieser Datenbank nicht.").arg(table);
        return false;
    }
    const bool plainTable = query.value(0).toString() == QLatin1String("table") && query.value(1).toInt() == 0;
    query.finish();
    if (!executeSql(query, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)), error))
        return false;
    columns.clear();
    while (query.next())
        columns.append(query.value(1).toString());
    alias.clear();
    if (!plainTable)
        return true;
    for (const QString& candidate : {QStringLiteral("rowid"), QStringLiteral("oid"), QStringLiteral("_rowid_")}) {
        if (!columns.contains(candidate, Qt::CaseInsensitive)) {
            alias = candidate;
            break;
        }
    }
    return true;
}

bool readSqliteTableCells(const QString& sqlitePath, const QString& table, int maxRows, SqliteTableCells& cells,
                          QString& error)
{
    EtkDatabaseSettings settings;
    settings.fileName = sqlitePath;
    DatabaseConnection connection;
    if (!connection.open(settings, QString(), error))
        return false;
    SqliteTableCells read;
    {
        QStringList columns;
        QString alias;
        if (!sqliteRowIdAlias(connection.database, table, columns, alias, error))
            return false;
        read.editable = !alias.isEmpty();
        // The id is taken by position: with an INTEGER PRIMARY KEY, SQLite
        // names the alias after that column.
        const QString sql = read.editable
                                ? QStringLiteral("SELECT %1, * FROM %2 ORDER BY %1").arg(alias, quoteIdentifier(table))
                                : QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(table));
        QSqlQuery query(connection.database);
        query.setForwardOnly(true);
        if (!query.exec(sql + QStringLiteral(" LIMIT %1").arg(maxRows))) {
            error = queryFailure(query, tx("Die Datensätze konnten nicht gelesen werden. %1"));
            return false;
        }
        const int first = read.editable ? 1 : 0;
        read.columns = resultColumnNames(query).mid(first);
        const int count = int(read.columns.size()) + first;
        qint64 bytes = 0;
        while (query.next()) {
            QStringList row;
            for (int i = first; i < count; ++i) {
                const QVariant value = query.value(i);
                row.append(value.isNull()                          ? QString()
                           : value.typeId() == QMetaType::Double ? plainFloatText(value.toDouble(), true)
                                                                 : value.toString());
                bytes += 64 + row.last().size() * 2;
            }
            if (bytes > maxCellBytes) {
                error = tx("Die Abfrage liefert mehr als %1 MiB Daten. Bitte die Auswahl eingrenzen.")
                            .arg(maxCellBytes / (1024 * 1024));
                return false;
            }
            if (read.editable)
                read.rowIds.append(query.value(0).toLongLong());
            read.rows.append(row);
        }
        if (query.lastError().isValid()) {
            error = queryFailure(query, tx("Die Datensätze konnten nicht gelesen werden. %1"));
            return false;
        }
    }
    cells = std::move(read);
    error.clear();
    return true;
}

} // namespace marvolect

#pragma once
// Module-internal: the rows of a label query on a SQLite file, stepped
// through the library behind Qt's driver. Qt's driver has SQLite turn every
// column of a row into UTF-16 and copies that again, whether the caller
// wants the column or not; here only the wanted columns are read, a text
// once from SQLite's own bytes, and a cell's stored size is known before it
// is turned into a value.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace marvolect {

class SqliteQueryRows
{
public:
    explicit SqliteQueryRows(sqlite3* handle);

    // Prepares the query as Qt's driver does: one statement, only blanks
    // after it. False with `failure`, the text Qt's driver would give.
    bool prepare(const QString& sql, QString& failure);
    // Every column of the result, in order.
    const QStringList& names() const { return m_names; }
    // Reads only the columns named in `fields` (in any letter case). Where
    // SQLite plans a query for those columns as it plans the query itself,
    // it reads no stored cell of the other columns either.
    void narrow(const QStringList& fields);

    // The next row: SQLITE_ROW, SQLITE_DONE or the failure's result code.
    int step();
    // The columns read, by their index among names().
    const QList<int>& columns() const { return m_read; }
    // The bytes the value of the k-th column read takes once it is read (a
    // text as UTF-16), known before it is read.
    qint64 valueBytes(int k) const;
    // The value as Qt's driver gives it: whole numbers as qlonglong, reals
    // as double, texts as QString, BLOBs as QByteArray, NULL as a null
    // QString variant.
    QVariant value(int k) const;
    // The text of the last failure, with Qt's driver's sentence.
    QString failure(const char* driverText) const;

private:
    struct Finalize
    {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

    // Runs `sql` from now on when SQLite plans it as `plan`.
    bool adoptPlannedAlike(const QString& sql, const QStringList& plan);

    sqlite3* m_handle;
    Statement m_statement;
    QString m_sql;
    QStringList m_names;
    QList<int> m_read;      // indexes among m_names
    QList<int> m_positions; // their columns in m_statement
};

} // namespace marvolect

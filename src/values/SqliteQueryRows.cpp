#include "values/SqliteQueryRows_p.h"

#include "values/LabelDatabase_p.h"
#include "values/SqliteLibrary_p.h"

#include <QHash>
#include <QStringDecoder>

#include <climits>

namespace marvolect {

namespace {

// The name under which a narrowed query holds the label's query. A table
// of that name inside the query would make the narrowed one fail or be
// planned otherwise, and the query is then read whole.
const QString kWholeQuery = QStringLiteral("\"marvolect label query\"");

// The statement text before any blanks and the one semicolon after it.
QString statementText(const QString& sql)
{
    qsizetype end = sql.size();
    while (end > 0 && sql.at(end - 1).isSpace())
        --end;
    if (end > 0 && sql.at(end - 1) == u';')
        --end;
    return sql.left(end);
}

sqlite3_stmt* prepareStatement(sqlite3* handle, const QByteArray& utf8, const char** tail)
{
    sqlite3_stmt* statement = nullptr;
    // With its terminating NUL counted SQLite reads the text in place.
    const int bytes = int(std::min<qsizetype>(utf8.size() + 1, INT_MAX));
    if (sqlite3_prepare_v2(handle, utf8.constData(), bytes, &statement, tail) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// How SQLite runs a statement, as EXPLAIN QUERY PLAN tells it: each step
// with its depth. Empty when SQLite cannot say.
QStringList queryPlan(sqlite3_stmt* statement)
{
    if (sqlite3_stmt_explain(statement, 2) != SQLITE_OK)
        return {};
    QStringList plan;
    QHash<int, int> depths;
    int stepped;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        const int depth = depths.value(sqlite3_column_int(statement, 1), -1) + 1;
        depths.insert(sqlite3_column_int(statement, 0), depth);
        const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
        plan.append(QString(depth, u' ') + QString::fromUtf8(detail));
    }
    sqlite3_reset(statement);
    if (sqlite3_stmt_explain(statement, 0) != SQLITE_OK || stepped != SQLITE_DONE)
        return {};
    return plan;
}

} // namespace

void SqliteQueryRows::Finalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

SqliteQueryRows::SqliteQueryRows(sqlite3* handle)
    : m_handle(handle)
{
}

bool SqliteQueryRows::prepare(const QString& sql, QString& failure)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    m_statement.reset(prepareStatement(m_handle, utf8, &tail));
    if (!m_statement) {
        failure = this->failure("Unable to execute statement");
        return false;
    }
    // Qt's driver refuses a second statement, and so does this; a NUL
    // inside the text counts as one.
    const char* end = utf8.constData() + utf8.size();
    if (tail && tail >= utf8.constData() && tail < end && !QString::fromUtf8(tail, end - tail).trimmed().isEmpty()) {
        m_statement.reset();
        failure = this->failure("Unable to execute multiple statements at a time");
        return false;
    }
    m_sql = sql;
    m_names.clear();
    m_read.clear();
    m_positions.clear();
    const int count = sqlite3_column_count(m_statement.get());
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(m_statement.get(), i);
        m_names.append(name ? QString::fromUtf8(name) : QString());
        m_read.append(i);
        m_positions.append(i);
    }
    return true;
}

void SqliteQueryRows::narrow(const QStringList& fields)
{
    QList<int> wanted;
    for (int i = 0; i < m_names.size(); ++i) {
        if (fields.contains(m_names.at(i), Qt::CaseInsensitive))
            wanted.append(i);
    }
    if (wanted.size() == m_names.size())
        return;
    m_read = wanted;
    m_positions = wanted;
    // The query's columns are named by their places, so that no name of its
    // own can be taken for another or for a text: WITH q(c1, c2, …) AS
    // (query) SELECT c2 FROM q, which SQLite folds into one query that reads
    // no other column. Asked for fewer columns, SQLite may plan a query
    // otherwise (through an index holding them, in that index's order), so
    // such a query runs only where SQLite plans it as the query itself. Else
    // every column is named, the others only by typeof(), which needs no
    // cell's bytes; where that is planned otherwise too (SQLite computes
    // such a query as it stands when it sorts), the query runs whole and
    // only the wanted columns are read from its rows.
    QStringList places;
    QStringList bare;
    QStringList typed;
    for (int i = 0; i < m_names.size(); ++i) {
        places.append(QStringLiteral("c%1").arg(i + 1));
        if (wanted.contains(i))
            bare.append(places.last());
        typed.append(wanted.contains(i) ? places.last() : QStringLiteral("typeof(%1)").arg(places.last()));
    }
    const QStringList plan = queryPlan(m_statement.get());
    if (plan.isEmpty())
        return;
    // Put together, not by arg(): the query may hold "%1" itself.
    const QString head = QStringLiteral("WITH ") + kWholeQuery + u'(' + places.join(u',') + QStringLiteral(") AS (\n")
                         + statementText(m_sql) + QStringLiteral("\n) SELECT ");
    const QString from = QStringLiteral(" FROM ") + kWholeQuery;
    if (adoptPlannedAlike(head + (bare.isEmpty() ? QStringLiteral("NULL") : bare.join(u',')) + from, plan)) {
        for (int k = 0; k < m_positions.size(); ++k)
            m_positions[k] = k; // the only columns, in order
        return;
    }
    adoptPlannedAlike(head + typed.join(u',') + from, plan);
}

bool SqliteQueryRows::adoptPlannedAlike(const QString& sql, const QStringList& plan)
{
    const char* tail = nullptr;
    Statement statement(prepareStatement(m_handle, sql.toUtf8(), &tail));
    if (!statement || queryPlan(statement.get()) != plan)
        return false;
    m_statement = std::move(statement);
    return true;
}

int SqliteQueryRows::step()
{
    return sqlite3_step(m_statement.get());
}

qint64 SqliteQueryRows::valueBytes(int k) const
{
    sqlite3_stmt* statement = m_statement.get();
    const int column = m_positions.at(k);
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_BLOB:
        return sqlite3_column_bytes(statement, column);
    case SQLITE_TEXT:
        // At most one UTF-16 unit for each byte of UTF-8.
        if (sqlite3_value_encoding(sqlite3_column_value(statement, column)) == SQLITE_UTF8)
            return qint64(sqlite3_column_bytes(statement, column)) * 2;
        return sqlite3_column_bytes16(statement, column);
    default:
        return 16;
    }
}

QVariant SqliteQueryRows::value(int k) const
{
    sqlite3_stmt* statement = m_statement.get();
    const int column = m_positions.at(k);
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    default:
        break;
    }
    if (sqlite3_value_encoding(sqlite3_column_value(statement, column)) == SQLITE_UTF8) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(QByteArrayView(bytes, sqlite3_column_bytes(statement, column)));
        // Bytes that are no UTF-8, and the two non-characters, SQLite
        // turns into other characters than Qt: those texts are taken as
        // SQLite makes them, as they always were.
        if (!decoder.hasError() && !text.contains(QChar(0xFFFE)) && !text.contains(QChar(0xFFFF)))
            return text;
    }
    return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(statement, column)),
                   sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar)));
}

QString SqliteQueryRows::failure(const char* driverText) const
{
    return sqliteErrorText(m_handle, driverText);
}

} // namespace marvolect

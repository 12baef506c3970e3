// The server's own text of the cells Qt's drivers convert with less than
// the server shows, and the kinds of the columns they do not tell apart.
// Compiled apart from the rest of the library: the client headers define
// many plain names.

#include "values/ServerCells_p.h"

#include "values/SqliteLibrary_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>
#include <mysql.h>
#include <sql.h>
#include <sqlext.h>

namespace marvolect {

namespace {

// The types of PostgreSQL columns (pg_type.oid) that need more than the
// driver's value.
enum PostgresType : Oid {
    PostgresFloat4 = 700,
    PostgresFloat8 = 701,
    PostgresMoney = 790,
    PostgresDate = 1082,
    PostgresTime = 1083,
    PostgresTimestamp = 1114,
    PostgresTimestampWithZone = 1184,
    PostgresTimeWithZone = 1266,
};

template<typename Function>
Function symbol(const QSqlDriver* driver, const char* name)
{
    // The callers treat a null result as a function that is not available.
    return reinterpret_cast<Function>(driverPluginSymbol(driver, name));
}

// libpq as the PostgreSQL driver's plugin resolves it; asked once, as the
// plugin stays loaded for the rest of the process.
struct PostgresClient
{
    decltype(&PQftype) type = nullptr;
    decltype(&PQntuples) rows = nullptr;
    decltype(&PQnfields) columns = nullptr;
    decltype(&PQgetisnull) isNull = nullptr;
    decltype(&PQgetvalue) value = nullptr;
    decltype(&PQgetlength) length = nullptr;

    // All six functions are needed; if any is missing, the constructor leaves every column at the
    // driver's value.
    bool usable() const { return type && rows && columns && isNull && value && length; }
};

const PostgresClient& postgresClient(const QSqlDriver* driver)
{
    // Resolved on the first call with the driver given then; later calls return the same functions
    // whatever driver they pass.
    static const PostgresClient client{
        symbol<decltype(&PQftype)>(driver, "PQftype"),       symbol<decltype(&PQntuples)>(driver, "PQntuples"),
        symbol<decltype(&PQnfields)>(driver, "PQnfields"),   symbol<decltype(&PQgetisnull)>(driver, "PQgetisnull"),
        symbol<decltype(&PQgetvalue)>(driver, "PQgetvalue"), symbol<decltype(&PQgetlength)>(driver, "PQgetlength")};
    return client;
}

// The MariaDB client library as the MySQL driver's plugin resolves it.
struct MariaDbClient
{
    decltype(&mysql_num_fields) columns = nullptr;
    decltype(&mysql_fetch_field_direct) field = nullptr;
    decltype(&mysql_row_tell) nextRow = nullptr;
    decltype(&mysql_fetch_lengths) lengths = nullptr;

    bool usable() const { return columns && field && nextRow && lengths; }
};

const MariaDbClient& mariadbClient(const QSqlDriver* driver)
{
    static const MariaDbClient client{symbol<decltype(&mysql_num_fields)>(driver, "mysql_num_fields"),
                                      symbol<decltype(&mysql_fetch_field_direct)>(driver, "mysql_fetch_field_direct"),
                                      symbol<decltype(&mysql_row_tell)>(driver, "mysql_row_tell"),
                                      symbol<decltype(&mysql_fetch_lengths)>(driver, "mysql_fetch_lengths")};
    return client;
}

decltype(&SQLColAttribute) odbcColumnAttribute(const QSqlDriver* driver)
{
    // Looked up once, like the other clients' functions.
    static const auto function = symbol<decltype(&SQLColAttribute)>(driver, "SQLColAttribute");
    return function;
}

// The result the client library holds for the query: a pointer of the type
// the driver names, or null.
template<typename Handle>
Handle* resultHandle(const QSqlQuery& query, const char* typeName)
{
    const QSqlResult* result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    // The type name guards the cast: only a handle whose QVariant type name matches exactly, such
    // as "pg_result*", is read as a Handle pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle* const*>(handle.constData());
}

CellKind postgresKind(Oid type)
{
    // Floats and money get their own kinds, dates and times the server's text; everything else
    // stays with the driver's value.
    switch (type) {
    case PostgresFloat4:
    case PostgresFloat8:
        return CellKind::FloatingPoint;
    case PostgresMoney:
        return CellKind::Money;
    case PostgresDate:
    case PostgresTime:
    case PostgresTimestamp:
    case PostgresTimestampWithZone:
    case PostgresTimeWithZone:
        return CellKind::ServerText;
    default:
        return CellKind::Driver;
    }
}

CellKind mariadbKind(enum_field_types type)
{
    switch (type) {
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return CellKind::FloatingPoint;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_TIMESTAMP2:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIME2:
        return CellKind::ServerText;
    default:
        return CellKind::Driver;
    }
}

CellKind odbcKind(SQLLEN type)
{
    // ODBC columns get no ServerText kind: m_client stays None for them, so text() yields nothing
    // and only the float kinds apply.
    switch (type) {
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return CellKind::FloatingPoint;
    default:
        return CellKind::Driver;
    }
}

} // namespace

ServerCells::ServerCells(const QSqlQuery& query)
{
    const int count = query.record().count();
    // Every column starts as Driver, so an unknown driver or a failed check leaves the driver's
    // values everywhere.
    m_kinds.fill(CellKind::Driver, count);
    const QSqlDriver* driver = query.driver();
    if (!driver)
        return;
    // The driver is told apart by its class name.
    const QByteArrayView name(driver->metaObject()->className());
    if (name == "QPSQLDriver") {
        const PostgresClient& client = postgresClient(driver);
        const PGresult* result = resultHandle<PGresult>(query, "pg_result*");
        // A result whose column count differs from the record's is not trusted; m_client is set
        // only after all checks pass.
        if (!client.usable() || !result || client.columns(result) != count)
            return;
        m_client = Client::Postgres;
        for (int i = 0; i < count; ++i)
            m_kinds[i] = postgresKind(client.type(result, i));
    } else if (name == "QMYSQLDriver") {
        const MariaDbClient& client = mariadbClient(driver);
        MYSQL_RES* result = resultHandle<MYSQL_RES>(query, "st_mysql_res*");
        if (!client.usable() || !result || client.columns(result) != unsigned(count))
            return;
        m_client = Client::MariaDb;
        for (int i = 0; i < count; ++i)
            m_kinds[i] = mariadbKind(client.field(result, unsigned(i))->type);
    } else if (name == "QODBCDriver") {
        const auto attribute = odbcColumnAttribute(driver);
        // ODBC's handle is the statement, typed "void*"; SQLColAttribute counts columns from 1,
        // hence i + 1, and a failed call leaves the column at Driver.
        SQLHSTMT statement = resultHandle<void>(query, "void*");
        if (!attribute || !statement)
            return;
        for (int i = 0; i < count; ++i) {
            SQLLEN type = 0;
            if (SQL_SUCCEEDED(attribute(statement, SQLUSMALLINT(i + 1), SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr,
                                        &type)))
                m_kinds[i] = odbcKind(type);
        }
    }
}

bool ServerCells::next(QSqlQuery& query)
{
    if (m_client != Client::MariaDb)
        return query.next();
    // The driver keeps the whole result and fetches its rows in turn: the
    // row it fetches next is the one the result points to now.
    MYSQL_RES* result = resultHandle<MYSQL_RES>(query, "st_mysql_res*");
    MYSQL_ROWS* upcoming = result ? mariadbClient(query.driver()).nextRow(result) : nullptr;
    const bool fetched = query.next();
    // After a failed fetch m_row is null, so text() gives nothing for MariaDB until the next row.
    m_row = fetched ? upcoming : nullptr;
    return fetched;
}

std::optional<QString> ServerCells::text(const QSqlQuery& query, int column) const
{
    // std::nullopt means the caller keeps the driver's value; a null QString means an SQL NULL.
    if (kind(column) != CellKind::ServerText)
        return std::nullopt;
    switch (m_client) {
    case Client::Postgres: {
        const PostgresClient& client = postgresClient(query.driver());
        const PGresult* result = resultHandle<PGresult>(query, "pg_result*");
        if (!result)
            return std::nullopt;
        // A query read row by row holds one row per result.
        const int rows = client.rows(result);
        // Example: a query fetched row by row holds one row, so row 0 is read whatever query.at()
        // says; a full result of 5 rows is read at query.at().
        const int row = rows == 1 ? 0 : query.at();
        if (row < 0 || row >= rows || column >= client.columns(result))
            return std::nullopt;
        if (client.isNull(result, row, column))
            return QString();
        // The length is passed, so the cell is taken at its size rather than up to a NUL.
        return QString::fromUtf8(client.value(result, row, column), client.length(result, row, column));
    }
    case Client::MariaDb: {
        const auto* row = static_cast<const MYSQL_ROWS*>(m_row);
        MYSQL_RES* result = resultHandle<MYSQL_RES>(query, "st_mysql_res*");
        const unsigned long* lengths = result ? mariadbClient(query.driver()).lengths(result) : nullptr;
        if (!row || !lengths)
            return std::nullopt;
        // A null cell pointer is an SQL NULL and gives a null QString; the lengths belong to the
        // row last fetched.
        const char* cell = row->data[column];
        return cell ? QString::fromUtf8(cell, qsizetype(lengths[column])) : QString();
    }
    case Client::None:
        return std::nullopt;
    }
    return std::nullopt;
}

int postgresMoneyDecimals(const QSqlDatabase& database)
{
    // On a failed query, or an answer without digits, two decimals are assumed.
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT '1'::money")) || !query.next())
        return 2;
    // One and its decimals, all of them zeros.
    const QString one = query.value(0).toString();
    int digits = 0;
    for (QChar c : one) {
        if (c >= u'0' && c <= u'9')
            ++digits;
    }
    // Example: "$1.00" has three digits, giving 2 decimals; "¥1" has one digit, giving 0.
    return digits >= 1 ? digits - 1 : 2;
}

QString moneyNumber(const QString& text, int decimals)
{
    // Example with 2 decimals: "-$1,234.50" keeps digits "123450" and sign, giving "-1234.50";
    // "(5)" reads as negative.
    QString digits;
    bool negative = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c == u'-' || c == u'(')
            negative = true;
    }
    // Text without digits is returned unchanged.
    if (digits.isEmpty())
        return text;
    // Pads so at least one digit precedes the point: "5" becomes "005" and then "0.05".
    if (digits.size() <= decimals)
        digits.prepend(QString(decimals + 1 - digits.size(), u'0'));
    qsizetype leading = 0;
    // Leading zeros are stripped but one digit is kept before the point: "001230" gives "12.30".
    while (leading < digits.size() - decimals - 1 && digits.at(leading) == u'0')
        ++leading;
    digits.remove(0, leading);
    if (decimals > 0)
        digits.insert(digits.size() - decimals, u'.');
    return negative ? u'-' + digits : digits;
}

} // namespace marvolect

#pragma once
// Module-internal: what a server's client library knows of a result and Qt's
// driver does not pass on. PostgreSQL's and MariaDB's drivers read dates and
// times into Qt's types, which keep milliseconds (a value a microsecond
// before midnight becomes the next day) and no offset of a time of day, and
// leave out values those types cannot hold (MariaDB's zero dates); the
// server's own text of those cells serves instead. A column's type tells
// floating-point numbers from exact ones where the driver hands both over as
// text (MariaDB, ODBC), and PostgreSQL's money apart. The client libraries
// are the ones the drivers' plugins loaded, reached through the plugins.

#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;
class QSqlQuery;

namespace marvolect {

// How the cells of a column become the values of a row.
enum class CellKind {
    Driver,        // the driver's value
    FloatingPoint, // a binary floating-point number
    Money,         // PostgreSQL's money, written in the session's currency
    ServerText,    // the server's own text of the cell
};

// The cells of an executed query, row by row.
class ServerCells
{
public:
    explicit ServerCells(const QSqlQuery& query);

    CellKind kind(int column) const { return m_kinds.value(column, CellKind::Driver); }
    // QSqlQuery::next(), keeping track of the row the client library holds.
    bool next(QSqlQuery& query);
    // The server's text of a ServerText cell of the current row (a null
    // QString for NULL), or nothing when the client library cannot be asked;
    // the driver's value then stands.
    std::optional<QString> text(const QSqlQuery& query, int column) const;

private:
    enum class Client { None, Postgres, MariaDb };

    QList<CellKind> m_kinds;
    Client m_client = Client::None;
    void* m_row = nullptr; // MariaDB: the current row of the stored result
};

// The number of decimals PostgreSQL writes money with in this session: two
// unless its monetary locale has other ones (none for the yen).
int postgresMoneyDecimals(const QSqlDatabase& database);

// A money text ("-$1,234.50", "-1.234,50 €", "($1.00)") as a decimal number
// ("-1234.50") with `decimals` decimals; the text itself when it holds no
// digit.
QString moneyNumber(const QString& text, int decimals);

} // namespace marvolect

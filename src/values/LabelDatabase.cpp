// Label databases: SQLite file references, the queries of a label and the
// reading of their rows within time, row and byte limits, and binding one
// row into a label. The kinds, connections, passwords and the query check
// live in DatabaseKinds.cpp, DatabaseConnection.cpp, DatabasePasswords.cpp
// and LabelQueryCheck.cpp.

#include "values/LabelDatabase_p.h"

#include "language/Translation.h"
#include "values/LabelCounters.h"
#include "values/ServerCells_p.h"
#include "values/SqliteLibrary_p.h"
#include "values/SqliteQueryRows_p.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace marvolect {

namespace {

// Budget of one read in bytes: values plus a fixed share per cell, so that
// neither large values nor very wide results can exhaust memory.
constexpr qint64 maxReadBytes = qint64(256) * 1024 * 1024;
// Every cell costs this much on top of its value's size. A row of ten integer cells, for example,
// costs 10 × (64 + 16) = 800 bytes of the read budget.
constexpr qint64 cellOverhead = 64;

// Gives the estimated size of a value that is already read. Text counts two bytes per UTF-16 unit
// ("abc" is 6), a byte array counts its length, and a decimal counts its text like a string. Any
// other value counts a flat 16 bytes.
qint64 valueBytes(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return qint64(value.toString().size()) * 2;
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    default:
        // DatabaseDecimal is a registered custom type with no fixed id to switch on, so it is
        // recognised here by its meta type.
        if (value.metaType() == QMetaType::fromType<DatabaseDecimal>())
            return qint64(value.value<DatabaseDecimal>().text.size()) * 2;
        return 16;
    }
}

// Every consumer of a row shows a decimal through QVariant::toString.
[[maybe_unused]] const bool decimalConverters = [] {
    QMetaType::registerConverter<DatabaseDecimal, QString>([](const DatabaseDecimal& d) { return d.text; });
    QMetaType::registerConverter<DatabaseDecimal, double>([](const DatabaseDecimal& d) { return d.text.toDouble(); });
    return true;
}();

// Only the integer meta types of every width and signedness count. Bool, char and floating-point
// types do not.
bool isWholeNumberType(int type)
{
    switch (type) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A number column is an integer or a floating-point one. Decimal and money columns are not covered
// here.
bool isNumberType(int type)
{
    return isWholeNumberType(type) || type == QMetaType::Double || type == QMetaType::Float;
}

// The text a database time value shows as: "2024-02-29", "13:45:00",
// "2024-02-29 13:45:00"; fractions of a second only when present, and the
// offset ("+01", "+05:30") when the value has one. For the drivers whose
// server's own text is not at hand.
QString databaseTimeText(const QVariant& value)
{
    // Milliseconds are written as three digits and then lose their trailing zeros. So 250 ms gives
    // "13:45:00.25", 500 ms gives ".5", and 0 ms adds no fraction at all.
    const auto timeText = [](QTime time) {
        QString text = time.toString(QStringLiteral("HH:mm:ss"));
        if (time.msec() != 0) {
            QString fraction = QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            while (fraction.endsWith(u'0'))
                fraction.chop(1);
            text += u'.' + fraction;
        }
        return text;
    };
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        if (!moment.isValid())
            return {};
        QString text = moment.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' + timeText(moment.time());
        // Drivers mark a value without zone as UTC; one with an offset
        // comes with that offset, written as PostgreSQL writes it ("+01",
        // "+05:30").
        if (moment.timeSpec() == Qt::OffsetFromUTC || moment.timeSpec() == Qt::TimeZone) {
            // The sign is taken from the offset and the hours and minutes from its absolute value.
            // For 19800 seconds: 330 minutes gives "+05" and then ":30". For -3600 seconds the
            // result is "-01" with no minutes. Seconds of an offset are dropped by the integer
            // division.
            const int offset = moment.offsetFromUtc();
            const int minutes = std::abs(offset) / 60;
            text += QLatin1Char(offset < 0 ? '-' : '+');
            text += QStringLiteral("%1").arg(minutes / 60, 2, 10, QLatin1Char('0'));
            if (minutes % 60 != 0)
                text += QStringLiteral(":%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
        }
        return text;
    }
    default:
        // Any other type falls back to the variant's own text.
        return value.toString();
    }
}

// A cell as a row holds it, made of the driver's value. Dates and times
// are the text the server writes for them, or the driver's value in that
// form. Server drivers hand exact
// numbers over as text (the high-precision policy keeps their scale): in a
// number column they become numbers again. Floating-point numbers become
// the plain form of their shortest digits, money a decimal number.
QVariant cellValue(const QVariant& value, CellKind kind, int columnType, bool sqlite, int moneyDecimals)
{
    // A NULL stays a null variant, even in a money column. Consumers can then tell it from an
    // empty text.
    if (value.isNull())
        return value;
    // A money cell becomes a decimal through moneyNumber with the connection's number of money
    // decimals, whatever type the driver delivered.
    if (kind == CellKind::Money)
        return QVariant::fromValue(DatabaseDecimal{moneyNumber(value.toString(), moneyDecimals)});
    switch (value.typeId()) {
    case QMetaType::Double:
        // The SQLite flag only chooses how an infinity is named. Finite values are written the
        // same for every driver.
        return QVariant::fromValue(DatabaseDecimal{plainFloatText(value.toDouble(), sqlite)});
    case QMetaType::Float:
        return QVariant::fromValue(DatabaseDecimal{plainFloatText(value.toFloat(), sqlite)});
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return databaseTimeText(value);
    case QMetaType::QString:
        // If the text parses as a finite number in the C locale, it is rewritten in plain form.
        // Otherwise (NaN, infinities, or text that does not parse) the driver's text is kept
        // unchanged inside the decimal.
        if (kind == CellKind::FloatingPoint) {
            // The driver's text of the number; NaN and the infinities as
            // it names them.
            bool ok = false;
            const double number = QLocale::c().toDouble(value.toString(), &ok);
            return QVariant::fromValue(
                DatabaseDecimal{ok && std::isfinite(number) ? plainFloatText(number, sqlite) : value.toString()});
        }
        // SQLite cells and cells of non-number columns keep their text as it is.
        if (sqlite || !isNumberType(columnType))
            return value;
        // Text in an integer column becomes a qlonglong ("42" gives 42). Text that does not fit a
        // qlonglong, such as an unsigned 64-bit value above its maximum, fails the conversion and
        // falls through to a decimal, so its digits are kept.
        if (isWholeNumberType(columnType)) {
            bool ok = false;
            const qlonglong whole = value.toString().toLongLong(&ok);
            if (ok)
                return whole;
        }
        // Other number columns keep the server's digits and scale ("12.50" stays "12.50") as a
        // decimal rather than a lossy double.
        return QVariant::fromValue(DatabaseDecimal{value.toString()});
    default:
        return value;
    }
}

// Server-text cells take the server's own text when ServerCells supplies one: a null text becomes
// a null variant, any other text a string. When no text is supplied, the driver's value is
// converted like any other cell.
QVariant rowValue(const QSqlQuery& query, const ServerCells& cells, int column, int columnType, bool sqlite,
                  int moneyDecimals)
{
    const CellKind kind = cells.kind(column);
    if (kind == CellKind::ServerText) {
        if (const std::optional<QString> text = cells.text(query, column))
            return text->isNull() ? QVariant() : QVariant(*text);
    }
    return cellValue(query.value(column), kind, columnType, sqlite, moneyDecimals);
}

// Shared by the pre-checks, the collect loop and the SQLite watch, so every cancellation reports
// the same message.
QString cancelledMessage()
{
    return tx("Die Datensatzabfrage wurde abgebrochen.");
}

// Interrupts a running SQLite statement when the read is cancelled or runs
// too long; installed for the lifetime of the object.
class SqliteWatch
{
public:
    // A handler is installed only when the connection yields a SQLite handle. For other drivers
    // both flags stay false and nothing is polled. SQLite calls the handler about every 10000
    // virtual-machine instructions while a statement runs.
    SqliteWatch(const QSqlDatabase& database, const std::function<bool()>& cancel)
        : cancel(cancel)
    {
        connection = sqliteConnection(database);
        if (!connection)
            return;
        timer.start();
        // The handler receives `this`, so the object must stay at one address. That is why copying
        // and assignment are deleted.
        sqlite3_progress_handler(connection, 10000, &SqliteWatch::poll, this);
    }
    // The handler is removed before the object dies, so SQLite never calls poll on a destroyed
    // watch.
    ~SqliteWatch()
    {
        if (connection)
            sqlite3_progress_handler(connection, 0, nullptr, nullptr);
    }
    SqliteWatch(const SqliteWatch&) = delete;
    SqliteWatch& operator=(const SqliteWatch&) = delete;

    bool cancelled = false;
    bool timedOut = false;

private:
    // A nonzero return makes SQLite interrupt the running statement. The time limit is checked on
    // every call. The cancel callback is consulted at most once per 100 ms of elapsed time,
    // because it may be costly.
    static int poll(void* data)
    {
        auto* self = static_cast<SqliteWatch*>(data);
        const qint64 elapsed = self->timer.elapsed();
        // Going past maxStatementSeconds marks a timeout. The timer starts when the watch is
        // created, not when a statement starts.
        if (elapsed > qint64(maxStatementSeconds) * 1000) {
            self->timedOut = true;
            return 1;
        }
        // lastPoll starts at 0, so the first cancel check happens only after 100 ms have elapsed.
        if (self->cancel && elapsed - self->lastPoll >= 100) {
            self->lastPoll = elapsed;
            if (self->cancel()) {
                self->cancelled = true;
                return 1;
            }
        }
        return 0;
    }

    // Only a reference is held: the function passed in must outlive the watch. In readRows it is
    // the caller's parameter, which does.
    const std::function<bool()>& cancel;
    sqlite3* connection = nullptr;
    QElapsedTimer timer;
    qint64 lastPoll = 0;
};

} // namespace

// Special values are named directly: "NaN", "Inf" for SQLite or "Infinity" otherwise, each with a
// leading '-' when negative. Every other value is written as its shortest round-trip digits in
// scientific form and then expanded. For example, 1e20 gives "1e+20" and then "1" followed by 20
// zeros.
QString plainFloatText(double value, bool sqlite)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value)) {
        const QString word = sqlite ? QStringLiteral("Inf") : QStringLiteral("Infinity");
        return value < 0 ? u'-' + word : word;
    }
    // Zero is handled before the shortest-digits path so that -0.0 keeps its sign.
    if (value == 0) // Qt drops the sign of a negative zero
        return std::signbit(value) ? QStringLiteral("-0") : QStringLiteral("0");
    return plainDecimalText(QString::number(value, 'e', QLocale::FloatingPointShortest));
}

// NaN and infinities keep their nature when widened, so the double overload names them.
QString plainFloatText(float value, bool sqlite)
{
    if (!std::isfinite(value))
        return plainFloatText(double(value), sqlite);
    // The shortest digits of the single-precision number, not of the
    // double it widens to ("0.1", not "0.10000000149011612").
    std::array<char, 64> digits{};
    // With no precision given, to_chars writes the shortest scientific digits that round-trip the
    // float. 64 characters is more than any float needs.
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::scientific);
    return plainDecimalText(QString::fromLatin1(digits.data(), written.ptr - digits.data()));
}

// ---- SQLite references ---------------------------------------------------

QString localDatabasePath(const QString& reference)
{
    QString path = reference;
    if (reference.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(reference, QUrl::TolerantMode);
        if (!url.isLocalFile() || url.hasQuery() || url.hasFragment())
            return {};
        path = url.toLocalFile();
    }
    // Empty paths and paths with an embedded NUL character are refused. Backslashes become '/'.
    if (path.isEmpty() || path.contains(QChar(0)))
        return {};
    return QDir::fromNativeSeparators(path);
}

// Resolves a reference to an existing, readable regular file. The result is an absolute path, or
// empty when any step fails.
QString databaseFile(const QString& reference, const QString& labelFilePath)
{
    QString path = localDatabasePath(reference);
    if (path.isEmpty())
        return {};
    // A relative path is taken from the label file's directory: "data/a.db" with the label
    // "/labels/x.etk" gives "/labels/data/a.db". A label that has no path yet cannot resolve it,
    // so the result is empty.
    if (QDir::isRelativePath(path)) {
        if (labelFilePath.isEmpty())
            return {};
        path = QFileInfo(labelFilePath).absoluteDir().absoluteFilePath(path);
    }
    const QFileInfo info(path);
    // Only a file that exists, is a regular file and is readable is returned. Directories and
    // missing files give an empty string.
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return {};
    return info.absoluteFilePath();
}

QString sqliteDatabasePath(const QString& reference, const QString& labelFilePath)
{
    return databaseFile(reference, labelFilePath);
}

// Rewrites a relative reference so that it still points at the same file after the label moves.
// Old label /a/x.etk, reference "db/p.db" and new label /b/y.etk give "../a/db/p.db".
QString rebaseSqliteReference(const QString& reference, const QString& oldLabelPath,
                              const QString& newLabelPath)
{
    // With either path missing, or for absolute and unusable references, the reference is returned
    // unchanged.
    if (oldLabelPath.isEmpty() || newLabelPath.isEmpty())
        return reference;
    const QString local = localDatabasePath(reference);
    if (local.isEmpty() || !QDir::isRelativePath(local))
        return reference;
    const QDir oldDir = QFileInfo(oldLabelPath).absoluteDir();
    const QDir newDir = QFileInfo(newLabelPath).absoluteDir();
    if (oldDir == newDir)
        return reference;
    // The result is a plain relative path with '/' separators, even when the reference was a file:
    // URL.
    return QDir::fromNativeSeparators(newDir.relativeFilePath(oldDir.absoluteFilePath(local)));
}

// ---- queries -------------------------------------------------------------

QString quoteIdentifier(const QString& name)
{
    // Embedded double quotes are doubled and the whole name is wrapped: a"b becomes "a""b". Dots
    // are not split, so a SQLite name "s.t" is quoted as one identifier.
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString sqliteTableQuery(const QString& table)
{
    return QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(table));
}

// Builds "SELECT * FROM" for a table picked by name. SQLite quotes the whole name. Other drivers
// quote each dot-separated part, so sales.orders becomes `sales`.`orders` for MySQL and
// "sales"."orders" otherwise.
QString labelDatabaseTableQuery(const QString& table, const QString& driver)
{
    const DatabaseDriver* kind = databaseDriver(driver);
    if (kind == sqliteDatabaseKind())
        return sqliteTableQuery(table);
    // Each part is quoted on its own, so a schema prefix stays a separate identifier.
    QStringList parts = table.split(u'.');
    for (QString& part : parts) {
        if (isKind(kind, "MySQL")) {
            part.replace(u'`', QStringLiteral("``"));
            part = u'`' + part + u'`';
        } else {
            part = quoteIdentifier(part);
        }
    }
    return QStringLiteral("SELECT * FROM %1").arg(parts.join(u'.'));
}

// `error` is written only on failure. A successful call leaves it untouched.
bool executeSql(QSqlQuery& query, const QString& sql, QString& error)
{
    if (query.exec(sql))
        return true;
    error = databaseErrorText(query.lastError(), query.driver());
    return false;
}

// Lists the tables and views of a label's database for any driver. `names` and `views` are written
// only on success. On failure they keep their earlier contents and `error` holds the message.
bool readSqliteTableNames(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                          QStringList& names, QString& error, QStringList* views)
{
    DatabaseConnection connection;
    if (!connection.open(settings, labelFilePath, error))
        return false;
    QStringList list;
    QStringList viewList;
    // The SQLite branch reads the schema table directly. SQLite's internal sqlite_* objects are
    // excluded there.
    if (isSqliteDatabaseDriver(settings.driver)) {
        QSqlQuery query(connection.database);
        query.setForwardOnly(true);
        // Names are sorted case-insensitively, and names equal apart from case are then ordered by
        // their exact bytes, so the order is fully determined.
        if (!query.exec(QStringLiteral("SELECT name, type FROM sqlite_schema WHERE type IN ('table', 'view') "
                                       "AND name NOT GLOB 'sqlite_*' ORDER BY name COLLATE NOCASE, name"))) {
            error = tx("Die SQLite-Tabellen konnten nicht gelesen werden. %1")
                        .arg(databaseErrorText(query.lastError(), query.driver()));
            return false;
        }
        while (query.next()) {
            // The list of names obeys the same row limit as a query result.
            if (list.size() >= maxDatabaseRows) {
                error = tooManyDatabaseRowsMessage();
                return false;
            }
            list.append(query.value(0).toString());
            if (query.value(1).toString() == QLatin1String("view"))
                viewList.append(list.last());
        }
        // next() also returns false when stepping fails, so the query's error is checked after the
        // loop.
        if (query.lastError().isValid()) {
            error = databaseErrorText(query.lastError(), query.driver());
            return false;
        }
    } else {
        // For other drivers, Qt's table and view lists are merged. A name that appears in both is
        // kept once, and the combined list is sorted case-insensitively.
        viewList = connection.database.tables(QSql::Views);
        list = connection.database.tables(QSql::Tables) + viewList;
        list.removeDuplicates();
        std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    }
    // Results are written only here, after every check has passed.
    names = list;
    if (views)
        *views = viewList;
    error.clear();
    return true;
}

namespace {

// The rows of an executed query as Qt's driver reads them: every column,
// the size of a value known once it is read.
class DriverRows
{
public:
    // Every column of the result is read. Each column's meta type id is recorded so that server
    // text in number columns can be turned back into numbers.
    DriverRows(QSqlQuery& query, bool sqlite, int moneyDecimals)
        : m_query(query)
        , m_cells(query)
        , m_sqlite(sqlite)
        , m_moneyDecimals(moneyDecimals)
    {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            m_types.append(record.field(i).metaType().id());
            m_read.append(i);
        }
    }
    bool next() { return m_cells.next(m_query); }
    const QList<int>& columns() const { return m_read; }
    // Qt's driver gives no size before reading. -1 tells collectRows to read each value first and
    // count its estimated size afterwards.
    static qint64 valueBytes(int) { return -1; }
    QVariant value(int k) const
    {
        // value() on a list returns 0 (UnknownType) for a column out of range.
        return rowValue(m_query, m_cells, k, m_types.value(k), m_sqlite, m_moneyDecimals);
    }

private:
    QSqlQuery& m_query;
    ServerCells m_cells;
    bool m_sqlite;
    int m_moneyDecimals;
    QList<int> m_types;
    QList<int> m_read;
};

// The rows of a SQLite query stepped through the library. Running the
// query fetches its first row, as Qt's driver does.
class LibraryRows
{
public:
    explicit LibraryRows(SqliteQueryRows& rows)
        : m_rows(rows)
    {
    }
    // Runs the statement to its first row and marks that row as fetched. The first next() then
    // returns it instead of stepping past it.
    int run()
    {
        m_state = m_rows.step();
        m_fetched = true;
        return m_state;
    }
    // A statement is never stepped past its end: SQLite would run it again.
    bool next()
    {
        // Example: run() gives SQLITE_ROW, the first next() returns true without a step, and the
        // second steps. Once the state is DONE or an error, no further step is made.
        if (!std::exchange(m_fetched, false) && m_state == SQLITE_ROW)
            m_state = m_rows.step();
        return m_state == SQLITE_ROW;
    }
    int state() const { return m_state; }
    const QList<int>& columns() const { return m_rows.columns(); }
    // The library knows a value's size before it is materialised. So an oversized cell is refused
    // before it costs any memory.
    qint64 valueBytes(int k) const { return m_rows.valueBytes(k); }
    // SQLite's values are numbers or texts as they stand: no column type
    // changes them.
    QVariant value(int k) const { return cellValue(m_rows.value(k), CellKind::Driver, QMetaType::UnknownType, true, 0); }

private:
    SqliteQueryRows& m_rows;
    int m_state = SQLITE_DONE;
    bool m_fetched = false;
};

// What a read keeps of the rows it is handed, within its limits.
struct RowCollection
{
    // Holds a reference to the caller's list. columns() gives indices into this list, which may be
    // only a subset of it once a SQLite statement is narrowed.
    const QStringList& names; // every column of the result
    // A value below 1 means there is no row limit.
    qint64 maxRows;
    // The number of leading rows to step over. They are neither read nor counted against the byte
    // budget.
    qint64 skipRows;
    // With 0, every row is kept until the end of the read. With n > 0, rows are handed to `take`
    // in batches of n.
    qsizetype chunk;
    // Held by reference: the caller's function must outlive the collection. Returning false from
    // it ends the read with success.
    const std::function<bool(QList<DatabaseRow>&&)>& take;
    QList<DatabaseRow> collected;
    qint64 taken = 0; // rows read, those handed over included
    qint64 skipped = 0;
    qint64 bytes = 0;
    bool stopped = false; // the taker wants no more
};

// Whether no two column names differ only in case.
bool distinctColumns(const QStringList& names, QString& error)
{
    // Rows are keyed by column name and fields are looked up case-insensitively, so "Name" and
    // "NAME" would collide. Case folding catches that before any row is read.
    QSet<QString> folded;
    for (const QString& column : names) {
        const QString key = column.toCaseFolded();
        if (folded.contains(key)) {
            error = tx("Die Abfrage liefert die Spalte „%1“ mehrfach. Bitte verschiedene Spaltenaliasnamen verwenden.")
                        .arg(column);
            return false;
        }
        folded.insert(key);
    }
    return true;
}

// Collects the rows `rows` delivers; false with `error` when the columns,
// the limits or `cancelled` end the read. A cell is counted against the
// budget before it is read wherever its size is known before.
template<typename Rows>
bool collectRows(Rows& rows, RowCollection& read, const std::function<bool()>& cancelled, QString& error)
{
    // The duplicate-column check runs before the first row, so a bad query costs no reading.
    if (!distinctColumns(read.names, error))
        return false;
    // Cancellation is checked once per row.
    while (rows.next()) {
        if (cancelled())
            return false;
        // Rows stepped over count: a result is refused as a whole,
        // whichever of its rows a caller takes.
        if (read.skipped + read.taken >= maxDatabaseRows) {
            error = tooManyDatabaseRowsMessage();
            return false;
        }
        // Skipped rows are only counted. Their cells are never read and cost no budget.
        if (read.skipped < read.skipRows) {
            ++read.skipped;
            continue;
        }
        DatabaseRow row;
        const QList<int>& columns = rows.columns();
        for (int k = 0; k < columns.size(); ++k) {
            // Each cell costs cellOverhead plus its size. A 1 KiB byte array, for example, adds
            // 1088 bytes. When the size is known in advance, it is counted before the value is
            // read.
            qint64 size = rows.valueBytes(k);
            const bool sizeKnown = size >= 0;
            QVariant value = sizeKnown ? QVariant() : rows.value(k);
            if (!sizeKnown)
                size = valueBytes(value);
            read.bytes += cellOverhead + size;
            // Passing the budget fails the whole read. Rows already handed over in earlier chunks
            // stay with the taker.
            if (read.bytes > maxReadBytes) {
                error = tx("Die Abfrage liefert mehr als %1 MiB Daten. Bitte die Auswahl eingrenzen.")
                            .arg(maxReadBytes / (1024 * 1024));
                return false;
            }
            if (sizeKnown)
                value = rows.value(k);
            // columns.at(k) maps the k-th delivered column back to its name, so narrowed results
            // still key each value by the right column.
            row.insert(read.names.at(columns.at(k)), std::move(value));
        }
        read.collected.append(std::move(row));
        ++read.taken;
        // A full batch is moved out and `collected` is left empty. If the taker refuses more, the
        // read stops at once and reports success.
        if (read.chunk > 0 && read.collected.size() >= read.chunk
            && !read.take(std::exchange(read.collected, {}))) {
            read.stopped = true;
            return true;
        }
        // Example: maxRows 1 and skipRows 3 step over three rows and keep only the fourth.
        if (read.maxRows >= 1 && read.taken >= read.maxRows)
            break;
    }
    return true;
}

// The order is: a cancel check, the query check, opening the connection, running the query through
// SQLite's library or Qt's driver, and then collecting rows. Whatever was collected but not yet
// handed over goes to `take` at the end.
bool readRows(const EtkDatabaseSettings& settings, const QString& labelFilePath, QString& error,
              QStringList* columns, qint64 maxRows, const std::function<bool()>& cancel, qint64 skipRows,
              qsizetype chunk, const std::function<bool(QList<DatabaseRow>&&)>& take, const QStringList* fields)
{
    auto cancelled = [&] {
        if (cancel && cancel()) {
            error = cancelledMessage();
            return true;
        }
        return false;
    };
    // A read cancelled before it starts opens no connection.
    if (cancelled())
        return false;
    QString checkError;
    // The query has to pass checkLabelQuery before any connection is opened.
    if (!checkLabelQuery(settings.query, settings.driver, checkError)) {
        error = checkError;
        return false;
    }

    DatabaseConnection connection;
    if (!connection.open(settings, labelFilePath, error))
        return false;
    const QString notExecuted = tx("Die Datenbankabfrage konnte nicht ausgeführt werden. %1");
    const QString notRead = tx("Die Datensätze konnten nicht gelesen werden. %1");
    QStringList names;
    // `read` refers to `names`, which is filled only after the statement has run and before
    // collectRows is called.
    RowCollection read{names, maxRows, skipRows, chunk, take, {}};
    {
        // The inner block destroys the query and the watch, and with it the progress handler,
        // while the connection is still open.
        QSqlQuery query(connection.database);
        query.setForwardOnly(true);
        if (cancelled())
            return false;
        // The watch is installed before the statement runs, so long-running prepare-and-step work
        // is covered. For non-SQLite drivers it does nothing.
        SqliteWatch watch(connection.database, cancel);
        // Reports whether the watch stopped the statement. A cancellation takes precedence over a
        // timeout in the message.
        auto interrupted = [&] {
            if (watch.cancelled)
                error = cancelledMessage();
            else if (watch.timedOut)
                error = tx("Die Datenbankabfrage hat zu lange gedauert und wurde abgebrochen.");
            return watch.cancelled || watch.timedOut;
        };
        // A SQLite file is read through its library where Qt's driver runs
        // on ours: a cell then costs its size once, not five times, and
        // columns no one wants are not read.
        if (sqlite3* handle = sqliteConnection(connection.database)) {
            // The statement and its row reader live only inside this branch, which belongs to the
            // connection's SQLite handle.
            SqliteQueryRows statement(handle);
            LibraryRows rows(statement);
            QString failure;
            const bool prepared = statement.prepare(settings.query, failure);
            if (prepared && fields)
                statement.narrow(*fields);
            // Narrowing happens before the first step. When prepare fails, SQLITE_OK stands in as
            // the first state so that the failure text from prepare is reported.
            const int first = prepared ? rows.run() : SQLITE_OK;
            if (interrupted() || cancelled())
                return false;
            // The read is refused when prepare fails, when the first step is neither a row nor the
            // end, or when the statement yields no columns at all, as a non-SELECT statement does.
            if (!prepared || (first != SQLITE_ROW && first != SQLITE_DONE) || statement.names().isEmpty()) {
                // The mask takes the primary code from an extended result code, so any variant of
                // SQLITE_TOOBIG is reported as a value that is too large.
                if (prepared && (first & 0xff) == SQLITE_TOOBIG)
                    error = valueTooLargeMessage();
                else
                    error = notExecuted.arg(prepared && first != SQLITE_DONE ? statement.failure("Unable to fetch row")
                                                                             : failure);
                return false;
            }
            names = statement.names();
            if (!collectRows(rows, read, cancelled, error))
                return false;
            // When the taker stopped the read, it returns at once: `columns` is not written and
            // `error` is not cleared.
            if (read.stopped)
                return true;
            if (interrupted() || cancelled())
                return false;
            // After the loop, the state must be a row or the end. Anything else is a step error
            // that ended the rows early.
            if (rows.state() != SQLITE_ROW && rows.state() != SQLITE_DONE) {
                error = (rows.state() & 0xff) == SQLITE_TOOBIG ? valueTooLargeMessage()
                                                                 : notRead.arg(statement.failure("Unable to fetch row"));
                return false;
            }
        } else {
            // Only a statement that yields a result set is accepted on this path.
            const bool executed = query.exec(settings.query);
            if (interrupted() || cancelled())
                return false;
            // isSelect refuses statements that ran but return no rows.
            if (!executed || !query.isSelect()) {
                error = queryFailure(query, notExecuted);
                return false;
            }
            names = resultColumnNames(query);
            // SQLite hands numbers over as numbers and keeps text as text.
            DriverRows rows(query, isSqliteDatabaseDriver(settings.driver), connection.moneyDecimals);
            if (!collectRows(rows, read, cancelled, error))
                return false;
            if (read.stopped)
                return true;
            if (interrupted() || cancelled())
                return false;
            // next() also ends on an error, so a failed fetch is only seen here.
            if (query.lastError().isValid()) {
                error = queryFailure(query, notRead);
                return false;
            }
        }
    }
    // A taker that refuses the last batch still gets success, but `columns` and `error` are left
    // untouched.
    if (!read.collected.isEmpty() && !take(std::move(read.collected)))
        return true;
    if (columns)
        *columns = names;
    error.clear();
    return true;
}

} // namespace

// Reads the whole result in one batch (chunk 0). `rows` is replaced only on success. An empty
// result never calls the taker, so `rows` becomes empty.
bool readSqliteRows(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                    QList<DatabaseRow>& rows, QString& error, QStringList* columns, qint64 maxRows,
                    const std::function<bool()>& cancel, qint64 skipRows, const QStringList* fields)
{
    QList<DatabaseRow> collected;
    // With chunk 0 the taker is called at most once, so assigning replaces nothing that was
    // collected before.
    const auto keep = [&](QList<DatabaseRow>&& all) {
        collected = std::move(all);
        return true;
    };
    if (!readRows(settings, labelFilePath, error, columns, maxRows, cancel, skipRows, 0, keep, fields))
        return false;
    rows = std::move(collected);
    return true;
}

bool readSqliteRowChunks(const EtkDatabaseSettings& settings, const QString& labelFilePath, QString& error,
                         qint64 maxRows, const std::function<bool()>& cancel, qint64 skipRows, qsizetype chunk,
                         const std::function<bool(QList<DatabaseRow>&&)>& take, const QStringList* fields)
{
    // The chunk is forced to at least 1, so a 0 or negative value cannot turn a chunked read into
    // a single batch.
    return readRows(settings, labelFilePath, error, nullptr, maxRows, cancel, skipRows, std::max<qsizetype>(chunk, 1),
                    take, fields);
}

QString tooManyDatabaseRowsMessage()
{
    return tx("Die Abfrage liefert mehr als %1 Datensätze. Bitte die Auswahl eingrenzen.").arg(maxDatabaseRows);
}

// ---- binding -------------------------------------------------------------

bool sqliteField(const DatabaseRow& row, const QString& name, QVariant& value)
{
    // An exact name wins. Otherwise the first case-insensitive match met in iteration is used.
    // `value` is left as it was when no column matches.
    const auto exact = row.constFind(name);
    if (exact != row.constEnd()) {
        value = exact.value();
        return true;
    }
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            value = it.value();
            return true;
        }
    }
    return false;
}

namespace {

// Only text and barcode objects with data mode 3 take their text from a row.
bool boundFromDatabase(const EtkObject& object)
{
    return (object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode) && object.dataMode == 3;
}

// The number a value holds, for the number formats; false for a text.
bool databaseNumber(const QVariant& value, LabelNumber& number)
{
    // An integer gives its decimal digits and is marked whole. A double or float gives its
    // shortest digits ("1e+20"), and a decimal keeps its text. Strings, dates and null values give
    // false, so they are formatted as text.
    const int type = value.typeId();
    if (isWholeNumberType(type))
        number = {value.toString(), true};
    else if (type == QMetaType::Double || type == QMetaType::Float)
        number = {QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest), false};
    else if (value.metaType() == QMetaType::fromType<DatabaseDecimal>())
        number = {value.value<DatabaseDecimal>().text, false};
    else
        return false;
    return true;
}

// The text of a bound object; `fromNumber` tells whether it was made of a
// number.
QString boundText(const EtkObject& object, const DatabaseRow& row, bool& fromNumber)
{
    QVariant value;
    // A blank field name, or a field the row lacks, leaves the value null, and the text ends up
    // empty.
    if (!object.databaseField.trimmed().isEmpty())
        sqliteField(row, object.databaseField, value);
    QString text = value.isNull() ? QString() : value.toString();
    LabelNumber number;
    fromNumber = databaseNumber(value, number);
    // Only text objects with a number format and a nonempty value are formatted, so barcodes keep
    // the raw text. Numbers use the numeric overload and texts the overload for program-language
    // text.
    if (object.kind == ObjectKind::Text && object.numberFormat != 0 && !text.isEmpty()) {
        QString error;
        const bool formatted = fromNumber ? formatLabelNumber(object, number, text, error)
                                          : formatLabelNumber(object, text, error);
        // A value the format cannot handle shows as "Fehler" rather than failing the binding.
        if (!formatted)
            text = QStringLiteral("Fehler");
    }
    return text;
}

} // namespace

// Objects not bound to a row keep their own text.
QString boundSqliteText(const EtkObject& object, const DatabaseRow& row)
{
    bool fromNumber = false;
    return boundFromDatabase(object) ? boundText(object, row, fromNumber) : object.text;
}

// Collects every column a label needs from a record: fields of bound objects, and of conditions
// and image sources whose source letter is 0. Both object lists are searched. Fields keep their
// order of first appearance. Only exact-case duplicates and blank names are dropped.
QStringList labelRecordFields(const EtkDocument& document)
{
    QStringList fields;
    const auto add = [&fields](const QString& field) {
        if (!field.trimmed().isEmpty() && !fields.contains(field))
            fields.append(field);
    };
    for (const QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
        for (const EtkObject& object : *list) {
            if (boundFromDatabase(object))
                add(object.databaseField);
            // Only sources with letter 0 read from the record, so other letters add no field.
            if (object.condition && object.condition->source.letter == 0)
                add(object.condition->source.field);
            if (object.imageSource && object.imageSource->source.letter == 0)
                add(object.imageSource->source.field);
        }
    }
    return fields;
}

// Produces one note per distinct bound field that the query's columns lack. Field names are
// trimmed and compared with the columns case-insensitively.
QStringList missingBoundFieldNotes(const EtkDocument& document, const QStringList& columns)
{
    QStringList missing;
    for (const QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
        for (const EtkObject& object : *list) {
            const QString field = object.databaseField.trimmed();
            // `missing` keeps the trimmed name, so " Name" and "Name" give a single note.
            if (boundFromDatabase(object) && !field.isEmpty() && !columns.contains(field, Qt::CaseInsensitive)
                && !missing.contains(field))
                missing.append(field);
        }
    }
    QStringList notes;
    for (const QString& field : std::as_const(missing))
        notes.append(tx("Das Feld „%1“ fehlt in der Abfrage; was es zeigen soll, bleibt leer.").arg(field));
    return notes;
}

// Always succeeds. Formatting failures are written into the text as "Fehler" instead of being
// reported through `error`.
bool bindSqliteRow(EtkDocument& document, const DatabaseRow& row, QString& error)
{
    error.clear(); // an unformattable value reads "Fehler"
    // Besides the text, each bound object records whether that text came from a number, in
    // boundNumber.
    auto bindList = [&](QList<EtkObject>& objects) {
        for (qsizetype i = 0; i < objects.size(); ++i) {
            // Read before written: a list without bound objects stays shared.
            if (boundFromDatabase(objects.at(i))) {
                bool fromNumber = false;
                objects[i].text = boundText(objects.at(i), row, fromNumber);
                objects[i].boundNumber = fromNumber;
            }
        }
    };
    // The objects in both lists, on and outside the label, are bound from the same row.
    bindList(document.objects);
    bindList(document.outsideObjects);
    return true;
}

} // namespace marvolect

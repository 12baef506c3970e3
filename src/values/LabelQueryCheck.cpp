// The label-query check: a query from a label must be one reading
// statement. Quotes and comments are lexed the way each database family
// reads them, so that no text hides a second statement from the check.

#include "values/LabelDatabase_p.h"

#include "language/Translation.h"

#include <QRegularExpression>

namespace marvolect {

namespace {

// How one database family reads quotes and comments. Each kind is checked
// under every reading its server may use, so that no text hides from the
// check what the server would run.
struct SqlLexing
{
    bool backslashInSingle = false; // '\'' (MySQL; PostgreSQL without standard strings)
    bool backslashInDouble = false; // "\"" (MySQL strings in double quotes)
    bool escapeStrings = false;     // E'\'' (PostgreSQL)
    bool dollarQuotes = false;      // $tag$ ... $tag$ (PostgreSQL)
    bool nestedComments = false;    // /* /* */ */ (PostgreSQL, SQL Server)
    bool hashComments = false;      // # to the line end (MySQL)
    bool dashNeedsSpace = false;    // "-- " only with a blank after it (MySQL)
    bool slashComments = false;     // // to the line end (SQL Anywhere)
    bool backticks = false;         // `name` (MySQL)
    bool brackets = false;          // [name] (SQL Server, SQL Anywhere, Advantage)
    bool alternativeQuotes = false; // q'[ ... ]' (Oracle, Firebird)
};

QList<SqlLexing> lexingsOf(const DatabaseDriver* driver)
{
    SqlLexing standard;

    SqlLexing postgres;
    postgres.escapeStrings = true;
    postgres.dollarQuotes = true;
    postgres.nestedComments = true;
    SqlLexing postgresBackslash = postgres;
    postgresBackslash.backslashInSingle = true;

    SqlLexing mysql;
    mysql.backslashInSingle = true;
    mysql.backslashInDouble = true;
    mysql.hashComments = true;
    mysql.dashNeedsSpace = true;
    mysql.backticks = true;
    SqlLexing mysqlAnsiQuotes = mysql; // ANSI_QUOTES: "name" is an identifier
    mysqlAnsiQuotes.backslashInDouble = false;
    SqlLexing mysqlNoBackslash = mysqlAnsiQuotes; // NO_BACKSLASH_ESCAPES
    mysqlNoBackslash.backslashInSingle = false;

    SqlLexing sqlServer;
    sqlServer.brackets = true;
    sqlServer.nestedComments = true;
    SqlLexing sqlServerFlat = sqlServer;
    sqlServerFlat.nestedComments = false;
    SqlLexing anywhere = sqlServerFlat;
    anywhere.slashComments = true;

    SqlLexing quoting;
    quoting.alternativeQuotes = true;

    const QList<SqlLexing> all = {standard, postgres, postgresBackslash, mysql, mysqlAnsiQuotes,
                                  mysqlNoBackslash, sqlServer, sqlServerFlat, anywhere, quoting};
    if (isKind(driver, "PG"))
        return {postgres, postgresBackslash};
    if (isKind(driver, "MySQL"))
        return {mysql, mysqlAnsiQuotes, mysqlNoBackslash};
    if (isKind(driver, "MSSQL"))
        return {sqlServer, sqlServerFlat};
    if (isKind(driver, "Ora") || isKind(driver, "FB") || isKind(driver, "IB"))
        return {standard, quoting};
    if (isKind(driver, "DB2"))
        return {standard};
    // ASA, ADS and plain ODBC data sources: the server is not known.
    return all;
}

bool identifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

bool dollarTagChar(QChar c, bool first)
{
    if (c == u'_' || c.unicode() >= 0x80 || (c.unicode() < 0x80 && c.isLetter()))
        return true;
    return !first && c.unicode() < 0x80 && c.isDigit();
}

// End (exclusive) of a quoted text opened at `start` by `quote`, or -1.
qsizetype quotedEnd(const QString& sql, qsizetype start, QChar quote, bool backslash)
{
    const qsizetype n = sql.size();
    qsizetype i = start + 1;
    while (i < n) {
        const QChar c = sql.at(i);
        if (backslash && c == u'\\') {
            i += 2;
        } else if (c == quote) {
            if (i + 1 < n && sql.at(i + 1) == quote)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return -1;
}

qsizetype lineEnd(const QString& sql, qsizetype i)
{
    while (i < sql.size() && sql.at(i) != u'\r' && sql.at(i) != u'\n')
        ++i;
    return i;
}

// The query with quotes and comments replaced by one space each; false
// for an executable or hint comment, and for a text whose many unclosed
// openings would each be scanned to its end again (quadratic time).
bool visibleSql(const QString& sql, const SqlLexing& lex, QString& visible)
{
    visible.clear();
    const qsizetype n = sql.size();
    const qint64 rescanBudget = 16 * qint64(n) + (qint64(1) << 20);
    qint64 rescanned = 0;
    auto at = [&](qsizetype i) { return i < n ? sql.at(i) : QChar(); };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar previous = i > 0 ? sql.at(i - 1) : QChar();
        qsizetype end = -1;
        bool scanned = false; // an opening was searched for its close
        if (c == u'-' && at(i + 1) == u'-') {
            const QChar after = at(i + 2);
            if (!lex.dashNeedsSpace || i + 2 >= n || after.isSpace() || after.unicode() < 0x20)
                end = lineEnd(sql, i);
        } else if ((c == u'#' && lex.hashComments)
                   || (c == u'/' && at(i + 1) == u'/' && lex.slashComments)) {
            end = lineEnd(sql, i);
        } else if (c == u'/' && at(i + 1) == u'*') {
            qsizetype j = i + 2;
            while (j < n && sql.at(j).isSpace())
                ++j;
            if (at(j) == u'!' || at(j) == u'+' || ((at(j) == u'M' || at(j) == u'm') && at(j + 1) == u'!'))
                return false;
            scanned = true;
            int depth = 1;
            j = i + 2;
            while (j < n && depth > 0) {
                if (sql.at(j) == u'*' && at(j + 1) == u'/') {
                    --depth;
                    j += 2;
                } else if (lex.nestedComments && sql.at(j) == u'/' && at(j + 1) == u'*') {
                    ++depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            if (depth == 0)
                end = j;
        } else if (c == u'\'') {
            scanned = true;
            bool backslash = lex.backslashInSingle;
            if (lex.escapeStrings && (previous == u'E' || previous == u'e')
                && (i < 2 || !identifierChar(sql.at(i - 2))))
                backslash = true;
            if (lex.alternativeQuotes && (previous == u'q' || previous == u'Q')
                && (i < 2 || !identifierChar(sql.at(i - 2)) || sql.at(i - 2) == u'N'
                    || sql.at(i - 2) == u'n')
                && i + 1 < n) {
                const QChar open = sql.at(i + 1);
                QChar close = open;
                if (open == u'[') close = u']';
                else if (open == u'{') close = u'}';
                else if (open == u'(') close = u')';
                else if (open == u'<') close = u'>';
                for (qsizetype j = i + 2; j + 1 < n; ++j) {
                    if (sql.at(j) == close && sql.at(j + 1) == u'\'') {
                        end = j + 2;
                        break;
                    }
                }
            } else {
                end = quotedEnd(sql, i, c, backslash);
            }
        } else if (c == u'"') {
            scanned = true;
            end = quotedEnd(sql, i, c, lex.backslashInDouble);
        } else if (c == u'`' && lex.backticks) {
            scanned = true;
            end = quotedEnd(sql, i, c, false);
        } else if (c == u'[' && lex.brackets) {
            scanned = true;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == u']') {
                    if (at(j + 1) == u']') {
                        j += 2;
                        continue;
                    }
                    end = j + 1;
                    break;
                }
                ++j;
            }
        } else if (c == u'$' && lex.dollarQuotes && !identifierChar(previous)) {
            qsizetype j = i + 1;
            if (j < n && dollarTagChar(sql.at(j), true)) {
                while (j < n && dollarTagChar(sql.at(j), false))
                    ++j;
            }
            if (at(j) == u'$') {
                scanned = true;
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype close = sql.indexOf(tag, j + 1);
                if (close >= 0)
                    end = close + tag.size();
            }
        }
        if (end > i) {
            visible.append(u' ');
            i = end;
        } else {
            // Plain text, or an opening that is never closed: stays visible.
            if (scanned && (rescanned += n - i) > rescanBudget)
                return false;
            visible.append(c);
            ++i;
        }
    }
    return true;
}

const QRegularExpression& leadingSelect()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:(?:--[^\r\n]*(?:\r\n|\r|\n|$)|/\*[\s\S]*?\*/)\s*)*(?:SELECT|WITH)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& forbiddenOutsideQuotes()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*;|;\s*\S|/\*\s*[!+]|\b(?:INSERT|UPDATE|DELETE|MERGE|CREATE|ALTER|DROP|TRUNCATE|INTO|EXEC(?:UTE)?|CALL|COPY|COMMIT|ROLLBACK|GRANT|REVOKE)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

bool checkLabelQuery(const QString& query, const QString& driver, QString& error)
{
    if (!leadingSelect().match(query).hasMatch()) {
        error = tx("Die Datenbankabfrage muss mit SELECT oder WITH beginnen.");
        return false;
    }
    const DatabaseDriver* kind = databaseDriver(driver);
    if (kind != sqliteDatabaseKind()) {
        for (const SqlLexing& lexing : lexingsOf(kind)) {
            QString visible;
            if (!visibleSql(query, lexing, visible) || forbiddenOutsideQuotes().match(visible).hasMatch()) {
                error = tx("Die Etikettenabfrage muss aus einer einzelnen lesenden SELECT-Abfrage bestehen.");
                return false;
            }
        }
    }
    error.clear();
    return true;
}

} // namespace marvolect

// What the program prints from data, printed with --print-pdf and read
// back: every column type of SQLite, PostgreSQL, MariaDB and an ODBC source
// as the database's own client shows it, numbers through every number
// format from SQLite, PostgreSQL and MariaDB in German and English, masks
// on numbers written in either language, and date fields on the day of
// printing and export.

#include "../values/database_server_fixtures.h"
#include "document/EtkFile.h"
#include "testmain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <cstdlib>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Starts the program with LC_ALL and LANG set to the given locale and without the variables naming
// a display or a Qt platform plugin; each extra NAME=value entry is split at its first '=', so a
// value may itself contain '='.
ProgramRun runVyx(const QStringList& arguments, const QByteArray& locale, const QStringList& environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString& entry : environment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MARVOLECT_EXECUTABLE), arguments);
    return finishProgram(process);
}

// The text of every page, one entry per page, one line per printed text.
QList<QStringList> pageLines(const QString& pdf)
{
    QProcess process;
    // Given "-", pdftotext writes to standard output and ends each page with a form feed, so
    // splitting on '\f' yields one chunk per page.
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    QList<QStringList> pages;
    for (const QString& page : QString::fromUtf8(process.readAllStandardOutput()).split(u'\f')) {
        QStringList lines = page.split(u'\n', Qt::SkipEmptyParts);
        // Blank lines are skipped and textless chunks dropped, which removes the empty chunk after
        // the last form feed; a page printing nothing would vanish too, and the tests compare page
        // counts with record counts.
        if (!lines.isEmpty())
            pages.append(lines);
    }
    return pages;
}

// A left-aligned text of 110 x 4 mm in Arial of 3 mm on line `line` of a
// label 120 mm wide.
EtkObject line(int line)
{
    EtkObject text;
    text.kind = ObjectKind::Text;
    text.textFitMode = 1;
    text.x = 5;
    text.y = 3 + 5 * line;
    text.width = text.storedWidth = 110;
    text.height = text.storedHeight = 4;
    text.fontFamily = QStringLiteral("Arial");
    text.textHeightMm = 3;
    return text;
}

// The rows every database holds: a floating column, an exact decimal one
// (REAL in SQLite, which has none), whole cents, and a date, a time and a
// moment (text in SQLite).
const QStringList kRows = {
    QStringLiteral("(1, 2.5, 2.5, 250"),      QStringLiteral("(2, 0.45, 0.45, 45"),
    QStringLiteral("(3, 1000.1, 1000.1, 100010"), QStringLiteral("(4, 12, 12, 1200"),
    QStringLiteral("(5, -3.75, -3.75, -375"), QStringLiteral("(6, 0, 0, 0"),
};

// Creates werte with one database's floating, exact and moment types; each row in kRows leaves its
// parenthesis open and the insert appends the shared date, time and moment and closes it, so "(4,
// 12, 12, 1200" becomes "(4, 12, 12, 1200, '2024-02-29', '13:45:00', '2024-02-29 13:45:00')".
QStringList tableSetup(const QString& floating, const QString& exact, const QString& moment)
{
    QStringList statements = {QStringLiteral("CREATE TABLE werte (nr INTEGER, kommazahl %1, betrag %2, menge INTEGER, "
                                             "tag DATE, zeit TIME, stempel %3)")
                                  .arg(floating, exact, moment)};
    for (const QString& row : kRows)
        statements.append(QStringLiteral("INSERT INTO werte VALUES %1, '2024-02-29', '13:45:00', "
                                         "'2024-02-29 13:45:00')")
                              .arg(row));
    return statements;
}

// The three number columns, in the order the labels print them and germanTexts keys them.
const QStringList kColumns = {QStringLiteral("kommazahl"), QStringLiteral("betrag"), QStringLiteral("menge")};

// German texts of the six rows, by column and number format 0 to 6.
QMap<QString, QList<QStringList>> germanTexts(bool exactDecimals)
{
    // Splits one '|' separated string into the six rows' texts, in nr order.
    const auto rows = [](const char* texts) { return QString::fromUtf8(texts).split(u'|'); };
    // For floating values, format 0 keeps the raw text with a point, format 1 uses a comma with
    // only the digits needed, formats 2 to 5 round to one to four decimals (0.45 to 0,5 and -3.75
    // to -3,8), and format 6 is the mask with thousands points and euro.
    const QList<QStringList> decimals = {
        rows("2.5|0.45|1000.1|12|-3.75|0"),
        rows("2,5|0,45|1000,1|12|-3,75|0"),
        rows("2,5|0,5|1000,1|12,0|-3,8|0,0"),
        rows("2,50|0,45|1000,10|12,00|-3,75|0,00"),
        rows("2,500|0,450|1000,100|12,000|-3,750|0,000"),
        rows("2,5000|0,4500|1000,1000|12,0000|-3,7500|0,0000"),
        rows("2,50 €|0,45 €|1.000,10 €|12,00 €|-3,75 €|0,00 €"),
    };
    QList<QStringList> exact = decimals;
    // For the servers the exact column is a decimal with two places, so formats 0 and 1 keep both
    // digits, 12 printing as 12.00 and 12,00; SQLite's REAL column prints 12.
    if (exactDecimals) {
        exact[0] = rows("2.50|0.45|1000.10|12.00|-3.75|0.00");
        exact[1] = rows("2,50|0,45|1000,10|12,00|-3,75|0,00");
    }
    // For whole cents, formats 2 to 5 put a decimal comma one to four digits from the right, so
    // 250 prints as 25,0, 2,50, 0,250 and 0,0250, while format 6 masks 250 itself as 250,00 €.
    const QList<QStringList> cents = {
        rows("250|45|100010|1200|-375|0"),
        rows("250|45|100010|1200|-375|0"),
        rows("25,0|4,5|10001,0|120,0|-37,5|0,0"),
        rows("2,50|0,45|1000,10|12,00|-3,75|0,00"),
        rows("0,250|0,045|100,010|1,200|-0,375|0,000"),
        rows("0,0250|0,0045|10,0010|0,1200|-0,0375|0,0000"),
        rows("250,00 €|45,00 €|100.010,00 €|1.200,00 €|-375,00 €|0,00 €"),
    };
    // Keyed by column name; each value lists seven formats, each holding six row texts.
    return {{kColumns.at(0), decimals}, {kColumns.at(1), exact}, {kColumns.at(2), cents}};
}

// The same in English: the separators change places.
QString inEnglish(QString text)
{
    // Each character changes once in a single pass, so 1.000,10 € becomes 1,000.10 € without the
    // second swap undoing the first.
    for (QChar& c : text) {
        if (c == u',')
            c = u'.';
        else if (c == u'.')
            c = u',';
    }
    return text;
}

QString dayText(const QDate& day)
{
    // Day, month and four-digit year with points, for example 29.02.2024.
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

// What a printed value is compared with: the client's text, the plain
// shortest form of the floating-point number the client shows (NaN and the
// infinities as the client names them), or texts written here.
enum class Oracle { Client, Float, Written };

// A column of a type table: its SQL type, one SQL literal per record
// (NULL for the records beyond) and, for Oracle::Written, the expected texts.
struct TypeColumn
{
    // The column's name in the table, also used as the label's database field.
    QString name;
    // Inserted verbatim into CREATE TABLE; SQLite's w column has an empty type.
    QString type;
    // SQL literals or expressions inserted unquoted; the list's length sets how many records get a
    // value in this column.
    QStringList values;
    Oracle oracle = Oracle::Client;
    // Expected printed texts by record, read only for Oracle::Written; a record past its end
    // expects no line.
    QStringList written;
};

TypeColumn column(const char* name, const char* type, const QStringList& values, Oracle oracle = Oracle::Client,
                  const QStringList& written = {})
{
    return {QString::fromLatin1(name), QString::fromLatin1(type), values, oracle, written};
}

// The longest value list decides how many records a type table gets: 13 for PostgreSQL's f8, 10
// for SQLite's r.
qsizetype recordCount(const QList<TypeColumn>& columns)
{
    qsizetype count = 0;
    for (const TypeColumn& c : columns)
        count = std::max(count, c.values.size());
    return count;
}

// nr comes first and is numbered from 1, so ORDER BY nr returns records in value-list order; a
// shorter column gets NULL, so PostgreSQL's uuid has a value only in record 1.
QStringList typeTableSetup(const QString& table, const QList<TypeColumn>& columns)
{
    QStringList definitions = {QStringLiteral("nr INTEGER")};
    for (const TypeColumn& c : columns)
        definitions.append(c.name + u' ' + c.type);
    QStringList statements = {QStringLiteral("CREATE TABLE %1 (%2)").arg(table, definitions.join(QStringLiteral(", ")))};
    for (qsizetype record = 0; record < recordCount(columns); ++record) {
        QStringList values = {QString::number(record + 1)};
        for (const TypeColumn& c : columns)
            values.append(c.values.value(record, QStringLiteral("NULL")));
        statements.append(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, values.join(QStringLiteral(", "))));
    }
    return statements;
}

// The plain decimal of the shortest digits of the number a client shows,
// worked out with the standard library's own shortest digits.
QString plainShortest(const QString& shown)
{
    const QByteArray latin = shown.toLatin1();
    char* end = nullptr;
    const double value = std::strtod(latin.constData(), &end);
    // Anything that is not wholly one finite number comes back as shown: NaN, Infinity, abc, an
    // empty text or a number with a comma.
    if (latin.isEmpty() || end != latin.constData() + latin.size() || !std::isfinite(value))
        return shown;
    char buffer[64];
    // Scientific to_chars with no precision gives the shortest digits that read back as the same
    // double, so 0.1 + 0.2 becomes 3.0000000000000004e-01.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const QString scientific = QString::fromLatin1(buffer, written.ptr - buffer);
    const qsizetype e = scientific.indexOf(u'e');
    QString digits = scientific.left(e);
    const bool negative = digits.startsWith(u'-');
    digits.remove(u'-').remove(u'.');
    // The point falls one place after the exponent: 2.5e+00 gives digits 25 and point 1, so 2.5;
    // 1e+07 gives point 8, so 1 padded to 10000000; 1e-05 gives point -4, so 0.00001.
    const int point = 1 + scientific.mid(e + 1).toInt();
    QString plain;
    if (point <= 0)
        plain = QStringLiteral("0.") + QString(-point, u'0') + digits;
    else if (point >= digits.size())
        plain = digits + QString(point - digits.size(), u'0');
    else
        plain = digits.left(point) + u'.' + digits.mid(point);
    // The sign stripped from the digits goes back in front, so -3.75 comes back as -3.75.
    return negative ? u'-' + plain : plain;
}

// Runs a database client; its output split into records and fields.
QList<QStringList> clientRecords(const QStringList& command, const QString& separator,
                                 const QStringList& environment = {})
{
    // The given entries are added to the test's environment, so the PostgreSQL password reaches
    // psql just as it reaches the program.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(command.first(), command.mid(1));
    const ProgramRun run = finishProgram(process);
    // A failing client only warns; its lacking output then fails the test's record count check.
    if (run.exitCode != 0)
        qWarning("%s: %s", qPrintable(command.first()), qPrintable(run.err));
    QList<QStringList> records;
    // Empty lines are skipped, and each other line splits into the record's fields in query order.
    for (const QString& record : run.out.split(u'\n', Qt::SkipEmptyParts))
        records.append(record.split(separator));
    return records;
}

// A text bound to each column, one below the other, on a label tall
// enough for all.
EtkDocument typeLabel(const QList<TypeColumn>& columns, const QString& table)
{
    // Page equals label, 120 mm wide and 10 + 5n mm high, enough for n lines ending at 5n + 2 mm;
    // column i prints on line i.
    EtkDocument document = newEtkDocument();
    document.labelWidth = document.pageWidth = 120;
    document.labelHeight = document.pageHeight = 10 + 5 * columns.size();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        EtkObject text = line(int(i));
        text.dataMode = 3;
        text.databaseField = columns.at(i).name;
        document.objects.append(text);
    }
    document.database.active = true;
    // Records in nr order, as in the client's query, so page k is compared with client record k.
    document.database.query = QStringLiteral("SELECT * FROM %1 ORDER BY nr").arg(table);
    return document;
}

// The ASCII unit separator, used as field separator for psql and sqlite3 so commas, tabs or pipes
// inside texts do not split fields.
const QString kUnitSeparator = QStringLiteral("\x1f");

// What the SQLite client shows of a column: floating-point numbers with all
// their digits, which its own text form (15 digits) does not have.
QString sqliteClientColumn(const TypeColumn& c)
{
    // Only Float columns are rewritten; other oracles compare with the column's text as the client
    // gives it.
    if (c.oracle != Oracle::Float)
        return c.name;
    // Real values get printf's longer scientific text, which plainShortest reads back and reduces;
    // integers and texts in the same column pass through as stored.
    return QStringLiteral("CASE typeof(%1) WHEN 'real' THEN printf('%!.17e', %1) ELSE %1 END").arg(c.name);
}

QList<TypeColumn> postgresColumns()
{
    // Quotes are doubled inside literals, so 'Dübel ''M6''' stores Dübel 'M6'; now() and sums such
    // as 0.1::float8 + 0.2::float8 are worked out by the server at insert, and the client and the
    // program both read the stored result.
    return {
        column("txt", "text", {"'Schraube'", "''", "NULL", "'Dübel ''M6'''", "'ß€'"}),
        column("i8", "bigint", {"9223372036854775807", "-9223372036854775808", "0", "-1"}),
        column("i4", "integer", {"2147483647", "-2147483648", "0"}),
        column("i2", "smallint", {"32767", "-32768"}),
        column("n", "numeric", {"1.50", "0.000001", "-123456789012345678901234567890.123", "'NaN'", "1e20", "0",
                                "'Infinity'"}),
        column("n2", "numeric(10,2)", {"1", "-0.10", "12345678.05", "0"}),
        column("f8", "double precision",
               {"1e7", "100000", "0.00001", "2.5", "12", "0.1::float8 + 0.2::float8", "1e300",
                "-1.7976931348623157e308", "'NaN'", "'Infinity'", "'-Infinity'", "5e-324", "'-0'"},
               Oracle::Float),
        column("f4", "real", {"0.1", "3.4028235e38", "1e-5", "'Infinity'", "'NaN'", "16777216", "-1.4e-45"},
               Oracle::Float),
        column("m", "money",
               {"'-12.34'", "'1234567.89'", "0", "'0.01'", "'-92233720368547758.08'", "'92233720368547758.07'"},
               Oracle::Written, {"-12.34", "1234567.89", "0.00", "0.01", "-92233720368547758.08", "92233720368547758.07"}),
        column("o", "oid", {"0", "4294967295", "12345"}),
        column("b", "boolean", {"true", "false"}, Oracle::Written, {"true", "false"}),
        column("d", "date", {"'2024-02-29'", "'0044-03-15 BC'", "'infinity'", "'-infinity'", "'0001-01-01'",
                             "'5874897-12-31'"}),
        column("t", "time", {"'23:59:59.999999'", "'00:00:00.000001'", "'24:00:00'", "'13:45:00'", "'00:00:00'",
                             "'12:00:00.5'"}),
        column("ttz", "timetz", {"'13:45:00+02'", "'13:45:00.5-05:30'", "'00:00:00+14'", "'23:59:59.999999-12'",
                                 "'12:00:00+05:45:30'"}),
        column("ts", "timestamp", {"'2024-12-31 23:59:59.999999'", "'9999-12-31 23:59:59.999999'",
                                   "'2000-01-01 00:00:00.000001'", "'2024-02-29 13:45:00.123456'", "'infinity'",
                                   "'0044-03-15 12:00:00 BC'", "now()"}),
        column("tz", "timestamptz", {"'2024-12-31 23:59:59.999999+02'", "'2024-02-29 13:45:00+05:30'", "now()",
                                     "'-infinity'"}),
        column("iv", "interval", {"'1 day 02:00:00.5'", "'-1 year -2 mons'", "'00:00:00.000001'"}),
        column("u", "uuid", {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"}),
    };
}

QList<TypeColumn> mariadbColumns()
{
    // Types with no counterpart in the other tables; the bit column's expected texts are its
    // values as decimals, b'101' being 5.
    return {
        column("txt", "varchar(50)", {"'Schraube'", "''", "NULL", "'Dübel ''M6'''", "'ß€'"}),
        column("i8", "bigint", {"9223372036854775807", "-9223372036854775808", "0"}),
        column("ub", "bigint unsigned", {"18446744073709551615", "0", "9223372036854775808"}),
        column("ti", "tinyint", {"127", "-128"}),
        column("dc", "decimal(65,30)", {"1.5", "-0.000000000000000000000000000001",
                                        "99999999999999999999999999999999999.999999999999999999999999999999"}),
        column("d2", "decimal(10,2)", {"1", "-0.10", "12345678.05"}),
        column("f8", "double", {"1e7", "100000", "0.00001", "1e300", "-1.7976931348623157e308", "0.1e0 + 0.2e0",
                                "12", "2.5"},
               Oracle::Float),
        column("f4", "float", {"0.1", "3.40282e38", "1e-5", "16777216", "-1.17549e-38"}, Oracle::Float),
        column("b", "bit(8)", {"b'101'", "b'0'", "b'11111111'"}, Oracle::Written, {"5", "0", "255"}),
        column("y", "year", {"2024", "0", "1901", "2155"}),
        column("d", "date", {"'2024-02-29'", "'0000-00-00'", "'9999-12-31'", "'1000-01-01'", "'2024-00-00'"}),
        column("dt", "datetime(6)", {"'2024-12-31 23:59:59.999999'", "'9999-12-31 23:59:59.999999'",
                                     "'0000-00-00 00:00:00'", "'2000-01-01 00:00:00.000001'",
                                     "'2024-02-29 13:45:00.123456'", "now(6)"}),
        column("dt0", "datetime", {"'2024-02-29 13:45:00'", "'0000-00-00 00:00:00'"}),
        column("ts", "timestamp(6) NULL", {"'2024-12-31 23:59:59.999999'", "NULL", "'0000-00-00 00:00:00'"}),
        column("tm", "time(6)", {"'-838:59:59'", "'838:59:59'", "'00:00:00.000001'", "'23:59:59.999999'"}),
    };
}

QList<TypeColumn> sqliteColumns()
{
    // SQLite takes a declared type only as an affinity, so NUMERIC turns 1.50 and '12' into
    // numbers but keeps 'abc' as text, and the untyped w keeps whatever it is given; 9e999 and
    // -9e999 overflow to the infinities.
    return {
        column("txt", "TEXT", {"'Schraube'", "''", "NULL", "'Dübel'", "'1,234.50'"}),
        column("i", "INTEGER", {"9223372036854775807", "-9223372036854775808", "0"}),
        column("r", "REAL", {"100000", "1000000", "0.00001", "12.0", "9e999", "-9e999", "0.1 + 0.2", "1e300", "2.5",
                             "5e-324"},
               Oracle::Float),
        column("n", "NUMERIC", {"1.50", "'12'", "0.1 + 0.2", "'abc'"}, Oracle::Float),
        column("w", "", {"1", "2.5", "'abc'", "NULL", "1e-7", "''"}, Oracle::Float),
        column("d", "DATETIME", {"'2024-12-31 23:59:59.999999'", "'0000-00-00'"}),
    };
}

// Through ODBC: the SQLite ODBC driver hands floating-point numbers over in
// 15 digits and an INTEGER column as 32-bit numbers.
QList<TypeColumn> odbcColumns()
{
    // Read from the odbc table in the same werte.db file that initTestCase registers as the ODBC
    // source.
    return {
        column("txt", "TEXT", {"'Schraube'", "''", "NULL", "'Dübel'"}),
        column("i", "INTEGER", {"2147483647", "-2147483648", "0"}),
        column("r", "REAL", {"100000", "0.00001", "12.0", "2.5", "1e300", "-1.5e-7"}, Oracle::Float),
    };
}

} // namespace

// Prints labels bound to four kinds of database through the program's command line and compares
// the text read back from the PDF; the servers, the ODBC source and the SQLite file are set up
// once in initTestCase and used by every function.
class PrintedValuesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Its port, user and password go to the labels and to psql through connect.
    PostgresServer m_postgres;
    MariaDbServer m_mariadb;
    OdbcSetup m_odbc;

    // Labels, PDFs and werte.db all live in the temporary folder.
    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Prints every record of the label into a PDF named after `name`; the
    // text lines of its pages, or false with what went wrong.
    bool printRecords(const EtkDocument& document, const QString& name, const QByteArray& locale,
                      const QStringList& environment, QList<QStringList>& pages, QString& error) const
    {
        // Both files are named after name, so runs that pass the same name, as the rows of
        // masksInGermanAndEnglish do, overwrite each other's label and PDF.
        const QString label = path(name + QStringLiteral(".etk"));
        const QString pdf = path(name + QStringLiteral(".pdf"));
        if (!saveEtk(label, document, error))
            return false;
        // The page counts the tests compare rest on these arguments printing one page per record
        // of the query.
        const ProgramRun result = runVyx({label, QStringLiteral("--print-pdf"), pdf, QStringLiteral("--records"),
                                          QStringLiteral("--record-count"), QStringLiteral("0")},
                                         locale, environment);
        // Any text on standard error fails the run even with exit code 0, so program warnings
        // count as errors.
        if (result.exitCode != 0 || !result.err.isEmpty()) {
            error = QStringLiteral("exit code %1: %2").arg(result.exitCode).arg(result.err);
            return false;
        }
        pages = pageLines(pdf);
        return true;
    }

    // Points the label at the database; the environment the program and
    // the client need for it.
    QStringList connect(EtkDocument& document, const QString& database) const
    {
        // SQLite and ODBC need no environment and PostgreSQL only its password; every name other
        // than the first three is set up for MariaDB, whose user offen has no password and is
        // granted SELECT in initTestCase.
        if (database == u"SQLite") {
            document.database.driver = QStringLiteral("SQLite");
            document.database.fileName = path(QStringLiteral("werte.db"));
        } else if (database == u"ODBC") {
            document.database.driver = QStringLiteral("ODBC");
            // Werte is the ODBC source name registered in initTestCase, not a file path.
            document.database.fileName = QStringLiteral("Werte");
        } else if (database == u"PostgreSQL") {
            document.database.driver = QStringLiteral("PG");
            document.database.server = QStringLiteral("127.0.0.1");
            document.database.port = m_postgres.port;
            document.database.fileName = QStringLiteral("postgres");
            document.database.user = m_postgres.user;
            return {QStringLiteral("PGPASSWORD=") + m_postgres.password};
        } else {
            document.database.driver = QStringLiteral("QMYSQL");
            document.database.server = QStringLiteral("127.0.0.1");
            document.database.port = m_mariadb.port;
            document.database.fileName = m_mariadb.database;
            document.database.user = QStringLiteral("offen");
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QString error;
        // The source is registered before werte.db exists; the file is written further down.
        QVERIFY2(m_odbc.start({}, error), qPrintable(error));
        QVERIFY2(m_odbc.addSqliteSource(QStringLiteral("Werte"), path(QStringLiteral("werte.db")), error),
                 qPrintable(error));
        QVERIFY2(m_postgres.start(error), qPrintable(error));
        const QStringList moneySetup = {QStringLiteral("CREATE TABLE geld (m1 money, m2 money)"),
                                        // A money text is read in the server's currency: numbers are not.
                                        QStringLiteral("INSERT INTO geld VALUES (-12.34::numeric, 1234567.89::numeric)")};
        // The werte table, the type table, the money table and a further database with a German
        // monetary locale are all created in one batch on the default database.
        QVERIFY2(m_postgres.execute(tableSetup(QStringLiteral("double precision"), QStringLiteral("numeric(10,2)"),
                                               QStringLiteral("timestamp"))
                                        + typeTableSetup(QStringLiteral("typen"), postgresColumns())
                                        + moneySetup
                                        + QStringList{QStringLiteral("CREATE DATABASE euro"),
                                                      QStringLiteral("ALTER DATABASE euro SET lc_monetary "
                                                                     "= 'de_DE.UTF-8'")},
                                    error),
                 qPrintable(error));
        // The same money where the server writes it in euros.
        QVERIFY2(executeOn(
                     QStringLiteral("QPSQL"),
                     [&](QSqlDatabase& db) {
                         // Only host, port and database name are set here; user, password and the
                         // statements are passed alongside.
                         db.setHostName(QStringLiteral("127.0.0.1"));
                         db.setPort(m_postgres.port);
                         db.setDatabaseName(QStringLiteral("euro"));
                     },
                     m_postgres.user, m_postgres.password, moneySetup, error),
                 qPrintable(error));
        QVERIFY2(m_mariadb.start(error), qPrintable(error));
        // Zero dates are kept as the server's own mode allows them.
        QVERIFY2(m_mariadb.execute(tableSetup(QStringLiteral("double"), QStringLiteral("decimal(10,2)"),
                                              QStringLiteral("datetime"))
                                       + QStringList{QStringLiteral("SET SESSION sql_mode = ''")}
                                       + typeTableSetup(QStringLiteral("typen"), mariadbColumns())
                                       + QStringList{QStringLiteral("CREATE USER 'offen'@'127.0.0.1'"),
                                                     QStringLiteral("GRANT SELECT ON etiketten.* TO "
                                                                    "'offen'@'127.0.0.1'")},
                                   error, true),
                 qPrintable(error));
        {
            // The tables are written through a named Qt connection inside a block, so the database
            // and query objects are gone before removeDatabase frees the name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(path(QStringLiteral("werte.db")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            // werte, typen, the odbc table and masken all go into the one werte.db that the SQLite
            // and ODBC labels read.
            for (const QString& statement : tableSetup(QStringLiteral("REAL"), QStringLiteral("REAL"),
                                                       QStringLiteral("TEXT"))
                     + typeTableSetup(QStringLiteral("typen"), sqliteColumns())
                     + typeTableSetup(QStringLiteral("odbc"), odbcColumns())
                     + QStringList{QStringLiteral("CREATE TABLE masken (englisch TEXT, deutsch TEXT, gewicht TEXT, "
                                                  "million TEXT, komma TEXT, zahl REAL)"),
                                   QStringLiteral("INSERT INTO masken VALUES ('1,234.50', '1.234,50', '1.250', "
                                                  "'1,000,000.25', '2,5', 100000.0)")})
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }

    // Every column type with its edge values, printed unformatted, against
    // what the database's own client shows of the same rows: texts, exact
    // numbers, dates and times as the client writes them, floating-point
    // numbers in the plain form of their shortest digits, and the values
    // whose client form is no text for a label (money with the server's
    // currency, bits as bytes, booleans as t and f) as written above.
    void everyTypeAsItsClientShowsIt_data()
    {
        QTest::addColumn<QString>("database");
        for (const char* database : {"SQLite", "PostgreSQL", "MariaDB", "ODBC"})
            QTest::newRow(database) << QString::fromLatin1(database);
    }

    void everyTypeAsItsClientShowsIt()
    {
        QFETCH(QString, database);
        // Each row picks its column list and table; ODBC reads its own odbc table, the others
        // their typen table.
        const QList<TypeColumn> columns = database == u"PostgreSQL" ? postgresColumns()
                                        : database == u"MariaDB"    ? mariadbColumns()
                                        : database == u"ODBC"       ? odbcColumns()
                                                                    : sqliteColumns();
        const QString table = database == u"ODBC" ? QStringLiteral("odbc") : QStringLiteral("typen");
        EtkDocument document = typeLabel(columns, table);
        const QStringList environment = connect(document, database);

        QStringList names;
        for (const TypeColumn& c : columns)
            names.append(database == u"SQLite" || database == u"ODBC" ? sqliteClientColumn(c) : c.name);
        const QString query = QStringLiteral("SELECT %1 FROM %2 ORDER BY nr").arg(names.join(u','), table);
        QList<QStringList> client;
        if (database == u"PostgreSQL") {
            // -X skips any startup file, -A and -t give unaligned rows without header or footer,
            // and -F sets the separator; psql shows NULL as an empty field.
            client = clientRecords({QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-A"),
                                    QStringLiteral("-t"), QStringLiteral("-F"), kUnitSeparator, QStringLiteral("-h"),
                                    QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_postgres.port),
                                    QStringLiteral("-U"), m_postgres.user, QStringLiteral("-d"),
                                    QStringLiteral("postgres"), QStringLiteral("-c"), query},
                                   kUnitSeparator, environment);
        } else if (database == u"MariaDB") {
            // --no-defaults skips option files, -N drops the header, -B gives tab-separated rows
            // and -r leaves special characters unescaped; user offen connects over TCP without a
            // password.
            client = clientRecords({QStringLiteral("mariadb"), QStringLiteral("--no-defaults"), QStringLiteral("-N"),
                                    QStringLiteral("-B"), QStringLiteral("-r"), QStringLiteral("--protocol=TCP"),
                                    QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-P"),
                                    QString::number(m_mariadb.port), QStringLiteral("-u"), QStringLiteral("offen"),
                                    m_mariadb.database, QStringLiteral("-e"), query},
                                   QStringLiteral("\t"));
            // The batch client writes NULL as the word itself, so any field that is exactly NULL
            // becomes empty and matches a label that prints nothing there.
            for (QStringList& record : client)
                record.replaceInStrings(QRegularExpression(QStringLiteral("^NULL$")), QString());
        } else {
            // sqlite3 shows NULL as an empty field.
            client = clientRecords({QStringLiteral("sqlite3"), QStringLiteral("-batch"), QStringLiteral("-noheader"),
                                    QStringLiteral("-separator"), kUnitSeparator, path(QStringLiteral("werte.db")),
                                    query},
                                   kUnitSeparator);
        }
        // The client must show one record per entry of the longest value list.
        QCOMPARE(client.size(), recordCount(columns));

        QList<QStringList> pages;
        QString error;
        // Printed under a German locale, yet unformatted values must match the client's text
        // exactly, points and all.
        QVERIFY2(printRecords(document, database + QStringLiteral("-typen"), "de_DE.UTF-8", environment, pages, error),
                 qPrintable(error));
        QCOMPARE(pages.size(), client.size());
        for (qsizetype record = 0; record < pages.size(); ++record) {
            // Empty values print nothing, so only the others have a line.
            QStringList wanted;
            QStringList named;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const TypeColumn& c = columns.at(i);
                // value() gives an empty text where a record has fewer fields than there are
                // columns.
                const QString shown = client.at(record).value(i);
                // Written columns take the texts above in place of the client's; Float columns are
                // normalized, so a client showing 1e+07 is compared as 10000000.
                const QString text = c.oracle == Oracle::Written ? c.written.value(record)
                                   : c.oracle == Oracle::Float   ? plainShortest(shown)
                                                                 : shown;
                if (!text.isEmpty()) {
                    wanted.append(text);
                    // The name=text list feeds only the failure message, showing which column each
                    // expected line belongs to.
                    named.append(c.name + QStringLiteral("=") + text);
                }
            }
            QVERIFY2(pages.at(record) == wanted,
                     qPrintable(QStringLiteral("record %1\n  printed: %2\n  wanted:  %3")
                                    .arg(record + 1)
                                    .arg(pages.at(record).join(QStringLiteral(" | ")), named.join(QStringLiteral(" | ")))));
        }
    }

    void numbersDatesAndTimes_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QByteArray>("locale");
        // Three databases by two locales give six rows; ODBC takes no part here.
        for (const char* database : {"SQLite", "PostgreSQL", "MariaDB"}) {
            for (const char* locale : {"de_DE.UTF-8", "en_US.UTF-8"})
                QTest::addRow("%s, %s", database, locale) << QString::fromLatin1(database) << QByteArray(locale);
        }
    }

    // Each column through number formats 0 to 6 (the mask "#,##0.00 €"),
    // then the date, the time and the moment: one page per record.
    void numbersDatesAndTimes()
    {
        QFETCH(QString, database);
        QFETCH(QByteArray, locale);
        EtkDocument document = newEtkDocument();
        document.labelWidth = document.pageWidth = 120;
        document.labelHeight = document.pageHeight = 130;
        int at = 0;
        for (const QString& column : kColumns) {
            for (int format = 0; format <= 6; ++format) {
                EtkObject text = line(at++);
                text.dataMode = 3;
                text.databaseField = column;
                // Every line carries the same mask, yet only format 6 shows it in the expected
                // texts.
                text.numberFormat = format;
                text.numberMask = QStringLiteral("#,##0.00 €");
                document.objects.append(text);
            }
        }
        for (const char* column : {"tag", "zeit", "stempel"}) {
            EtkObject text = line(at++);
            text.dataMode = 3;
            text.databaseField = QString::fromLatin1(column);
            document.objects.append(text);
        }
        document.database.active = true;
        document.database.query = QStringLiteral("SELECT * FROM werte ORDER BY nr");
        const QStringList environment = connect(document, database);
        QList<QStringList> pages;
        QString error;
        QVERIFY2(printRecords(document, database + u'-' + QString::fromLatin1(locale.left(2)), locale, environment,
                              pages, error),
                 qPrintable(error));
        const bool german = locale.startsWith("de");
        // SQLite's betrag column is REAL, so it gets the texts without the exact column's trailing
        // zeros.
        const auto texts = germanTexts(database != u"SQLite");
        // werte has six rows, one page each.
        QCOMPARE(pages.size(), kRows.size());
        for (qsizetype record = 0; record < pages.size(); ++record) {
            QStringList expected;
            for (const QString& column : kColumns) {
                for (int format = 0; format <= 6; ++format) {
                    const QString text = texts.value(column).at(format).at(record);
                    // Format 0 is the raw text and reads the same in both locales; the other
                    // formats swap separators in English, so 2,50 € becomes 2.50 €.
                    expected.append(german || format == 0 ? text : inEnglish(text));
                }
            }
            // Date, time and moment print in the ISO form of the stored values, the same for every
            // database and locale.
            expected << QStringLiteral("2024-02-29") << QStringLiteral("13:45:00")
                     << QStringLiteral("2024-02-29 13:45:00");
            QCOMPARE(pages.at(record), expected);
        }
    }

    // Masks on numbers in German and in English: text values read with the
    // separators of the program language, a field link's source with those
    // its own format wrote, numbers and money (whatever the server's
    // monetary locale) as numbers; all written with the locale's separators.
    void masksInGermanAndEnglish_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QStringList>("expected");
        // Each row's expected texts split on '|' into the page's lines in label order.
        const auto row = [](const char* database, const char* locale, const char* expected) {
            QTest::addRow("%s, %s", database, locale)
                << QString::fromLatin1(database) << QByteArray(locale) << QString::fromUtf8(expected).split(u'|');
        };
        // The English price, the German price, the weight, the million and
        // the decimal comma through masks; the English price's text and a
        // field link to it; the floating-point number through a mask, its
        // text and a field link to that.
        row("SQLite", "de_DE.UTF-8",
            "1,23|1.234,50|1250,000 kg|1,00|2,50|1,234.50|1,23 EUR|100.000|100000|100.000");
        // English reads the weight text 1.250 as 1.25 and prints 1.250 kg where German reads 1250
        // and prints 1250,000 kg; the REAL 100000 prints through #,##0 as 100,000 in English and
        // 100.000 in German, and unmasked as 100000 in both.
        row("SQLite", "en_US.UTF-8",
            "1,234.50|1.23|1.250 kg|1,000,000.25|2.50|1,234.50|1234.50 EUR|100,000|100000|100,000");
        // Two amounts of money through "0.00" and "#,##0.00", and a field
        // link with "0.00" to the second.
        for (const char* database : {"PostgreSQL", "PostgreSQL, German money"}) {
            // Money is read as a number in both databases, so the German-money database expects
            // the same texts as the default one.
            row(database, "de_DE.UTF-8", "-12,34|1.234.567,89|1234567,89");
            row(database, "en_US.UTF-8", "-12.34|1,234,567.89|1234567.89");
        }
    }

    void masksInGermanAndEnglish()
    {
        QFETCH(QString, database);
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, expected);
        EtkDocument document = newEtkDocument();
        document.labelWidth = document.pageWidth = 120;
        document.labelHeight = document.pageHeight = 60;
        const auto bound = [&](const char* field, const char* mask) {
            // Each text goes on the next line and gets its position from 1 as its number, which
            // linked() takes to name its source.
            EtkObject text = line(int(document.objects.size()));
            text.number = int(document.objects.size()) + 1;
            text.dataMode = 3;
            text.databaseField = QString::fromLatin1(field);
            // An empty mask leaves the format at 0, the unformatted text.
            text.numberFormat = *mask ? 6 : 0;
            text.numberMask = QString::fromUtf8(mask);
            document.objects.append(text);
        };
        const auto linked = [&](int number, const char* mask) {
            EtkObject text = line(int(document.objects.size()));
            text.number = int(document.objects.size()) + 1;
            text.dataMode = 6;
            // The link's source is the object whose number was passed in.
            text.copyFields[11] = EtkCopyField{'T', number, 0, 0};
            text.numberFormat = 6;
            text.numberMask = QString::fromUtf8(mask);
            document.objects.append(text);
        };
        QStringList environment;
        if (database == u"SQLite") {
            bound("englisch", "#,##0.00");
            bound("deutsch", "#,##0.00");
            bound("gewicht", "0.000 kg");
            bound("million", "#,##0.00");
            bound("komma", "0.00");
            bound("englisch", "");
            // Object 6 is the unmasked englisch text, so this link prints its value again through
            // its own mask.
            linked(6, "0.00 'EUR'");
            bound("zahl", "#,##0");
            bound("zahl", "");
            // Object 9 is the unmasked zahl text.
            linked(9, "#,##0");
            environment = connect(document, database);
            // connect does not touch the query, which is set afterwards; masken holds one row.
            document.database.query = QStringLiteral("SELECT * FROM masken");
        } else {
            bound("m1", "0.00");
            bound("m2", "#,##0.00");
            // Object 2 is m2 through #,##0.00.
            linked(2, "0.00");
            // The row's own name would fall into connect's MariaDB branch, so the plain name is
            // passed and the database name is switched afterwards.
            environment = connect(document, QStringLiteral("PostgreSQL"));
            if (database.contains(u"German"))
                document.database.fileName = QStringLiteral("euro");
            document.database.query = QStringLiteral("SELECT * FROM geld");
        }
        document.database.active = true;
        QList<QStringList> pages;
        QString error;
        QVERIFY2(printRecords(document, QStringLiteral("masken"), locale, environment, pages, error),
                 qPrintable(error));
        // Each run reads a one-row table, so it prints exactly one page.
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first(), expected);
    }

    void dateFieldsOnTheDayOfPrinting_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("print") << QStringLiteral("--print-pdf");
        QTest::newRow("export") << QStringLiteral("--pdf");
    }

    // Stored texts from another day: each field shows the day the label is
    // printed or exported, the free masks with what they add.
    void dateFieldsOnTheDayOfPrinting()
    {
        QFETCH(QString, mode);
        EtkDocument document = newEtkDocument();
        document.labelWidth = document.pageWidth = 120;
        // Every field keeps a stored text from another day, while the expectations use the day of
        // the run.
        EtkObject fixed = line(0);
        fixed.dataMode = 5;
        fixed.dateMode = 1;
        fixed.text = QStringLiteral("01.01.2000");
        EtkObject offset = line(1);
        offset.dataMode = 5;
        offset.dateMode = 1;
        // The offset shows up as three days after the day of printing.
        offset.dateOffset = 3;
        offset.text = QStringLiteral("01.01.2000");
        EtkObject bestBefore = line(2);
        bestBefore.dataMode = 5;
        // The expected text is the quoted prefix MHD: and the day five days after printing.
        bestBefore.dateFormat = EtkDateFormat{QStringLiteral("'MHD:' TT.MM.JJJJ"), 5, 0, 0};
        bestBefore.text = QStringLiteral("01.01.00");
        EtkObject later = line(3);
        later.dataMode = 5;
        // The expected text is the quoted prefix bis and the day one year and one month after
        // printing.
        later.dateFormat = EtkDateFormat{QStringLiteral("'bis' TT.MM.JJJJ"), 0, 1, 1};
        later.text = QStringLiteral("01.01.00");
        document.objects = {fixed, offset, bestBefore, later};
        const QString label = path(QStringLiteral("datum.etk"));
        const QString pdf = path(QStringLiteral("datum.pdf"));
        QString error;
        QVERIFY2(saveEtk(label, document, error), qPrintable(error));

        // Printed around midnight, either day is right.
        const QDate before = QDate::currentDate();
        const ProgramRun result = runVyx({label, mode, pdf}, "de_DE.UTF-8");
        const QDate after = QDate::currentDate();
        // Only the exit code is checked for this run, not standard error.
        QCOMPARE(result.exitCode, 0);
        const QList<QStringList> pages = pageLines(pdf);
        QCOMPARE(pages.size(), 1);
        const auto expected = [](const QDate& day) {
            return QStringList{dayText(day), dayText(day.addDays(3)), QStringLiteral("MHD: ") + dayText(day.addDays(5)),
                               QStringLiteral("bis ") + dayText(day.addYears(1).addMonths(1))};
        };
        // Each day's expectation is tried as a whole, so a run across midnight passes only when
        // all four lines use the same day.
        QVERIFY2(pages.first() == expected(before) || pages.first() == expected(after),
                 qPrintable(pages.first().join(u'|')));

        // The stored texts stay as they were.
        EtkDocument stored;
        // Object 0 is a plain date field and object 2 one with its own format.
        QVERIFY2(loadEtk(label, stored, error), qPrintable(error));
        QCOMPARE(stored.objects.at(0).text, QStringLiteral("01.01.2000"));
        QCOMPARE(stored.objects.at(2).text, QStringLiteral("01.01.00"));
    }
};

MARVOLECT_TEST_MAIN(PrintedValuesTest)
#include "tst_printed_values.moc"

// What the program prints from data, printed with --print-pdf and read
// back: numbers through every number format from SQLite, PostgreSQL and
// MariaDB in German and English, server dates and times as the servers show
// them, and date fields on the day of printing and export.

#include "../values/database_server_fixtures.h"
#include "document/EtkFile.h"
#include "testmain.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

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
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    QList<QStringList> pages;
    for (const QString& page : QString::fromUtf8(process.readAllStandardOutput()).split(u'\f')) {
        QStringList lines = page.split(u'\n', Qt::SkipEmptyParts);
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

const QStringList kColumns = {QStringLiteral("kommazahl"), QStringLiteral("betrag"), QStringLiteral("menge")};

// German texts of the six rows, by column and number format 0 to 6.
QMap<QString, QList<QStringList>> germanTexts(bool exactDecimals)
{
    const auto rows = [](const char* texts) { return QString::fromUtf8(texts).split(u'|'); };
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
    if (exactDecimals) {
        exact[0] = rows("2.50|0.45|1000.10|12.00|-3.75|0.00");
        exact[1] = rows("2,50|0,45|1000,10|12,00|-3,75|0,00");
    }
    const QList<QStringList> cents = {
        rows("250|45|100010|1200|-375|0"),
        rows("250|45|100010|1200|-375|0"),
        rows("25,0|4,5|10001,0|120,0|-37,5|0,0"),
        rows("2,50|0,45|1000,10|12,00|-3,75|0,00"),
        rows("0,250|0,045|100,010|1,200|-0,375|0,000"),
        rows("0,0250|0,0045|10,0010|0,1200|-0,0375|0,0000"),
        rows("250,00 €|45,00 €|100.010,00 €|1.200,00 €|-375,00 €|0,00 €"),
    };
    return {{kColumns.at(0), decimals}, {kColumns.at(1), exact}, {kColumns.at(2), cents}};
}

// The same in English: the separators change places.
QString inEnglish(QString text)
{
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
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

class PrintedValuesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    PostgresServer m_postgres;
    MariaDbServer m_mariadb;

    QString path(const QString& name) const { return m_folder.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QString error;
        QVERIFY2(m_postgres.start(error), qPrintable(error));
        QVERIFY2(m_postgres.execute(tableSetup(QStringLiteral("double precision"), QStringLiteral("numeric(10,2)"),
                                               QStringLiteral("timestamp")),
                                    error),
                 qPrintable(error));
        QVERIFY2(m_mariadb.start(error), qPrintable(error));
        QVERIFY2(m_mariadb.execute(tableSetup(QStringLiteral("double"), QStringLiteral("decimal(10,2)"),
                                              QStringLiteral("datetime"))
                                       + QStringList{QStringLiteral("CREATE USER 'offen'@'127.0.0.1'"),
                                                     QStringLiteral("GRANT SELECT ON etiketten.* TO "
                                                                    "'offen'@'127.0.0.1'")},
                                   error, true),
                 qPrintable(error));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(path(QStringLiteral("werte.db")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            for (const QString& statement : tableSetup(QStringLiteral("REAL"), QStringLiteral("REAL"),
                                                       QStringLiteral("TEXT")))
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }

    void numbersDatesAndTimes_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QByteArray>("locale");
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
        QStringList environment;
        if (database == u"SQLite") {
            document.database.driver = QStringLiteral("SQLite");
            document.database.fileName = path(QStringLiteral("werte.db"));
        } else if (database == u"PostgreSQL") {
            document.database.driver = QStringLiteral("PG");
            document.database.server = QStringLiteral("127.0.0.1");
            document.database.port = m_postgres.port;
            document.database.fileName = QStringLiteral("postgres");
            document.database.user = m_postgres.user;
            environment.append(QStringLiteral("PGPASSWORD=") + m_postgres.password);
        } else {
            document.database.driver = QStringLiteral("QMYSQL");
            document.database.server = QStringLiteral("127.0.0.1");
            document.database.port = m_mariadb.port;
            document.database.fileName = m_mariadb.database;
            document.database.user = QStringLiteral("offen");
        }
        const QString label = path(database + QStringLiteral(".etk"));
        const QString pdf = path(database + u'-' + QString::fromLatin1(locale.left(2)) + QStringLiteral(".pdf"));
        QString error;
        QVERIFY2(saveEtk(label, document, error), qPrintable(error));
        const ProgramRun result =
            runVyx({label, QStringLiteral("--print-pdf"), pdf, QStringLiteral("--records"),
                        QStringLiteral("--record-count"), QStringLiteral("0")},
                       locale, environment);
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);

        const bool german = locale.startsWith("de");
        const auto texts = germanTexts(database != u"SQLite");
        const QList<QStringList> pages = pageLines(pdf);
        QCOMPARE(pages.size(), kRows.size());
        for (qsizetype record = 0; record < pages.size(); ++record) {
            QStringList expected;
            for (const QString& column : kColumns) {
                for (int format = 0; format <= 6; ++format) {
                    const QString text = texts.value(column).at(format).at(record);
                    expected.append(german || format == 0 ? text : inEnglish(text));
                }
            }
            expected << QStringLiteral("2024-02-29") << QStringLiteral("13:45:00")
                     << QStringLiteral("2024-02-29 13:45:00");
            QCOMPARE(pages.at(record), expected);
        }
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
        EtkObject fixed = line(0);
        fixed.dataMode = 5;
        fixed.dateMode = 1;
        fixed.text = QStringLiteral("01.01.2000");
        EtkObject offset = line(1);
        offset.dataMode = 5;
        offset.dateMode = 1;
        offset.dateOffset = 3;
        offset.text = QStringLiteral("01.01.2000");
        EtkObject bestBefore = line(2);
        bestBefore.dataMode = 5;
        bestBefore.dateFormat = EtkDateFormat{QStringLiteral("'MHD:' TT.MM.JJJJ"), 5, 0, 0};
        bestBefore.text = QStringLiteral("01.01.00");
        EtkObject later = line(3);
        later.dataMode = 5;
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
        QCOMPARE(result.exitCode, 0);
        const QList<QStringList> pages = pageLines(pdf);
        QCOMPARE(pages.size(), 1);
        const auto expected = [](const QDate& day) {
            return QStringList{dayText(day), dayText(day.addDays(3)), QStringLiteral("MHD: ") + dayText(day.addDays(5)),
                               QStringLiteral("bis ") + dayText(day.addYears(1).addMonths(1))};
        };
        QVERIFY2(pages.first() == expected(before) || pages.first() == expected(after),
                 qPrintable(pages.first().join(u'|')));

        // The stored texts stay as they were.
        EtkDocument stored;
        QVERIFY2(loadEtk(label, stored, error), qPrintable(error));
        QCOMPARE(stored.objects.at(0).text, QStringLiteral("01.01.2000"));
        QCOMPARE(stored.objects.at(2).text, QStringLiteral("01.01.00"));
    }
};

MARVOLECT_TEST_MAIN(PrintedValuesTest)
#include "tst_printed_values.moc"

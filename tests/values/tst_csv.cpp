// Database text files and CSV: encodings, size limit, refusal of non-regular
// files, the quoting states, line ends, header rules and the record limit.

#include "csv_fixtures.h"
#include "language/Translation.h"
#include "testmain.h"
#include "values/DatabaseTextFile_p.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace marvolect;
using namespace marvolect::testing;

// Lets QTest::addColumn and QFETCH carry the expected records of parse_data, which are a list of
// string lists.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// Expected whenever a quote stands where the quoting states forbid it. This German text and the
// ones below match because initTestCase switches the program language before any test runs.
const QString kQuotes = QStringLiteral("Ungültige Anführungszeichen in der CSV-Datei.");
// Expected for a header with an empty or blank name, a trailing separator, or two names that
// differ only in case.
const QString kHeader = QStringLiteral("Die CSV-Kopfzeile enthält leere oder doppelte Feldnamen.");

// Data records are numbered from 1 after the header, and empty lines take no number. In
// "a;b\n\n1;2\n\n3\n" the short record "3" is record 2.
QString mismatch(int record)
{
    return QStringLiteral("CSV-Datensatz %1 hat eine andere Spaltenzahl als die Kopfzeile.").arg(record);
}

} // namespace

// Every slot writes its bytes into one temporary folder and reads them back through
// readDatabaseTextFile, readCsvTable or csvFieldNames.
class CsvTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Files share the default name f.csv, so each call replaces the previous file. A returned path
    // holds its bytes only until the next write under that name.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("f.csv"))
    {
        const QString path = m_dir.filePath(name);
        // A file that cannot be written ends the whole run; otherwise every later comparison would
        // be testing a write failure instead of the reader.
        if (!writeBytes(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        // This must come first, because every expected message in this file is a German literal.
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString noEnc = QStringLiteral("Die Textdatei entspricht nicht ihrer angegebenen Zeichenkodierung.");
        const QString nul = QStringLiteral("Die Textdatei enthält ein ungültiges Nullzeichen.");

        QTest::newRow("empty") << QByteArray() << QString() << QString();
        QTest::newRow("utf-8") << QByteArray("\xC3\x84pfel;\xE2\x82\xAC") << QStringLiteral("Äpfel;€") << QString();
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF" "ab") << QStringLiteral("ab") << QString();
        // Only one leading mark is dropped; the second survives as U+FEFF at the start of the
        // text.
        QTest::newRow("second mark stays")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << QStringLiteral("\uFEFFa") << QString();
        // The mark selects the byte order, so both rows yield the same two characters.
        QTest::newRow("utf-16le mark") << QByteArray("\xFF\xFE" "a\0\xE4\0", 6) << QStringLiteral("aä") << QString();
        QTest::newRow("utf-16be mark") << QByteArray("\xFE\xFF\0a\0\xE4", 6) << QStringLiteral("aä") << QString();
        // Bytes that are not valid UTF-8 and carry no mark are read as Windows-1252. As the
        // expected text shows, a byte with no Windows-1252 character keeps its own code point
        // (U+0081 here) instead of causing an error.
        QTest::newRow("windows-1252 fallback")
            << QByteArray("a\xE4" "b\x80\x81\x9F") << QStringLiteral("aäb€\u0081Ÿ") << QString();
        // A UTF-8 sequence cut off at the end makes the whole file invalid UTF-8. The file then
        // falls back to Windows-1252, and the last byte becomes Ã.
        QTest::newRow("utf-8 cut at the end falls back")
            << QByteArray("ab\xC3") << QStringLiteral("abÃ") << QString();
        // With a mark the encoding is fixed, so an invalid sequence is an error and no fallback is
        // tried.
        QTest::newRow("utf-8 mark, invalid sequence") << QByteArray("\xEF\xBB\xBF" "a\xE4" "b") << QString() << noEnc;
        // After a UTF-16 mark, an odd byte count leaves half a code unit and a lone surrogate has
        // no partner; both fail. The valid pair two rows below becomes one character outside the
        // Basic Multilingual Plane.
        QTest::newRow("utf-16le mark, odd length") << QByteArray("\xFF\xFE" "a\0b", 5) << QString() << noEnc;
        QTest::newRow("utf-16le mark, lone surrogate") << QByteArray("\xFF\xFE" "a\0\x00\xD8" "b\0", 8) << QString() << noEnc;
        QTest::newRow("utf-16be mark, surrogate pair")
            << QByteArray("\xFE\xFF\xD8\x3D\xDE\x00", 6) << QStringLiteral("\U0001F600") << QString();
        // UTF-16 without a mark is not recognised, so its zero bytes reach the NUL check and fail
        // there. The last row shows the NUL check also runs on fallback text.
        QTest::newRow("utf-16 without mark") << QByteArray("a\0b\0", 4) << QString() << nul;
        QTest::newRow("nul in utf-8") << QByteArray("a;\0;b", 5) << QString() << nul;
        QTest::newRow("nul after fallback") << QByteArray("\xE4\0", 2) << QString() << nul;
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // Both outputs start with sentinel values, so the message must be emptied on success and
        // replaced on failure. read is compared only on success; its content after a failure is
        // not checked.
        QString read = QStringLiteral("unchanged");
        QString message = QStringLiteral("stale");
        const bool ok = readDatabaseTextFile(write(bytes), read, message);
        QCOMPARE(message, error);
        QCOMPARE(ok, error.isEmpty());
        if (ok)
            QCOMPARE(read, text);
    }

    void sizeLimit()
    {
        // A file of exactly kDatabaseTextFileLimit ASCII bytes is accepted and gives one character
        // per byte; one byte more is refused.
        QByteArray bytes(kDatabaseTextFileLimit, 'a');
        QString text, error;
        QVERIFY2(readDatabaseTextFile(write(bytes, QStringLiteral("big.sql")), text, error), qPrintable(error));
        QCOMPARE(text.size(), kDatabaseTextFileLimit);
        text.clear();
        bytes.append('a');
        QVERIFY(!readDatabaseTextFile(write(bytes, QStringLiteral("big.sql")), text, error));
        QCOMPARE(error, QStringLiteral("Die Textdatei ist zu groß oder nicht lesbar."));
        // Removes the large file so it does not stay in the shared folder for the remaining tests.
        QFile::remove(m_dir.filePath(QStringLiteral("big.sql")));
    }

    // Paths come from label and database files: a FIFO, a device or a folder
    // is refused at once instead of blocking or reading without end.
    void onlyRegularFiles()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("fifo.csv"));
        // mkfifo creates a named pipe with no writer. Opening it for reading could wait forever,
        // so the reader must refuse it before reading.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString tooLarge = QStringLiteral("Die Textdatei ist zu groß oder nicht lesbar.");
        // A pipe, an endless device and a folder all get the size message. The 5000 ms bound fails
        // the test if any of them blocks or is read without end.
        for (const QString& path : {fifo, QStringLiteral("/dev/zero"), m_dir.path()}) {
            QElapsedTimer timer;
            timer.start();
            QString text, error;
            QVERIFY(!readDatabaseTextFile(path, text, error));
            QCOMPARE(error, tooLarge);
            QVERIFY(timer.elapsed() < 5000);
        }

        QString text, error;
        // A missing file takes a different path: the read-error prefix, ending in a space,
        // followed by the device's translated error text.
        QVERIFY(!readDatabaseTextFile(m_dir.filePath(QStringLiteral("missing.csv")), text, error));
        QCOMPARE(error, QStringLiteral("Datei konnte nicht gelesen werden. ")
                     + QCoreApplication::translate("QIODevice", "No such file or directory"));
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::addColumn<QString>("error");
        using Rows = QList<QStringList>;
        const QStringList ab = {QStringLiteral("a"), QStringLiteral("b")};

        // Fields are not trimmed, and a separator before the line end yields a last, empty field.
        QTest::newRow("values kept as read")
            << QByteArray(" a ;b\n x ;\n") << QStringList{" a ", "b"} << Rows{{" x ", ""}} << QString();
        // Inside quotes, the separator and CR LF are kept as text and a doubled quote stands for
        // one quote. A quoted empty string is an empty field.
        QTest::newRow("quoted separator, line break, doubled quote")
            << QByteArray("a;b\n\"x;y\r\nz\"\"q\";\"\"\n") << ab << Rows{{"x;y\r\nz\"q", ""}} << QString();
        QTest::newRow("quote inside unquoted field") << QByteArray("a;b\nx\"y;1\n") << ab << Rows{} << kQuotes;
        QTest::newRow("blank after closing quote") << QByteArray("a;b\n\"x\" ;1\n") << ab << Rows{} << kQuotes;
        QTest::newRow("text after closing quote") << QByteArray("a\n\"x\"y\n") << QStringList() << Rows{} << kQuotes;
        // Inside one quoted field each doubled quote gives one quote, so "x""""y" reads as x""y.
        QTest::newRow("quote after closing quote") << QByteArray("a\n\"x\"\"\"\"y\"\n")
                                                   << QStringList{"a"} << Rows{{"x\"\"y"}} << QString();
        // A quote left open runs to the end of the text and gets its own message rather than
        // kQuotes.
        QTest::newRow("unclosed quote")
            << QByteArray("a;b\n\"x;1\n") << ab << Rows{}
            << QStringLiteral("Ein CSV-Feld wurde nicht mit einem Anführungszeichen geschlossen.");
        // CR LF, a lone CR and a lone LF each end a record. Empty lines are skipped, and the last
        // record needs no line end.
        QTest::newRow("mixed line ends and empty lines")
            << QByteArray("a;b\r\n\r\n1;2\r3;4\n\n5;6\r\n7;8") << ab
            << Rows{{"1", "2"}, {"3", "4"}, {"5", "6"}, {"7", "8"}} << QString();
        // LF followed by CR counts as two line ends, so the empty line between them is skipped
        // like any other.
        QTest::newRow("LF CR is an empty line")
            << QByteArray("a\n\r1\n\r") << QStringList{"a"} << Rows{{"1"}} << QString();
        // With one column, a line holding only "" would be a record of one empty field; it is
        // skipped like an empty line instead.
        QTest::newRow("one column: empty and quoted-empty lines skipped")
            << QByteArray("a\n\"\"\nx\n\n") << QStringList{"a"} << Rows{{"x"}} << QString();
        QTest::newRow("header only, no line end") << QByteArray("a;b") << ab << Rows{} << QString();
        // A separator at the very end of the text still opens a last, empty field, giving the two
        // columns the header asks for.
        QTest::newRow("trailing separator at end of text")
            << QByteArray("a;b\n1;") << ab << Rows{{"1", ""}} << QString();
        QTest::newRow("data record with trailing separator") << QByteArray("a;b\n1;2;\n") << ab << Rows{} << mismatch(1);
        QTest::newRow("short record counts data records only")
            << QByteArray("a;b\n\n1;2\n\n3\n") << ab << Rows{} << mismatch(2);
        QTest::newRow("header with trailing separator") << QByteArray("a;b;\n1;2\n") << QStringList() << Rows{} << kHeader;
        QTest::newRow("header with blank name") << QByteArray("a; \n") << QStringList() << Rows{} << kHeader;
        QTest::newRow("header names differing by case") << QByteArray("Name;NAME\n") << QStringList() << Rows{} << kHeader;
        // Names are compared without trimming, so "a" and " a" are distinct and both are kept.
        QTest::newRow("leading blank makes a different name")
            << QByteArray("a; a\nx;y") << QStringList{"a", " a"} << Rows{{"x", "y"}} << QString();
        QTest::newRow("no header") << QByteArray("\r\n\n\r") << QStringList() << Rows{}
                                   << QStringLiteral("Die CSV-Datei enthält keine Kopfzeile.");
    }

    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, header);
        QFETCH(QList<QStringList>, records);
        QFETCH(QString, error);
        CsvTable table;
        QString message = QStringLiteral("stale");
        // The fourth argument is false in every readCsvTable call in this file.
        const bool ok = readCsvTable(write(bytes), table, message, false);
        QCOMPARE(message, error);
        QCOMPARE(ok, error.isEmpty());
        if (ok) {
            QCOMPARE(table.header, header);
            QCOMPARE(table.records, records);
        }
    }

    void recordLimit()
    {
        QByteArray bytes("Nr;Text\n");
        // Records are numbered 0 to kCsvRecordLimit - 1, so checking the last one shows that none
        // was dropped or reordered.
        for (int i = 0; i < kCsvRecordLimit; ++i)
            bytes += QByteArray::number(i) + ";x\n";
        CsvTable table;
        QString error;
        QVERIFY2(readCsvTable(write(bytes), table, error, false), qPrintable(error));
        QCOMPARE(table.records.size(), kCsvRecordLimit);
        QCOMPARE(table.records.last(), (QStringList{QString::number(kCsvRecordLimit - 1), "x"}));

        // One more record, even without a line end, goes past the limit and fails.
        bytes += "last;x";
        table = CsvTable();
        QVERIFY(!readCsvTable(write(bytes), table, error, false));
        QCOMPARE(error, QStringLiteral("Die CSV-Datei enthält mehr als 100000 Datensätze."));
    }

    // A SQLite table holds at most 2000 columns; a header with more names is
    // refused as soon as its 2001st name is read.
    void columnLimit()
    {
        QByteArray header;
        for (int i = 0; i < kCsvColumnLimit; ++i)
            header += (i ? ";c" : "c") + QByteArray::number(i);
        QStringList names;
        QString error;
        QVERIFY2(csvFieldNames(write(header + "\n"), names, error), qPrintable(error));
        QCOMPARE(names.size(), kCsvColumnLimit);

        // One name more is refused by both csvFieldNames and readCsvTable with the same message.
        const QString path = write(header + ";extra\n");
        QVERIFY(!csvFieldNames(path, names, error));
        QCOMPARE(error, QStringLiteral("Die CSV-Kopfzeile enthält mehr als 2000 Feldnamen."));
        CsvTable table;
        QVERIFY(!readCsvTable(path, table, error, false));
        QCOMPARE(error, QStringLiteral("Die CSV-Kopfzeile enthält mehr als 2000 Feldnamen."));
    }

    // Empty fields cost one byte in the file but a value each in memory: a
    // file of nothing but separators must not fill the memory.
    void fieldLimit()
    {
        QByteArray bytes;
        for (int i = 0; i < kCsvColumnLimit; ++i)
            bytes += (i ? ";c" : "c") + QByteArray::number(i);
        bytes += '\n';
        // kCsvColumnLimit - 1 separators give kCsvColumnLimit empty fields per record. With the
        // 16000000 and 2000 named in the messages, records is 8000, and the loop writes one record
        // more so the field count passes the limit.
        const QByteArray empty = QByteArray(kCsvColumnLimit - 1, ';') + '\n';
        const qsizetype records = kCsvFieldLimit / kCsvColumnLimit;
        // The loop adds about 16 MB of separators; reserving once avoids regrowing the buffer
        // inside it.
        bytes.reserve(bytes.size() + (records + 1) * empty.size());
        for (qsizetype i = 0; i <= records; ++i)
            bytes += empty;
        CsvTable table;
        QString error;
        QVERIFY(!readCsvTable(write(bytes), table, error, false));
        QCOMPARE(error, QStringLiteral("Die CSV-Datei enthält mehr als 16000000 Felder."));
        // The records up to the limit itself were taken; the next one failed.
        QCOMPARE(table.records.size(), records);
    }

    void fieldNamesReadOnlyTheHeader()
    {
        // A valid header is followed by a record with three fields and then an unclosed quote.
        const QString path = write("Name;Preis\nA;1\nB;2;3\n\"open");
        // The preset names show that a successful call replaces the list rather than appending to
        // it.
        QStringList names{"old"};
        QString error;
        QVERIFY(csvFieldNames(path, names, error));
        QCOMPARE(names, (QStringList{"Name", "Preis"}));
        QVERIFY(error.isEmpty());

        CsvTable table;
        // readCsvTable reports the first fault it meets, the three-field record 2, not the
        // unclosed quote after it.
        QVERIFY(!readCsvTable(path, table, error, false));
        QCOMPARE(error, mismatch(2));

        // A failure leaves the names as they were.
        QVERIFY(!csvFieldNames(write("a;a\n"), names, error));
        QCOMPARE(error, kHeader);
        QCOMPARE(names, (QStringList{"Name", "Preis"}));
    }
};

// The moc include below is needed because CsvTest is declared with Q_OBJECT inside this .cpp file.
MARVOLECT_TEST_MAIN(CsvTest)
#include "tst_csv.moc"

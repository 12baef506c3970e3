// .frm format templates, and the byte primitives every label-file reader
// and writer is built on.

#include "document/EtkFile.h"
#include "document/EtkFilePrimitives.h"
#include "etkfile_fixtures.h"
#include "language/Translation.h"
#include "testmain.h"

#include <QTemporaryDir>

using namespace marvolect;
using namespace marvolect::etkfile;
using namespace etkfix;

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    // Writes the bytes to vorlage.frm in the temporary directory, truncating any earlier content,
    // and returns the path so each data row is loaded from a real file.
    const QString path = dir.filePath(QStringLiteral("vorlage.frm"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// Runs the reader call and returns the message of the ParseError it throws, or an empty string
// when the call returns normally; any other exception passes through unchanged.
QString parseMessage(auto&& read)
{
    try {
        read();
    } catch (const ParseError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class EtkFileTemplatesTest : public QObject
{
    Q_OBJECT

private slots:
    void templateSizesAndErrors_data()
    {
        // Each row pairs template bytes with the expected load error, where an empty message means
        // the load must succeed.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The default Format encodes to the smallest valid template, 361 bytes as the first row's
        // name says; the other rows are derived from it.
        const QByteArray smallest = templateBytes(Format());
        const QString size = tx("Die Formatvorlage hat eine ungültige Größe.");
        QTest::newRow("361 bytes") << smallest << QString();
        // One byte short of the smallest template must already fail the size check.
        QTest::newRow("360 bytes") << smallest.left(360) << size;
        QTest::newRow("empty") << QByteArray() << size;
        // 361 + (1048576 - 361 + 1) gives 1048577 bytes, one past 1 MiB, so the upper size limit
        // is checked exactly at its edge.
        QTest::newRow("above 1 MiB") << smallest + QByteArray(1048576 - 361 + 1, '\0') << size;
        // A size inside the allowed range is not enough: one trailing byte after a complete
        // template is refused as an unsupported file.
        QTest::newRow("one extra byte") << smallest + QByteArray(1, '\0')
                                        << tx("Die Datei ist keine unterstützte Marvolect-Formatvorlage.");
        QByteArray longCount = smallest;
        // A string count of 100 units cannot be met by the bytes that follow, so the length check
        // fires instead of a short-read error.
        putU32(longCount, 337, 100);
        QTest::newRow("string count") << longCount << tx("Ungültige Textlänge in der Etikettendatei.");
        Format named;
        named.name = QStringLiteral("ab");
        QByteArray cut = templateBytes(named);
        putU32(cut, 337, 0);
        putU32(cut, 341, 2); // the last string swallows the four tail bytes
        // The reported byte is where the read that runs out of data starts, as readerCursor shows
        // for take and peek.
        QTest::newRow("ends early") << cut.left(cut.size() - 2)
                                    << tx("Die Etikettendatei ist unvollständig (Byte %1).").arg(345);
        Format badGrid;
        // A grid with no columns parses but is refused as an invalid layout.
        badGrid.columns = 0;
        QTest::newRow("columns 0") << templateBytes(badGrid) << tx("Die Etikettenaufteilung ist ungültig.");
    }

    void templateSizesAndErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        EtkDocument doc = newEtkDocument();
        const EtkDocument before = doc;
        // Preset to a non-empty value so a successful load is shown to clear the error text.
        QString error = QStringLiteral("alt");
        const bool ok = loadEtkFormat(writeFile(dir, bytes), doc, error);
        // On success the expected message is empty, so one comparison covers both outcomes.
        QCOMPARE(ok ? QString() : error, message);
        if (ok) {
            QVERIFY(error.isEmpty());
            // After loading the 361-byte template, the document keeps 345 raw format bytes; saving
            // must reproduce the file from them.
            QCOMPARE(doc.rawFormat.size(), 345);
            QVERIFY(doc.objects.isEmpty());
            QCOMPARE(doc.labelWidth, 100.0);
            // Saved again, the template is the same bytes.
            const QString path = dir.filePath(QStringLiteral("wieder.frm"));
            QVERIFY2(saveEtkFormat(path, doc, error), qPrintable(error));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        } else {
            // A failed load must leave the document exactly as it was, compared field by field
            // with the copy taken before.
            QCOMPARE(doc, before);
        }
    }

    void templateRoundTrip()
    {
        QTemporaryDir dir;
        EtkDocument doc = newEtkDocument();
        // Every template field is set away from its default so the round trip shows each one is
        // written and read back.
        doc.labelWidth = 50;
        doc.labelHeight = 30;
        doc.pageWidth = 210;
        doc.pageHeight = 297;
        doc.columns = 4;
        doc.rows = 9;
        doc.spacingX = 2;
        doc.spacingY = 1;
        doc.marginRight = 3;
        doc.marginBottom = 4;
        doc.cornerRadius = 2.5;
        doc.rotation = 270;
        doc.firstX = 6;
        doc.firstY = 8;
        doc.paperId = 9;
        doc.autoPageSize = true;
        doc.formatName = QStringLiteral("A4 4×9");
        doc.formatNotes = QStringLiteral("Notizen");
        doc.printerName = QStringLiteral("Drucker");
        doc.printerDetail1 = QStringLiteral("d1");
        doc.printerDetail2 = QStringLiteral("d2");
        const QString path = dir.filePath(QStringLiteral("a4.frm"));
        QString error;
        QVERIFY2(saveEtkFormat(path, doc, error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The groups after the counts hold the counts' third numbers (99 in a new block).
        QCOMPARE(getI32(bytes, 84), 99);
        QCOMPARE(getI32(bytes, 88), 0);
        QCOMPARE(getI32(bytes, 104), 99);
        QCOMPARE(getI32(bytes, 92), 9);

        EtkDocument back;
        QVERIFY2(loadEtkFormat(path, back, error), qPrintable(error));
        QCOMPARE(back.labelWidth, doc.labelWidth);
        QCOMPARE(back.labelHeight, doc.labelHeight);
        QCOMPARE(back.pageWidth, doc.pageWidth);
        QCOMPARE(back.pageHeight, doc.pageHeight);
        QCOMPARE(back.columns, 4);
        QCOMPARE(back.rows, 9);
        QCOMPARE(back.spacingX, 2.0);
        QCOMPARE(back.spacingY, 1.0);
        QCOMPARE(back.marginRight, 3.0);
        QCOMPARE(back.marginBottom, 4.0);
        QCOMPARE(back.cornerRadius, 2.5);
        QCOMPARE(back.rotation, 270);
        QCOMPARE(back.firstX, 6.0);
        QCOMPARE(back.firstY, 8.0);
        QCOMPARE(back.paperId, 9);
        QVERIFY(back.autoPageSize);
        QCOMPARE(back.formatName, doc.formatName);
        QCOMPARE(back.printerDetail2, doc.printerDetail2);
        // A loaded template yields version 0.
        QCOMPARE(back.version, 0);

        // Saving the loaded template again gives the same bytes.
        QVERIFY(saveEtkFormat(path, back, error));
        // The file was rewritten by the save above, so it is closed and reopened to read the new
        // bytes from the start.
        QVERIFY(f.seek(0));
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);

        // A template the reader would refuse for its size is not written.
        EtkDocument longNotes = doc;
        // appendString stores two bytes per unit, so 524288 units are 1048576 bytes on their own
        // and the whole template exceeds the 1 MiB the reader accepts; the writer must refuse it
        // with the reader's size message.
        longNotes.formatNotes = QString(524288, QLatin1Char('n'));
        QVERIFY(!saveEtkFormat(path, longNotes, error));
        QCOMPARE(error, tx("Die Formatvorlage hat eine ungültige Größe."));

        // Zero rows is refused on save with the same layout message the reader gives for zero
        // columns.
        doc.rows = 0;
        QVERIFY(!saveEtkFormat(path, doc, error));
        QCOMPARE(error, tx("Die Etikettenaufteilung ist ungültig."));
        // The directory fehlt does not exist, so the save cannot open its file; only a non-empty
        // error is required.
        QVERIFY(!saveEtkFormat(dir.filePath(QStringLiteral("fehlt/a.frm")), back, error));
        QVERIFY(!error.isEmpty());
        // Loading a file that does not exist must fail and report something.
        QVERIFY(!loadEtkFormat(dir.filePath(QStringLiteral("fehlt.frm")), back, error));
        QVERIFY(!error.isEmpty());
    }

    void readerCursor()
    {
        // A little-endian 32-bit count of 3, three two-byte units, then x: 4 + 6 + 1 = 11 bytes.
        const QByteArray bytes("\x03\x00\x00\x00" "a\0b\0c\0" "x", 11);
        Reader reader(bytes);
        // string() consumes the count and the six unit bytes, leaving the cursor at byte 10 before
        // x.
        QCOMPARE(reader.string(), QStringLiteral("abc"));
        QCOMPARE(reader.take(1), QByteArrayView("x"));
        // Taking zero bytes at the end is allowed.
        QCOMPARE(reader.take(0).size(), 0);
        // Taking past the end reports the byte where the read began, 11, and the cursor stays
        // there.
        QCOMPARE(parseMessage([&] { reader.take(1); }), tx("Die Etikettendatei ist unvollständig (Byte %1).").arg(11));
        QCOMPARE(reader.position, 11);
        Reader peeking(bytes);
        // peek works relative to the cursor, now at byte 4, without moving it.
        peeking.take(4);
        // An offset of -5 from byte 4 starts at byte -1, which is reported as such.
        QCOMPARE(parseMessage([&] { peeking.peek(-5, 1); }),
                 tx("Die Etikettendatei ist unvollständig (Byte %1).").arg(-1));
        // 4 + 5 = byte 9, and three bytes from there need byte 11, one past the 11-byte buffer.
        QCOMPARE(parseMessage([&] { peeking.peek(5, 3); }),
                 tx("Die Etikettendatei ist unvollständig (Byte %1).").arg(9));
        // 4 + 6 = byte 10, the x.
        QCOMPARE(peeking.peek(6, 1), QByteArrayView("x"));
        QCOMPARE(peeking.position, 4);
        // A length at the qint64 limit must still be refused and reported at the start, byte 4.
        QCOMPARE(parseMessage([&] { peeking.peek(0, std::numeric_limits<qint64>::max()); }),
                 tx("Die Etikettendatei ist unvollständig (Byte %1).").arg(4));

        // Three units need six bytes after the count.
        const QByteArray shortString("\x03\x00\x00\x00" "a\0b\0c", 9);
        // Nine bytes leave five after the count, one short of the six needed, which is treated as
        // a bad length rather than a short read.
        Reader cut(shortString);
        QCOMPARE(parseMessage([&] { cut.string(); }), tx("Ungültige Textlänge in der Etikettendatei."));
        // Two bytes cannot hold the 32-bit count itself, so the short read is reported at byte 0.
        Reader noCount(QByteArrayView("\x01\x00", 2));
        QCOMPARE(parseMessage([&] { noCount.string(); }), tx("Die Etikettendatei ist unvollständig (Byte %1).").arg(0));
    }

    void measuresWarningsAndStrings()
    {
        // Encodes the value as an 8-byte double at offset 0 and returns whatever message
        // readDouble raises for it.
        const auto measure = [](double v) {
            QByteArray b(8, '\0');
            putF64(b, 0, v);
            return parseMessage([&] { readDouble(b, 0); });
        };
        const QString bad = tx("Ungültiger Maßwert in der Etikettendatei.");
        // Measures up to 99999 in either direction are accepted; 99999.5, infinity and NaN are
        // refused.
        QCOMPARE(measure(99999), QString());
        QCOMPARE(measure(-99999), QString());
        QCOMPARE(measure(99999.5), bad);
        QCOMPARE(measure(qInf()), bad);
        QCOMPARE(measure(qQNaN()), bad);

        EtkDocument doc;
        // warn skips an exact repeat but compares case-sensitively, so ACHTUNG is kept as a second
        // warning.
        warn(doc, QStringLiteral("Achtung"));
        warn(doc, QStringLiteral("Achtung"));
        warn(doc, QStringLiteral("ACHTUNG"));
        QCOMPARE(doc.warnings, (QStringList{QStringLiteral("Achtung"), QStringLiteral("ACHTUNG")}));

        QByteArray out;
        // A string is written as a 32-bit little-endian unit count followed by UTF-16
        // little-endian units: one unit, then C4 00.
        appendString(out, QStringLiteral("Ä"));
        QCOMPARE(out, QByteArray("\x01\x00\x00\x00\xC4\x00", 6));
        // Integers are 32-bit little-endian two's complement, so -2 becomes FE FF FF FF.
        appendInt(out, -2);
        QCOMPARE(out.right(4), QByteArray("\xFE\xFF\xFF\xFF", 4));
        // One unit over MaxStringUnits must be refused with the too-long message.
        const QString tooLong(MaxStringUnits + 1, QLatin1Char('x'));
        QCOMPARE(parseMessage([&] { appendString(out, tooLong); }), tx("Ein Text ist für das ETK-Format zu lang."));
    }
};

MARVOLECT_TEST_MAIN(EtkFileTemplatesTest)
#include "tst_etkfile_templates.moc"

// The .etk container: the empty label's exact bytes, the family decision,
// every container error, the drawing order, record framing and the public
// load and save functions.

#include "document/EtkFile.h"
#include "etkfile_fixtures.h"
#include "language/Translation.h"
#include "testmain.h"

#include <sys/stat.h>

#include <QTemporaryDir>

using namespace marvolect;
using namespace etkfix;

namespace {

// Looks up the translated text of a German source message through tx, so each expected error
// matches the language the reader reports in.
QString msg(const char* german)
{
    return tx(german);
}

} // namespace

class EtkFileContainerTest : public QObject
{
    Q_OBJECT

private slots:
    // The 527 bytes are a 12-byte head, the 345-byte format block that is kept in rawFormat, the
    // drawing order and the records; the 96-byte database record is kept raw as well.
    void emptyDocumentIs527Bytes()
    {
        QByteArray bytes;
        QString error;
        QVERIFY2(encodeEtk(newEtkDocument(), bytes, error), qPrintable(error));
        QCOMPARE(bytes.size(), 527);
        // Exactly the bytes the layout gives for an empty new label.
        QCOMPARE(bytes, Label().bytes());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("leer.etk"));
        // A successful save must also leave error empty, not only return true.
        QVERIFY2(saveEtk(path, newEtkDocument(), error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(QFileInfo(path).size(), 527);
        EtkDocument doc;
        QVERIFY2(loadEtk(path, doc, error), qPrintable(error));
        // Reading the file back gives version 16, a 100 by 60 label, print settings from the P
        // record, and no objects or warnings.
        QCOMPARE(doc.version, 16);
        QCOMPARE(doc.labelWidth, 100.0);
        QCOMPARE(doc.pageHeight, 60.0);
        QVERIFY(doc.printSettings.has_value());
        QVERIFY(doc.objects.isEmpty());
        QVERIFY(doc.warnings.isEmpty());
        QCOMPARE(doc.rawFormat.size(), 345);
        QCOMPARE(doc.rawDatabaseRecord.size(), 96);
    }

    // Each row holds a file image, whether only the old-label import is tried, and the exact
    // translated message the reader must give. Most rows change a single field of a default Label,
    // so only that field is at fault.
    void containerErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("legacyOnly");
        QTest::addColumn<QString>("message");

        // Builds a default label, applies one change and serializes it.
        const auto label = [](auto change) {
            Label l;
            change(l);
            return l.bytes();
        };
        const QByteArray good = Label().bytes();
        const QString truncated = msg("Die Etikettendatei ist unvollständig (Byte %1).");

        // An empty input fails at byte 0, the very first read.
        QTest::newRow("empty") << QByteArray() << false << truncated.arg(0);
        // Only the first four bytes are replaced, so the rest of the label stays valid.
        QTest::newRow("bad magic") << QByteArray("ZARX") + good.mid(4) << false
                                   << msg("Die Datei hat keine gültige ZARN-Etikettenkennung.");
        // 0 and 9601 are both refused; 9601 probes the upper end of the resolution check.
        QTest::newRow("resolution 0") << label([](Label& l) { l.resolution = 0; }) << false
                                      << msg("Ungültige Auflösung in der Etikettendatei.");
        QTest::newRow("resolution 9601") << label([](Label& l) { l.resolution = 9601; }) << false
                                         << msg("Ungültige Auflösung in der Etikettendatei.");
        // 18 is one above 17, the highest version these tests read. 0xFFFFFFFF is read as a signed
        // value and reported as -1.
        QTest::newRow("version 18") << label([](Label& l) { l.version = 18; }) << false
                                    << msg("Die ETK-Dateiversion %1 wird nicht unterstützt.").arg(18);
        QTest::newRow("version -1") << label([](Label& l) { l.version = 0xFFFFFFFF; }) << false
                                    << msg("Die ETK-Dateiversion %1 wird nicht unterstützt.").arg(-1);
        // Versions 10 and 6 go to the old-label reader, and the default layout does not satisfy
        // its header.
        QTest::newRow("version 10") << label([](Label& l) { l.version = 10; }) << false
                                    << msg("Der Kopf des alten Etiketts ist unvollständig oder ungültig.");
        QTest::newRow("version 6") << label([](Label& l) { l.version = 6; }) << false
                                   << msg("Der Kopf des alten Etiketts ist unvollständig oder ungültig.");
        // With legacyOnly set, a version-11 file is refused, although familyAndRecordFraming shows
        // that it opens as a current file otherwise.
        QTest::newRow("current 11 as old label") << label([](Label& l) {
            l.version = 11;
            l.records = {Database().bytes()};
        }) << true << msg("Diese Datei hat kein unterstütztes Altformat.");
        // Cuts the file at byte 42, which is 30 bytes into the format block; the reported byte is
        // 36, not the cut length.
        QTest::newRow("inside format block") << good.left(12 + 30) << false << truncated.arg(36);
        // The format block starts at byte 12, and writing 1000 at 12 + 321 gives a text length the
        // reader refuses.
        QTest::newRow("string count too large") << [&] {
            QByteArray b = good;
            putU32(b, 12 + 321, 1000);
            return b;
        }() << false << msg("Ungültige Textlänge in der Etikettendatei.");
        // The order count sits right after the format block, at 12 + 345; 200 is one more than the
        // 199 entries allowed.
        QTest::newRow("order above 199") << [&] {
            QByteArray b = good;
            putU32(b, 12 + 345, 200);
            return b;
        }() << false << msg("Die Zeichenreihenfolge im Etikett ist ungültig.");
        // An entry with an unknown letter is reported as an unknown record. A known letter with no
        // matching record, or with number 0, is reported as a missing object.
        QTest::newRow("order letter") << label([](Label& l) { l.order = {{'X', 1}}; }) << false
                                      << msg("Unbekannter Datensatz in der Etikettendatei.");
        QTest::newRow("order missing object") << label([](Label& l) { l.order = {{'T', 1}}; }) << false
                                              << msg("In der Zeichenreihenfolge fehlt ein referenziertes Objekt.");
        QTest::newRow("order number 0") << label([](Label& l) {
            l.order = {{'T', 0}};
            l.records.append(Text().bytes(16));
        }) << false << msg("In der Zeichenreihenfolge fehlt ein referenziertes Objekt.");
        // Version 16 has no Z record, so a Z there counts as unknown; version 17 accepts one.
        QTest::newRow("Z in version 16") << label([](Label& l) { l.records.append(recordHeader('Z', 2) + "{}"); })
                                         << false << msg("Unbekannter Datensatz in der Etikettendatei.");
        // 100 texts exceed the limit of 99 per kind, the same limit writerLimits checks on the
        // writing side.
        QTest::newRow("100 texts") << label([](Label& l) {
            for (int i = 0; i < 100; ++i)
                l.records.append(Text().bytes(16));
        }) << false << msg("Die Etikettendatei enthält zu viele Objekte.");
        // The default label already has one D and one P record, so one more of either is a
        // duplicate, and a P record in version 15 is unexpected altogether.
        QTest::newRow("second D") << label([](Label& l) { l.records.append(Database().bytes()); }) << false
                                  << msg("Die Etikettendatei enthält mehrere Datenbankblöcke.");
        QTest::newRow("second P") << label([](Label& l) { l.records.append(Print().bytes()); }) << false
                                  << msg("Unerwartete Druckeinstellungen in der Etikettendatei.");
        QTest::newRow("P in version 15") << label([](Label& l) { l.version = 15; }) << false
                                         << msg("Unerwartete Druckeinstellungen in der Etikettendatei.");
        // Mode 4 and automatic 2 are out of range; the D record stays, so only the print block is
        // at fault.
        QTest::newRow("print mode 4") << label([](Label& l) {
            Print p;
            p.mode = 4;
            l.records = {Database().bytes(), p.bytes()};
        }) << false << msg("Ungültige Druckeinstellungen in der Etikettendatei.");
        QTest::newRow("automatic 2") << label([](Label& l) {
            Print p;
            p.automatic = 2;
            l.records = {Database().bytes(), p.bytes()};
        }) << false << msg("Ungültige Druckeinstellungen in der Etikettendatei.");
        QTest::newRow("no D") << label([](Label& l) { l.records = {Print().bytes()}; }) << false
                              << msg("Der Datenbankblock der Etikettendatei fehlt.");
        // Two Z records in version 17 are refused, and so are payloads that are not a JSON object,
        // such as malformed text or an array.
        QTest::newRow("second Z") << label([](Label& l) {
            l.version = 17;
            l.records.append(recordHeader('Z', 2) + "{}");
            l.records.append(recordHeader('Z', 2) + "{}");
        }) << false << msg("Die Etikettendatei enthält mehrere Zusatzsätze.");
        QTest::newRow("Z not JSON") << label([](Label& l) {
            l.version = 17;
            l.records.append(recordHeader('Z', 3) + "{x}");
        }) << false << msg("Der Zusatzsatz der Etikettendatei ist beschädigt.");
        QTest::newRow("Z array") << label([](Label& l) {
            l.version = 17;
            l.records.append(recordHeader('Z', 2) + "[]");
        }) << false << msg("Der Zusatzsatz der Etikettendatei ist beschädigt.");
        // The declared length 0xFFFFFFFF runs past the end of the file. The error names byte 568,
        // which is the 527-byte label plus the 41-byte record header, where the payload starts.
        QTest::newRow("Z longer than file") << label([](Label& l) {
            l.version = 17;
            l.records.append(recordHeader('Z', 0xFFFFFFFF) + "{}");
        }) << false << truncated.arg(527 + 41);
        // A single letter after the last record cannot hold a full header, so reading fails at
        // byte 527.
        QTest::newRow("record header cut") << good + QByteArray("T", 1) << false << truncated.arg(527);
        // The remaining rows check values inside the format block: rotation, size, layout and a
        // NaN margin.
        QTest::newRow("page rotation 4") << label([](Label& l) { l.format.turns = 4; }) << false
                                         << msg("Ungültiger Drehwinkel in der Etikettendatei.");
        QTest::newRow("label width 0") << label([](Label& l) { l.format.labelWidth = 0; }) << false
                                       << msg("Etikett oder Seite hat ungültige Abmessungen.");
        QTest::newRow("rows 100") << label([](Label& l) { l.format.rows = 100; }) << false
                                  << msg("Die Etikettenaufteilung ist ungültig.");
        QTest::newRow("measure NaN") << label([](Label& l) { l.format.marginRight = qQNaN(); }) << false
                                     << msg("Ungültiger Maßwert in der Etikettendatei.");
    }

    // Decodes each row and compares the message; decodeError is expected to return an empty string
    // when decoding succeeds.
    void containerErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, legacyOnly);
        QFETCH(QString, message);
        QCOMPARE(decodeError(bytes, legacyOnly), message);
    }

    void familyAndRecordFraming()
    {
        // A current version-11 file opens normally outside the old-label import.
        Label v11;
        v11.version = 11;
        v11.records = {Database().bytes()};
        // Without the legacy flag, version 11 decodes with no error and legacy stays false.
        QCOMPARE(decodeError(v11.bytes()), QString());
        QCOMPARE(decoded(v11.bytes()).legacy, false);

        // Version 17 skips records of unknown letters by their length.
        Label v17;
        v17.version = 17;
        v17.order = {{'T', 1}};
        // The Q header declares 5 bytes, exactly its payload, so the next read lands on the text
        // record, which becomes T1.
        v17.records.append(recordHeader('Q', 5) + "12345");
        v17.records.append(Text().bytes(17));
        const EtkDocument doc = decoded(v17.bytes());
        QCOMPARE(doc.objects.size(), 1);
        QCOMPARE(doc.objects[0].text, QStringLiteral("Hallo"));

        // Records in any order; a version-16 file without P has no print settings.
        Label noPrint;
        // No order entry names the text, so it ends up among the outside objects. Encoding adds
        // print settings, so the rewritten file has them.
        noPrint.records = {Text().bytes(16), Database().bytes()};
        const EtkDocument withoutP = decoded(noPrint.bytes());
        QVERIFY(!withoutP.printSettings.has_value());
        QCOMPARE(withoutP.outsideObjects.size(), 1);
        QByteArray written;
        QString error;
        QVERIFY(encodeEtk(withoutP, written, error));
        QVERIFY(decoded(written).printSettings.has_value());
    }

    void drawingOrder()
    {
        Label l;
        Text second;
        second.text = QStringLiteral("Zwei");
        // The order names T2 twice and O1 once, while T1 and B1 are never named.
        l.order = {{'T', 2}, {'T', 2}, {'O', 1}};
        l.records << Text().bytes(16) << second.bytes(16) << Shape().bytes() << Barcode().bytes(16);
        // Eight bytes that follow the order count are carried through decoding and written back
        // unchanged.
        l.orderExtra = QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
        const EtkDocument doc = decoded(l.bytes());
        // The second T2 entry is dropped with a single warning, which leaves T2 and then the
        // shape.
        QCOMPARE(doc.objects.size(), 2);
        QCOMPARE(doc.objects[0].text, QStringLiteral("Zwei"));
        QCOMPARE(doc.objects[1].kind, ObjectKind::Shape);
        QCOMPARE(doc.warnings, QStringList{msg("Mehrfach referenzierte Objekte wurden einmal in die Ansicht übernommen.")});
        // Undrawn objects: kinds in the order T, B, G, O, F.
        QCOMPARE(doc.outsideObjects.size(), 2);
        QCOMPARE(doc.outsideObjects[0].kind, ObjectKind::Text);
        QCOMPARE(doc.outsideObjects[0].number, 1);
        QCOMPARE(doc.outsideObjects[1].kind, ObjectKind::Barcode);

        QByteArray written;
        QString error;
        QVERIFY2(encodeEtk(doc, written, error), qPrintable(error));
        // Order count 2, the eight carried bytes, then the entries with their numbers.
        QCOMPARE(getI32(written, 12 + 345), 2);
        QCOMPARE(written.mid(12 + 349, 8), l.orderExtra);
        QCOMPARE(written.mid(12 + 357, 8), QByteArray("T\0\0\0\x02\0\0\0", 8));
        QCOMPARE(written.mid(12 + 365, 8), QByteArray("O\0\0\0\x01\0\0\0", 8));
        // A second decode gives the same drawn and outside objects, so the layout survives another
        // round trip.
        const EtkDocument again = decoded(written);
        QCOMPARE(again.objects.size(), 2);
        QCOMPARE(again.outsideObjects.size(), 2);
        QCOMPARE(again.objects[0].text, QStringLiteral("Zwei"));
    }

    void writerLimits()
    {
        // Returns the encoder message, or an empty string when encoding succeeds.
        const auto encodeError = [](const EtkDocument& doc) {
            QByteArray bytes;
            QString error;
            return encodeEtk(doc, bytes, error) ? QString() : error;
        };
        // Builds a new document with the given numbers of drawn and outside texts, each 10 by 5,
        // so that size checks pass.
        const auto texts = [](int drawn, int outside) {
            EtkDocument doc = newEtkDocument();
            EtkObject text;
            text.width = 10;
            text.height = 5;
            for (int i = 0; i < drawn; ++i)
                doc.objects.append(text);
            for (int i = 0; i < outside; ++i)
                doc.outsideObjects.append(text);
            return doc;
        };
        // 60 drawn plus 39 outside make 99 texts, which passes; one more fails, so outside objects
        // count toward the per-kind limit.
        QCOMPARE(encodeError(texts(60, 39)), QString());
        QCOMPARE(encodeError(texts(60, 40)), msg("Ein Etikett kann höchstens 99 Objekte je Typ enthalten."));

        // 99 shapes, 99 texts and one type-1 barcode give 199 drawn objects, with each kind within
        // 99. A second barcode makes 200 and trips the visible-object limit instead.
        EtkDocument many = newEtkDocument();
        EtkObject shape;
        shape.kind = ObjectKind::Shape;
        shape.width = shape.height = 1;
        for (int i = 0; i < 99; ++i) {
            many.objects.append(shape);
            many.objects.append(texts(1, 0).objects[0]);
        }
        many.objects.append(EtkObject());
        many.objects.last().kind = ObjectKind::Barcode;
        many.objects.last().barcodeType = 1;
        QCOMPARE(many.objects.size(), 199);
        QCOMPARE(encodeError(many), QString());
        many.objects.append(many.objects.last());
        QCOMPARE(encodeError(many), msg("Ein Etikett kann höchstens 199 sichtbare Objekte enthalten."));

        // Long texts in the format block alone pass the file limit.
        EtkDocument longNotes = newEtkDocument();
        // With 67108864 characters the text itself is accepted, but the file exceeds 128 MiB. One
        // more character trips the per-text limit, which is therefore checked before the file
        // size.
        longNotes.formatNotes = QString(67108864, QLatin1Char('n'));
        QCOMPARE(encodeError(longNotes), msg("Die Etikettendatei ist größer als 128 MiB."));
        longNotes.formatNotes.append(QLatin1Char('n'));
        QCOMPARE(encodeError(longNotes), msg("Ein Text ist für das ETK-Format zu lang."));

        EtkDocument badKind = newEtkDocument();
        badKind.objects.append(EtkObject());
        // ObjectKind(7) is refused as an invalid object kind.
        badKind.objects[0].kind = ObjectKind(7);
        QCOMPARE(encodeError(badKind), msg("Ein Objekt hat einen ungültigen Typ."));

        EtkDocument badTurn = texts(1, 0);
        // An angle of 45 is refused for an object and for the page, each with its own message.
        badTurn.objects[0].rotation = 45;
        QCOMPARE(encodeError(badTurn), msg("Ein Objekt hat einen ungültigen Drehwinkel."));
        EtkDocument badPage = newEtkDocument();
        badPage.rotation = 45;
        QCOMPARE(encodeError(badPage), msg("Der Drehwinkel der Seite ist ungültig."));
        // A value only the reader refuses is caught by the verifying read.
        EtkDocument badMargin = newEtkDocument();
        // A right margin of 1e6 brings back the reader's measure message rather than a writer
        // message.
        badMargin.marginRight = 1e6;
        QCOMPARE(encodeError(badMargin), msg("Ungültiger Maßwert in der Etikettendatei."));
    }

    void fileErrorsAndFailedSave()
    {
        QTemporaryDir dir;
        EtkDocument doc = newEtkDocument();
        doc.formatName = QStringLiteral("unverändert");
        QString error;
        EtkDocument target;
        // A missing file fails with the open message followed by a reason, and the target document
        // stays default.
        QVERIFY(!loadEtk(dir.filePath(QStringLiteral("fehlt.etk")), target, error));
        QVERIFY(error.startsWith(msg("Etikett konnte nicht geöffnet werden. %1").arg(QString())));
        QCOMPARE(target, EtkDocument());

        // A file above 128 MiB is refused before it is read.
        const QString huge = dir.filePath(QStringLiteral("gross.etk"));
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 134217729 bytes is one byte over 128 MiB, so the size alone triggers the refusal.
            QVERIFY(f.resize(134217729));
        }
        QVERIFY(!loadEtk(huge, target, error));
        QCOMPARE(error, msg("Die Etikettendatei ist größer als 128 MiB."));
        // Devices and FIFOs are refused without reading (a FIFO would block).
        const QString notRegular = msg("Etikett konnte nicht geöffnet werden. %1").arg(msg("Das ist keine gewöhnliche Datei."));
        QVERIFY(!loadEtk(QStringLiteral("/dev/zero"), target, error));
        QCOMPARE(error, notRegular);
        const QString fifo = dir.filePath(QStringLiteral("fifo.etk"));
        // The FIFO is created with mode 0600 inside the temporary directory, so the test leaves
        // nothing behind.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!loadEtk(fifo, target, error));
        QCOMPARE(error, notRegular);
        // A directory fails with the general open message, not the regular-file message.
        QVERIFY(!loadEtk(dir.path(), target, error));
        QVERIFY(error.startsWith(msg("Etikett konnte nicht geöffnet werden. %1").arg(QString())));
        // decodeEtk applies the same 128 MiB bound to data in memory and reports it with the
        // clipboard message.
        QVERIFY(!decodeEtk(QByteArray(134217729, 'Z'), target, error));
        QCOMPARE(error, msg("Die Objektdaten in der Zwischenablage sind zu groß."));

        // A save that fails leaves the file as it was.
        const QString path = dir.filePath(QStringLiteral("etikett.etk"));
        // The first save succeeds, and its bytes are kept for comparison after the failing save.
        QVERIFY2(saveEtk(path, doc, error), qPrintable(error));
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        EtkDocument broken = doc;
        // An infinite bottom margin makes the second save fail with the measure message.
        broken.marginBottom = qInf();
        QVERIFY(!saveEtk(path, broken, error));
        QCOMPARE(error, msg("Ungültiger Maßwert in der Etikettendatei."));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);

        // Saving into a subdirectory that does not exist fails with the save message.
        QVERIFY(!saveEtk(dir.filePath(QStringLiteral("kein/ordner.etk")), doc, error));
        QVERIFY(error.startsWith(msg("Etikett konnte nicht gespeichert werden. %1").arg(QString())));
        // The buffer starts out non-empty, which shows that a failed encodeEtk clears it.
        QByteArray bytes("x");
        QVERIFY(!encodeEtk(broken, bytes, error));
        QVERIFY(bytes.isEmpty());
    }
};

// Runs the test class through the project's test entry macro.
MARVOLECT_TEST_MAIN(EtkFileContainerTest)
#include "tst_etkfile_container.moc"

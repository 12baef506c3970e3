// Label files of the predecessor program: encodings, the family decision,
// the format block, the database record, every object record in its
// layouts, the drawing-order repair and the state of an imported label.

#include "document/EtkFile.h"
#include "document/EtkLegacy.h"
#include "document/MetafilePicture.h"
#include "etklegacy_fixtures.h"
#include "testmain.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

using namespace marvolect;
using namespace legacyfix;

namespace {

const QString Incomplete = QStringLiteral("Ein Datensatz des alten Etiketts ist unvollständig oder ungültig.");

// Decodes the bytes and returns the document even when decoding fails. Failure only logs a
// warning, so callers see it through the comparisons that follow rather than at this call.
EtkDocument load(const QByteArray& bytes)
{
    EtkDocument doc;
    QString error;
    if (!decodeEtk(bytes, doc, error))
        qWarning("load failed: %s", qPrintable(error));
    return doc;
}

// Returns decodeEtk's message, or the marker "<loaded>" when decoding succeeds. Tests can then
// compare one string, and an unexpected success shows up as a readable mismatch.
QString loadError(const QByteArray& bytes)
{
    EtkDocument doc;
    QString error;
    if (decodeEtk(bytes, doc, error))
        return QStringLiteral("<loaded>");
    return error;
}

// A label holding the given records after its database record, each named
// once in the drawing order.
Label labelWith(int version, const QList<QPair<char, QByteArray>>& records)
{
    Label l;
    l.version = quint32(version);
    // Counts records per letter, so each letter is numbered from 1 in order of appearance; for
    // example T, B, T gives T1, B1, T2.
    QHash<char, int> numbers;
    for (const auto& [letter, bytes] : records) {
        // Appends the order entry and the record together, so the i-th record always matches the
        // i-th drawing-order entry.
        l.order.append({letter, ++numbers[letter]});
        l.records.append(bytes);
    }
    return l;
}

// Returns a null image when loadFromData cannot recognise or read the bytes; graphicImages relies
// on that to prove a rebuilt bitmap still decodes.
QImage decodeImage(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

} // namespace

// Each slot builds old-format bytes with the legacyfix fixtures, runs them through decodeEtk or
// loadEtk and checks the resulting EtkDocument. The Qt test runner calls every private slot, and a
// slot ending in _data supplies the rows for the slot of the same name.
class EtkLegacyTest : public QObject
{
    Q_OBJECT

private slots:
    void decoding()
    {
        using etkfile::legacyDecode;
        using etkfile::legacyFixedString;
        // The flag false reads one byte per character through the single-byte code page, so the
        // seven bytes give seven characters, with the last byte 0x80 becoming the euro sign.
        QCOMPARE(legacyDecode(QByteArray::fromHex("4772F6DF652080"), false), QStringLiteral("Größe €"));
        // Bytes 0x81 and 0x8D come back as the same code points, while 0x9F becomes U+0178. Bytes
        // without a character in the code page are therefore not dropped.
        QCOMPARE(legacyDecode(QByteArray::fromHex("819F8D"), false), QString(QChar(0x81)) + QChar(0x178) + QChar(0x8D));
        // Bytes from 0xA0 up keep their own value as the code point.
        QCOMPARE(legacyDecode(QByteArray::fromHex("A0FF"), false), QString(QChar(0xA0)) + QChar(0xFF));
        // UTF-16 with a final odd byte.
        QCOMPARE(legacyDecode(QByteArray::fromHex("4100AC20E9"), true), QStringLiteral("A€é"));
        // The fixed-length string ends at the first zero: 41 42 00 43 gives "AB", and the 43 after
        // the terminator is ignored.
        QCOMPARE(legacyFixedString(QByteArray::fromHex("41420043"), false), QStringLiteral("AB"));
        // In UTF-16 mode the terminator is a zero unit. The 00 inside 41 00 belongs to the unit
        // for A and does not end the string.
        QCOMPARE(legacyFixedString(QByteArray::fromHex("4100420000004300"), true), QStringLiteral("AB"));
    }

    // Covers the three old versions with the same fixture holding one object of every kind in that
    // version's layout.
    void everyKindLoads_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("6") << 6;
        QTest::newRow("10") << 10;
        QTest::newRow("11") << 11;
    }

    void everyKindLoads()
    {
        QFETCH(int, version);
        const QByteArray bytes = legacyfix::everyKind(version).bytes();
        // Version 6 writes text one byte per character, so the raw file must contain the
        // single-byte encoding. This checks that the fixture really used that layout before the
        // decoded text is compared.
        if (version == 6)
            QVERIFY(bytes.contains(QByteArray::fromHex("4772F6DF652080")));
        EtkDocument doc;
        QString error;
        QVERIFY2(decodeEtk(bytes, doc, error), qPrintable(error));

        // legacy marks a document imported from the old family. The values after it come from the
        // format block and the head of the everyKind fixture.
        QVERIFY(doc.legacy);
        QCOMPARE(doc.version, version);
        QCOMPARE(doc.resolution, 300);
        QCOMPARE(doc.labelWidth, 80.0);
        QCOMPARE(doc.labelHeight, 50.0);
        QCOMPARE(doc.cornerRadius, 2.0);
        QCOMPARE(doc.columns, 2);
        QCOMPARE(doc.rows, 3);
        QCOMPARE(doc.spacingX, 3.0);
        QCOMPARE(doc.pageHeight, 297.0);
        QCOMPARE(doc.firstX, 12.0);
        QCOMPARE(doc.firstY, 10.0);
        QCOMPARE(doc.marginRight, 7.0);
        QCOMPARE(doc.paperId, 9);
        QVERIFY(doc.autoPageSize);
        QCOMPARE(doc.formatName, QStringLiteral("A4 Etiketten"));
        QCOMPARE(doc.printerDetail2, QStringLiteral("Papier"));
        // The bytes after the drawing-order entries are kept as read.
        QCOMPARE(doc.rawOrderExtra, QByteArray::fromHex("0000000007000000"));
        // The old database record is fully mapped onto database and printSettings, so nothing of
        // it is kept raw and no extension block is created.
        QVERIFY(doc.rawDatabaseRecord.isEmpty());
        QVERIFY(doc.extension.isEmpty());

        QCOMPARE(doc.database.fileName, QStringLiteral("KUNDEN"));
        QCOMPARE(doc.database.visibleFields, QStringLiteral("ADRESSEN"));
        // The old source and table are taken over as information only, which is why the database
        // stays inactive and the warning below is given.
        QVERIFY(!doc.database.active);
        QVERIFY(doc.printSettings.has_value());
        QCOMPARE(doc.printSettings->quantityField, QStringLiteral("MENGE"));
        QCOMPARE(doc.printSettings->databasePrintMode, 2);
        QVERIFY(doc.printSettings->automaticDatabasePrint);
        QVERIFY(doc.warnings.contains(QStringLiteral("Die alte BDE-Datenquelle und Tabelle wurden als Angaben übernommen.")));

        // Six objects in drawing order: a text, a copying text, a barcode, a graphic, a shape and
        // a frame. None is placed outside the label.
        QCOMPARE(doc.objects.size(), 6);
        QVERIFY(doc.outsideObjects.isEmpty());
        const EtkObject& text = doc.objects[0];
        QCOMPARE(text.kind, ObjectKind::Text);
        // Version 6 stores text one byte per character, where Ω has no code, so its fixture leaves
        // Ω out.
        QCOMPARE(text.text, version == 6 ? QStringLiteral("Größe €") : QStringLiteral("Größe € Ω"));
        QCOMPARE(text.name, QStringLiteral("Preis"));
        QCOMPARE(text.label, QStringLiteral("Preisfeld"));
        QCOMPARE(text.fontFamily, QStringLiteral("Arial"));
        QCOMPARE(text.numberMask, QStringLiteral("€ ###,##0.00"));
        QCOMPARE(QRectF(text.x, text.y, text.width, text.height), QRectF(10, 20, 30, 5));
        QCOMPARE(text.textHeightMm, 3.5);
        QCOMPARE(text.textWidthPercent, 90.0);
        QCOMPARE(text.textLineSpacingPercent, 120);
        QCOMPARE(text.alignment, 2);
        QVERIFY(text.underline);
        QCOMPARE(text.foreground, QColor(255, 0, 0));
        // The converted font block: attributes kept, face name in UTF-16.
        QCOMPARE(text.source->fontBlock.size(), 96);
        QCOMPARE(etkfix::getI32(text.source->fontBlock, 20), 400);
        QCOMPARE(etkfix::getI32(text.source->fontBlock, 0), -13);

        const EtkObject& copying = doc.objects[1];
        // dataMode 4 marks an object filled from copy entries. copyFields starts at index 1, so
        // index 0 stays default-constructed.
        QCOMPARE(copying.dataMode, 4);
        QCOMPARE(copying.copyFields[1], (EtkCopyField{'T', 1, 1, 3}));
        QCOMPARE(copying.copyFields[0], EtkCopyField{});

        const EtkObject& barcode = doc.objects[2];
        QCOMPARE(barcode.kind, ObjectKind::Barcode);
        QCOMPARE(barcode.barcodeType, 3);
        QCOMPARE(barcode.text, QStringLiteral("4006381333931"));
        QCOMPARE(barcode.label, QStringLiteral("EAN"));
        // keptText holds an old string that has no field on the current object and is carried on
        // the source instead.
        QCOMPARE(barcode.source->keptText, QStringLiteral("alt"));
        QVERIFY(barcode.bold);
        QVERIFY(barcode.barcodeCheckDigit);
        QCOMPARE(barcode.barcodeDisplay, 2);
        QCOMPARE(barcode.barcodeRenderingMode, 1);
        QCOMPARE(barcode.barcodeTextAlign, 1);
        QCOMPARE(barcode.barcodeTextHeightMm, 2.5);
        QCOMPARE(barcode.foreground, QColor(0, 0, 255));
        QCOMPARE(QRectF(barcode.x, barcode.y, barcode.width, barcode.height), QRectF(10, 30, 40, 15));
        // These old body values have no decoded field here and are checked inside the body block
        // as read.
        QCOMPARE(etkfix::getF64(barcode.source->bodyBlock, 72), 1.25);
        QCOMPARE(etkfix::getI32(barcode.source->bodyBlock, 60), 0x22);

        const EtkObject& graphic = doc.objects[3];
        QCOMPARE(graphic.kind, ObjectKind::Graphic);
        QCOMPARE(QRectF(graphic.x, graphic.y, graphic.width, graphic.height), QRectF(50, 5, 30, 20));
        QCOMPARE(graphic.foreground, QColor(0, 255, 0));
        // Version 11 stores its BMP with a palette a 24-bit image does not need.
        QCOMPARE(graphic.imageData, bmp24(false));
        // Decoding the stripped bitmap proves the pixel offset was moved with the palette: the
        // corner colours must still come out right.
        const QImage image = decodeImage(graphic.imageData);
        QCOMPARE(image.size(), QSize(2, 2));
        QCOMPARE(image.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(1, 1), QColor(255, 255, 255));

        const EtkObject& shape = doc.objects[4];
        QCOMPARE(shape.kind, ObjectKind::Shape);
        QCOMPARE(shape.label, QStringLiteral("Rahmen"));
        QCOMPARE(QRectF(shape.x, shape.y, shape.width, shape.height), QRectF(5, 40, 80, 10));
        QVERIFY(shape.filled);
        QCOMPARE(shape.strokeMm, 0.4);
        QCOMPARE(shape.background, QColor(255, 255, 0));
        QCOMPARE(shape.foreground, QColor(0, 0, 255));
        QCOMPARE(shape.shapeFillPattern, 3);
        const EtkObject& frame = doc.objects[5];
        QCOMPARE(frame.kind, ObjectKind::Frame);
        // An old frame gets its number as text for a label.
        QCOMPARE(frame.label, QStringLiteral("1"));
        QCOMPARE(frame.frameNumber, 1);

        // An import saves as a current file that reads back the same.
        QByteArray saved;
        // encodeEtk writes the imported document in the current format, and load reads it back.
        QVERIFY2(encodeEtk(doc, saved, error), qPrintable(error));
        EtkDocument again = load(saved);
        // The reloaded document is no longer legacy and carries version 16, the version the
        // encoder writes.
        QVERIFY(!again.legacy);
        QCOMPARE(again.version, 16);
        QCOMPARE(again.objects.size(), doc.objects.size());
        for (qsizetype i = 0; i < doc.objects.size(); ++i) {
            // source carries the blocks as read from the old records, which a current file does
            // not hold. It is cleared on both copies so that only the converted fields are
            // compared.
            EtkObject a = doc.objects[i], b = again.objects[i];
            a.source.reset();
            b.source.reset();
            QCOMPARE(b, a);
        }
        QCOMPARE(again.printSettings, doc.printSettings);
        QCOMPARE(again.database.fileName, doc.database.fileName);
        QCOMPARE(again.labelWidth, doc.labelWidth);
        QCOMPARE(again.formatNotes, doc.formatNotes);
        // The stored bounds of the first measure (10 to 500) are written back.
        QCOMPARE(etkfix::getF64(saved, 12 + 8), 10.0);
        QCOMPARE(etkfix::getF64(saved, 12 + 16), 500.0);
    }

    void family()
    {
        // A current version-11 file is still a current file.
        const QByteArray current = etkfix::allRecordsLabel(11);
        EtkDocument doc;
        QString error;
        QVERIFY2(decodeEtk(current, doc, error), qPrintable(error));
        QVERIFY(!doc.legacy);
        QCOMPARE(doc.objects.size(), 5);
        // Also one long enough for the probe to read an old format block from it.
        etkfix::Label large;
        large.version = 11;
        large.records = {etkfix::Database().bytes()};
        // 1500 notes characters make the file long enough that an old format block could be read
        // from it. The probe must still choose the current family.
        large.format.notes = QString(1500, QLatin1Char('n'));
        QVERIFY2(decodeEtk(large.bytes(), doc, error), qPrintable(error));
        QVERIFY(!doc.legacy);
        QCOMPARE(doc.formatNotes.size(), 1500);

        QTemporaryDir dir;
        const QString currentPath = dir.filePath(QStringLiteral("neu.etk"));
        const QString oldPath = dir.filePath(QStringLiteral("alt.etk"));
        // Writes one current and one old file for loadEtk.
        for (const auto& [path, bytes] : {std::pair{currentPath, current}, std::pair{oldPath, legacyfix::everyKind(10).bytes()}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        doc = EtkDocument();
        // With its last argument true, loadEtk accepts only the old family. The current file is
        // refused with the unsupported-format message, and doc is left equal to a default
        // document.
        QVERIFY(!loadEtk(currentPath, doc, error, true));
        QCOMPARE(error, QStringLiteral("Diese Datei hat kein unterstütztes Altformat."));
        QCOMPARE(doc, EtkDocument());
        // The old file loads with an empty error string.
        QVERIFY2(loadEtk(oldPath, doc, error, true), qPrintable(error));
        QVERIFY(doc.legacy);
        QVERIFY(error.isEmpty());

        // A version-10 file whose head does not hold fails as such; version 11
        // falls back to the current family.
        Label broken = legacyfix::everyKind(10);
        // A wrong group word breaks the head. Versions 10 and 6 report the head error, but version
        // 11 is then tried as a current file, so only some failure is required.
        broken.groups = 1;
        QCOMPARE(loadError(broken.bytes()), QStringLiteral("Der Kopf des alten Etiketts ist unvollständig oder ungültig."));
        broken.version = 6;
        QCOMPARE(loadError(broken.bytes()), QStringLiteral("Der Kopf des alten Etiketts ist unvollständig oder ungültig."));
        broken.version = 11;
        QVERIFY(loadError(broken.bytes()) != QStringLiteral("<loaded>"));
        Label overlong = legacyfix::everyKind(10);
        overlong.database.source = QString(2000, QLatin1Char('x'));
        // The six strings of the database record must fit in what follows its
        // header: 12 + 1536 bytes of head and format, 64 of drawing order and
        // group word, 44 of header, then only 1000 bytes.
        const QByteArray cut = overlong.bytes().left(12 + 1536 + 64 + 44 + 1000);
        QCOMPARE(loadError(cut), QStringLiteral("Der Kopf des alten Etiketts ist unvollständig oder ungültig."));
    }

    void recordErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Appends one extra record to an otherwise valid version-10 label, so each row fails on
        // exactly that record.
        const auto with = [](const QByteArray& extra) {
            Label l = legacyfix::everyKind(10);
            l.records.append(extra);
            return l.bytes();
        };
        // A print-settings record, an unknown letter and a second database record each have their
        // own message.
        QTest::newRow("print record") << with(header('P', {})) << "Unerwartete Druckeinstellungen in der Etikettendatei.";
        QTest::newRow("extension record") << with(header('Z', {})) << "Unbekannter Datensatz in der Etikettendatei.";
        QTest::newRow("second database") << with(Database().bytes(10)) << "Die Etikettendatei enthält mehrere Datenbankblöcke.";
        // The ninth header word 0x100001 is too large, so the record is reported as incomplete or
        // invalid rather than read on.
        QTest::newRow("word too large") << with(header('O', {0, 0, 0, 0, 0, 0, 0, 0, 0x100001, 0})) << Incomplete;
        // An object header followed by only 40 bytes runs past the end. The message carries a byte
        // position, so only its text before %1 is compared.
        QTest::newRow("cut record") << with(header('O', {}) + QByteArray(40, '\0'))
                                    << "Die Etikettendatei ist unvollständig (Byte %1).";
        Barcode typeless;
        typeless.body = Barcode::defaultBody(29);
        // Barcode type 29 is above the old range and fails the record.
        QTest::newRow("barcode type 29") << labelWith(10, {{'B', typeless.bytes(10)}}).bytes() << Incomplete;
        Text badWord;
        badWord.copyCount = 3;
        // Only copy counts 1 and 2 appear valid elsewhere in this test, giving ten or eleven
        // entries; count 3 fails.
        QTest::newRow("copy count 3") << labelWith(10, {{'T', badWord.bytes(10)}}).bytes() << Incomplete;
        Format format;
        format.autoPageSize = 2;
        Label badFormat = legacyfix::everyKind(10);
        badFormat.format = format;
        // The format block belongs to the head, so the auto-page byte 2 gives the head message,
        // not the record message.
        QTest::newRow("auto page byte") << badFormat.bytes() << "Der Kopf des alten Etiketts ist unvollständig oder ungültig.";
    }

    void recordErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString error = loadError(bytes);
        // The part before %1 is compared: for "(Byte %1)" the error only has to start with the
        // text up to "(Byte ".
        if (message.contains(QStringLiteral("%1")))
            QVERIFY2(error.startsWith(message.left(message.indexOf(QStringLiteral("%1")))), qPrintable(error));
        else
            QCOMPARE(error, message);
    }

    void formatBounds()
    {
        // Each grid and size value is stored with a lower and upper bound. The converted raw
        // format block keeps the value but may replace the bounds.
        Label l = legacyfix::everyKind(10);
        l.format.columns = 3;
        l.format.columnsMin = 2.5;
        l.format.columnsMax = 10;
        l.format.rows = 3;
        l.format.rowsMin = 2;
        l.format.rowsMax = 10;
        l.format.labelWidth = 50;
        l.format.widthLower = 60;
        l.format.widthUpper = 100;
        EtkDocument doc = load(l.bytes());
        QCOMPARE(doc.columns, 3);
        QCOMPARE(doc.labelWidth, 50.0);
        const QByteArray& block = doc.rawFormat;
        // Columns 3 with bounds 2.5 and 10 come out with bounds 1 and 99. Rows 3 with bounds 2 and
        // 10 keep them.
        QCOMPARE(etkfix::getI32(block, 72), 3);
        QCOMPARE(etkfix::getI32(block, 76), 1);
        QCOMPARE(etkfix::getI32(block, 80), 99);
        QCOMPARE(etkfix::getI32(block, 84), 3);
        QCOMPARE(etkfix::getI32(block, 88), 2);
        QCOMPARE(etkfix::getI32(block, 92), 10);
        // Width 50 lies outside its bounds 60 to 100, so the block holds 50 with bounds 10 and
        // 9999.
        QCOMPARE(etkfix::getF64(block, 0), 50.0);
        QCOMPARE(etkfix::getF64(block, 8), 10.0);
        QCOMPARE(etkfix::getF64(block, 16), 9999.0);

        // The same conversion for version 6, whose grid fields are shorter.
        l = legacyfix::everyKind(6);
        l.format.rows = 12;
        l.format.rowsMin = 1;
        l.format.rowsMax = 10;
        doc = load(l.bytes());
        QCOMPARE(doc.rows, 12);
        QCOMPARE(etkfix::getI32(doc.rawFormat, 88), 1);
        QCOMPARE(etkfix::getI32(doc.rawFormat, 92), 99);
        // The format name after the shorter fields must still be found at its place.
        QCOMPARE(doc.formatName, QStringLiteral("A4 Etiketten"));
    }

    void databaseRecord()
    {
        // Byte-counting words in version 10, and no warning without a source.
        Label l = labelWith(10, {{'T', Text().bytes(10)}});
        // byteCounts makes the string lengths count bytes instead of characters. mode 7 and word2
        // 0xFFFFFFFF come back as print mode 0 and no automatic database print.
        l.database.byteCounts = true;
        l.database.quantity = QStringLiteral("Menge");
        l.database.linked = QStringLiteral("b.etk");
        l.database.first = QStringLiteral("3");
        l.database.count = QStringLiteral("12");
        l.database.mode = 7;
        l.database.word2 = 0xFFFFFFFF;
        EtkDocument doc = load(l.bytes());
        QVERIFY(doc.legacy);
        QCOMPARE(doc.printSettings->quantityField, QStringLiteral("Menge"));
        QCOMPARE(doc.printSettings->linkedLabels, QStringLiteral("b.etk"));
        QCOMPARE(doc.printSettings->firstRecord, QStringLiteral("3"));
        QCOMPARE(doc.printSettings->recordCount, QStringLiteral("12"));
        QCOMPARE(doc.printSettings->databasePrintMode, 0);
        QVERIFY(!doc.printSettings->automaticDatabasePrint);
        // This fixture names no old data source, so no warning is given.
        QVERIFY(doc.warnings.isEmpty());
        QCOMPARE(doc.objects.size(), 1);
    }

    // Version 10 can count string lengths in characters or in bytes, while version 11 is only
    // tested with bytes.
    void lengthUnits_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("byteCounts");
        QTest::newRow("10 units") << 10 << false;
        QTest::newRow("10 bytes") << 10 << true;
        QTest::newRow("11 bytes") << 11 << true;
    }

    void lengthUnits()
    {
        QFETCH(int, version);
        QFETCH(bool, byteCounts);
        // A wrong length unit would misplace every string after the first. The many strings here
        // and the plain text read after the barcode show that each record ended at its true end.
        Text t;
        t.byteCounts = byteCounts;
        t.name = QStringLiteral("N1");
        t.text = QStringLiteral("Zeile € eins");
        t.label = QStringLiteral("L");
        t.field = QStringLiteral("FELD");
        t.mask = QStringLiteral("0.00");
        // Copy count 2 means eleven 16-byte entries. Entry i lands in copyFields[i + 1], so entry
        // 10 becomes copyFields[11].
        t.copyCount = 2;
        t.copies = {copyEntry('T', 2, 0, 0)};
        t.copies.resize(11, QByteArray(16, '\0'));
        t.copies[10] = copyEntry('B', 1, 0, 0);
        // skip adds unread bytes to the record; the reader must pass over them to reach the next
        // record.
        t.skip = 3;
        Barcode b;
        b.byteCounts = byteCounts;
        b.name = QStringLiteral("BC");
        b.label = QStringLiteral("Etikett");
        b.kept = QStringLiteral("K");
        b.field = QStringLiteral("NR");
        b.skip = 1;
        const EtkDocument doc = load(labelWith(version, {{'T', t.bytes(version)}, {'B', b.bytes(version)}, {'T', Text().bytes(version)}}).bytes());
        QCOMPARE(doc.objects.size(), 3);
        const EtkObject& text = doc.objects[0];
        QCOMPARE(text.name, QStringLiteral("N1"));
        QCOMPARE(text.text, QStringLiteral("Zeile € eins"));
        QCOMPARE(text.label, QStringLiteral("L"));
        QCOMPARE(text.databaseField, QStringLiteral("FELD"));
        QCOMPARE(text.numberMask, QStringLiteral("0.00"));
        // Copy count 2: eleven entries, the last one the whole-source link.
        QCOMPARE(text.copyFields[1], (EtkCopyField{'T', 2, 0, 0}));
        QCOMPARE(text.copyFields[11], (EtkCopyField{'B', 1, 0, 0}));
        const EtkObject& barcode = doc.objects[1];
        QCOMPARE(barcode.name, QStringLiteral("BC"));
        QCOMPARE(barcode.label, QStringLiteral("Etikett"));
        QCOMPARE(barcode.source->keptText, QStringLiteral("K"));
        QCOMPARE(barcode.databaseField, QStringLiteral("NR"));
        QCOMPARE(doc.objects[2].text, QStringLiteral("Hallo"));
    }

    void textLayouts()
    {
        // Version 6: the face name in one-byte characters, copy count 1 gives
        // ten entries, a stored mask and skipped bytes.
        Text six;
        // The version-6 face name is written one byte per character and is converted to UTF-16 in
        // the font block.
        six.face = QStringLiteral("Courier Neu");
        six.copyCount = 1;
        // Copy count 1 gives ten entries. The entries with letter X, number 100 and position -1
        // are the ones expected to be left out.
        six.copies = {copyEntry('B', 1, 2, 3), copyEntry('X', 1, 0, 0), copyEntry('T', 100, 0, 0),
                      copyEntry('T', 1, -1, 0)};
        six.copies.resize(10, QByteArray(16, '\0'));
        six.copies[9] = copyEntry('G', 1, 0, 0);
        six.mask = QStringLiteral("#0");
        six.skip = 2;
        EtkDocument doc = load(labelWith(6, {{'T', six.bytes(6)}, {'B', Barcode().bytes(6)}}).bytes());
        const EtkObject& text = doc.objects[0];
        QCOMPARE(text.fontFamily, QStringLiteral("Courier Neu"));
        QCOMPARE(text.numberMask, QStringLiteral("#0"));
        QCOMPARE(text.copyFields[1], (EtkCopyField{'B', 1, 2, 3}));
        // Entries with another letter, a number above 99 or a negative
        // position are left out.
        QCOMPARE(text.copyFields[2], EtkCopyField{});
        QCOMPARE(text.copyFields[3], EtkCopyField{});
        QCOMPARE(text.copyFields[4], EtkCopyField{});
        // The tenth entry lands in copyFields[10], and copyFields[11] stays empty because count 1
        // has no eleventh entry.
        QCOMPARE(text.copyFields[10].letter, 'G');
        QCOMPARE(text.copyFields[11], EtkCopyField{});
        // The face name sits at offset 32 of the converted font block, two bytes per character.
        QCOMPARE(text.source->fontBlock.mid(32, 8), QByteArray("C\0o\0u\0r\0", 8));

        // Packed layout: font, copies and assignment from the packed block;
        // a mask of twelve units follows unless the next record starts.
        Text packed;
        packed.packed = true;
        packed.name = QStringLiteral("P");
        packed.text = QStringLiteral("Packt");
        packed.label = QStringLiteral("Lab");
        packed.field = QStringLiteral("F");
        packed.weight = 800;
        packed.copies = {copyEntry('T', 2, 1, 1)};
        packed.copies.resize(11, QByteArray(16, '\0'));
        packed.copies[10] = copyEntry('T', 2, 0, 0);
        // The assignment names frame 1 with old alignment 6, an offset of 1.5 and the double 0.25.
        // The double has no decoded field and is checked in the raw assignment block.
        packed.assignment = oldAssignment(1, 1, 6, 0.25, 1.5);
        // Byte 8 set to 1 marks the weight at offset 12 as present. Weight 800 is read as bold.
        packed.body[8] = 1; // weight present
        putI32(packed.body, 12, 800);
        // With storedDefaultMask and an empty mask string, the result still carries the same mask
        // as the packed text. Its assignment's infinite double tests the zeroing seen below.
        Text stored = packed;
        stored.storedDefaultMask = true;
        stored.mask.clear();
        stored.assignment = oldAssignment(1, 1, 3, qInf(), 2);
        // flag 2 with frame 1: the result shows that only flag 1 creates a binding.
        Text ownMask = packed;
        ownMask.mask = QStringLiteral("0,0");
        ownMask.assignment = oldAssignment(2, 1, 3, 0, 2);
        // The F record gives frame 1 a target for the bindings above.
        Shape frame;
        frame.letter = 'F';
        frame.body = oldShapeBody(0, 0, 50, 80, 0);
        doc = load(labelWith(11, {{'T', packed.bytes(11)},
                                  {'T', stored.bytes(11)},
                                  {'T', ownMask.bytes(11)},
                                  {'F', frame.bytes(11)}})
                       .bytes());
        QCOMPARE(doc.objects.size(), 4);
        const EtkObject& p = doc.objects[0];
        QCOMPARE(p.text, QStringLiteral("Packt"));
        QCOMPARE(p.label, QStringLiteral("Lab"));
        QCOMPARE(p.databaseField, QStringLiteral("F"));
        QCOMPARE(p.numberMask, QStringLiteral("€ ###,##0.00"));
        QCOMPARE(p.copyFields[1], (EtkCopyField{'T', 2, 1, 1}));
        QCOMPARE(p.copyFields[11], (EtkCopyField{'T', 2, 0, 0}));
        QCOMPARE(p.frameIndex, 1);
        // Alignment 6 is a valid old value without a current meaning.
        QCOMPARE(p.frameAlignment, 0);
        QCOMPARE(p.frameOffsetMm, 1.5);
        QCOMPARE(etkfix::getF64(p.source->assignmentBlock, 16), 0.25);
        QCOMPARE(p.textFontWeight, 800);
        QVERIFY(p.bold);
        const EtkObject& s = doc.objects[1];
        QCOMPARE(s.numberMask, QStringLiteral("€ ###,##0.00"));
        QCOMPARE(s.frameIndex, 1);
        QCOMPARE(s.frameAlignment, 3);
        // A bound with an infinite old double leaves both doubles zero.
        QCOMPARE(s.frameOffsetMm, 0.0);
        QCOMPARE(doc.objects[2].numberMask, QStringLiteral("0,0"));
        // Only flag 1 binds.
        QCOMPARE(doc.objects[2].frameIndex, 0);
    }

    void barcodes()
    {
        Barcode typeless;
        // Type 0 is an old barcode without a type; it is read as type 20 with a warning. Weight
        // 650 is read as not bold.
        typeless.body = Barcode::defaultBody(0);
        typeless.weight = 650;
        typeless.italic = true;
        Barcode packed;
        packed.packed = true;
        packed.label = QStringLiteral("Oben");
        packed.kept = QStringLiteral("mit");
        packed.copies = {copyEntry('T', 1, 0, 0)};
        packed.assignment = oldAssignment(1, 1, 8, 0, 0);
        // Display 5 lies above 2 and comes back as 0.
        putU32(packed.body, 80, 5); // display above 2
        putI32(packed.body, 24, 0);
        Barcode second = typeless;
        const EtkDocument doc = load(
            labelWith(10, {{'B', typeless.bytes(10)}, {'B', packed.bytes(10)}, {'B', second.bytes(10)}}).bytes());
        QCOMPARE(doc.objects.size(), 3);
        const EtkObject& t = doc.objects[0];
        QCOMPARE(t.barcodeType, 20);
        QVERIFY(!t.bold);
        QVERIFY(t.italic);
        // Two typeless barcodes still produce the warning only once.
        QCOMPARE(doc.warnings.count(
                     QStringLiteral("Ein alter Barcode ohne Typ wurde übernommen. Bitte einen Barcode-Typ wählen.")),
                 1);
        const EtkObject& p = doc.objects[1];
        QCOMPARE(p.label, QStringLiteral("Oben"));
        QCOMPARE(p.source->keptText, QStringLiteral("mit"));
        QVERIFY(p.bold);
        QCOMPARE(p.barcodeDisplay, 0);
        QCOMPARE(p.barcodeRenderingMode, 0);
        QCOMPARE(p.copyFields[1], (EtkCopyField{'T', 1, 0, 0}));
        // As read: the layout later drops the binding to a frame the label lacks.
        QCOMPARE(p.source->object.frameIndex, 1);
        QCOMPARE(p.source->object.frameAlignment, 0);
        // Old type 29 and above fail (see recordErrors).
    }

    void graphics()
    {
        // Version 11, long layout with name and text, assignment and length.
        Graphic named;
        // A lead of 36 selects the long layout with name, text, assignment and length word. Lead
        // 20 is the long layout without strings, and no lead is the short layout.
        named.lead = 36;
        named.name = QStringLiteral("Logo");
        named.text = QStringLiteral("logo.bmp");
        named.assignment = oldAssignment(1, 1, 2, 0, 0);
        // Long layout without strings, placeable WMF.
        Graphic wmf;
        wmf.lead = 20;
        wmf.body = oldGraphicBody(0, 0, 10, 20, true);
        wmf.image = placeableWmf();
        // Short layout with an EMF (recognised by its signature at 143).
        Graphic shortEmf;
        shortEmf.body = oldGraphicBody(0, 0, 10, 20, true);
        shortEmf.image = emf();
        // Short layout with a placeable WMF.
        Graphic shortWmf = shortEmf;
        shortWmf.image = placeableWmf();
        // Stored with zero width: read, kept, not drawn.
        Graphic flat;
        // Width -3 and height 0 place this graphic among outsideObjects with both stored sizes
        // zero, so five of the six records are drawn.
        flat.body = oldGraphicBody(1, 1, -3, 0, false);
        Shape frame;
        frame.letter = 'F';
        frame.body = oldShapeBody(0, 0, 50, 80, 0);
        const EtkDocument doc = load(labelWith(11, {{'G', named.bytes(11)},
                                                    {'G', wmf.bytes(11)},
                                                    {'G', shortEmf.bytes(11)},
                                                    {'G', shortWmf.bytes(11)},
                                                    {'G', flat.bytes(11)},
                                                    {'F', frame.bytes(11)}})
                                         .bytes());
        QCOMPARE(doc.objects.size(), 5);
        QCOMPARE(doc.outsideObjects.size(), 1);
        const EtkObject& n = doc.objects[0];
        QCOMPARE(n.name, QStringLiteral("Logo"));
        QCOMPARE(n.text, QStringLiteral("logo.bmp"));
        QCOMPARE(n.frameIndex, 1);
        QCOMPARE(n.frameAlignment, 2);
        QCOMPARE(n.imageData, bmp24(false));
        QCOMPARE(doc.objects[1].name, QString());
        QCOMPARE(doc.objects[1].imageData, placeableWmf());
        QCOMPARE(etkfix::getI32(doc.objects[1].source->bodyBlock, 60), 1);
        QCOMPARE(doc.objects[2].imageData, emf());
        QCOMPARE(doc.objects[3].imageData, placeableWmf());
        // The three metafiles must be parsed by readMetafile, not just copied.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(readMetafile(doc.objects[i].imageData).has_value());
        const EtkObject& outside = doc.outsideObjects[0];
        QCOMPARE(outside.kind, ObjectKind::Graphic);
        QCOMPARE(outside.storedWidth, 0.0);
        QCOMPARE(outside.storedHeight, 0.0);

        // Outside objects survive a save.
        QByteArray saved;
        QString error;
        QVERIFY2(encodeEtk(doc, saved, error), qPrintable(error));
        QCOMPARE(load(saved).outsideObjects.size(), 1);
    }

    void graphicImages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("error");

        // Version 10, palette counted twice and no length word: 1024 cut.
        Graphic twice;
        twice.image = bmp24(true);
        putU32(twice.image, 10, 40 + 2062);
        putU32(twice.image, 2, quint32(twice.image.size() + 1024));
        QTest::newRow("palette counted twice") << labelWith(10, {{'G', twice.bytes(10)}}).bytes() << bmp24(false) << QString();

        // A length word below the file size cuts the difference off the palette.
        Graphic shortLength;
        shortLength.lead = 36;
        shortLength.image = bmp24(true);
        // Size and pixel offset are raised by 100 beyond the stored length word, so the 100
        // missing bytes come off the palette.
        putU32(shortLength.image, 2, quint32(shortLength.image.size() + 100));
        putU32(shortLength.image, 10, 1078 + 100);
        QTest::newRow("length word cut") << labelWith(11, {{'G', shortLength.bytes(11)}}).bytes() << bmp24(false) << QString();

        // An 8-bit BMP keeps its palette.
        Graphic eight;
        eight.image = bmp24(true);
        // Offset 28 is the BMP bit count. At 8 bits per pixel the palette is needed, so the image
        // comes back unchanged.
        eight.image[28] = 8;
        QTest::newRow("8-bit keeps palette") << labelWith(6, {{'G', eight.bytes(6)}}).bytes() << eight.image << QString();

        Graphic badWmf;
        badWmf.body = oldGraphicBody(0, 0, 10, 20, true);
        // Placeable WMF size fields of 8 and 0xFFFFFFFF cannot describe the stored data, and both
        // fail the record.
        badWmf.image = placeableWmf(8);
        QTest::newRow("wmf size 8") << labelWith(10, {{'G', badWmf.bytes(10)}}).bytes() << QByteArray() << Incomplete;
        Graphic hugeWmf = badWmf;
        hugeWmf.image = placeableWmf(0xFFFFFFFF);
        QTest::newRow("wmf size huge") << labelWith(10, {{'G', hugeWmf.bytes(10)}}).bytes() << QByteArray() << Incomplete;
        Graphic mismatch;
        mismatch.lead = 36;
        mismatch.body = oldGraphicBody(0, 0, 10, 20, true);
        mismatch.image = emf();
        // A stored length of 100 that disagrees with the EMF's own size fails the record.
        mismatch.storedLength = 100;
        QTest::newRow("length mismatch") << labelWith(11, {{'G', mismatch.bytes(11)}}).bytes() << QByteArray() << Incomplete;
        Graphic notBmp;
        // Eighty 'x' bytes carry no BMP header.
        notBmp.image = QByteArray(80, 'x');
        QTest::newRow("not a bmp") << labelWith(10, {{'G', notBmp.bytes(10)}}).bytes() << QByteArray() << Incomplete;
        Graphic hugeBmp;
        hugeBmp.image = bmp24(false);
        // A BMP size field of 0xFFFFFFFF runs past the record.
        putU32(hugeBmp.image, 2, 0xFFFFFFFF);
        QTest::newRow("bmp too long") << labelWith(10, {{'G', hugeBmp.bytes(10)}}).bytes() << QByteArray() << Incomplete;
        Graphic badCut;
        badCut.lead = 36;
        badCut.image = bmp24(true);
        // A stored length of 60 ends before the header and palette are complete.
        badCut.storedLength = 60;
        QTest::newRow("bmp header beyond pixels") << labelWith(10, {{'G', badCut.bytes(10)}}).bytes() << QByteArray()
                                                  << Incomplete;
    }

    void graphicImages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, image);
        QFETCH(QString, error);
        EtkDocument doc;
        QString message;
        const bool ok = decodeEtk(bytes, doc, message);
        // Rows with a message must fail with exactly that text. Other rows must give one graphic
        // whose bytes equal the expected image and decode to a non-null QImage.
        if (!error.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(message, error);
            return;
        }
        QVERIFY2(ok, qPrintable(message));
        QCOMPARE(doc.objects.size(), 1);
        QCOMPARE(doc.objects[0].imageData, image);
        QVERIFY(!decodeImage(doc.objects[0].imageData).isNull());
    }

    void shapes()
    {
        Shape generated;
        // Names starting with U+EDED are generated, so such a shape gets an empty label. A frame
        // always gets its number.
        generated.name = QString(QChar(0xEDED)) + QStringLiteral("Form1");
        Shape frame;
        frame.letter = 'F';
        frame.name = QString(QChar(0xEDED)) + QStringLiteral("Rahmen");
        frame.body = oldShapeBody(0, 0, 50, 80, 0);
        Shape bound;
        bound.name = QStringLiteral("Linie");
        // Type 1 is a line, stored with height 0. After reading it is bound to frame 1 with
        // alignment 4 and offset 3.
        bound.body = oldShapeBody(1, 2, -1, 30, 1);
        bound.assignment = oldAssignment(1, 1, 4, 0, 3);
        Shape last;
        last.name = QStringLiteral("Ende");
        // Another binding to frame 1, this time with alignment 1.
        last.assignment = oldAssignment(1, 1, 1, 0, 0);
        EtkDocument doc = load(labelWith(10, {{'O', generated.bytes(10)},
                                              {'F', frame.bytes(10)},
                                              {'O', bound.bytes(10)},
                                              {'O', last.bytes(10)}})
                                   .bytes());
        QCOMPARE(doc.objects.size(), 4);
        QCOMPARE(doc.objects[0].label, QString());
        QCOMPARE(doc.objects[1].label, QStringLiteral("1"));
        const EtkObject& line = doc.objects[2];
        QCOMPARE(line.label, QStringLiteral("Linie"));
        QCOMPARE(line.shapeType, 1);
        // As read; the layout then fills the frame with the line.
        QCOMPARE(line.source->object.storedHeight, 0.0);
        QCOMPARE(line.frameIndex, 1);
        QCOMPARE(line.frameAlignment, 4);
        QCOMPARE(line.frameOffsetMm, 3.0);
        QCOMPARE(doc.objects[3].label, QStringLiteral("Ende"));
        QCOMPARE(doc.objects[3].frameIndex, 1);

        // Version 6: shape names in one byte per character, frame names in UTF-16.
        Shape six;
        // Ω does not exist in the one-byte code page, so only the UTF-16 frame name carries it.
        six.name = QStringLiteral("Größe");
        Shape sixFrame;
        sixFrame.letter = 'F';
        sixFrame.name = QStringLiteral("Feld Ω");
        doc = load(labelWith(6, {{'O', six.bytes(6)}, {'F', sixFrame.bytes(6)}}).bytes());
        QCOMPARE(doc.objects.size(), 2);
        QCOMPARE(doc.objects[0].label, QStringLiteral("Größe"));
        QCOMPARE(doc.objects[1].label, QStringLiteral("Feld Ω"));
    }

    void drawingOrderRepair()
    {
        // Three texts, the order names T1, T7 and T3: T7 becomes T2, and so
        // does every copy link to T7.
        Text linking;
        linking.copyCount = 2;
        linking.copies = {copyEntry('T', 7, 1, 2)};
        linking.copies.resize(11, QByteArray(16, '\0'));
        linking.copies[10] = copyEntry('T', 7, 0, 0);
        Barcode whole;
        whole.copyCount = 2;
        whole.copies.resize(11, QByteArray(16, '\0'));
        whole.copies[10] = copyEntry('T', 7, 0, 0);
        Label l = labelWith(10, {{'T', linking.bytes(10)}, {'T', Text().bytes(10)}, {'T', Text().bytes(10)},
                                 {'B', whole.bytes(10)}});
        // Only three texts exist, so T7 cannot keep its number. It becomes the free number 2, and
        // every copy entry naming T7 is rewritten along with it.
        l.order = {{'T', 1}, {'T', 7}, {'T', 3}, {'B', 1}};
        EtkDocument doc = load(l.bytes());
        QCOMPARE(doc.objects.size(), 4);
        QCOMPARE(doc.objects[1].number, 2);
        QCOMPARE(doc.objects[0].copyFields[1], (EtkCopyField{'T', 2, 1, 2}));
        QCOMPARE(doc.objects[0].copyFields[11], (EtkCopyField{'T', 2, 0, 0}));
        QCOMPARE(doc.objects[3].copyFields[11], (EtkCopyField{'T', 2, 0, 0}));
        // The raw copy block is rewritten too: slot 11 of 16 bytes starts at 176, and its number
        // word at 180 now holds 2.
        QCOMPARE(etkfix::getI32(doc.objects[3].source->copyBlock, 16 * 11 + 4), 2);
        QCOMPARE(doc.objects[3].source->object.copyFields[11].number, 2);

        // With every text named there is nothing left to point at.
        l.order = {{'T', 1}, {'T', 2}, {'T', 3}, {'T', 7}};
        QCOMPARE(loadError(l.bytes()), QStringLiteral("Im alten Etikett fehlen gespeicherte Objektdaten."));
        l.order = {{'T', 1}, {'O', 1}};
        QCOMPARE(loadError(l.bytes()), QStringLiteral("Im alten Etikett fehlen gespeicherte Objektdaten."));
        // A name given twice is drawn once, with the warning.
        l.order = {{'T', 1}, {'T', 1}};
        doc = load(l.bytes());
        QCOMPARE(doc.objects.size(), 1);
        QCOMPARE(doc.outsideObjects.size(), 3);
        QVERIFY(doc.warnings.contains(QStringLiteral("Mehrfach referenzierte Objekte wurden einmal in die Ansicht übernommen.")));
    }
};

MARVOLECT_TEST_MAIN(EtkLegacyTest)
#include "tst_etklegacy.moc"

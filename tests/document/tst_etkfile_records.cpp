// The records of a label file: format block, D and P, texts, barcodes,
// graphics, shapes and formatting frames; field-for-field round trips, byte
// keeping, the older versions and the renumbering on write.

#include "document/EtkFile.h"
#include "document/EtkLayout.h"
#include "document/MetafilePicture.h"
#include "etkfile_fixtures.h"
#include "language/Translation.h"
#include "metafile_fixtures.h"
#include "testmain.h"

#include <QBuffer>
#include <QImage>

using namespace marvolect;
using namespace etkfix;

namespace {

// Where the first object record starts in a written file.
qsizetype firstRecordAt(const QByteArray& file)
{
    // Skips the 12-byte file header, whose last four bytes hold the version that the tests read at
    // offset 8. The 321-byte format block starts here, which is also where
    // uninterpretedBytesSurvive splices its scattered copy.
    qsizetype at = 12;
    // Format block: 321 fixed bytes, five strings, four bytes.
    at += 321;
    // Each string is a 32-bit length counted in two-byte units, followed by twice that many bytes.
    // The cast to quint32 keeps a negative length from stepping backwards.
    for (int i = 0; i < 5; ++i)
        at += 4 + 2 * qsizetype(quint32(getI32(file, at)));
    at += 4;
    // A count, eight more bytes, then eight bytes per counted entry. With five empty strings and
    // no entries the D record starts at 12 + 321 + 20 + 4 + 12 = 369, the databaseAt used in
    // databaseAndPrintRecords.
    at += 4 + 8 + 8 * qsizetype(getI32(file, at));
    // D: header, int, six strings, int, three strings, three bytes, two ints.
    at += 41 + 4;
    // The 41 bytes skipped first are the D header, the same length as the "D" plus 40 bytes built
    // in the record tests. The int after it holds the active value, read at databaseAt + 41.
    for (int i = 0; i < 6; ++i)
        at += 4 + 2 * qsizetype(quint32(getI32(file, at)));
    // The single int that sits between the six strings and the three that follow.
    at += 4;
    for (int i = 0; i < 3; ++i)
        at += 4 + 2 * qsizetype(quint32(getI32(file, at)));
    // Three single bytes and two ints close the D record, and the P record begins after them.
    at += 3 + 8;
    // P: header, int, byte, four strings.
    at += 41 + 5;
    // The P header, its int and its byte are already skipped, so four strings end the record and
    // the first object record follows.
    for (int i = 0; i < 4; ++i)
        at += 4 + 2 * qsizetype(quint32(getI32(file, at)));
    return at;
}

QByteArray withImage(int w, int h)
{
    // Builds a solid green RGB32 image of the given size and returns it as PNG bytes. graphics()
    // relies on the pixel size, expecting 300 by 200 to be stored as height 200 and width 300.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Comparable form: besides the shared source record, a round trip only
// gives graphics, shapes and frames their per-kind record number.
EtkObject plain(EtkObject obj)
{
    // The source pointer refers to the record a loaded object came from, so comparing it would
    // always tell a decoded object apart from a built one.
    obj.source.reset();
    // Texts and barcodes keep their numbers, which the copy links point at. The other kinds get a
    // per-kind number on load that the built objects never had.
    if (obj.kind != ObjectKind::Text && obj.kind != ObjectKind::Barcode)
        obj.number = 0;
    return obj;
}

// A label with texts, barcodes of every type, shapes, frames and a graphic,
// built in the program with non-default values in every stored field.
EtkDocument richDocument()
{
    // Starts from the program's new-document defaults, so fields left unset here are compared
    // against those defaults after the round trip.
    EtkDocument doc = newEtkDocument();
    doc.labelWidth = 70;
    doc.labelHeight = 35;
    doc.pageWidth = 210;
    doc.pageHeight = 297;
    doc.columns = 3;
    doc.rows = 8;
    doc.firstX = 4.5;
    doc.firstY = 7.25;
    doc.spacingX = 0.5;
    doc.spacingY = 1.5;
    doc.marginRight = 2;
    doc.marginBottom = 3;
    doc.cornerRadius = 1.5;
    doc.rotation = 90;
    doc.autoPageSize = true;
    doc.paperId = 9;
    // The × here and the ü-free German strings below go through the two-byte string storage that
    // firstRecordAt steps over.
    doc.formatName = QStringLiteral("Bogen 3×8");
    doc.formatNotes = QStringLiteral("Notiz");
    doc.printerName = QStringLiteral("Laser");
    doc.printerDetail1 = QStringLiteral("eins");
    doc.printerDetail2 = QStringLiteral("zwei");
    // There is no password among these database fields, because the loader always returns it
    // empty; the round trip clears it in the expected copy to match.
    doc.database.active = true;
    doc.database.driver = QStringLiteral("QSQLITE");
    doc.database.fileName = QStringLiteral("/tmp/daten.sqlite");
    doc.database.query = QStringLiteral("SELECT * FROM artikel");
    doc.database.visibleFields = QStringLiteral("Name\r\nPreis\r\n");
    doc.database.keptText = QStringLiteral("bleibt");
    doc.database.server = QStringLiteral("db.local");
    doc.database.port = 5432;
    doc.database.user = QStringLiteral("etikett");
    doc.database.charset = QStringLiteral("UTF8");
    doc.database.sqliteReadOnly = false;
    doc.database.sqliteWal = true;
    doc.database.foreignKeys = false;
    doc.database.busyTimeout = 750;
    doc.database.loginTimeout = 12;
    doc.printSettings = EtkPrintSettings{2, true, QStringLiteral("Menge"), QStringLiteral("3"), QStringLiteral("10"),
                                         QString()};
    doc.sheetCorner = 2;
    doc.customPaper = true;

    // A formatting frame at index 0 of objects. Later objects bind to it through frameIndex 1, and
    // renumberingAndLinks shows that this index follows the frame's number across a save.
    EtkObject frame;
    frame.kind = ObjectKind::Frame;
    frame.x = 5;
    frame.y = 5;
    frame.width = 40;
    frame.height = 20;
    frame.label = QStringLiteral("Rahmen");
    // Frames load back as not print-visible, as shapesAndFrames shows, so this value survives the
    // round trip.
    frame.printVisible = false;
    frame.strokeMm = 0.2;
    frame.foreground = QColor(0, 0, 255);
    doc.objects.append(frame);

    // Rotated by 90 degrees with width 5 and height 30. textRecords shows that such a text stores
    // its width and height swapped in the body.
    EtkObject text;
    text.kind = ObjectKind::Text;
    text.x = 10;
    text.y = 20;
    text.width = 5;
    text.height = 30;
    text.rotation = 90;
    text.label = QStringLiteral("Titel");
    text.text = QStringLiteral("Zeile 1\r\nZeile zwei");
    text.fontFamily = QStringLiteral("Liberation Sans");
    text.foreground = QColor(10, 20, 30);
    text.background = QColor(200, 210, 220);
    text.bold = true;
    text.italic = true;
    text.underline = true;
    text.strikeout = true;
    text.repeatOnSheet = true;
    text.alignment = 2;
    text.textHeightMm = 4.5;
    text.textWidthPercent = 90;
    text.textLineSpacingPercent = 15;
    text.textFontWeight = 700;
    text.textHeightFit = true;
    text.textFitMode = 3;
    text.textOffsetMm = 1.25;
    text.dataMode = 1;
    // Gives the text a counter, so it is a numbered variable text. The copier below removes it
    // again.
    text.counter = EtkCounter{4, 2, 5, 3, true};
    text.global = true;
    text.name = QStringLiteral("Zaehler");
    text.databaseField = QStringLiteral("Feld");
    text.dateMode = 3;
    text.dateOffset = -2;
    text.numberFormat = 4;
    text.numberMask = QStringLiteral("0000");
    text.inputRules = EtkInputRules{QStringLiteral("Menge?"), QStringLiteral("digits"), QString(), 1, 6, true,
                                    QStringLiteral("1"), QStringLiteral("999"), {QStringLiteral("1"), QStringLiteral("2")},
                                    QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("0"), false};
    text.dateFormat = EtkDateFormat{QStringLiteral("dd.MM.yyyy"), 1, 2, 3};
    text.fit = EtkFitLimits{1.5, 12, false};
    text.angleDeg = 15;
    text.inverse = true;
    text.locked = true;
    text.group = 4;
    text.inputOrder = 1;
    // A JSON key with no stored field of its own. It must come back equal, presumably through the
    // extended version-17 data.
    text.extraKeys = QJsonObject{{QStringLiteral("zukunft"), 42}};
    doc.objects.append(text);

    // Starts from the rich text, so every text field stays non-default, then turns it into a
    // copying text (data mode 4). Its copy fields and condition name number 0 until after layout.
    EtkObject copier = text;
    copier.counter.reset();
    copier.dataMode = 4;
    copier.global = false;
    copier.textFontWeight = 0;
    copier.rotation = 0;
    copier.width = 30;
    copier.height = 6;
    copier.copyFields[1] = EtkCopyField{'T', 0, 1, 3};
    copier.copyFields[2] = EtkCopyField{'B', 0, 2, 4};
    copier.inputOrder = 2;
    copier.condition = EtkCondition{EtkValueReference{'B', 0, QString()}, QStringLiteral("contains"), QStringLiteral("4")};
    copier.extraKeys = QJsonObject();
    copier.frameIndex = 1;
    copier.frameAlignment = 2;
    copier.frameOffsetMm = 0.5;
    copier.framePlacement = QRectF(0.25, 0.5, 0.5, 0.25); // exact in binary
    doc.objects.append(copier);

    // Creates 42 barcodes. x follows the type, rotation cycles through 0, 90, 180 and 270, display
    // runs 0 to 2 (3 is rejected on load), and only even types print. Types 33 to 43 are accepted
    // only in version 17, so they force the extended format.
    for (int type = 1; type <= 43; ++type) {
        if (type == 20)
            continue;
        EtkObject barcode;
        barcode.kind = ObjectKind::Barcode;
        barcode.barcodeType = type;
        barcode.x = type;
        barcode.y = 2 * type;
        barcode.width = 40;
        barcode.height = 15;
        barcode.rotation = (type % 4) * 90;
        barcode.text = QStringLiteral("0123456789%1").arg(type);
        barcode.label = QStringLiteral("B%1").arg(type);
        barcode.fontFamily = QStringLiteral("DejaVu Sans");
        barcode.barcodeDisplay = type % 3;
        barcode.barcodeTextAlign = 1;
        barcode.barcodeTextWidthMode = 2;
        barcode.barcodeTextSpacing = 120;
        barcode.barcodeRenderingMode = 0;
        barcode.barcodeCheckDigit = true;
        barcode.barcodeTextHeightMm = 2.5;
        barcode.bold = true;
        barcode.foreground = QColor(1, 2, 3);
        barcode.background = QColor(4, 5, 6);
        barcode.printVisible = type % 2 == 0;
        // Type 7 alone becomes a copying barcode (data mode 6) with slot 11 linked to the first
        // text. It also carries the ecc, eci, mod43 and bearer fields.
        if (type == 7) {
            barcode.dataMode = 6;
            barcode.copyFields[11] = EtkCopyField{'T', 0, 0, 0};
            barcode.ecc = 3;
            barcode.eci = 26;
            barcode.mod43 = true;
            barcode.bearer = true;
        }
        doc.objects.append(barcode);
    }
    // The copy links above name the first text and the first barcode,
    // numbered by the layout below.
    EtkObject shape;
    // Placed in outsideObjects rather than objects, so it comes back as the single outside object
    // the first test counts.
    shape.kind = ObjectKind::Shape;
    shape.x = 60;
    shape.y = 2;
    shape.width = 8;
    shape.height = 30;
    shape.rotation = 270;
    shape.shapeType = 2;
    shape.shapeFillPattern = 4;
    shape.filled = true;
    shape.strokeMm = 0.35;
    shape.foreground = QColor(9, 8, 7);
    shape.background = QColor(6, 5, 4);
    shape.label = QStringLiteral("Oval");
    shape.repeatOnSheet = true;
    shape.strokeStyle = 2;
    shape.cornerRadiusMm = 1;
    shape.fillOpacity = 50;
    shape.lineDirection = 3;
    shape.frameIndex = 1;
    shape.frameAlignment = 4;
    doc.outsideObjects.append(shape);

    // Its image is a real 30×20 PNG, so the writer can measure it, and it also gets a named image
    // source.
    EtkObject graphic;
    graphic.kind = ObjectKind::Graphic;
    graphic.x = 30;
    graphic.y = 30;
    graphic.width = 20;
    graphic.height = 10;
    graphic.name = QStringLiteral("Logo");
    graphic.text = QStringLiteral("logo.png");
    graphic.imageData = withImage(30, 20);
    graphic.imageScaling = 1;
    graphic.imageOptions = 5;
    graphic.imageSource = EtkImageSource{EtkValueReference{0, 0, QStringLiteral("Bild")}, true};
    doc.objects.append(graphic);

    // Assigns numbers before the links can be filled in. Index 0 is the frame, 1 the rich text, 2
    // the copier and 3 the type-1 barcode, which is what the lookups below rely on.
    updateEtkLayout(doc);
    for (EtkObject& obj : doc.objects) {
        if (obj.kind == ObjectKind::Text && obj.dataMode == 4) {
            // Replaces the placeholder zeros with the numbers layout just gave the text at index 1
            // and the barcode at index 3.
            obj.copyFields[1].number = doc.objects[1].number;
            obj.copyFields[2].number = doc.objects[3].number;
            obj.condition->source.number = doc.objects[3].number;
        }
        // Links the type-7 barcode's slot 11 to the rich text as well.
        if (obj.kind == ObjectKind::Barcode && obj.dataMode == 6)
            obj.copyFields[11].number = doc.objects[1].number;
    }
    return doc;
}

} // namespace

class EtkFileRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void richLabelRoundTripsFieldForField()
    {
        // The richest document must need the extended format, and the header at offset 8 must then
        // say version 17.
        const EtkDocument doc = richDocument();
        QVERIFY(etkNeedsExtendedFormat(doc));
        const QByteArray bytes = encoded(doc);
        QCOMPARE(getI32(bytes, 8), 17);
        const EtkDocument back = decoded(bytes);
        // Any warning means some field was not understood on load, so the warnings are joined into
        // the failure message.
        QVERIFY2(back.warnings.isEmpty(), qPrintable(back.warnings.join(QLatin1Char('|'))));
        QCOMPARE(back.objects.size(), doc.objects.size());
        QCOMPARE(back.outsideObjects.size(), 1);
        for (qsizetype i = 0; i < doc.objects.size(); ++i) {
            // Compares object by object, so a failure names the first differing index instead of
            // one large inequality.
            if (!(plain(back.objects[i]) == plain(doc.objects[i])))
                QFAIL(qPrintable(QStringLiteral("object %1 differs").arg(i)));
        }
        QVERIFY(plain(back.outsideObjects[0]) == plain(doc.outsideObjects[0]));

        // Drops the objects and the raw blocks that only a loaded document carries, then takes the
        // version from the original. What is left is the format, database and print fields the
        // program set.
        EtkDocument format = back;
        format.objects.clear();
        format.outsideObjects.clear();
        format.rawFormat.clear();
        format.rawOrderExtra.clear();
        format.rawDatabaseRecord.clear();
        format.version = doc.version;
        EtkDocument expected = doc;
        expected.objects.clear();
        expected.outsideObjects.clear();
        // The password is never stored, so the expected side is cleared to match the empty loaded
        // value.
        expected.database.password.clear();
        QVERIFY(format == expected);

        // Saving the loaded label again reproduces it byte for byte.
        QCOMPARE(encoded(back), bytes);
    }

    void uninterpretedBytesSurvive_data()
    {
        // Runs once per version that stores the fit and spacing items, 16 and 17.
        QTest::addColumn<int>("version");
        QTest::newRow("16") << 16;
        QTest::newRow("17") << 17;
    }

    // Bytes the reader does not interpret are filled at random; the file must still load and then
    // save again byte for byte.
    void uninterpretedBytesSurvive()
    {
        QFETCH(int, version);
        // Seeded per version, so each row sees its own bytes yet every run repeats them.
        QRandomGenerator rng(4711 + version);
        const auto random = [&rng](qsizetype n) { return randomBytes(rng, n); };
        // Overwrites the half-open range [from, to) of the block with fresh random bytes of the
        // same length.
        const auto scatter = [&random](QByteArray& block, qsizetype from, qsizetype to) {
            block.replace(from, to - from, random(to - from));
        };

        Label l;
        l.version = quint32(version);
        // Uninterpreted parts of the format block: measure tails, the measure
        // at 96, count tails, the last four bytes.
        QByteArray fixed = l.format.fixed();
        // Each of these measures keeps its first eight bytes (its double) and has the 16 bytes
        // after it randomised. For the measure at 264, bytes 272 to 287 become random.
        for (qsizetype at : {0, 24, 48, 120, 144, 168, 192, 216, 240, 264, 288})
            scatter(fixed, at + 8, at + 24);
        scatter(fixed, 96, 120);
        scatter(fixed, 76, 84);
        scatter(fixed, 88, 96);
        l.orderExtra = random(8);
        Database db;
        // A 41-byte header, as firstRecordAt expects. Active is set to 7, a non-zero value other
        // than 1, which databaseAndPrintRecords shows is kept on save.
        db.header = QByteArray("D") + random(40);
        db.active = 7;
        Print print;

        Text text;
        // The font block is random apart from the name "Arial" at 32 and the two zero bytes at 42,
        // right after it, so the name ends there.
        text.font = random(96);
        putFixed(text.font, 32, QStringLiteral("Arial"));
        text.font[42] = 0;
        text.font[43] = 0;
        // 192 random bytes, read as twelve 16-byte slots. Slots 1 to 11 get the letters b to l as
        // their first byte.
        text.copies = random(192);
        for (int slot = 1; slot < 12; ++slot)
            text.copies[16 * slot] = char('a' + slot);
        text.assign = random(32);
        text.assign[0] = 0;
        QByteArray body = random(176);
        // The first six doubles of the body come from the defaults so the geometry stays sane.
        // Everything else up to 176 bytes stays random.
        const QByteArray defaults = Text::defaultBody();
        for (qsizetype at : {0, 8, 16, 24, 32, 40})
            body.replace(at, 8, defaults.mid(at, 8));
        // The value at 48 is the rotation step. textRecords shows 1 there for a 90-degree text.
        putI32(body, 48, 1);
        body[64] = 1;
        body[65] = 0;
        body[67] = 1;
        // Offset 124 holds the data mode, as textRecords shows with modes 1 and 9. Here it is 2.
        putI32(body, 124, 2);
        text.body = body;
        text.fitMode = 2;
        text.fitOffset = 1.5;
        text.heightFit = 1;

        Barcode barcode;
        barcode.font = random(96);
        barcode.font[32] = 0;
        barcode.font[33] = 0;
        barcode.keptText = QString::fromLatin1(random(12).toHex());
        barcode.keptWord = rng.generate();
        barcode.copies = text.copies;
        barcode.assign = text.assign;
        body = random(200);
        const QByteArray barcodeDefaults = Barcode::defaultBody(1);
        // Defaults restore the doubles at 0 to 31 and at 64. Then the rotation step at 48, the
        // text length at 104, the display at 120 and the barcode type at 192 (13) are set so the
        // record decodes.
        for (qsizetype at : {0, 8, 16, 24, 64})
            body.replace(at, 8, barcodeDefaults.mid(at, 8));
        putI32(body, 48, 3);
        body[96] = 1;
        body[97] = 0;
        putI32(body, 104, qint32(barcode.text.size()));
        body[108] = 1;
        putI32(body, 120, 1);
        putI32(body, 148, 3);
        putI32(body, 192, 13);
        barcode.body = body;
        barcode.widthMode = 1;
        // 250 lies within the spacing limit; barcodeRecords accepts 500 and rejects 501.
        barcode.spacing = 250;

        Graphic graphic;
        graphic.assign = text.assign;
        body = random(96);
        const QByteArray graphicDefaults = Graphic::defaultBody();
        for (qsizetype at : {0, 8, 16, 24})
            body.replace(at, 8, graphicDefaults.mid(at, 8));
        putI32(body, 48, 2);
        graphic.body = body;
        // 300 random bytes make an image nobody can read. graphics() shows that such a stored
        // image is written back unchanged.
        graphic.image = random(300);
        graphic.scaling = 2;
        // Options must stay below 16, which graphics() shows is rejected.
        graphic.options = 13;

        Shape shape;
        body = random(176);
        const QByteArray shapeDefaults = Shape::defaultBody();
        for (qsizetype at : {0, 8, 16, 24, 64})
            body.replace(at, 8, shapeDefaults.mid(at, 8));
        putI32(body, 48, 0);
        body[144] = 0;
        shape.body = body;
        // The frame differs from the shape only in its letter, its random body and the value 1 at
        // 48.
        Shape frame = shape;
        frame.letter = 'F';
        frame.body = random(176);
        for (qsizetype at : {0, 8, 16, 24, 64})
            frame.body.replace(at, 8, shapeDefaults.mid(at, 8));
        putI32(frame.body, 48, 1);

        // Only three records are ordered. Records missing from the order load as outside objects,
        // as textRecords shows, so objects holds exactly three.
        l.order = {{'O', 1}, {'T', 1}, {'B', 1}};
        l.records = {db.bytes(), print.bytes(), barcode.bytes(version), text.bytes(version), graphic.bytes(version),
                     shape.bytes(), frame.bytes()};
        // Version 17 adds a Z record carrying JSON with keys the program does not know. It must
        // come back unchanged as well.
        if (version == 17) {
            const QByteArray json = R"({"label":{"kept":[1,2]},"objects":[{"ref":"T1","x":{"y":"z"}}],"top":true})";
            l.records.append(recordHeader('Z', quint32(json.size())) + json);
            putI32(l.records.last(), 5, 1);
        }
        QByteArray file = l.bytes();
        // The scattered format block goes over the 321 bytes at offset 12 only after l.bytes() has
        // built the file.
        file.replace(12, 321, fixed);

        const EtkDocument doc = decoded(file);
        QCOMPARE(doc.objects.size(), 3);
        QCOMPARE(encoded(doc), file);
    }

    void olderVersionsRead()
    {
        // Covers every version from 11 to 17.
        for (int version = 11; version <= 17; ++version) {
            Label l;
            l.version = quint32(version);
            // Below version 16 the record list before the objects is cut down to the database
            // record alone. textRecords and graphics() build their version-13 files the same way.
            if (version < 16)
                l.records = {Database().bytes()};
            Barcode barcode;
            barcode.widthMode = 1;
            barcode.spacing = 33;
            Graphic graphic;
            graphic.scaling = 2;
            graphic.options = 3;
            Text text;
            text.fitMode = 1;
            text.fitOffset = 2;
            text.heightFit = 1;
            Shape frame;
            frame.letter = 'F';
            l.order = {{'T', 1}, {'B', 1}, {'G', 1}, {'O', 1}, {'F', 1}};
            l.records << text.bytes(version) << barcode.bytes(version) << graphic.bytes(version) << Shape().bytes()
                      << frame.bytes();
            const EtkDocument doc = decoded(l.bytes());
            QCOMPARE(doc.objects.size(), 5);
            QCOMPARE(doc.version, version);
            const EtkObject& t = doc.objects[0];
            const EtkObject& b = doc.objects[1];
            const EtkObject& g = doc.objects[2];
            QCOMPARE(t.text, QStringLiteral("Hallo"));
            // Items appear by version: barcode width mode and spacing from 12, graphic scaling and
            // options from 13, text fit mode and offset from 14, height fit from 15. Older files
            // give -1 or 0.
            QCOMPARE(t.textFitMode, version >= 14 ? 1 : -1);
            QCOMPARE(t.textOffsetMm, version >= 14 ? 2.0 : 0.0);
            QCOMPARE(t.textHeightFit, version >= 15);
            QCOMPARE(b.barcodeTextWidthMode, version >= 12 ? 1 : 0);
            QCOMPARE(b.barcodeTextSpacing, version >= 12 ? 33 : 0);
            QCOMPARE(g.imageScaling, version >= 13 ? 2 : 0);
            QCOMPARE(g.imageOptions, version >= 13 ? 3 : 0);
            // A frame read from a default record is labelled "1" and does not print.
            QCOMPARE(doc.objects[4].label, QStringLiteral("1"));
            QCOMPARE(doc.objects[4].printVisible, false);

            // Written back as version 16 with every item of every record.
            const QByteArray out = encoded(doc);
            QCOMPARE(getI32(out, 8), 16);
            const EtkDocument again = decoded(out);
            // Checks that values read from the newer items survive the rewrite as version 16.
            QCOMPARE(again.objects[0].textHeightFit, t.textHeightFit);
            QCOMPARE(again.objects[1].barcodeTextSpacing, b.barcodeTextSpacing);
        }
    }

    void formatBlock()
    {
        // Rotation 180: both edges stored from the far sides.
        EtkDocument doc = newEtkDocument();
        doc.labelWidth = 40;
        doc.labelHeight = 20;
        doc.rotation = 180;
        doc.firstX = 5;
        doc.firstY = 7;
        QByteArray out = encoded(doc);
        // The first-edge measures sit at 264 and 216 of the format block. Under rotation 180 they
        // hold 55 and 33, and decoding turns them back into 5 and 7.
        QCOMPARE(getF64(out, 12 + 264), 55.0);
        QCOMPARE(getF64(out, 12 + 216), 33.0);
        EtkDocument back = decoded(out);
        QCOMPARE(back.firstX, 5.0);
        QCOMPARE(back.firstY, 7.0);

        Label l;
        l.format.paperId = -3;
        // A negative paper number loads as 0.
        QCOMPARE(decoded(l.bytes()).paperId, 0);

        // The paper number follows the page size it was stored with.
        l.format.paperId = 9;
        back = decoded(l.bytes());
        back.pageWidth = 120;
        // Offset 312 in the format block holds the paper number. Changing the page width writes 0
        // there, an explicitly set number is written as given, and an untouched document keeps 9.
        QCOMPARE(getI32(encoded(back), 12 + 312), 0);
        back.paperId = 11;
        QCOMPARE(getI32(encoded(back), 12 + 312), 11);
        back = decoded(l.bytes());
        QCOMPARE(getI32(encoded(back), 12 + 312), 9);
    }

    void databaseAndPrintRecords()
    {
        Label l;
        Database db;
        // Active is 5 rather than 1, to show that any non-zero value reads as active and that the
        // stored value itself is written back.
        db.active = 5;
        db.password = QStringLiteral("geheim");
        db.header = QByteArray("D") + QByteArray(40, 'h');
        Print print;
        print.linkedLabels = QStringLiteral(" zweites.etk ");
        l.records = {db.bytes(), print.bytes()};
        EtkDocument doc = decoded(l.bytes());
        QVERIFY(doc.database.active);
        QVERIFY(doc.database.password.isEmpty());
        // The linked file name in the print record only causes a warning, since the preview shows
        // just the main label.
        QCOMPARE(doc.warnings, QStringList{tx("Die Vorschau zeigt das Hauptetikett. Weitere Etiketten sind für den "
                                              "Gruppendruck verknüpft.")});
        // A password set in the document is still not written; the record below must match the one
        // built with an empty password.
        doc.database.password = QStringLiteral("auch nicht");
        const QByteArray out = encoded(doc);
        // The stored header and the value 5 survive; the password slot is empty.
        db.password.clear();
        // 345 is the 321 fixed bytes plus five empty four-byte strings plus four bytes. The 12
        // after it covers the order count, which is zero, and its eight extra bytes.
        const qsizetype databaseAt = 12 + 345 + 12;
        QCOMPARE(out.mid(databaseAt, db.bytes().size()), db.bytes());
        doc.database.active = false;
        // The active int follows the 41-byte header. Clearing active writes 0, while leaving it
        // set keeps the stored 5.
        QCOMPARE(getI32(encoded(doc), databaseAt + 41), 0);
    }

    void textRecords()
    {
        // A text turned by 90 degrees.
        EtkDocument doc = newEtkDocument();
        EtkObject text;
        text.x = 10;
        text.y = 20;
        text.width = 5;
        text.height = 30;
        text.rotation = 90;
        text.text = QStringLiteral("A\r\nBC\rD");
        // A 39-character family name; it loads back cut to 31 characters.
        text.fontFamily = QStringLiteral("A very long font family name of forty c");
        doc.objects.append(text);
        QByteArray out = encoded(doc);
        const qsizetype record = firstRecordAt(out);
        // Header 41, int, font block 96, two ints, then the seven characters of the text at two
        // bytes each, an int, 192 bytes of copies, 32 of assignment and an int.
        const qsizetype body = record + 41 + 4 + 96 + 4 + 4 + 2 * 7 + 4 + 192 + 32 + 4;
        QCOMPARE(getF64(out, body + 0), 10.0);
        // At 90 degrees the stored y is 20 + 30 = 50, the stored width at 32 is the height 30 and
        // the stored height at 40 is the width 5. The step at 48 is 1.
        QCOMPARE(getF64(out, body + 8), 50.0);
        QCOMPARE(getF64(out, body + 32), 30.0);
        QCOMPARE(getF64(out, body + 40), 5.0);
        QCOMPARE(getI32(out, body + 48), 1);
        QCOMPARE(getF64(out, body + 16), 3.0); // a new text without height gets 3 mm
        QCOMPARE(getI32(out, body + 84), 3);
        QCOMPARE(getI32(out, body + 92), 7);
        QCOMPARE(getI32(out, body + 96), 1);
        EtkDocument back = decoded(out);
        const EtkObject& t = back.objects[0];
        QCOMPARE(QRectF(t.x, t.y, t.width, t.height), QRectF(10, 20, 5, 30));
        // The stored width and height keep the swapped values, while x, y, width and height come
        // back as set.
        QCOMPARE(t.storedWidth, 30.0);
        QCOMPARE(t.storedHeight, 5.0);
        QCOMPARE(t.fontFamily.size(), 31);

        // Geometry bytes stay for a tiny move and are rewritten for a real one.
        QByteArray stored = out;
        putF64(stored, body + 0, 10.0 + 1e-300);
        back = decoded(stored);
        // A shift of 1e-13 counts as no move, so the stored double is written back. A shift of
        // 0.001 rewrites x as 10.001.
        back.objects[0].x += 1e-13;
        QCOMPARE(getF64(encoded(back), body + 0), 10.0 + 1e-300);
        back.objects[0].x += 0.001;
        QCOMPARE(getF64(encoded(back), body + 0), 10.001);

        // Weight and colours as stored.
        Label l;
        Text weighted;
        // A weight of 700 with byte 68 set loads as bold with weight 700. The colour words at 160
        // and 164 load as black and white but are written back as stored.
        putI32(weighted.body, 72, 700);
        weighted.body[68] = 1;
        putU32(weighted.body, 160, 0x80000005);
        putU32(weighted.body, 164, 0xFF000000);
        Text heavy;
        // Weights above 1000 load as 1000. Without byte 68, noWeight's 700 loads as weight 0 and
        // not bold.
        putI32(heavy.body, 72, 1500);
        heavy.body[68] = 1;
        Text noWeight;
        putI32(noWeight.body, 72, 700);
        l.order = {{'T', 1}, {'T', 2}, {'T', 3}};
        l.records << weighted.bytes(16) << heavy.bytes(16) << noWeight.bytes(16);
        back = decoded(l.bytes());
        QVERIFY(back.objects[0].bold);
        QCOMPARE(back.objects[0].textFontWeight, 700);
        QCOMPARE(back.objects[0].foreground, QColor(Qt::black));
        QCOMPARE(back.objects[0].background, QColor(Qt::white));
        QCOMPARE(back.objects[1].textFontWeight, 1000);
        QCOMPARE(back.objects[2].textFontWeight, 0);
        QVERIFY(!back.objects[2].bold);
        out = encoded(back);
        // The default text is "Hallo", so the string takes 2 × 5 = 10 bytes, where the rotated
        // text above took 14.
        const qsizetype firstBody = firstRecordAt(out) + 41 + 4 + 96 + 4 + 4 + 10 + 4 + 192 + 32 + 4;
        QCOMPARE(quint32(getI32(out, firstBody + 160)), 0x80000005u);
        QCOMPARE(quint32(getI32(out, firstBody + 164)), 0xFF000000u);

        // Version 13 records end after the body.
        l = Label();
        l.version = 13;
        l.records = {Database().bytes(), Text().bytes(13)};
        l.order = {{'T', 1}};
        // A version-13 text record stops after the body, with no fit or height-fit items, and
        // still loads.
        QCOMPARE(decoded(l.bytes()).objects.size(), 1);

        // Height fit 2 fails.
        l = Label();
        Text badFit;
        badFit.heightFit = 2;
        l.records << badFit.bytes(16);
        QCOMPARE(decodeError(l.bytes()), tx("Ungültige Texthöhenanpassung in der Etikettendatei."));

        // A counter with repeat 0 loads as not printing.
        l = Label();
        Text counter;
        putI32(counter.body, 124, 1);
        // Data mode 1 with 0 at body offset 156 gives a counter whose repeat is 0. The object
        // loads with the counter present but not printing.
        putI32(counter.body, 144 + 12, 0);
        l.records << counter.bytes(16);
        back = decoded(l.bytes());
        QVERIFY(back.outsideObjects[0].counter.has_value());
        QVERIFY(!back.outsideObjects[0].printVisible);

        // A data mode above 7 warns and keeps the mode.
        l = Label();
        Text strange;
        // A mode above 7 is not understood; the text shows its stored value, and saving keeps the
        // mode.
        putI32(strange.body, 124, 9);
        l.records << strange.bytes(16);
        back = decoded(l.bytes());
        QCOMPARE(back.outsideObjects[0].dataMode, 9);
        QCOMPARE(back.warnings, QStringList{tx("Variable Inhalte werden mit dem gespeicherten Wert angezeigt.")});
    }

    void barcodeRecords_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QString>("message");
        // An empty message in a row means the file must load. The others name the error expected
        // from decodeError.
        const QString bad = tx("Ungültige Barcode-Kennung oder Klarschriftposition.");
        QTest::newRow("type 0") << 16 << 0 << 2 << 0 << bad;
        QTest::newRow("type 32 v16") << 16 << 32 << 2 << 0 << QString();
        QTest::newRow("type 33 v16") << 16 << 33 << 2 << 0 << bad;
        QTest::newRow("type 33 v17") << 17 << 33 << 2 << 0 << QString();
        QTest::newRow("type 43 v17") << 17 << 43 << 2 << 0 << QString();
        QTest::newRow("type 44 v17") << 17 << 44 << 2 << 0 << bad;
        QTest::newRow("display 3") << 16 << 1 << 3 << 0 << bad;
        QTest::newRow("spacing 500") << 16 << 1 << 0 << 500 << QString();
        QTest::newRow("spacing 501") << 16 << 1 << 0 << 501
                                     << tx("Ungültige Klarschriftbreite in der Etikettendatei.");
    }

    void barcodeRecords()
    {
        QFETCH(int, version);
        QFETCH(int, type);
        QFETCH(int, display);
        QFETCH(int, spacing);
        QFETCH(QString, message);
        Label l;
        l.version = quint32(version);
        Barcode barcode;
        // The barcode type is at body offset 192 and the display at 120. Types run from 1 to 32 in
        // version 16 and from 1 to 43 in version 17.
        putI32(barcode.body, 192, type);
        putI32(barcode.body, 120, display);
        barcode.spacing = spacing;
        l.records << barcode.bytes(version);
        QCOMPARE(decodeError(l.bytes()), message);
    }

    void newBarcodeCarriesDefaults()
    {
        EtkDocument doc = newEtkDocument();
        EtkObject barcode;
        barcode.kind = ObjectKind::Barcode;
        barcode.barcodeType = 5;
        barcode.width = 30;
        barcode.height = 10;
        doc.objects.append(barcode);
        const QByteArray out = encoded(doc);
        // Barcode records have one more int before the font block than texts, and the empty text
        // takes no string bytes.
        const qsizetype body = firstRecordAt(out) + 41 + 4 + 4 + 96 + 4 + 4 + 4 + 192 + 32 + 4;
        // A new barcode gets 3 at 112, 1 at 116 and its own type at 192, and it reads back with
        // the font family Arial.
        QCOMPARE(getI32(out, body + 112), 3);
        QCOMPARE(getI32(out, body + 116), 1);
        QCOMPARE(getI32(out, body + 192), 5);
        QCOMPARE(decoded(out).objects[0].fontFamily, QStringLiteral("Arial"));
    }

    void shapesAndFrames()
    {
        Label l;
        Shape line;
        // A value of 1 at 60 makes the shape filled, and the colour at 80 becomes its background.
        // The negative stroke of -2 loads as 0.
        putI32(line.body, 60, 1);
        putRgb(line.body, 80, 1, 2, 3);
        putRgb(line.body, 76, 9, 9, 9);
        putF64(line.body, 64, -2);
        Shape frame;
        frame.letter = 'F';
        Shape named;
        // A 20-character name loads as the label unchanged.
        putFixed(named.body, 104, QStringLiteral("Zwanzig Zeichen lang"));
        l.order = {{'O', 1}, {'F', 1}, {'O', 2}};
        l.records << line.bytes() << frame.bytes() << named.bytes();
        EtkDocument doc = decoded(l.bytes());
        QVERIFY(doc.objects[0].filled);
        QCOMPARE(doc.objects[0].background, QColor(1, 2, 3));
        QCOMPARE(doc.objects[0].strokeMm, 0.0);
        QVERIFY(doc.objects[0].printVisible);
        QCOMPARE(doc.objects[1].label, QStringLiteral("1"));
        QVERIFY(!doc.objects[1].printVisible);
        QCOMPARE(doc.objects[2].label, QStringLiteral("Zwanzig Zeichen lang"));

        // On save a shape label keeps only its first 19 characters, so 25 characters come back as
        // "Fünfundzwanzig Zeic".
        doc.objects[0].label = QStringLiteral("Fünfundzwanzig Zeichen !!");
        const QByteArray out = encoded(doc);
        const EtkDocument back = decoded(out);
        QCOMPARE(back.objects[0].label, QStringLiteral("Fünfundzwanzig Zeic"));
        QVERIFY(back.objects[2].label.isEmpty() == false);
        // A shape with an empty label keeps it empty.
        doc.objects[2].label.clear();
        // An empty label stays empty; only frames read from a default record get the label "1".
        QVERIFY(decoded(encoded(doc)).objects[2].label.isEmpty());
    }

    void graphics()
    {
        Label l;
        Graphic empty;
        empty.hasImage = 0;
        Graphic badByte;
        badByte.hasImage = 2;
        l.records << empty.bytes(16);
        EtkDocument doc = decoded(l.bytes());
        // A graphic without embedded image data loads with a warning, while an image flag of 2 is
        // an error.
        QCOMPARE(doc.warnings, QStringList{tx("Mindestens eine Grafik enthält keine eingebetteten Bilddaten.")});
        l.records.last() = badByte.bytes(16);
        QCOMPARE(decodeError(l.bytes()), tx("Ungültige Bildkennung in der Etikettendatei."));
        Graphic badOptions;
        badOptions.options = 16;
        l.records.last() = badOptions.bytes(13);
        l.version = 13;
        l.records.removeAt(1);
        QCOMPARE(decodeError(l.bytes()), tx("Ungültige Grafikoptionen in der Etikettendatei."));

        // New graphics are measured.
        EtkDocument fresh = newEtkDocument();
        EtkObject graphic;
        graphic.kind = ObjectKind::Graphic;
        graphic.width = 30;
        graphic.height = 20;
        graphic.imageData = withImage(300, 200);
        // Each new graphic is measured on save. The PNG's 300×200 pixels are stored as height 200
        // at 32 and width 300 at 40, with 0 at 60 for a bitmap.
        graphic.imageOptions = 8 | 1;
        fresh.objects.append(graphic);
        EtkObject none = graphic;
        none.imageData.clear();
        fresh.objects.append(none);
        QByteArray out = encoded(fresh);
        qsizetype body = firstRecordAt(out) + 41 + 4 + 4 + 32;
        QCOMPARE(getF64(out, body + 32), 200.0);
        QCOMPARE(getF64(out, body + 40), 300.0);
        QCOMPARE(getI32(out, body + 60), 0);
        // The first graphic's body is followed by its one-byte image flag, a four-byte length and
        // the PNG bytes.
        const qsizetype afterImage = body + 96 + 1 + 4 + graphic.imageData.size();
        QCOMPARE(getI32(out, afterImage + 4), 1);
        const qsizetype second = afterImage + 8 + 41 + 4 + 4 + 32;
        // The graphic without data stores a zero image flag and a measured height of 0.
        QCOMPARE(out.at(second + 96), '\0');
        QCOMPARE(getF64(out, second + 32), 0.0);

        // A metafile is measured at 96 dpi from its size in millimetres.
        const QByteArray emf = mvtest::Emf(QRect(QPoint(0, 0), QPoint(5080, 2540))).bytes();
        const std::optional<MetafilePicture> picture = readMetafile(emf);
        QVERIFY(picture.has_value());
        fresh.objects[0].imageData = emf;
        out = encoded(fresh);
        // The size is computed as round(mm / 25.4 × 96), at least 1. A width near 50.8 mm gives
        // 192 pixels, and the tolerance check below allows ±1. The value at 60 becomes 1 for a
        // metafile.
        QCOMPARE(getF64(out, body + 32), std::max(1.0, std::round(picture->heightMm / 25.4 * 96)));
        QCOMPARE(getF64(out, body + 40), std::max(1.0, std::round(picture->widthMm / 25.4 * 96)));
        QVERIFY(qAbs(getF64(out, body + 40) - 192) <= 1 && qAbs(getF64(out, body + 32) - 96) <= 1);
        QCOMPARE(getI32(out, body + 60), 1);

        fresh.objects[0].imageData = QByteArray("weder Bild noch Metadatei");
        QByteArray bytes;
        QString error;
        // Data that is neither a readable image nor a metafile stops the save with an error.
        QVERIFY(!encodeEtk(fresh, bytes, error));
        QCOMPARE(error, tx("Eine Grafik enthält ungültige Bilddaten."));

        // A stored image nobody can read still saves unchanged.
        Label stored;
        stored.records << Graphic().bytes(16);
        QCOMPARE(encoded(decoded(stored.bytes())), stored.bytes());
    }

    void outputLimits()
    {
        // The largest embedded image makes the file pass 128 MiB; one byte
        // more is refused by the graphic writer itself.
        EtkDocument doc = newEtkDocument();
        EtkObject graphic;
        graphic.kind = ObjectKind::Graphic;
        graphic.width = graphic.height = 10;
        // 134217727 bytes is one short of 128 MiB. Setting the second byte to 'M' makes the data
        // start with "BM".
        graphic.imageData = QByteArray(134217727, 'B');
        graphic.imageData[1] = 'M';
        doc.objects.append(graphic);
        QByteArray bytes;
        QString error;
        // Not a readable BMP: measured as invalid first.
        QVERIFY(!encodeEtk(doc, bytes, error));
        QCOMPARE(error, tx("Eine Grafik enthält ungültige Bilddaten."));
        // Loaded graphics are not measured again: the size limits decide.
        auto source = std::make_shared<EtkSourceRecord>();
        source->object = graphic;
        source->bodyBlock = QByteArray(96, '\0');
        doc.objects[0].source = source;
        QVERIFY(!encodeEtk(doc, bytes, error));
        QCOMPARE(error, tx("Die Etikettendatei ist größer als 128 MiB."));
        doc.objects[0].imageData.append('x');
        // The source's image is kept equal to the document's, so only the size decides.
        source->object.imageData = doc.objects[0].imageData;
        QVERIFY(!encodeEtk(doc, bytes, error));
        QCOMPARE(error, tx("Das eingebettete Bild ist zu groß."));
    }

    void renumberingAndLinks()
    {
        EtkDocument doc = newEtkDocument();
        EtkObject frame;
        frame.kind = ObjectKind::Frame;
        frame.frameNumber = 7;
        frame.number = 3;
        frame.width = 40;
        frame.height = 20;
        EtkObject t5;
        t5.number = 5;
        t5.text = QStringLiteral("fünf");
        t5.width = t5.height = 5;
        EtkObject t2 = t5;
        t2.number = 2;
        t2.text = QStringLiteral("zwei");
        EtkObject t0 = t5;
        t0.number = 0;
        t0.text = QStringLiteral("neu");
        t0.dataMode = 4;
        // Slot 1 copies from text 5 and slot 2 from text 9, which does not exist.
        t0.copyFields[1] = EtkCopyField{'T', 5, 1, 2};
        t0.copyFields[2] = EtkCopyField{'T', 9, 1, 2};
        t0.frameIndex = 7;
        EtkObject barcode;
        barcode.kind = ObjectKind::Barcode;
        barcode.barcodeType = 1;
        barcode.number = 4;
        barcode.width = barcode.height = 10;
        barcode.dataMode = 6;
        barcode.copyFields[11] = EtkCopyField{'T', 2, 0, 0};
        doc.objects = {t5, t2, t0, barcode, frame};
        // Layout numbers the new text after the highest number so far.
        const EtkDocument back = decoded(encoded(doc));
        QCOMPARE(back.objects[0].number, 2);
        QCOMPARE(back.objects[0].text, QStringLiteral("fünf"));
        QCOMPARE(back.objects[1].number, 1);
        QCOMPARE(back.objects[2].number, 3);
        QCOMPARE(back.objects[2].copyFields[1], (EtkCopyField{'T', 2, 1, 2}));
        QCOMPARE(back.objects[2].copyFields[2], EtkCopyField{});
        // A dropped row makes the saved text fixed input; the document keeps mode 4.
        QCOMPARE(back.objects[2].dataMode, 0);
        QCOMPARE(back.objects[2].frameIndex, 1);
        QCOMPARE(back.objects[3].number, 1);
        // The barcode is numbered on its own and becomes 1, while its link to old text 2 now names
        // text 1.
        QCOMPARE(back.objects[3].copyFields[11], (EtkCopyField{'T', 1, 0, 0}));
        QCOMPARE(back.objects[3].dataMode, 6);
        QCOMPARE(back.objects[4].frameNumber, 1);

        // A binding to a frame that no longer exists is written as an empty block.
        EtkDocument unbound = back;
        // Removing the frame leaves frameIndex 1 pointing at nothing, so it loads back as 0.
        unbound.objects.removeLast();
        const EtkDocument again = decoded(encoded(unbound));
        QCOMPARE(again.objects[2].frameIndex, 0);
    }
};

MARVOLECT_TEST_MAIN(EtkFileRecordsTest)
#include "tst_etkfile_records.moc"

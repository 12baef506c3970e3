// The format block (also the body of .frm templates), the database record D
// and the print record P.

#include "document/EtkFile.h"
#include "document/EtkFileRecords.h"
#include "document/RegularFile.h"
#include "language/Translation.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cmath>

namespace marvolect {
namespace etkfile {

namespace {

// Starting offsets of the twelve 24-byte measure fields of the format block, in block order.
// defaultFormatBlock writes 99999.0 at byte 16 of each field. readFormat and writeFormat interpret
// only the double at each field's start.
constexpr qint64 MeasureOffsets[] = {0, 24, 48, 96, 120, 144, 168, 192, 216, 240, 264, 288};
// The two 12-byte count fields, columns at 72 and rows at 84. The default block puts 1 at byte 4
// and 99 at byte 8 of each, the same bounds that readFormat and writeFormat enforce on the counts.
constexpr qint64 CountOffsets[] = {72, 84};

// Byte offsets of the values inside the format block. The twelve measures take 288 bytes and the
// two counts 24, so the fields after them begin at 312: a four-byte paper id, one flag byte at 316
// and a four-byte quarter-turn count at 317. The measure at 96 has no name because neither
// readFormat nor writeFormat interprets it.
enum FormatOffset : qint64 {
    LabelWidthAt = 0,
    LabelHeightAt = 24,
    CornerRadiusAt = 48,
    ColumnsAt = 72,
    RowsAt = 84,
    SpacingXAt = 120,
    SpacingYAt = 144,
    PageWidthAt = 168,
    PageHeightAt = 192,
    TopEdgeAt = 216,
    MarginBottomAt = 240,
    LeftEdgeAt = 264,
    MarginRightAt = 288,
    PaperIdAt = 312,
    AutoPageSizeAt = 316,
    RotationAt = 317,
};

// Builds the block writeFormat starts from when no stored one is usable. It is a zeroed fixed part
// with the per-field defaults filled in, then five empty strings and a four-byte zero tail. That
// is the layout readFormat consumes and the one writeFormat expects when it cuts off the tail with
// right(4).
QByteArray defaultFormatBlock()
{
    QByteArray block(FixedFormatSize, '\0');
    for (qint64 at : MeasureOffsets)
        putDouble(block, at + 16, 99999.0);
    for (qint64 at : CountOffsets) {
        putInt(block, at + 4, 1);
        putInt(block, at + 8, 99);
    }
    for (int i = 0; i < 5; ++i)
        appendString(block, QString());
    block.append(4, '\0');
    return block;
}

// Which far side the stored edges are measured from, by page rotation.
bool leftFromFarSide(int rotation)
{
    // At 180 and 270 the stored left edge counts from the right page edge. For rotation 180,
    // pageWidth 210, labelWidth 70 and a stored edge of 10, readFormat gets firstX = 210 - 70 - 10
    // = 130.
    return rotation == 180 || rotation == 270;
}

bool topFromFarSide(int rotation)
{
    // The top edge is mirrored at 90 and 180. Together with leftFromFarSide, 90 mirrors only the
    // top edge, 270 only the left edge and 180 both.
    return rotation == 90 || rotation == 180;
}

} // namespace

// Walks the fixed fields by their offset from the block start until 312 bytes are consumed, taking
// 12 bytes at the two count offsets and 24 bytes everywhere else. The document is filled only
// after the rotation, size and count checks pass. The five strings and the four tail bytes follow.
void readFormat(Reader& reader, EtkDocument& doc)
{
    double values[13] = {};
    // Measures and counts in block order; the measure at 96 is carried only.
    int countValues[2] = {};
    // Index into values. It still advances for the measure at 96, so values[3] stays zero and the
    // spacing at 120 lands in values[4].
    int measure = 0;
    const qint64 start = reader.position;
    while (reader.position - start < PaperIdAt) {
        const qint64 at = reader.position - start;
        // getInt reads only the first four bytes of the 12-byte count field; the other eight are
        // not interpreted.
        if (at == ColumnsAt || at == RowsAt) {
            countValues[at == RowsAt ? 1 : 0] = getInt(reader.take(12), 0);
            continue;
        }
        const QByteArrayView field = reader.take(24);
        if (at != 96)
            values[measure] = readDouble(field, 0);
        ++measure;
    }
    // Index to offset: 0 is at 0, 1 at 24, 2 at 48, 4 at 120, and so on up to 11 at 288.
    const double labelWidth = values[0], labelHeight = values[1], cornerRadius = values[2];
    const double spacingX = values[4], spacingY = values[5], pageWidth = values[6], pageHeight = values[7];
    const double topEdge = values[8], marginBottom = values[9], leftEdge = values[10], marginRight = values[11];

    const qint32 paperId = reader.int32();
    const bool autoPageSize = reader.byte() != 0;
    const quint32 turns = reader.uint32();
    // Only 0 to 3 quarter turns are accepted, which gives 0, 90, 180 or 270 degrees below.
    require(turns <= 3, tx("Ungültiger Drehwinkel in der Etikettendatei."));
    const int rotation = int(turns) * 90;

    // Written as positive tests, so a NaN size fails as well as a zero or negative one.
    require(labelWidth > 0 && labelHeight > 0 && pageWidth > 0 && pageHeight > 0,
            tx("Etikett oder Seite hat ungültige Abmessungen."));
    // Columns and rows each from 1 to 99, the same range writeFormat requires.
    require(countValues[0] >= 1 && countValues[0] <= 99 && countValues[1] >= 1 && countValues[1] <= 99,
            tx("Die Etikettenaufteilung ist ungültig."));

    doc.labelWidth = labelWidth;
    doc.labelHeight = labelHeight;
    doc.cornerRadius = cornerRadius;
    doc.columns = countValues[0];
    doc.rows = countValues[1];
    doc.spacingX = spacingX;
    doc.spacingY = spacingY;
    doc.pageWidth = pageWidth;
    doc.pageHeight = pageHeight;
    doc.marginBottom = marginBottom;
    doc.marginRight = marginRight;
    // A negative paper id becomes 0, the same value writeFormat falls back to when the page size
    // no longer matches.
    doc.paperId = paperId < 0 ? 0 : paperId;
    doc.autoPageSize = autoPageSize;
    doc.rotation = rotation;
    // The file keeps each edge distance measured from the side chosen by the rotation. The
    // document keeps the first label's position from the top left. writeFormat applies the
    // inverse.
    doc.firstX = leftFromFarSide(rotation) ? pageWidth - labelWidth - leftEdge : leftEdge;
    doc.firstY = topFromFarSide(rotation) ? pageHeight - labelHeight - topEdge : topEdge;

    doc.formatName = reader.string();
    doc.formatNotes = reader.string();
    doc.printerName = reader.string();
    doc.printerDetail1 = reader.string();
    doc.printerDetail2 = reader.string();
    // The four tail bytes are skipped here; writeFormat reuses whatever the stored block holds
    // there.
    reader.take(4);
}

// Patches the modelled values into a copy of the stored block, or into a default one. Bytes in
// between, such as the measure at 96 and the rest of each field, therefore survive a load and
// save. It then rebuilds the variable-length strings and puts the old tail back. Invalid values
// are refused through require before any block is returned.
QByteArray writeFormat(const EtkDocument& doc)
{
    // A stored block shorter than the fixed part and its tail cannot be a
    // block the reader made; start afresh then.
    const bool stored = doc.rawFormat.size() >= FixedFormatSize + 20 + 4;
    QByteArray block = stored ? doc.rawFormat : defaultFormatBlock();

    // Accepts sizes above 0 up to 99999; a NaN fails both tests.
    auto validSize = [](double v) { return v > 0 && v <= 99999; };
    require(validSize(doc.labelWidth) && validSize(doc.labelHeight) && validSize(doc.pageWidth)
                && validSize(doc.pageHeight),
            tx("Etikett oder Seite hat ungültige Abmessungen."));
    require(doc.columns >= 1 && doc.columns <= 99 && doc.rows >= 1 && doc.rows <= 99,
            tx("Die Etikettenaufteilung ist ungültig."));
    require(doc.rotation == 0 || doc.rotation == 90 || doc.rotation == 180 || doc.rotation == 270,
            tx("Der Drehwinkel der Seite ist ungültig."));

    // Inverse of readFormat's conversion. With rotation 180, pageWidth 210, labelWidth 70 and
    // firstX 130, the stored left edge is 210 - 70 - 130 = 10 again.
    const double leftEdge =
        leftFromFarSide(doc.rotation) ? doc.pageWidth - doc.labelWidth - doc.firstX : doc.firstX;
    const double topEdge =
        topFromFarSide(doc.rotation) ? doc.pageHeight - doc.labelHeight - doc.firstY : doc.firstY;

    // A paper id still equal to the stored one drops to 0 when either page dimension moved more
    // than 0.0005 from the stored value. The stored id is thus not written next to a size it was
    // not stored with. An id the document changed itself is written as is.
    int paperId = doc.paperId;
    if (stored && doc.paperId == getInt(doc.rawFormat, PaperIdAt)) {
        const double storedWidth = getRawDouble(doc.rawFormat, PageWidthAt);
        const double storedHeight = getRawDouble(doc.rawFormat, PageHeightAt);
        if (std::fabs(storedWidth - doc.pageWidth) > 0.0005 || std::fabs(storedHeight - doc.pageHeight) > 0.0005)
            paperId = 0;
    }

    putDouble(block, LabelWidthAt, doc.labelWidth);
    putDouble(block, LabelHeightAt, doc.labelHeight);
    putDouble(block, CornerRadiusAt, doc.cornerRadius);
    putInt(block, ColumnsAt, doc.columns);
    putInt(block, RowsAt, doc.rows);
    putDouble(block, SpacingXAt, doc.spacingX);
    putDouble(block, SpacingYAt, doc.spacingY);
    putDouble(block, PageWidthAt, doc.pageWidth);
    putDouble(block, PageHeightAt, doc.pageHeight);
    putDouble(block, TopEdgeAt, topEdge);
    putDouble(block, MarginBottomAt, doc.marginBottom);
    putDouble(block, LeftEdgeAt, leftEdge);
    putDouble(block, MarginRightAt, doc.marginRight);
    putInt(block, PaperIdAt, paperId);
    putByte(block, AutoPageSizeAt, doc.autoPageSize ? 1 : 0);
    // Rotation is stored as quarter turns, 270 becoming 3, which is the range readFormat accepts.
    putInt(block, RotationAt, doc.rotation / 90);

    // The tail must be saved first. The new strings may differ in length from the old ones, so the
    // block is cut back to the fixed part, the strings are appended afresh and the tail moves to
    // the new end.
    const QByteArray tail = block.right(4);
    block.truncate(FixedFormatSize);
    appendString(block, doc.formatName);
    appendString(block, doc.formatNotes);
    appendString(block, doc.printerName);
    appendString(block, doc.printerDetail1);
    appendString(block, doc.printerDetail2);
    block.append(tail);
    return block;
}

// Reads the D record's fields in file order and keeps the whole record, from recordStart to the
// reader's position, in rawDatabaseRecord. A second D record is refused because that field is then
// no longer empty.
void readDatabaseRecord(Reader& reader, qint64 recordStart, EtkDocument& doc)
{
    require(doc.rawDatabaseRecord.isEmpty(), tx("Die Etikettendatei enthält mehrere Datenbankblöcke."));
    EtkDatabaseSettings& db = doc.database;
    db.active = reader.int32() != 0;
    db.driver = reader.string();
    db.fileName = reader.string();
    db.query = reader.string();
    db.visibleFields = reader.string();
    db.keptText = reader.string();
    db.server = reader.string();
    db.port = reader.int32();
    db.user = reader.string();
    // The password never enters the document from a file.
    reader.string();
    db.charset = reader.string();
    db.sqliteReadOnly = reader.byte() != 0;
    db.sqliteWal = reader.byte() != 0;
    db.foreignKeys = reader.byte() != 0;
    db.busyTimeout = reader.int32();
    db.loginTimeout = reader.int32();
    // writeDatabaseRecord treats the first RecordHeaderSize bytes of this copy as the header and
    // the int right after them as the stored active flag.
    doc.rawDatabaseRecord = QByteArray(reader.data + recordStart, reader.position - recordStart);
}

// Appends a D record. When a long enough stored record exists, its header is reused with the
// letter forced to 'D'; otherwise 'D' and 40 zero bytes are written. The fields follow in the
// order readDatabaseRecord reads them.
void writeDatabaseRecord(QByteArray& out, const EtkDocument& doc)
{
    const EtkDatabaseSettings& db = doc.database;
    qint32 active = db.active ? 1 : 0;
    if (doc.rawDatabaseRecord.size() >= RecordHeaderSize + 4) {
        QByteArray header = doc.rawDatabaseRecord.left(RecordHeaderSize);
        header[0] = 'D';
        out.append(header);
        // A stored non-zero value other than 1 survives while its truth holds.
        const qint32 storedActive = getInt(doc.rawDatabaseRecord, RecordHeaderSize);
        // Example: a stored 5 with active true writes 5 again, while active false writes 0.
        if ((storedActive != 0) == db.active)
            active = storedActive;
    } else {
        out.append('D');
        out.append(40, '\0');
    }
    appendInt(out, active);
    appendString(out, db.driver);
    appendString(out, db.fileName);
    appendString(out, db.query);
    appendString(out, db.visibleFields);
    appendString(out, db.keptText);
    appendString(out, db.server);
    appendInt(out, db.port);
    appendString(out, db.user);
    // An empty string always takes the password's place, so the writer never stores a password
    // either.
    appendString(out, QString());
    appendString(out, db.charset);
    appendByte(out, db.sqliteReadOnly ? 1 : 0);
    appendByte(out, db.sqliteWal ? 1 : 0);
    appendByte(out, db.foreignKeys ? 1 : 0);
    appendInt(out, db.busyTimeout);
    appendInt(out, db.loginTimeout);
}

// A P record is accepted only in a non-legacy file of version 16 or later, and only once per
// document. The mode must be 0 to 3 and the automatic flag 0 or 1.
void readPrintRecord(Reader& reader, EtkDocument& doc)
{
    require(!doc.legacy && doc.version >= 16 && !doc.printSettings.has_value(),
            tx("Unerwartete Druckeinstellungen in der Etikettendatei."));
    EtkPrintSettings settings;
    const quint32 mode = reader.uint32();
    const quint8 automatic = reader.byte();
    require(mode <= 3 && automatic <= 1, tx("Ungültige Druckeinstellungen in der Etikettendatei."));
    settings.databasePrintMode = int(mode);
    settings.automaticDatabasePrint = automatic != 0;
    settings.quantityField = reader.string();
    settings.firstRecord = reader.string();
    settings.recordCount = reader.string();
    settings.linkedLabels = reader.string();
    // Whitespace-only text counts as no linked labels and raises no warning.
    if (!settings.linkedLabels.trimmed().isEmpty())
        warn(doc, tx("Die Vorschau zeigt das Hauptetikett. Weitere Etiketten sind für den Gruppendruck verknüpft."));
    doc.printSettings = settings;
}

// Writes the P record, with default settings when the document has none. The header is always 'P'
// and 40 zero bytes, because no stored header is kept for this record.
void writePrintRecord(QByteArray& out, const EtkDocument& doc)
{
    const EtkPrintSettings settings = doc.printSettings.value_or(EtkPrintSettings{});
    out.append('P');
    out.append(40, '\0');
    appendInt(out, settings.databasePrintMode);
    appendByte(out, settings.automaticDatabasePrint ? 1 : 0);
    appendString(out, settings.quantityField);
    appendString(out, settings.firstRecord);
    appendString(out, settings.recordCount);
    appendString(out, settings.linkedLabels);
}

} // namespace etkfile

using namespace etkfile;

namespace {

// After the 16 bytes loadEtkFormat removes, 361 leaves 345. That covers 312 for measures and
// counts, 9 for paper id, flag and rotation, and 24 more, matching the 20 + 4 bytes writeFormat
// requires beyond the fixed part.
constexpr qint64 MinTemplateBytes = 361;
// Larger files are refused on load, and saveEtkFormat refuses to write a larger one.
constexpr qint64 MaxTemplateBytes = 1048576;

} // namespace

// Loads a format template into doc only when the whole file parses. On any failure doc is left
// untouched and error holds a message; on success error is cleared.
bool loadEtkFormat(const QString& path, EtkDocument& doc, QString& error)
{
    QByteArray bytes;
    int openErrno = 0;
    switch (readRegularFile(path, MaxTemplateBytes, bytes, &openErrno)) {
    case RegularFileRead::Ok:
        break;
    case RegularFileRead::OpenFailed:
        error = qt_error_string(openErrno);
        return false;
    case RegularFileRead::NotRegular:
        error = tx("Das ist keine gewöhnliche Datei.");
        return false;
    case RegularFileRead::TooLarge:
        error = tx("Die Formatvorlage hat eine ungültige Größe.");
        return false;
    case RegularFileRead::ReadFailed:
        error = qt_error_string(EIO);
        return false;
    }
    if (bytes.size() < MinTemplateBytes) {
        error = tx("Die Formatvorlage hat eine ungültige Größe.");
        return false;
    }
    // A template holds 8 extra bytes after each count field, and they are cut out before parsing.
    // The one at 104 goes first so that offset 84 still points at the other. What remains is the
    // layout readFormat expects.
    bytes.remove(104, 8);
    bytes.remove(84, 8);
    try {
        EtkDocument fresh;
        Reader reader(bytes);
        readFormat(reader, fresh);
        // The file must be exactly one format block, with no trailing bytes.
        require(reader.atEnd(), tx("Die Datei ist keine unterstützte Marvolect-Formatvorlage."));
        // The stripped bytes become rawFormat, so a later writeFormat can reuse them.
        fresh.rawFormat = bytes;
        doc = std::move(fresh);
    } catch (const ParseError& e) {
        error = e.message();
        return false;
    }
    error.clear();
    return true;
}

// Writes the format block with 8 bytes after each count field. Each group is a copy of that
// field's last four bytes followed by four zero bytes, mirroring what loadEtkFormat removes.
bool saveEtkFormat(const QString& path, const EtkDocument& doc, QString& error)
{
    QByteArray block;
    try {
        block = writeFormat(doc);
    } catch (const ParseError& e) {
        error = e.message();
        return false;
    }
    QByteArray extra(8, '\0');
    // The rows field goes first: its bytes 92 to 95 are inserted at 96. Doing this before the
    // columns insert keeps offsets 80 and 84 valid. After both inserts the extras sit at 84 and
    // 104, exactly where loadEtkFormat removes them.
    extra.replace(0, 4, block.mid(92, 4));
    block.insert(96, extra);
    extra.replace(0, 4, block.mid(80, 4));
    block.insert(84, extra);
    // A template the reader would refuse is not written.
    if (block.size() > MaxTemplateBytes) {
        error = tx("Die Formatvorlage hat eine ungültige Größe.");
        return false;
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(block) != block.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    error.clear();
    return true;
}

} // namespace marvolect

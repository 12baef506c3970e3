// Predecessor label files: text encodings, the 44-byte record header and
// the record-boundary test, the probe, the old format block, the old
// database record, the record loop and the drawing-order repair.

#include "document/EtkLegacy.h"
#include "document/EtkFileRecords.h"
#include "document/EtkLayout.h"
#include "language/Translation.h"

#include <QtEndian>

#include <cmath>

namespace marvolect::etkfile {

namespace {

// Windows-1252 for bytes 0x80 to 0x9F; the five codes the code page leaves
// undefined stand for the character of the same code.
constexpr char16_t Windows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Byte sizes of the old format block without and with UTF-16 text; readLegacyFormat takes the
// whole block at once.
constexpr qint64 OldFormatSize6 = 936;
constexpr qint64 OldFormatSize10 = 1536;

// The ten words follow the letter at byte 4, four bytes each, and so fill bytes 4 to 43 of the
// 44-byte header.
LegacyWords headerWords(QByteArrayView header)
{
    LegacyWords words{};
    for (int i = 0; i < 10; ++i)
        words[i] = getUInt(header, 4 + 4 * i);
    return words;
}

// A grid field: count, then stored bounds as doubles that become int32.
void appendLegacyCount(QByteArray& block, QByteArrayView old, qint64 offset, qint64 boundsOffset)
{
    // The count is always copied. Its bounds are kept only if they are whole numbers within 1..99
    // that enclose the count, otherwise 1 and 99 replace them. Example: a count of 3 with bounds
    // 1.0 and 10.0 keeps 1 and 10, while bounds of 0.5 and 10 give 1 and 99.
    const qint32 count = getInt(old, offset);
    const double minimum = getRawDouble(old, offset + boundsOffset);
    const double maximum = getRawDouble(old, offset + boundsOffset + 8);
    const bool keep = minimum >= 1 && maximum <= 99 && minimum <= count && count <= maximum
        && std::floor(minimum) == minimum && std::floor(maximum) == maximum;
    appendInt(block, count);
    appendInt(block, keep ? qint32(minimum) : 1);
    appendInt(block, keep ? qint32(maximum) : 99);
}

void readLegacyDatabase(Reader& reader, const LegacyWords& words, EtkDocument& doc)
{
    // Versions above 9 store text as UTF-16.
    const bool unicode = doc.version > 9;
    // Words 0, 1, 3, 6, 7 and 8 are string lengths. Word 4 is a mode, word 5 is a flag and word 2
    // is no length. Their sum decides, from the current position, whether the lengths count bytes
    // or UTF-16 units.
    const qint64 total = qint64(words[0]) + words[1] + words[3] + words[6] + words[7] + words[8];
    const bool units = unicode && legacyUnicodeCharacterLengths(reader, total, 0);
    const auto next = [&](quint32 count) { return legacyString(reader, count, unicode, units); };

    doc.database.fileName = next(words[0]);
    doc.database.visibleFields = next(words[1]);
    if (!doc.database.fileName.isEmpty() || !doc.database.visibleFields.isEmpty())
        warn(doc, tx("Die alte BDE-Datenquelle und Tabelle wurden als Angaben übernommen."));
    EtkPrintSettings settings;
    settings.quantityField = next(words[3]);
    // A print mode above 3 falls back to 0.
    settings.databasePrintMode = words[4] <= 3 ? qint32(words[4]) : 0;
    settings.automaticDatabasePrint = words[5] != 0;
    settings.linkedLabels = next(words[6]);
    settings.firstRecord = next(words[7]);
    settings.recordCount = next(words[8]);
    doc.printSettings = settings;
}

struct ReadObjects
{
    // Objects are kept per kind in file order, so index i holds object number i + 1.
    std::array<QList<EtkObject>, KindCount> lists;
    // Filled into the shared records once the order repair has run.
    std::array<QList<std::shared_ptr<EtkSourceRecord>>, KindCount> sources;
};

void readLegacyObject(Reader& reader, int kind, const LegacyWords& words, ReadObjects& read, EtkDocument& doc)
{
    // The per-kind limit is checked before anything is read, so an oversized file fails at the
    // first extra record.
    require(read.lists[kind].size() < etkMaxObjectsPerKind, tx("Die Etikettendatei enthält zu viele Objekte."));
    const bool unicode = doc.version > 9;
    EtkObject obj;
    obj.kind = ObjectKind(kind);
    // The number is the 1-based position within the kind, which is what drawing-order entries
    // name.
    obj.number = qint32(read.lists[kind].size() + 1);
    auto source = std::make_shared<EtkSourceRecord>();
    switch (kind) {
    case TextKind: readLegacyText(reader, words, unicode, obj, *source, doc); break;
    case BarcodeKind: readLegacyBarcode(reader, words, unicode, obj, *source, doc); break;
    case GraphicKind: readLegacyGraphic(reader, words, obj, *source, doc); break;
    default: readLegacyShape(reader, unicode, obj, *source); break;
    }
    if (kind == FrameKind) {
        obj.frameNumber = obj.number;
        // A frame without a label is labelled with its number.
        if (obj.label.isEmpty())
            obj.label = QString::number(obj.number);
    }
    read.lists[kind].append(std::move(obj));
    read.sources[kind].append(std::move(source));
}

// Entries naming objects the file does not hold are pointed at the lowest
// number of their kind that no entry names, and so are copy links to them.
void repairDrawingOrder(QList<EtkView>& views, ReadObjects& read)
{
    // marked[k][n - 1] tells whether some drawing-order entry names object n of kind k.
    std::array<QList<bool>, KindCount> marked;
    for (int k = 0; k < KindCount; ++k)
        marked[k] = QList<bool>(read.lists[k].size(), false);
    for (const EtkView& view : views) {
        if (view.number >= 1 && view.number <= read.lists[view.kind].size())
            marked[view.kind][view.number - 1] = true;
    }
    // Each entry pointing past its kind's list takes the lowest unmarked number. Copy fields of
    // texts and barcodes that named the old number are rewritten in the object and in the 192-byte
    // copy block, which holds 16 bytes per slot with the number at byte 4. Example: with three
    // texts and entries T1, T3 and T7, the entry T7 becomes T2.
    for (EtkView& view : views) {
        QList<bool>& kindMarks = marked[view.kind];
        if (view.number >= 1 && view.number <= kindMarks.size())
            continue;
        const qsizetype free = kindMarks.indexOf(false);
        // When every object of the kind is already named, the file lacks the referenced data and
        // the import fails.
        require(free >= 0, tx("Im alten Etikett fehlen gespeicherte Objektdaten."));
        const qint32 number = qint32(free + 1);
        if (view.kind == TextKind || view.kind == BarcodeKind) {
            const char letter = KindLetters[view.kind];
            for (int k = 0; k < KindCount; ++k) {
                for (qsizetype i = 0; i < read.lists[k].size(); ++i) {
                    EtkObject& obj = read.lists[k][i];
                    EtkSourceRecord& source = *read.sources[k][i];
                    for (int slot = 0; slot < 12; ++slot) {
                        EtkCopyField& field = obj.copyFields[slot];
                        if (field.letter != letter || field.number != view.number)
                            continue;
                        field.number = number;
                        if (source.copyBlock.size() == 192)
                            putInt(source.copyBlock, 16 * slot + 4, number);
                    }
                }
            }
        }
        kindMarks[free] = true;
        view.number = number;
    }
}

} // namespace

QString legacyDecode(QByteArrayView bytes, bool unicode)
{
    QString text;
    if (unicode) {
        // Two bytes form one UTF-16 unit, low byte first; a lone final byte becomes the character
        // of its code.
        const qsizetype units = bytes.size() / 2;
        text.reserve(units + bytes.size() % 2);
        for (qsizetype i = 0; i < units; ++i)
            text.append(QChar(qFromLittleEndian<quint16>(bytes.data() + 2 * i)));
        if (bytes.size() % 2)
            text.append(QChar(char16_t(quint8(bytes.back()))));
        return text;
    }
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        // Only bytes 0x80 to 0x9F go through the table; all others keep their code, as in Latin-1.
        text.append(QChar(b >= 0x80 && b <= 0x9F ? Windows1252[b - 0x80] : char16_t(b)));
    }
    return text;
}

QString legacyFixedString(QByteArrayView bytes, bool unicode)
{
    QString text = legacyDecode(bytes, unicode);
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

QString legacyString(Reader& reader, qint64 count, bool unicode, bool unitCounts)
{
    // A negative length, or one above LegacyMaxWord, throws before any bytes are taken.
    legacyRequire(count >= 0 && count <= qint64(LegacyMaxWord));
    // Under unit counts each count stands for two bytes: a count of 5 takes 10 bytes in a Unicode
    // file, and 5 bytes otherwise.
    return legacyDecode(reader.take(unicode && unitCounts ? 2 * count : count), unicode);
}

void legacyRequire(bool condition)
{
    require(condition, tx("Ein Datensatz des alten Etiketts ist unvollständig oder ungültig."));
}

char readLegacyRecordHeader(Reader& reader, LegacyWords& words)
{
    const QByteArrayView header = reader.take(LegacyHeaderSize);
    const char letter = header[0];
    words = headerWords(header);
    for (int i = 0; i < 10; ++i) {
        // Word 2 of the database record is not a length.
        if (!(letter == 'D' && i == 2))
            legacyRequire(words[i] <= LegacyMaxWord);
    }
    return letter;
}

bool legacyBoundary(const Reader& reader, qint64 offset)
{
    const qint64 remaining = reader.remaining();
    // The end of the file always counts as a boundary.
    if (offset == remaining)
        return true;
    // A header that is out of range or would run past the end cannot start there.
    if (offset < 0 || offset > remaining || remaining - offset < LegacyHeaderSize)
        return false;
    const QByteArrayView header = reader.peek(offset, LegacyHeaderSize);
    const LegacyWords words = headerWords(header);
    // Each record letter has its own plausibility test on its header words; unknown letters are
    // never a boundary.
    switch (header[0]) {
    case 'T':
    case 'B':
        return (words[2] == 0 || words[2] == 64 || words[2] == 96) && words[8] == 0 && words[9] == 0;
    case 'O':
    case 'F':
        for (quint32 word : words) {
            if (word != 0)
                return false;
        }
        return true;
    case 'G':
        return words[2] == 3;
    default:
        return false;
    }
}

bool legacyUnicodeCharacterLengths(const Reader& reader, qint64 count, qint64 offset)
{
    // When a record could end after count bytes, the lengths count bytes, even if twice count
    // would also fit. Example: with a count of 6, a boundary at offset + 6 means bytes; otherwise
    // units are chosen only when a boundary lies at offset + 12.
    if (legacyBoundary(reader, offset + count))
        return false;
    return legacyBoundary(reader, offset + 2 * count);
}

void appendLegacyDecimal(QByteArray& block, QByteArrayView old, qint64 offset, double lowerDefault,
                         double upperDefault)
{
    const double value = readDouble(old, offset);
    const double lower = getRawDouble(old, offset + 8);
    const double upper = getRawDouble(old, offset + 16);
    // The value is always copied. Its bounds are kept only when finite, within ±99999, strictly
    // ordered and enclosing the value; otherwise the defaults replace them.
    const bool keep = std::isfinite(lower) && std::isfinite(upper) && lower >= -99999 && upper <= 99999
        && lower < upper && lower <= value && value <= upper;
    appendDouble(block, value);
    appendDouble(block, keep ? lower : lowerDefault);
    appendDouble(block, keep ? upper : upperDefault);
}

void readLegacyFormat(Reader& reader, EtkDocument& doc)
{
    const bool unicode = doc.version > 9;
    const QByteArrayView old = reader.take(unicode ? OldFormatSize10 : OldFormatSize6);
    // A grid field is a 4-byte count, 0 or 4 bytes of padding and two doubles, so it takes 20 or
    // 24 bytes.
    const qint64 gridSize = unicode ? 24 : 20;
    const qint64 boundsOffset = unicode ? 8 : 4;

    QByteArray block;
    block.reserve(FixedFormatSize + 2 * (30 + 320 + 3 * 80) + 24);
    // Each decimal is a 24-byte triple of value, lower and upper bound, so the first three lie at
    // offsets 0, 24 and 48.
    appendLegacyDecimal(block, old, 0, 10, 9999);
    appendLegacyDecimal(block, old, 24, 4, 9999);
    appendLegacyDecimal(block, old, 48, 0, 999);
    appendLegacyCount(block, old, 72, boundsOffset);
    appendLegacyCount(block, old, 72 + gridSize, boundsOffset);
    // Kept field, spacing x and y, page width and height, top edge, bottom
    // margin, left edge, right margin.
    constexpr double Lower[9] = {0, 0, 0, 10, 5, 0, 0, 0, 0};
    // Nine more triples follow the two grid fields; Lower gives each one its default lower bound.
    const qint64 triples = 72 + 2 * gridSize;
    for (int i = 0; i < 9; ++i)
        appendLegacyDecimal(block, old, triples + 24 * i, Lower[i], 9999);
    const qint64 tail = triples + 9 * 24;
    appendInt(block, getInt(old, tail));
    const quint8 autoPageSize = getByte(old, tail + 4);
    // The automatic page size byte must be 0 or 1.
    legacyRequire(autoPageSize <= 1);
    appendByte(block, autoPageSize);
    appendInt(block, getInt(old, tail + 8));
    const qint64 charSize = unicode ? 2 : 1;
    qint64 at = tail + 12;
    // Five fixed-width fields of 30, 320 and three times 80 characters, one or two bytes each,
    // each cut at its first zero character.
    for (qint64 chars : {30, 320, 80, 80, 80}) {
        appendString(block, legacyFixedString(old.sliced(at, chars * charSize), unicode));
        at += chars * charSize;
    }
    block.append(4, '\0');

    // The built block is read by the current format reader and kept as rawFormat.
    Reader converted(block);
    readFormat(converted, doc);
    doc.rawFormat = block;
}

// The reader is taken by value, so probing never moves the caller's reader, and everything is read
// into a scratch document. Any failed check throws.
bool probePredecessorFile(Reader reader, int version)
{
    EtkDocument scratch;
    scratch.version = version;
    readLegacyFormat(reader, scratch);
    const quint32 count = reader.uint32();
    legacyRequire(count <= quint32(etkMaxObjects));
    const qint32 first = reader.int32();
    // The second number is read only when the first is not negative.
    const qint32 second = first >= 0 ? reader.int32() : 0;
    legacyRequire(first >= 0 && second >= 0);
    for (quint32 i = 0; i < count; ++i) {
        // Each drawing-order entry is 8 bytes: a kind letter and, at byte 4, an object number.
        const QByteArrayView entry = reader.take(8);
        kindIndex(char(entry[0]));
        const qint32 number = getInt(entry, 4);
        legacyRequire(number >= 1 && number <= etkMaxObjectsPerKind);
    }
    legacyRequire(reader.uint32() == 0);
    LegacyWords words;
    // The database record must come first after the drawing order; it returns true only if its
    // strings fit in the rest of the file.
    legacyRequire(readLegacyRecordHeader(reader, words) == 'D' && words[9] == 0);
    const qint64 total = qint64(words[0]) + words[1] + words[3] + words[6] + words[7] + words[8];
    return total <= reader.remaining();
}

EtkDocument parseLegacy(Reader& reader, EtkDocument doc)
{
    doc.legacy = true;
    readLegacyFormat(reader, doc);

    QList<EtkView> views = readDrawingOrder(reader, doc);
    // Old labels hold no groups, so the group count must be zero.
    require(reader.uint32() == 0, tx("Die Gruppenangaben des alten Etiketts sind ungültig."));

    ReadObjects read;
    bool haveDatabase = false;
    // Records run to the end of the file. The single D record holds the database, a P record is
    // rejected, and any other letter is read as an object of that kind.
    while (!reader.atEnd()) {
        LegacyWords words;
        const char letter = readLegacyRecordHeader(reader, words);
        if (letter == 'D') {
            require(!haveDatabase, tx("Die Etikettendatei enthält mehrere Datenbankblöcke."));
            readLegacyDatabase(reader, words, doc);
            haveDatabase = true;
        } else if (letter == 'P') {
            fail(tx("Unerwartete Druckeinstellungen in der Etikettendatei."));
        } else {
            readLegacyObject(reader, kindIndex(letter), words, read, doc);
        }
    }
    require(haveDatabase, tx("Der Datenbankblock der Etikettendatei fehlt."));
    // The order repair runs before objects and sources are linked, so rewritten copy fields reach
    // the source records.
    repairDrawingOrder(views, read);
    for (int k = 0; k < KindCount; ++k) {
        for (qsizetype i = 0; i < read.lists[k].size(); ++i) {
            // The source takes the object as it stands after the repair, and the object points at
            // its source; the copies appended below share that source.
            read.sources[k][i]->object = read.lists[k][i];
            read.lists[k][i].source = read.sources[k][i];
        }
    }

    // taken marks objects already in the drawing order, so each object appears there at most once.
    std::array<QList<bool>, KindCount> taken;
    for (int k = 0; k < KindCount; ++k)
        taken[k] = QList<bool>(read.lists[k].size(), false);
    for (const EtkView& view : views) {
        require(view.number >= 1 && view.number <= read.lists[view.kind].size(),
                tx("In der Zeichenreihenfolge fehlt ein referenziertes Objekt."));
        const EtkObject& obj = read.lists[view.kind][view.number - 1];
        // A graphic stored without an extent was never drawn by the old program.
        if (view.kind == GraphicKind && (!(obj.storedWidth > 0) || !(obj.storedHeight > 0)))
            continue;
        bool& wasTaken = taken[view.kind][view.number - 1];
        if (wasTaken) {
            warn(doc, tx("Mehrfach referenzierte Objekte wurden einmal in die Ansicht übernommen."));
            continue;
        }
        wasTaken = true;
        doc.objects.append(obj);
    }
    // Objects that are not drawn go to outsideObjects in kind order, and in number order within a
    // kind.
    for (int k = 0; k < KindCount; ++k) {
        for (qsizetype i = 0; i < read.lists[k].size(); ++i) {
            if (!taken[k][i])
                doc.outsideObjects.append(read.lists[k][i]);
        }
    }
    // The final layout numbers the objects and places those bound to formatting frames.
    updateEtkLayout(doc);
    return doc;
}

} // namespace marvolect::etkfile

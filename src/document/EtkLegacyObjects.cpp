// Predecessor object records: each old text, barcode, graphic, shape and
// formatting-frame record is rebuilt as the current record of its kind and
// read by the current reader, so the source record keeps bytes a save can
// write as they are.

#include "document/EtkLegacy.h"
#include "document/EtkFileRecords.h"
#include "language/Translation.h"

#include <cmath>

namespace marvolect::etkfile {

namespace {

// Rebuilds old object records in the current layout and hands them to the current readers. Each
// readLegacy function takes the old fields from the reader in the order its layout stores them. It
// then appends them into a new byte record in the order readText, readBarcode, readGraphic or
// readShape expects, with textBody, barcodeBody, graphicBody or shapeBody moving the fixed-size
// body field by field. readConverted runs that reader over the new record and requires it to be
// consumed to the end. The LegacyWords give string lengths and block sizes, and failed checks go
// through legacyRequire.
constexpr qint64 CopyBlockSize = 192;
constexpr qint64 AssignmentBlockSize = 32;
// The old assignment is 28 bytes; legacyAssignment widens it to the 32-byte AssignmentBlockSize
// block.
constexpr qint64 OldAssignmentSize = 28;
// Fixed sizes of the old bodies, taken whole in every layout; the current bodies built from them
// are 176, 200, 96 and 176 bytes long.
constexpr qint64 OldTextBodySize = 172;
constexpr qint64 OldBarcodeBodySize = 164;
constexpr qint64 OldGraphicBodySize = 100;
constexpr qint64 OldShapeBodySize = 88;
// Compared with the first 32-bit word of an image to recognise a placeable WMF; anything else is
// read as an EMF header.
constexpr quint32 PlaceableWmfKey = 0x9AC6CDD7;
// Expected at offset 40 of an EMF header, which is why shortGraphicLayout looks for it at 103 + 40
// = 143.
constexpr quint32 EmfSignature = 0x464D4520;

const QString& defaultMask()
{
    // Used by readLegacyText whenever no mask string was read or the one read was empty.
    static const QString mask = QStringLiteral("€ ###,##0.00");
    return mask;
}

// A 16-byte copy entry is kept only when its first byte is 0, 'B', 'G' or 'T', its unsigned word
// at 4 is below 100 and its signed words at 8 and 12 are not negative; callers always pass 16-byte
// slices.
bool copyEntryTaken(QByteArrayView entry)
{
    const char letter = entry[0];
    return (letter == 0 || letter == 'B' || letter == 'G' || letter == 'T') && getUInt(entry, 4) < 100
        && getInt(entry, 8) >= 0 && getInt(entry, 12) >= 0;
}

// Slot n covers bytes 16n to 16n+15 of the 192-byte copy block, and a rejected entry leaves that
// slot as it was (zeros in a fresh block). Callers here only fill slots 1 to 11, so bytes 0 to 15
// stay zero.
void putEntry(QByteArray& copies, int slot, QByteArrayView entry)
{
    if (copyEntryTaken(entry))
        copies.replace(16 * slot, 16, entry.toByteArray());
}

void copyInt(QByteArray& to, qint64 at, QByteArrayView from, qint64 fromAt)
{
    // Moves one 32-bit word unchanged from the old offset to the new one.
    putInt(to, at, getInt(from, fromAt));
}

void copyBytes(QByteArray& to, qint64 at, QByteArrayView from, qint64 fromAt, qint64 n)
{
    // Replaces n bytes with n bytes, so the body keeps the size it was created with.
    to.replace(at, n, from.sliced(fromAt, n).toByteArray());
}

// An extent the old program stored as zero or below (or not a number).
double extentOrZero(QByteArrayView old, qint64 at)
{
    const double value = getRawDouble(old, at);
    return value > 0 ? value : 0.0;
}

// Takes any callable on a Reader, so each caller passes a lambda that forwards to its current
// reader with its own object, source and document.
void readConverted(const QByteArray& record, const auto& reader)
{
    Reader converted(record);
    reader(converted);
    // The converted record is ours: the current reader must take all of it.
    legacyRequire(converted.atEnd());
}

// Builds the 176-byte text body from the 172-byte old one. The six doubles move in pairs (old
// 72/80 to 0/8, 36/44 to 16/24, 20/28 to 32/40), single words and the 5 bytes at 4 land between 48
// and 99, and the 70 bytes at 100 stay at 100. Bytes 170 to 175 and the gaps stay zero.
QByteArray textBody(QByteArrayView old)
{
    QByteArray body(176, '\0');
    putDouble(body, 0, readDouble(old, 72));
    putDouble(body, 8, readDouble(old, 80));
    putDouble(body, 16, readDouble(old, 36));
    putDouble(body, 24, readDouble(old, 44));
    putDouble(body, 32, readDouble(old, 20));
    putDouble(body, 40, readDouble(old, 28));
    copyInt(body, 48, old, 88);
    copyInt(body, 52, old, 92);
    copyInt(body, 56, old, 96);
    copyInt(body, 60, old, 0);
    copyBytes(body, 64, old, 4, 5);
    copyInt(body, 72, old, 12);
    copyInt(body, 76, old, 16);
    copyInt(body, 80, old, 52);
    copyInt(body, 84, old, 56);
    copyInt(body, 88, old, 60);
    copyInt(body, 92, old, 64);
    copyInt(body, 96, old, 68);
    copyBytes(body, 100, old, 100, 70);
    return body;
}

// Builds the 200-byte barcode body. The old extents at 28 and 36 are each written twice (16 and
// 40, 24 and 32), flag words and bytes are reduced to 0 or 1, and a display value above 2 becomes
// 0. The 68 bytes from old 92 end at 124 + 68 = 192, where the type word goes.
QByteArray barcodeBody(QByteArrayView old, QByteArrayView font, qint32 type)
{
    QByteArray body(200, '\0');
    putDouble(body, 0, readDouble(old, 52));
    putDouble(body, 8, readDouble(old, 60));
    const double across = readDouble(old, 28);
    const double along = readDouble(old, 36);
    putDouble(body, 16, across);
    putDouble(body, 40, across);
    putDouble(body, 24, along);
    putDouble(body, 32, along);
    putDouble(body, 64, readDouble(old, 4));
    copyBytes(body, 72, old, 12, 8);
    copyInt(body, 48, old, 84);
    copyInt(body, 56, old, 88);
    copyInt(body, 60, old, 0);
    copyInt(body, 80, old, 20);
    copyInt(body, 92, old, 44);
    copyInt(body, 104, old, 48);
    copyInt(body, 112, old, 72);
    copyInt(body, 116, old, 76);
    copyBytes(body, 124, old, 92, 17 * 4);
    putInt(body, 84, getInt(old, 24) != 0 ? 1 : 0);
    // These two flags come from the font block rather than the old body: byte 96 is 1 when the
    // font's word at 20 exceeds 699 (700 gives 1, 400 gives 0), and byte 97 is 1 when the font's
    // byte at 24 is set.
    putByte(body, 96, getInt(font, 20) > 699 ? 1 : 0);
    putByte(body, 97, getByte(font, 24) != 0 ? 1 : 0);
    putByte(body, 108, getByte(old, 68) != 0 ? 1 : 0);
    const quint32 display = getUInt(old, 80);
    putUInt(body, 120, display <= 2 ? display : 0);
    putInt(body, 192, type);
    return body;
}

// Builds the 96-byte graphic body from the 100-byte old one. The extents at 24 and 32 go through
// extentOrZero, and the last 28 old bytes (72 to 99) fill 68 to 95.
QByteArray graphicBody(QByteArrayView old)
{
    QByteArray body(96, '\0');
    copyBytes(body, 0, old, 48, 8);
    copyBytes(body, 8, old, 56, 8);
    putDouble(body, 16, extentOrZero(old, 24));
    putDouble(body, 24, extentOrZero(old, 32));
    copyBytes(body, 32, old, 8, 8);
    copyBytes(body, 40, old, 16, 8);
    copyInt(body, 48, old, 64);
    copyInt(body, 52, old, 68);
    copyInt(body, 56, old, 0);
    copyBytes(body, 60, old, 40, 8);
    copyBytes(body, 68, old, 72, 28);
    return body;
}

// Builds the 176-byte shape body. The old extents at 32 and 40 are each written twice, and the
// label fills the 40-byte string at 104. Bytes 144 to 175 are left zero for the assignment
// readLegacyShape may place there.
QByteArray shapeBody(QByteArrayView old, const QString& label)
{
    QByteArray body(176, '\0');
    copyBytes(body, 0, old, 56, 8);
    copyBytes(body, 8, old, 64, 8);
    const double across = extentOrZero(old, 32);
    const double along = extentOrZero(old, 40);
    putDouble(body, 16, across);
    putDouble(body, 32, across);
    putDouble(body, 24, along);
    putDouble(body, 40, along);
    copyInt(body, 48, old, 72);
    copyInt(body, 52, old, 76);
    copyInt(body, 56, old, 0);
    copyInt(body, 60, old, 4);
    copyBytes(body, 64, old, 8, 8);
    copyBytes(body, 72, old, 16, 1);
    copyBytes(body, 76, old, 20, 12);
    copyBytes(body, 88, old, 48, 8);
    copyBytes(body, 96, old, 80, 8);
    putFixedString(body, 104, 40, label);
    return body;
}

// The length of a metafile at the reader: a placeable WMF or an EMF.
qint64 metafileLength(const Reader& reader)
{
    legacyRequire(reader.remaining() >= 4);
    if (getUInt(reader.peek(0, 4), 0) == PlaceableWmfKey) {
        legacyRequire(reader.remaining() >= 32);
        // In a placeable WMF the word at 28 counts 16-bit words after the 22-byte placeable
        // header, so 100 words give 22 + 200 = 222 bytes; 8 words or fewer are refused.
        const quint32 words = getUInt(reader.peek(0, 32), 28);
        legacyRequire(words > 8);
        return 22 + 2 * qint64(words);
    }
    // Otherwise the data is an EMF. The record type at 0 must be 1, the signature at 40 must
    // match, and the header size at 4 must be at least 88 and no larger than the total byte count
    // at 48, which is returned.
    legacyRequire(reader.remaining() >= 88);
    const QByteArrayView head = reader.peek(0, 88);
    const quint32 headerSize = getUInt(head, 4);
    const quint32 total = getUInt(head, 48);
    legacyRequire(getUInt(head, 0) == 1 && getUInt(head, 40) == EmfSignature && headerSize > 87
                  && headerSize <= total);
    return total;
}

// A BMP file; the old program stored some with a palette counted twice or
// with a palette a 24-bit image does not need, both put right here.
QByteArray readBitmap(Reader& reader, qint64 storedLength)
{
    legacyRequire(reader.remaining() >= 54);
    const QByteArrayView head = reader.peek(0, 54);
    legacyRequire(head.startsWith("BM"));
    // Fields of the 14-byte file header and the info header after it; the bit count is a 16-bit
    // little-endian value at 28.
    qint64 fileSize = getUInt(head, 2);
    qint64 pixelOffset = getUInt(head, 10);
    const qint64 infoSize = getUInt(head, 14);
    const quint32 bitCount = quint32(getByte(head, 28)) | (quint32(getByte(head, 29)) << 8);
    const quint32 compression = getUInt(head, 30);
    const quint32 coloursUsed = getUInt(head, 46);
    // Width must be positive and height nonzero (its sign only sets BMP row order), and the pixel
    // data must start past the file header and before the stated file end.
    legacyRequire(infoSize >= 40 && getInt(head, 18) > 0 && getInt(head, 22) != 0 && pixelOffset > 13
                  && pixelOffset < fileSize);

    // cut is how much the header overstates the stored bytes, taken off the palette. With a stored
    // length shorter than the header's size, the difference is cut. With no stored length, a
    // 24-bit image claiming 256 colours whose pixels start at infoSize + 2062 loses 1024 bytes, so
    // with infoSize 40 the offset 2102 becomes 1078.
    qint64 cut = 0;
    if (storedLength != 0 && storedLength < fileSize)
        cut = fileSize - storedLength;
    else if (storedLength == 0 && bitCount == 24 && coloursUsed == 256 && pixelOffset == infoSize + 2062)
        cut = 1024;
    // The cut may not reach into the 14-byte file header, and afterwards the info header must
    // still fit before the pixels.
    legacyRequire(cut <= pixelOffset - 14);
    pixelOffset -= cut;
    fileSize -= cut;
    legacyRequire(infoSize + 14 <= pixelOffset);
    // Only the header values were corrected, not the stream: exactly fileSize bytes are taken, and
    // a nonzero stored length must now equal it.
    legacyRequire(fileSize <= reader.remaining() && (storedLength == 0 || fileSize == storedLength));

    QByteArray image = reader.take(fileSize).toByteArray();
    // A 24-bit uncompressed image needs no palette. The bytes between 54 and the pixel offset are
    // removed (1024 when it is 1078, none when it is 54), and the colour counts at 46 and 50 are
    // zeroed.
    if (infoSize == 40 && bitCount == 24 && compression == 0 && coloursUsed == 256
        && (pixelOffset == 54 || pixelOffset == 1078)) {
        image.remove(54, pixelOffset - 54);
        putUInt(image, 46, 0);
        putUInt(image, 50, 0);
        pixelOffset = 54;
    }
    // The header's size and pixel offset are rewritten to match the bytes returned.
    putUInt(image, 2, quint32(image.size()));
    putUInt(image, 10, quint32(pixelOffset));
    return image;
}

// storedLength 0 means the record gave no length; otherwise it must match the length found from
// the image header (for a BMP, after its cut).
QByteArray readImage(Reader& reader, bool metafile, quint32 storedLength)
{
    if (!metafile)
        return readBitmap(reader, storedLength);
    const qint64 length = metafileLength(reader);
    legacyRequire(length <= reader.remaining() && (storedLength == 0 || length == qint64(storedLength)));
    return reader.take(length).toByteArray();
}

// Version 11 wrote graphics in two layouts; the short one has an image
// right after its 103 bytes of prefix and body.
bool shortGraphicLayout(const Reader& reader)
{
    // Peeking the word at 103 needs 107 bytes. The EMF test also needs the 88-byte header starting
    // at 103, hence more than 190 remaining.
    const qint64 remaining = reader.remaining();
    if (remaining <= 106)
        return false;
    const QByteArrayView start = reader.peek(103, 4);
    const quint32 word = getUInt(start, 0);
    if (start.startsWith("BM") || word == PlaceableWmfKey)
        return true;
    return word == 1 && remaining > 190 && getUInt(reader.peek(143, 4), 0) == EmfSignature;
}

} // namespace

namespace legacyObject {

// Returns a 96-byte font block either way. The Unicode block is taken whole with its last two
// bytes zeroed. The old 64-byte block keeps its first 32 bytes, and its 32-byte name at 32 is
// re-read with legacyFixedString into the 64-byte field at 32.
QByteArray readFont(Reader& reader, bool unicode)
{
    if (unicode) {
        QByteArray block = reader.take(96).toByteArray();
        putByte(block, 94, 0);
        putByte(block, 95, 0);
        return block;
    }
    const QByteArrayView old = reader.take(64);
    QByteArray block(96, '\0');
    copyBytes(block, 0, old, 0, 32);
    putFixedString(block, 32, 64, legacyFixedString(old.sliced(32, 32), false));
    return block;
}

void readCopies(Reader& reader, QByteArray& block, qint64 count)
{
    // count is the stored copy count: 0, 1 or 2 give 9, 10 or 11 entries of 16 bytes. They are
    // placed from slot 1 upward, so slot 11 is the last the 192-byte block holds.
    const qint64 entries = count + 9;
    legacyRequire(count >= 0 && entries <= 11);
    const QByteArrayView stored = reader.take(16 * entries);
    for (qint64 i = 0; i < entries; ++i)
        putEntry(block, int(i + 1), stored.sliced(16 * i, 16));
}

DrawingFields packedDrawing(Reader& reader, qint64 size, qint64 fontOffset, qint64 copyOffset,
                            qint64 assignmentOffset)
{
    // The block's size word must equal size. For text the block is 336 bytes, with the font at 4,
    // copy entries at 128 to 303 and the 28-byte assignment at 304. For barcodes it is 340 bytes,
    // with the font at 8, entries at 132 to 307 and the assignment at 312, ending exactly at 340.
    legacyRequire(qint64(reader.uint32()) == size);
    const QByteArrayView block = reader.take(size);
    DrawingFields fields;
    Reader font(block);
    // A second Reader positioned inside the block lets readFont take its 96 bytes from fontOffset
    // without moving the outer reader.
    font.position = fontOffset;
    fields.font = readFont(font, true);
    fields.copies = QByteArray(CopyBlockSize, '\0');
    for (int i = 1; i <= 11; ++i)
        putEntry(fields.copies, i, block.sliced(copyOffset + 16 * i, 16));
    fields.assignment = legacyAssignment(block.sliced(assignmentOffset, OldAssignmentSize));
    return fields;
}

// Yields an all-zero block unless the old flag byte is 1, the frame number is 1 to 99 and the
// alignment is at most 8. Alignments 5 to 8 are kept as 0. The doubles at 12 and 20 are copied
// only when both are finite and within ±99999; otherwise both stay zero.
QByteArray legacyAssignment(QByteArrayView bytes)
{
    QByteArray block(AssignmentBlockSize, '\0');
    const qint32 frame = getInt(bytes, 4);
    const quint32 alignment = getUInt(bytes, 8);
    if (getByte(bytes, 0) != 1 || frame < 1 || frame > 99 || alignment > 8)
        return block;
    putByte(block, 0, 1);
    putInt(block, 4, frame);
    putInt(block, 8, alignment < 5 ? qint32(alignment) : 0);
    const double first = getRawDouble(bytes, 12);
    const double second = getRawDouble(bytes, 20);
    const auto plain = [](double v) { return std::isfinite(v) && std::fabs(v) <= 99999; };
    if (plain(first) && plain(second)) {
        putDouble(block, 16, first);
        putDouble(block, 24, second);
    }
    return block;
}

} // namespace legacyObject

using namespace legacyObject;

namespace {

// The font, copy and assignment blocks of a text or barcode before its
// record says where they come from.
DrawingFields emptyDrawing()
{
    return DrawingFields{QByteArray(), QByteArray(CopyBlockSize, '\0'), QByteArray(AssignmentBlockSize, '\0')};
}

// The packed layout up to its strings: the drawing block, then the old body
// behind a size word that must equal the body's size.
QByteArrayView packedBody(Reader& reader, DrawingFields& drawing, qint64 size, qint64 fontOffset, qint64 copyOffset,
                          qint64 assignmentOffset, qint64 bodySize)
{
    drawing = packedDrawing(reader, size, fontOffset, copyOffset, assignmentOffset);
    legacyRequire(reader.uint32() == quint32(bodySize));
    return reader.take(bodySize);
}

// Whether the length words of a separate layout count UTF-16 units; the
// record would end after its font block, copy entries, skipped bytes and
// body if its strings took no room.
bool separateUnits(const Reader& reader, bool unicode, qint64 strings, quint32 fontSize, quint32 copyCount,
                   quint32 skip, qint64 bodySize)
{
    if (!unicode)
        return false;
    // For example, a 96-byte font, a 172-byte body, a copy count of 2 (11 entries, 176 bytes) and
    // 3 skipped bytes give 447; a copy count of 0 adds no entries.
    const qint64 end = qint64(fontSize) + bodySize + (copyCount > 0 ? (qint64(copyCount) + 9) * 16 : 0) + skip;
    return legacyUnicodeCharacterLengths(reader, strings, end);
}

} // namespace

// The words hold string lengths (0 name, 1 text, 3 label, 4 field, 7 mask), the font block size
// (2; 0 marks the packed layout), the copy count (5) and the bytes to skip (6). The packed layout
// puts its drawing block and body first and its strings after. The separate one interleaves
// strings, font, copies, skipped bytes, mask and body, and keeps the zero assignment block.
void readLegacyText(Reader& reader, const LegacyWords& words, bool unicode, EtkObject& obj, EtkSourceRecord& source,
                    EtkDocument& doc)
{
    QString name, text, label, field, mask;
    DrawingFields drawing = emptyDrawing();
    QByteArrayView old;
    if (unicode && words[2] == 0) {
        old = packedBody(reader, drawing, 336, 4, 112, 304, OldTextBodySize);
        name = legacyString(reader, words[0], true, true);
        text = legacyString(reader, words[1], true, true);
        label = legacyString(reader, words[3], true, true);
        field = legacyString(reader, words[4], true, true);
        // With no mask length, a 12-length mask is still read when legacyBoundary(reader, 0) is
        // false.
        if (words[7] > 0)
            mask = legacyString(reader, words[7], true, true);
        else if (!legacyBoundary(reader, 0))
            mask = legacyString(reader, 12, true, true);
    } else {
        // A separate layout's font block must be 96 bytes (Unicode) or 64, with a copy count of at
        // most 2 and at most 3 skipped bytes.
        legacyRequire(words[2] == (unicode ? 96u : 64u) && words[5] <= 2 && words[6] <= 3);
        const qint64 strings = qint64(words[0]) + words[1] + words[3] + words[4] + words[7];
        const bool units = separateUnits(reader, unicode, strings, words[2], words[5], words[6], OldTextBodySize);
        name = legacyString(reader, words[0], unicode, units);
        text = legacyString(reader, words[1], unicode, units);
        drawing.font = readFont(reader, unicode);
        label = legacyString(reader, words[3], unicode, units);
        field = legacyString(reader, words[4], unicode, units);
        if (words[5] > 0)
            legacyObject::readCopies(reader, drawing.copies, words[5]);
        reader.take(words[6]);
        if (words[7] > 0)
            mask = legacyString(reader, words[7], unicode, units);
        old = reader.take(OldTextBodySize);
    }
    if (mask.isEmpty())
        mask = defaultMask();

    // Appended in the order the current text reader takes its fields; readConverted then requires
    // every byte to be used.
    QByteArray record;
    appendString(record, label);
    record.append(drawing.font);
    appendString(record, name);
    appendString(record, text);
    appendString(record, field);
    record.append(drawing.copies);
    record.append(drawing.assignment);
    appendString(record, mask);
    record.append(textBody(old));
    readConverted(record, [&](Reader& r) { readText(r, obj, source, doc); });
}

// Uses the same two layouts as text with a different word order: 5 is the field length, 6 the copy
// count and 7 the skip. The packed layout stores the label before the kept string, while the
// separate one stores the kept string first. There is no mask.
void readLegacyBarcode(Reader& reader, const LegacyWords& words, bool unicode, EtkObject& obj,
                       EtkSourceRecord& source, EtkDocument& doc)
{
    QString name, text, label, kept, field;
    DrawingFields drawing = emptyDrawing();
    QByteArrayView old;
    if (unicode && words[2] == 0) {
        old = packedBody(reader, drawing, 340, 8, 116, 312, OldBarcodeBodySize);
        name = legacyString(reader, words[0], true, true);
        text = legacyString(reader, words[1], true, true);
        label = legacyString(reader, words[3], true, true);
        kept = legacyString(reader, words[4], true, true);
        field = legacyString(reader, words[5], true, true);
    } else {
        legacyRequire(words[2] == (unicode ? 96u : 64u) && words[6] <= 2 && words[7] <= 3);
        const qint64 strings = qint64(words[0]) + words[1] + words[3] + words[4] + words[5];
        const bool units = separateUnits(reader, unicode, strings, words[2], words[6], words[7], OldBarcodeBodySize);
        name = legacyString(reader, words[0], unicode, units);
        text = legacyString(reader, words[1], unicode, units);
        drawing.font = readFont(reader, unicode);
        kept = legacyString(reader, words[3], unicode, units);
        label = legacyString(reader, words[4], unicode, units);
        field = legacyString(reader, words[5], unicode, units);
        if (words[6] > 0)
            legacyObject::readCopies(reader, drawing.copies, words[6]);
        reader.take(words[7]);
        old = reader.take(OldBarcodeBodySize);
    }

    // The old type word sits in the last 4 bytes of the 164-byte body; values 29 and up are
    // refused.
    const quint32 oldType = getUInt(old, 160);
    legacyRequire(oldType < 29);
    qint32 type = qint32(oldType);
    if (type == 0) {
        warn(doc, tx("Ein alter Barcode ohne Typ wurde übernommen. Bitte einen Barcode-Typ wählen."));
        // The type number no symbology is assigned to.
        type = 20;
    }

    QByteArray record;
    appendString(record, label);
    appendString(record, name);
    record.append(drawing.font);
    appendString(record, kept);
    appendString(record, text);
    appendString(record, field);
    record.append(drawing.copies);
    record.append(drawing.assignment);
    // A zero word sits between the assignment and the body in the converted record.
    appendUInt(record, 0);
    record.append(barcodeBody(old, drawing.font, type));
    readConverted(record, [&](Reader& r) { readBarcode(r, obj, source, doc); });
}

// Outside version 11's long layout, 3 bytes and the 100-byte body come before the image, and name,
// text, assignment and stored length stay empty or zero. The long layout starts with a word, where
// 36 marks a named record. A named record skips 8 bytes instead of 4, checks a size word before
// the body and reads name and text after it. The stored image length follows.
void readLegacyGraphic(Reader& reader, const LegacyWords& words, EtkObject& obj, EtkSourceRecord& source,
                       EtkDocument& doc)
{
    legacyRequire(words[2] == 3);
    QString name, text;
    QByteArray assignment(AssignmentBlockSize, '\0');
    QByteArrayView old;
    quint32 storedLength = 0;
    if (doc.version != 11 || shortGraphicLayout(reader)) {
        reader.take(3);
        old = reader.take(OldGraphicBodySize);
    } else {
        const quint32 lead = reader.uint32();
        const bool named = lead == 36;
        reader.take(named ? 8 : 4);
        assignment = legacyAssignment(reader.take(OldAssignmentSize));
        if (named)
            legacyRequire(reader.uint32() == OldGraphicBodySize);
        old = reader.take(OldGraphicBodySize);
        if (named) {
            name = legacyString(reader, words[0], true, true);
            text = legacyString(reader, words[1], true, true);
        }
        storedLength = reader.uint32();
    }
    // The old word at 40 picks the image kind: 1 reads a metafile, anything else a BMP.
    const QByteArray image = readImage(reader, getInt(old, 40) == 1, storedLength);

    QByteArray record;
    appendString(record, name);
    appendString(record, text);
    record.append(assignment);
    record.append(graphicBody(old));
    // A byte 1 and the image length come before the image bytes in the converted record.
    appendByte(record, 1);
    appendUInt(record, quint32(image.size()));
    record.append(image);
    readConverted(record, [&](Reader& r) { readGraphic(r, obj, source, doc); });
}

void readLegacyShape(Reader& reader, bool unicode, EtkObject& obj, EtkSourceRecord& source)
{
    const QByteArrayView old = reader.take(OldShapeBodySize);
    // Version 6 kept shape names in one byte per character, frame names
    // already in UTF-16.
    const bool wide = unicode || obj.kind == ObjectKind::Frame;
    QString label = legacyFixedString(reader.take(wide ? 40 : 20), wide);
    // Names the old program generated itself start with this private character.
    if (label.startsWith(QChar(0xEDED)))
        label.clear();
    QByteArray body = shapeBody(old, label);
    // A 28-byte assignment is read only in Unicode records, when legacyBoundary is false at the
    // current position and true 28 bytes on. It overwrites the 32 zero bytes at 144 of the new
    // body.
    if (unicode && !legacyBoundary(reader, 0) && legacyBoundary(reader, OldAssignmentSize))
        body.replace(144, AssignmentBlockSize, legacyAssignment(reader.take(OldAssignmentSize)));
    readConverted(body, [&](Reader& r) { readShape(r, obj, source); });
}

} // namespace marvolect::etkfile

// Object records T, B, O and F and the blocks they share. Every writer
// starts from the bytes the object was read from and writes some fields
// always and others only when they changed, so bytes the program does not
// model survive a load and save.

#include "document/EtkFileRecords.h"
#include "language/Translation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marvolect::etkfile {

namespace {

// Fixed byte lengths of the blocks. A stored block of any other length is not reused, and the
// writer starts from zeros instead.
constexpr qint64 FontBlockSize = 96;
constexpr qint64 CopyBlockSize = 192;
constexpr qint64 AssignmentBlockSize = 32;
constexpr qint64 TextBodySize = 176;
constexpr qint64 BarcodeBodySize = 200;
constexpr qint64 ShapeBodySize = 176;

// The stored block to start from and the object as read, or zero bytes and
// no object when there is no usable stored block.
struct Start
{
    QByteArray block;
    // Null when writing from zeros, which makes every changed() test true, so each field gets
    // written.
    const EtkObject* was = nullptr;
};

// Only a stored block of exactly the expected size is reused, together with the object read from
// it. No source, or any other length, yields zeros.
Start startFrom(const EtkSourceRecord* source, const QByteArray& stored, qint64 size)
{
    if (source && stored.size() == size)
        return {stored, &source->object};
    return {QByteArray(size, '\0'), nullptr};
}

// True when there is nothing stored to compare with or the field differs. The test is written as
// !(==), so a NaN field always counts as changed and only operator== is needed.
template <typename T>
bool changed(const EtkObject* was, T EtkObject::* field, const EtkObject& obj)
{
    return !was || !(obj.*field == was->*field);
}

// Compares to about twelve significant digits. 100 and 100 + 5e-11 differ by 5e-11, which times
// 1e12 is 50, not above 100, so they count as equal. Next to zero the tolerance is an absolute
// 1e-12, and NaN never compares equal.
bool fuzzyEqual(double a, double b)
{
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

bool fuzzyEqual(const QRectF& a, const QRectF& b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width())
        && fuzzyEqual(a.height(), b.height());
}

// Offsets of the data-source fields in text and barcode bodies.
struct VariableOffsets
{
    // Byte offsets inside the body. counter is the first of four consecutive ints, and a negative
    // numberFormat means the body has no such field.
    qint64 global, dataMode, dateMode, hidden, dateOffset, repeat, counter, numberFormat;
};

constexpr VariableOffsets TextVariables{108, 124, 128, 132, 136, 140, 144, 104};
// Barcode bodies have no number-format field, hence -1.
constexpr VariableOffsets BarcodeVariables{128, 148, 152, 156, 160, 164, 168, -1};

// Reads the data-source fields. A counter exists only in data mode 1, and it copies the global
// flag. The object is print-visible only when the hidden int is zero and, with a counter, its
// repeat is above 0. Modes outside 0 to 7, including negatives through the unsigned cast, only
// cause a warning.
void readVariableSettings(EtkObject& obj, QByteArrayView body, const VariableOffsets& at, EtkDocument& doc)
{
    obj.dataMode = getInt(body, at.dataMode);
    obj.global = getInt(body, at.global) != 0;
    obj.dateMode = getInt(body, at.dateMode);
    obj.dateOffset = getInt(body, at.dateOffset);
    if (at.numberFormat >= 0)
        obj.numberFormat = getInt(body, at.numberFormat);
    if (obj.dataMode == 1) {
        EtkCounter counter;
        counter.counterLength = getInt(body, at.counter);
        counter.counterStart = getInt(body, at.counter + 4);
        counter.counterStep = getInt(body, at.counter + 8);
        counter.counterRepeat = getInt(body, at.counter + 12);
        counter.counterGlobal = obj.global;
        obj.counter = counter;
    }
    obj.printVisible = getInt(body, at.hidden) == 0 && (!obj.counter || obj.counter->counterRepeat > 0);
    obj.repeatOnSheet = getInt(body, at.repeat) != 0;
    if (quint32(obj.dataMode) > 7)
        warn(doc, tx("Variable Inhalte werden mit dem gespeicherten Wert angezeigt."));
}

// Inverse of readVariableSettings. Date mode, date offset and number format are always written,
// and the counter only in mode 1 with a counter present. The global flag, hidden and repeat are
// written only when changed, so a stored repeat value other than 255 survives.
void writeVariableSettings(QByteArray& body, const EtkObject& obj, const EtkObject* was, const VariableOffsets& at)
{
    const bool hasCounter = obj.dataMode == 1 && obj.counter.has_value();
    // In counter mode the counter's own global flag decides what is stored.
    const bool global = hasCounter ? obj.counter->counterGlobal : obj.global;
    if (!was || global != was->global)
        putInt(body, at.global, global ? 1 : 0);
    putInt(body, at.dateMode, obj.dateMode);
    putInt(body, at.dateOffset, obj.dateOffset);
    if (hasCounter) {
        putInt(body, at.counter, obj.counter->counterLength);
        putInt(body, at.counter + 4, obj.counter->counterStart);
        putInt(body, at.counter + 8, obj.counter->counterStep);
        putInt(body, at.counter + 12, obj.counter->counterRepeat);
    }
    if (at.numberFormat >= 0)
        putInt(body, at.numberFormat, obj.numberFormat);
    if (changed(was, &EtkObject::printVisible, obj))
        putInt(body, at.hidden, obj.printVisible ? 0 : 1);
    if (changed(was, &EtkObject::repeatOnSheet, obj))
        putInt(body, at.repeat, obj.repeatOnSheet ? 255 : 0);
}

// The family is a fixed 64-byte UTF-16 field at byte 32 of the font block, so it holds at most 32
// units.
QString readFontFamily(QByteArrayView fontBlock)
{
    return readFixedString(fontBlock, 32, 64);
}

// A stored 96-byte font block is reused, with only the family replaced when it changed. Otherwise
// a fresh block is built with fixed settings and the family, or a built-in default family when
// none is set. putFixedString caps the family at 31 units.
QByteArray writeFont(const EtkObject& obj, const EtkSourceRecord* source)
{
    if (source && source->fontBlock.size() == FontBlockSize) {
        QByteArray block = source->fontBlock;
        if (obj.fontFamily != source->object.fontFamily)
            putFixedString(block, 32, 64, obj.fontFamily);
        return block;
    }
    QByteArray block(FontBlockSize, '\0');
    putInt(block, 0, 4);
    putInt(block, 4, 10);
    putInt(block, 8, 5);
    putByte(block, 27, 1);
    putByte(block, 31, 2);
    putFixedString(block, 32, 64, obj.fontFamily.isEmpty() ? QStringLiteral("Arial") : obj.fontFamily);
    return block;
}

// Twelve 16-byte slots, each holding a letter byte at 0 and ints for number, from and count at 4,
// 8 and 12.
void readCopies(Reader& reader, EtkObject& obj, EtkSourceRecord& source)
{
    const QByteArrayView block = reader.take(CopyBlockSize);
    source.copyBlock = block.toByteArray();
    for (int i = 0; i < 12; ++i) {
        EtkCopyField& field = obj.copyFields[i];
        field.letter = char(getByte(block, 16 * i));
        field.number = getInt(block, 16 * i + 4);
        field.from = getInt(block, 16 * i + 8);
        field.count = getInt(block, 16 * i + 12);
    }
}

// Rebuilds the copy slots. Slots 1 to 11 that point at a T or B object are renumbered through
// maps.lookup and cleared when the lookup gives 0; slots with other letters are kept only while
// unchanged. It also edits body: data mode 4 falls back to 0 when a slot from 1 to 10 was cleared,
// and mode 6 falls back to 0 when slot 11 holds no letter.
QByteArray writeCopies(const EtkObject& obj, const EtkSourceRecord* source, const NumberMaps& maps, QByteArray& body,
                       qint64 dataModeAt)
{
    const Start start = startFrom(source, source ? source->copyBlock : QByteArray(), CopyBlockSize);
    QByteArray block = start.block;
    bool rowDropped = false;
    const auto clearSlot = [&block](int slot) { block.replace(16 * slot, 16, QByteArray(16, '\0')); };
    // Slot 0 is never written: its stored bytes are carried.
    for (int i = 1; i < 12; ++i) {
        const EtkCopyField& field = obj.copyFields[i];
        if (field.letter == 'T' || field.letter == 'B') {
            const int number = maps.lookup(field.letter, field.number);
            if (number > 0) {
                putByte(block, 16 * i, quint8(field.letter));
                putInt(block, 16 * i + 4, number);
                putInt(block, 16 * i + 8, field.from);
                putInt(block, 16 * i + 12, field.count);
            } else {
                clearSlot(i);
                if (i <= 10)
                    rowDropped = true;
            }
        } else if (!start.was || !(field == start.was->copyFields[i])) {
            // Clears a slot with another letter when it differs from the one read, or when there
            // is no stored block to compare with.
            clearSlot(i);
        }
    }
    // Reads back the mode the caller has just written into body, so callers must write the mode
    // before calling.
    const qint32 mode = getInt(body, dataModeAt);
    if ((mode == 4 && rowDropped) || (mode == 6 && getByte(block, 16 * 11) == 0))
        putInt(body, dataModeAt, 0);
    return block;
}

// Files of version 13 or lower have no such block. From version 14 the 32 bytes are always
// consumed but used only for framed objects, and only when they form a non-empty rectangle inside
// 0..1. For example, left 0.1, top 0.2, right 0.6 and bottom 0.7 give the placement (0.1, 0.2)
// sized 0.5 by 0.5.
void readFrameContent(Reader& reader, EtkObject& obj, int version)
{
    if (version <= 13)
        return;
    const QByteArrayView block = reader.take(32);
    if (obj.frameIndex < 1)
        return;
    const double left = readDouble(block, 0);
    const double top = readDouble(block, 8);
    const double right = readDouble(block, 16);
    const double bottom = readDouble(block, 24);
    if (left >= 0 && top >= 0 && right <= 1 && bottom <= 1 && left < right && top < bottom)
        obj.framePlacement = QRectF(left, top, right - left, bottom - top);
}

// Always appends 32 bytes: left, top, right and bottom as doubles, all zero when the object is not
// written into a frame.
void writeFrameContent(QByteArray& out, const EtkObject& obj, int frameNumber)
{
    const QRectF p = frameNumber > 0 ? obj.framePlacement : QRectF();
    appendDouble(out, frameNumber > 0 ? p.x() : 0.0);
    appendDouble(out, frameNumber > 0 ? p.y() : 0.0);
    appendDouble(out, frameNumber > 0 ? p.x() + p.width() : 0.0);
    appendDouble(out, frameNumber > 0 ? p.y() + p.height() : 0.0);
}

// Line count, length and index of the first longest line of a text.
struct LineFigures
{
    qint32 lines = 1;
    qint32 length = 0;
    qint32 longest = 0;
};

LineFigures lineFigures(const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList parts = normalized.split(QLatin1Char('\n'));
    LineFigures figures;
    figures.lines = qint32(parts.size());
    figures.length = qint32(text.size());
    qsizetype best = -1;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].size() > best) {
            best = parts[i].size();
            figures.longest = qint32(i);
        }
    }
    return figures;
}

void readAssignmentBlock(Reader& reader, EtkObject& obj, EtkSourceRecord& source)
{
    const QByteArrayView block = reader.take(AssignmentBlockSize);
    source.assignmentBlock = block.toByteArray();
    readAssignment(obj, block);
}

} // namespace

// Returns the number mapped for the letter's kind, or 0 when the letter is no known kind or the
// number has no mapping. writeCopies clears a slot on 0.
int NumberMaps::lookup(char letter, int number) const
{
    for (int k = 0; k < KindCount; ++k) {
        if (Kinds[k] == letter)
            return kinds[k].value(number, 0);
    }
    return 0;
}

// Position of the letter in Kinds; an unknown letter fails the parse.
int kindIndex(char letter)
{
    for (int k = 0; k < KindCount; ++k) {
        if (Kinds[k] == letter)
            return k;
    }
    fail(tx("Unbekannter Datensatz in der Etikettendatei."));
}

// The count is checked against etkMaxObjects before reserve, so a corrupt count cannot demand a
// huge allocation. The 8 bytes after it are kept raw. Each 8-byte entry holds a kind letter in its
// first byte and an object number at 4.
QList<EtkView> readDrawingOrder(Reader& reader, EtkDocument& doc)
{
    const quint32 viewCount = reader.uint32();
    require(viewCount <= quint32(etkMaxObjects), tx("Die Zeichenreihenfolge im Etikett ist ungültig."));
    doc.rawOrderExtra = reader.take(8).toByteArray();
    QList<EtkView> views;
    views.reserve(viewCount);
    for (quint32 i = 0; i < viewCount; ++i) {
        const QByteArrayView entry = reader.take(8);
        views.append(EtkView{kindIndex(char(entry[0])), getInt(entry, 4)});
    }
    return views;
}

// The body stores an anchor point plus the extents along and across the object's direction; text
// bodies hold the extents at 32 and 40, others at 24 and 16. The anchor moves with the turn. At
// one quarter turn, anchor (10, 50), along 30 and across 8 give x 10, y 20, width 8 and height 30.
void readGeometry(EtkObject& obj, QByteArrayView body, bool textOffsets)
{
    const double x = readDouble(body, 0);
    const double y = readDouble(body, 8);
    const double along = readDouble(body, textOffsets ? 32 : 24);
    const double across = readDouble(body, textOffsets ? 40 : 16);
    require(along >= 0 && across >= 0, tx("Ein Etikettenobjekt hat eine negative Breite oder Höhe."));
    const quint32 turn = getUInt(body, 48);
    require(turn <= 3, tx("Ungültiger Drehwinkel in der Etikettendatei."));
    obj.storedWidth = along;
    obj.storedHeight = across;
    obj.rotation = obj.layoutRotation = int(turn) * 90;
    switch (turn) {
    case 0: obj.x = x; obj.y = y; obj.width = along; obj.height = across; break;
    case 1: obj.x = x; obj.y = y - along; obj.width = across; obj.height = along; break;
    case 2: obj.x = x - along; obj.y = y - across; obj.width = along; obj.height = across; break;
    default: obj.x = x - across; obj.y = y; obj.width = across; obj.height = along; break;
    }
}

// Inverse of readGeometry: the example above written back at 90 degrees gives anchor (10, 50),
// along 30 and across 8 again. A framed object with saved bounds writes those bounds. When
// rotation and box match the object as read within fuzzyEqual, nothing is rewritten, so the stored
// doubles are not replaced by values recomputed through the conversion.
void writeGeometry(QByteArray& body, const EtkObject& obj, const EtkObject* was, bool textOffsets)
{
    QRectF box(obj.x, obj.y, obj.width, obj.height);
    if (obj.frameIndex > 0 && obj.savedBounds)
        box = *obj.savedBounds;
    require(obj.rotation == 0 || obj.rotation == 90 || obj.rotation == 180 || obj.rotation == 270,
            tx("Ein Objekt hat einen ungültigen Drehwinkel."));
    if (was && obj.rotation == was->rotation && fuzzyEqual(box, QRectF(was->x, was->y, was->width, was->height)))
        return;
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    double ax = x, ay = y, along = w, across = h;
    switch (obj.rotation) {
    case 90: ay = y + h; along = h; across = w; break;
    case 180: ax = x + w; ay = y + h; break;
    case 270: ax = x + w; along = h; across = w; break;
    default: break;
    }
    putDouble(body, 0, ax);
    putDouble(body, 8, ay);
    putDouble(body, textOffsets ? 32 : 24, along);
    putDouble(body, textOffsets ? 40 : 16, across);
    putUInt(body, 48, quint32(obj.rotation / 90));
}

// The stored word is laid out as 0x00BBGGRR, so 0x0000FF reads as pure red. Any value above
// 0xFFFFFF yields the fallback.
QColor readColor(QByteArrayView body, qint64 offset, const QColor& fallback)
{
    const quint32 value = getUInt(body, offset);
    if (value > 0xFFFFFF)
        return fallback;
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void putColor(QByteArray& body, qint64 offset, const QColor& colour)
{
    // Inverse of readColor; alpha is not stored.
    const QColor rgb = colour.toRgb();
    putUInt(body, offset, quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16));
}

// Reads little-endian UTF-16 units from a field of size bytes, stopping at the first zero unit or
// after size / 2 units.
QString readFixedString(QByteArrayView body, qint64 offset, qint64 size)
{
    QString text;
    for (qint64 i = 0; i < size / 2; ++i) {
        const quint16 unit = quint16(getByte(body, offset + 2 * i)) | quint16(getByte(body, offset + 2 * i + 1) << 8);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

// Zeroes the whole field, then writes at most size / 2 - 1 units, so a zero unit always ends the
// text; for a 40-byte field that is 19 units. A high surrogate that would end the text is dropped
// rather than split from its partner.
void putFixedString(QByteArray& body, qint64 offset, qint64 size, const QString& text)
{
    for (qint64 i = 0; i < size; ++i)
        putByte(body, offset + i, 0);
    qint64 units = std::min<qint64>(text.size(), size / 2 - 1);
    if (units > 0 && text.at(units - 1).isHighSurrogate())
        --units;
    for (qint64 i = 0; i < units; ++i) {
        const quint16 unit = text.at(i).unicode();
        putByte(body, offset + 2 * i, quint8(unit & 0xFF));
        putByte(body, offset + 2 * i + 1, quint8(unit >> 8));
    }
}

// A zero flag byte means no frame binding, and the object's frame fields are left unchanged. An
// alignment outside 0 to 4 becomes 0, and an offset that is not positive becomes 0. The offset
// serves as both the frame and the text offset.
void readAssignment(EtkObject& obj, QByteArrayView block)
{
    if (getByte(block, 0) == 0)
        return;
    obj.frameIndex = getInt(block, 4);
    const qint32 alignment = getInt(block, 8);
    obj.frameAlignment = alignment >= 0 && alignment <= 4 ? alignment : 0;
    const double offset = readDouble(block, 24);
    obj.frameOffsetMm = obj.textOffsetMm = offset > 0 ? offset : 0;
}

// An unbound object gets a zeroed block only when the stored one was bound, so the bytes of a
// stored unbound block pass through. For a bound object, the stored block is reused only if the
// object was already framed. The flag, frameNumber and alignment are always set, the offset only
// when it changed.
QByteArray writeAssignment(const EtkObject& obj, const EtkSourceRecord* source, int frameNumber)
{
    const Start start = startFrom(source, source ? source->assignmentBlock : QByteArray(), AssignmentBlockSize);
    QByteArray block = start.block;
    if (obj.frameIndex <= 0 || frameNumber <= 0) {
        if (getByte(block, 0) != 0)
            block.fill('\0');
        return block;
    }
    if (!start.was || start.was->frameIndex == 0)
        block.fill('\0');
    putByte(block, 0, 1);
    putInt(block, 4, frameNumber);
    putInt(block, 8, obj.frameAlignment);
    // A NaN on either side counts as a change.
    const double before = start.was ? start.was->frameOffsetMm : 0.0;
    if (!(obj.frameOffsetMm == before))
        putDouble(block, 24, obj.frameOffsetMm);
    return block;
}

// Reads a text record in file order: label, font block, name, text, data field, copy slots,
// assignment, number mask, the 176-byte body, then the version-dependent tail.
void readText(Reader& reader, EtkObject& obj, EtkSourceRecord& source, EtkDocument& doc)
{
    obj.label = reader.string();
    source.fontBlock = reader.take(FontBlockSize).toByteArray();
    obj.fontFamily = readFontFamily(source.fontBlock);
    obj.name = reader.string();
    obj.text = reader.string();
    obj.databaseField = reader.string();
    readCopies(reader, obj, source);
    readAssignmentBlock(reader, obj, source);
    obj.numberMask = reader.string();

    const QByteArrayView body = reader.take(TextBodySize);
    source.bodyBlock = body.toByteArray();
    readGeometry(obj, body, true);
    obj.alignment = getInt(body, 56);
    obj.underline = getByte(body, 64) != 0;
    obj.strikeout = getByte(body, 65) != 0;
    obj.bold = getByte(body, 66) != 0;
    obj.italic = getByte(body, 67) != 0;
    // With the weight flag set, the explicit weight wins: bold follows a weight above 599,
    // whatever byte 66 holds.
    if (getByte(body, 68) != 0) {
        const qint32 weight = getInt(body, 72);
        obj.textFontWeight = std::clamp(weight, 0, 1000);
        obj.bold = weight > 599;
    }
    obj.textHeightMm = readDouble(body, 16);
    obj.textWidthPercent = readDouble(body, 24);
    obj.textLineSpacingPercent = getInt(body, 88);
    obj.foreground = readColor(body, 160, QColor(Qt::black));
    obj.background = readColor(body, 164, QColor(Qt::white));
    readVariableSettings(obj, body, TextVariables, doc);

    readFrameContent(reader, obj, doc.version);
    // From version 14 the fit mode and offset are always consumed. They are applied only to
    // unframed objects with a mode from 0 to 4; a framed object keeps the offset read from its
    // assignment.
    if (doc.version >= 14) {
        const qint32 fitMode = reader.int32();
        const double offset = readDouble(reader.take(8), 0);
        if (obj.frameIndex < 1 && quint32(fitMode) <= 4) {
            obj.textFitMode = fitMode;
            obj.textOffsetMm = offset > 0 ? offset : 0;
        }
    }
    if (doc.version >= 15) {
        const quint8 heightFit = reader.byte();
        require(heightFit <= 1, tx("Ungültige Texthöhenanpassung in der Etikettendatei."));
        obj.textHeightFit = heightFit != 0;
    }
}

void writeText(QByteArray& out, const EtkObject& obj, const EtkSourceRecord* source, const NumberMaps& maps,
               int frameNumber)
{
    const Start start = startFrom(source, source ? source->bodyBlock : QByteArray(), TextBodySize);
    QByteArray body = start.block;
    const EtkObject* was = start.was;
    writeGeometry(body, obj, was, true);

    // A new text with no positive height, NaN included, gets 3.0. Text from a source keeps
    // whatever height it has.
    const double height = !source && !(obj.textHeightMm > 0) ? 3.0 : obj.textHeightMm;
    putDouble(body, 16, height);
    putDouble(body, 24, obj.textWidthPercent);
    putInt(body, 56, obj.alignment);
    putByte(body, 64, obj.underline ? 1 : 0);
    putByte(body, 65, obj.strikeout ? 1 : 0);
    // Byte 66 is rewritten only on change, because after reading, bold may come from the weight
    // rather than from that byte.
    if (changed(was, &EtkObject::bold, obj))
        putByte(body, 66, obj.bold ? 1 : 0);
    putByte(body, 67, obj.italic ? 1 : 0);
    if (changed(was, &EtkObject::textFontWeight, obj)) {
        putByte(body, 68, obj.textFontWeight > 0 ? 1 : 0);
        putInt(body, 72, obj.textFontWeight);
    }
    // Line count, length and longest-line index at 84, 92 and 96 are recomputed only when the text
    // changed.
    if (changed(was, &EtkObject::text, obj)) {
        const LineFigures figures = lineFigures(obj.text);
        putInt(body, 84, figures.lines);
        putInt(body, 92, figures.length);
        putInt(body, 96, figures.longest);
    }
    putInt(body, 88, obj.textLineSpacingPercent);
    // Must come before writeCopies, which reads the mode back from body and may reset it to 0.
    putInt(body, TextVariables.dataMode, obj.dataMode);
    if (changed(was, &EtkObject::foreground, obj))
        putColor(body, 160, obj.foreground);
    if (changed(was, &EtkObject::background, obj))
        putColor(body, 164, obj.background);
    writeVariableSettings(body, obj, was, TextVariables);
    const QByteArray copies = writeCopies(obj, source, maps, body, TextVariables.dataMode);

    appendString(out, obj.label);
    out.append(writeFont(obj, source));
    appendString(out, obj.name);
    appendString(out, obj.text);
    appendString(out, obj.databaseField);
    out.append(copies);
    out.append(writeAssignment(obj, source, frameNumber));
    appendString(out, obj.numberMask);
    out.append(body);
    writeFrameContent(out, obj, frameNumber);
    // A framed text always writes fit mode -1 and offset 0. The reader ignores them, since it
    // takes fit settings only for unframed objects and modes 0 to 4.
    if (frameNumber > 0) {
        appendInt(out, -1);
        appendDouble(out, 0.0);
    } else {
        appendInt(out, obj.textFitMode);
        appendDouble(out, obj.textFitMode < 0 ? 0.0 : obj.textOffsetMm);
    }
    appendByte(out, obj.textHeightFit ? 1 : 0);
}

// A barcode record's order differs from a text record's: the name precedes the font block. A kept
// text before the content and a kept word after the assignment are held in source only and written
// back unchanged.
void readBarcode(Reader& reader, EtkObject& obj, EtkSourceRecord& source, EtkDocument& doc)
{
    obj.label = reader.string();
    obj.name = reader.string();
    source.fontBlock = reader.take(FontBlockSize).toByteArray();
    obj.fontFamily = readFontFamily(source.fontBlock);
    source.keptText = reader.string();
    obj.text = reader.string();
    obj.databaseField = reader.string();
    readCopies(reader, obj, source);
    readAssignmentBlock(reader, obj, source);
    source.keptWord = reader.uint32();

    const QByteArrayView body = reader.take(BarcodeBodySize);
    source.bodyBlock = body.toByteArray();
    readGeometry(obj, body, false);
    obj.barcodeTextHeightMm = readDouble(body, 64);
    obj.barcodeTextAlign = getInt(body, 80);
    obj.barcodeRenderingMode = getInt(body, 84);
    obj.bold = getByte(body, 96) != 0;
    obj.italic = getByte(body, 97) != 0;
    obj.barcodeCheckDigit = getByte(body, 108) != 0;
    obj.barcodeDisplay = getInt(body, 120);
    readVariableSettings(obj, body, BarcodeVariables, doc);
    obj.foreground = readColor(body, 184, QColor(Qt::black));
    obj.background = readColor(body, 188, QColor(Qt::white));
    obj.barcodeType = getInt(body, 192);
    // Files of version 17 or later accept types 1 to 43, older ones 1 to 32. The plain-text
    // display must be 0 to 2.
    const int highestType = doc.version >= 17 ? 43 : 32;
    require(obj.barcodeType > 0 && obj.barcodeType <= highestType && quint32(obj.barcodeDisplay) <= 2,
            tx("Ungültige Barcode-Kennung oder Klarschriftposition."));

    // Width mode must be 0 to 2 and spacing 0 to 500; the unsigned casts reject negatives.
    if (doc.version >= 12) {
        obj.barcodeTextWidthMode = reader.int32();
        obj.barcodeTextSpacing = reader.int32();
        require(quint32(obj.barcodeTextWidthMode) <= 2 && quint32(obj.barcodeTextSpacing) <= 500,
                tx("Ungültige Klarschriftbreite in der Etikettendatei."));
    }
    readFrameContent(reader, obj, doc.version);
}

void writeBarcode(QByteArray& out, const EtkObject& obj, const EtkSourceRecord* source, const NumberMaps& maps,
                  int frameNumber)
{
    const Start start = startFrom(source, source ? source->bodyBlock : QByteArray(), BarcodeBodySize);
    QByteArray body = start.block;
    const EtkObject* was = start.was;
    writeGeometry(body, obj, was, false);

    putDouble(body, 64, obj.barcodeTextHeightMm);
    putInt(body, 80, obj.barcodeTextAlign);
    putInt(body, 84, obj.barcodeRenderingMode);
    putByte(body, 96, obj.bold ? 1 : 0);
    putByte(body, 97, obj.italic ? 1 : 0);
    // The text length in UTF-16 units is rewritten on every save.
    putInt(body, 104, qint32(obj.text.size()));
    putByte(body, 108, obj.barcodeCheckDigit ? 1 : 0);
    // Only a barcode with no source gets these starting values at 112 and 116; a stored body keeps
    // its own.
    if (!source) {
        putInt(body, 112, 3);
        putInt(body, 116, 1);
    }
    putInt(body, 120, obj.barcodeDisplay);
    putInt(body, BarcodeVariables.dataMode, obj.dataMode);
    if (changed(was, &EtkObject::foreground, obj))
        putColor(body, 184, obj.foreground);
    if (changed(was, &EtkObject::background, obj))
        putColor(body, 188, obj.background);
    putInt(body, 192, obj.barcodeType);
    writeVariableSettings(body, obj, was, BarcodeVariables);
    const QByteArray copies = writeCopies(obj, source, maps, body, BarcodeVariables.dataMode);

    appendString(out, obj.label);
    appendString(out, obj.name);
    out.append(writeFont(obj, source));
    // A new barcode writes an empty kept text, and further down a zero kept word.
    appendString(out, source ? source->keptText : QString());
    appendString(out, obj.text);
    appendString(out, obj.databaseField);
    out.append(copies);
    out.append(writeAssignment(obj, source, frameNumber));
    appendUInt(out, source ? source->keptWord : 0);
    out.append(body);
    appendInt(out, obj.barcodeTextWidthMode);
    appendInt(out, obj.barcodeTextSpacing);
    writeFrameContent(out, obj, frameNumber);
}

// A shape record is only its 176-byte body. Other kinds read through here are never print-visible
// and carry no assignment block.
void readShape(Reader& reader, EtkObject& obj, EtkSourceRecord& source)
{
    const QByteArrayView body = reader.take(ShapeBodySize);
    source.bodyBlock = body.toByteArray();
    readGeometry(obj, body, false);
    obj.shapeType = getInt(body, 60);
    const double stroke = readDouble(body, 64);
    obj.strokeMm = stroke > 0 ? stroke : 0;
    // Shape type 1 is always filled and uses its foreground as its background.
    obj.filled = getByte(body, 72) != 0 || obj.shapeType == 1;
    obj.foreground = readColor(body, 80, QColor(Qt::black));
    obj.background = obj.shapeType == 1 ? obj.foreground : readColor(body, 76, QColor(Qt::white));
    obj.shapeFillPattern = getInt(body, 84);
    obj.repeatOnSheet = getInt(body, 88) != 0;
    const bool isShape = obj.kind == ObjectKind::Shape;
    // A formatting frame is never printed.
    obj.printVisible = isShape && getInt(body, 92) == 0;
    // The label is a 40-byte fixed field, so putFixedString writes back at most 19 units.
    obj.label = readFixedString(body, 104, 40);
    if (isShape) {
        // Bytes 144 to 175 of the body are the assignment block, read only for shapes.
        source.assignmentBlock = body.sliced(144, AssignmentBlockSize).toByteArray();
        readAssignment(obj, source.assignmentBlock);
    }
}

// Mirrors readShape. Type, stroke and fill pattern are always written; the other fields only when
// they changed.
void writeShape(QByteArray& out, const EtkObject& obj, const EtkSourceRecord* source, int frameNumber)
{
    const Start start = startFrom(source, source ? source->bodyBlock : QByteArray(), ShapeBodySize);
    QByteArray body = start.block;
    const EtkObject* was = start.was;
    const bool isShape = obj.kind == ObjectKind::Shape;
    writeGeometry(body, obj, was, false);
    putInt(body, 60, obj.shapeType);
    putDouble(body, 64, obj.strokeMm);
    putInt(body, 84, obj.shapeFillPattern);
    if (changed(was, &EtkObject::filled, obj))
        putByte(body, 72, obj.filled ? 1 : 0);
    if (changed(was, &EtkObject::background, obj))
        putColor(body, 76, obj.background);
    if (changed(was, &EtkObject::foreground, obj))
        putColor(body, 80, obj.foreground);
    if (changed(was, &EtkObject::repeatOnSheet, obj))
        putInt(body, 88, obj.repeatOnSheet ? 255 : 0);
    if (isShape && changed(was, &EtkObject::printVisible, obj))
        putInt(body, 92, obj.printVisible ? 0 : 1);
    if (changed(was, &EtkObject::label, obj))
        putFixedString(body, 104, 40, obj.label);
    if (isShape) {
        // The shape's assignment block lives inside its body.
        EtkSourceRecord assignmentSource;
        // Pairing the object as read with the body's current bytes at 144 lets writeAssignment
        // apply the same keep-or-clear rules as for a separate block. With no usable stored body
        // it gets null and starts from zeros.
        const EtkSourceRecord* assignmentFrom = nullptr;
        if (was) {
            assignmentSource.object = *was;
            // The label write above ends at byte 143, so this slice still holds the stored
            // assignment bytes.
            assignmentSource.assignmentBlock = body.sliced(144, AssignmentBlockSize);
            assignmentFrom = &assignmentSource;
        }
        body.replace(144, AssignmentBlockSize, writeAssignment(obj, assignmentFrom, frameNumber));
    }
    out.append(body);
}

} // namespace marvolect::etkfile

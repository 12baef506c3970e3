#pragma once
// Label files of the predecessor program (versions 6, 10 and 11). Nothing
// here builds model objects: every old structure is turned into the bytes of
// its current counterpart, which the current readers then read, so an
// imported label is the same document as one of the current family. Internal
// to the document subsystem; everything throws ParseError.

#include "document/EtkDocument.h"
#include "document/EtkFilePrimitives.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

namespace marvolect::etkfile {

inline constexpr qint64 LegacyHeaderSize = 44;
// The largest header word (and string length) an old record may hold.
inline constexpr quint32 LegacyMaxWord = 0x100000;

using LegacyWords = std::array<quint32, 10>;

// Windows-1252 (one byte per character) or, with `unicode`, UTF-16LE; a
// final odd byte becomes the character of its code.
QString legacyDecode(QByteArrayView bytes, bool unicode);
// As legacyDecode, cut at the first zero character.
QString legacyFixedString(QByteArrayView bytes, bool unicode);
// A string whose length stands in a header word: count UTF-16 units when
// both flags hold, otherwise count bytes.
QString legacyString(Reader& reader, qint64 count, bool unicode, bool unitCounts);
void legacyRequire(bool condition);

// Takes the 44-byte header and checks its words; returns the kind letter.
char readLegacyRecordHeader(Reader& reader, LegacyWords& words);
// Whether a record could end `offset` bytes after the reader's position:
// the end of the file or a plausible old object header. Never advances.
bool legacyBoundary(const Reader& reader, qint64 offset);
// Whether the length words of a record count UTF-16 units (true) or bytes.
bool legacyUnicodeCharacterLengths(const Reader& reader, qint64 count, qint64 offset);

// Converts the old format block into a current one and reads it.
void readLegacyFormat(Reader& reader, EtkDocument& doc);
void appendLegacyDecimal(QByteArray& block, QByteArrayView old, qint64 offset, double lowerDefault,
                         double upperDefault);

// The object records; each reads from right after the header.
void readLegacyText(Reader& reader, const LegacyWords& words, bool unicode, EtkObject& obj, EtkSourceRecord& source,
                    EtkDocument& doc);
void readLegacyBarcode(Reader& reader, const LegacyWords& words, bool unicode, EtkObject& obj,
                       EtkSourceRecord& source, EtkDocument& doc);
void readLegacyGraphic(Reader& reader, const LegacyWords& words, EtkObject& obj, EtkSourceRecord& source,
                       EtkDocument& doc);
// Shapes and formatting frames; obj.kind must be set.
void readLegacyShape(Reader& reader, bool unicode, EtkObject& obj, EtkSourceRecord& source);

namespace legacyObject {

// The current font, copy and assignment blocks of a text or barcode.
struct DrawingFields
{
    QByteArray font;
    QByteArray copies;
    QByteArray assignment;
};

QByteArray readFont(Reader& reader, bool unicode);
void readCopies(Reader& reader, QByteArray& block, qint64 count);
DrawingFields packedDrawing(Reader& reader, qint64 size, qint64 fontOffset, qint64 copyOffset,
                            qint64 assignmentOffset);
QByteArray legacyAssignment(QByteArrayView bytes);

} // namespace legacyObject

// The rest of a predecessor file after its 12-byte header; `doc` carries the
// resolution and version already read.
EtkDocument parseLegacy(Reader& reader, EtkDocument doc);

} // namespace marvolect::etkfile

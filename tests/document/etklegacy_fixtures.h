#pragma once
// A byte builder for label files of the predecessor program (versions 6, 10
// and 11), written from the old file layout: the old format block, the
// 44-byte record headers with their length words, and the old record bodies
// with every field at its old offset.

#include "etkfile_fixtures.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace legacyfix {

using etkfix::Bytes;
using etkfix::putF64;
using etkfix::putI32;
using etkfix::putU32;

// One character per byte in version 6 (Latin-1, and the euro sign at 0x80),
// UTF-16LE from version 10 on.
inline QByteArray encode(const QString& s, int version)
{
    QByteArray out;
    for (QChar c : s) {
        if (version == 6) {
            Q_ASSERT(c.unicode() <= 0xFF || c.unicode() == 0x20AC);
            out.append(c.unicode() == 0x20AC ? char(0x80) : char(c.unicode()));
        } else {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
    }
    return out;
}

// The length word of a string: bytes in version 6; UTF-16 units, or bytes
// when the record counts bytes, from version 10 on.
inline quint32 lengthWord(const QString& s, int version, bool byteCounts)
{
    if (version == 6 || !byteCounts)
        return quint32(s.size());
    return quint32(2 * s.size());
}

inline QByteArray header(char letter, const std::array<quint32, 10>& words)
{
    QByteArray h(44, '\0');
    h[0] = letter;
    for (int i = 0; i < 10; ++i)
        putU32(h, 4 + 4 * i, words[i]);
    return h;
}

inline void putTriple(QByteArray& b, qsizetype at, double value, double lower, double upper)
{
    putF64(b, at, value);
    putF64(b, at + 8, lower);
    putF64(b, at + 16, upper);
}

// Text into a fixed field (one byte per character in version 6).
inline void putText(QByteArray& b, qsizetype at, const QString& s, int version)
{
    const QByteArray e = encode(s, version);
    b.replace(at, e.size(), e);
}

// The old format block: 936 bytes (version 6) or 1536 bytes.
struct Format
{
    double labelWidth = 80, labelHeight = 50, cornerRadius = 2;
    qint32 columns = 2, rows = 3;
    double columnsMin = 1, columnsMax = 10, rowsMin = 1, rowsMax = 10;
    double kept = 0, spacingX = 3, spacingY = 4, pageWidth = 210, pageHeight = 297;
    double topEdge = 10, marginBottom = 6, leftEdge = 12, marginRight = 7;
    // Bounds of the first triple, to show which stay.
    double widthLower = 10, widthUpper = 500;
    qint32 paperId = 9;
    quint8 autoPageSize = 1;
    qint32 turns = 0;
    QString name = QStringLiteral("A4 Etiketten"), notes = QStringLiteral("Notiz"),
            printer = QStringLiteral("Drucker 1"), detail1 = QStringLiteral("Schacht"),
            detail2 = QStringLiteral("Papier");

    QByteArray bytes(int version) const
    {
        const bool wide = version != 6;
        QByteArray b(wide ? 1536 : 936, '\0');
        putTriple(b, 0, labelWidth, widthLower, widthUpper);
        putTriple(b, 24, labelHeight, 0, 9999);
        putTriple(b, 48, cornerRadius, 0, 999);
        // Grid fields: count, then the bounds as doubles at +4 / +12
        // (version 6) or +8 / +16.
        const qsizetype rowsAt = wide ? 96 : 92;
        const qsizetype bound = wide ? 8 : 4;
        putI32(b, 72, columns);
        putF64(b, 72 + bound, columnsMin);
        putF64(b, 72 + bound + 8, columnsMax);
        putI32(b, rowsAt, rows);
        putF64(b, rowsAt + bound, rowsMin);
        putF64(b, rowsAt + bound + 8, rowsMax);
        const qsizetype t = wide ? 120 : 112;
        const double values[9] = {kept,     spacingX,     spacingY, pageWidth,  pageHeight,
                                  topEdge, marginBottom, leftEdge, marginRight};
        for (int i = 0; i < 9; ++i)
            putTriple(b, t + 24 * i, values[i], 0, 9999);
        putI32(b, wide ? 336 : 328, paperId);
        b[wide ? 340 : 332] = char(autoPageSize);
        putI32(b, wide ? 344 : 336, turns);
        putText(b, wide ? 348 : 340, name, version);
        putText(b, wide ? 408 : 370, notes, version);
        putText(b, wide ? 1048 : 690, printer, version);
        putText(b, wide ? 1208 : 770, detail1, version);
        putText(b, wide ? 1368 : 850, detail2, version);
        return b;
    }
};

// The old database record: six strings whose lengths stand in words 0, 1,
// 3, 6, 7 and 8; word 4 the print mode, word 5 automatic print.
struct Database
{
    QString source, table, quantity, linked, first, count;
    quint32 mode = 0, automatic = 0, word2 = 0;
    bool byteCounts = false;

    QByteArray bytes(int version) const
    {
        const auto w = [&](const QString& s) { return lengthWord(s, version, byteCounts); };
        Bytes out;
        out.raw(header('D', {w(source), w(table), word2, w(quantity), mode, automatic, w(linked), w(first), w(count), 0}));
        for (const QString* s : {&source, &table, &quantity, &linked, &first, &count})
            out.raw(encode(*s, version));
        return out.data;
    }
};

// Old font block: 32 attribute bytes (weight at 20, italic at 24), then the
// face name: 32 bytes of one-byte characters (version 6) or 32 UTF-16 units.
inline QByteArray oldFont(const QString& face, int version, qint32 weight = 400, bool italic = false)
{
    QByteArray b(version == 6 ? 64 : 96, '\0');
    putI32(b, 0, -13);
    putI32(b, 20, weight);
    b[24] = italic ? 1 : 0;
    b[31] = 0x22;
    putText(b, 32, face, version);
    return b;
}

// Old copy entry: letter, 3 bytes, number, first character, count.
inline QByteArray copyEntry(char letter, quint32 number, qint32 first, qint32 count)
{
    QByteArray e(16, '\0');
    e[0] = letter;
    putU32(e, 4, number);
    putI32(e, 8, first);
    putI32(e, 12, count);
    return e;
}

// Old assignment (28 bytes): flag, frame, alignment, two unaligned doubles.
inline QByteArray oldAssignment(quint8 flag, qint32 frame, qint32 alignment, double first, double second)
{
    QByteArray b(28, '\0');
    b[0] = char(flag);
    putI32(b, 4, frame);
    putI32(b, 8, alignment);
    putF64(b, 12, first);
    putF64(b, 20, second);
    return b;
}

struct Text
{
    QString name, text = QStringLiteral("Hallo"), label, field, mask;
    QString face = QStringLiteral("Arial");
    qint32 weight = 400;
    bool packed = false, byteCounts = false;
    // Packed layout with word 7 = 0: twelve mask units follow anyway.
    bool storedDefaultMask = false;
    quint32 copyCount = 0;
    QList<QByteArray> copies; // entries 0.. (copyCount + 9 in the separate layout, 11 packed)
    quint32 skip = 0;
    QByteArray assignment = QByteArray(28, '\0'); // packed layout only
    QByteArray body = defaultBody();

    // Old text body (172 bytes).
    static QByteArray defaultBody(double x = 10, double y = 20, double along = 30, double across = 5)
    {
        QByteArray b(172, '\0');
        putI32(b, 0, 0x11);   // carried to 60
        b[4] = 1;             // underline
        putF64(b, 20, along);
        putF64(b, 28, across);
        putF64(b, 36, 3.5);   // character height
        putF64(b, 44, 90);    // width percent
        putI32(b, 56, 1);     // lines
        putI32(b, 60, 120);   // line spacing
        putF64(b, 72, x);
        putF64(b, 80, y);
        putI32(b, 96, 2);     // alignment
        putU32(b, 160, 0x0000FF); // foreground red
        putU32(b, 164, 0xFFFFFF);
        return b;
    }

    QByteArray bytes(int version) const
    {
        const auto w = [&](const QString& s) { return lengthWord(s, version, byteCounts); };
        const quint32 fontWord = packed ? 0 : (version == 6 ? 64 : 96);
        Bytes out;
        out.raw(header('T', {w(name), w(text), fontWord, w(label), w(field), copyCount, skip, w(mask), 0, 0}));
        if (packed) {
            QByteArray block(336, '\0');
            block.replace(4, 96, oldFont(face, version, weight));
            for (int i = 0; i < copies.size() && i < 11; ++i)
                block.replace(128 + 16 * i, 16, copies[i]);
            block.replace(304, 28, assignment);
            out.u32(336).raw(block).u32(172).raw(body);
            for (const QString* s : {&name, &text, &label, &field})
                out.raw(encode(*s, version));
            if (!mask.isEmpty())
                out.raw(encode(mask, version));
            else if (storedDefaultMask)
                out.raw(encode(QStringLiteral("€ ###,##0.00"), version));
            return out.data;
        }
        out.raw(encode(name, version)).raw(encode(text, version)).raw(oldFont(face, version, weight));
        out.raw(encode(label, version)).raw(encode(field, version));
        if (copyCount > 0) {
            for (quint32 i = 0; i < copyCount + 9; ++i)
                out.raw(i < quint32(copies.size()) ? copies[i] : QByteArray(16, '\0'));
        }
        out.data.append(QByteArray(skip, char(0x5A)));
        out.raw(encode(mask, version)).raw(body);
        return out.data;
    }
};

struct Barcode
{
    QString name, text = QStringLiteral("4006381333931"), label, kept, field;
    // Separate layout: word 3 the carried text, word 4 the label; packed:
    // word 3 the label, word 4 the carried text.
    qint32 weight = 700;
    bool italic = false;
    bool packed = false, byteCounts = false;
    quint32 copyCount = 0;
    QList<QByteArray> copies;
    quint32 skip = 0;
    QByteArray assignment = QByteArray(28, '\0');
    QByteArray body = defaultBody(3);

    // Old barcode body (164 bytes).
    static QByteArray defaultBody(quint32 type)
    {
        QByteArray b(164, '\0');
        putI32(b, 0, 0x22);  // carried to 60
        putF64(b, 4, 2.5);   // plain-text height
        putF64(b, 12, 1.25); // carried to 72
        putI32(b, 20, 1);    // plain-text alignment
        putI32(b, 24, 7);    // rendering mode: not zero
        putF64(b, 28, 15);   // across
        putF64(b, 36, 40);   // along
        putI32(b, 48, 13);   // text length
        putF64(b, 52, 10);   // X
        putF64(b, 60, 30);   // Y
        b[68] = 1;           // check digit
        putU32(b, 80, 2);    // plain text below
        putU32(b, 152, 0xFF0000); // foreground blue (current 184)
        putU32(b, 156, 0xFFFFFF); // background (current 188)
        putU32(b, 160, type);
        return b;
    }

    QByteArray bytes(int version) const
    {
        const auto w = [&](const QString& s) { return lengthWord(s, version, byteCounts); };
        const quint32 fontWord = packed ? 0 : (version == 6 ? 64 : 96);
        // Word 3 and word 4 strings in file order.
        const QString& third = packed ? label : kept;
        const QString& fourth = packed ? kept : label;
        Bytes out;
        out.raw(header('B', {w(name), w(text), fontWord, w(third), w(fourth), w(field), copyCount, skip, 0, 0}));
        if (packed) {
            QByteArray block(340, '\0');
            block.replace(8, 96, oldFont(QStringLiteral("Arial"), version, weight, italic));
            for (int i = 0; i < copies.size() && i < 11; ++i)
                block.replace(132 + 16 * i, 16, copies[i]);
            block.replace(312, 28, assignment);
            out.u32(340).raw(block).u32(164).raw(body);
            for (const QString* s : {&name, &text, &third, &fourth, &field})
                out.raw(encode(*s, version));
            return out.data;
        }
        out.raw(encode(name, version)).raw(encode(text, version));
        out.raw(oldFont(QStringLiteral("Arial"), version, weight, italic));
        out.raw(encode(third, version)).raw(encode(fourth, version)).raw(encode(field, version));
        if (copyCount > 0) {
            for (quint32 i = 0; i < copyCount + 9; ++i)
                out.raw(i < quint32(copies.size()) ? copies[i] : QByteArray(16, '\0'));
        }
        out.data.append(QByteArray(skip, char(0x5A)));
        out.raw(body);
        return out.data;
    }
};

// --- embedded images --------------------------------------------------------

// A 24-bit BMP of 2 x 2 pixels (red, green / blue, white from the top),
// optionally with a 256-colour palette it does not need.
inline QByteArray bmp24(bool palette)
{
    const qsizetype paletteBytes = palette ? 1024 : 0;
    const qsizetype pixelOffset = 54 + paletteBytes;
    QByteArray b(pixelOffset + 16, '\0');
    b[0] = 'B';
    b[1] = 'M';
    putU32(b, 2, quint32(b.size()));
    putU32(b, 10, quint32(pixelOffset));
    putU32(b, 14, 40);
    putI32(b, 18, 2);
    putI32(b, 22, 2);
    b[26] = 1;  // planes
    b[28] = 24; // bit count
    putU32(b, 34, 16);
    putU32(b, 46, palette ? 256 : 0);
    putU32(b, 50, palette ? 256 : 0);
    for (qsizetype i = 0; i < paletteBytes; ++i)
        b[54 + i] = char(0x7F);
    // Rows bottom-up, BGR, padded to 8 bytes: blue, white / red, green.
    const unsigned char rows[16] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        b[pixelOffset + i] = char(rows[i]);
    return b;
}

// A placeable WMF: 22-byte placeable header, 18-byte header, a rectangle
// and the end record; `sizeWord` overrides the size in 16-bit words.
inline QByteArray placeableWmf(qint64 sizeWord = -1)
{
    etkfix::Bytes b;
    b.u32(0x9AC6CDD7).zeros(2);
    // Bounding box left, top, right, bottom as int16; 1440 units per inch.
    for (qint16 v : {qint16(0), qint16(0), qint16(1440), qint16(720), qint16(1440)})
        b.u8(quint8(v & 0xFF)).u8(quint8((v >> 8) & 0xFF));
    b.zeros(4).zeros(2);
    // Header: type 1, 9 words, version 0x300, size in words, 0 objects,
    // largest record 7 words, no parameters.
    const quint32 words = 9 + 7 + 3;
    b.u8(1).u8(0).u8(9).u8(0).u8(0).u8(3).u32(sizeWord >= 0 ? quint32(sizeWord) : words);
    b.u8(0).u8(0).u32(7).u8(0).u8(0);
    // META_RECTANGLE: bottom, right, top, left.
    b.u32(7).u8(0x1B).u8(0x04);
    for (qint16 v : {qint16(700), qint16(1400), qint16(10), qint16(10)})
        b.u8(quint8(v & 0xFF)).u8(quint8((v >> 8) & 0xFF));
    b.u32(3).u8(0).u8(0);
    return b.data;
}

// An EMF: an 88-byte header record and the end record.
inline QByteArray emf()
{
    etkfix::Bytes b;
    b.u32(1).u32(88);
    b.i32(0).i32(0).i32(99).i32(49);       // bounds
    b.i32(0).i32(0).i32(2000).i32(1000);   // frame, 0.01 mm
    b.u32(0x464D4520).u32(0x10000).u32(108).u32(2);
    b.u8(0).u8(0).u8(0).u8(0);             // handles, reserved
    b.u32(0).u32(0).u32(0);                // description, palette
    b.i32(1000).i32(500).i32(254).i32(127); // device pixels and millimetres
    b.u32(14).u32(20).u32(0).u32(16).u32(20);
    return b.data;
}

// Old graphic body (100 bytes).
inline QByteArray oldGraphicBody(double x, double y, double across, double along, bool metafile,
                                 double pixelsHigh = 2, double pixelsWide = 2)
{
    QByteArray b(100, '\0');
    putI32(b, 0, 0x33);
    putF64(b, 8, pixelsHigh);
    putF64(b, 16, pixelsWide);
    putF64(b, 24, across);
    putF64(b, 32, along);
    putI32(b, 40, metafile ? 1 : 0);
    putF64(b, 48, x);
    putF64(b, 56, y);
    putU32(b, 96, 0x00FF00); // foreground green (current 92)
    return b;
}

struct Graphic
{
    // Short layout unless `lead` is set (version 11 only): 36 carries the
    // name and the text.
    qint64 lead = -1;
    QString name, text;
    QByteArray assignment = QByteArray(28, '\0');
    QByteArray body = oldGraphicBody(50, 5, 20, 30, false);
    QByteArray image = bmp24(false);
    qint64 storedLength = -1; // long layout: -1 = the image's size

    QByteArray bytes(int version) const
    {
        Bytes out;
        const bool named = lead == 36;
        out.raw(header('G', {named ? quint32(name.size()) : 0u, named ? quint32(text.size()) : 0u, 3, 0, 0, 0, 0,
                             0, 0, 0}));
        if (lead < 0) {
            out.zeros(3).raw(body).raw(image);
            return out.data;
        }
        out.u32(quint32(lead)).zeros(named ? 8 : 4).raw(assignment);
        if (named)
            out.u32(100);
        out.raw(body);
        if (named)
            out.raw(encode(name, version)).raw(encode(text, version));
        out.u32(quint32(storedLength >= 0 ? storedLength : image.size())).raw(image);
        return out.data;
    }
};

// Old shape body (88 bytes); frames use the same body.
inline QByteArray oldShapeBody(double x, double y, double across, double along, qint32 type)
{
    QByteArray b(88, '\0');
    putI32(b, 0, 0x44);
    putI32(b, 4, type);
    putF64(b, 8, 0.4);       // stroke
    b[16] = 1;               // filled
    putU32(b, 20, 0x00FFFF); // background yellow
    putU32(b, 24, 0xFF0000); // foreground blue
    putI32(b, 28, 3);        // fill pattern
    putF64(b, 32, across);
    putF64(b, 40, along);
    putF64(b, 56, x);
    putF64(b, 64, y);
    return b;
}

struct Shape
{
    char letter = 'O';
    QByteArray body = oldShapeBody(5, 40, 10, 80, 0);
    QString name;
    QByteArray assignment; // versions 10 and 11: 28 bytes, or none

    QByteArray bytes(int version) const
    {
        const bool wide = version != 6 || letter == 'F';
        QByteArray field(wide ? 40 : 20, '\0');
        putText(field, 0, name, wide ? 10 : 6); // encoded as UTF-16 or one byte each
        Bytes out;
        out.raw(header(letter, {})).raw(body).raw(field).raw(assignment);
        return out.data;
    }
};

struct Label
{
    qint32 resolution = 300;
    quint32 version = 10;
    Format format;
    QList<QPair<char, qint32>> order;
    qint32 extraFirst = 0, extraSecond = 7;
    quint32 groups = 0;
    Database database;
    QList<QByteArray> records; // after the database record

    QByteArray bytes() const
    {
        Bytes out;
        out.raw("ZARN").i32(resolution).u32(version).raw(format.bytes(int(version)));
        out.u32(quint32(order.size())).i32(extraFirst).i32(extraSecond);
        for (const auto& [letter, number] : order)
            out.u8(quint8(letter)).zeros(3).i32(number);
        out.u32(groups).raw(database.bytes(int(version)));
        for (const QByteArray& r : records)
            out.raw(r);
        return out.data;
    }
};

// A label with one record of each kind, for the version given.
inline Label everyKind(int version)
{
    Label l;
    l.version = quint32(version);
    l.database.source = QStringLiteral("KUNDEN");
    l.database.table = QStringLiteral("ADRESSEN");
    l.database.quantity = QStringLiteral("MENGE");
    l.database.mode = 2;
    l.database.automatic = 1;
    Text t;
    t.name = QStringLiteral("Preis");
    t.text = version == 6 ? QStringLiteral("Größe €") : QStringLiteral("Größe € Ω");
    t.label = QStringLiteral("Preisfeld");
    Text copying;
    copying.text = QStringLiteral("Kopie");
    copying.copyCount = 1;
    copying.copies = {copyEntry('T', 1, 1, 3)};
    copying.body = Text::defaultBody(10, 40, 30, 5);
    putI32(copying.body, 124, 4); // data mode 4: copy rows
    Barcode b;
    b.label = QStringLiteral("EAN");
    b.kept = QStringLiteral("alt");
    Graphic g;
    if (version == 11)
        g.image = bmp24(true);
    Shape o;
    o.name = QStringLiteral("Rahmen");
    Shape f;
    f.letter = 'F';
    f.body = oldShapeBody(0, 0, 50, 80, 0);
    l.order = {{'T', 1}, {'T', 2}, {'B', 1}, {'G', 1}, {'O', 1}, {'F', 1}};
    l.records = {t.bytes(version), copying.bytes(version), b.bytes(version), g.bytes(version), o.bytes(version),
                 f.bytes(version)};
    return l;
}

} // namespace legacyfix

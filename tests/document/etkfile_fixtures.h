/*
 * Builds little-endian byte images of .etk labels and .frm templates for codec tests. The free
 * put/get helpers read and write fields at fixed offsets inside arrays that are already sized,
 * while Bytes appends fields in file order. Each record struct keeps default field values and
 * assembles its header and blocks in bytes(), and some of these add fields only from a given
 * version on. Label joins the magic, resolution, version, format block, order table and records.
 * allRecordsLabel and templateBytes are built from these, and decoded, encoded and decodeError
 * hand the bytes to the marvolect codec.
 */
#pragma once
// A small byte builder for .etk label files and .frm templates, written from
// the file layout: every record is assembled from its blocks, and tests poke
// single fields at their offsets.

#include "document/EtkFile.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

namespace etkfix {

inline void putI32(QByteArray& b, qsizetype at, qint32 v)
{
    // None of the put helpers grow the array, so the caller must already have at least at plus the
    // field width bytes, as the zero-filled blocks below do.
    qToLittleEndian<qint32>(v, b.data() + at);
}

inline void putU32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

inline void putF64(QByteArray& b, qsizetype at, double v)
{
    quint64 bits;
    // The double's IEEE bits are copied into an integer so they can be stored little-endian
    // without reading the double through another pointer type.
    std::memcpy(&bits, &v, 8);
    qToLittleEndian<quint64>(bits, b.data() + at);
}

inline qint32 getI32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

inline double getF64(const QByteArray& b, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

inline void putRgb(QByteArray& b, qsizetype at, int r, int g, int bl)
{
    // Red goes in the low byte, then green, then blue, and the top byte stays zero; (255, 255,
    // 255) is stored as 0x00FFFFFF.
    putU32(b, at, quint32(r) | (quint32(g) << 8) | (quint32(bl) << 16));
}

inline void putFixed(QByteArray& b, qsizetype at, const QString& text)
{
    // Writes UTF-16LE units with no length or terminator, so the block needs 2 * size bytes of
    // room and any bytes left over keep their zeros.
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), b.data() + at + 2 * i);
}

// Appending writer.
struct Bytes
{
    QByteArray data;

    Bytes& u8(quint8 v) { data.append(char(v)); return *this; }
    Bytes& i32(qint32 v) { char b[4]; qToLittleEndian<qint32>(v, b); data.append(b, 4); return *this; }
    Bytes& u32(quint32 v) { char b[4]; qToLittleEndian<quint32>(v, b); data.append(b, 4); return *this; }
    Bytes& f64(double v) { QByteArray b(8, '\0'); putF64(b, 0, v); data.append(b); return *this; }
    Bytes& raw(const QByteArray& b) { data.append(b); return *this; }
    Bytes& zeros(qsizetype n) { data.append(n, '\0'); return *this; }
    Bytes& str(const QString& s)
    {
        // The length word counts UTF-16 units, not bytes: "ab" gives 02 00 00 00 followed by 4
        // data bytes, and an empty string gives the four zero bytes only.
        u32(quint32(s.size()));
        for (QChar c : s) {
            char b[2];
            qToLittleEndian<quint16>(c.unicode(), b);
            data.append(b, 2);
        }
        return *this;
    }
};

inline QByteArray recordHeader(char letter, quint32 length = 0)
{
    // Letter at byte 0, length word at bytes 1 to 4, and the remaining 36 bytes zero.
    QByteArray h(41, '\0');
    h[0] = letter;
    putU32(h, 1, length);
    return h;
}

// The format block (345 bytes with empty strings).
struct Format
{
    double labelWidth = 100, labelHeight = 60, cornerRadius = 0;
    qint32 columns = 1, rows = 1;
    double spacingX = 0, spacingY = 0, pageWidth = 100, pageHeight = 60;
    double topEdge = 0, marginBottom = 0, leftEdge = 0, marginRight = 0;
    qint32 paperId = 0;
    quint8 autoPageSize = 0;
    qint32 turns = 0;
    QString name, notes, printer, detail1, detail2;
    QByteArray tail = QByteArray(4, '\0');

    QByteArray fixed() const
    {
        // Each of the twelve doubles is a 24-byte triple: the value at at[i], zero at +8, and
        // 99999 at +16. The 321 bytes plus five empty strings of 4 bytes and the 4-byte tail give
        // 345.
        QByteArray b(321, '\0');
        // The 0 in fourth place fills the triple at 96, so the offsets stay evenly spaced with no
        // field named for it.
        const double values[] = {labelWidth, labelHeight, cornerRadius, 0,          spacingX, spacingY,
                                 pageWidth,  pageHeight,  topEdge,      marginBottom, leftEdge, marginRight};
        const qsizetype at[] = {0, 24, 48, 96, 120, 144, 168, 192, 216, 240, 264, 288};
        for (int i = 0; i < 12; ++i) {
            putF64(b, at[i], values[i]);
            putF64(b, at[i] + 16, 99999);
        }
        // The grid counts sit between the triples: columns at 72 followed by 1 and 99 at 76 and
        // 80, and rows at 84 followed by 1 and 99 at 88 and 92.
        putI32(b, 72, columns);
        putI32(b, 76, 1);
        putI32(b, 80, 99);
        putI32(b, 84, rows);
        putI32(b, 88, 1);
        putI32(b, 92, 99);
        putI32(b, 312, paperId);
        b[316] = char(autoPageSize);
        putI32(b, 317, turns);
        return b;
    }

    QByteArray bytes() const
    {
        Bytes out;
        out.raw(fixed()).str(name).str(notes).str(printer).str(detail1).str(detail2).raw(tail);
        return out.data;
    }
};

struct Database
{
    qint32 active = 0;
    QString driver, fileName, query, visibleFields, keptText, server;
    qint32 port = 0;
    QString user, password, charset;
    quint8 readOnly = 1, wal = 0, foreignKeys = 1;
    qint32 busyTimeout = 5000, loginTimeout = 5;
    // Held as a field so a test can swap in another header, for example one with a non-zero length
    // word, while the body stays the same.
    QByteArray header = recordHeader('D');

    QByteArray bytes() const
    {
        Bytes out;
        out.raw(header).i32(active).str(driver).str(fileName).str(query).str(visibleFields).str(keptText).str(server);
        out.i32(port).str(user).str(password).str(charset).u8(readOnly).u8(wal).u8(foreignKeys);
        out.i32(busyTimeout).i32(loginTimeout);
        return out.data;
    }
};

struct Print
{
    qint32 mode = 0;
    quint8 automatic = 0;
    QString quantityField, firstRecord, recordCount, linkedLabels;

    QByteArray bytes() const
    {
        Bytes out;
        out.raw(recordHeader('P')).i32(mode).u8(automatic).str(quantityField).str(firstRecord).str(recordCount);
        out.str(linkedLabels);
        return out.data;
    }
};

inline QByteArray fontBlock(const QString& face)
{
    // 96-byte block: three ints at 0, 4 and 8, single bytes at 27 and 31, and the face name as
    // UTF-16 from 32, which leaves room for 32 units.
    QByteArray b(96, '\0');
    putI32(b, 0, 4);
    putI32(b, 4, 10);
    putI32(b, 8, 5);
    b[27] = 1;
    b[31] = 2;
    putFixed(b, 32, face);
    return b;
}

inline void setCopySlot(QByteArray& copies, int slot, char letter, qint32 number, qint32 from, qint32 count)
{
    // copies holds twelve 16-byte slots: the letter at 16 * slot, three zero bytes, then number,
    // from and count. Slot 11 covers bytes 176 to 191, the last slot.
    copies[16 * slot] = letter;
    putI32(copies, 16 * slot + 4, number);
    putI32(copies, 16 * slot + 8, from);
    putI32(copies, 16 * slot + 12, count);
}

inline QByteArray assignment(qint32 frame, qint32 mode, double offset)
{
    // Flag byte 1 at 0, frame at 4, mode at 8 and the offset double at 24, with bytes 12 to 23
    // left zero.
    QByteArray b(32, '\0');
    b[0] = 1;
    putI32(b, 4, frame);
    putI32(b, 8, mode);
    putF64(b, 24, offset);
    return b;
}

struct Text
{
    QString label, name, text = QStringLiteral("Hallo"), databaseField, numberMask;
    QByteArray font = fontBlock(QStringLiteral("Arial"));
    QByteArray copies = QByteArray(192, '\0');
    QByteArray assign = QByteArray(32, '\0');
    QByteArray body = defaultBody();
    QByteArray frameContent = QByteArray(32, '\0');
    qint32 fitMode = -1;
    double fitOffset = 0;
    quint8 heightFit = 0;

    static QByteArray defaultBody()
    {
        QByteArray b(176, '\0');
        putF64(b, 0, 10);   // X
        putF64(b, 8, 20);   // Y
        putF64(b, 16, 3);   // character height
        putF64(b, 24, 100); // width percent
        putF64(b, 32, 30);  // along
        putF64(b, 40, 5);   // across
        putI32(b, 84, 1);
        putI32(b, 92, 5);
        putRgb(b, 164, 255, 255, 255);
        return b;
    }

    QByteArray bytes(int version) const
    {
        Bytes out;
        out.raw(recordHeader('T')).str(label).raw(font).str(name).str(text).str(databaseField).raw(copies).raw(assign);
        out.str(numberMask).raw(body);
        // A version 13 record ends at the body. From 14 on it adds 32 + 4 + 8 = 44 bytes, and
        // version 15 adds one more byte.
        if (version >= 14)
            out.raw(frameContent).i32(fitMode).f64(fitOffset);
        if (version >= 15)
            out.u8(heightFit);
        return out.data;
    }
};

struct Barcode
{
    QString label, name, keptText, text = QStringLiteral("12345678"), databaseField;
    QByteArray font = fontBlock(QStringLiteral("Arial"));
    QByteArray copies = QByteArray(192, '\0');
    QByteArray assign = QByteArray(32, '\0');
    quint32 keptWord = 0;
    QByteArray body = defaultBody(1);
    qint32 widthMode = 0, spacing = 0;
    QByteArray frameContent = QByteArray(32, '\0');

    static QByteArray defaultBody(qint32 type)
    {
        QByteArray b(200, '\0');
        putF64(b, 0, 10);
        putF64(b, 8, 30);
        putF64(b, 16, 15); // across
        putF64(b, 24, 40); // along
        putF64(b, 64, 3);
        putI32(b, 84, 1);
        putI32(b, 104, 8);
        putI32(b, 112, 3);
        putI32(b, 116, 1);
        putI32(b, 120, 2);
        putRgb(b, 188, 255, 255, 255);
        putI32(b, 192, type);
        return b;
    }

    QByteArray bytes(int version) const
    {
        Bytes out;
        // The field order differs from Text: name comes before the font, keptText sits ahead of
        // text, and keptWord comes before the body.
        out.raw(recordHeader('B')).str(label).str(name).raw(font).str(keptText).str(text).str(databaseField);
        out.raw(copies).raw(assign).u32(keptWord).raw(body);
        // From version 12 on, two ints follow the body; the frame content block is added only from
        // 14.
        if (version >= 12)
            out.i32(widthMode).i32(spacing);
        if (version >= 14)
            out.raw(frameContent);
        return out.data;
    }
};

struct Graphic
{
    QString name, text;
    QByteArray assign = QByteArray(32, '\0');
    QByteArray body = defaultBody();
    quint8 hasImage = 1;
    QByteArray image = QByteArray("not decoded: kept as stored");
    qint32 scaling = 0, options = 0;

    static QByteArray defaultBody()
    {
        QByteArray b(96, '\0');
        putF64(b, 0, 50);
        putF64(b, 8, 5);
        putF64(b, 16, 20);
        putF64(b, 24, 30);
        return b;
    }

    QByteArray bytes(int version) const
    {
        Bytes out;
        out.raw(recordHeader('G')).str(name).str(text).raw(assign).raw(body).u8(hasImage);
        // The length word and image bytes are written only when the flag is exactly 1, and any
        // other value writes the flag byte alone.
        if (hasImage == 1)
            out.u32(quint32(image.size())).raw(image);
        if (version >= 13)
            out.i32(scaling).i32(options);
        return out.data;
    }
};

// Shapes (O) and formatting frames (F) share one body.
struct Shape
{
    char letter = 'O';
    QByteArray body = defaultBody();

    static QByteArray defaultBody()
    {
        QByteArray b(176, '\0');
        putF64(b, 0, 5);
        putF64(b, 8, 40);
        putF64(b, 16, 10); // across
        putF64(b, 24, 80); // along
        putF64(b, 64, 0.5);
        putRgb(b, 76, 255, 255, 255);
        return b;
    }

    // The version is ignored: every shape or frame record is a header with length 0 followed by
    // the 176-byte body.
    QByteArray bytes(int = 16) const { return recordHeader(letter) + body; }
};

struct Label
{
    qint32 resolution = 96;
    quint32 version = 16;
    Format format;
    QList<QPair<char, qint32>> order;
    QByteArray orderExtra = QByteArray(8, '\0');
    QList<QByteArray> records = {Database().bytes(), Print().bytes()};

    QByteArray bytes() const
    {
        Bytes out;
        // The order count is followed by 8 extra bytes, and each order entry is 8 bytes: a letter,
        // three zeros and an int number.
        out.raw("ZARN").i32(resolution).u32(version).raw(format.bytes()).u32(quint32(order.size())).raw(orderExtra);
        for (const auto& [letter, number] : order)
            out.u8(quint8(letter)).zeros(3).i32(number);
        // Records are written in list order, and nothing links them to the order table.
        for (const QByteArray& r : records)
            out.raw(r);
        return out.data;
    }
};

// One record of every kind (and a JSON extension record from version 17
// on), with copy links, a frame binding and a counter.
inline QByteArray allRecordsLabel(int version)
{
    Label l;
    l.version = quint32(version);
    Print print;
    print.linkedLabels = QStringLiteral("b.etk");
    // Only the database record stays, and the Print record is appended from version 16 on, so
    // older versions carry no P record.
    l.records = {Database().bytes()};
    if (version >= 16)
        l.records.append(print.bytes());
    Text text;
    text.assign = assignment(1, 2, 0.5);
    text.frameContent = QByteArray(32, '\0');
    // These doubles at 16 and 24 are written out only from version 14 on, together with
    // frameContent.
    putF64(text.frameContent, 16, 0.5);
    putF64(text.frameContent, 24, 0.5);
    Text counter;
    // The second Text is the counter: ints at 124 and 144 to 156 are set, and the rest of the
    // default body is kept.
    putI32(counter.body, 124, 1);
    putI32(counter.body, 144, 3);
    putI32(counter.body, 148, 1);
    putI32(counter.body, 152, 1);
    putI32(counter.body, 156, 1);
    Barcode barcode;
    // The last copy slot of the barcode points at text number 2, the counter, with from and count
    // both zero.
    setCopySlot(barcode.copies, 11, 'T', 2, 0, 0);
    putI32(barcode.body, 148, 6);
    Graphic graphic;
    Shape shape;
    // Replaces the last 32 bytes of the 176-byte shape body with an assignment to frame 1 in mode
    // 4.
    shape.body.replace(144, 32, assignment(1, 4, 0));
    Shape frame;
    frame.letter = 'F';
    // Along is set to 60 and across to 30 for the formatting frame, with both offsets matching the
    // shape body defaults.
    putF64(frame.body, 24, 60);
    putF64(frame.body, 16, 30);
    // The order table has five entries while six object records follow; T 2 is not listed.
    l.order = {{'T', 1}, {'B', 1}, {'G', 1}, {'O', 1}, {'F', 1}};
    l.records << text.bytes(version) << counter.bytes(version) << barcode.bytes(version) << graphic.bytes(version)
              << shape.bytes() << frame.bytes();
    if (version >= 17) {
        const QByteArray json = R"({"label":{"order":{"corner":1,"direction":0},"inputOrder":["T2"]},)"
                                R"("objects":[{"ref":"T1","angleDeg":30,"fit":{"minMm":1}},{"ref":"O1","shape":{"fillOpacity":50}}]})";
        // Unlike the other records, the Z header carries a real length word: the byte count of the
        // JSON that follows it.
        l.records.append(recordHeader('Z', quint32(json.size())) + json);
    }
    return l.bytes();
}

// A .frm template: the format block with 8 bytes after each count field.
inline QByteArray templateBytes(const Format& format)
{
    QByteArray block = format.bytes();
    QByteArray extra(8, '\0');
    // The higher offset is inserted first so that offset 84 still points into the unshifted
    // columns group. With the defaults, 99 from 92 leads the 8 bytes inserted at 96 and 99 from 80
    // leads the bytes at 84, so the 345-byte block grows to 361 and the rows group moves to 92.
    putI32(extra, 0, getI32(block, 92));
    block.insert(96, extra);
    putI32(extra, 0, getI32(block, 80));
    block.insert(84, extra);
    return block;
}

// Loading and saving through the clipboard functions; a failure is logged and
// gives an empty document or no bytes.
inline marvolect::EtkDocument decoded(const QByteArray& bytes)
{
    marvolect::EtkDocument doc;
    QString error;
    // A failure is only logged, so the caller still receives a document and the test's own checks
    // report what differs.
    if (!marvolect::decodeEtk(bytes, doc, error))
        qWarning() << "decode failed:" << error;
    return doc;
}

inline QByteArray encoded(const marvolect::EtkDocument& doc)
{
    QByteArray bytes;
    QString error;
    if (!marvolect::encodeEtk(doc, bytes, error))
        qWarning() << "encode failed:" << error;
    return bytes;
}

inline QByteArray randomBytes(QRandomGenerator& rng, qsizetype n)
{
    QByteArray b(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(rng.bounded(256));
    return b;
}

// The message a label's bytes fail with, or an empty text: decoded in memory,
// or (legacyOnly) loaded from a file as a label of the older kind only.
inline QString decodeError(const QByteArray& bytes, bool legacyOnly = false)
{
    marvolect::EtkDocument doc;
    QString error;
    if (legacyOnly) {
        // The temporary directory lives until the function returns, so the file exists while
        // loadEtk reads it and is removed afterwards.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.etk"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        return marvolect::loadEtk(path, doc, error, true) ? QString() : error;
    }
    return marvolect::decodeEtk(bytes, doc, error) ? QString() : error;
}

} // namespace etkfix

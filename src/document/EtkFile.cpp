// The .etk container: header, family decision, drawing order, record loop
// and the public load and save functions.

#include "document/EtkFile.h"
#include "document/EtkFileRecords.h"
#include "document/EtkLayout.h"
#include "document/EtkLegacy.h"
#include "document/RegularFile.h"
#include "language/Translation.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace marvolect {
namespace etkfile {

namespace {

// Appends one object record to the list for its kind. The object's number is its 1-based position
// within that kind, so the third record of a kind read so far becomes number 3. The drawing order
// and the extension record refer to objects by exactly this number.
void readObjectRecord(Reader& reader, int kind, std::array<QList<EtkObject>, KindCount>& lists, EtkDocument& doc)
{
    QList<EtkObject>& list = lists[kind];
    // The check runs before the append, so a kind can reach etkMaxObjectsPerKind entries but never
    // more.
    require(list.size() < etkMaxObjectsPerKind, tx("Die Etikettendatei enthält zu viele Objekte."));
    EtkObject obj;
    obj.kind = ObjectKind(kind);
    obj.number = qint32(list.size() + 1);
    auto source = std::make_shared<EtkSourceRecord>();
    switch (kind) {
    case TextKind: readText(reader, obj, *source, doc); break;
    case BarcodeKind: readBarcode(reader, obj, *source, doc); break;
    case GraphicKind: readGraphic(reader, obj, *source, doc); break;
    // Every kind index without its own case goes here, FrameKind included.
    default: readShape(reader, obj, *source); break;
    }
    // A frame's frameNumber equals its per-kind number, and an empty label becomes that number as
    // text. For example, the second frame read gets the label "2".
    if (kind == FrameKind) {
        obj.frameNumber = obj.number;
        if (obj.label.isEmpty())
            obj.label = QString::number(obj.number);
    }
    // The copy kept in the source record is taken before obj.source is set, so that copy does not
    // point back to its own record.
    source->object = obj;
    obj.source = std::move(source);
    list.append(std::move(obj));
}

// Takes exactly length bytes as the record body. A JSON syntax error, or a top-level value that is
// not an object, throws ParseError.
QJsonObject readExtensionRecord(Reader& reader, quint32 length)
{
    const QByteArrayView body = reader.take(qint64(length));
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(body.toByteArray(), &error);
    require(error.error == QJsonParseError::NoError && json.isObject(),
            tx("Der Zusatzsatz der Etikettendatei ist beschädigt."));
    return json.object();
}

} // namespace

// Checks the "ZARN" tag, the resolution and the version. It then either hands off to the
// predecessor reader, or reads the format block, the drawing order and the record stream. Finally
// it places the objects into drawn and outside lists.
EtkDocument parse(QByteArrayView bytes, bool legacyOnly)
{
    Reader reader(bytes);
    require(reader.take(4) == QByteArrayView("ZARN"), tx("Die Datei hat keine gültige ZARN-Etikettenkennung."));
    const qint32 resolution = reader.int32();
    // A resolution of 0, or one above 9600, rejects the file before anything else is read.
    require(resolution >= 1 && resolution <= 9600, tx("Ungültige Auflösung in der Etikettendatei."));
    EtkDocument doc;
    doc.resolution = resolution;
    const qint32 version = qint32(reader.uint32());
    doc.version = version;

    bool legacy = false;
    // Version 11 may belong to either family. A probe that throws counts as "not a predecessor
    // file", so version 11 falls through to the current reader.
    if (version == 6 || version == 10 || version == 11) {
        try {
            legacy = probePredecessorFile(reader, version);
        } catch (const ParseError&) {
            legacy = false;
        }
    }
    // Versions 6 and 10 exist only as predecessor files, so for them a failed probe is fatal
    // instead of falling through.
    require(legacy || (version != 6 && version != 10), tx("Der Kopf des alten Etiketts ist unvollständig oder ungültig."));
    if (!legacy && (version < 11 || version > 17))
        fail(tx("Die ETK-Dateiversion %1 wird nicht unterstützt.").arg(version));
    // With legacyOnly set, a valid current-family file is still refused.
    require(legacy || !legacyOnly, tx("Diese Datei hat kein unterstütztes Altformat."));
    doc.legacy = legacy;
    if (legacy)
        return parseLegacy(reader, std::move(doc));

    const qint64 formatStart = reader.position;
    readFormat(reader, doc);
    // Keeps the format block byte for byte, from its start to wherever readFormat stopped.
    doc.rawFormat = QByteArray(reader.data + formatStart, reader.position - formatStart);

    // The views name objects by kind and per-kind number. They can only be checked after all
    // records are read, further down.
    const QList<EtkView> views = readDrawingOrder(reader, doc);

    std::array<QList<EtkObject>, KindCount> lists;
    bool haveDatabase = false;
    std::optional<QJsonObject> extension;
    while (!reader.atEnd()) {
        const qint64 recordStart = reader.position;
        const QByteArrayView header = reader.take(RecordHeaderSize);
        const char letter = header[0];
        // From version 17 each header carries a body length at offset 1. This is what lets unknown
        // letters and the Z record be skipped or sized. Before 17, any letter other than D or P
        // goes straight to kindIndex.
        if (doc.version >= 17) {
            const quint32 length = getUInt(header, 1);
            if (letter == 'Z') {
                // A second Z record is an error, not an override.
                require(!extension.has_value(), tx("Die Etikettendatei enthält mehrere Zusatzsätze."));
                extension = readExtensionRecord(reader, length);
                continue;
            }
            if (!QByteArrayView("DPBTGOF").contains(letter) || letter == '\0') {
                reader.take(qint64(length));
                continue;
            }
        }
        if (letter == 'D') {
            require(!haveDatabase, tx("Die Etikettendatei enthält mehrere Datenbankblöcke."));
            // The database reader gets the offset of the record header, not of the body.
            readDatabaseRecord(reader, recordStart, doc);
            haveDatabase = true;
        } else if (letter == 'P') {
            readPrintRecord(reader, doc);
        } else {
            readObjectRecord(reader, kindIndex(letter), lists, doc);
        }
    }
    // A file without a D record is rejected even when every other record is valid.
    require(haveDatabase, tx("Der Datenbankblock der Etikettendatei fehlt."));
    // The extension is applied only after every object list is complete, because its refs address
    // objects by per-kind number.
    if (extension)
        applyExtension(*extension, lists, doc);

    // Drawn objects are appended in view order. A view naming the same object again is skipped
    // with a warning. For example, views T1, B1, T1 give the objects T1 and B1. A number outside
    // its kind's list is an error.
    std::array<QList<bool>, KindCount> taken;
    for (int k = 0; k < KindCount; ++k)
        taken[k] = QList<bool>(lists[k].size(), false);
    for (const EtkView& view : views) {
        require(view.number >= 1 && view.number <= lists[view.kind].size(),
                tx("In der Zeichenreihenfolge fehlt ein referenziertes Objekt."));
        bool& wasTaken = taken[view.kind][view.number - 1];
        if (wasTaken) {
            warn(doc, tx("Mehrfach referenzierte Objekte wurden einmal in die Ansicht übernommen."));
            continue;
        }
        wasTaken = true;
        doc.objects.append(lists[view.kind][view.number - 1]);
    }
    // Objects that no view named go to outsideObjects, ordered by kind index and then by per-kind
    // number.
    for (int k = 0; k < KindCount; ++k) {
        for (qsizetype i = 0; i < lists[k].size(); ++i) {
            if (!taken[k][i])
                doc.outsideObjects.append(lists[k][i]);
        }
    }
    updateEtkLayout(doc);
    return doc;
}

// Gives each object a new per-kind file number and writes the header, format block and drawing
// order. Then come the D and P records, the object records grouped by kind, and a Z record when
// the document needs version 17.
QByteArray serialize(const EtkDocument& doc)
{
    require(doc.objects.size() <= etkMaxObjects, tx("Ein Etikett kann höchstens 199 sichtbare Objekte enthalten."));

    // Points into doc's own lists. drawn tells which list, and index is the position there, so
    // file numbers can be written back to the right slot.
    struct Entry
    {
        const EtkObject* obj;
        bool drawn;
        qsizetype index;
    };
    std::array<QList<Entry>, KindCount> kinds;
    const auto collect = [&kinds](const QList<EtkObject>& list, bool drawn) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const int kind = int(list[i].kind);
            require(kind >= 0 && kind < KindCount, tx("Ein Objekt hat einen ungültigen Typ."));
            kinds[kind].append(Entry{&list[i], drawn, i});
        }
    };
    collect(doc.objects, true);
    collect(doc.outsideObjects, false);

    // fileNumbers holds the new number for each position in doc.objects and doc.outsideObjects.
    // maps translates old per-kind numbers and frame numbers to the new ones, for references.
    FileNumbers fileNumbers;
    fileNumbers.drawn = QList<int>(doc.objects.size(), 0);
    fileNumbers.outside = QList<int>(doc.outsideObjects.size(), 0);
    NumberMaps maps;
    for (int k = 0; k < KindCount; ++k) {
        QList<Entry>& list = kinds[k];
        require(list.size() <= etkMaxObjectsPerKind, tx("Ein Etikett kann höchstens 99 Objekte je Typ enthalten."));
        // Unnumbered objects last, in their collected order.
        const auto key = [](const Entry& e) {
            return e.obj->number > 0 ? qint64(e.obj->number) : std::numeric_limits<qint64>::max();
        };
        // The sort is stable, so objects sharing a number keep collected order: drawn objects
        // before outside ones. For example, numbers 5, 0, 2 sort to 2, 5, 0 and get file numbers
        // 1, 2, 3, so old 5 maps to 2.
        std::stable_sort(list.begin(), list.end(), [&key](const Entry& a, const Entry& b) { return key(a) < key(b); });
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Entry& e = list[i];
            const int fileNumber = int(i + 1);
            (e.drawn ? fileNumbers.drawn : fileNumbers.outside)[e.index] = fileNumber;
            // Only the first object with a given old number enters the map. A later duplicate
            // still gets its own file number, but references to that old number resolve to the
            // first object.
            if (e.obj->number > 0 && !maps.kinds[k].contains(e.obj->number))
                maps.kinds[k].insert(e.obj->number, fileNumber);
            if (k == FrameKind && e.obj->frameNumber > 0 && !maps.frames.contains(e.obj->frameNumber))
                maps.frames.insert(e.obj->frameNumber, fileNumber);
        }
    }

    // Without extension data the file is written as version 16 and gets no Z record.
    const bool extended = etkNeedsExtendedFormat(doc);
    QByteArray out("ZARN");
    appendInt(out, doc.resolution);
    appendInt(out, extended ? 17 : 16);
    out.append(writeFormat(doc));
    appendInt(out, qint32(doc.objects.size()));
    // The eight extra bytes read with the drawing order are written back only when exactly eight
    // were kept. Otherwise zeros are written.
    out.append(doc.rawOrderExtra.size() == 8 ? doc.rawOrderExtra : QByteArray(8, '\0'));
    for (qsizetype i = 0; i < doc.objects.size(); ++i) {
        out.append(Kinds[int(doc.objects[i].kind)]);
        out.append(3, '\0');
        appendInt(out, fileNumbers.drawn[i]);
    }
    // The limit is checked after the format block and the settings records
    // as well: long texts there alone can pass it.
    const auto checkSize = [&out] {
        if (out.size() > MaxFileBytes)
            fail(tx("Die Etikettendatei ist größer als 128 MiB."));
    };
    checkSize();
    writeDatabaseRecord(out, doc);
    writePrintRecord(out, doc);
    checkSize();
    // Each kind is written in its sorted order. readObjectRecord numbers records by position
    // within their kind, so reading the file back reproduces the file numbers assigned above.
    for (int k : {BarcodeKind, TextKind, GraphicKind, ShapeKind, FrameKind}) {
        for (const Entry& e : kinds[k]) {
            const EtkObject& obj = *e.obj;
            const EtkSourceRecord* source = obj.source.get();
            // frameIndex holds an old frame number. A frame that is not in the map gives 0.
            const int frameNumber = obj.frameIndex > 0 ? maps.frames.value(obj.frameIndex, 0) : 0;
            out.append(Kinds[k]);
            out.append(40, '\0');
            switch (k) {
            case TextKind: writeText(out, obj, source, maps, frameNumber); break;
            case BarcodeKind: writeBarcode(out, obj, source, maps, frameNumber); break;
            case GraphicKind: writeGraphic(out, obj, source, frameNumber); break;
            default: writeShape(out, obj, source, frameNumber); break;
            }
            checkSize();
        }
    }

    // The Z header carries the body length at offset 1, as the reader expects, and the value 1 at
    // offset 5.
    if (extended) {
        const QByteArray json = writeExtension(doc, fileNumbers, maps);
        QByteArray header(RecordHeaderSize, '\0');
        header[0] = 'Z';
        // Checked before the size is narrowed to quint32 for the header.
        require(json.size() <= MaxFileBytes, tx("Die Etikettendatei ist größer als 128 MiB."));
        putUInt(header, 1, quint32(json.size()));
        putInt(header, 5, 1);
        out.append(header);
        out.append(json);
        checkSize();
    }
    return out;
}

} // namespace etkfile

using namespace etkfile;

namespace {

// doc is assigned only when parse returns, so on a ParseError the caller's document keeps its
// contents. Only ParseError is caught.
bool parseInto(QByteArrayView bytes, bool legacyOnly, EtkDocument& doc, QString& error)
{
    try {
        doc = parse(bytes, legacyOnly);
    } catch (const ParseError& e) {
        error = e.message();
        return false;
    }
    error.clear();
    return true;
}

// Lays out a copy, serialises it and reads the result back, so that bytes
// the reader would refuse are never handed out.
bool encodeChecked(const EtkDocument& doc, QByteArray& bytes, QString& error)
{
    try {
        // Layout runs on a copy because doc is const. The caller's document is never laid out
        // here.
        EtkDocument copy = doc;
        updateEtkLayout(copy);
        QByteArray out = serialize(copy);
        // The parsed result is thrown away; only whether parse throws matters.
        parse(out, false);
        // bytes is assigned only after the round trip succeeded.
        bytes = std::move(out);
    } catch (const ParseError& e) {
        error = e.message();
        return false;
    }
    return true;
}

} // namespace

namespace {

// Reads at most MaxFileBytes and turns each read outcome into its own message. Only Ok reaches the
// parser. ReadFailed, and any outcome the switch does not list, end in the generic message below.
bool loadNamed(const QByteArray& nativePath, EtkDocument& doc, QString& error, bool legacyOnly)
{
    // Label paths also come from other labels (linked labels): a FIFO or
    // device must not block the reader.
    QByteArray bytes;
    int openErrno = 0;
    switch (readRegularFileNamed(nativePath, MaxFileBytes, bytes, &openErrno)) {
    case RegularFileRead::Ok:
        return parseInto(bytes, legacyOnly, doc, error);
    case RegularFileRead::OpenFailed:
        // openErrno is filled by the reader, and qt_error_string turns it into the system's text.
        error = tx("Etikett konnte nicht geöffnet werden. %1").arg(qt_error_string(openErrno));
        return false;
    case RegularFileRead::NotRegular:
        error = tx("Etikett konnte nicht geöffnet werden. %1").arg(tx("Das ist keine gewöhnliche Datei."));
        return false;
    case RegularFileRead::TooLarge:
        error = tx("Die Etikettendatei ist größer als 128 MiB.");
        return false;
    case RegularFileRead::ReadFailed:
        break;
    }
    error = tx("Die Etikettendatei konnte nicht vollständig gelesen werden.");
    return false;
}

} // namespace

bool loadEtk(const QString& path, EtkDocument& doc, QString& error, bool legacyOnly)
{
    // Converts the path to the file system's byte form, so both entry points share loadNamed.
    return loadNamed(QFile::encodeName(path), doc, error, legacyOnly);
}

bool loadEtkNamed(const QByteArray& nativePath, EtkDocument& doc, QString& error)
{
    // Never restricted to predecessor files.
    return loadNamed(nativePath, doc, error, false);
}

bool decodeEtk(const QByteArray& bytes, EtkDocument& doc, QString& error)
{
    // The size is checked before parsing, with a message worded for clipboard data rather than for
    // a file.
    if (bytes.size() > MaxFileBytes) {
        error = tx("Die Objektdaten in der Zwischenablage sind zu groß.");
        return false;
    }
    return parseInto(bytes, false, doc, error);
}

bool saveEtk(const QString& path, const EtkDocument& doc, QString& error)
{
    QByteArray bytes;
    // Encoding and verification finish before the file is opened, so a document that fails them
    // never touches the target.
    if (!encodeChecked(doc, bytes, error))
        return false;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // or a failed commit leaves the existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = tx("Etikett konnte nicht gespeichert werden. %1").arg(file.errorString());
        return false;
    }
    error.clear();
    return true;
}

bool encodeEtk(const EtkDocument& doc, QByteArray& bytes, QString& error)
{
    if (!encodeChecked(doc, bytes, error)) {
        // Clears bytes on failure so no earlier content is mistaken for a result. encodeChecked
        // leaves it untouched in that case.
        bytes.clear();
        return false;
    }
    error.clear();
    return true;
}

} // namespace marvolect

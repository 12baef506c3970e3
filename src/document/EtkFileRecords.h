#pragma once
// The record readers and writers of the current label-file family, called
// only from parse() and serialize() (and the format templates). Internal to
// the document subsystem.

#include "document/EtkDocument.h"
#include "document/EtkFilePrimitives.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

#include <array>

namespace marvolect::etkfile {

inline constexpr int KindCount = 5;
// File letters by kind: T, B, G, O, F.
inline constexpr char Kinds[KindCount] = {'T', 'B', 'G', 'O', 'F'};
inline constexpr const char* KindLetters = Kinds;
inline constexpr int TextKind = 0;
inline constexpr int BarcodeKind = 1;
inline constexpr int GraphicKind = 2;
inline constexpr int ShapeKind = 3;
inline constexpr int FrameKind = 4;

inline constexpr qint64 RecordHeaderSize = 41;
inline constexpr qint64 FixedFormatSize = 321;
inline constexpr qint64 DefaultFormatSize = 345;

// The object kind of a file letter; any other letter fails.
int kindIndex(char letter);

// One entry of the drawing order: a kind index and the per-kind number.
struct EtkView
{
    int kind = 0;
    qint32 number = 0;
};

// The drawing order after the format block (current and old files alike):
// the count, eight kept bytes (into `doc.rawOrderExtra`) and the entries.
QList<EtkView> readDrawingOrder(Reader& reader, EtkDocument& doc);
inline int kindOf(const EtkObject& obj) { return int(obj.kind); }

// Old per-kind number -> number in the written file, one map per kind.
struct NumberMaps
{
    std::array<QHash<int, int>, KindCount> kinds;
    // Old frameNumber -> new frame number.
    QHash<int, int> frames;

    int lookup(char letter, int number) const;
};

// The per-kind numbers objects are written under, parallel to the
// document's two lists.
struct FileNumbers
{
    QList<int> drawn;
    QList<int> outside;
};

// Format block, database record, print record.
void readFormat(Reader& reader, EtkDocument& doc);
QByteArray writeFormat(const EtkDocument& doc);
void readDatabaseRecord(Reader& reader, qint64 recordStart, EtkDocument& doc);
void writeDatabaseRecord(QByteArray& out, const EtkDocument& doc);
void readPrintRecord(Reader& reader, EtkDocument& doc);
void writePrintRecord(QByteArray& out, const EtkDocument& doc);

// Object records: the readers fill the object and its source record, the
// writers append the record body (without the 41-byte header), starting from
// the source record's bytes (null for an object made in the program).
void readText(Reader& reader, EtkObject& obj, EtkSourceRecord& source, EtkDocument& doc);
void writeText(QByteArray& out, const EtkObject& obj, const EtkSourceRecord* source, const NumberMaps& maps,
               int frameNumber);
void readBarcode(Reader& reader, EtkObject& obj, EtkSourceRecord& source, EtkDocument& doc);
void writeBarcode(QByteArray& out, const EtkObject& obj, const EtkSourceRecord* source, const NumberMaps& maps,
                  int frameNumber);
void readGraphic(Reader& reader, EtkObject& obj, EtkSourceRecord& source, EtkDocument& doc);
void writeGraphic(QByteArray& out, const EtkObject& obj, const EtkSourceRecord* source, int frameNumber);
// Shapes and formatting frames share one body.
void readShape(Reader& reader, EtkObject& obj, EtkSourceRecord& source);
void writeShape(QByteArray& out, const EtkObject& obj, const EtkSourceRecord* source, int frameNumber);

// Shared blocks of the object records.
void readGeometry(EtkObject& obj, QByteArrayView body, bool textOffsets);
// `was` is the object as read when its stored geometry may be kept.
void writeGeometry(QByteArray& body, const EtkObject& obj, const EtkObject* was, bool textOffsets);
QColor readColor(QByteArrayView body, qint64 offset, const QColor& fallback);
void putColor(QByteArray& body, qint64 offset, const QColor& colour);
QString readFixedString(QByteArrayView body, qint64 offset, qint64 size);
void putFixedString(QByteArray& body, qint64 offset, qint64 size, const QString& text);
void readAssignment(EtkObject& obj, QByteArrayView block);
QByteArray writeAssignment(const EtkObject& obj, const EtkSourceRecord* source, int frameNumber);

// JSON extension record (version 17).
void applyExtension(const QJsonObject& json, std::array<QList<EtkObject>, KindCount>& kindLists, EtkDocument& doc);
QByteArray writeExtension(const EtkDocument& doc, const FileNumbers& fileNumbers, const NumberMaps& maps);
bool objectHasExtension(const EtkObject& obj);

// The predecessor probe: true when the bytes at the reader are the head of a
// predecessor file (versions 6, 10 and 11 of the old program).
bool probePredecessorFile(Reader reader, int version);

} // namespace marvolect::etkfile

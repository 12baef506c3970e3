#pragma once
// The print dialog's inputs as the view hands them to QML and takes them
// back, and the values files that fill them. Internal to the editor.

#include "print/LabelInputs.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace marvolect {

// Values files larger than this are refused: they are typed or exported by
// hand, and the whole file is held in memory.
constexpr qint64 kValuesFileLimit = 4 * 1024 * 1024;

// {"values": name -> text} or {"error": message}. A text that begins with
// '<' (after white space) holds <variable name="…">…</variable> elements;
// any other text NAME=VALUE lines.
QVariantMap readValuesFile(const QUrl& file);
// The name -> text map of a values file's decoded text.
QVariantMap valuesFromText(const QString& text);

// One map per field, in list order, with the keys the print dialog reads.
QVariantList printInputModel(const QList<LabelInputField>& fields);

// Typed values keyed by the decimal object index; false at the first key
// that is not a non-negative int (the values read so far stay in `inputs`).
bool readPrintInputValues(const QVariantMap& values, QHash<qint64, QString>& inputs);

} // namespace marvolect

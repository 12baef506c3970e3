#pragma once
// Counters, dates and number formats: an object's settings turned into text.

#include "document/EtkDocument.h"

#include <QDateTime>
#include <QString>

namespace marvolect {

// The object's text advanced by its serial counter for the label at
// `labelIndex` (zero-based) of a print. False with a message in `error`.
bool labelSerialValue(const EtkObject& object, qint64 labelIndex, QString& text, QString& error);

// One of the fixed date formats 0..5; the day offset applies to 0..2.
// Empty when nothing can be formed.
QString labelDateValue(int format, int dayOffset, const QDateTime& moment);

// A date by a free mask ("TT.MM.JJJJ" when empty) after the format's offsets.
// Empty when nothing can be formed.
QString formatLabelDate(const EtkDateFormat& format, const QDateTime& moment);

// Applies a text object's number format to `text` in place. On false `text`
// is unchanged and `error` holds the message; `error` is kept on success.
bool formatLabelNumber(const EtkObject& object, QString& text, QString& error);

} // namespace marvolect

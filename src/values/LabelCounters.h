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

// The date text of a date field at `moment`: its free mask when it has one,
// else its fixed format. Empty when nothing can be formed.
QString labelDateText(const EtkObject& object, const QDateTime& moment);

// The characters a number text is written with: its decimal separator and
// its thousands separator. Without a thousands separator (a null `group`)
// the text groups no thousands, and a '.' or a ',' is its decimal separator.
struct NumberSeparators
{
    QChar decimal;
    QChar group;
};

// Those of the program language: "1.234,5" in German, "1,234.5" in English.
NumberSeparators programNumberSeparators();
// Those of a text that groups no thousands ("2.5", "12,34").
inline constexpr NumberSeparators kUngroupedNumber{u'.', QChar()};
// Those of the text that `object`'s number format makes of a text written
// with `input`: a mask writes the default locale's, a fixed number of
// decimals groups no thousands, the other formats keep the input's.
NumberSeparators formattedNumberSeparators(const EtkObject& object, const NumberSeparators& input);

// Applies a text object's number format to `text` in place, a text written
// in the program language. On false `text` is unchanged and `error` holds
// the message; `error` is kept on success.
bool formatLabelNumber(const EtkObject& object, QString& text, QString& error);
// The same for a text written with `separators`.
bool formatLabelNumber(const EtkObject& object, QString& text, QString& error, const NumberSeparators& separators);

// A number as a database holds it: its decimal text ("-12.50", "1e+20"), and
// whether its type holds whole numbers only.
struct LabelNumber
{
    QString text;
    bool whole = false;
};

// A number's decimal text ("-1.5e-7", "1e+300", "2.50") in plain form, its
// digits and scale kept ("-0.00000015", "1" and 300 zeros, "2.50"); empty
// for a text that is no such number or lies beyond the range of a double.
QString plainDecimalText(const QString& number);

// The number format applied to a number rather than to a text: `text` holds
// the value as shown unformatted and is replaced. The number keeps its sign
// and is rounded, not cut; formats 1 to 5 write the language's decimal
// separator, whole numbers taking the last digits as decimals. On false
// `text` is unchanged and `error` holds the message.
bool formatLabelNumber(const EtkObject& object, const LabelNumber& number, QString& text, QString& error);

} // namespace marvolect

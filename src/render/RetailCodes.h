#pragma once
// EAN-13, EAN-8, UPC-A and UPC-E, alone or with a 2- or 5-digit add-on
// (barcode types 1 to 4 and 9 to 16): lengths, splitting of the stored text
// and the check of a main number through zint. Stateless; any thread.

#include <QString>

namespace marvolect {

// Length of the main number including its check digit; 0 for other types.
int retailMainLength(int type);
// Add-on digits (2 or 5); 0 for types without an add-on.
int retailAddOnLength(int type);

// Splits stored input ("main+addOn" or the add-on appended directly).
void splitRetailCode(int type, const QString& data, QString& main, QString& addOn);

// Empty when valid, with complete = main with check digit followed by the
// add-on digits; otherwise the message and complete untouched.
QString checkRetailCode(int type, const QString& main, const QString& addOn, QString& complete);

// The first rule the pair breaks, or empty (used by the barcode encoding).
QString retailDataError(int type, const QString& main, const QString& addOn);

} // namespace marvolect

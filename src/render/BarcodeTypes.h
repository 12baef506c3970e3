#pragma once
// The program's barcode types 1..43 (20 unassigned), the zint symbology each
// is drawn with, and how an object's text and options become zint input.

#include "document/EtkDocument.h"

#include <QByteArray>
#include <QString>

struct zint_symbol;

namespace marvolect {

// The zint symbology of a type (EAN-13/EAN-8 as numbered from zint 2.16 on);
// 0 for type 20 and outside 1..43.
int barcodeSymbology(int type);
// The German display name the object dialog offers; empty for type 20 and
// outside 1..43.
QString barcodeTypeName(int type);

// Types 1-4 and 9-16.
bool isRetailBarcodeType(int type);
// Types 1, 2, 9-12: zint draws their human-readable text itself.
bool isEanBarcodeType(int type);
// Types 25-32, 36, 37, 41-43: square modules, white ground, several lines.
bool isTwoDimensionalBarcodeType(int type);
// Types 17, 31, 32: zint warnings above 3 fail.
bool isGs1BarcodeType(int type);

// Symbol set-up before configureBarcode: symbology and input mode, and with
// full set the output options, bearer box and library text.
void setUpBarcodeSymbol(zint_symbol& symbol, const EtkObject& object, bool full);

// Adjusts the set-up symbol for the object's type and returns the bytes to
// encode; may propose the caption text. Empty with a sentence in error on failure.
QByteArray configureBarcode(zint_symbol& symbol, const EtkObject& object, QString& readableText,
                            QString& error);

// Escapes data for zint's extra Code 128 escape mode.
QByteArray escapeCode128(const QByteArray& data, bool separatorAsFnc1);

// Checks and completes barcode input of the editor and of print inputs:
// retail check digits, GS1 check digits, then a test encoding.
bool normalizeBarcodeInput(EtkObject& object, QString& error);

} // namespace marvolect

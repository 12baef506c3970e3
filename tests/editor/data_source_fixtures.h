#pragma once
// A label for the data-source tests: T1 "Artikel" takes ten parts of T2 and
// B1 (odd rows from T2, even rows from B1, row n from character n), then
// T2 "ABCDEFGH", B1 "4711" and a graphic.

#include "editor_fixtures.h"

namespace marvolect::testing {

inline EtkDocument tenCopyRows()
{
    EtkObject t1 = numbered(text("ABC", 5, 5, 40, 8, -1), 1);
    t1.label = QStringLiteral("Artikel");
    t1.dataMode = 4;
    for (int slot = 1; slot <= 10; ++slot)
        t1.copyFields[slot] = EtkCopyField{slot % 2 ? 'T' : 'B', slot % 2 ? 2 : 1, slot, 1};
    EtkObject t2 = numbered(text("ABCDEFGH", 5, 15, 40, 8, -1), 2);
    EtkObject b1 = numbered(barcode(21, "4711", 5, 25, 40, 15), 1);
    EtkDocument document = withObjects({t1, t2, b1, box(ObjectKind::Graphic, 60, 5, 10, 10)});
    document.lastTextNumber = 2;
    document.lastBarcodeNumber = 1;
    return document;
}

} // namespace marvolect::testing

#pragma once
// One page of a PDF file as a new label: the whole page as one graphic, or
// its texts, rectangles and barcodes as editable objects.

#include "document/EtkDocument.h"

#include <QString>

namespace marvolect {

struct PdfImportResult
{
    EtkDocument document; // the new label; default while nothing is imported
    QString name;         // the label name offered for it
    int skipped = 0;      // page elements not taken over
};

// `page` is 0-based; `dpi` serves the graphic variant only. True with
// `result` filled, or false with `error` set and `result` back to default.
bool importPdfPage(const QString& path, int page, bool asGraphic, int dpi, PdfImportResult& result,
                   QString& error);

} // namespace marvolect

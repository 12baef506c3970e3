#pragma once
// One page of a PDF file as a new label: the whole page as one graphic, or
// its texts, rectangles and barcodes as editable objects.

#include "document/EtkDocument.h"

#include <QString>

#include <atomic>
#include <chrono>

namespace marvolect {

struct PdfImportResult
{
    EtkDocument document; // the new label; default while nothing is imported
    QString name;         // the label name offered for it
    int skipped = 0;      // page elements not taken over
};

// How much CPU time of the importing thread one page may take: a few
// seconds in an optimised build (the same page gets the same answer however
// busy the machine is). Sanitized builds run many times slower and get a
// minute.
std::chrono::milliseconds pdfPageTime();

// `page` is 0-based; `dpi` serves the graphic variant only. True with
// `result` filled, or false with `error` set and `result` back to default.
// Setting `cancel` (from any thread) ends the import within a fraction of a
// second with the message "Der PDF-Import wurde abgebrochen."; a page that
// takes more than `budget` of the thread's CPU time ends with a message
// that it is too complex, with advice where another way may succeed.
bool importPdfPage(const QString& path, int page, bool asGraphic, int dpi, PdfImportResult& result,
                   QString& error, const std::atomic_bool* cancel = nullptr,
                   std::chrono::milliseconds budget = pdfPageTime());

} // namespace marvolect

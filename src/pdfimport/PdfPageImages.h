#pragma once
// The two renderings of a page the import makes: a colour PNG for the
// graphic variant and a gray image for the barcode scan. Both take the engine
// mutex themselves and throw PdfFailure (std::bad_alloc when memory runs out).

#include "pdfimport/PdfContent.h"

#include <QByteArray>
#include <QRectF>

namespace marvolect {

// The page at `dpi` (36..600) as PNG bytes carrying that resolution; a
// rendering `stop` broke off is not encoded (the encoding is its output).
QByteArray renderPagePng(const PdfFile& file, int page, int dpi, PdfStop* stop = nullptr);

// The page at up to 300 dpi and about 16 million pixels, for the scan.
GrayImage renderGrayPage(const PdfFile& file, int page);

// The page's part `area` (points) at `pixelsPerPoint`, for a second look at
// a symbol; at most 4 million pixels (empty beyond).
GrayImage renderGrayRegion(const PdfFile& file, int page, const QRectF& area, double pixelsPerPoint);

} // namespace marvolect

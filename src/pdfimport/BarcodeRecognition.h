#pragma once
// Barcodes on a PDF page: Code 128 symbols drawn as black rectangles, and
// symbols of any kind found in a gray rendering of the page. Both turn the
// pieces that drew a symbol into one PdfBarcode.

#include "pdfimport/PdfContent.h"

#include <QRectF>

#include <functional>
#include <vector>

namespace marvolect {

// Bar and space widths in modules of the Code 128 symbol values 0 to 105, six
// digits each, bar first (as ISO/IEC 15417 tabulates them).
extern const char* const kCode128Patterns[106];
inline constexpr const char* kCode128Stop = "2331112";

// `text` without the characters up to U+0020 at both ends (how a text line is
// compared with a barcode's data).
QString trimmedLow(const QString& text);

// `line` becomes the human-readable text of `barcode`, shown below bars of
// `barHeight` points.
void takeCaption(PdfBarcode& barcode, const PdfText& line, double barHeight);

// `text` without any white space.
QString withoutSpaces(const QString& text);

// The caption of `barcode` printed in pieces: from `leastRuns` untaken runs
// below the symbol `space` (centred at most `before`/`after` beyond its ends),
// on one line or wrapped over following lines, whose texts joined equal
// `caption` (the barcode's data when empty) apart from white space. Marks
// them in `taken` and takes the caption; false when no such pieces are found.
bool takeSplitCaption(PdfBarcode& barcode, const std::vector<PdfText>& texts, std::vector<bool>& taken,
                      const Space& space, double before, double after, int leastRuns,
                      const QString& caption = QString());

// Code 128 symbols in code set C drawn as upright filled black rectangles:
// the decoded symbols; their bars and human-readable lines leave the page.
std::vector<PdfBarcode> recognizeVectorBarcodes(PdfPage& page);

// The page's part `area` (points) rendered gray at `pixelsPerPoint`; empty
// when it cannot be rendered.
using PageRegionRenderer = std::function<GrayImage(const QRectF& area, double pixelsPerPoint)>;

// Scans `image` (the page rendered gray) and appends the usable symbols to
// `barcodes` (which holds those found so far); the rectangles and text lines
// that drew them leave the page. A symbol is read a second time from
// `renderRegion`'s finer rendering of its place, when given, else from
// `image`. Throws PdfFailure when the scan fails or `stop` ends it (between
// the reader's passes).
void recognizeImageBarcodes(PdfPage& page, const GrayImage& image, std::vector<PdfBarcode>& barcodes,
                            const PdfStop* stop = nullptr, const PageRegionRenderer& renderRegion = {});

// For a linear type the quiet zones zint puts before and after the bars when
// they span `width`; for other types only whether zint encodes the data.
bool encodingMargins(int symbology, const PdfBarcode& barcode, double width, double& left, double& right);

} // namespace marvolect

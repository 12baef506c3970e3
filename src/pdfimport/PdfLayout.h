#pragma once
// The records of an imported page as label objects: texts, barcodes and
// rectangles placed in millimetres with their quarter turn and free angle.

#include "document/EtkDocument.h"
#include "pdfimport/PdfContent.h"

#include <QSizeF>

#include <vector>

namespace marvolect {

// Replaces the document's objects with the placed records (highest drawing
// order first) and returns the page's skipped count plus the records not
// placed. Throws PdfFailure when nothing can be placed.
int layoutObjects(EtkDocument& document, const PdfPage& page, const std::vector<PdfBarcode>& barcodes);

// Position, size and turn of `object` from the record's corner at the start
// of its reading direction (points), its unturned size (mm) and its angle
// (degrees, clockwise on the page).
void placeObject(EtkObject& object, double x, double y, const QSizeF& sizeMm, double angle);

// Whether a record box (points, degrees) is plausible and overlaps the page.
bool geometryValid(double x, double y, double width, double height, double pageWidth, double pageHeight,
                   double angle);

} // namespace marvolect

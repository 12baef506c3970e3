#pragma once
// Barcode artwork: zint's vector output placed into an object's own box
// (bars, symbol area, captions), and its painting with the module width
// fitted to the output raster.

#include "document/EtkDocument.h"
#include "render/LabelRenderer.h"

#include <QFont>
#include <QString>
#include <QTransform>

struct zint_symbol;

namespace marvolect {

// Encodes a barcode object and lays it out into artwork (left untouched on
// failure). True with nothing drawn for empty text, type 20 or an empty box.
bool prepareBarcodeArtwork(const EtkObject& object, LabelRenderer::Artwork& artwork, QString& error);

// Fills artwork from an encoded symbol with vector output.
void layoutBarcode(const EtkObject& object, const zint_symbol& symbol, const QString& readableText,
                   LabelRenderer::Artwork& artwork);

// The fonts of a barcode's captions at their size: one for characters set
// in cells, one for lines (spaced when the object asks for it).
struct CaptionFonts
{
    QFont cell;
    QFont line;
};
CaptionFonts captionFonts(const EtkObject& object, double sizeMm);
// Measures the artwork's captions in the fonts they are painted in (done
// by layoutBarcode).
void measureCaptions(const EtkObject& object, LabelRenderer::Artwork& artwork);

// The transform that shrinks the symbol to a whole number of raster dots per
// module, centred in its box; identity when no fitting applies. rasterDpi > 0
// is the output's resolution, < 0 takes it from deviceTransform.
QTransform barcodeRasterFit(const EtkObject& object, double moduleMm, double rasterDpi,
                            const QTransform& deviceTransform);

// Paints the artwork in the object's own box (mm) in the object's colour.
void paintBarcodeArtwork(QPainter& painter, const EtkObject& object,
                         const LabelRenderer::Artwork& artwork, double rasterDpi);

} // namespace marvolect

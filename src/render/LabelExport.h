#pragma once
// The metafile wrappers of the graphic export: a raster laid into an EMF or a
// placeable WMF by our own writer, so the files come out the same on every
// platform. The exports themselves are members of LabelRenderer.

#include <QByteArray>
#include <QImage>
#include <QSizeF>

namespace marvolect {

// Pixels per millimetre of the graphic export (300 dpi).
inline constexpr double GraphicPixelsPerMm = 300 / 25.4;

// An EMF whose frame is the area in 0.01 mm, holding the image as one
// top-down 32-bit DIB stretched over it; empty when the image is null, a side
// exceeds 32767 pixels or the area is not positive.
QByteArray enhancedMetafileBytes(const QImage& image, const QSizeF& areaMm);

// A placeable WMF of the area: anisotropic mapping with the image's size as
// window and the image as one bottom-up 32-bit DIB; empty under the same
// conditions.
QByteArray placeableMetafileBytes(const QImage& image, const QSizeF& areaMm);

} // namespace marvolect

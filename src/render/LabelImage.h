#pragma once
// Decoding of the picture bytes embedded in a graphic object.

#include "document/EtkDocument.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <optional>

namespace marvolect {

// The decoded picture; a null image when the bytes cannot be decoded.
QImage decodeLabelImage(const EtkObject& object);

// The picture as the label draws it into the object's box: a raster picture
// is decoded scaled down to no more than `pixelsPerMm` over what the box
// shows of it (never up); a metafile as decodeLabelImage plays it.
QImage decodeLabelPicture(const EtkObject& object, double pixelsPerMm);

// Whether decodeLabelPicture gives a picture. The check is no use of the
// picture of its own: decoded for it, the picture counts as used once
// the label that draws it asks for it, not twice.
bool labelPictureDecodes(const EtkObject& object, double pixelsPerMm);
// decodeLabelPicture's picture if it is decoded by now; nothing while it is
// not, instead of decoding it.
std::optional<QImage> decodedLabelPicture(const EtkObject& object, double pixelsPerMm);

// A picture as the label draws it, and whether a PDF should take it without
// loss: line art (few colours: logos, barcodes, text) from a lossless file
// or a metafile. Photos go into a PDF as JPEG, which keeps them a fraction
// of the size.
struct LabelPicture
{
    QImage image;
    bool lossless = false;
};
// As decodeLabelPicture and decodedLabelPicture.
LabelPicture labelPicture(const EtkObject& object, double pixelsPerMm);
std::optional<LabelPicture> knownLabelPicture(const EtkObject& object, double pixelsPerMm);

// The pictures of several objects, each as decodeLabelPicture gives it,
// decoded at once on the cores that are free now (the calling thread
// takes part, so that it never waits for a busy pool).
QList<QImage> decodeLabelPictures(const QList<const EtkObject*>& objects, double pixelsPerMm);

// What a raster picture costs, as its header tells: the pixels its file
// holds (what decoding it goes through) and those kept once it is decoded
// for drawing at `pixelsPerMm`; both 0 for a metafile or when the header
// does not tell.
struct LabelPictureCost
{
    qint64 filePixels = 0;
    qint64 keptPixels = 0;
    QSize kept; // the size it is decoded at, which names it with its bytes
};
LabelPictureCost labelPictureCost(const EtkObject& object, double pixelsPerMm);

// How many pictures this process has decoded so far (each decode, not each
// use): shows tests that the threads of a print share them.
qint64 labelPicturesDecoded();

// The document's background picture as the label shows it; a null image
// without one.
QImage decodeLabelBackground(const EtkDocument& document);

// Whether the object's metafile gives no picture because it is too large to
// draw (too many records, or drawing that would take too long).
bool labelMetafileTooLarge(const EtkObject& object);

// Whether the bytes carry an EMF or placeable WMF signature.
bool isLabelMetafile(const QByteArray& bytes);

} // namespace marvolect

#pragma once
// Metafile pictures: enhanced (EMF) and old Windows metafiles (WMF, raw or
// placeable) replayed by the program's own player onto a QPicture. No system
// metafile service is used, so every embedded metafile is drawn the same way
// on every platform.

#include <QByteArrayView>
#include <QImage>
#include <QPicture>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace marvolect {

struct MetafilePicture
{
    // The replayed drawing, in picture coordinates: reference-device pixels
    // for EMF, the metafile's logical units for WMF.
    QPicture picture;
    // What the metafile covers in picture coordinates; positive in a result.
    QRectF bounds;
    double widthMm = -1;
    double heightMm = -1;
    // Records the player met and does not handle.
    int unsupported = 0;
};

// True when the bytes start like an EMF, a placeable WMF or a raw WMF.
bool isMetafile(QByteArrayView bytes);

// Replays the metafile; no value when the bytes are no playable metafile.
// Malformed records only shorten the replay. `tooLarge`, when given, tells
// whether a metafile was refused for its size (too many records, or drawing
// that would take too long to rasterise) rather than as unreadable.
std::optional<MetafilePicture> readMetafile(QByteArrayView bytes, bool* tooLarge = nullptr);

// The width and height in millimetres that readMetafile gives the metafile,
// read from its headers without playing it where they hold them (an EMF, a
// WMF with a placeable box or a window); none when the bytes are no
// metafile or it has no size. Measuring a large metafile thus costs nothing
// and succeeds even when the picture is refused.
std::optional<QSizeF> metafileSizeMm(QByteArrayView bytes);

// The picture drawn over a transparent image of the given size, its bounds
// stretched to fill it; a null image for an empty size or empty bounds.
QImage rasterizeMetafile(const MetafilePicture& picture, const QSize& size);

} // namespace marvolect

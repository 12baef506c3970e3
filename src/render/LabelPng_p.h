#pragma once
// Module-internal: a PNG decoded row by row straight to a smaller size.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace marvolect {

// Whether the bytes start with the PNG signature.
bool isPng(const QByteArray& bytes);

// The PNG scaled down to `size` (each pixel the average of the file's
// pixels it covers) while its rows are read, so that the picture never
// exists at its full size: an 8000 x 8000 photo costs a few rows instead of
// 256 MB. A null image when the file cannot be read this way (interlaced,
// damaged, or `size` not smaller); the caller then decodes it whole.
QImage decodePngScaled(const QByteArray& bytes, const QSize& size);

} // namespace marvolect

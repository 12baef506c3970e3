#pragma once
// Pictures that become the embedded graphic of an object: shared by the
// graphic files of the view and the images pasted from the clipboard.
// Internal to the editor.

#include "document/EtkDocument.h"

#include <QImage>

namespace marvolect {

// Larger pictures are refused before they are decoded or embedded.
constexpr qint64 kMaxGraphicPixels = 25'000'000;
// Bit of "imageOptions" that the label file keeps only for BMP bytes.
constexpr qint32 kBmpImageFlag = 8;

// Embeds the picture as PNG bytes and clears the BMP-only flag 8; false for a
// null picture, one above kMaxGraphicPixels or when PNG writing fails.
bool embedRasterImage(const QImage& image, EtkObject& object);

} // namespace marvolect

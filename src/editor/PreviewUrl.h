#pragma once
// Images handed to QML without a file: a PNG in a "data:" URL. Internal to
// the editor.

#include <QImage>
#include <QUrl>

namespace marvolect {

// "data:image/png;base64,…" of the image; empty for a null image or when
// it cannot be encoded.
QUrl asPreviewUrl(const QImage& image);

} // namespace marvolect

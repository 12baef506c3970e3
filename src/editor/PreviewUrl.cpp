/*
 * Encodes an image as PNG in memory and wraps its Base64 text in a data URL, returning an empty
 * URL for a null image or when encoding fails.
 */
#include "editor/PreviewUrl.h"

#include <QBuffer>
#include <QByteArray>

namespace marvolect {

QUrl asPreviewUrl(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return QUrl::fromEncoded("data:image/png;base64," + png.toBase64(), QUrl::TolerantMode);
}

} // namespace marvolect

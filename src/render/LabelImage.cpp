// Decoding of embedded graphics: raster files through Qt's readers, metafiles
// through the program's own player (there is no GDI here).

#include "render/LabelImage.h"

#include "document/MetafilePicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>


namespace marvolect {

namespace {

// Graphics come from label files: refuse pictures beyond these before decoding.
constexpr qint64 maxImagePixels = qint64(64) * 1024 * 1024;
constexpr int maxImageSide = 65535;

quint32 wordAt(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

bool isPlaceableWmf(const QByteArray& bytes)
{
    return bytes.size() >= 40 && wordAt(bytes, 0) == 0x9AC6CDD7u;
}

bool isEmf(const QByteArray& bytes)
{
    return bytes.size() >= 88 && wordAt(bytes, 0) == 1 && wordAt(bytes, 40) == 0x464D4520u;
}

QImage decodeRaster(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > maxImageSide || size.height() > maxImageSide
            || qint64(size.width()) * size.height() > maxImagePixels)
            return {};
    }
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// The raster size of a metafile: about 12 px per mm of the object's longer
// side (256..2048 px), the picture's aspect ratio kept.
QSize metafileRasterSize(double pictureWidth, double pictureHeight, const EtkObject& object)
{
    if (!(pictureWidth > 0) || !(pictureHeight > 0) || !std::isfinite(pictureWidth)
        || !std::isfinite(pictureHeight))
        return {};
    double longest = 12 * std::max(object.storedWidth, object.storedHeight);
    if (!std::isfinite(longest))
        longest = 2048;
    const double l = std::clamp(std::round(longest), 256.0, 2048.0);
    const double scale = std::min(l / pictureWidth, l / pictureHeight);
    const int w = std::max(1, int(std::lround(std::min(pictureWidth * scale, l))));
    const int h = std::max(1, int(std::lround(std::min(pictureHeight * scale, l))));
    return {w, h};
}

// Metafiles are played by the program's own player (there is no GDI here).
QImage playMetafile(const QByteArray& bytes, const EtkObject& object)
{
    const std::optional<MetafilePicture> picture = readMetafile(QByteArrayView(bytes));
    if (!picture)
        return {};
    const QSize size = metafileRasterSize(picture->bounds.width(), picture->bounds.height(), object);
    if (size.isEmpty())
        return {};
    return rasterizeMetafile(*picture, size);
}

} // namespace

bool isLabelMetafile(const QByteArray& bytes)
{
    return isPlaceableWmf(bytes) || isEmf(bytes);
}

QImage decodeLabelImage(const EtkObject& object)
{
    const QByteArray& bytes = object.imageData;
    if (bytes.isEmpty())
        return {};
    if (isLabelMetafile(bytes))
        return playMetafile(bytes, object);
    return decodeRaster(bytes);
}

} // namespace marvolect

// Metafile pictures: which player a metafile goes to, and the replayed
// picture drawn into an image. The player itself lives in the Metafile*.cpp
// files behind MetafilePicture_p.h.

#include "document/MetafilePicture_p.h"

#include <QPainter>

namespace marvolect {

using namespace metafile;

namespace {

enum class MetafileKind { None, Emf, Wmf };

// Classifies by the leading bytes: an EMF header, the placeable WMF key, or a raw WMF whose first
// word is 1 or 2 and whose second word is 9.
MetafileKind metafileKind(QByteArrayView bytes)
{
    const Bytes file{bytes.size(), reinterpret_cast<const uchar*>(bytes.data()), 0};
    if (bytes.size() < 4)
        return MetafileKind::None;
    // Bytes that start with 1 but lack the EMF signature fall through to the raw WMF test.
    if (bytes.size() >= 44 && file.u32(0) == 1) {
        if (file.u32(40) == EmfSignature)
            return MetafileKind::Emf;
    } else if (file.u32(0) == PlaceableKey) {
        return MetafileKind::Wmf;
    }
    const quint16 type = file.u16(0);
    if ((type == 1 || type == 2) && file.u16(2) == 9)
        return MetafileKind::Wmf;
    return MetafileKind::None;
}

} // namespace

bool isMetafile(QByteArrayView bytes)
{
    return metafileKind(bytes) != MetafileKind::None;
}

// tooLarge is cleared first, so it reads false whenever no reader sets it.
std::optional<MetafilePicture> readMetafile(QByteArrayView bytes, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    switch (metafileKind(bytes)) {
    case MetafileKind::Emf: return readEmf(bytes, tooLarge);
    case MetafileKind::Wmf: return readWmf(bytes, tooLarge);
    case MetafileKind::None: break;
    }
    return std::nullopt;
}

std::optional<QSizeF> metafileSizeMm(QByteArrayView bytes)
{
    const auto positive = [](const QRectF& r) { return r.width() > 0 && r.height() > 0; };
    switch (metafileKind(bytes)) {
    case MetafileKind::Emf:
        if (const std::optional<EmfGeometry> g = emfGeometry(bytes); g && positive(g->bounds))
            return QSizeF(g->widthMm, g->heightMm);
        return std::nullopt;
    case MetafileKind::Wmf:
        if (const std::optional<WmfGeometry> g = wmfGeometry(bytes); !g) {
            return std::nullopt;
        } else if (positive(g->box)) {
            // The placeable box is converted from WMF units with the header's units per
            // millimetre.
            return QSizeF(g->box.width() / g->unitsPerMm, g->box.height() / g->unitsPerMm);
        }
        // Without a box the size is what the records draw.
        if (const std::optional<MetafilePicture> picture = readWmf(bytes))
            return QSizeF(picture->widthMm, picture->heightMm);
        return std::nullopt;
    case MetafileKind::None: break;
    }
    return std::nullopt;
}

QImage rasterizeMetafile(const MetafilePicture& picture, const QSize& size)
{
    const QRectF& bounds = picture.bounds;
    // Empty output sizes and empty or NaN bounds give a null image; the negated comparisons catch
    // NaN.
    if (size.width() < 1 || size.height() < 1 || !(bounds.width() > 0) || !(bounds.height() > 0))
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    // Scaling then translating maps bounds' top-left to the image origin. Bounds 100x50 at (10,20)
    // into 200x100 shift by (-10,-20), then scale by 2.
    painter.scale(size.width() / bounds.width(), size.height() / bounds.height());
    painter.translate(-bounds.x(), -bounds.y());
    painter.drawPicture(0, 0, picture.picture);
    painter.end();
    return image;
}

} // namespace marvolect

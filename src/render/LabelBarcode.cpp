// Barcode encoding and painting of the label renderer.

#include "render/LabelRenderer.h"

#include "language/Translation.h"

namespace marvolect {

bool LabelRenderer::prepareBarcode(const EtkObject& object, Artwork& artwork, QString& error)
{
    Q_UNUSED(artwork);
    if (object.text.isEmpty())
        return true;
    error = tx("Zint konnte keinen Barcode anlegen.");
    return false;
}

void LabelRenderer::paintBarcode(QPainter& painter, const EtkObject& object, const Artwork& artwork,
                                 double rasterDpi) const
{
    Q_UNUSED(painter);
    Q_UNUSED(object);
    Q_UNUSED(artwork);
    Q_UNUSED(rasterDpi);
}

} // namespace marvolect

#pragma once
// A paint device that writes an enhanced metafile (EMF), for pictures that
// must be stored as EMF bytes: old metafiles without a placeable header are
// replayed by the program's own player and drawn onto it. It writes only
// records that player reads back: paths with pens and brushes, clip paths,
// bitmaps (STRETCHDIBITS) and save/restore; text arrives as outlines.

#include <QByteArray>
#include <QByteArrayView>
#include <QPaintDevice>
#include <QRectF>
#include <QSizeF>

#include <memory>

namespace marvolect {

class EmfPaintEngine;

class EmfWriter : public QPaintDevice
{
public:
    // `bounds`: what the file covers, in the painter's coordinates (one
    // device unit each); `sizeMm`: its size on paper. Both must be positive.
    EmfWriter(const QRectF& bounds, const QSizeF& sizeMm);
    ~EmfWriter() override;
    EmfWriter(const EmfWriter&) = delete;
    EmfWriter& operator=(const EmfWriter&) = delete;

    QPaintEngine* paintEngine() const override;
    // The file once the painter has ended; empty when painting failed or the
    // file would exceed 128 MiB.
    QByteArray data() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<EmfPaintEngine> m_engine;
};

// An old metafile (WMF) converted to EMF bytes with the same picture and
// millimetre size; empty when it cannot be played or the result is too large.
QByteArray enhancedMetafileFromWmf(QByteArrayView wmf);

} // namespace marvolect

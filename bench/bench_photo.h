// A photo as a camera or scanner gives it, for the benchmarks that edit
// labels holding one.
#pragma once

#include "document/EtkDocument.h"

#include <QBuffer>
#include <QImage>

// A graphic of 30 x 20 mm at (2, 2) mm holding a 3000 x 2000 px PNG whose
// pixels do not compress away.
inline marvolect::EtkObject benchPhoto()
{
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 255, (x ^ y) & 255, (x * y) % 251));
    }
    marvolect::EtkObject o;
    o.kind = marvolect::ObjectKind::Graphic;
    o.x = o.y = 2;
    o.width = o.storedWidth = 30;
    o.height = o.storedHeight = 20;
    QBuffer buffer(&o.imageData);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return o;
}

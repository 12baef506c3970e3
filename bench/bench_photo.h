// Photos as a camera or scanner gives them, for the benchmarks that edit or
// print labels holding them.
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

// A PNG of side x side pixels, different for every `index`: a smooth
// background with a row of noise every 48 rows, so that a 4000 x 4000
// picture makes a file of about a megabyte, encoded in a moment.
inline QByteArray benchPicture(int index, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    quint32 seed = 2654435761u * quint32(index + 1);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const bool noise = y % 48 == 0;
        for (int x = 0; x < side; ++x) {
            if (noise) {
                seed = seed * 1664525u + 1013904223u;
                line[x] = 0xff000000u | (seed >> 8);
            } else {
                line[x] = qRgb((index * 37 + x / 16) & 255, (y / 16) & 255, (index * 91) & 255);
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 80); // fast compression
    return png;
}

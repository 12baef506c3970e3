#pragma once
// A fingerprint of what an output shows, for tests that hold the output of
// a changed path to what the program gave before the change: the SHA-1 of
// the pixels, the same whatever file format carried them.

#include <QCryptographicHash>
#include <QImage>

namespace marvolect::testing {

inline QByteArray pixelHash(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const int size[2] = {argb.width(), argb.height()};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(size), sizeof size));
    for (int y = 0; y < argb.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(argb.constScanLine(y)), qsizetype(argb.width()) * 4));
    return hash.result().toHex().left(16);
}

} // namespace marvolect::testing

#pragma once
// The barcode value a print test reads back from what it printed, with
// zxing-cpp (the tests including this link ZXing).

#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QString>

namespace marvolect::testing {

// The value of the barcode zxing-cpp finds first in `image`; empty when it
// finds none.
inline QString barcodeText(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    return QString::fromStdString(ZXing::ReadBarcode(view).text());
}

} // namespace marvolect::testing

#pragma once
// Barcode objects for tests, rendering them through the label renderer and
// reading them back with ZXing.

#include "document/EtkDocument.h"
#include "render/LabelRenderer.h"

#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QPainter>
#include <QString>

namespace marvolect::testing {

inline EtkObject barcodeObject(int type, const QString& text, double width, double height, int display = 0)
{
    EtkObject object;
    object.kind = ObjectKind::Barcode;
    object.barcodeType = type;
    object.text = text;
    object.width = object.storedWidth = width;
    object.height = object.storedHeight = height;
    object.barcodeDisplay = display;
    object.fontFamily = QStringLiteral("Liberation Sans");
    object.barcodeRenderingMode = 0;
    return object;
}

// The object alone on a white page with a margin, prepared for printing and
// painted at dpi with modules fitted to the pixels. Null with error set when
// the preparation fails.
inline QImage renderBarcodeLabel(EtkObject object, double dpi, QString* error = nullptr, double marginMm = 4)
{
    EtkDocument document = newEtkDocument();
    object.x = marginMm;
    object.y = marginMm;
    document.pageWidth = document.labelWidth = object.storedWidth + 2 * marginMm;
    document.pageHeight = document.labelHeight = object.storedHeight + 2 * marginMm;
    document.objects = {object};
    LabelRenderer renderer(document);
    QString message;
    if (!renderer.prepare(message, LabelRenderer::Print)) {
        if (error)
            *error = message;
        return {};
    }
    const double scale = dpi / 25.4;
    QImage image(qRound(document.pageWidth * scale), qRound(document.pageHeight * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        renderer.paint(painter, true);
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Texts of every symbol ZXing finds in a gray image.
inline QStringList readBarcodes(const QImage& gray, ZXing::BarcodeFormats formats, bool addOns = false)
{
    ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                          int(gray.bytesPerLine()));
    ZXing::ReaderOptions options;
    options.setFormats(formats);
    options.setTryHarder(true);
    options.setTryRotate(false);
    if (addOns)
        options.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    QStringList texts;
    for (const ZXing::Barcode& barcode : ZXing::ReadBarcodes(view, options))
        texts << QString::fromStdString(barcode.text());
    return texts;
}

} // namespace marvolect::testing

// Symbol kinds as a column of a test table.
Q_DECLARE_METATYPE(ZXing::BarcodeFormats)

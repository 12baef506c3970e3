#pragma once
// Files for the PDF import tests: written into a folder of the test's making.

#include "test_files.h"
#include "render/LabelRenderer.h"
#include "render/ZintCompat.h"
#include "values/LabelVariables.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTransform>

namespace marvolect::testing {

// A black filled rectangle without an outline, which a PDF draws as one
// filled rectangle of the same box.
inline EtkObject blackRectangle(double x, double y, double width, double height)
{
    EtkObject shape;
    shape.kind = ObjectKind::Shape;
    shape.x = x;
    shape.y = y;
    shape.width = shape.storedWidth = width;
    shape.height = shape.storedHeight = height;
    shape.filled = true;
    shape.background = QColor(Qt::black);
    shape.strokeStyle = 3;
    return shape;
}

// A label exported as the program prints it to PDF (variables resolved).
inline bool writeLabelPdf(EtkDocument document, const QString& path, QString& error)
{
    LabelVariableOptions options;
    if (!resolveLabelVariables(document, error, options))
        return false;
    LabelRenderer renderer(std::move(document));
    return renderer.prepare(error, LabelRenderer::Print) && renderer.writePdf(path, error);
}

// What zint draws of `data` with the settings of `symbol`, as 8-bit gray;
// null when zint refuses the data.
inline QImage zintImage(const ZintSymbol& symbol, const QByteArray& data)
{
    if (ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                   int(data.size()), 0) >= ZINT_ERROR)
        return {};
    const QImage image(symbol->bitmap, symbol->bitmap_width, symbol->bitmap_height, 3 * symbol->bitmap_width,
                       QImage::Format_RGB888);
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// `plain` encrypted by qpdf (AES-256) with the given passwords, or empty.
inline QByteArray qpdfEncrypted(const QByteArray& plain, const QString& user, const QString& owner)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("plain.pdf"));
    const QString out = dir.filePath(QStringLiteral("locked.pdf"));
    if (!writeBytes(in, plain))
        return {};
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("--user-password=") + user,
                                        QStringLiteral("--owner-password=") + owner, QStringLiteral("--bits=256"),
                                        QStringLiteral("--"), in, out});
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        return {};
    QFile result(out);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

// `image` turned clockwise by `degrees` on a white ground, as 8-bit gray.
inline QImage turned(const QImage& image, double degrees)
{
    const QImage out = image.convertToFormat(QImage::Format_ARGB32).transformed(QTransform().rotate(degrees),
                                                                                Qt::SmoothTransformation);
    QImage white(out.size(), QImage::Format_Grayscale8);
    white.fill(255);
    QPainter painter(&white);
    painter.drawImage(0, 0, out);
    painter.end();
    return white;
}

} // namespace marvolect::testing

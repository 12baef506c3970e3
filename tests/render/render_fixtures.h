/*
 * Helpers that build label documents and objects in code, paint onto white images at a chosen
 * density in pixels per mm, and probe the result by colour. Objects from box, rectangle and text
 * go into a document made by page. The prepared helper returns a renderer for that document.
 * Painting inside rendered gives an image that at and near then check point by point. Text objects
 * share the one font family that testFontFamily registers.
 */
#pragma once
// Documents built in code and pixel probes for the renderer tests.

#include "document/EtkDocument.h"
#include "render/LabelRenderer.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace marvolect::testing {

// A known font file, so measurements do not depend on the machine's fonts.
inline QString testFontFamily()
{
    // The lambda runs once per process through the function-local static; if the font file is
    // missing or fails to load, the family list is empty and an empty name is returned every time.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

inline EtkDocument page(double width = 100, double height = 60)
{
    EtkDocument document = newEtkDocument();
    // Label and page get the same size in mm.
    document.labelWidth = document.pageWidth = width;
    document.labelHeight = document.pageHeight = height;
    return document;
}

inline EtkObject box(ObjectKind kind, double x, double y, double w, double h)
{
    EtkObject object;
    object.kind = kind;
    object.x = x;
    object.y = y;
    object.width = object.storedWidth = w;
    object.height = object.storedHeight = h;
    return object;
}

inline EtkObject rectangle(double x, double y, double w, double h, QColor fill)
{
    EtkObject object = box(ObjectKind::Shape, x, y, w, h);
    object.filled = true;
    // Background and foreground both take the fill colour, so a probe inside the shape sees that
    // colour whichever of the two the renderer paints with.
    object.background = fill;
    object.foreground = fill;
    return object;
}

inline EtkObject text(const QString& content, double x, double y, double w, double h, int fitMode)
{
    EtkObject object = box(ObjectKind::Text, x, y, w, h);
    object.text = content;
    object.fontFamily = testFontFamily();
    object.textFitMode = fitMode;
    return object;
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The bool from save is not checked; a failed encoding shows up only in the returned bytes.
    image.save(&buffer, format);
    return bytes;
}

// Paints with `paint` onto a white image of the given size in mm at `pxPerMm`.
template <typename Paint>
QImage rendered(QSizeF sizeMm, double pxPerMm, Paint paint)
{
    QImage image(qRound(sizeMm.width() * pxPerMm), qRound(sizeMm.height() * pxPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // After scaling, the callback draws in mm: at 10 px/mm a 100 x 60 mm size gives a 1000 x 600
    // image.
    painter.scale(pxPerMm, pxPerMm);
    paint(painter);
    // The painter is ended before the image is returned, so all drawing has reached it.
    painter.end();
    return image;
}

// The colour at a point given in mm.
inline QColor at(const QImage& image, double pxPerMm, double xMm, double yMm)
{
    // Truncation picks the pixel holding the point: at 10 px/mm, 4.95 mm falls in pixel 49.
    return image.pixelColor(int(xMm * pxPerMm), int(yMm * pxPerMm));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    // Alpha is ignored and each channel may differ by tolerance: 250,250,250 is near white at the
    // default 8, but 240 is not.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::unique_ptr<LabelRenderer> prepared(const EtkDocument& document,
                                               LabelRenderer::Preparation mode = LabelRenderer::Print)
{
    auto renderer = std::make_unique<LabelRenderer>(document);
    QString error;
    // A failed preparation only logs a warning, and the renderer is still returned.
    if (!renderer->prepare(error, mode))
        qWarning("prepare failed: %s", qPrintable(error));
    return renderer;
}

} // namespace marvolect::testing

#pragma once
// Symbols drawn into PDF pages as other writers draw them: zint's modules as
// one filled rectangle each, at a chosen module width, wide-to-narrow ratio
// and bar height, turned by any angle; or the same modules as a gray image.

#include "pdf_fixtures.h"

#include "document/EtkDocument.h"
#include "document/EtkLayout.h"
#include "render/ZintCompat.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace marvolect::testing {

// One symbol to draw: zint's data and settings, and how it stands on the page.
struct SymbolDrawing
{
    int symbology = BARCODE_CODE128;
    QByteArray data;
    double moduleMm = 0.33; // narrow module
    double heightMm = 0;    // bar height of a linear symbol; 0 keeps zint's
    double wideRatio = 0;   // wide elements of Code 39, ITF, Codabar in narrow ones; 0 keeps zint's
    double angle = 0;       // reading direction, clockwise on the page
    QPointF centreMm;       // the centre of its modules
};

// A symbol's modules in millimetres, their box from (0, 0), with the light
// margins zint puts before and after them (quiet zones, guard spaces),
// scaled as the modules are.
struct SymbolModules
{
    QList<QRectF> rects;
    QSizeF sizeMm;
    double leftMm = 0;
    double rightMm = 0;
};

inline SymbolModules symbolModules(const SymbolDrawing& drawing)
{
    SymbolModules out;
    ZintSymbol symbol = createZintSymbol();
    symbol->symbology = drawing.symbology;
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    if (ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(drawing.data.constData()),
                                          int(drawing.data.size()), 0) >= ZINT_ERROR ||
        !symbol->vector)
        return out;
    QList<QRectF> zint;
    QRectF span;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r != nullptr; r = r->next) {
        zint << QRectF(r->x, r->y, r->width, r->height);
        span |= zint.back();
    }
    if (zint.isEmpty())
        return out;
    // The narrowest bar or space of the first row is the module.
    QList<QRectF> row;
    for (const QRectF& r : zint) {
        if (std::abs(r.top() - span.top()) < 1e-3)
            row << r;
    }
    std::sort(row.begin(), row.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    double narrow = HUGE_VAL;
    for (qsizetype i = 0; i < row.size(); ++i) {
        narrow = std::min(narrow, row[i].width());
        if (i > 0 && row[i].left() - row[i - 1].right() > 1e-3)
            narrow = std::min(narrow, row[i].left() - row[i - 1].right());
    }
    const double k = drawing.moduleMm / narrow;
    if (drawing.wideRatio > 0) {
        // One row of bars and spaces, rebuilt with the ratio asked for.
        const auto width = [&](double units) {
            return units > 1.5 * narrow ? drawing.wideRatio * drawing.moduleMm : drawing.moduleMm;
        };
        double x = 0;
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                x += width(row[i].left() - row[i - 1].right());
            const double w = width(row[i].width());
            out.rects << QRectF(x, 0, w, row[i].height() * k);
            x += w;
        }
    } else {
        for (const QRectF& r : zint)
            out.rects << QRectF((r.x() - span.x()) * k, (r.y() - span.y()) * k, r.width() * k, r.height() * k);
    }
    QRectF box;
    for (const QRectF& r : out.rects)
        box |= r;
    if (drawing.heightMm > 0) {
        for (QRectF& r : out.rects)
            r = QRectF(r.x(), r.y() * drawing.heightMm / box.height(), r.width(), r.height() * drawing.heightMm / box.height());
        box.setHeight(drawing.heightMm);
    }
    out.sizeMm = box.size();
    const double scale = box.width() / span.width();
    out.leftMm = span.left() * scale;
    out.rightMm = (symbol->vector->width - span.right()) * scale;
    return out;
}

// A symbol drawn on a page: the page operators, and its modules.
struct DrawnSymbol
{
    QByteArray content;
    SymbolModules modules;
};

// Symbol millimetres (y down, its modules' box from (0, 0)) to PDF points
// (y up) on a page `pageHeightPt` high, the symbol turned clockwise about
// its centre.
inline QByteArray symbolMatrix(const SymbolDrawing& drawing, const QSizeF& sizeMm, double pageHeightPt)
{
    const double a = drawing.angle * M_PI / 180;
    const double s = kPointsPerMm;
    const double c = std::cos(a), n = std::sin(a);
    const QPointF centre = drawing.centreMm * s;
    const double w = sizeMm.width(), h = sizeMm.height();
    const double e = centre.x() - s * (c * w / 2 - n * h / 2);
    const double f = pageHeightPt - (centre.y() - s * (n * w / 2 + c * h / 2));
    return pdfReal(s * c) + " " + pdfReal(-s * n) + " " + pdfReal(-s * n) + " " + pdfReal(-s * c) + " " + pdfReal(e) +
           " " + pdfReal(f) + " cm";
}

// The symbol as one filled rectangle per run of modules.
inline DrawnSymbol drawSymbol(const SymbolDrawing& drawing, double pageHeightPt)
{
    DrawnSymbol out;
    out.modules = symbolModules(drawing);
    if (out.modules.rects.isEmpty())
        return out;
    out.content = "q " + symbolMatrix(drawing, out.modules.sizeMm, pageHeightPt) + " 0 g\n";
    for (const QRectF& r : out.modules.rects)
        out.content += pdfReal(r.x()) + " " + pdfReal(r.y()) + " " + pdfReal(r.width()) + " " + pdfReal(r.height()) +
                       " re f\n";
    out.content += "Q\n";
    return out;
}

// The symbol as an 8-bit gray image of `dpi` with a light margin, drawn
// over its modules' place: the image object must be named /Im<object>.
inline DrawnSymbol drawSymbolImage(PdfBuilder& pdf, const SymbolDrawing& drawing, double dpi, double pageHeightPt,
                                   QByteArray& xobjects)
{
    DrawnSymbol out;
    out.modules = symbolModules(drawing);
    if (out.modules.rects.isEmpty())
        return out;
    constexpr double kMarginMm = 3;
    const double k = dpi / 25.4;
    const QSizeF size = out.modules.sizeMm;
    QImage image(int(std::ceil((size.width() + 2 * kMarginMm) * k)), int(std::ceil((size.height() + 2 * kMarginMm) * k)),
                 QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        const double my = (y + 0.5) / k - kMarginMm;
        for (const QRectF& r : out.modules.rects) {
            if (my < r.top() || my >= r.bottom())
                continue;
            const int from = int(std::lround((r.left() + kMarginMm) * k));
            const int to = int(std::lround((r.right() + kMarginMm) * k));
            std::fill(line + std::clamp(from, 0, image.width()), line + std::clamp(to, 0, image.width()), uchar(0));
        }
    }
    const int object = addGrayImage(pdf, image);
    xobjects += "/Im" + QByteArray::number(object) + " " + pdfRef(object) + " ";
    // The image's unit square onto its margins' box, the modules' box from
    // (0, 0) in it, turned as the symbol.
    const QSizeF imageMm(image.width() / k, image.height() / k);
    out.content = "q " + symbolMatrix(drawing, size, pageHeightPt) + " " + pdfReal(imageMm.width()) + " 0 0 " +
                  pdfReal(-imageMm.height()) + " " + pdfReal(-kMarginMm) + " " + pdfReal(imageMm.height() - kMarginMm) +
                  " cm /Im" + QByteArray::number(object) + " Do Q\n";
    return out;
}

// One label of an A4 sheet: a symbol of zint's data, and the data the
// program shows for it.
struct SheetLabel
{
    int symbology;
    const char* data;  // zint's input (GS1 application identifiers in brackets)
    const char* shown; // the label editor's data
    int type;          // the program's barcode type
    QSizeF sizeMm;     // the barcode object's size on the program's label
};

// The fifteen labels of an A4 sheet, three across and five down: linear,
// retail, GS1 DataBar (one-row beside stacked) and two-dimensional symbols.
inline QList<SheetLabel> sheetLabels()
{
    return {{BARCODE_CODE128, "MV-2026-0001", "MV-2026-0001", 21, {50, 15}},
            {BARCODE_EANX, "4006381333931", "4006381333931", 1, {40, 20}},
            {BARCODE_UPCA, "036000291452", "036000291452", 3, {40, 20}},
            {BARCODE_CODE39, "CODE-39", "CODE-39", 6, {50, 15}},
            {BARCODE_CODE93, "CODE93 X", "CODE93 X", 18, {50, 15}},
            {BARCODE_C25INTER, "12345670", "12345670", 8, {45, 15}},
            {BARCODE_DBAR_LTD, "0950110153000", "0950110153000", 34, {30, 10}},
            {BARCODE_CODABAR, "A123450B", "A123450B", 5, {45, 15}},
            {BARCODE_DBAR_OMN, "0400638133393", "0400638133393", 33, {40, 12}},
            {BARCODE_DBAR_EXP, "[01]09501101530003[3103]000123", "(01)09501101530003(3103)000123", 35, {60, 12}},
            {BARCODE_DBAR_EXPSTK, "[01]04006381333931[3103]000123", "(01)04006381333931(3103)000123", 36, {40, 20}},
            {BARCODE_QRCODE, "https://example.org/0001", "https://example.org/0001", 26, {25, 25}},
            {BARCODE_PDF417, "PDF417 Vyx 0001", "PDF417 Vyx 0001", 28, {45, 15}},
            {BARCODE_DATAMATRIX, "LOT 2026-17", "LOT 2026-17", 25, {20, 20}},
            {BARCODE_AZTEC, "Aztec Vyx", "Aztec Vyx", 30, {20, 20}}};
}

// The sheet's labels drawn with 0.33 mm modules at zint's heights, centred
// in cells of 68 x 56 mm, each turned by the next of `angles` (cycled).
inline QList<SymbolDrawing> sheetSymbols(const QList<double>& angles)
{
    QList<SymbolDrawing> out;
    const QList<SheetLabel> labels = sheetLabels();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        SymbolDrawing drawing;
        drawing.symbology = labels[i].symbology;
        drawing.data = labels[i].data;
        drawing.angle = angles[i % angles.size()];
        drawing.centreMm = QPointF(37 + 68 * double(i % 3), 36.5 + 56 * double(i / 3));
        out << drawing;
    }
    return out;
}

// A label of the program holding a barcode object for each of `labels`,
// centred and turned as `places` (modules fitted to the box, as it prints).
inline EtkDocument labelDocument(const QList<SheetLabel>& labels, const QList<SymbolDrawing>& places, const QSizeF& pageMm)
{
    EtkDocument label = newEtkDocument();
    label.labelWidth = label.pageWidth = pageMm.width();
    label.labelHeight = label.pageHeight = pageMm.height();
    for (qsizetype i = 0; i < labels.size() && i < places.size(); ++i) {
        EtkObject barcode;
        barcode.kind = ObjectKind::Barcode;
        barcode.barcodeType = labels[i].type;
        barcode.text = QString::fromLatin1(labels[i].shown);
        barcode.width = barcode.storedWidth = labels[i].sizeMm.width();
        barcode.height = barcode.storedHeight = labels[i].sizeMm.height();
        barcode.fontFamily = QStringLiteral("Liberation Sans");
        barcode.barcodeRenderingMode = 1;
        barcode.angleDeg = places[i].angle;
        // Objects turn about their top left corner.
        const double a = places[i].angle * M_PI / 180;
        const QPointF half(barcode.width / 2, barcode.height / 2);
        barcode.x = places[i].centreMm.x() - (half.x() * std::cos(a) - half.y() * std::sin(a));
        barcode.y = places[i].centreMm.y() - (half.x() * std::sin(a) + half.y() * std::cos(a));
        label.objects << barcode;
    }
    updateEtkLayout(label);
    return label;
}

// The sheet as a label of the program.
inline EtkDocument sheetDocument(const QList<double>& angles)
{
    return labelDocument(sheetLabels(), sheetSymbols(angles), QSizeF(210, 297));
}

} // namespace marvolect::testing

// Barcode layout and painting: how the box is shared between bars and
// captions, square two-dimensional modules, caption wrapping, the raster fit
// of the module width and what the painter puts on the page.

#include "render/BarcodeLayout.h"
#include "render/BarcodeTypes.h"
#include "render/LabelText.h"
#include "barcode_fixtures.h"
#include "testmain.h"

#include <QFontMetricsF>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

LabelRenderer::Artwork artworkOf(const EtkObject& object)
{
    LabelRenderer::Artwork artwork;
    QString error;
    if (!prepareBarcodeArtwork(object, artwork, error))
        qWarning("%s", qPrintable(error));
    return artwork;
}

double lineWidthMm(const EtkObject& object, double sizeMm, const QString& text)
{
    return QFontMetricsF(fontFor(object, sizeMm)).horizontalAdvance(text) / 64.0;
}

// Paints artwork into an image of the box at pxPerMm on a ground colour.
QImage paintBox(const EtkObject& object, const LabelRenderer::Artwork& artwork, double pxPerMm,
                QColor ground = Qt::white)
{
    QImage image(qRound(object.storedWidth * pxPerMm), qRound(object.storedHeight * pxPerMm), QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.scale(pxPerMm, pxPerMm);
    paintBarcodeArtwork(painter, object, artwork, 0);
    return image;
}

// Horizontal extent (first, last column) of dark pixels between two rows.
QPair<int, int> inkColumns(const QImage& image, int top, int bottom)
{
    int first = image.width(), last = -1;
    for (int y = qMax(top, 0); y < qMin(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    return {first, last};
}

constexpr double eps = 1e-9;

} // namespace

class BarcodeLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void code128TextBand()
    {
        // Caption below: a band of size + 2 × 0.15 mm under bars starting at the top.
        EtkObject object = barcodeObject(21, QStringLiteral("12345"), 40, 20, 2);
        LabelRenderer::Artwork a = artworkOf(object);
        QCOMPARE(a.captionSizeMm, 2.5);
        QCOMPARE(a.captions.size(), 1);
        QCOMPARE(a.captions[0].text, QStringLiteral("12345"));
        QVERIFY(qAbs(a.modules().boundingRect().top()) < eps);
        QVERIFY(qAbs(a.modules().boundingRect().bottom() - 17.2) < 1e-6);
        QVERIFY(qAbs(a.captions[0].y - 17.35) < 1e-6);
        QCOMPARE(a.captions[0].x, 20.0);
        QVERIFY(qAbs(a.captions[0].width - 39.7) < 1e-9);
        QCOMPARE(a.captions[0].cellWidth, 0.0);
        QVERIFY(a.symbolArea.isEmpty());
        // Code 128 quiet zones of 10 modules lie inside the box.
        QVERIFY(a.modules().boundingRect().left() >= 10 * a.moduleMm - 1e-9);
        QVERIFY(a.modules().boundingRect().right() <= 40 - 10 * a.moduleMm + 1e-9);

        // Caption above: bars from the band down to the bottom.
        object.barcodeDisplay = 1;
        a = artworkOf(object);
        QVERIFY(qAbs(a.modules().boundingRect().top() - 2.8) < 1e-6);
        QVERIFY(qAbs(a.modules().boundingRect().bottom() - 20) < 1e-6);
        QVERIFY(qAbs(a.captions[0].y - 0.15) < 1e-9);

        // A line wider than the box shrinks the size until it fits.
        object = barcodeObject(21, QStringLiteral("A rather long Code 128 caption"), 20, 20, 2);
        a = artworkOf(object);
        QVERIFY(a.captionSizeMm < 2.5);
        QVERIFY(lineWidthMm(object, a.captionSizeMm, object.text) <= 19.7 + 0.1);
        QVERIFY(qAbs(a.modules().boundingRect().bottom() - (20 - a.captionSizeMm - 0.3)) < 1e-6);

        // No caption: the bars take the whole height.
        object.barcodeDisplay = 0;
        a = artworkOf(object);
        QCOMPARE(a.captionSizeMm, 0.0);
        QVERIFY(a.captions.isEmpty());
        QVERIFY(qAbs(a.modules().boundingRect().height() - 20) < 1e-6);

        // Width mode 1: the caption spans the bars' own extent.
        object = barcodeObject(21, QStringLiteral("12345"), 40, 20, 2);
        object.barcodeTextWidthMode = 1;
        a = artworkOf(object);
        QCOMPARE(a.captionSizeMm, 2.5); // min(0.4 × 20, 2.5)
        QVERIFY(qAbs(a.captions[0].x - a.modules().boundingRect().center().x()) < 1e-9);
        QVERIFY(qAbs(a.captions[0].width - a.modules().boundingRect().width()) < 1e-9);
        QVERIFY(a.captions[0].width < 40); // quiet zones are not bars
    }

    void eanLibraryText()
    {
        // An EAN-13 asked for text above still gets zint's digits below.
        const double W = 40, H = 20;
        EtkObject object = barcodeObject(1, QStringLiteral("400638133393"), W, H, 1);
        LabelRenderer::Artwork a = artworkOf(object);
        const double M = a.moduleMm; // linear: the module at full width
        const double size = qMin(0.4 * H, 2.5);
        QCOMPARE(a.captionSizeMm, size);
        const double barsH = H - (size + 2 * M);
        QCOMPARE(a.captions.size(), 3);
        QCOMPARE(a.captions[0].text, QStringLiteral("4"));
        QVERIFY(a.captions[0].rightAligned);
        QCOMPARE(a.captions[0].cellWidth, 0.0);
        QVERIFY(a.captions[0].width >= M);
        QCOMPARE(a.captions[1].text, QStringLiteral("006381"));
        QCOMPARE(a.captions[2].text, QStringLiteral("333931"));
        for (int i = 1; i < 3; ++i) {
            QVERIFY(!a.captions[i].rightAligned);
            QVERIFY(qAbs(a.captions[i].cellWidth - 7 * M) < 1e-9);
            QVERIFY(qAbs(a.captions[i].width - (6 * 7 * M - M)) < 1e-9);
            QVERIFY(qAbs(a.captions[i].y - (barsH + M)) < 1e-9);
        }
        // The leading digit ends left of the first bar.
        QVERIFY(a.captions[0].x < a.modules().boundingRect().left());
        // Guard bars reach 5 modules into the text band.
        QVERIFY(qAbs(a.modules().boundingRect().top()) < eps);
        QVERIFY(qAbs(a.modules().boundingRect().bottom() - (barsH + 5 * M)) < 1e-6);

        // The add-on digits sit above the add-on bars in cells of 9 modules.
        object = barcodeObject(10, QStringLiteral("400638133393+12345"), 55, H, 2);
        a = artworkOf(object);
        QCOMPARE(a.captions.size(), 4);
        const LabelRenderer::Caption& addOn = a.captions[3];
        QCOMPARE(addOn.text, QStringLiteral("12345"));
        QCOMPARE(addOn.y, 0.0);
        QVERIFY(qAbs(addOn.cellWidth - 9 * a.moduleMm) < 1e-9);
        int addOnBars = 0;
        for (const QPolygonF& p : a.modules().toSubpathPolygons()) {
            const QRectF r = p.boundingRect();
            if (r.left() > addOn.x - 25 * a.moduleMm) {
                ++addOnBars;
                QVERIFY(qAbs(r.top() - (a.moduleMm + size)) < 1e-6);
            }
        }
        QVERIFY(addOnBars > 5);

        // No digits at all without a caption; the bars take the whole height.
        object.barcodeDisplay = 0;
        a = artworkOf(object);
        QVERIFY(a.captions.isEmpty());
        QVERIFY(qAbs(a.modules().boundingRect().height() - H) < 1e-6);
    }

    void twoDimensional()
    {
        // Square modules, centred in the box.
        EtkObject qr = barcodeObject(26, QStringLiteral("QR"), 30, 20);
        LabelRenderer::Artwork a = artworkOf(qr);
        QVERIFY(qAbs(a.symbolArea.width() - 20) < 1e-9);
        QVERIFY(qAbs(a.symbolArea.height() - 20) < 1e-9);
        QVERIFY(qAbs(a.symbolArea.center().x() - 15) < 1e-9);
        QVERIFY(qAbs(a.symbolArea.center().y() - 10) < 1e-9);
        QVERIFY(a.symbolArea.contains(a.modules().boundingRect()));
        QVERIFY(qAbs(a.moduleMm - 20.0 / 21) < 1e-9); // version 1: 21 modules

        // Micro PDF417 fills the whole box in mode 0 and keeps square modules in mode 1.
        EtkObject micro = barcodeObject(29, QStringLiteral("Micro PDF"), 30, 20);
        a = artworkOf(micro);
        QCOMPARE(a.symbolArea, QRectF(0, 0, 30, 20));
        QVERIFY(qAbs(a.modules().boundingRect().width() - 30) < 1e-6);
        QVERIFY(qAbs(a.modules().boundingRect().height() - 20) < 1e-6);
        micro.barcodeRenderingMode = 1;
        a = artworkOf(micro);
        QVERIFY(a.symbolArea.width() < 30 || a.symbolArea.height() < 20);
        QVERIFY(qAbs(a.symbolArea.width() / a.symbolArea.height() - 38.0 / 28) < 1e-9); // 38 × 14 rows of 2

        // MaxiCode: hexagons and a bullseye of rings with open centres.
        EtkObject maxi = barcodeObject(42, QStringLiteral("MaxiCode"), 30, 30);
        a = artworkOf(maxi);
        const QRectF area = a.symbolArea;
        QVERIFY(qAbs(area.center().x() - 15) < 1e-9);
        const QPointF bullseye = area.topLeft() + QPointF(area.width() * 0.5, area.height() * 0.5);
        // Along a line from the bullseye's centre outwards dark and light alternate.
        int changes = 0;
        bool last = a.modules().contains(bullseye);
        QVERIFY(!last);
        for (double r = 0; r < area.width() * 0.12; r += area.width() * 0.002) {
            const bool dark = a.modules().contains(bullseye + QPointF(r, 0));
            changes += dark != last;
            last = dark;
        }
        QVERIFY2(changes >= 5, qPrintable(QString::number(changes)));

        // CR LF and lone CR split the caption of a two-dimensional type.
        EtkObject dm = barcodeObject(25, QStringLiteral("A\r\nB\rC"), 20, 20, 2);
        a = artworkOf(dm);
        QCOMPARE(a.captions.size(), 3);
        QCOMPARE(a.captions[0].text, QStringLiteral("A"));
        QCOMPARE(a.captions[1].text, QStringLiteral("B"));
        QCOMPARE(a.captions[2].text, QStringLiteral("C"));
        QCOMPARE(a.captionSizeMm, 2.5);
        QVERIFY(qAbs(a.captions[1].y - a.captions[0].y - 2.5) < 1e-9);
        QVERIFY(qAbs(a.captions[0].y - (20 - (3 * 2.5 + 0.3) + 0.15)) < 1e-9);
        QVERIFY(a.symbolArea.bottom() <= 20 - (3 * 2.5 + 0.3) + 1e-9);
    }

    void twoDimensionalWrapping()
    {
        // A line wider than the box is wrapped at character positions.
        const QString text = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        EtkObject qr = barcodeObject(26, text, 20, 20, 2);
        LabelRenderer::Artwork a = artworkOf(qr);
        QVERIFY(a.captions.size() > 1);
        QString joined;
        for (const LabelRenderer::Caption& c : a.captions) {
            QVERIFY(lineWidthMm(qr, a.captionSizeMm, c.text) <= 20);
            joined += c.text;
        }
        QCOMPARE(joined, text);
        QVERIFY(a.captions.size() * a.captionSizeMm <= 10 + 1e-9);
        QCOMPARE(a.captionSizeMm, 2.5);

        // Too many lines for half the box: the size drops by quarters.
        qr.text = text.repeated(4);
        a = artworkOf(qr);
        double size = 2.5;
        while (size > a.captionSizeMm + 1e-12)
            size *= 0.75;
        QVERIFY2(qAbs(size - a.captionSizeMm) < 1e-12, qPrintable(QString::number(a.captionSizeMm)));
        QVERIFY(a.captionSizeMm < 2.5);
        QVERIFY(a.captions.size() * a.captionSizeMm <= 10 + 1e-9);
        joined.clear();
        for (const LabelRenderer::Caption& c : a.captions)
            joined += c.text;
        QCOMPARE(joined, qr.text);

        // A box too narrow for any character ends at 0.05 mm with the lines as split.
        EtkObject tiny = barcodeObject(25, QStringLiteral("AB\nC"), 0.04, 20, 2);
        a = artworkOf(tiny);
        QCOMPARE(a.captionSizeMm, 0.05);
        QCOMPARE(a.captions.size(), 2);
    }

    void rasterFit_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("renderingMode");
        QTest::addColumn<double>("moduleMm");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QTransform>("device");
        QTest::addColumn<double>("k"); // 1 = no fit
        QTest::addColumn<bool>("both"); // scaled in both directions
        const double s300 = 300 / 25.4;
        QTest::newRow("linear 203 dpi") << 21 << 0 << 0.33 << 203.0 << QTransform() << 2 / (203 * 0.33 / 25.4) << false;
        QTest::newRow("QR 203 dpi") << 26 << 0 << 0.33 << 203.0 << QTransform() << 2 / (203 * 0.33 / 25.4) << true;
        QTest::newRow("Micro PDF417 width only") << 29 << 0 << 0.33 << 203.0 << QTransform() << 2 / (203 * 0.33 / 25.4) << false;
        QTest::newRow("free mode") << 21 << 1 << 0.33 << 203.0 << QTransform() << 1.0 << false;
        QTest::newRow("no raster") << 21 << 0 << 0.33 << 0.0 << QTransform() << 1.0 << false;
        QTest::newRow("module below a dot") << 21 << 0 << 0.3 << 72.0 << QTransform() << 1.0 << false;
        QTest::newRow("whole dots stay") << 21 << 0 << 25.4 / 300 * 3 << 300.0 << QTransform() << 1.0 << false;
        QTest::newRow("device pixels") << 21 << 0 << 0.33 << -1.0 << QTransform::fromScale(s300, s300)
                                       << 3 / (0.33 * s300) << false;
        QTest::newRow("device turned") << 26 << 0 << 0.33 << -1.0
                                       << QTransform(0, s300, -s300, 0, 100, 0) << 3 / (0.33 * s300) << true;
    }

    void rasterFit()
    {
        QFETCH(int, type);
        QFETCH(int, renderingMode);
        QFETCH(double, moduleMm);
        QFETCH(double, dpi);
        QFETCH(QTransform, device);
        QFETCH(double, k);
        QFETCH(bool, both);
        EtkObject object = barcodeObject(type, QStringLiteral("1"), 40, 20);
        object.barcodeRenderingMode = renderingMode;
        const QTransform fit = barcodeRasterFit(object, moduleMm, dpi, device);
        if (k == 1.0) {
            QVERIFY(fit.isIdentity());
            return;
        }
        QVERIFY(qAbs(fit.m11() - k) < 1e-9);
        QVERIFY(qAbs(fit.m22() - (both ? k : 1.0)) < 1e-9);
        // Centred: the box centre stays where it was.
        const QPointF centre = fit.map(QPointF(20, 10));
        QVERIFY(qAbs(centre.x() - 20) < 1e-9);
        QVERIFY(qAbs(centre.y() - 10) < 1e-9);
        // A module spans a whole number of dots.
        const double dotsPerMm = dpi > 0 ? dpi / 25.4 : std::hypot(device.m11(), device.m12());
        const double dots = moduleMm * k * dotsPerMm;
        QVERIFY(qAbs(dots - std::round(dots)) < 1e-6);
    }

    void painting()
    {
        // Two-dimensional symbols get a white ground even on a coloured label.
        EtkObject qr = barcodeObject(26, QStringLiteral("ground"), 20, 20);
        LabelRenderer::Artwork a = artworkOf(qr);
        QImage image = paintBox(qr, a, 10, Qt::red);
        const QPoint inside((a.symbolArea.center() * 10).toPoint());
        int white = 0, red = 0;
        for (int x = int(a.symbolArea.left() * 10) + 1; x < int(a.symbolArea.right() * 10) - 1; ++x) {
            const QRgb p = image.pixel(x, inside.y());
            white += p == qRgb(255, 255, 255);
            red += p == qRgb(255, 0, 0);
        }
        QVERIFY(white > 0);
        QCOMPARE(red, 0);
        // Linear barcodes get none.
        EtkObject code = barcodeObject(21, QStringLiteral("12"), 30, 10);
        image = paintBox(code, artworkOf(code), 10, Qt::red);
        QCOMPARE(image.pixel(image.width() / 2, 1) == qRgb(255, 0, 0) || image.pixel(image.width() / 2 + 1, 1) == qRgb(255, 0, 0), true);

        // Bars in the object's colour.
        code.foreground = QColor(0, 0, 200);
        image = paintBox(code, artworkOf(code), 10);
        bool blue = false;
        for (int x = 0; x < image.width() && !blue; ++x)
            blue = image.pixel(x, 50) == qRgb(0, 0, 200);
        QVERIFY(blue);
    }

    // Symbols made only of rectangles carry them one by one and paint them
    // as rectangles: with the modules fitted to the pixels every row has the
    // runs of dark and light pixels the path gives (at most the whole row
    // moved by a pixel, where the two round an edge differently). Hexagons
    // and circles keep the path.
    void rectangleBars_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rectangles");
        QTest::newRow("Code 128") << 21 << "MV-2026-000123" << true;
        QTest::newRow("GS1-128") << 17 << "(01)04006381333931(10)ABC123" << true;
        QTest::newRow("Code 39") << 6 << "CODE39-123" << true;
        QTest::newRow("EAN-13") << 1 << "400638133393" << true;
        QTest::newRow("QR code") << 26 << "https://example.com/label/000123" << true;
        QTest::newRow("MaxiCode") << 42 << "MaxiCode 123" << false;
        QTest::newRow("DotCode") << 41 << "DotCode 123" << false;
    }
    void rectangleBars()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, rectangles);
        const EtkObject object = barcodeObject(type, text, 30, 20, 2);
        const LabelRenderer::Artwork artwork = artworkOf(object);
        QVERIFY(!artwork.modules().isEmpty());
        QCOMPARE(!artwork.barRects.isEmpty(), rectangles);
        LabelRenderer::Artwork path = artwork;
        path.bars = artwork.modules();
        path.barRects.clear();
        const auto runs = [](const QImage& image, int y) {
            QList<int> lengths;
            int x = 0;
            while (x < image.width() && qGray(image.pixel(x, y)) >= 128)
                ++x;
            const int first = x;
            for (int start = x; x <= image.width(); ++x) {
                if (x == image.width() || (qGray(image.pixel(x, y)) < 128) != (qGray(image.pixel(start, y)) < 128)) {
                    lengths.append(x - start);
                    start = x;
                }
            }
            return qMakePair(first, lengths);
        };
        for (const double pxPerMm : {300 / 25.4, 600 / 25.4}) {
            const auto paint = [&](const LabelRenderer::Artwork& painted) {
                QImage image(qRound(object.storedWidth * pxPerMm), qRound(object.storedHeight * pxPerMm),
                             QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.scale(pxPerMm, pxPerMm);
                paintBarcodeArtwork(painter, object, painted, -1);
                return image;
            };
            const QImage byRects = paint(artwork);
            const QImage byPath = paint(path);
            const QRectF bars = artwork.modules().boundingRect();
            for (const double at : {0.3, 0.5, 0.7}) {
                const int y = int((bars.top() + at * bars.height()) * pxPerMm);
                const auto [rectStart, rectRuns] = runs(byRects, y);
                const auto [pathStart, pathRuns] = runs(byPath, y);
                QVERIFY(qAbs(rectStart - pathStart) <= 1);
                QCOMPARE(rectRuns.mid(0, rectRuns.size() - 1), pathRuns.mid(0, pathRuns.size() - 1));
            }
        }
    }

    void captionWidthModes()
    {
        const double px = 20;
        // Mode 0 keeps the natural width, centred; mode 1 stretches to the whole width.
        EtkObject object = barcodeObject(21, QStringLiteral("12"), 40, 20, 2);
        LabelRenderer::Artwork a = artworkOf(object);
        QImage image = paintBox(object, a, px);
        const int top = int(a.captions[0].y * px) + 1;
        const int bottom = int(20 * px);
        QPair<int, int> ink = inkColumns(image, top, bottom);
        const double natural = lineWidthMm(object, a.captionSizeMm, object.text);
        QVERIFY(qAbs((ink.second - ink.first) / px - natural) < 0.6);
        QVERIFY(qAbs((ink.first + ink.second) / 2.0 / px - 20) < 0.3);

        object.barcodeTextWidthMode = 1;
        a = artworkOf(object);
        image = paintBox(object, a, px);
        ink = inkColumns(image, int(a.captions[0].y * px) + 1, bottom);
        // The ink is the advance stretched to the width, less the side bearings.
        const QFontMetricsF metrics(fontFor(object, a.captionSizeMm));
        const double inkShare = metrics.tightBoundingRect(object.text).width() / metrics.horizontalAdvance(object.text);
        QVERIFY2(qAbs((ink.second - ink.first) / px - a.captions[0].width * inkShare) < 0.5,
                 qPrintable(QStringLiteral("%1 vs %2").arg((ink.second - ink.first) / px).arg(a.captions[0].width)));

        // Two 2D lines of different lengths share the compression of the longer.
        EtkObject dm = barcodeObject(25, QStringLiteral("x"), 20, 20, 2);
        LabelRenderer::Artwork lines;
        lines.captionSizeMm = 3;
        const QString longLine = QStringLiteral("WWWWWWWWWWWW");
        const QString shortLine = QStringLiteral("WWW");
        const auto caption = [](const QString& text, double y) {
            LabelRenderer::Caption line;
            line.text = text;
            line.x = 10;
            line.y = y;
            line.width = 10;
            return line;
        };
        lines.captions = {caption(longLine, 1), caption(shortLine, 8)};
        measureCaptions(dm, lines);
        image = paintBox(dm, lines, px);
        const QPair<int, int> a1 = inkColumns(image, int(1 * px), int(4 * px));
        const QPair<int, int> a2 = inkColumns(image, int(8 * px), int(11 * px));
        const double longNatural = lineWidthMm(dm, 3, longLine);
        const double factor = 10 / longNatural;
        QVERIFY(factor < 1);
        QVERIFY(qAbs((a1.second - a1.first) / px - 10) < 0.5);
        QVERIFY(qAbs((a2.second - a2.first) / px - lineWidthMm(dm, 3, shortLine) * factor) < 0.3);
    }

    void eanDigitCells()
    {
        // Each digit of a group is at most 85 % of its 7-module cell wide, in mode 1 exactly.
        for (int mode : {0, 1}) {
            EtkObject object = barcodeObject(2, QStringLiteral("1234567"), 40, 20, 2);
            object.barcodeTextWidthMode = mode;
            const LabelRenderer::Artwork a = artworkOf(object);
            const double px = 40;
            const QImage image = paintBox(object, a, px);
            const LabelRenderer::Caption& group = a.captions[0];
            QCOMPARE(group.text, QStringLiteral("1234"));
            const int top = int((group.y + 0.1) * px);
            const int bottom = int((group.y + a.captionSizeMm) * px);
            const double cell = group.cellWidth;
            for (int i = 0; i < 4; ++i) {
                const double centre = group.x - 1.5 * cell + i * cell;
                QImage slice = image.copy(int((centre - cell / 2) * px), top, int(cell * px), bottom - top);
                const QPair<int, int> ink = inkColumns(slice, 0, slice.height());
                const double inkMm = (ink.second - ink.first + 1) / px;
                QVERIFY2(inkMm <= 0.85 * cell + 2 / px, qPrintable(QString::number(inkMm)));
                if (mode == 1)
                    QVERIFY2(inkMm >= 0.85 * cell * 0.6, qPrintable(QString::number(inkMm)));
                QVERIFY(qAbs((ink.first + ink.second) / 2.0 / px - cell / 2) < 0.1);
            }
        }
    }
};

MARVOLECT_TEST_MAIN(BarcodeLayoutTest)
#include "tst_barcodelayout.moc"

// The EMF writer: what is painted onto it plays back through the program's
// own player like the same painting done straight onto an image, and an old
// metafile without placeable header converts to EMF bytes that draw the same.

#include "document/EmfWriter.h"
#include "document/MetafilePicture.h"
#include "metafile_fixtures.h"
#include "testmain.h"

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <functional>

using namespace marvolect;
using namespace mvtest;

namespace {

using Paint = std::function<void(QPainter&)>;

// 200 × 100 picture units rastered at 400 × 200 pixels, so both routes draw at 2 pixels per unit.
const QRectF kBounds(0, 0, 200, 100);
const QSize kRaster(400, 200);

// The direct and the written painting both get these hints, so antialiasing matches between the
// compared images.
void hints(QPainter& painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

// Reference image: transparent, scaled by 400 / 200 = 2 and 200 / 100 = 2, then shifted by the
// bounds origin, which is 0, 0 here.
QImage direct(const Paint& paint)
{
    QImage image(kRaster, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    hints(painter);
    painter.scale(kRaster.width() / kBounds.width(), kRaster.height() / kBounds.height());
    painter.translate(-kBounds.topLeft());
    paint(painter);
    return image;
}

// Paints onto an EmfWriter over kBounds with a physical size of 50 × 25 mm; an empty array when
// begin() fails, which the tests reject. data() is read only after end().
QByteArray written(const Paint& paint)
{
    EmfWriter writer(kBounds, QSizeF(50, 25));
    QPainter painter;
    if (!painter.begin(&writer))
        return {};
    hints(painter);
    paint(painter);
    painter.end();
    return writer.data();
}

// The share of pixels whose channels differ by more than `tolerance`.
double differing(const QImage& a, const QImage& b, int tolerance = 64)
{
    // Images of different sizes count as entirely different.
    if (a.size() != b.size())
        return 1;
    // Both are converted to ARGB32 so pixel() compares the same unpremultiplied form.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 bad = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++bad;
        }
    }
    // For example 800 differing pixels of 400 × 200 = 80000 give 0.01, the most the tests allow.
    return double(bad) / (qint64(x.width()) * x.height());
}

// 4 × 4 alternating pattern: (x + y) even is Blue, so the top-left pixel is Blue.
QImage checker()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? Red : Blue);
    return image;
}

} // namespace

class EmfWriterTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one painting run through both routes; the rows cover strokes, a fill rule under
    // a transform, patterned brushes, images, clips and text.
    void playsLikeThePainting_data()
    {
        QTest::addColumn<Paint>("paint");
        QTest::newRow("filled and stroked paths") << Paint([](QPainter& p) {
            p.setPen(QPen(Blue, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Red);
            p.drawRect(QRectF(10, 10, 60, 40));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(90, 10, 80, 60));
            QPainterPath curve(QPointF(10, 90));
            curve.cubicTo(40, 40, 80, 120, 120, 80);
            p.setPen(QPen(Green, 0));
            p.drawPath(curve);
            p.setPen(QPen(Black, 3, Qt::DashLine, Qt::FlatCap));
            p.drawLine(QPointF(130, 90), QPointF(195, 90));
        });
        QTest::newRow("transformed with a fill rule") << Paint([](QPainter& p) {
            p.translate(100, 50);
            p.rotate(30);
            p.scale(1.5, 1.5);
            QPainterPath star;
            star.setFillRule(Qt::OddEvenFill);
            star.addPolygon(QPolygonF({{0, -30}, {18, 25}, {-28, -10}, {28, -10}, {-18, 25}}));
            star.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(Blue);
            p.drawPath(star);
        });
        QTest::newRow("hatches and textures") << Paint([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QBrush(Red, Qt::DiagCrossPattern));
            p.drawRect(QRectF(5, 5, 90, 90));
            p.setBrush(QBrush(checker()));
            p.drawEllipse(QRectF(105, 5, 90, 90));
        });
        QTest::newRow("images, mirrored and turned") << Paint([](QPainter& p) {
            const QImage image = checker();
            p.drawImage(QRectF(10, 10, 40, 40), image);
            p.save();
            p.translate(110, 10);
            p.scale(-1, 1);
            p.drawImage(QRectF(0, 0, 40, 40), image, QRectF(0, 0, 2, 4));
            p.restore();
            p.translate(150, 50);
            p.rotate(45);
            p.drawImage(QRectF(-20, -20, 40, 40), image);
        });
        QTest::newRow("clips") << Paint([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Red);
            p.setClipRect(QRectF(20, 20, 60, 60));
            p.drawEllipse(QRectF(0, 0, 100, 100));
            QPainterPath round;
            round.addEllipse(QRectF(100, 0, 100, 100));
            p.setClipPath(round);
            p.setClipRect(QRectF(100, 40, 100, 20), Qt::IntersectClip);
            p.setBrush(Blue);
            p.drawRect(kBounds);
            p.setClipping(false);
            p.setBrush(Green);
            p.drawRect(QRectF(0, 90, 200, 10));
        });
        QTest::newRow("text as outlines") << Paint([](QPainter& p) {
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(40);
            p.setFont(font);
            p.setPen(Blue);
            p.drawText(QPointF(10, 60), QStringLiteral("EMF ok"));
        });
    }

    // Writes, reads back, checks that no record counted as unsupported and that the millimetre
    // size and bounds are those given to the writer, then compares the replay with the direct
    // painting.
    void playsLikeThePainting()
    {
        QFETCH(Paint, paint);
        const QByteArray bytes = written(paint);
        QVERIFY(!bytes.isEmpty());
        const auto picture = readMetafile(bytes);
        QVERIFY(picture);
        QCOMPARE(picture->unsupported, 0);
        QVERIFY(qAbs(picture->widthMm - 50) < 0.01 && qAbs(picture->heightMm - 25) < 0.01);
        QVERIFY(qAbs(picture->bounds.width() - 200) < 0.1 && qAbs(picture->bounds.height() - 100) < 0.1);
        const QImage played = rasterizeMetafile(*picture, kRaster);
        const QImage expected = direct(paint);
        QVERIFY2(differing(played, expected) <= 0.01, qPrintable(QString::number(differing(played, expected))));
    }

    // Converts the fixture WMF without placeable header, then checks that the result starts like
    // an EMF and replays to the same picture.
    void rawWmfConvertsToEmf()
    {
        const QByteArray wmf = richWmf(false);
        const auto original = readMetafile(wmf);
        QVERIFY(original);
        const QByteArray emf = enhancedMetafileFromWmf(wmf);
        // 108 bytes is the 88-byte header plus the 20-byte end record, the size Emf::bytes() gives
        // with no records.
        QVERIFY(emf.size() >= 108);
        QCOMPARE(qFromLittleEndian<quint32>(emf.constData()), 1u);
        // Byte 40 is where Emf::header writes the same value: 8 bytes of type and size plus two
        // 16-byte rectangles.
        QCOMPARE(qFromLittleEndian<quint32>(emf.constData() + 40), 0x464D4520u);
        const auto converted = readMetafile(emf);
        QVERIFY(converted);
        QCOMPARE(converted->unsupported, 0);
        QVERIFY(qAbs(converted->widthMm - original->widthMm) < 0.1);
        QVERIFY(qAbs(converted->heightMm - original->heightMm) < 0.1);
        // Both are rasterised at twice the original bounds so their pixel grids match.
        const QSize size(qRound(original->bounds.width() * 2), qRound(original->bounds.height() * 2));
        const QImage a = rasterizeMetafile(*original, size), b = rasterizeMetafile(*converted, size);
        QVERIFY2(differing(a, b) <= 0.01, qPrintable(QString::number(differing(a, b))));
    }

    void refusesWhatIsNoMetafileOrTooLarge()
    {
        // Text that is no metafile and empty input both give no bytes.
        QVERIFY(enhancedMetafileFromWmf(QByteArray("not a metafile")).isEmpty());
        QVERIFY(enhancedMetafileFromWmf(QByteArray()).isEmpty());

        // Five bitmaps of 34 MB each pass the 128 MiB limit: no file at all.
        QImage big(2900, 2900, QImage::Format_ARGB32);
        big.fill(Red);
        // Each 2900 × 2900 image at 4 bytes per pixel is 33,640,000 bytes; five make 168,200,000,
        // above 134,217,728.
        const QByteArray bytes = written([&](QPainter& p) {
            for (int i = 0; i < 5; ++i)
                p.drawImage(QRectF(0, 0, 100, 100), big);
        });
        QVERIFY(bytes.isEmpty());
    }
};

MARVOLECT_TEST_MAIN(EmfWriterTest)
#include "tst_emfwriter.moc"

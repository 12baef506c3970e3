// Graphic objects in label files with raster and metafile contents: a new
// image is measured when written (pixels, or a metafile's millimetres at
// 96 dpi), and the contents load back unchanged.

#include "document/EtkDocument.h"
#include "document/EtkFile.h"
#include "document/MetafilePicture.h"
#include "language/Translation.h"
#include "metafile_fixtures.h"
#include "testmain.h"

#include <QBuffer>
#include <QtEndian>

using namespace marvolect;
using namespace mvtest;

namespace {

// Encodes a solid dark-cyan RGB32 image of the given size in the given Qt format, so each row gets
// real file bytes whose pixel size is known.
QByteArray imageFile(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Builds a new document with one 30 × 20 graphic object holding the given image bytes and option
// bits.
EtkDocument withGraphic(const QByteArray& image, qint32 options)
{
    EtkDocument doc = newEtkDocument();
    EtkObject graphic;
    graphic.kind = ObjectKind::Graphic;
    graphic.width = 30;
    graphic.height = 20;
    graphic.imageData = image;
    graphic.imageOptions = options;
    doc.objects.append(graphic);
    return doc;
}

// Reads eight little-endian bytes at the offset and copies their bits into a double. The caller
// must keep at least eight bytes after the offset.
double f64At(const QByteArray& b, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

class MetafileGraphicsTest : public QObject
{
    Q_OBJECT

private slots:
    void measuredWhenWritten_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("metafile");
        QTest::addColumn<bool>("keepsBit3");

        // Raster rows expect their pixel size. Only the BMP row expects option bit 8 to survive
        // the round trip.
        QTest::newRow("PNG") << imageFile(300, 200, "PNG") << 300.0 << 200.0 << false << false;
        QTest::newRow("BMP") << imageFile(30, 20, "BMP") << 30.0 << 20.0 << false << true;
        QTest::newRow("JPEG") << imageFile(40, 10, "JPEG") << 40.0 << 10.0 << false << false;
        // 50.8 × 25.4 mm.
        QTest::newRow("EMF") << Emf(QRect(QPoint(0, 0), QPoint(5080, 2540))).bytes() << 192.0 << 96.0 << true
                             << false;
        // 1000 × 500 units at 1440 per inch: 17.64 × 8.82 mm.
        Wmf placeable(true, QRect(0, 0, 1000, 500), 1440);
        // At 96 dpi, 1000 / 1440 inch × 96 = 66.7, written as 67, and 500 / 1440 × 96 = 33.3,
        // written as 33.
        QTest::newRow("placeable WMF") << placeable.bytes() << 67.0 << 33.0 << true << false;
        // A window of 400 × 300 at 96 units per inch.
        Wmf raw(false);
        // Only the extent sets the expected size, so the origin of 100, 50 leaves it at 400 × 300.
        raw.windowOrg(100, 50).windowExt(400, 300);
        QTest::newRow("raw WMF") << raw.bytes() << 400.0 << 300.0 << true << false;
    }
    void measuredWhenWritten()
    {
        QFETCH(QByteArray, image);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, metafile);
        QFETCH(bool, keepsBit3);
        QCOMPARE(isMetafile(image), metafile);

        QByteArray bytes;
        QString error;
        QVERIFY2(encodeEtk(withGraphic(image, 8 | 2), bytes, error), qPrintable(error));
        // The body ends right before the image byte and the image's length.
        const qsizetype imageAt = bytes.indexOf(image);
        QVERIFY(imageAt > 101);
        // The image follows a 96-byte body, one byte and a four-byte length, so the body starts
        // 101 bytes before it. The check above keeps that offset positive. Within the body, height
        // is at 32, width at 40 and the metafile flag at 60.
        const qsizetype body = imageAt - 4 - 1 - 96;
        QCOMPARE(f64At(bytes, body + 32), height);
        QCOMPARE(f64At(bytes, body + 40), width);
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + body + 60), metafile ? 1 : 0);

        EtkDocument back;
        QVERIFY2(decodeEtk(bytes, back, error), qPrintable(error));
        QCOMPARE(back.objects.size(), 1);
        QCOMPARE(back.objects[0].imageData, image);
        QCOMPARE(back.objects[0].imageOptions, keepsBit3 ? 8 | 2 : 2);
    }

    // A metafile that does not play, and is no image either, is refused.
    void unplayableMetafile()
    {
        QByteArray bytes;
        QString error;
        // A raw WMF with no records is still recognised as a metafile, but it draws nothing, so
        // encodeEtk must fail with the translated message.
        const QByteArray nothingDrawn = Wmf(false).bytes();
        QVERIFY(isMetafile(nothingDrawn));
        QVERIFY(!encodeEtk(withGraphic(nothingDrawn, 0), bytes, error));
        QCOMPARE(error, tx("Eine Grafik enthält ungültige Bilddaten."));
    }
};

MARVOLECT_TEST_MAIN(MetafileGraphicsTest)
#include "tst_metafile_graphics.moc"

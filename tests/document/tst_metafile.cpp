// Metafile pictures: recognition, dispatch, bounds and millimetres from the
// headers, and rasterising.

#include "document/MetafilePicture.h"
#include "metafile_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace mvtest;

// Data-driven Qt Test cases: each *_data slot fills a table, and the slot of the same name runs
// once per row through QFETCH.
class MetafileTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows set recognising a metafile apart from replaying it: several are recognised as
    // metafiles yet give no picture.
    void recognition_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("metafile");
        QTest::addColumn<bool>("plays");

        // A leading 32-bit value of 1 without the rest of an EMF header is refused both short (4 +
        // 10 = 14 bytes) and long (4 + 60 = 64 bytes).
        QByteArray oneWithoutEmf = Le().u32(1).zeros(60);
        QTest::newRow("three bytes") << QByteArray("\x01\x00\x09", 3) << false << false;
        QTest::newRow("four bytes, no rule") << QByteArray("abcd") << false << false;
        QTest::newRow("value 1 without EMF, short") << QByteArray(Le().u32(1).zeros(10)) << false << false;
        QTest::newRow("value 1 without EMF, long") << oneWithoutEmf << false << false;
        QTest::newRow("bare EMF header") << Emf().header(88) << true << true;
        QTest::newRow("placeable key only") << QByteArray(Le().u32(0x9AC6CDD7)) << true << false;
        // Cut to 25 bytes, the placeable form is still recognised, though nothing plays.
        QTest::newRow("placeable of 25 bytes") << Wmf(true).bytes(false).left(25) << true << false;
        QTest::newRow("raw WMF header, nothing drawn") << Wmf(false).bytes() << true << false;
        QTest::newRow("raw WMF, disk type 2")
            << QByteArray(Le().u16(2).u16(9).zeros(14).raw(Le().u32(3).u16(0x041B).bytes)) << true << false;
        // A header size of 8 where the disk-type rows use 9 is enough to refuse a raw WMF.
        QTest::newRow("raw WMF, wrong header size") << QByteArray(Le().u16(1).u16(8).zeros(20)) << false << false;
        // Overwriting bytes 24 and 25 with 10 spoils the inner header, yet the outer placeable key
        // keeps the bytes recognised.
        QTest::newRow("placeable with wrong inner header")
            << QByteArray(Wmf(true).bytes().replace(24, 2, Le().u16(10).bytes)) << true << false;
    }
    void recognition()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, metafile);
        QFETCH(bool, plays);
        // isMetafile answers recognition alone, while has_value on readMetafile answers whether a
        // picture came out.
        QCOMPARE(isMetafile(bytes), metafile);
        QCOMPARE(readMetafile(bytes).has_value(), plays);
    }

    // The first 44 bytes of a header, up to the signature: bounds and size
    // from the frame at 96 dpi, nothing drawn.
    void bareEmfHeader()
    {
        // The frame is in hundredths of a millimetre: 2540 × 1270 is 25.4 × 12.7 mm, which at 96
        // dpi gives 96 × 48 pixels.
        const Emf emf(QRect(QPoint(0, 0), QPoint(2540, 1270)), QRect(0, 0, 10, 10), QSize(100, 100), QSize(10, 10));
        const auto picture = readMetafile(emf.header(88).left(44));
        QVERIFY(picture);
        QCOMPARE(picture->bounds, QRectF(0, 0, 96, 48));
        QCOMPARE(picture->widthMm, 25.4);
        QCOMPARE(picture->heightMm, 12.7);
        QCOMPARE(picture->unsupported, 0);
        // The raster takes the size of the bounds; a null inkBox means no pixel was drawn.
        const QImage image = rasterOf(*picture);
        QCOMPARE(image.size(), QSize(96, 48));
        QVERIFY(inkBox(image).isNull());
    }

    // px and py are reference-device pixels per millimetre; a zero or negative device or
    // millimetre size falls back, axis by axis, to 96 / 25.4.
    void emfReferenceDevice_data()
    {
        QTest::addColumn<QSize>("device");
        QTest::addColumn<QSize>("millimetres");
        QTest::addColumn<double>("px");
        QTest::addColumn<double>("py");
        QTest::newRow("screen") << QSize(1920, 1080) << QSize(508, 286) << 1920.0 / 508 << 1080.0 / 286;
        QTest::newRow("no millimetres") << QSize(1920, 1080) << QSize(0, 0) << 3.7795275590551185
                                        << 3.7795275590551185;
        // Width -5 falls back for x only, while y takes 600 px / 100 mm = 6.
        QTest::newRow("negative device") << QSize(-5, 600) << QSize(100, 100) << 3.7795275590551185 << 6.0;
    }
    void emfReferenceDevice()
    {
        QFETCH(QSize, device);
        QFETCH(QSize, millimetres);
        QFETCH(double, px);
        QFETCH(double, py);
        // Frame (1000, 500)-(3000, 1500) is 20 × 10 mm lying 10 mm and 5 mm in, so on the screen
        // row x = 10 × 1920 / 508 ≈ 37.8.
        const Emf emf(QRect(QPoint(1000, 500), QPoint(3000, 1500)), QRect(0, 0, 10, 10), device, millimetres);
        const auto picture = readMetafile(emf.bytes());
        QVERIFY(picture);
        QCOMPARE(picture->bounds.x(), 10 * px);
        QCOMPARE(picture->bounds.y(), 5 * py);
        QCOMPARE(picture->bounds.width(), 20 * px);
        QCOMPARE(picture->bounds.height(), 10 * py);
        QCOMPARE(picture->widthMm, 20.0);
        QCOMPARE(picture->heightMm, 10.0);
    }

    void emfFrameFallsBackToBounds()
    {
        // A frame of zero width: the inclusive header bounds, at 96 dpi.
        const Emf emf(QRect(QPoint(0, 0), QPoint(0, 500)), QRect(QPoint(10, 20), QPoint(109, 69)));
        const auto picture = readMetafile(emf.bytes());
        QVERIFY(picture);
        // Inclusive bounds (10, 20)-(109, 69) give 100 × 50, and the millimetres follow at 96 dpi:
        // 100 / 3.78 ≈ 26.5 mm wide.
        QCOMPARE(picture->bounds, QRectF(10, 20, 100, 50));
        QCOMPARE(picture->widthMm, 100 / 3.7795275590551185);
        QCOMPARE(picture->heightMm, 50 / 3.7795275590551185);

        // A frame given right to left has no positive width either.
        const Emf flipped(QRect(QPoint(2540, 0), QPoint(0, 2540)), QRect(QPoint(99, 0), QPoint(0, 99)));
        const auto other = readMetafile(flipped.bytes());
        QVERIFY(other);
        // The reversed bounds (99, 0)-(0, 99) come out normalised to a 100-pixel square at the
        // origin.
        QCOMPARE(other->bounds, QRectF(0, 0, 100, 100));
    }

    void rasterizing()
    {
        // Left half red, right half untouched.
        Emf emf(QRect(QPoint(0, 0), QPoint(2540, 2540)));
        // A 25.4 mm frame makes 96 × 96 bounds, so a rectangle 48 wide covers exactly the left
        // half.
        emf.solidBrush(1, Red).nullPen().rectangle(0, 0, 48, 96);
        const auto picture = readMetafile(emf.bytes());
        QVERIFY(picture);

        // A zero target dimension, or bounds of zero width, yields a null image rather than a
        // scaled one.
        QVERIFY(rasterizeMetafile(*picture, QSize(0, 100)).isNull());
        QVERIFY(rasterizeMetafile(*picture, QSize(100, 0)).isNull());
        MetafilePicture empty = *picture;
        empty.bounds = QRectF(0, 0, 0, 10);
        QVERIFY(rasterizeMetafile(empty, QSize(10, 10)).isNull());

        // Stretched to another aspect ratio: the red half fills the left half.
        const QImage image = rasterizeMetafile(*picture, QSize(200, 50));
        // At 200 × 50 the red covers x below 100; untouched pixels stay fully transparent.
        QCOMPARE(image.size(), QSize(200, 50));
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(near(image.pixelColor(5, 5), Red));
        QVERIFY(near(image.pixelColor(90, 45), Red));
        QCOMPARE(image.pixelColor(110, 5).alpha(), 0);
        QCOMPARE(image.pixelColor(195, 45).alpha(), 0);
    }
};

// The class declares Q_OBJECT inside this source file, which is why the generated moc file is
// included right after this line.
MARVOLECT_TEST_MAIN(MetafileTest)
#include "tst_metafile.moc"

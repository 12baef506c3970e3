// Graphic decoding (raster files, bounds on outside input, metafile
// signatures) and graphic painting (scaling, mirroring, white background,
// white as transparent).

#include "document/EtkFile.h"
#include "language/Translation.h"
#include "render/LabelImage.h"
#include "render/LabelPng_p.h"
#include "render/LabelRenderer.h"
#include "render_fixtures.h"
#include "testmain.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPaintEngine>
#include <QTemporaryDir>
#include <QtEndian>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

constexpr double kPixelsPerMm = 10;

// Four 5 px columns: red, green, blue, yellow.
QImage columns()
{
    QImage image(20, 10, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            image.setPixelColor(x, y, colours[x / 5]);
    return image;
}

EtkObject graphic(const QByteArray& bytes, double w = 20, double h = 20)
{
    EtkObject object = box(ObjectKind::Graphic, 10, 10, w, h);
    object.imageData = bytes;
    return object;
}

// Twenty labels of one picture each, 1000 x 1000 pixels (4 MB decoded),
// each picture different (`tag` tells sets apart).
QList<EtkDocument> pictureLabels(char tag)
{
    QList<EtkDocument> labels;
    for (int i = 0; i < 20; ++i) {
        QImage image(1000, 1000, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 17, 120, 200));
        EtkDocument document = page();
        document.objects = {graphic(encoded(image, "PNG") + QByteArray(i + 1, tag), 80, 80)};
        labels << document;
    }
    return labels;
}

// What a print does with each label of a record: checks its picture, then
// prepares it. The pictures decoded meanwhile.
qint64 checkedAndPrepared(const QList<EtkDocument>& labels)
{
    const qint64 before = labelPicturesDecoded();
    for (const EtkDocument& document : labels) {
        if (!LabelRenderer::pictureDrawable(document.objects.first(), LabelRenderer::Check))
            return -1;
        LabelRenderer renderer(document);
        QString error;
        if (!renderer.prepare(error, LabelRenderer::Check))
            return -1;
    }
    return labelPicturesDecoded() - before;
}

QImage painted(const EtkObject& object, bool ground = false)
{
    EtkDocument document = page();
    document.objects = {object};
    if (ground)
        document.objects.append(rectangle(0, 0, 100, 60, Qt::cyan));
    auto renderer = prepared(document);
    return rendered(renderer->sizeMm(), kPixelsPerMm, [&](QPainter& p) {
        renderer->paintLabel(p, {}, LabelRenderer::AllObjects);
    });
}

quint32 crc32(const char* data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG header announcing a picture of the given size.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = encoded(columns(), "PNG");
    qToBigEndian<quint32>(width, bytes.data() + 16);
    qToBigEndian<quint32>(height, bytes.data() + 20);
    qToBigEndian<quint32>(crc32(bytes.constData() + 12, 17), bytes.data() + 29);
    return bytes;
}

// Little-endian 32-bit words, as metafile records are made of.
void appendWords(QByteArray& bytes, std::initializer_list<quint32> words)
{
    for (quint32 word : words) {
        char raw[4];
        qToLittleEndian<quint32>(word, raw);
        bytes.append(raw, 4);
    }
}

// A 200 x 100 px EMF (frame 52.9 x 26.5 mm at 96 dpi) whose left half is
// filled with opaque grey; the right half draws nothing. With `lines`, that
// many lines from corner to corner follow.
QByteArray greyHalfEmf(int lines = 0)
{
    QByteArray bytes;
    auto put = [&](std::initializer_list<quint32> words) { appendWords(bytes, words); };
    const quint32 frameX = 200 * 2540 / 96;
    const quint32 frameY = 100 * 2540 / 96;
    // Header: type, size, bounds, frame, signature, version, bytes, records,
    // handles + reserved, description, palette, device px, device mm.
    put({1, 88, 0, 0, 199, 99, 0, 0, frameX, frameY, 0x464D4520u, 0x10000, 0, 6, 2, 0, 0, 0, 1024, 768,
         271, 203});
    put({39, 24, 1, 0, 0x00808080u, 0}); // solid grey brush
    put({37, 12, 1});                     // select it
    put({37, 12, 0x80000008u});           // no pen
    put({43, 24, 0, 0, 100, 100});        // rectangle over the left half
    if (lines > 0)
        put({37, 12, 0x80000007u}); // black pen
    for (int i = 0; i < lines; ++i)
        put({54, 16, quint32(i % 2) * 199, quint32((i / 2) % 2) * 99}); // line to a corner
    put({14, 20, 0, 16, 20});             // end of file
    qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + 48);
    return bytes;
}

// A paint engine without blend modes (like a printer), recording images.
class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine()
        : QPaintEngine(QPaintEngine::PaintEngineFeatures(QPaintEngine::AllFeatures) & ~QPaintEngine::BlendModes)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        images.append(image);
    }
    Type type() const override { return QPaintEngine::User; }
    QList<QImage> images;
};

class RecordingDevice : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 254;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

} // namespace

class GraphicTest : public QObject
{
    Q_OBJECT

private slots:
    void rasterFormats_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("PNG");
        QTest::newRow("jpeg") << QByteArray("JPG");
        QTest::newRow("bmp") << QByteArray("BMP");
    }
    void rasterFormats()
    {
        QFETCH(QByteArray, format);
        const QByteArray bytes = encoded(columns(), format.constData());
        const QImage image = decodeLabelImage(graphic(bytes));
        QCOMPARE(image.size(), QSize(20, 10));
        QCOMPARE(image.format(), QImage::fromData(bytes).format());
    }

    void undecodableBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray wmfShort(39, '\0');
        qToLittleEndian<quint32>(0x9AC6CDD7u, wmfShort.data());
        QTest::newRow("three bytes") << QByteArray("abc");
        QTest::newRow("unknown format") << QByteArray(200, 'z');
        QTest::newRow("short placeable WMF") << wmfShort;
        QTest::newRow("truncated PNG header") << encoded(columns(), "PNG").left(30);
        QTest::newRow("huge PNG") << pngClaiming(100000, 100000);
        QTest::newRow("huge but narrow PNG") << pngClaiming(1, 0x7fffffff);
        QTest::newRow("just over the pixel bound") << pngClaiming(8193, 8192);
    }
    void undecodableBytes()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(decodeLabelImage(graphic(bytes)).isNull());
        QVERIFY(!isLabelMetafile(bytes));
    }

    // Whether a preparation draws a picture taken from a record: a damaged
    // one it does not; one a print leaves out (a hidden object) counts as
    // drawn without being decoded; without decoding now, only a picture
    // decoded by then is judged.
    void pictureDrawable()
    {
        QImage noise(40, 40, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb(x * 6, y * 6, (x * y) % 256));
        }
        const QByteArray whole = encoded(noise, "PNG");
        const EtkObject good = graphic(encoded(columns(), "PNG"));
        const EtkObject damaged = graphic(whole.left(whole.size() / 2));
        EtkObject hidden = damaged;
        hidden.conditionHidden = true;
        QVERIFY(LabelRenderer::pictureDrawable(good, LabelRenderer::Check));
        QVERIFY(LabelRenderer::pictureDrawable(hidden, LabelRenderer::Check));
        QVERIFY(LabelRenderer::pictureDrawable(damaged, LabelRenderer::Editor, false));
        const qint64 before = labelPicturesDecoded();
        QVERIFY(!LabelRenderer::pictureDrawable(damaged, LabelRenderer::Check));
        QCOMPARE(labelPicturesDecoded() - before, 1);
        QVERIFY(!LabelRenderer::pictureDrawable(hidden, LabelRenderer::Editor));
        QVERIFY(!LabelRenderer::pictureDrawable(damaged, LabelRenderer::Editor, false));
    }

    void brokenBytesNeverCrash()
    {
        // Every prefix and a few flipped bytes of real files decode or give null.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
        for (const char* format : {"PNG", "JPG", "BMP"}) {
            const QByteArray bytes = encoded(columns(), format);
            for (qsizetype n = 0; n < bytes.size(); n += 7)
                decodeLabelImage(graphic(bytes.left(n)));
            for (qsizetype i = 0; i < bytes.size(); i += 5) {
                QByteArray flipped = bytes;
                flipped[i] = char(flipped[i] ^ 0x5a);
                decodeLabelImage(graphic(flipped));
            }
        }
    }

    // Each change of a label decodes its pictures again: equal bytes give
    // the picture decoded before; bytes of the same size that differ never do.
    void decodedPicturesAreKept()
    {
        const QByteArray bytes = encoded(columns(), "BMP");
        const QImage first = decodeLabelImage(graphic(bytes));
        QVERIFY(!first.isNull());
        QCOMPARE(decodeLabelImage(graphic(bytes)).cacheKey(), first.cacheKey());
        const QByteArray equal(bytes.constData(), bytes.size());
        QCOMPARE(decodeLabelImage(graphic(equal)).cacheKey(), first.cacheKey());

        QByteArray changed = bytes;
        const qsizetype lastPixel = changed.size() - 2;
        changed[lastPixel] = char(changed.at(lastPixel) ^ 0xff);
        const QImage other = decodeLabelImage(graphic(changed));
        QCOMPARE(other.size(), first.size());
        QVERIFY(other.cacheKey() != first.cacheKey());
        QVERIFY(other != first);
    }

    // Pictures no label holds any more stay decoded within a bound: a dozen
    // small ones are all found again (as a print cycling through a dozen
    // record pictures needs), while of pictures whose pixels and files pass
    // 256 MB together the oldest is decoded again.
    void unusedPicturesKeptWithinABound()
    {
        const auto pictures = [](int count, int side, const char* format) {
            QList<QByteArray> list;
            for (int i = 0; i < count; ++i) {
                QImage image(side, side, QImage::Format_RGB32);
                image.fill(QColor::fromHsv(i * 30, 255, 255));
                list << encoded(image, format);
            }
            return list;
        };
        const QList<QByteArray> small = pictures(12, 50, "PNG");
        for (const QByteArray& bytes : small)
            QVERIFY(!decodeLabelImage(graphic(bytes)).isNull());
        const qint64 before = labelPicturesDecoded();
        for (const QByteArray& bytes : small)
            decodeLabelImage(graphic(bytes));
        QCOMPARE(labelPicturesDecoded(), before);

        // 48 MB of file and 64 MB of pixels each.
        const QList<QByteArray> large = pictures(3, 4096, "BMP");
        for (const QByteArray& bytes : large)
            QVERIFY(!decodeLabelImage(graphic(bytes)).isNull());
        const qint64 after = labelPicturesDecoded();
        decodeLabelImage(graphic(large.last()));
        QCOMPARE(labelPicturesDecoded(), after);
        decodeLabelImage(graphic(large.first()));
        QCOMPARE(labelPicturesDecoded(), after + 1);
    }

    // Pictures asked for again once nothing held them (a print whose
    // labels take their pictures from a few files) are kept within the
    // larger bound: 80 MB of them, cycled through, are decoded once more
    // at most and then no more.
    void picturesAskedForAgainKeptLonger()
    {
        QList<QByteArray> cycle;
        for (int i = 0; i < 20; ++i) {
            QImage image(1000, 1000, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 17, 200, 255));
            cycle << encoded(image, "PNG") + QByteArray(i + 1, 'x');
        }
        QList<qint64> decodes;
        for (int pass = 0; pass < 3; ++pass) {
            const qint64 before = labelPicturesDecoded();
            for (const QByteArray& bytes : cycle)
                QVERIFY(!decodeLabelImage(graphic(bytes)).isNull());
            decodes << labelPicturesDecoded() - before;
        }
        QCOMPARE(decodes.first(), 20);
        QCOMPARE_LE(decodes.at(1), 20);
        QCOMPARE(decodes.last(), 0);
    }

    // A print checks each record's picture (can it be drawn?) and then
    // prepares the label, which draws it: one use, not a picture asked for
    // again. A print whose every label shows a picture of its own would
    // otherwise keep a quarter gigabyte of pictures no page draws again.
    void pictureCheckedThenDrawnIsOneUse()
    {
        const QList<EtkDocument> labels = pictureLabels('y');
        QCOMPARE(checkedAndPrepared(labels), 20);
        // Pictures used once are kept within 32 MB: at most eight of these
        // (4 MB each decoded) are still at hand for the pages.
        const qint64 drawn = labelPicturesDecoded();
        for (const EtkDocument& document : labels) {
            LabelRenderer renderer(document);
            QString error;
            QVERIFY2(renderer.prepare(error, LabelRenderer::Print), qPrintable(error));
        }
        QCOMPARE_GE(labelPicturesDecoded() - drawn, 12);
    }

    // Records sharing a few picture files: checked and drawn label after
    // label, 80 MB of them are decoded once more at most and then no more.
    void sharedPicturesCheckedAndDrawnKeptLonger()
    {
        const QList<EtkDocument> labels = pictureLabels('z');
        QList<qint64> decodes;
        for (int pass = 0; pass < 3; ++pass)
            decodes << checkedAndPrepared(labels);
        QCOMPARE(decodes.first(), 20);
        QCOMPARE_LE(decodes.at(1), 20);
        QCOMPARE(decodes.last(), 0);
    }

    void metafileSignatures()
    {
        QByteArray emf(88, '\0');
        qToLittleEndian<quint32>(1, emf.data());
        qToLittleEndian<quint32>(0x464D4520u, emf.data() + 40);
        QVERIFY(isLabelMetafile(emf));
        QVERIFY(!isLabelMetafile(emf.left(87)));
        QByteArray wmf(40, '\0');
        qToLittleEndian<quint32>(0x9AC6CDD7u, wmf.data());
        QVERIFY(isLabelMetafile(wmf));
        // A bare EMF header draws nothing: a fully transparent picture.
        qToLittleEndian<quint32>(88, emf.data() + 4);
        const QImage empty = decodeLabelImage(graphic(emf));
        QVERIFY(!empty.isNull());
        QCOMPARE(empty.pixelColor(0, 0).alpha(), 0);
        // A header record whose size is no header's (too small, not whole
        // words, beyond the file) gives no picture, not a blank one.
        for (const quint32 size : {0u, 84u, 90u, 92u, 0x7FFFFFFFu}) {
            QByteArray broken = emf;
            qToLittleEndian<quint32>(size, broken.data() + 4);
            QVERIFY2(decodeLabelImage(graphic(broken)).isNull(), qPrintable(QString::number(size)));
        }
        // A placeable WMF without a valid metafile header cannot be played.
        QVERIFY(decodeLabelImage(graphic(wmf)).isNull());
    }

    void metafilesThroughTheOwnPlayer_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSize>("raster");
        QTest::newRow("small object") << QSizeF(10, 5) << QSize(256, 128);
        QTest::newRow("large object") << QSizeF(200, 100) << QSize(2048, 1024);
        QTest::newRow("30 mm") << QSizeF(30, 30) << QSize(360, 180);
    }
    void metafilesThroughTheOwnPlayer()
    {
        QFETCH(QSizeF, box);
        QFETCH(QSize, raster);
        const QImage image = decodeLabelImage(graphic(greyHalfEmf(), box.width(), box.height()));
        // The longer side exactly, the shorter by the picture's aspect ratio.
        QCOMPARE(image.width(), raster.width());
        QVERIFY(std::abs(image.height() - raster.height()) <= 1);
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        const QColor filled = image.pixelColor(raster.width() / 4, raster.height() / 2);
        QCOMPARE(filled.alpha(), 255);
        QVERIFY(near(filled, QColor(128, 128, 128), 2));
        QCOMPARE(image.pixelColor(raster.width() * 3 / 4, raster.height() / 2).alpha(), 0);
    }

    // A metafile whose drawing is far beyond what a label can show (a storm
    // of lines across it): saving the label measures it by its header
    // without playing it, and printing refuses it with the message.
    void oversizedMetafile()
    {
        EtkDocument document = page();
        document.objects = {graphic(greyHalfEmf(30000))};
        document.objects[0].label = QStringLiteral("Sturm");
        QTemporaryDir folder;
        QString error;
        QVERIFY2(saveEtk(folder.filePath(QStringLiteral("storm.etk")), document, error), qPrintable(error));
        LabelRenderer renderer(document);
        QVERIFY(!renderer.prepare(error, LabelRenderer::Print));
        // Named, and said to be too large: no platform limit.
        QCOMPARE(error, tx("Die Metadatei der Grafik „%1“ ist zu groß, um dargestellt zu werden.")
                            .arg(QStringLiteral("Sturm")));
    }

    // A picture is decoded no finer than it is drawn: at the given
    // resolution over what the box shows of it, never beyond its own size.
    void decodedAtTheDrawnSize_data()
    {
        QTest::addColumn<int>("scaling");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSize>("decoded");
        // 2000 x 1000 pixels at 600 dpi (23.6 px per mm).
        QTest::newRow("stretched") << 0 << QSizeF(10, 5) << QSize(237, 119);
        QTest::newRow("stretched, one side") << 0 << QSizeF(100, 5) << QSize(2000, 119);
        QTest::newRow("fitted") << 1 << QSizeF(10, 10) << QSize(237, 119);
        QTest::newRow("cropped") << 2 << QSizeF(10, 10) << QSize(473, 237);
        QTest::newRow("larger than the picture") << 1 << QSizeF(200, 200) << QSize(2000, 1000);
    }
    void decodedAtTheDrawnSize()
    {
        QFETCH(int, scaling);
        QFETCH(QSizeF, box);
        QFETCH(QSize, decoded);
        QImage big(2000, 1000, QImage::Format_RGB32);
        big.fill(Qt::red);
        EtkObject object = graphic(encoded(big, "PNG"), box.width(), box.height());
        object.imageScaling = scaling;
        const QImage image = decodeLabelPicture(object, 600 / 25.4);
        QCOMPARE(image.size(), decoded);
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::red));
        QCOMPARE(decodeLabelImage(object).size(), big.size());
    }

    // A PNG drawn smaller than it is is averaged down while its rows are
    // read, in every kind of PNG: quarters of 1 px black and white columns,
    // green, half transparent blue and clear. A damaged one is left to
    // Qt's reader.
    void pngScaledWhileRead_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("RGBA") << int(QImage::Format_ARGB32) << false;
        QTest::newRow("RGB") << int(QImage::Format_RGB32) << false;
        QTest::newRow("palette with transparency") << int(QImage::Format_Indexed8) << false;
        QTest::newRow("grey") << int(QImage::Format_Grayscale8) << false;
        QTest::newRow("16-bit grey") << int(QImage::Format_Grayscale16) << false;
        QTest::newRow("16-bit RGBA") << int(QImage::Format_RGBA64) << false;
        QTest::newRow("damaged") << int(QImage::Format_RGB32) << true;
    }
    void pngScaledWhileRead()
    {
        QFETCH(int, format);
        QFETCH(bool, damaged);
        QImage quarters(400, 300, QImage::Format_ARGB32);
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 400; ++x) {
                const bool left = x < 200, top = y < 150;
                quarters.setPixelColor(x, y, top ? (left ? (x % 2 ? Qt::white : Qt::black) : QColor(Qt::green))
                                                 : (left ? QColor(0, 0, 255, 128) : QColor(Qt::transparent)));
            }
        }
        const QImage source = quarters.convertToFormat(QImage::Format(format), Qt::ThresholdDither | Qt::AvoidDither);
        QByteArray png = encoded(source, "PNG");
        if (damaged) {
            for (qsizetype i = png.size() / 2; i < png.size() / 2 + 16; ++i)
                png[i] = char(~png[i]);
        }
        // 10 x 7.5 mm at 600 dpi.
        EtkObject object = graphic(png, 10, 7.5);
        object.imageScaling = 0;
        const QImage drawn = decodeLabelPicture(object, 600 / 25.4);
        QBuffer buffer(&png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(QSize(237, 178));
        const QImage byQt = reader.read();
        QCOMPARE(decodePngScaled(png, QSize(237, 178)).isNull(), damaged);
        QCOMPARE(drawn.isNull(), byQt.isNull());
        if (byQt.isNull())
            return;
        QCOMPARE(drawn.size(), QSize(237, 178));
        // The columns average to grey (where Qt's scaling keeps some of
        // their pattern), the rest is as Qt gives it.
        QVERIFY2(near(drawn.pixelColor(59, 44), QColor(128, 128, 128), 2), qPrintable(drawn.pixelColor(59, 44).name()));
        for (const QPoint& at : {QPoint(177, 44), QPoint(59, 133), QPoint(177, 133)}) {
            const QColor mine = drawn.pixelColor(at), theirs = byQt.pixelColor(at);
            QVERIFY2(std::abs(mine.alpha() - theirs.alpha()) <= 3 && (theirs.alpha() == 0 || near(mine, theirs, 3)),
                     qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(QStringLiteral("%1,%2").arg(at.x()).arg(at.y()),
                                         mine.name(QColor::HexArgb), theirs.name(QColor::HexArgb))));
        }
    }

    // The pictures of one label have two budgets, counted from their
    // headers before any is decoded: the pixels kept once each is decoded
    // no finer than drawn at the output's resolution (256 megapixels), and
    // the pixels decoding them all goes through (384 megapixels). A picture
    // counts once for each size it is drawn at, however many objects show
    // it (each in a copy of its own, as a label file read anew gives them).
    // The first picture beyond either is named with that budget; the window
    // shows the others and warns. Within both, these pictures of
    // 8000 x 8000 are refused only as the headers they are (no budget is
    // named).
    void picturesOfALabelTogether_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<double>("boxMm");
        QTest::addColumn<int>("shared"); // 0: different pictures, 1: one picture, 2: one at a size each
        QTest::addColumn<int>("refused"); // the picture named, 0 for none
        QTest::addColumn<int>("megapixels");
        QTest::addColumn<bool>("windowWarns");
        QTest::newRow("five drawn small") << 5 << 40.0 << 0 << 0 << 0 << false;
        QTest::newRow("six drawn small") << 6 << 40.0 << 0 << 0 << 0 << false;
        QTest::newRow("seven drawn small") << 7 << 40.0 << 0 << 7 << 384 << true;
        // 8000 pixels are 338.7 mm at 600 dpi: kept whole.
        QTest::newRow("four drawn whole") << 4 << 340.0 << 0 << 0 << 0 << false;
        QTest::newRow("five drawn whole") << 5 << 340.0 << 0 << 5 << 256 << false;
        QTest::newRow("one picture 26 times") << 26 << 40.0 << 1 << 0 << 0 << false;
        QTest::newRow("one picture 26 times drawn whole") << 26 << 340.0 << 1 << 0 << 0 << false;
        QTest::newRow("one picture at seven sizes") << 7 << 40.0 << 2 << 7 << 384 << true;
    }
    void picturesOfALabelTogether()
    {
        QFETCH(int, pictures);
        QFETCH(double, boxMm);
        QFETCH(int, shared);
        QFETCH(int, refused);
        QFETCH(int, megapixels);
        QFETCH(bool, windowWarns);
        EtkDocument document = page();
        const QByteArray one = pngClaiming(8000, 8000);
        for (int i = 1; i <= pictures; ++i) {
            const QByteArray bytes = shared == 0 ? one + QByteArray(i, 'x') : QByteArray(one.constData(), one.size());
            const double side = shared == 2 ? boxMm + i : boxMm;
            EtkObject object = graphic(bytes, side, side);
            object.imageScaling = 1;
            object.label = QStringLiteral("Foto %1").arg(i);
            document.objects.append(object);
        }
        const QString overBudget = tx("Die Bilder des Etiketts sind zusammen zu groß (mehr als %1 Megapixel): Die "
                                      "Grafik „%2“ wird nicht geladen.")
                                       .arg(megapixels)
                                       .arg(QStringLiteral("Foto %1").arg(refused));
        LabelRenderer window(document);
        window.setPicturesLater(true);
        QString error;
        QVERIFY2(window.prepare(error, LabelRenderer::Editor), qPrintable(error));
        QCOMPARE(window.warnings().filter(QStringLiteral("Megapixel")), windowWarns ? QStringList{overBudget} : QStringList());

        LabelRenderer renderer(document);
        QVERIFY(!renderer.prepare(error, LabelRenderer::Print));
        if (refused == 0) {
            QCOMPARE(error, tx("Die eingebettete Grafik „%1“ konnte nicht geladen werden.").arg(QStringLiteral("Foto 1")));
            return;
        }
        QCOMPARE(error, overBudget);
    }

    void scaling()
    {
        EtkObject object = graphic(encoded(columns(), "PNG"));
        // Stretch: the whole box, red at its left, yellow at its right.
        object.imageScaling = 0;
        QImage image = painted(object);
        QCOMPARE(at(image, kPixelsPerMm, 11, 11), QColor(Qt::red));
        QCOMPARE(at(image, kPixelsPerMm, 29, 29), QColor(Qt::yellow));

        // Fit: 20 x 10 mm centred, the bands above and below stay empty.
        object.imageScaling = 1;
        image = painted(object);
        QCOMPARE(at(image, kPixelsPerMm, 11, 20), QColor(Qt::red));
        QCOMPARE(at(image, kPixelsPerMm, 20, 12), QColor(Qt::white));
        QCOMPARE(at(image, kPixelsPerMm, 20, 28), QColor(Qt::white));

        // Crop: 40 x 20 mm centred and cut at the box: green and blue show.
        object.imageScaling = 2;
        image = painted(object);
        QCOMPARE(at(image, kPixelsPerMm, 11, 20), QColor(Qt::green));
        QVERIFY(near(at(image, kPixelsPerMm, 28, 20), QColor(Qt::blue)));
        QCOMPARE(at(image, kPixelsPerMm, 9, 20), QColor(Qt::white));
        QCOMPARE(at(image, kPixelsPerMm, 31, 20), QColor(Qt::white));
    }

    void mirroring_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("bottomRight");
        QTest::newRow("none") << 0 << QColor(Qt::red) << QColor(Qt::magenta);
        QTest::newRow("left-right") << 1 << QColor(Qt::yellow) << QColor(Qt::black);
        QTest::newRow("top-bottom") << 2 << QColor(Qt::black) << QColor(Qt::yellow);
        QTest::newRow("both") << 3 << QColor(Qt::magenta) << QColor(Qt::red);
    }
    void mirroring()
    {
        QFETCH(int, options);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, bottomRight);
        QImage picture = columns();
        // Bottom half: black on the left, magenta on the right.
        for (int y = 5; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                picture.setPixelColor(x, y, x < 10 ? Qt::black : Qt::magenta);
        EtkObject object = graphic(encoded(picture, "PNG"), 20, 10);
        object.imageOptions = options | 4;
        const QImage image = painted(object);
        QCOMPARE(at(image, kPixelsPerMm, 11, 11), topLeft);
        QCOMPARE(at(image, kPixelsPerMm, 29, 19), bottomRight);
    }

    void whiteIsTransparentUnlessWhiteBackground()
    {
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 0; y < 10; ++y)
            for (int x = 10; x < 20; ++x)
                picture.setPixelColor(x, y, QColor(128, 128, 128));
        EtkObject object = graphic(encoded(picture, "PNG"), 20, 20);
        object.imageScaling = 1;

        // Multiplied onto what lies below: white shows the ground.
        QImage image = painted(object, true);
        QCOMPARE(at(image, kPixelsPerMm, 15, 20), QColor(Qt::cyan));
        QVERIFY(near(at(image, kPixelsPerMm, 25, 20), QColor(0, 128, 128)));

        // White background: white behind the picture only, not in the bands.
        object.imageOptions = 4;
        image = painted(object, true);
        QCOMPARE(at(image, kPixelsPerMm, 15, 20), QColor(Qt::white));
        QCOMPARE(at(image, kPixelsPerMm, 25, 20), QColor(128, 128, 128));
        QCOMPARE(at(image, kPixelsPerMm, 20, 12), QColor(Qt::cyan));
    }

    void withoutBlendModesPureWhiteIsLeftOut()
    {
        QImage picture(3, 1, QImage::Format_RGB32);
        picture.setPixelColor(0, 0, Qt::white);
        picture.setPixelColor(1, 0, QColor(254, 255, 255));
        picture.setPixelColor(2, 0, Qt::black);
        EtkDocument document = page();
        document.objects = {graphic(encoded(picture, "PNG"), 3, 1)};
        auto renderer = prepared(document);
        RecordingDevice device;
        QPainter painter(&device);
        renderer->paintLabel(painter, {}, LabelRenderer::AllObjects);
        painter.end();
        QCOMPARE(device.engine.images.size(), 1);
        const QImage drawn = device.engine.images.first();
        QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(drawn.pixel(1, 0)), 255);
        QCOMPARE(drawn.pixel(2, 0), qRgb(0, 0, 0));
    }
};

MARVOLECT_TEST_MAIN(GraphicTest)
#include "tst_graphic.moc"

// Label exports written into a temporary folder and read back: the PDF with
// pdfinfo, previews and graphics with Qt's readers, EMF and WMF with the
// program's own metafile player.

#include "document/MetafilePicture.h"
#include "language/Translation.h"
#include "pdf_page.h"
#include "render/LabelExport.h"
#include "render_fixtures.h"
#include "testmain.h"

#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace marvolect;
using namespace marvolect::testing;

// Registers EtkDocument with Qt's meta-type system so that graphicSizes_data can add a column of
// documents and graphicSizes can read it back with QFETCH.
Q_DECLARE_METATYPE(marvolect::EtkDocument)

namespace {

// The tests write this content into a file before an export that is expected to fail. Reading the
// same bytes back afterwards shows that the refused export neither replaced nor truncated the
// file.
const QByteArray Untouched = QByteArrayLiteral("the file as it was");

// Returns an empty array when the file cannot be opened. Tests that compare against Untouched
// therefore also fail if the file was deleted.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares the written byte count with the input size, so a short write fails the test instead of
// leaving a partial Untouched file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// pdfinfo's "Key: value" lines.
QHash<QString, QString> pdfInfo(const QString& path)
{
    // Runs the external pdfinfo tool. It waits up to 60 seconds and returns an empty hash on
    // timeout or a nonzero exit. The caller treats an empty hash as "could not read".
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QHash<QString, QString> info;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        // The line is split at its first colon only, so a value that itself holds colons stays
        // whole. A colon at index 0 or no colon (-1) means the line has no key and is skipped.
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

// Reads a little-endian 16-bit word. Each char is cast to uchar first, so bytes of 0x80 and above
// are not sign-extended into the high bits. For bytes D7 CD it gives 0xCDD7.
quint16 le16(const QByteArray& bytes, int offset)
{
    return quint16(uchar(bytes.at(offset)) | uchar(bytes.at(offset + 1)) << 8);
}

// Builds a little-endian 32-bit value from two le16 halves, low word first. For bytes D7 CD C6 9A
// it gives 0x9AC6CDD7.
quint32 le32(const QByteArray& bytes, int offset)
{
    return quint32(le16(bytes, offset)) | quint32(le16(bytes, offset + 2)) << 16;
}

// Largest per-channel difference between two images of the same size.
int largestDifference(const QImage& a, const QImage& b)
{
    // Both images are converted to RGB32 so that each scanline can be read as a QRgb array
    // whatever format the caller passed. Alpha is not compared. The loops use x's size, so the two
    // images must have the same dimensions.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // Keeps the maximum over all pixels and all three channels. A result of 0 means every
            // red, green and blue value matches exactly.
            worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])),
                              std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col]))});
        }
    }
    return worst;
}

// A page with a barcode whose data zint refuses, prepared for the editor's
// second attempt: the renderer carries the barcode error as firstError.
EtkDocument pageWithBadBarcode()
{
    // Builds a 100 × 60 mm page whose only object is this barcode box at 10,10 with size 40 × 20
    // mm.
    EtkDocument document = page(100, 60);
    EtkObject barcode = box(ObjectKind::Barcode, 10, 10, 40, 20);
    barcode.barcodeType = 1; // EAN-13
    // Non-numeric text for the numeric symbology set on the previous line. This is the data that
    // produces the barcode error.
    barcode.text = QStringLiteral("not digits");
    document.objects = {barcode};
    return document;
}

} // namespace

class ExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every test writes into this one temporary directory, and names such as label.pdf are reused
    // across data rows. Each row therefore overwrites the previous row's file rather than starting
    // from an empty folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Each row gives a page in millimetres, a rotation, and the expected page size in points as
    // pdfinfo reports it.
    void pdfPageSizeAndMetadata_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("widthPt");
        QTest::addColumn<double>("heightPt");
        // Qt's page sizes are whole points: 283.46 × 170.08 becomes 283 × 170.
        QTest::newRow("100 x 60") << 100.0 << 60.0 << 0 << 283.0 << 170.0;
        QTest::newRow("turned 90") << 100.0 << 60.0 << 90 << 170.0 << 283.0;
        QTest::newRow("turned 180") << 100.0 << 60.0 << 180 << 283.0 << 170.0;
        // A4 is 595.28 × 841.89 pt. Rounded to whole points and swapped by the 270 turn, pdfinfo
        // should report 842 × 595.
        QTest::newRow("A4 turned 270") << 210.0 << 297.0 << 270 << 842.0 << 595.0;
    }
    void pdfPageSizeAndMetadata()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, rotation);
        QFETCH(double, widthPt);
        QFETCH(double, heightPt);
        EtkDocument document = page(width, height);
        document.rotation = rotation;
        document.objects = {rectangle(5, 5, 20, 10, Qt::red)};
        const auto renderer = prepared(document);
        const QString file = path(QStringLiteral("label.pdf"));
        QString error;
        QVERIFY2(renderer->writePdf(file, error), qPrintable(error));

        const QHash<QString, QString> info = pdfInfo(file);
        // An empty hash comes back when pdfinfo is missing, timed out or rejected the file. Any of
        // these fails here before the individual keys are checked.
        QVERIFY2(!info.isEmpty(), "pdfinfo could not read the file");
        QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(info.value(QStringLiteral("Creator")), QStringLiteral("MarvolectVyx-Qt"));
        QCOMPARE(info.value(QStringLiteral("Title")), tx("Marvolect Vyx – Etikett"));
        // Matches the leading "W x H pts" of pdfinfo's page size line. Any paper name after it is
        // ignored.
        static const QRegularExpression sizePattern(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts"));
        const QRegularExpressionMatch match = sizePattern.match(info.value(QStringLiteral("Page size")));
        QVERIFY2(match.hasMatch(), qPrintable(info.value(QStringLiteral("Page size"))));
        // The 0.01 tolerance is much smaller than one point, so this confirms the whole-point
        // rounding shown in the data rows.
        QVERIFY2(std::abs(match.captured(1).toDouble() - widthPt) < 0.01, qPrintable(match.captured(0)));
        QVERIFY2(std::abs(match.captured(2).toDouble() - heightPt) < 0.01, qPrintable(match.captured(0)));
    }

    // Line art from a lossless file reaches the PDF without loss (JPEG
    // would blur a logo's or a barcode's edges); photos, and whatever came
    // as a JPEG, as JPEG.
    void pdfPicturesLosslessWhereLineArt_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("encoding");
        // Thin black bars of varying width on white give hard-edged line art with only two
        // colours.
        QImage bars(400, 300, QImage::Format_RGB32);
        bars.fill(Qt::white);
        {
            QPainter painter(&bars);
            for (int x = 20; x < 380; x += 12)
                painter.fillRect(x, 40, 1 + x % 5, 220, Qt::black);
        }
        QImage logo(400, 300, QImage::Format_RGB32);
        logo.fill(Qt::white);
        {
            // Smoothed edges: some thousand shades between the colours.
            QPainter painter(&logo);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(200, 20, 40));
            painter.drawEllipse(QRectF(30.5, 20.5, 340, 180));
            painter.setBrush(QColor(20, 60, 180));
            painter.drawRoundedRect(QRectF(40.3, 210.3, 320, 70), 20, 20);
        }
        QImage photo(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb((x * 7 + y) & 255, (x ^ y) & 255, (x * y) % 251));
        }
        QTest::newRow("bars, PNG") << encoded(bars, "PNG") << QStringLiteral("image");
        // The same bars stored as an 8-bit palette PNG must still reach the PDF losslessly.
        QTest::newRow("bars in a palette, PNG")
            << encoded(bars.convertToFormat(QImage::Format_Indexed8), "PNG") << QStringLiteral("image");
        QTest::newRow("smoothed logo, PNG") << encoded(logo, "PNG") << QStringLiteral("image");
        QTest::newRow("photo, PNG") << encoded(photo, "PNG") << QStringLiteral("jpeg");
        // The bars arrive already JPEG-encoded, so the expected PDF encoding is JPEG even though
        // the content is line art.
        QTest::newRow("bars, JPEG") << encoded(bars, "JPEG") << QStringLiteral("jpeg");
    }
    void pdfPicturesLosslessWhereLineArt()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, encoding);
        EtkDocument document = page(100, 60);
        EtkObject picture = box(ObjectKind::Graphic, 10, 10, 40, 30);
        picture.imageData = file;
        document.objects = {picture};
        const QString pdf = path(QStringLiteral("bild.pdf"));
        QString error;
        QVERIFY2(prepared(document)->writePdf(pdf, error), qPrintable(error));
        const QMap<int, QString> images = pdfImageObjects(pdf, error);
        QVERIFY2(!images.isEmpty(), qPrintable(error));
        // pdfImageObjects maps object numbers to descriptions. The second space-separated word of
        // the first image's description is the encoding, which is compared with the row's "image"
        // or "jpeg".
        QCOMPARE(images.first().section(u' ', 1), encoding);
    }

    // Pages Qt cannot set, or that would have no area, are refused.
    void pdfRefusesPageWithoutArea_data()
    {
        QTest::addColumn<double>("width");
        // Each row varies only the width against a fixed 60 mm height. 0.1 mm is about 0.28 pt,
        // below one point; 1e9 mm is a thousand kilometres.
        QTest::newRow("unknown size") << -1.0;
        QTest::newRow("zero") << 0.0;
        QTest::newRow("under one point") << 0.1;
        QTest::newRow("not a number") << qQNaN();
        QTest::newRow("a thousand kilometres") << 1e9;
    }
    void pdfRefusesPageWithoutArea()
    {
        QFETCH(double, width);
        const auto renderer = prepared(page(width, 60));
        const QString file = path(QStringLiteral("no-area.pdf"));
        writeFile(file, Untouched);
        QString error;
        QVERIFY(!renderer->writePdf(file, error));
        QCOMPARE(error, tx("Das gespeicherte Seitenformat wird vom PDF-Exporter nicht unterstützt."));
        // The refusal happens before the existing file is opened for writing, so the prepared
        // content survives.
        QCOMPARE(readAll(file), Untouched);
    }

    // A renderer whose editor preparation let a barcode error pass refuses the
    // page exports with that error and leaves existing files alone; the
    // graphic export prepares for printing and reports the error itself.
    void firstErrorRefusesPageExports()
    {
        LabelRenderer renderer(pageWithBadBarcode());
        QString error;
        // With EditorRetry, prepare succeeds despite the bad barcode and keeps its message, which
        // firstError returns next.
        QVERIFY2(renderer.prepare(error, LabelRenderer::EditorRetry), qPrintable(error));
        const QString firstError = renderer.firstError();
        QVERIFY(!firstError.isEmpty());

        // The PDF and PNG preview exports are both expected to refuse with exactly the stored
        // first error.
        for (const QString& name : {QStringLiteral("refused.pdf"), QStringLiteral("refused.png")}) {
            const QString file = path(name);
            writeFile(file, Untouched);
            error.clear();
            const bool written = name.endsWith(QLatin1String(".pdf")) ? renderer.writePdf(file, error)
                                                                      : renderer.writePreview(file, error);
            QVERIFY(!written);
            QCOMPARE(error, firstError);
            QCOMPARE(readAll(file), Untouched);
        }
        const QString graphic = path(QStringLiteral("refused-graphic.png"));
        writeFile(graphic, Untouched);
        QVERIFY(!renderer.writeGraphic(graphic, {}, false, error));
        QCOMPARE(error, firstError);
        QCOMPARE(readAll(graphic), Untouched);
    }

    // The expected preview scale is 16 pixels per millimetre, reduced when a side or the pixel
    // total would exceed its limit.
    void previewSizes_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("16 px/mm") << 100.0 << 60.0 << 0 << QSize(1600, 960);
        QTest::newRow("turned 90") << 100.0 << 60.0 << 90 << QSize(960, 1600);
        // 1250 mm at 16 px/mm would be 20000 px. The long side is held at 10000 px, which is 8
        // px/mm, and the 60 mm side then gets 60 × 8 = 480 px.
        QTest::newRow("1250 mm long side") << 1250.0 << 60.0 << 0 << QSize(10000, 480);
        // 10000 × 10000 would be 100 million pixels: the total is capped.
        QTest::newRow("800 mm square capped") << 800.0 << 800.0 << 0 << QSize(5000, 5000);
    }
    void previewSizes()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, rotation);
        QFETCH(QSize, pixels);
        EtkDocument document = page(width, height);
        document.rotation = rotation;
        // The blue 10 × 10 mm square fills the top-left corner, 160 px at 16 px/mm. The page
        // centre stays white.
        document.objects = {rectangle(0, 0, 10, 10, Qt::blue)};
        const auto renderer = prepared(document);
        const QString file = path(QStringLiteral("preview.png"));
        QString error;
        QVERIFY2(renderer->writePreview(file, error), qPrintable(error));

        QImageReader reader(file);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QCOMPARE(image.size(), pixels);
        // The preview's total pixel count must not exceed 25 million.
        QVERIFY(qint64(image.width()) * image.height() <= 25'000'000);
        // The page's top-left corner lands bottom-left when turned by 90.
        const QPoint corner = rotation == 90 ? QPoint(2, image.height() - 3) : QPoint(2, 2);
        QCOMPARE(image.pixelColor(corner), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::white));
    }

    void previewRefusesHugePage()
    {
        // 1300 mm is refused, while 1250 mm in previewSizes is scaled down instead. The refusal
        // leaves the existing file in place.
        const auto renderer = prepared(page(1300, 60));
        const QString file = path(QStringLiteral("huge.png"));
        writeFile(file, Untouched);
        QString error;
        QVERIFY(!renderer->writePreview(file, error));
        QCOMPARE(error, tx("Die Seite ist zu groß für die PNG-Vorschau."));
        QCOMPARE(readAll(file), Untouched);
    }

    // Each row gives a document, a selection of object indexes, whether only the selection counts,
    // and the expected image size at 300 dpi. It also gives the expected area in millimetres and
    // the expected error, which is empty on success.
    void graphicSizes_data()
    {
        QTest::addColumn<EtkDocument>("document");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<bool>("selectionOnly");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("areaMm");
        QTest::addColumn<QString>("error");

        const QString tooLarge = tx("Der Grafikbereich ist für einen Export mit 300 dpi zu groß.");
        const QString nothing = tx("Die Auswahl enthält keine exportierbaren Grafikobjekte.");

        EtkDocument textPage = page(200, 100);
        textPage.objects = {text(QStringLiteral("Export"), 30, 40, 50, 20, 0)};
        // 50 mm at 300 dpi is 590.55 px, rounded to 591. 20 mm is 236.22 px, rounded to 236.
        QTest::newRow("50 x 20 text") << textPage << QList<int>() << false << QSize(591, 236) << QSizeF(50, 20)
                                      << QString();

        EtkDocument hairline = page(200, 100);
        // A line shape of zero height. Its stroke width supplies the area's height: 80 mm gives
        // 945 px and 0.5 mm gives 6 px.
        EtkObject line = box(ObjectKind::Shape, 10, 50, 80, 0);
        line.shapeType = 1;
        line.strokeMm = 0.5;
        EtkObject flatText = text(QStringLiteral("x"), 10, 20, 80, 0, 0);
        hairline.objects = {line, flatText};
        QTest::newRow("line keeps its stroke width")
            << hairline << QList<int>{0} << true << QSize(945, 6) << QSizeF(80, 0.5) << QString();
        // Text of zero height is given 0.1 mm, which is 1.18 px and rounds to 1 px.
        QTest::newRow("flat text keeps 0.1 mm")
            << hairline << QList<int>{1} << true << QSize(945, 1) << QSizeF(80, 0.1) << QString();

        // Two objects far apart: the area is their union.
        EtkDocument pair = page(300, 200);
        pair.objects = {rectangle(10, 10, 20, 10, Qt::red), rectangle(100, 50, 10, 20, Qt::green)};
        // The union runs from 10 to 110 mm across and from 10 to 70 mm down: 100 × 60 mm, or 1181
        // × 709 px.
        QTest::newRow("union of two") << pair << QList<int>() << false << QSize(1181, 709) << QSizeF(100, 60)
                                      << QString();

        // Hidden objects and formatting frames stay out; nothing left gives
        // the first label cell.
        EtkDocument hidden = page(300, 200);
        hidden.labelWidth = 40;
        hidden.labelHeight = 30;
        EtkObject invisible = rectangle(100, 50, 10, 20, Qt::red);
        invisible.printVisible = false;
        EtkObject frame = box(ObjectKind::Frame, 0, 0, 200, 150);
        hidden.objects = {invisible, frame};
        // With the invisible rectangle and the frame left out, the area falls back to the 40 × 30
        // mm label cell, giving 472 × 354 px.
        QTest::newRow("first label cell") << hidden << QList<int>() << false << QSize(472, 354) << QSizeF(40, 30)
                                          << QString();
        // Selecting the object explicitly includes it even though it is not printed: 10 × 20 mm
        // gives 118 × 236 px.
        QTest::newRow("hidden object selected")
            << hidden << QList<int>{0} << true << QSize(118, 236) << QSizeF(10, 20) << QString();
        // A frame alone, or an empty selection when selectionOnly is set, gives a null image and
        // the "nothing exportable" message.
        QTest::newRow("only a frame selected") << hidden << QList<int>{1} << true << QSize(0, 0) << QSizeF() << nothing;
        QTest::newRow("nothing selected") << hidden << QList<int>() << true << QSize(0, 0) << QSizeF() << nothing;

        EtkDocument wide = page(1000, 100);
        wide.objects = {rectangle(0, 0, 846, 10, Qt::red)};
        // 846 mm is 9992.1 px and is accepted. 900 mm is about 10630 px and is refused, so the
        // width limit lies between the two.
        QTest::newRow("9992 pixels wide") << wide << QList<int>() << false << QSize(9992, 118) << QSizeF(846, 10)
                                          << QString();
        wide.objects = {rectangle(0, 0, 900, 10, Qt::red)};
        QTest::newRow("900 mm wide") << wide << QList<int>() << false << QSize(0, 0) << QSizeF() << tooLarge;
        EtkDocument square = page(600, 600);
        square.objects = {rectangle(0, 0, 500, 500, Qt::red)};
        // 500 mm is about 5906 px per side, roughly 34.9 million pixels in total, which is
        // refused.
        QTest::newRow("35 million pixels") << square << QList<int>() << false << QSize(0, 0) << QSizeF() << tooLarge;
    }
    void graphicSizes()
    {
        QFETCH(EtkDocument, document);
        QFETCH(QList<int>, selection);
        QFETCH(bool, selectionOnly);
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, areaMm);
        QFETCH(QString, error);
        const auto renderer = prepared(document);
        QString message;
        // The area starts at -1 × -1 so the test can tell whether graphicImage wrote to it. On a
        // refusal it must stay untouched.
        QSizeF area(-1, -1);
        const QImage image = renderer->graphicImage(selection, selectionOnly, message, &area);
        QCOMPARE(message, error);
        QCOMPARE(image.size(), pixels);
        if (image.isNull()) {
            QCOMPARE(area, QSizeF(-1, -1));
            return;
        }
        QVERIFY(std::abs(area.width() - areaMm.width()) < 1e-9);
        QVERIFY(std::abs(area.height() - areaMm.height()) < 1e-9);
        // 300 dpi is 300 / 0.0254, about 11811 dots per metre, stored in the image for both axes.
        QCOMPARE(image.dotsPerMeterX(), 11811);
        QCOMPARE(image.dotsPerMeterY(), 11811);
    }

    // The objects are moved with the area: the union's corners are filled.
    void graphicShowsObjectsInArea()
    {
        EtkDocument document = page(300, 200);
        document.objects = {rectangle(10, 10, 20, 10, Qt::red), rectangle(100, 50, 10, 20, Qt::green)};
        const auto renderer = prepared(document);
        QString error;
        // The null area pointer checks that graphicImage accepts not being asked for the area.
        const QImage image = renderer->graphicImage({}, false, error, nullptr);
        QVERIFY2(!image.isNull(), qPrintable(error));
        // The union starts at the red rectangle's corner and ends at the green one's. The top
        // row's midpoint, at 60 mm, lies between them and stays white.
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::red));
        QCOMPARE(image.pixelColor(image.width() - 4, image.height() - 4), QColor(Qt::green));
        QCOMPARE(image.pixelColor(image.width() / 2, 3), QColor(Qt::white));
    }

    // A background marked for printing stays in place under the objects.
    void graphicKeepsPrintedBackground()
    {
        EtkDocument document = page(200, 100);
        // The label cell spans 10–50 mm across and 10–40 mm down. The printed red background is
        // drawn over it.
        document.firstX = 10;
        document.firstY = 10;
        document.labelWidth = 40;
        document.labelHeight = 30;
        QImage red(8, 6, QImage::Format_RGB32);
        red.fill(Qt::red);
        document.background = encoded(red, "PNG");
        document.backgroundFit = 2;
        document.backgroundPrint = true;
        // Both objects are empty text boxes. The first, at 20–30 mm, lies inside the label cell;
        // the second, at 60–70 mm, lies outside it.
        document.objects = {text(QString(), 20, 20, 10, 10, 0), text(QString(), 60, 20, 10, 10, 0)};
        const auto renderer = prepared(document);
        QString error;
        const QImage inside = renderer->graphicImage({0}, true, error, nullptr);
        QVERIFY2(!inside.isNull(), qPrintable(error));
        // Both corners of the first object's image show the background, because the whole 10 × 10
        // mm area is inside the cell.
        QCOMPARE(inside.pixelColor(5, 5), QColor(Qt::red));
        QCOMPARE(inside.pixelColor(inside.width() - 5, inside.height() - 5), QColor(Qt::red));
        const QImage outside = renderer->graphicImage({1}, true, error, nullptr);
        // Outside the label cell no background is drawn, so the area stays white.
        QCOMPARE(outside.pixelColor(5, 5), QColor(Qt::white));
    }

    void rasterFormats_data()
    {
        // The format follows the file suffix without regard to case. Unknown or missing suffixes
        // are refused.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QStringLiteral("Bild.png") << QByteArray("png");
        QTest::newRow("JPG upper case") << QStringLiteral("Bild.JPG") << QByteArray("jpeg");
        QTest::newRow("jpeg") << QStringLiteral("Bild.jpeg") << QByteArray("jpeg");
        QTest::newRow("bmp") << QStringLiteral("Bild.bmp") << QByteArray("bmp");
        QTest::newRow("tif refused") << QStringLiteral("Bild.tif") << QByteArray();
        QTest::newRow("no suffix refused") << QStringLiteral("Bild") << QByteArray();
    }
    void rasterFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        EtkDocument document = page(200, 100);
        document.objects = {rectangle(30, 40, 50, 20, Qt::red)};
        const auto renderer = prepared(document);
        const QString file = path(name);
        writeFile(file, Untouched);
        QString error;
        const bool written = renderer->writeGraphic(file, {}, false, error);
        if (format.isEmpty()) {
            QVERIFY(!written);
            QCOMPARE(error, tx("Die Dateiendung gehört zu keinem verfügbaren Grafikformat."));
            QCOMPARE(readAll(file), Untouched);
            return;
        }
        QVERIFY2(written, qPrintable(error));
        // The reader is forced to the expected format, so a file written in a different encoding
        // fails canRead.
        QImageReader reader(file, format);
        QVERIFY(reader.canRead());
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(591, 236));
        // near allows a small colour deviation so that JPEG output still passes at the centre of
        // the red rectangle.
        QVERIFY(near(image.pixelColor(295, 118), QColor(Qt::red)));
    }

    // JPEG at quality 90: the file matches Qt's own writer at that quality.
    void jpegQuality()
    {
        EtkDocument document = page(200, 100);
        document.objects = {text(QStringLiteral("Qualität"), 30, 40, 50, 20, 0)};
        const auto renderer = prepared(document);
        QString error;
        const QString file = path(QStringLiteral("q.jpg"));
        QVERIFY2(renderer->writeGraphic(file, {}, false, error), qPrintable(error));
        // The same renderer's raster is encoded here with Qt's writer at quality 90. The byte
        // comparison depends on graphicImage giving an identical image on both calls.
        const QImage image = renderer->graphicImage({}, false, error, nullptr);
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        QVERIFY(writer.write(image));
        QCOMPARE(readAll(file), expected);
    }

    // The placeable header: units per inch, extent in those units and the
    // checksum over the first ten words.
    void wmfHeader_data()
    {
        QTest::addColumn<QSizeF>("areaMm");
        QTest::addColumn<int>("unitsPerInch");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("bottom");
        // 100 mm at 2540 units per inch is 100 / 25.4 × 2540 = 10000 units, and 50 mm is 5000.
        QTest::newRow("100 x 50") << QSizeF(100, 50) << 2540 << 10000 << 5000;
        // At 2540 units per inch, 400 mm would be 40000 units, more than a signed 16-bit value
        // holds. At the expected 2080, 400 mm gives 32756 and 100 mm gives 8189.
        QTest::newRow("400 x 100") << QSizeF(400, 100) << 2080 << 32756 << 8189;
        // 0.1 mm gives 10 units. 0.001 mm would be 0.1 units but is expected as 1, so a side does
        // not collapse to zero.
        QTest::newRow("tiny") << QSizeF(0.1, 0.001) << 2540 << 10 << 1;
    }
    void wmfHeader()
    {
        QFETCH(QSizeF, areaMm);
        QFETCH(int, unitsPerInch);
        QFETCH(int, right);
        QFETCH(int, bottom);
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        const QByteArray bytes = placeableMetafileBytes(image, areaMm);
        QVERIFY(bytes.size() > 22);
        // The first 22 bytes are the placeable header, starting with its fixed key. The three
        // words that follow are expected to be zero: one is the handle, the others the left and
        // top of the bounds.
        QCOMPARE(le32(bytes, 0), 0x9AC6CDD7u);
        QCOMPARE(le16(bytes, 4), quint16(0));
        QCOMPARE(le16(bytes, 6), quint16(0));
        QCOMPARE(le16(bytes, 8), quint16(0));
        QCOMPARE(int(le16(bytes, 10)), right);
        QCOMPARE(int(le16(bytes, 12)), bottom);
        QCOMPARE(int(le16(bytes, 14)), unitsPerInch);
        // The four reserved bytes after the units-per-inch word must be zero.
        QCOMPARE(le32(bytes, 16), 0u);
        quint16 checksum = 0;
        // XOR of the ten 16-bit words at offsets 0 to 18, which is everything before the checksum
        // word itself.
        for (int i = 0; i < 20; i += 2)
            checksum ^= le16(bytes, i);
        QCOMPARE(le16(bytes, 20), checksum);
        // The metafile's own size field counts every word after the header.
        QCOMPARE(qint64(le32(bytes, 22 + 6)) * 2, qint64(bytes.size() - 22));

        const auto picture = readMetafile(bytes);
        QVERIFY(picture.has_value());
        QCOMPARE(picture->unsupported, 0);
        // The player reads the bounds back in metafile units, matching the right and bottom words
        // written in the header.
        QCOMPARE(picture->bounds, QRectF(0, 0, right, bottom));
    }

    // EMF and WMF written to disk and replayed by our player match the raster
    // pixel by pixel; the EMF's frame is the area in millimetres.
    void metafilesReplayTheRaster_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("emf") << QStringLiteral("Bild.emf");
        QTest::newRow("wmf") << QStringLiteral("Bild.WMF");
    }
    void metafilesReplayTheRaster()
    {
        QFETCH(QString, name);
        // 25.4 × 12.7 mm is exactly 300 × 150 pixels.
        EtkDocument document = page(100, 60);
        // The three rectangles tile 10–35.4 mm across and 10–22.7 mm down. All edges fall on whole
        // pixels at 300 dpi, so the replay can match exactly.
        document.objects = {rectangle(10, 10, 12.7, 12.7, Qt::red), rectangle(22.7, 10, 12.7, 6.35, Qt::blue),
                            rectangle(22.7, 16.35, 12.7, 6.35, QColor(0, 128, 0))};
        const auto renderer = prepared(document);
        QString error;
        QSizeF area;
        const QImage raster = renderer->graphicImage({}, false, error, &area);
        QVERIFY2(!raster.isNull(), qPrintable(error));
        QCOMPARE(raster.size(), QSize(300, 150));

        const QString file = path(name);
        QVERIFY2(renderer->writeGraphic(file, {}, false, error), qPrintable(error));
        const QByteArray bytes = readAll(file);
        // The EMF check looks at the first record's type value and the fixed signature word at
        // offset 40. It also checks that the size field at offset 48 equals the file length. The
        // WMF check only looks at the placeable key.
        if (name.endsWith(QLatin1String("emf"))) {
            QCOMPARE(le32(bytes, 0), 1u);
            QCOMPARE(le32(bytes, 40), 0x464D4520u);
            QCOMPARE(qint64(le32(bytes, 48)), qint64(bytes.size()));
        } else {
            QCOMPARE(le32(bytes, 0), 0x9AC6CDD7u);
        }
        const auto picture = readMetafile(bytes);
        QVERIFY(picture.has_value());
        QCOMPARE(picture->unsupported, 0);
        QVERIFY(std::abs(picture->widthMm - 25.4) < 1e-6);
        QVERIFY(std::abs(picture->heightMm - 12.7) < 1e-6);
        // The picture is replayed at the raster's own size, so that largestDifference compares the
        // two images pixel for pixel.
        const QImage replayed = rasterizeMetafile(*picture, raster.size());
        QCOMPARE(replayed.size(), raster.size());
        QCOMPARE(largestDifference(replayed, raster), 0);
    }

    // An area that is not a whole number of pixels: the stretched DIB still
    // replays close to the raster.
    void metafilesOfUnevenArea()
    {
        EtkDocument document = page(100, 60);
        // 33.3 × 17.77 mm is 393.3 × 209.9 px, not a whole number of pixels in either direction.
        document.objects = {rectangle(5, 5, 33.3, 17.77, Qt::red)};
        const auto renderer = prepared(document);
        QString error;
        QSizeF area;
        const QImage raster = renderer->graphicImage({}, false, error, &area);
        QVERIFY2(!raster.isNull(), qPrintable(error));
        for (const QByteArray& bytes : {enhancedMetafileBytes(raster, area), placeableMetafileBytes(raster, area)}) {
            const auto picture = readMetafile(bytes);
            QVERIFY(picture.has_value());
            const QImage replayed = rasterizeMetafile(*picture, raster.size());
            // Only the centre pixel is checked, with a tolerance of 2. Edge pixels may differ once
            // the bitmap is stretched.
            QVERIFY(near(replayed.pixelColor(raster.width() / 2, raster.height() / 2), QColor(Qt::red), 2));
        }
    }

    void metafileRefusals()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Each of these inputs is expected to produce an empty result: a null image, a zero width,
        // a NaN width, and a 40000-pixel-wide image over 3000 mm.
        QVERIFY(enhancedMetafileBytes(QImage(), QSizeF(10, 10)).isEmpty());
        QVERIFY(placeableMetafileBytes(image, QSizeF(0, 10)).isEmpty());
        QVERIFY(enhancedMetafileBytes(image, QSizeF(qQNaN(), 10)).isEmpty());
        QImage wide(40000, 1, QImage::Format_RGB32);
        QVERIFY(placeableMetafileBytes(wide, QSizeF(3000, 1)).isEmpty());
    }

    void graphicFileRefusalKeepsFile()
    {
        EtkDocument document = page(1000, 100);
        document.objects = {rectangle(0, 0, 900, 10, Qt::red)};
        const auto renderer = prepared(document);
        // All three suffixes hit the same 900 mm size refusal. Raster and metafile outputs alike
        // leave the existing file unchanged.
        for (const QString& name : {QStringLiteral("big.png"), QStringLiteral("big.emf"), QStringLiteral("big.wmf")}) {
            const QString file = path(name);
            writeFile(file, Untouched);
            QString error;
            QVERIFY(!renderer->writeGraphic(file, {}, false, error));
            QCOMPARE(error, tx("Der Grafikbereich ist für einen Export mit 300 dpi zu groß."));
            QCOMPARE(readAll(file), Untouched);
        }
    }

    // A file that cannot be written is named in the message, with the
    // save file's reason.
    void writeFailuresNameTheFile()
    {
        const auto renderer = prepared(page());
        // The "missing" subfolder is never created, so opening any of the three target files
        // fails.
        const QString file = path(QStringLiteral("missing/label"));
        QString error;
        QVERIFY(!renderer->writePdf(file + QStringLiteral(".pdf"), error));
        // Each message must contain its own full path, which tells the PDF, preview and graphic
        // failures apart.
        QVERIFY2(error.contains(file + QStringLiteral(".pdf")), qPrintable(error));
        QVERIFY(!renderer->writePreview(file + QStringLiteral(".png"), error));
        QVERIFY2(error.contains(file + QStringLiteral(".png")), qPrintable(error));
        QVERIFY(!renderer->writeGraphic(file + QStringLiteral(".wmf"), {}, false, error));
        QVERIFY2(error.contains(file + QStringLiteral(".wmf")), qPrintable(error));
    }

    void nameFilters()
    {
        // Five filters in this order, each with its translated name.
        QCOMPARE(LabelRenderer::graphicNameFilters(),
                 QStringList({tx("PNG (*.png)"), tx("JPEG (*.jpg *.jpeg)"), tx("Bitmap (*.bmp)"),
                              tx("Enhanced Metafile (*.emf)"), tx("Windows Metafile (*.wmf)")}));
    }
};

// Generates main for this test class. The moc include that follows is needed because the Q_OBJECT
// class is declared inside this .cpp file.
MARVOLECT_TEST_MAIN(ExportTest)
#include "tst_export.moc"

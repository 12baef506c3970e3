// New objects, insertion of copies and graphic files on a view of 532 x 332
// px (a 100 x 60 mm page is drawn at scale 5 from (16, 16)).

#include "../document/metafile_fixtures.h"
#include "editor_fixtures.h"
#include "testmain.h"

#include "document/EmfWriter.h"
#include "render/LabelImage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <sys/stat.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Status that most rows of refusedGraphicFiles_data expect: oversized, sparse, FIFO, folder,
// missing and undecodable files all share it, while remote URLs and metafiles get their own
// messages.
const QString kTooLarge = QStringLiteral("Die Bilddatei ist zu groß oder wird nicht unterstützt.");

// Writes the bytes into the temporary directory under the given name and returns that path as a
// local-file URL. A failed write only warns and still returns the URL, so the case fails later at
// the view's own checks.
QUrl fileWith(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(name));
    return QUrl::fromLocalFile(file.fileName());
}

// Encodes through the fixture's `encoded` helper in PNG format, so the file bytes and the stored
// imageData of graphics start with the PNG signature.
QByteArray png(const QImage& image)
{
    return encoded(image, "PNG");
}

// A picture of the given size carrying `perMm` pixels per millimetre.
QByteArray pngAt(int width, int height, double perMm)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // Dots per metre are perMm times 1000. For example, 4 px/mm gives 4000, so the 400 x 200
    // picture in graphicFiles measures 100 x 50 mm.
    image.setDotsPerMeterX(qRound(perMm * 1000));
    image.setDotsPerMeterY(qRound(perMm * 1000));
    return png(image);
}

// Builds a frame box and gives it a frameNumber. Other objects name that number in their
// frameIndex to sit in the frame, as shape 3 does in copyReferencesAndFrames.
EtkObject frame(int number, double x, double y, double w, double h)
{
    EtkObject object = box(ObjectKind::Frame, x, y, w, h);
    object.frameNumber = number;
    return object;
}

} // namespace

// Cases for adding new objects by kind, placing them with the pointer, loading graphic files and
// metafiles, pasting copies with their references and frames, and replacing the selected graphic's
// picture.
class TestLabelViewInsert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }
    // QtTest runs init before every case. Settings are cleared each time, so no case depends on
    // what an earlier one stored.
    void init() { clearSettings(); }

    void limitsOverBothLists()
    {
        // 99 shapes and 99 frames: one more object fits, two do not.
        QList<EtkObject> full;
        // x is i % 90, so every 2 mm box stays inside the 100 mm page width. Frames get the
        // numbers 1 to 99 with no duplicates.
        for (int i = 0; i < 99; ++i) {
            full.append(box(ObjectKind::Shape, i % 90, 5, 2, 2));
            full.append(frame(i + 1, i % 90, 30, 2, 2));
        }
        auto view = viewWith(withObjects(full));
        const EtkObject one = text(QStringLiteral("x"), 1, 1, 10, 3, -1);
        // With 198 objects, pasting two copies would reach 200 and is refused as a whole. The
        // error is flagged and no undo step is recorded, while a single copy brings the count to
        // 199.
        QVERIFY(!view->insertCopies({one, one}, QPointF(1, 1), false));
        QCOMPARE(view->status(), QStringLiteral("Die maximale Objektzahl des ETK-Formats ist erreicht."));
        QVERIFY(view->error());
        QCOMPARE(view->undoCount(), 0);
        QVERIFY(view->insertCopies({one}, QPointF(1, 1), false));
        QCOMPARE(view->document().objects.size(), 199);
        // At 199 objects even a new barcode from addObject is refused, and the count stays
        // unchanged.
        QVERIFY(!view->addObject(int(ObjectKind::Barcode)));
        QCOMPARE(view->document().objects.size(), 199);

        // 99 texts counted over the drawing order and the objects outside it.
        EtkDocument texts = page();
        // Sixty texts go into the drawing order and the other 39 into outsideObjects, numbered 1
        // to 99 across both lists.
        for (int i = 0; i < 99; ++i)
            (i < 60 ? texts.objects : texts.outsideObjects)
                .append(numbered(text(QStringLiteral("t"), i % 90, 5, 5, 3, -1), i + 1));
        view = viewWith(texts);
        // A 100th text is refused even though only 60 texts sit in objects. A barcode is still
        // accepted, so this limit counts texts across both lists.
        QVERIFY(!view->addObject(int(ObjectKind::Text)));
        QCOMPARE(view->document().objects.size(), 60);
        QVERIFY(view->addObject(int(ObjectKind::Barcode)));
        QCOMPARE(last(*view).kind, ObjectKind::Barcode);
    }

    void newObjectsAndTheirDefaults()
    {
        // A 20 x 2 mm label at (5, 4) on a larger page.
        EtkDocument small = page(40, 20);
        small.labelWidth = 20;
        small.labelHeight = 2;
        small.firstX = 5;
        small.firstY = 4;
        auto view = viewWith(small);
        // The new text covers the whole label: it is placed at firstX/firstY (5, 4) with the
        // label's 20 x 2 mm as both its size and its stored size.
        QVERIFY(view->addObject(int(ObjectKind::Text)));
        EtkObject t = last(*view);
        QCOMPARE(QRectF(t.x, t.y, t.width, t.height), QRectF(5, 4, 20, 2));
        QCOMPARE(QSizeF(t.storedWidth, t.storedHeight), QSizeF(20, 2));
        QCOMPARE(t.label, QStringLiteral("Text"));
        QCOMPARE(t.fontFamily, QStringLiteral("Arial"));
        QVERIFY(t.text.isEmpty());
        QCOMPARE(t.textHeightMm, 3.0);
        QCOMPARE(t.textWidthPercent, 70.0);
        QCOMPARE(t.textLineSpacingPercent, 10);
        QCOMPARE(t.number, 1);
        QCOMPARE(view->selectedIndices(), QList<int>({0}));
        QCOMPARE(view->undoAction(), QStringLiteral("Einfügen"));
        // Kind values 7 and -1 are refused.
        QVERIFY(!view->addObject(7));
        QVERIFY(!view->addObject(-1));

        // On the default 100 x 60 mm page a new text takes the template's height, bold, family and
        // colour, but not its label. It comes out at (3, 3, 30, 1).
        view = viewWith(page());
        EtkObject look;
        look.textHeightMm = 0.5;
        look.bold = true;
        look.fontFamily = QStringLiteral("Liberation Serif");
        look.foreground = Qt::red;
        look.label = QStringLiteral("not taken");
        view->lastTextTemplate = look;
        QVERIFY(view->addObject(int(ObjectKind::Text)));
        t = last(*view);
        QCOMPARE(QRectF(t.x, t.y, t.width, t.height), QRectF(3, 3, 30, 1));
        QCOMPARE(t.textHeightMm, 0.5);
        QVERIFY(t.bold);
        QCOMPARE(t.fontFamily, QStringLiteral("Liberation Serif"));
        QCOMPARE(t.foreground, QColor(Qt::red));
        QCOMPARE(t.label, QStringLiteral("Text"));
        QCOMPARE(t.number, 1);

        // Without a template, a barcode is 30 x 20 mm with type 1, display 2 and a 2.5 mm text
        // height.
        QVERIFY(view->addObject(int(ObjectKind::Barcode)));
        EtkObject b = last(*view);
        QCOMPARE(QSizeF(b.width, b.height), QSizeF(30, 20));
        QCOMPARE(b.barcodeType, 1);
        QCOMPARE(b.barcodeDisplay, 2);
        QCOMPARE(b.barcodeTextHeightMm, 2.5);
        EtkObject code;
        code.barcodeType = 20;
        code.barcodeDisplay = 1;
        code.barcodeTextHeightMm = 4;
        code.barcodeCheckDigit = true;
        code.fontFamily = QStringLiteral("Liberation Mono");
        code.text = QStringLiteral("not taken");
        // The barcode template passes on type, display, text height, check digit and font, but not
        // its text. Number 2 follows the first barcode.
        view->lastBarcodeTemplate = code;
        QVERIFY(view->addObject(int(ObjectKind::Barcode)));
        b = last(*view);
        QCOMPARE(b.barcodeType, 20);
        QCOMPARE(b.barcodeDisplay, 1);
        QCOMPARE(b.barcodeTextHeightMm, 4.0);
        QVERIFY(b.barcodeCheckDigit);
        QCOMPARE(b.fontFamily, QStringLiteral("Liberation Mono"));
        QVERIFY(b.text.isEmpty());
        QCOMPARE(b.number, 2);

        // A frame defaults to 5 x 5 mm with a 0.2 mm stroke, is not printed, and gets frame number
        // 1. A shape gets a 0.5 mm stroke.
        QVERIFY(view->addObject(int(ObjectKind::Frame)));
        const EtkObject f = last(*view);
        QCOMPARE(QSizeF(f.width, f.height), QSizeF(5, 5));
        QCOMPARE(f.strokeMm, 0.2);
        QVERIFY(!f.printVisible);
        QCOMPARE(f.label, QStringLiteral("Formatierungsrahmen"));
        QCOMPARE(f.frameNumber, 1);
        QVERIFY(view->addObject(int(ObjectKind::Shape)));
        QCOMPARE(last(*view).strokeMm, 0.5);
        QCOMPARE(last(*view).label, QStringLiteral("Zeichenobjekt"));
    }

    // View pixels map to millimetres as (px - 16) / 5. Pixel 10 lies left of the page and pixel
    // 600 beyond the 532 px view, so both are refused without objects or undo steps.
    void placingWithThePointer()
    {
        auto view = viewWith(page());
        QVERIFY(!view->addObjectAt(int(ObjectKind::Shape), QUrl(), 10, 100));
        QVERIFY(!view->addObjectAt(int(ObjectKind::Shape), QUrl(), 600, 100));
        QCOMPARE(view->document().objects.size(), 0);
        QCOMPARE(view->undoCount(), 0);
        // The pixel point (66, 116) traces to (10, 20) mm.
        QVERIFY(view->addObjectAt(int(ObjectKind::Shape), QUrl(), 16 + 5 * 10, 16 + 5 * 20));
        QCOMPARE(QPointF(last(*view).x, last(*view).y), QPointF(10, 20));
        // Near the right edge the object is pulled back onto the page.
        QVERIFY(view->addObjectAt(int(ObjectKind::Shape), QUrl(), 16 + 5 * 99, 16 + 5 * 59));
        QCOMPARE(QPointF(last(*view).x, last(*view).y), QPointF(95, 55));
    }

    void graphicFiles()
    {
        QTemporaryDir dir;
        EtkDocument wide = page(150, 80);
        // On a 150 x 80 mm page the 100 x 50 mm picture fits. The label drops only the last suffix
        // ("company.logo"), the text keeps the native path, and the PNG bytes are stored.
        auto view = viewWith(wide);
        const QUrl logo = fileWith(dir, QStringLiteral("company.logo.png"), pngAt(400, 200, 4));
        QVERIFY(view->addObject(int(ObjectKind::Graphic), logo));
        const EtkObject g = last(*view);
        QCOMPARE(QSizeF(g.width, g.height), QSizeF(100, 50));
        QCOMPARE(g.label, QStringLiteral("company.logo"));
        QCOMPARE(g.text, QDir::toNativeSeparators(logo.toLocalFile()));
        QCOMPARE(g.imageScaling, 0);
        QVERIFY(g.imageData.startsWith("\x89PNG"));
        // On the 100 x 60 mm page the same picture is cut to the label.
        view = viewWith(page());
        QVERIFY(view->addObject(int(ObjectKind::Graphic), logo));
        QCOMPARE(QSizeF(last(*view).width, last(*view).height), QSizeF(100, 50));
        // The same 100 x 50 mm picture stays unchanged on 100 x 60. On an 80 x 40 page it comes
        // out exactly the label's 80 x 40.
        view = viewWith(page(80, 40));
        QVERIFY(view->addObject(int(ObjectKind::Graphic), logo));
        QCOMPARE(QSizeF(last(*view).width, last(*view).height), QSizeF(80, 40));
    }

    void refusedGraphicFiles_data()
    {
        // Each row supplies a function rather than a path, because the file must be made inside
        // the QTemporaryDir that the test function creates for that row.
        QTest::addColumn<std::function<QUrl(const QTemporaryDir&)>>("make");
        QTest::addColumn<QString>("message");
        using Make = std::function<QUrl(const QTemporaryDir&)>;
        QTest::newRow("30 million pixels") << Make([](const QTemporaryDir& d) {
            // 6000 x 5000 makes 30,000,000 pixels. The one-bit format keeps the file small, so
            // only the pixel count is at stake.
            QImage image(6000, 5000, QImage::Format_Mono);
            image.fill(0);
            return fileWith(d, QStringLiteral("huge.png"), png(image));
        }) << kTooLarge;
        QTest::newRow("128 MiB and a byte") << Make([](const QTemporaryDir& d) {
            QFile file(d.filePath(QStringLiteral("sparse.png")));
            // A valid 4 x 4 PNG is padded by resize to 128 x 1024 x 1024 + 1 = 134,217,729 bytes,
            // so only the byte size is over.
            if (!file.open(QIODevice::WriteOnly) || file.write(pngAt(4, 4, 4)) < 0
                || !file.resize(qint64(128) * 1024 * 1024 + 1))
                qWarning("cannot make the sparse file");
            return QUrl::fromLocalFile(file.fileName());
        }) << kTooLarge;
        QTest::newRow("FIFO") << Make([](const QTemporaryDir& d) {
            const QString path = d.filePath(QStringLiteral("pipe.png"));
            // The named pipe has no writer, so reading it could block. The 5 s bound in
            // refusedGraphicFiles covers this row.
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                qWarning("cannot make the FIFO");
            return QUrl::fromLocalFile(path);
        }) << kTooLarge;
        // The temporary directory itself is passed as the file.
        QTest::newRow("folder") << Make([](const QTemporaryDir& d) { return QUrl::fromLocalFile(d.path()); })
                                << kTooLarge;
        QTest::newRow("missing") << Make([](const QTemporaryDir& d) {
            // The path is never created.
            return QUrl::fromLocalFile(d.filePath(QStringLiteral("gone.png")));
        }) << kTooLarge;
        QTest::newRow("garbage") << Make([](const QTemporaryDir& d) {
            // The PNG signature is followed by bytes that are no PNG.
            return fileWith(d, QStringLiteral("noise.png"), QByteArray("\x89PNG\r\n\x1a\n garbage"));
        }) << kTooLarge;
        QTest::newRow("remote") << Make([](const QTemporaryDir&) {
            // A non-local URL gets its own request for a local file rather than the size message.
            return QUrl(QStringLiteral("https://example.invalid/a.png"));
        }) << QStringLiteral("Bitte eine lokale Bilddatei auswählen.");
        QTest::newRow("metafile without picture") << Make([](const QTemporaryDir& d) {
            // A 44-byte buffer that is zero except for the value 1 at offset 0 and, at offset 40,
            // the value that the metafiles case checks in converted bytes.
            QByteArray emf(44, '\0');
            qToLittleEndian<quint32>(1, emf.data());
            qToLittleEndian<quint32>(0x464D4520, emf.data() + 40);
            return fileWith(d, QStringLiteral("empty.emf"), emf);
        }) << QStringLiteral("Die Metadatei kann nicht dargestellt werden.");
        // Its header names a picture, but the first record after it is broken.
        QTest::newRow("metafile broken after its header") << Make([](const QTemporaryDir& d) {
            mvtest::Emf emf(QRect(), QRect(0, 0, 256, 256));
            // The record's second word is written as 0, directly after a header from the Emf
            // fixture.
            emf.rawRecord(mvtest::Le().u32(mvtest::EMR_RECTANGLE).u32(0).rectl(0, 0, 255, 255));
            return fileWith(d, QStringLiteral("broken.emf"), emf.bytes(false));
        }) << QStringLiteral("Die Metadatei kann nicht dargestellt werden.");
        // A header record whose size is no header's: Windows loads no such
        // file, so it is no blank graphic either.
        for (const quint32 headerSize : {0u, 0x7FFFFFFFu}) {
            QTest::addRow("EMF header of size %u", headerSize) << Make([headerSize](const QTemporaryDir& d) {
                QByteArray emf(100, '\0');
                qToLittleEndian<quint32>(1, emf.data());
                qToLittleEndian<quint32>(headerSize, emf.data() + 4);
                qToLittleEndian<quint32>(0x464D4520, emf.data() + 40);
                return fileWith(d, QStringLiteral("kaputt.emf"), emf);
            }) << QStringLiteral("Die Metadatei kann nicht dargestellt werden.");
        }
        QTest::newRow("raw WMF without records") << Make([](const QTemporaryDir& d) {
            // Only the first 18 bytes of the fixture's raw WMF are kept. Unlike the EMF rows, this
            // one expects the message that the metafile could not be read.
            return fileWith(d, QStringLiteral("empty.wmf"), mvtest::Wmf(false).bytes(false).left(18));
        }) << QStringLiteral("Die Metadatei konnte nicht gelesen werden.");
    }

    void refusedGraphicFiles()
    {
        QFETCH(std::function<QUrl(const QTemporaryDir&)>, make);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The file is made in this row's own temporary directory, which is removed when dir goes
        // out of scope.
        const QUrl url = make(dir);
        // One existing shape shows that a refusal leaves the document exactly as it was.
        auto view = viewWith(withObjects({box(ObjectKind::Shape, 1, 1, 5, 5)}));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!view->addObject(int(ObjectKind::Graphic), url));
        // Each refusal must return within 5000 ms, so a blocking read from the FIFO or a slow
        // decode fails the case.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(view->status(), message);
        QVERIFY(view->error());
        QCOMPARE(view->document().objects.size(), 1);
        QCOMPARE(view->undoCount(), 0);
    }

    void metafiles()
    {
        QTemporaryDir dir;
        auto view = viewWith(page(150, 80));
        const QByteArray placeable = mvtest::richWmf(true);
        // A placeable WMF and an EMF are stored byte for byte as read.
        QVERIFY(view->addObject(int(ObjectKind::Graphic), fileWith(dir, QStringLiteral("p.wmf"), placeable)));
        QCOMPARE(last(*view).imageData, placeable);
        const QByteArray emf = enhancedMetafileFromWmf(mvtest::richWmf(false));
        QVERIFY(view->addObject(int(ObjectKind::Graphic), fileWith(dir, QStringLiteral("e.emf"), emf)));
        QCOMPARE(last(*view).imageData, emf);

        // A raw WMF is kept as EMF bytes of the same size on paper.
        const QByteArray raw = mvtest::richWmf(false);
        QVERIFY(view->addObject(int(ObjectKind::Graphic), fileWith(dir, QStringLiteral("r.wmf"), raw)));
        const QByteArray stored = last(*view).imageData;
        // The converted bytes carry at offset 40 the same value that the EMF fixtures write there.
        QCOMPARE(qFromLittleEndian<quint32>(stored.constData() + 40), 0x464D4520u);
        const auto original = readMetafile(raw), converted = readMetafile(stored);
        QVERIFY(original && converted);
        // Both files are read back, and their paper sizes must agree within 0.1 mm.
        QVERIFY(qAbs(original->widthMm - converted->widthMm) < 0.1);
        QVERIFY(qAbs(original->heightMm - converted->heightMm) < 0.1);
        QVERIFY(!decodeLabelImage(last(*view)).isNull());
    }

    void copyReferencesAndFrames()
    {
        // T1 is a source, T2 copies from it; shape 3 sits in frame 1.
        EtkObject source = numbered(text(QStringLiteral("ABC"), 5, 5, 20, 5, -1), 1);
        EtkObject copying = numbered(text(QString(), 5, 15, 20, 5, -1), 2);
        copying.dataMode = 4;
        // copyFields[1] refers to text number 1 (T1).
        copying.copyFields[1] = EtkCopyField{'T', 1, 1, 3};
        EtkObject held = box(ObjectKind::Shape, 52, 12, 10, 10);
        held.frameIndex = 1;
        held.frameAlignment = 4;
        const EtkDocument document = withObjects({source, copying, frame(1, 50, 10, 30, 20), held});
        auto view = viewWith(document);
        const QList<EtkObject> objects = view->document().objects;

        // Pasted into another label: the outside reference is cut.
        QVERIFY(view->insertCopies({objects.at(1)}, QPointF(40, 40), false));
        QCOMPARE(last(*view).copyFields[1].number, 0);
        QCOMPARE(last(*view).dataMode, 0);
        QCOMPARE(last(*view).number, 3);
        QCOMPARE(QPointF(last(*view).x, last(*view).y), QPointF(40, 40));
        // Duplicated in the same label it keeps pointing at T1.
        QVERIFY(view->insertCopies({objects.at(1)}, QPointF(40, 40), true));
        QCOMPARE(last(*view).copyFields[1], (EtkCopyField{'T', 1, 1, 3}));
        QCOMPARE(last(*view).dataMode, 4);
        // Copied together, the reference follows the copy of its source.
        QVERIFY(view->insertCopies({objects.at(0), objects.at(1)}, QPointF(1, 1), false));
        const qsizetype n = view->document().objects.size();
        QCOMPARE(view->selectedIndices(), QList<int>({int(n - 2), int(n - 1)}));
        QCOMPARE(view->document().objects.at(n - 2).number, 5);
        QCOMPARE(last(*view).copyFields[1], (EtkCopyField{'T', 5, 1, 3}));
        QCOMPARE(last(*view).dataMode, 4);

        // A frame copied with its member keeps it; a member alone is free.
        QVERIFY(view->insertCopies({objects.at(2), objects.at(3)}, QPointF(0, 30), false));
        const EtkObject copiedFrame = view->document().objects.at(view->document().objects.size() - 2);
        QCOMPARE(copiedFrame.frameNumber, 2);
        QCOMPARE(last(*view).frameIndex, 2);
        QCOMPARE(last(*view).frameAlignment, 4);
        QVERIFY(QRectF(copiedFrame.x, copiedFrame.y, copiedFrame.width, copiedFrame.height)
                    .contains(QRectF(last(*view).x, last(*view).y, last(*view).width, last(*view).height)));
        QCOMPARE(copiedFrame.y, 30.0);
        // The member alone loses its frame (index 0) and keeps its original size at (0, 0).
        QVERIFY(view->insertCopies({objects.at(3)}, QPointF(0, 0), false));
        QCOMPARE(last(*view).frameIndex, 0);
        QCOMPARE(QRectF(last(*view).x, last(*view).y, last(*view).width, last(*view).height),
                 QRectF(0, 0, objects.at(3).width, objects.at(3).height));
        // The original binding is untouched.
        QCOMPARE(view->document().objects.at(3).frameIndex, 1);
    }

    void replacingAndPreviewingTheGraphic()
    {
        QTemporaryDir dir;
        EtkObject graphic = box(ObjectKind::Graphic, 10, 10, 30, 20);
        graphic.imageData = pngAt(40, 20, 4);
        // The 1 | 8 options are set so the case can check later that replacing clears bit 8 and
        // keeps 1.
        graphic.imageOptions = 1 | 8;
        graphic.imageScaling = 2;
        graphic.label = QStringLiteral("Logo");
        auto view = viewWith(withObjects({graphic, box(ObjectKind::Shape, 50, 10, 5, 5)}));
        // Nothing selected: the preview is empty and replacing is refused. The same holds with
        // only the shape selected.
        QVERIFY(view->selectedGraphicPreview().isEmpty());
        QVERIFY(!view->replaceImage(fileWith(dir, QStringLiteral("a.png"), pngAt(10, 10, 4))));
        view->setSelection({1});
        QVERIFY(view->selectedGraphicPreview().isEmpty());
        QVERIFY(!view->replaceImage(fileWith(dir, QStringLiteral("a.png"), pngAt(10, 10, 4))));

        view->setSelection({0});
        const QString prefix = QStringLiteral("data:image/png;base64,");
        // The preview is a base64 PNG data URL. Decoded, it measures 440 x 220 for the 40 x 20
        // source picture.
        const QString preview = view->selectedGraphicPreview().toString();
        QVERIFY(preview.startsWith(prefix));
        const QImage shown = QImage::fromData(QByteArray::fromBase64(preview.mid(prefix.size()).toLatin1()), "PNG");
        QCOMPARE(shown.size(), QSize(440, 220));

        const QUrl next = fileWith(dir, QStringLiteral("next.png"), pngAt(10, 30, 2));
        // The expected object is copied before replacing, so only the fields named below may
        // change.
        EtkObject expected = view->document().objects.at(0);
        // No object is appended, since the shape stays last. The graphic keeps its place, size,
        // scaling, label and selection, and takes the new bytes, the native path, and options 1
        // instead of 1 | 8.
        QVERIFY(view->replaceImage(next));
        QVERIFY(last(*view).kind == ObjectKind::Shape);
        const EtkObject& replaced = view->document().objects.at(0);
        QCOMPARE(decodeLabelImage(replaced).size(), QSize(10, 30));
        expected.imageData = replaced.imageData;
        expected.text = QDir::toNativeSeparators(next.toLocalFile());
        expected.imageOptions = 1;
        QVERIFY(replaced == expected);
        QCOMPARE(view->selectedIndices(), QList<int>({0}));
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewInsert)
#include "tst_labelview_insert.moc"

// Preparation of a label in the three modes: messages, warnings, first error
// and the artwork kept per object; page sizes and preview images.

#include "render/LabelRenderer.h"
#include "render/LabelObjects.h"
#include "render_fixtures.h"
#include "testmain.h"

#include <QtEndian>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// A placeable WMF signature the player cannot play (no metafile header).
QByteArray brokenMetafile()
{
    // Forty zero bytes follow the four-byte signature, which is written little-endian at the very
    // start, so nothing after it can be read as a header.
    QByteArray bytes(40, '\0');
    qToLittleEndian<quint32>(0x9AC6CDD7u, bytes.data());
    return bytes;
}

// Builds a barcode that cannot be encoded; visible sets printVisible, which the hidden-barcode
// test clears so that Print mode passes it while both editor modes still report it.
EtkObject badBarcode(bool visible)
{
    EtkObject object = box(ObjectKind::Barcode, 10, 10, 30, 15);
    object.barcodeType = 44; // no such type
    object.text = QStringLiteral("12345");
    object.label = QStringLiteral("Code");
    object.printVisible = visible;
    return object;
}

// Every graphic sits at the same box (5, 5, 20 by 10), so a point such as (15, 10) lies inside any
// of them.
EtkObject graphic(const QByteArray& bytes, const QString& label = QString())
{
    EtkObject object = box(ObjectKind::Graphic, 5, 5, 20, 10);
    object.imageData = bytes;
    object.label = label;
    return object;
}

// The metafile tests expect this exact text as the Print error, the single warning and the first
// error.
const QString metafileMessage =
    QStringLiteral("Mindestens eine Windows-Metadatei (EMF/WMF) kann hier nicht dargestellt werden.");

} // namespace

class RendererPrepareTest : public QObject
{
    Q_OBJECT

private slots:
    // The error starts as "stale" to show that a successful prepare clears it rather than leaving
    // an old value behind.
    void emptyDocument()
    {
        LabelRenderer renderer(page());
        QString error = QStringLiteral("stale");
        QVERIFY(renderer.prepare(error, LabelRenderer::Print));
        QVERIFY(error.isEmpty());
        QCOMPARE(renderer.objectCount(), 0);
        QVERIFY(renderer.warnings().isEmpty());
    }

    void hiddenBarcodeWithBadData()
    {
        // The document's own "loaded" warning shows which warnings come from loading and which
        // preparation adds.
        EtkDocument document = page();
        document.warnings = {QStringLiteral("loaded")};
        document.objects = {badBarcode(false)};

        {
            LabelRenderer renderer(document);
            QString error;
            // Print mode skips the hidden barcode, so only the loaded warning remains and no error
            // is raised.
            QVERIFY(renderer.prepare(error, LabelRenderer::Print));
            QCOMPARE(renderer.warnings(), QStringList{QStringLiteral("loaded")});
        }
        {
            LabelRenderer renderer(document);
            QString error;
            // Editor mode checks hidden objects too and stops at the bad barcode.
            QVERIFY(!renderer.prepare(error, LabelRenderer::Editor));
            QVERIFY(!error.isEmpty());
        }
        {
            LabelRenderer renderer(document);
            QString error;
            // EditorRetry keeps going: it succeeds, leaves the error out-parameter empty, records
            // the failure as firstError and appends it to the warnings, which makes two with
            // "loaded".
            QVERIFY(renderer.prepare(error, LabelRenderer::EditorRetry));
            QVERIFY(error.isEmpty());
            QVERIFY(!renderer.firstError().isEmpty());
            QCOMPARE(renderer.warnings().size(), 2);
            QCOMPARE(renderer.warnings().last(), renderer.firstError());
            // The failed barcode still gets an artwork entry, with no modules, so artwork stays
            // indexed by object.
            QVERIFY(renderer.artwork().at(0).modules().isEmpty());
            // A second preparation adds no second copy of the warning.
            QVERIFY(renderer.prepare(error, LabelRenderer::EditorRetry));
            QCOMPARE(renderer.warnings().size(), 2);
            // One artwork entry per object after the repeat shows that preparing again replaces
            // the artwork instead of appending to it.
            QCOMPARE(renderer.artwork().size(), 1);

            // Outside the editor the barcode paints nothing; the editor shows
            // a red placeholder with its diagonals.
            const double s = 10;
            // s is the scale given to both rendered and at, so a point is sampled by its
            // millimetre position.
            const QImage printed = rendered(renderer.sizeMm(), s, [&](QPainter& p) {
                renderer.paintLabel(p, {}, LabelRenderer::AllObjects);
            });
            const QImage canvas = rendered(renderer.sizeMm(), s, [&](QPainter& p) {
                renderer.paintEditor(p, false, nullptr);
            });
            QCOMPARE(at(printed, s, 25, 17.5), QColor(Qt::white));
            // The printed label must match an image where nothing was painted at all, not just be
            // white at one point.
            QCOMPARE(printed, rendered(renderer.sizeMm(), s, [](QPainter&) {}));
            // Centre of the box lies on both diagonals.
            const QColor centre = at(canvas, s, 25, 17.5);
            // (25, 17.5) is the centre of the box (10, 10, 30, 15): 10 + 30/2 and 10 + 15/2;
            // strong red and weak green pass with some tolerance for antialiasing.
            QVERIFY2(centre.red() > 200 && centre.green() < 120, qPrintable(centre.name()));
        }
    }

    // The integers 0, 1 and 2 are cast to LabelRenderer::Preparation in the test body, in the
    // order the row names give: print, editor, retry.
    void graphicThatCannotLoadFailsInEveryMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("print") << 0;
        QTest::newRow("editor") << 1;
        QTest::newRow("retry") << 2;
    }
    void graphicThatCannotLoadFailsInEveryMode()
    {
        QFETCH(int, mode);
        EtkDocument document = page();
        // "abc" is not an image, and the 41-character text is what names this unlabelled graphic
        // in the second half of the test.
        EtkObject unnamed = graphic(QByteArray("abc"));
        unnamed.text = QString(41, QLatin1Char('x'));
        // The first graphic carries a valid PNG signature followed by junk, so loading fails after
        // the format is recognised.
        document.objects = {graphic(QByteArray("\x89PNG\r\n\x1a\n garbage")), unnamed};
        document.objects[0].label = QStringLiteral("Logo");

        LabelRenderer renderer(document);
        QString error;
        QVERIFY(!renderer.prepare(error, LabelRenderer::Preparation(mode)));
        // With two broken graphics only the first, by its label, is named in the error.
        QCOMPARE(error, QStringLiteral("Die eingebettete Grafik „Logo“ konnte nicht geladen werden."));

        document.objects.removeFirst();
        LabelRenderer second(document);
        QVERIFY(!second.prepare(error, LabelRenderer::Preparation(mode)));
        // Without a label the object is named by its text cut to 40 characters, here 41 x
        // characters reduced to 40.
        QCOMPARE(error, QStringLiteral("Die eingebettete Grafik „%1“ konnte nicht geladen werden.")
                            .arg(QString(40, QLatin1Char('x'))));
        // Painting a renderer that failed is still safe.
        rendered(second.sizeMm(), 4, [&](QPainter& p) { second.paintEditor(p, true, nullptr); });
    }

    void emptyGraphicPreparesAndPaintsOnlyItsBackground()
    {
        EtkDocument document = page();
        EtkObject object = graphic({});
        // Non-default image options are set so that an empty graphic is tested with options
        // present as well.
        object.imageOptions = 4;
        document.objects = {object, rectangle(0, 0, 100, 60, Qt::blue)};
        auto renderer = prepared(document);
        // Empty image data is not an error: prepare succeeds and the artwork simply holds a null
        // image.
        QVERIFY(renderer->artwork().at(0).image.isNull());
        const QImage image = rendered(renderer->sizeMm(), 4, [&](QPainter& p) {
            renderer->paintLabel(p, {}, LabelRenderer::AllObjects);
        });
        // (15, 10) lies inside the graphic (5..25, 5..15) and stays white over the full-page blue
        // rectangle, while (50, 40) outside it shows blue, so the graphic paints its background
        // only.
        QCOMPARE(at(image, 4, 15, 10), QColor(Qt::white));
        QCOMPARE(at(image, 4, 50, 40), QColor(Qt::blue));
    }

    void metafileWarnings()
    {
        EtkDocument document = page();
        // Two broken metafiles give one message, not one per object, in every mode below.
        document.objects = {graphic(brokenMetafile(), QStringLiteral("A")), graphic(brokenMetafile(), QStringLiteral("B"))};

        {
            LabelRenderer renderer(document);
            QString error;
            // In Print mode an unplayable metafile on a printed object fails the whole
            // preparation.
            QVERIFY(!renderer.prepare(error, LabelRenderer::Print));
            QCOMPARE(error, metafileMessage);
        }
        for (auto mode : {LabelRenderer::Editor, LabelRenderer::EditorRetry}) {
            LabelRenderer renderer(document);
            QString error;
            // Editor modes accept the label but keep the message both as a warning and as the
            // first error.
            QVERIFY(renderer.prepare(error, mode));
            QCOMPARE(renderer.warnings(), QStringList{metafileMessage});
            QCOMPARE(renderer.firstError(), metafileMessage);
        }

        // Not printed: only a warning, in print mode nothing at all.
        for (EtkObject& object : document.objects)
            object.printVisible = false;
        for (auto mode : {LabelRenderer::Editor, LabelRenderer::EditorRetry}) {
            LabelRenderer renderer(document);
            QString error;
            // A hidden metafile still warns in the editor but no longer counts as the first error.
            QVERIFY(renderer.prepare(error, mode));
            QCOMPARE(renderer.warnings(), QStringList{metafileMessage});
            QVERIFY(renderer.firstError().isEmpty());
        }
        LabelRenderer renderer(document);
        QString error;
        // Print mode ignores objects that are not printed, so it raises neither an error nor a
        // warning.
        QVERIFY(renderer.prepare(error, LabelRenderer::Print));
        QVERIFY(renderer.warnings().isEmpty());
    }

    void overflowErrorOnlyWhenPrinting()
    {
        EtkDocument document = page();
        EtkObject object = text(QStringLiteral("Ein viel zu langer Text für dieses Feld"), 0, 0, 20, 4, 0);
        // With a minimum of 3 the long text cannot fit the 20 by 4 box, and the third field asks
        // for that to be an error.
        object.fit = EtkFitLimits{3, 5, true};
        object.label = QStringLiteral("Titel");
        document.objects = {object};

        LabelRenderer renderer(document);
        QString error;
        QVERIFY(!renderer.prepare(error, LabelRenderer::Print));
        QCOMPARE(error, QStringLiteral("Der Text in „Titel“ passt auch mit der kleinsten erlaubten Schrift "
                                       "nicht in den Rahmen."));
        // The same renderer prepared again in Editor mode succeeds and clears the error left by
        // the failed Print run.
        QVERIFY(renderer.prepare(error, LabelRenderer::Editor));
        QVERIFY(error.isEmpty());

        // Without the error flag, or with a minimum that fits, printing goes on.
        document.objects[0].fit->overflowError = false;
        QVERIFY(LabelRenderer(document).prepare(error, LabelRenderer::Print));
        // Lowering the minimum to 0.5 lets the text fit, so the overflow flag has nothing to
        // report.
        document.objects[0].fit = EtkFitLimits{0.5, 5, true};
        QVERIFY(LabelRenderer(document).prepare(error, LabelRenderer::Print));
        // A hidden or condition-hidden text is not tested.
        document.objects[0].fit = EtkFitLimits{3, 5, true};
        // Object and document are reset to the failing limits first, so only conditionHidden
        // explains the success.
        document.objects[0].conditionHidden = true;
        QVERIFY(LabelRenderer(document).prepare(error, LabelRenderer::Print));
    }

    void secondPreparationStartsAfresh()
    {
        QImage picture(4, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EtkDocument document = page();
        document.objects = {graphic(encoded(picture, "PNG"))};
        LabelRenderer renderer(document);
        QString error;
        QVERIFY(renderer.prepare(error, LabelRenderer::Print));
        // The repeated prepare must not add a second artwork entry or change the decoded image,
        // still 4 by 2 pixels.
        QVERIFY(renderer.prepare(error, LabelRenderer::Print));
        QCOMPARE(renderer.artwork().size(), 1);
        QCOMPARE(renderer.artwork().at(0).image.size(), QSize(4, 2));
    }

    // A prepared label whose objects differ from the label's only in their
    // texts and pictures shares the label's objects; it paints, names and
    // prepares again with its own texts and pictures. Any other difference
    // keeps its own copy.
    void preparedLabelSharesTheObjects()
    {
        EtkDocument label = page();
        label.objects = {text(QStringLiteral("Vorlage"), 2, 2, 40, 8, 0)};
        EtkDocument bound = label;
        bound.objects[0].text = QStringLiteral("Datensatz 7");
        // A preview with a longest side of 400 pixels is enough to compare what two renderers
        // paint.
        const auto image = [](const LabelRenderer& renderer) { return renderer.previewImage(400); };

        // own keeps its own copy of the bound objects and serves as the reference for the shared
        // renderer.
        LabelRenderer own(bound);
        QString error;
        QVERIFY(own.prepare(error, LabelRenderer::Print));
        LabelRenderer shared(bound);
        QVERIFY(shared.prepare(error, LabelRenderer::Print));
        shared.shareObjects(label.objects);
        // Equal constData pointers prove that the renderer now uses the label's object storage
        // rather than a copy of it.
        QVERIFY(shared.document().objects.constData() == label.objects.constData());
        // The record's text survives sharing even though the shared objects still hold the
        // template text.
        QCOMPARE(shared.objectText(0), QStringLiteral("Datensatz 7"));
        QCOMPARE(shared.preparedDocument(), bound);
        QCOMPARE(image(shared), image(own));
        // Preparing again after sharing rebuilds the bound objects, so document() equals bound
        // again.
        QVERIFY(shared.prepare(error, LabelRenderer::Print));
        QCOMPARE(shared.document(), bound);
        QCOMPARE(image(shared), image(own));

        // A picture shared with the label is compared by where its data
        // lies; a picture of its own (a record's) is kept aside with the
        // text, whatever its bytes.
        EtkDocument pictured = label;
        pictured.objects.append(graphic(QByteArray(1000, 'x')));
        EtkDocument boundPicture = pictured;
        boundPicture.objects[0].text = QStringLiteral("Datensatz 8");
        LabelRenderer sharing(boundPicture);
        sharing.shareObjects(pictured.objects);
        QVERIFY(sharing.document().objects.constData() == pictured.objects.constData());
        // The same loop runs once with bytes equal to the label's and once with different bytes;
        // in both cases the objects are shared.
        for (const QByteArray& own : {QByteArray(1000, 'x'), QByteArray(2000, 'y')}) {
            boundPicture.objects[1].imageData = own;
            LabelRenderer apart(boundPicture);
            apart.shareObjects(pictured.objects);
            QVERIFY(apart.document().objects.constData() == pictured.objects.constData());
            const EtkDocument back = apart.preparedDocument();
            QCOMPARE(back, boundPicture);
            // The rebuilt document points at the record's own buffer, showing the picture was kept
            // aside and not matched by content.
            QVERIFY(back.objects.at(1).imageData.constData() == own.constData());
        }

        EtkDocument hidden = bound;
        hidden.objects[0].conditionHidden = true;
        LabelRenderer kept(hidden);
        QVERIFY(kept.prepare(error, LabelRenderer::Print));
        // conditionHidden is a difference beyond text and picture, so sharing leaves the
        // renderer's own copy in place.
        kept.shareObjects(label.objects);
        QCOMPARE(kept.document(), hidden);
    }

    void objectTextAndDescription()
    {
        EtkDocument document = page();
        document.objects = {text(QStringLiteral("Wert"), 0, 0, 10, 5, -1)};
        LabelRenderer renderer(document);
        // objectText needs no prepare; it reads the text straight from the document.
        QCOMPARE(renderer.objectText(0), QStringLiteral("Wert"));
        EtkObject object;
        object.text = QString(41, QLatin1Char('y'));
        QCOMPARE(objectDescription(object), QString(40, QLatin1Char('y')));
        object.label = QStringLiteral("Name");
        // A label takes precedence over the text when naming an object.
        QCOMPARE(objectDescription(object), QStringLiteral("Name"));
        // Without a name or a text (a graphic without its file name) the
        // object is named by its letter and number, never left blank.
        EtkObject nameless;
        nameless.kind = ObjectKind::Graphic;
        nameless.number = 3;
        QCOMPARE(objectDescription(nameless), QStringLiteral("G3"));
        nameless.text = QStringLiteral(" \n");
        // A text of only white space counts as no text, so the fallback G3 still applies.
        QCOMPARE(objectDescription(nameless), QStringLiteral("G3"));
    }

    void sizeForEachRotation_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("0") << 0 << QSizeF(100, 60);
        // Quarter turns swap width and height; 180 degrees keeps the page as it is.
        QTest::newRow("90") << 90 << QSizeF(60, 100);
        QTest::newRow("180") << 180 << QSizeF(100, 60);
        QTest::newRow("270") << 270 << QSizeF(60, 100);
    }
    void sizeForEachRotation()
    {
        QFETCH(int, rotation);
        QFETCH(QSizeF, size);
        EtkDocument document = page(100, 60);
        document.rotation = rotation;
        LabelRenderer renderer(document);
        QCOMPARE(renderer.sizeMm(), size);
        QString error;
        QVERIFY(renderer.prepare(error, LabelRenderer::Print));
        const QImage preview = renderer.previewImage(1000);
        // A longest side of 1000 pixels for a 100 mm long side gives 10 pixels per millimetre, for
        // example 600 by 1000 at 90 degrees.
        QCOMPARE(preview.size(), (size * 10).toSize());
        // 10 pixels per millimetre times 1000 millimetres per metre gives 10000 dots per metre.
        QCOMPARE(preview.dotsPerMeterX(), 10000);
    }

    void previewImageSizes_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("longest");
        QTest::addColumn<QSize>("pixels");
        // 1600 px over a 200 mm long side is 8 px/mm, so 1600 by 800.
        QTest::newRow("scaled") << QSizeF(200, 100) << 1600.0 << QSize(1600, 800);
        // 1600 px over 10 mm would be 160 px/mm; the cap of 16 px/mm gives 160 by 80.
        QTest::newRow("capped at 16 px/mm") << QSizeF(10, 5) << 1600.0 << QSize(160, 80);
        // 10000 / 100 mm = 100 px/mm, capped at 16, gives 1600 by 960.
        QTest::newRow("cap example") << QSizeF(100, 60) << 10000.0 << QSize(1600, 960);
        // 1 px/mm times 0.01 mm rounds to no pixels, yet the image keeps a height of 1.
        QTest::newRow("at least one pixel") << QSizeF(100, 0.01) << 100.0 << QSize(100, 1);
    }
    void previewImageSizes()
    {
        QFETCH(QSizeF, page);
        QFETCH(double, longest);
        QFETCH(QSize, pixels);
        LabelRenderer renderer(testing::page(page.width(), page.height()));
        QString error;
        QVERIFY(renderer.prepare(error, LabelRenderer::Print));
        QCOMPARE(renderer.previewImage(longest).size(), pixels);
    }

    void previewOfUnusablePageIsNull()
    {
        LabelRenderer renderer(EtkDocument{}); // sizes -1
        QString error;
        // A page without usable sizes does not fail preparation; only the preview comes out null.
        QVERIFY(renderer.prepare(error, LabelRenderer::Print));
        QVERIFY(renderer.previewImage(1000).isNull());
    }
};

MARVOLECT_TEST_MAIN(RendererPrepareTest)
#include "tst_renderer_prepare.moc"

// Painting passes: drawing order, visibility, object selection, page turns,
// shapes, lines, patterns, formatting frames, the background and texts.

#include "pixel_hash.h"
#include "render/LabelObjects.h"
#include "render/LabelRenderer.h"
#include "render/LabelText.h"
#include "render_fixtures.h"
#include "pdf_page.h"
#include "testmain.h"

#include <QTemporaryDir>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

constexpr double S = 10; // pixels per mm

QImage label(const LabelRenderer& renderer, LabelRenderer::PrintObjects objects = LabelRenderer::AllObjects)
{
    return rendered(renderer.sizeMm(), S, [&](QPainter& p) { renderer.paintLabel(p, {}, objects); });
}

QImage editor(const LabelRenderer& renderer, bool frames = false)
{
    return rendered(renderer.sizeMm(), S, [&](QPainter& p) { renderer.paintEditor(p, frames, nullptr); });
}

bool isBlank(const QImage& image)
{
    QImage white(image.size(), image.format());
    white.fill(Qt::white);
    return image == white;
}

// Columns (in px) holding dark pixels within a rectangle in mm.
QPair<int, int> darkColumns(const QImage& image, const QRectF& mm)
{
    int first = -1;
    int last = -1;
    for (int x = int(mm.left() * S); x < int(mm.right() * S); ++x) {
        for (int y = int(mm.top() * S); y < int(mm.bottom() * S); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

int firstDarkRow(const QImage& image, const QRectF& mm)
{
    for (int y = int(mm.top() * S); y < int(mm.bottom() * S); ++y)
        for (int x = int(mm.left() * S); x < int(mm.right() * S); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return y;
    return -1;
}

// How strongly the dark pixels continue along "/" and along "\" diagonals.
QPair<int, int> diagonalRuns(const QImage& image, const QRect& px)
{
    int rising = 0;
    int falling = 0;
    for (int y = px.top() + 1; y < px.bottom() - 1; ++y) {
        for (int x = px.left() + 1; x < px.right() - 1; ++x) {
            if (qGray(image.pixel(x, y)) >= 128)
                continue;
            rising += qGray(image.pixel(x + 1, y - 1)) < 128;
            falling += qGray(image.pixel(x + 1, y + 1)) < 128;
        }
    }
    return {rising, falling};
}

} // namespace

class RendererPaintTest : public QObject
{
    Q_OBJECT

private slots:
    void firstObjectLiesOnTop()
    {
        EtkDocument document = page();
        document.objects = {rectangle(10, 10, 20, 20, Qt::red), rectangle(20, 20, 20, 20, Qt::blue)};
        auto renderer = prepared(document);
        const QImage image = label(*renderer);
        QCOMPARE(at(image, S, 25, 25), QColor(Qt::red));
        QCOMPARE(at(image, S, 35, 35), QColor(Qt::blue));
        QCOMPARE(at(image, S, 15, 15), QColor(Qt::red));
    }

    void hiddenObjectsOnlyInTheEditor_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("not printed") << 0;
        QTest::newRow("condition not met") << 1;
        QTest::newRow("counter without repeat") << 2;
    }
    void hiddenObjectsOnlyInTheEditor()
    {
        QFETCH(int, how);
        EtkObject object = rectangle(10, 10, 20, 20, Qt::red);
        if (how == 0)
            object.printVisible = false;
        else if (how == 1)
            object.conditionHidden = true;
        else {
            object.dataMode = 1;
            object.counter = EtkCounter{};
            object.counter->counterRepeat = 0;
        }
        EtkDocument document = page();
        document.objects = {object};
        auto renderer = prepared(document);
        QVERIFY(isBlank(label(*renderer)));
        QVERIFY(isBlank(renderer->previewImage(500)));
        QCOMPARE(at(editor(*renderer), S, 20, 20), QColor(Qt::red));
    }

    void selectionByRepeatAndBackground()
    {
        QImage ground(20, 12, QImage::Format_RGB32);
        ground.fill(Qt::green);
        EtkDocument document = page();
        document.background = encoded(ground, "PNG");
        document.backgroundFit = 2;
        document.backgroundPrint = true;
        EtkObject repeated = rectangle(10, 10, 10, 10, Qt::red);
        repeated.repeatOnSheet = true;
        document.objects = {repeated, rectangle(40, 10, 10, 10, Qt::blue)};
        auto renderer = prepared(document);

        const QImage all = label(*renderer, LabelRenderer::AllObjects);
        QCOMPARE(at(all, S, 15, 15), QColor(Qt::red));
        QCOMPARE(at(all, S, 45, 15), QColor(Qt::blue));
        QCOMPARE(at(all, S, 80, 50), QColor(Qt::green));

        const QImage repeatedOnly = label(*renderer, LabelRenderer::RepeatedObjects);
        QCOMPARE(at(repeatedOnly, S, 15, 15), QColor(Qt::red));
        QCOMPARE(at(repeatedOnly, S, 45, 15), QColor(Qt::white));
        QCOMPARE(at(repeatedOnly, S, 80, 50), QColor(Qt::white));

        const QImage others = label(*renderer, LabelRenderer::OtherObjects);
        QCOMPARE(at(others, S, 15, 15), QColor(Qt::green));
        QCOMPARE(at(others, S, 45, 15), QColor(Qt::blue));

        // The editor repeats only the marked objects, cut at the page edge.
        const QImage copies = rendered(renderer->sizeMm(), S, [&](QPainter& p) {
            renderer->paintEditorRepeated(p, QPointF(85, 0));
        });
        QCOMPARE(at(copies, S, 97, 15), QColor(Qt::red));
        QCOMPARE(at(copies, S, 80, 50), QColor(Qt::white));

        // A background not meant for print shows only in the editor.
        document.backgroundPrint = false;
        auto unprinted = prepared(document);
        QCOMPARE(at(label(*unprinted), S, 80, 50), QColor(Qt::white));
        QCOMPARE(at(editor(*unprinted), S, 80, 50), QColor(Qt::green));
    }

    void backgroundPlacement_data()
    {
        QTest::addColumn<int>("fit");
        QTest::addColumn<QPointF>("inside");
        QTest::addColumn<QPointF>("outside");
        // 200 x 100 px at 100 dpm = 20 x 10 mm natural size, in a 40 x 40 mm cell at (10, 10).
        QTest::newRow("natural size, centred") << 0 << QPointF(30, 30) << QPointF(30, 22);
        QTest::newRow("fitted") << 1 << QPointF(30, 22) << QPointF(30, 18);
        QTest::newRow("stretched") << 2 << QPointF(11, 11) << QPointF(9, 9);
    }
    void backgroundPlacement()
    {
        QFETCH(int, fit);
        QFETCH(QPointF, inside);
        QFETCH(QPointF, outside);
        QImage ground(200, 100, QImage::Format_RGB32);
        ground.fill(Qt::green);
        ground.setDotsPerMeterX(10000);
        ground.setDotsPerMeterY(10000);
        EtkDocument document = page();
        document.firstX = document.firstY = 10;
        document.labelWidth = document.labelHeight = 40;
        document.background = encoded(ground, "PNG");
        document.backgroundFit = fit;
        auto renderer = prepared(document);
        const QImage image = editor(*renderer);
        QCOMPARE(at(image, S, inside.x(), inside.y()), QColor(Qt::green));
        QCOMPARE(at(image, S, outside.x(), outside.y()), QColor(Qt::white));
    }

    void framesOnlyOnTheCanvasWithFramesShown()
    {
        EtkDocument document = page();
        EtkObject frame = box(ObjectKind::Frame, 20, 20, 40, 20);
        frame.foreground = Qt::blue;
        frame.frameNumber = 3;
        document.objects = {frame};
        auto renderer = prepared(document);
        QVERIFY(isBlank(label(*renderer)));
        QVERIFY(isBlank(editor(*renderer, false)));
        const QImage shown = editor(*renderer, true);
        QVERIFY(!isBlank(shown));
        // Dotted edge in the frame's colour, the number in black above the corner.
        int blue = 0;
        for (int x = 200; x < 600; ++x) {
            const QColor c = shown.pixelColor(x, 200).red() < 250 ? shown.pixelColor(x, 200) : shown.pixelColor(x, 199);
            blue += c.blue() > c.red() + 40;
        }
        QVERIFY2(blue > 50 && blue < 400, qPrintable(QString::number(blue)));
        QVERIFY(firstDarkRow(shown, QRectF(20, 17, 5, 3)) >= 0);
    }

    void pageTurns_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QPointF>("paintCorner");
        QTest::addColumn<QPointF>("labelCorner");
        // Where a 10 mm square at the page's top-left corner lands.
        QTest::newRow("0") << 0 << QPointF(5, 5) << QPointF(5, 5);
        QTest::newRow("90") << 90 << QPointF(5, 95) << QPointF(55, 5);
        QTest::newRow("180") << 180 << QPointF(95, 55) << QPointF(95, 55);
        QTest::newRow("270") << 270 << QPointF(55, 5) << QPointF(5, 95);
    }
    void pageTurns()
    {
        QFETCH(int, rotation);
        QFETCH(QPointF, paintCorner);
        QFETCH(QPointF, labelCorner);
        EtkDocument document = page(100, 60);
        document.rotation = rotation;
        document.objects = {rectangle(0, 0, 10, 10, Qt::red)};
        auto renderer = prepared(document);
        const QImage painted = rendered(renderer->sizeMm(), S, [&](QPainter& p) { renderer->paint(p, false); });
        QCOMPARE(at(painted, S, paintCorner.x(), paintCorner.y()), QColor(Qt::red));
        const QImage cell = label(*renderer);
        QCOMPARE(at(cell, S, labelCorner.x(), labelCorner.y()), QColor(Qt::red));
        // The editor never turns the page.
        QCOMPARE(at(rendered(QSizeF(100, 60), S, [&](QPainter& p) { renderer->paintEditor(p, false, nullptr); }),
                    S, 5, 5),
                 QColor(Qt::red));
    }

    void objectQuarterTurnAndFreeAngle()
    {
        // A 20 x 4 mm picture whose own left edge is red.
        QImage picture(20, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        for (int y = 0; y < 4; ++y)
            picture.setPixelColor(0, y, Qt::red);
        EtkObject object = box(ObjectKind::Graphic, 10, 10, 4, 20);
        object.storedWidth = 20;
        object.storedHeight = 4;
        object.rotation = 90; // counter-clockwise: the own left edge lies at the bottom
        object.imageData = encoded(picture, "PNG");
        EtkObject angled = box(ObjectKind::Graphic, 50, 10, 20, 4);
        angled.angleDeg = 90; // clockwise about the own top-left corner
        angled.imageData = object.imageData;
        EtkDocument document = page();
        document.objects = {object, angled};
        const QImage image = label(*prepared(document));
        QCOMPARE(at(image, S, 12, 29.7), QColor(Qt::red));
        QCOMPARE(at(image, S, 12, 11), QColor(Qt::blue));
        QCOMPARE(at(image, S, 48, 10.3), QColor(Qt::red));
        QCOMPARE(at(image, S, 48, 25), QColor(Qt::blue));
        QCOMPARE(at(image, S, 52, 12), QColor(Qt::white));
    }

    void fillOpacity_data()
    {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("grey");
        // Black at alpha (opacity * 255 + 50) / 100 over white.
        QTest::newRow("50") << 50 << 255 - 128;
        QTest::newRow("75") << 75 << 255 - 191;
        QTest::newRow("25") << 25 << 255 - 64;
    }
    void fillOpacity()
    {
        QFETCH(int, opacity);
        QFETCH(int, grey);
        EtkObject oval = rectangle(10, 10, 40, 30, Qt::black);
        oval.shapeType = 2;
        oval.fillOpacity = opacity;
        oval.strokeStyle = 3;
        EtkDocument document = page();
        document.objects = {oval};
        const QColor centre = at(label(*prepared(document)), S, 30, 25);
        QVERIFY2(std::abs(centre.red() - grey) <= 2, qPrintable(centre.name()));
        // Outside the ellipse, in its box's corner, nothing is filled.
        QCOMPARE(at(label(*prepared(document)), S, 11, 11), QColor(Qt::white));
    }

    void dashedAndDottedLines()
    {
        EtkObject line = box(ObjectKind::Shape, 10, 10, 10, 1);
        line.shapeType = 1;
        line.strokeMm = 1;
        line.strokeStyle = 1;
        EtkDocument document = page();
        document.objects = {line};
        const QImage dashed = label(*prepared(document));
        // Pieces 0-1, 2-4, 5-7 and 8-10 mm along the middle of the box.
        for (double x : {10.5, 13.0, 16.0, 19.0})
            QVERIFY2(at(dashed, S, x, 10.5) == QColor(Qt::black), qPrintable(QString::number(x)));
        for (double x : {11.5, 14.5, 17.5})
            QVERIFY2(at(dashed, S, x, 10.5) == QColor(Qt::white), qPrintable(QString::number(x)));

        document.objects[0].strokeStyle = 2;
        const QImage dotted = label(*prepared(document));
        // Dots of 1 mm centred at 1, 3, 5, 7 and 9 mm.
        for (double x : {11.0, 13.0, 15.0, 17.0, 19.0})
            QVERIFY2(at(dotted, S, x, 10.5) == QColor(Qt::black), qPrintable(QString::number(x)));
        for (double x : {12.0, 14.0, 18.0})
            QVERIFY2(at(dotted, S, x, 10.5) == QColor(Qt::white), qPrintable(QString::number(x)));

        document.objects[0].strokeStyle = 3;
        QVERIFY(isBlank(label(*prepared(document))));
    }

    void flatLineThickness()
    {
        // A solid line of height 0 is drawn with its full width; dashed, one pixel.
        EtkObject line = box(ObjectKind::Shape, 10, 10, 20, 0);
        line.shapeType = 1;
        line.strokeMm = 1;
        EtkDocument document = page();
        document.objects = {line};
        const QImage solid = label(*prepared(document));
        QCOMPARE(at(solid, S, 20, 10.35), QColor(Qt::black));
        document.objects[0].strokeStyle = 1;
        const QImage dashed = label(*prepared(document));
        QCOMPARE(at(dashed, S, 20, 10.35), QColor(Qt::white));
        QVERIFY(qGray(dashed.pixel(int(10.05 * S), int(10 * S))) < 200);
    }

    void dottedOutlineStartsAtVisibleCorner_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::newRow("0") << 0;
        QTest::newRow("90") << 90;
        QTest::newRow("180") << 180;
        QTest::newRow("270") << 270;
    }
    void dottedOutlineStartsAtVisibleCorner()
    {
        QFETCH(int, rotation);
        // 10.25 x 5 mm: along the top, 0.5 mm dots every 1 mm from the left.
        EtkObject shape = box(ObjectKind::Shape, 10, 10, 10.25, 5.25);
        if (rotation % 180) {
            std::swap(shape.storedWidth, shape.storedHeight);
        }
        shape.rotation = rotation;
        shape.strokeMm = 0.5;
        shape.strokeStyle = 2;
        EtkDocument document = page();
        document.objects = {shape};
        const QImage image = label(*prepared(document));
        // The outline runs 0.25 mm inside the box from its visible top-left
        // corner; 0.5 mm dots fill every other 0.5 mm of it from there.
        QCOMPARE(at(image, S, 10.55, 10.25), QColor(Qt::black));
        QCOMPARE(at(image, S, 11.05, 10.25), QColor(Qt::white));
        QCOMPARE(at(image, S, 11.55, 10.25), QColor(Qt::black));
    }

    void roundedAndSolidOutlines()
    {
        EtkObject rounded = box(ObjectKind::Shape, 10, 10, 30, 20);
        rounded.strokeMm = 1;
        rounded.cornerRadiusMm = 5;
        EtkDocument document = page();
        document.objects = {rounded};
        const QImage image = label(*prepared(document));
        QCOMPARE(at(image, S, 25, 10.5), QColor(Qt::black)); // top edge, inset by half the stroke
        QCOMPARE(at(image, S, 10.5, 10.5), QColor(Qt::white)); // the corner is rounded off
        QCOMPARE(at(image, S, 25, 20), QColor(Qt::white));

        EtkObject plain = box(ObjectKind::Shape, 10, 10, 30, 20);
        plain.strokeMm = 1;
        document.objects = {plain};
        const QImage square = label(*prepared(document));
        QCOMPARE(at(square, S, 10.5, 10.5), QColor(Qt::black));
        QCOMPARE(at(square, S, 39.5, 29.5), QColor(Qt::black));
        QCOMPARE(at(square, S, 40.3, 30.3), QColor(Qt::white));
    }

    void textPlacementModes()
    {
        // A short text in a wide 60 x 10 mm box: left, centred, right.
        QMap<int, QPair<int, int>> columns;
        for (int mode : {0, 1, 2, -1}) {
            EtkObject object = text(QStringLiteral("Abc"), 10, 10, 60, 10, mode);
            object.textHeightMm = 6;
            EtkDocument document = page();
            document.objects = {object};
            columns[mode] = darkColumns(label(*prepared(document)), QRectF(10, 10, 60, 10));
        }
        const auto [left, leftEnd] = columns[1];
        const auto [centre, centreEnd] = columns[0];
        const auto [right, rightEnd] = columns[2];
        QVERIFY(left >= 0);
        QVERIFY(left < 10.5 * S + 5);                    // at the 0.5 mm margin
        QVERIFY(rightEnd > 69.5 * S - 5);                // ends at the right margin
        QVERIFY(std::abs((centre + centreEnd) / 2 - 40 * S) < 5); // centred on the box
        QVERIFY(std::abs((leftEnd - left) - (rightEnd - right)) <= 1); // same glyphs, only moved
        // A free text is stretched over its whole box.
        const auto [freeLeft, freeEnd] = columns[-1];
        QVERIFY(freeLeft < 10 * S + 20);
        QVERIFY2(freeEnd - freeLeft > 50 * S, qPrintable(QString::number(freeEnd - freeLeft)));
    }

    // A turned free text a kilometre high is drawn (cut at the page) instead
    // of crashing the font engine.
    void hugeFreeTextPaints()
    {
        EtkObject object = text(QStringLiteral("Hallo 123"), -5e5, -5e5, 1e6, 1e6, -1);
        object.angleDeg = 10;
        EtkDocument document = page();
        document.objects = {object};
        auto renderer = prepared(document);
        const QImage image = rendered(renderer->sizeMm(), 3, [&](QPainter& p) { renderer->paint(p, true); });
        QCOMPARE(image.size(), QSize(300, 180));
    }

    // A text stretched to thousands of times its height while squeezed to a
    // hundredth of its width is drawn, in its box, without crashing the
    // glyph cache.
    void extremelyStretchedTextPaints()
    {
        EtkObject object = text(QStringLiteral("Hallo\nWelt"), 10, -5000, 5, 1e5, 1);
        object.textHeightMm = 1;
        object.textWidthPercent = 1;
        object.textLineSpacingPercent = 700;
        object.textHeightFit = true;
        EtkDocument document = page();
        document.objects = {object};
        auto renderer = prepared(document);
        // At 5 px/mm the squeezed glyphs are small enough for the cache.
        const double scale = 5;
        const QImage image = rendered(renderer->sizeMm(), scale, [&](QPainter& p) { renderer->paint(p, true); });
        // The hairline glyphs only tint pixels, all within the box's columns.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY2(left >= 10 * scale && right >= left && right < 15 * scale,
                 qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    }

    void textOffsetAndInverse()
    {
        auto top = [](double offset, double height) {
            EtkObject object = text(QStringLiteral("X"), 10, 10, 30, height, 1);
            object.textHeightMm = 5;
            object.textOffsetMm = offset;
            EtkDocument document = page();
            document.objects = {object};
            return firstDarkRow(label(*prepared(document)), QRectF(10, 10, 30, height));
        };
        // 2 mm down when there is room; only as far as the free height allows.
        const int atTop = top(0, 10);
        QVERIFY(atTop > 0);
        QVERIFY(std::abs(top(2, 10) - atTop - 2 * S) <= 1);
        QVERIFY(std::abs(top(2, 7) - atTop - 1 * S) <= 1); // 6 mm inner height, 5 mm line

        EtkObject object = text(QStringLiteral("X"), 10, 10, 30, 10, 0);
        object.inverse = true;
        object.foreground = Qt::blue;
        object.background = Qt::yellow;
        EtkDocument document = page();
        document.objects = {object};
        const QImage image = label(*prepared(document));
        QCOMPARE(at(image, S, 11, 11), QColor(Qt::blue));
        bool yellow = false;
        for (int x = 100; x < 400 && !yellow; ++x)
            yellow = image.pixelColor(x, 150) == QColor(Qt::yellow);
        QVERIFY(yellow);
    }

    // A slanted line reaches past its advance; a fitted text is cut at its
    // box, whether it is one line or several: the ink runs up to the box's
    // edge and stops there.
    void fittedTextIsCutAtItsBox_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("one line") << QStringLiteral("TTT");
        QTest::newRow("two lines") << QStringLiteral("TTT\nTTT");
    }
    void fittedTextIsCutAtItsBox()
    {
        QFETCH(QString, content);
        EtkObject object = text(content, 10, 10, 40, 24, 2);
        object.textHeightMm = 11;
        object.italic = true;
        EtkDocument document = page();
        document.objects = {object};
        const QImage image = label(*prepared(document));
        QCOMPARE(darkColumns(image, QRectF(10, 10, 40, 24)).second, int(50 * S) - 1);
        QCOMPARE(darkColumns(image, QRectF(50, 10, 10, 24)).first, -1);
    }

    void fullWidthLastLineKeepsWidestScale()
    {
        // Mode 3: a wide paragraph fills the width; a one-line paragraph
        // after it keeps the scale of the widest line instead of stretching.
        EtkObject object = text(QStringLiteral("Breite Zeile hier\nab"), 10, 10, 60, 20, 3);
        object.textHeightMm = 8;
        EtkDocument document = page();
        document.objects = {object};
        const QImage image = label(*prepared(document));
        const auto [wideLeft, wideEnd] = darkColumns(image, QRectF(10, 10, 60, 9));
        const auto [shortLeft, shortEnd] = darkColumns(image, QRectF(10, 19.5, 60, 10));
        QVERIFY(wideEnd > 69.5 * S - 5);
        QVERIFY(shortLeft < 10.5 * S + 5);
        QVERIFY2(shortEnd < 40 * S, qPrintable(QString::number(shortEnd)));

        // Mode 4 stretches a lone short line over the whole width.
        document.objects[0].text = QStringLiteral("ab");
        document.objects[0].textFitMode = 4;
        const auto [filledLeft, filledEnd] = darkColumns(label(*prepared(document)), QRectF(10, 10, 60, 20));
        QVERIFY2(filledEnd - filledLeft > 50 * S, qPrintable(QString::number(filledEnd - filledLeft)));
    }

    void editorDragPreview()
    {
        EtkDocument document = page();
        document.objects = {rectangle(10, 10, 10, 10, Qt::red), rectangle(40, 10, 10, 10, Qt::blue),
                            rectangle(70, 10, 10, 10, Qt::green)};
        auto renderer = prepared(document);
        LabelRenderer::EditorDrag drag;
        drag.offsets = {QPointF(0, 30)}; // only the first object has an entry
        drag.hidden = {1};
        const QImage image = rendered(renderer->sizeMm(), S, [&](QPainter& p) {
            renderer->paintEditor(p, false, &drag);
        });
        QCOMPARE(at(image, S, 15, 15), QColor(Qt::white));
        QCOMPARE(at(image, S, 15, 45), QColor(Qt::red));
        QCOMPARE(at(image, S, 45, 15), QColor(Qt::white));
        QCOMPARE(at(image, S, 75, 15), QColor(Qt::green));
    }

    void turnedObjectsAreClippedToTheirFrame()
    {
        // A freely turned object bound to frame 1 stays inside the frame,
        // shrunk by 1.5 mm on each side.
        EtkDocument document = page();
        EtkObject frame = box(ObjectKind::Frame, 10, 10, 40, 30);
        frame.frameNumber = 1;
        EtkObject object = rectangle(5, 5, 60, 50, Qt::red);
        object.frameIndex = 1;
        object.angleDeg = 1;
        document.objects = {object, frame};
        const QImage image = label(*prepared(document));
        QCOMPARE(at(image, S, 30, 25), QColor(Qt::red));
        QCOMPARE(at(image, S, 11, 25), QColor(Qt::white));
        QCOMPARE(at(image, S, 12, 25), QColor(Qt::red));
        QCOMPARE(at(image, S, 30, 39), QColor(Qt::white));
    }

    void arcPointCounts()
    {
        QList<QPointF> points;
        appendArc(points, QPointF(0, 0), 1, 1, 0, 2 * M_PI, 1000);
        QCOMPARE(points.size(), 5); // at least 4 pieces
        points.clear();
        appendArc(points, QPointF(0, 0), 1e6, 1e6, 0, 2 * M_PI, 1e-6);
        QCOMPARE(points.size(), 4097); // at most 4096 pieces
        points.clear();
        appendArc(points, QPointF(5, 5), 2, 1, 0, M_PI / 2, 0.01);
        QCOMPARE(points.first(), QPointF(7, 5));
        QVERIFY(std::abs(points.last().x() - 5) < 1e-9 && std::abs(points.last().y() - 6) < 1e-9);
        points.clear();
        appendArc(points, QPointF(0, 0), 1, 1, 0, 1, 0); // no usable tolerance
        QCOMPARE(points.size(), 5);
    }

    void hatchPatternsKeepTheirDirectionOnThePage()
    {
        // "/" hatching of an unturned and of a quarter-turned rectangle runs the same way.
        QList<QPair<int, int>> runs;
        for (int rotation : {0, 90}) {
            EtkObject shape = rectangle(10, 10, 30, 30, Qt::black);
            shape.shapeFillPattern = 1;
            shape.rotation = rotation;
            shape.strokeStyle = 3;
            EtkDocument document = page();
            document.objects = {shape};
            runs.append(diagonalRuns(label(*prepared(document)), QRect(150, 150, 200, 200)));
        }
        QVERIFY(runs[0].first > 2 * runs[0].second);
        QVERIFY(runs[1].first > 2 * runs[1].second);
    }

    // Labels through the paths that keep pictures and texts bounded look
    // exactly as they did before those bounds: pictures decoded at the
    // drawn size (PNG row by row, JPEG, with transparency), fitted and free
    // texts, long and short, painted at 10 px per mm and exported as a PDF
    // that Poppler draws at 150 dpi. The fingerprints are those of the
    // program before the change (the exported pictures': since the
    // transparent one of few colours goes into the PDF without loss).
    void labelsLookAsBefore_data()
    {
        QTest::addColumn<EtkDocument>("document");
        QTest::addColumn<QByteArray>("painted");
        QTest::addColumn<QByteArray>("exported");

        QImage gradient(1500, 1000, QImage::Format_RGB32);
        for (int y = 0; y < gradient.height(); ++y) {
            for (int x = 0; x < gradient.width(); ++x)
                gradient.setPixel(x, y, qRgb(x * 255 / 1500, y * 255 / 1000, (x ^ y) & 255));
        }
        QImage clear(640, 480, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        for (int y = 100; y < 380; ++y) {
            for (int x = 0; x < 640; ++x)
                clear.setPixel(x, y, qRgba(0, 0, 255, x * 255 / 640));
        }
        EtkDocument pictures = page();
        const auto graphic = [](const QByteArray& bytes, double x, double y, double w, double h) {
            EtkObject object = box(ObjectKind::Graphic, x, y, w, h);
            object.imageData = bytes;
            return object;
        };
        EtkObject fitted = graphic(encoded(gradient, "PNG"), 2, 2, 40, 25);
        fitted.imageScaling = 1;
        EtkObject cropped = graphic(encoded(gradient, "JPG"), 45, 2, 20, 20);
        cropped.imageScaling = 2;
        EtkObject stretched = graphic(encoded(clear, "PNG"), 2, 30, 60, 25);
        stretched.imageScaling = 0;
        pictures.objects = {fitted, cropped, stretched};
        QTest::newRow("pictures") << pictures << QByteArray("7319562aca041f86") << QByteArray("bc3374ce8510c617");

        QString words;
        for (int i = 0; words.size() < 3000; ++i)
            words += QStringLiteral("Wort%1 ").arg(i);
        EtkDocument texts = page();
        texts.objects = {text(words, 2, 2, 60, 20, 0), text(QStringLiteral("Zeile eins\nZeile zwei"), 2, 25, 40, 10, -1),
                         text(words.left(200), 65, 2, 30, 50, 3), text(QStringLiteral("Kurz"), 65, 55, 30, 4, 1)};
        QTest::newRow("texts") << texts << QByteArray("fa23ca8c09a0c121") << QByteArray("8ec0e7bc31f3039d");
    }
    void labelsLookAsBefore()
    {
        QFETCH(EtkDocument, document);
        QFETCH(QByteArray, painted);
        QFETCH(QByteArray, exported);
        auto renderer = prepared(document);
        QCOMPARE(pixelHash(label(*renderer)), painted);
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("etikett.pdf"));
        QString error;
        QVERIFY2(renderer->writePdf(pdf, error), qPrintable(error));
        const QImage page = renderedPdfPage(pdf, 1, 150, error);
        QVERIFY2(!page.isNull(), qPrintable(error));
        QCOMPARE(pixelHash(page), exported);
    }
};

MARVOLECT_TEST_MAIN(RendererPaintTest)
#include "tst_renderer_paint.moc"

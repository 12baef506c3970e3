// The canvas as the user sees it: the page centred with its shadow, outline
// and label cells, the objects, the grid, the repeat-on-sheet copies with
// their markers, once painted into an image and once through a window.

#include "editor_fixtures.h"
#include "testmain.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

const QColor kShadow(QStringLiteral("#b7c5d3"));
const QColor kOutline(86, 106, 134);
const QColor kSheet(215, 225, 238);
const QColor kMarker(QStringLiteral("#1d64ad"));

// 100 x 60 mm, four 45 x 25 mm labels 4 mm apart starting at (3, 3).
EtkDocument sheet()
{
    EtkDocument document = page();
    document.labelWidth = 45;
    document.labelHeight = 25;
    document.columns = document.rows = 2;
    document.spacingX = document.spacingY = 4;
    document.firstX = document.firstY = 3;
    return document;
}

// Item pixel of a page point at scale 5 from (16, 16).
QPoint px(double xMm, double yMm)
{
    return QPoint(int(16 + 5 * xMm), int(16 + 5 * yMm));
}

// Pixel columns in [from, to) of row y that are not white.
QList<int> tintedColumns(const QImage& image, int y, int from, int to)
{
    QList<int> columns;
    for (int x = from; x < to; ++x) {
        if (image.pixelColor(x, y) != QColor(Qt::white))
            columns.append(x);
    }
    return columns;
}

} // namespace

class TestLabelViewPaint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }
    void init() { clearSettings(); }

    void pageIsCentredWithShadowOutlineAndCells()
    {
        EtkDocument document = sheet();
        document.objects = {rectangle(10, 10, 10, 5, Qt::black)};
        auto view = viewWith(document);
        QCOMPARE(view->pageTransform(), QTransform(5, 0, 0, 5, 16, 16));
        const QImage image = painted(*view);
        saveForLooking(image, "editor-sheet.png");

        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::white));    // outside the page
        QCOMPARE(image.pixelColor(300, 318), kShadow);              // 3 px below the page
        QCOMPARE(image.pixelColor(300, 15), kOutline);              // 1 px outside the page
        QCOMPARE(image.pixelColor(517, 100), kOutline);
        QCOMPARE(image.pixelColor(px(50, 30)), kSheet);              // between the cells
        QCOMPARE(image.pixelColor(px(1, 1)), kSheet);
        QCOMPARE(image.pixelColor(px(30, 20)), QColor(Qt::white));   // inside a cell
        QCOMPARE(image.pixelColor(px(3, 20) - QPoint(0, 0)), QColor(112, 130, 156)); // cell outline
        QCOMPARE(image.pixelColor(px(15, 12)), QColor(Qt::black));   // the object
    }

    void smallItemsPaintNothing_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("32 wide") << QSizeF(32, 300);
        QTest::newRow("32 high") << QSizeF(300, 32);
    }
    void smallItemsPaintNothing()
    {
        QFETCH(QSizeF, size);
        auto view = viewWith(sheet(), size);
        const QImage image = painted(*view);
        QImage white(image.size(), image.format());
        white.fill(Qt::white);
        QCOMPARE(image, white);
    }

    void gridIsAnchoredAtTheFirstLabel()
    {
        EtkDocument document = page();
        document.firstX = 2.4; // lines at 0.4, 1.4, ... mm
        document.labelWidth = 97.6;
        auto view = viewWith(document);
        view->setShowGrid(true);
        const QImage image = painted(*view);
        saveForLooking(image, "editor-grid.png");
        // A row of the page between 20 and 40 mm: one line per millimetre,
        // each 0.4 mm (2 px) past the millimetre.
        const QList<int> lines = tintedColumns(image, px(0, 30.5).y(), px(20, 0).x(), px(40, 0).x());
        QCOMPARE(lines.size(), 20);
        for (int x : lines)
            QCOMPARE((x - px(20.4, 0).x()) % 5, 0);
    }

    void gridNeedsFourPixels_data()
    {
        QTest::addColumn<double>("itemWidth");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("3.9 px per mm") << 32 + 390.0 << false;
        QTest::newRow("4 px per mm") << 32 + 400.0 << true;
    }
    void gridNeedsFourPixels()
    {
        QFETCH(double, itemWidth);
        QFETCH(bool, drawn);
        auto view = viewWith(page(), QSizeF(itemWidth, 332));
        view->setShowGrid(true);
        const QImage image = painted(*view);
        const QTransform t = view->pageTransform();
        const QPointF from = t.map(QPointF(20, 30.5));
        const QPointF to = t.map(QPointF(40, 30.5));
        const QList<int> lines = tintedColumns(image, int(from.y()), int(from.x()), int(to.x()));
        QCOMPARE(lines.isEmpty(), !drawn);
    }

    void repeatedObjectsAreCopiedWithMarkers_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("copied");
        QTest::newRow("two by two") << 2 << true;
        QTest::newRow("one by one") << 1 << false;
    }
    void repeatedObjectsAreCopiedWithMarkers()
    {
        QFETCH(int, columns);
        QFETCH(bool, copied);
        EtkDocument document = sheet();
        document.columns = document.rows = columns;
        EtkObject repeated = rectangle(5, 5, 10, 5, Qt::red);
        repeated.repeatOnSheet = true;
        document.objects = {repeated};
        auto view = viewWith(document);
        const QImage image = painted(*view);
        if (copied)
            saveForLooking(image, "editor-repeat.png");
        // The copy in the second column is 49 mm to the right; its marker, an
        // 11 px square of white over the copy, sits on the copy's top-left corner.
        const QColor copy = image.pixelColor(px(54 + 8, 9));
        const QColor marker = image.pixelColor(px(54, 5) + QPoint(1, 1));
        QCOMPARE(copy == QColor(Qt::red), copied);
        QCOMPARE(near(marker, QColor(255, 220, 220), 4), copied);
        QCOMPARE(image.pixelColor(px(8, 9)), QColor(Qt::red));
        QCOMPARE(image.pixelColor(px(5, 5) + QPoint(1, 1)), QColor(Qt::red)); // the original has none
        if (copied) {
            QCOMPARE(image.pixelColor(px(5 + 8, 5 + 29 + 4)), QColor(Qt::red));  // second row
            QCOMPARE(image.pixelColor(px(54 + 8, 5 + 29 + 4)), QColor(Qt::red)); // both
        }
    }

    void windowShowsTheCanvas()
    {
        qmlRegisterType<LabelView>("MarvolectVyx", 1, 0, "LabelView");
        QQuickWindow window;
        window.resize(532, 332);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import MarvolectVyx 1.0\nLabelView { width: 532; height: 332; showGrid: true }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* view = qobject_cast<LabelView*>(object.get());
        QVERIFY(view);
        EtkDocument document = sheet();
        EtkObject repeated = rectangle(5, 5, 10, 5, Qt::red);
        repeated.repeatOnSheet = true;
        document.objects = {repeated, text(QStringLiteral("Marvolect"), 10, 15, 30, 8, 0),
                            barcode(21, QStringLiteral("12345"), 55, 33, 35, 18)};
        QVERIFY(view->setDocument(document, QUrl()));
        view->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage grab = window.grabWindow();
        saveForLooking(grab, "editor-window.png");
        QCOMPARE(grab.size(), QSize(532, 332));
        QCOMPARE(grab.pixelColor(300, 318), kShadow);
        QCOMPARE(grab.pixelColor(px(50.5, 30.5)), kSheet);
        QCOMPARE(grab.pixelColor(px(8.5, 9.5)), QColor(Qt::red));
        QCOMPARE(grab.pixelColor(px(54 + 8.5, 9.5)), QColor(Qt::red));
        view->setParentItem(nullptr);
    }

    // Snapping and turning change nothing on screen and cost no frame.
    void onlyDrawnOptionsRepaint()
    {
        QQuickWindow window;
        window.resize(300, 200);
        auto* view = new LabelView(window.contentItem());
        view->setSize(QSizeF(300, 200));
        QVERIFY(view->setDocument(page(), QUrl()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        // Settled: a pause of the event loop passes without a frame.
        int pauses = 0;
        do {
            frames.clear();
            QTest::qWait(100);
        } while (!frames.isEmpty() && ++pauses < 100);
        QCOMPARE(frames.count(), 0);
        view->setSnapToGrid(true);
        view->setRotateAroundCenter(true);
        QTest::qWait(200);
        QCOMPARE(frames.count(), 0);
        view->setShowGrid(true);
        QTRY_VERIFY(frames.count() > 0);
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewPaint)
#include "tst_labelview_paint.moc"

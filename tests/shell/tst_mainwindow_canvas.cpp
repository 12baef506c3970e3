// The canvas of a label window in the real main window: zoom levels and the
// view item's size, the fitted page in a smaller window, zoom about the view's centre or the pointer, arrow
// keys on the selection, the rulers' divisions, placing an object, the
// context and edit requests and middle-button panning.

#include "document/EtkFile.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Bundles the three items the tests read from the active document: the canvas with its zoom
// properties, the scrolling viewport inside it, and the label view that draws the page.
struct Canvas
{
    QQuickItem* canvas = nullptr;
    QQuickItem* viewport = nullptr;
    LabelView* view = nullptr;

    // Screen pixels per millimetre of the page at the current zoom; dividing a pixel offset by it
    // gives millimetres.
    double scale() const { return canvas->property("pixelsPerMillimeter").toDouble(); }
};

// Finds the canvas within the active document's window and then the viewport within that canvas,
// so the result belongs to the document that is active when this is called.
Canvas canvasOf(const testing::MainWindow& main)
{
    Canvas result;
    result.canvas = main.item(QStringLiteral("labelCanvas"), main.activeDocument());
    result.viewport = main.item(QStringLiteral("viewport"), result.canvas);
    result.view = main.editor();
    return result;
}

// The viewport's scroll bars that are shown.
int shownScrollBars(const Canvas& c)
{
    // Adding a bool counts one for each child that is a scroll bar and is visible; other children
    // add nothing.
    int shown = 0;
    for (QQuickItem* child : c.viewport->childItems())
        shown += child->inherits("QQuickScrollBar") && child->isVisible();
    return shown;
}

double selectedX(const LabelView& view)
{
    // Reads the x entry from the view's selection, which the arrow-key test compares with the
    // moved object's x in millimetres.
    return view.selection().value(QStringLiteral("x")).toDouble();
}

// Sends one wheel event directly to the window at a point given in scene coordinates; a delta of
// 120 is one notch of a standard wheel, and the sign gives the direction.
void wheel(QQuickWindow* window, QPointF at, int delta, Qt::MouseButtons buttons = Qt::NoButton)
{
    // Only the vertical angle delta is set and the pixel delta stays empty, so the canvas sees a
    // plain wheel notch; the buttons argument lets a test hold a mouse button during the turn.
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), buttons, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously, so the zoom index can be checked on the next
    // line without waiting.
    QGuiApplication::sendEvent(window, &event);
}

} // namespace

// Every test function starts a label in the shared main window and checks the canvas through the
// items that canvasOf finds.
class MainWindowCanvasTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // Path of the label written once in initTestCase: a 100 by 60 mm page with two 20 by 10 mm
    // objects at (10, 10) and (40, 10), which the click positions below aim at.
    QString label;

    // One window for the functions and rows that can share it (made last,
    // dropped first).
    SharedWindow m_window;

private slots:
    void initTestCase()
    {
        // German is set before any window is made, so the expected texts such as "Einpassen" and
        // the status messages are German.
        setProgramLanguage(QStringLiteral("de"));
        label = testing::writeLabel(folder.filePath(QStringLiteral("zwei.etk")), 100, 60,
                                    {QRectF(10, 10, 20, 10), QRectF(40, 10, 20, 10)});
    }
    // QtTest calls cleanup after each test function, so stored settings such as display options
    // from one function do not carry into the next.
    void cleanup() { testing::clearSettings(); }

    void zoomLevelsAndItemSize()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        const Canvas c = canvasOf(main);
        // Zoom index 0 is the fitted page, the level the window starts at.
        QCOMPARE(c.canvas->property("zoomIndex").toInt(), 0);
        QCOMPARE(main.text(QStringLiteral("zoomText")), QStringLiteral("Einpassen"));
        // The fitted page needs no scroll bars; the room to pan is no reason.
        QTRY_COMPARE(shownScrollBars(c), 0);
        // The zoom knob stands at the start, the fitted page's level; a click
        // on it keeps the page fitted.
        QQuickItem* slider = main.item(QStringLiteral("zoomSlider"));
        QCOMPARE(slider->property("value").toDouble(), 0.0);
        auto* knob = qvariant_cast<QQuickItem*>(slider->property("handle"));
        testing::clickItem(knob);
        QCOMPARE(c.canvas->property("zoomIndex").toInt(), 0);
        QCOMPARE(slider->property("value").toDouble(), 0.0);
        // Index 4 is the 100 % level, as the zoom text and the slider value show.
        main.call("setZoom", 4);
        QCOMPARE(main.text(QStringLiteral("zoomText")), QStringLiteral("100 %"));
        QCOMPARE(main.item(QStringLiteral("zoomSlider"))->property("value").toDouble(), 4.0);
        // At 100 % a millimetre is 96 / 25.4 screen pixels, so the 100 mm page is 377.95 px wide;
        // the view item adds a 16 px margin on each side, giving 409.95.
        QVERIFY(qAbs(c.view->width() - (100 * 96 / 25.4 + 32)) < 1e-6);
        QVERIFY(qAbs(c.view->width() - 409.95) < 0.01);
        // The zoom-in and zoom-out indices are the neighbouring levels, one above and one below
        // the current one.
        QCOMPARE(c.canvas->property("zoomInIndex").toInt(), 5);
        QCOMPARE(c.canvas->property("zoomOutIndex").toInt(), 3);
        main.call("setZoom", 10);
        // Index 10 is the top level: there is no level above, so zoomInIndex is -1 and the zoom-in
        // control is disabled.
        QCOMPARE(c.canvas->property("zoomInIndex").toInt(), -1);
        QVERIFY(!main.item(QStringLiteral("zoomIn"))->isEnabled());
        // At the top level the page is wider and taller than the viewport, so both scroll bars are
        // shown.
        QTRY_COMPARE(shownScrollBars(c), 2);
        // Out of range changes nothing.
        main.call("setZoom", 11);
        // Index 11 lies past the top level, so the zoom stays at 10.
        QCOMPARE(c.canvas->property("zoomIndex").toInt(), 10);
        main.call("setZoom", 0);
        QTRY_COMPARE(shownScrollBars(c), 0);
    }

    void theFittedPageStaysInViewWhenTheWindowShrinks()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        const Canvas c = canvasOf(main);
        QTRY_COMPARE(shownScrollBars(c), 0);
        // The fitted scale while the document window fills the main window, as the comparison
        // below needs.
        const double maximized = c.scale();
        // Cascading makes the document window smaller, so fitting the page must pick a smaller
        // scale.
        main.call("arrangeDocuments", QStringLiteral("cascade"));
        QTRY_VERIFY(c.scale() < maximized);
        QTRY_COMPARE(shownScrollBars(c), 0);
        // The viewport's content offsets must not exceed the view item's position, so the item's
        // top-left corner, and with it the page, is not scrolled out of view.
        QVERIFY(c.viewport->property("contentX").toDouble() <= c.view->x());
        QVERIFY(c.viewport->property("contentY").toDouble() <= c.view->y());
    }

    void rulerDivisions()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        QQuickItem* ruler = main.item(QStringLiteral("horizontalRuler"), main.activeDocument());
        QVERIFY(ruler && ruler->isVisible());
        main.call("setZoom", 4);
        // At 100 % the ruler labels every 10 mm and splits each step into 5 divisions of 2 mm.
        QCOMPARE(ruler->property("majorStep").toDouble(), 10.0);
        QCOMPARE(ruler->property("divisions").toInt(), 5);
        main.call("setZoom", 10);
        // At the top level the labelled step stays 10 mm, but there is room for 10 divisions of 1
        // mm each.
        QCOMPARE(ruler->property("majorStep").toDouble(), 10.0);
        QCOMPARE(ruler->property("divisions").toInt(), 10);
        // Turning rulers off in the display settings hides the ruler item.
        main.call("applyDisplaySettings", QVariantMap{{QStringLiteral("rulers"), false}});
        QVERIFY(!ruler->isVisible());
    }

    // From the fitted page the zoom menu's levels keep the view's centre on
    // the page, so the label fills the view; the wheel zooms about the page
    // point under the pointer, in and out.
    void zoomKeepsTheViewOnTheLabel_data()
    {
        QTest::addColumn<QString>("level");
        QTest::newRow("200 %") << "200 %";
        QTest::newRow("300 %") << "300 %";
    }
    void zoomKeepsTheViewOnTheLabel()
    {
        QFETCH(QString, level);
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        const Canvas c = canvasOf(main);
        // Turns a viewport point into page millimetres: it maps the point into the view item,
        // removes the 16 px margin and divides by pixels per millimetre.
        const auto pageMm = [&](QPointF inViewport) {
            const QPointF p = c.view->mapFromItem(c.viewport, inViewport);
            return QPointF((p.x() - 16) / c.scale(), (p.y() - 16) / c.scale());
        };
        const QPointF centre(c.viewport->width() / 2, c.viewport->height() / 2);
        // The fitted page is centred, so the viewport's centre falls on the page's middle at (50,
        // 30) mm, within half a millimetre.
        QVERIFY((pageMm(centre) - QPointF(50, 30)).manhattanLength() < 0.5);

        QObject* zoom = main.openSubmenu(main.openMenu(QStringLiteral("viewMenu")), QStringLiteral("zoomMenu"));
        QVERIFY(zoom);
        QQuickItem* entry = nullptr;
        // Keeps the last menu entry whose text equals the level; if none matches, entry stays null
        // and the check below fails.
        for (QQuickItem* candidate : main.menuEntries(zoom))
            entry = candidate->property("text").toString() == level ? candidate : entry;
        QVERIFY(entry);
        main.click(entry);
        QTRY_COMPARE(main.text(QStringLiteral("zoomText")), level);
        QVERIFY2((pageMm(centre) - QPointF(50, 30)).manhattanLength() < 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(pageMm(centre).x()).arg(pageMm(centre).y())));
        // As much of the label is in view as fits there.
        const QRectF page = c.viewport->mapRectFromItem(
            c.view, QRectF(16, 16, 100 * c.scale(), 60 * c.scale()));
        const QRectF shown = page.intersected(QRectF(0, 0, c.viewport->width(), c.viewport->height()));
        // On each axis the visible part must be at least the smaller of the page and the viewport,
        // less one pixel for rounding; a page larger than the viewport must fill it.
        QVERIFY(shown.width() >= std::min(page.width(), c.viewport->width()) - 1);
        QVERIFY(shown.height() >= std::min(page.height(), c.viewport->height()) - 1);
        // The image name takes the first three characters of the level, giving "zoom-200" or
        // "zoom-300".
        main.saveForLooking(QStringLiteral("zoom-") + level.left(3));

        // The wheel about the pointer, in and out.
        const QPointF pointer(c.viewport->width() / 4, c.viewport->height() / 3);
        const QPointF under = pageMm(pointer);
        // The wheel event needs scene coordinates, while pageMm works in viewport coordinates.
        const QPointF scene = c.viewport->mapToScene(pointer);
        const int index = c.canvas->property("zoomIndex").toInt();
        // One notch up goes to the next level, and the millimetre point under the pointer must
        // stay the same within 1e-6.
        wheel(main.window(), scene, 120);
        QCOMPARE(c.canvas->property("zoomIndex").toInt(), index + 1);
        QVERIFY((pageMm(pointer) - under).manhattanLength() < 1e-6);
        // Two notches down from index + 1 end at index - 1, again keeping the point under the
        // pointer fixed.
        wheel(main.window(), scene, -120);
        wheel(main.window(), scene, -120);
        QCOMPARE(c.canvas->property("zoomIndex").toInt(), index - 1);
        QVERIFY((pageMm(pointer) - under).manhattanLength() < 1e-6);
        // With a button held the wheel does nothing.
        wheel(main.window(), scene, 120, Qt::LeftButton);
        QCOMPARE(c.canvas->property("zoomIndex").toInt(), index - 1);
        // An edit keeps the scroll position.
        c.view->selectObject(0, false);
        QVERIFY(c.view->nudgeSelected(0.5, 0));
        QTest::qWait(50);
        QVERIFY((pageMm(pointer) - under).manhattanLength() < 1e-6);
    }

    void arrowKeys_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("modifiers");
        // Each row gives the expected change of the first object: x in screen pixels and
        // millimetres, width in screen pixels; pixels are turned into millimetres with the current
        // scale.
        QTest::addColumn<double>("moveInPixels"); // of one screen pixel
        QTest::addColumn<double>("moveInMm");
        QTest::addColumn<double>("widthInPixels");
        // A plain arrow key moves the selection by 0.1 mm.
        QTest::newRow("plain") << 1 << int(Qt::NoModifier) << 0.0 << 0.1 << 0.0;
        QTest::newRow("shift: one pixel") << 1 << int(Qt::ShiftModifier) << 1.0 << 0.0 << 0.0;
        // With Control and one selected object, the right arrow widens it by one screen pixel
        // instead of moving it.
        QTest::newRow("ctrl resizes one") << 1 << int(Qt::ControlModifier) << 0.0 << 0.0 << 1.0;
        // With two objects selected, Control and the arrow change nothing.
        QTest::newRow("ctrl with two: nothing") << 2 << int(Qt::ControlModifier) << 0.0 << 0.0 << 0.0;
        QTest::newRow("alt: nothing") << 1 << int(Qt::AltModifier) << 0.0 << 0.0 << 0.0;
    }
    void arrowKeys()
    {
        QFETCH(int, selected);
        QFETCH(int, modifiers);
        QFETCH(double, moveInPixels);
        QFETCH(double, moveInMm);
        QFETCH(double, widthInPixels);
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        const Canvas c = canvasOf(main);
        c.view->selectObject(0, false);
        // The second row of selection adds object 1 to object 0 without clearing it.
        if (selected == 2)
            c.view->selectObject(1, true);
        // The key click goes to the window, so the view must hold active focus before the key is
        // sent.
        QTRY_VERIFY(c.view->hasActiveFocus());
        const EtkObject first = c.view->document().objects.at(0);
        // One screen pixel in millimetres at the current zoom.
        const double pixel = 1 / c.scale();
        QTest::keyClick(main.window(), Qt::Key_Right, Qt::KeyboardModifiers(modifiers));
        const EtkObject moved = c.view->document().objects.at(0);
        // The x change must be the pixel part converted to millimetres plus the millimetre part;
        // for the shift row this is exactly 1 / scale.
        QVERIFY2(qAbs(moved.x - first.x - (moveInPixels * pixel + moveInMm)) < 1e-9, qPrintable(QString::number(moved.x)));
        QVERIFY(qAbs(moved.width - first.width - widthInPixels * pixel) < 1e-9);
        // After a plain move of one object, the selection's x must match the object's new x.
        if (selected == 1 && moveInMm > 0)
            QVERIFY(qAbs(selectedX(*c.view) - (first.x + 0.1)) < 1e-9);
    }

    void placingAnObjectAsksForItsProperties()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        const Canvas c = canvasOf(main);
        // The spy records each request to open an object's properties; the bool argument is
        // checked below.
        QSignalSpy asked(main.window(), SIGNAL(objectPropertiesRequested(QVariant,bool)));
        // Starts placing an object of kind 3 with an empty second argument.
        QVERIFY(main.activeDocument()->metaObject()->invokeMethod(main.activeDocument(), "beginPlacement",
                                                                 Q_ARG(QVariant, 3), Q_ARG(QVariant, QVariant())));
        QVERIFY(main.text(QStringLiteral("statusText")).startsWith(QStringLiteral("Zeichenobjekt auf der Seite platzieren")));
        // The point at (70, 40) mm lies on the page outside both existing objects.
        const QPointF at = c.view->mapToScene(QPointF(16 + 70 * c.scale(), 16 + 40 * c.scale()));
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
        // The click adds a third object, and placement ends, so placementKind returns to -1.
        QCOMPARE(c.view->document().objects.size(), 3);
        QCOMPARE(asked.size(), 1);
        // The second argument of the request is true for the newly placed object.
        QCOMPARE(asked.at(0).at(1).toBool(), true);
        QCOMPARE(main.activeDocument()->property("placementKind").toInt(), -1);
        QCOMPARE(main.text(QStringLiteral("statusText")).contains(QStringLiteral("platzieren")), false);

        // A formatting frame asks for nothing; Escape ends a placement.
        main.activeDocument()->metaObject()->invokeMethod(main.activeDocument(), "beginPlacement",
                                                          Q_ARG(QVariant, 4), Q_ARG(QVariant, QVariant()));
        // Escape ends the placement of kind 4 without adding an object, so the count stays at 3.
        QTest::keyClick(main.window(), Qt::Key_Escape);
        QCOMPARE(main.activeDocument()->property("placementKind").toInt(), -1);
        QCOMPARE(c.view->document().objects.size(), 3);
    }

    void contextAndEditRequests()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        const Canvas c = canvasOf(main);
        QSignalSpy menu(main.window(), SIGNAL(objectMenuRequested(QVariant,QPointF)));
        QSignalSpy pageSetup(main.window(), SIGNAL(pageSetupRequested(QVariant)));
        QSignalSpy properties(main.window(), SIGNAL(objectPropertiesRequested(QVariant,bool)));
        c.view->selectObject(0, false);
        const auto at = [&](double x, double y) {
            // Turns page millimetres into a window point: scale, add the 16 px margin, map to the
            // scene and round to whole pixels.
            return c.view->mapToScene(QPointF(16 + x * c.scale(), 16 + y * c.scale())).toPoint();
        };
        // Right click inside the selection keeps it, outside clears it.
        QTest::mouseClick(main.window(), Qt::RightButton, Qt::NoModifier, at(15, 15));
        QCOMPARE(c.view->selectedCount(), 1);
        QTest::mouseClick(main.window(), Qt::RightButton, Qt::NoModifier, at(80, 50));
        QCOMPARE(c.view->selectedCount(), 0);
        // Both right clicks request the object menu, whether or not they hit the selection.
        QCOMPARE(menu.size(), 2);
        // A double click on an object edits it, on the empty page the format.
        QTest::mouseDClick(main.window(), Qt::LeftButton, Qt::NoModifier, at(45, 15));
        QCOMPARE(properties.size(), 1);
        QCOMPARE(c.view->selectedIndex(), 1);
        QTRY_VERIFY(main.root()->findChild<QObject*>("objectPropertiesDialog")->property("opened").toBool());
        // Escape closes the properties dialog, so the next double click is not blocked by it.
        QTest::keyClick(main.window(), Qt::Key_Escape);
        QTRY_VERIFY(!main.root()->findChild<QObject*>("objectPropertiesDialog")->property("visible").toBool());
        // (80, 50) mm is empty page, so the double click asks for the page setup instead.
        QTest::mouseDClick(main.window(), Qt::LeftButton, Qt::NoModifier, at(80, 50));
        QCOMPARE(pageSetup.size(), 1);
    }

    // A text inside an unfilled rectangle drawn in front of it, and two
    // grouped texts: clicks reach what lies under the pointer, a click on
    // the grey workspace or Escape clears the selection, a double click edits
    // the object under the pointer, a grouped one alone.
    void clicksReachWhatLiesUnderThePointer()
    {
        EtkDocument document = page(100, 60);
        // Object 0 is the unfilled rectangle from (5, 5) to (45, 35) mm with a 0.3 mm outline; the
        // texts appended after it are objects 1 to 3.
        EtkObject outline = box(ObjectKind::Shape, 5, 5, 40, 30);
        outline.strokeMm = 0.3;
        document.objects.append(outline);
        for (const QRectF& r : {QRectF(12, 12, 20, 10), QRectF(60, 10, 20, 10), QRectF(60, 30, 20, 10)}) {
            EtkObject text = box(ObjectKind::Text, r.x(), r.y(), r.width(), r.height());
            text.text = QStringLiteral("T");
            text.fontFamily = testFontFamily();
            // Texts placed right of 50 mm join group 1, so objects 2 and 3 form a group and object
            // 1 stays ungrouped.
            text.group = r.x() > 50 ? 1 : 0;
            document.objects.append(numbered(text, int(document.objects.size())));
        }
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({testing::writeLabel(folder.filePath(QStringLiteral("rahmen.etk")), document)}));
        const Canvas c = canvasOf(main);
        const auto at = [&](double x, double y) {
            return c.view->mapToScene(QPointF(16 + x * c.scale(), 16 + y * c.scale())).toPoint();
        };
        QObject* dialog = main.object(QStringLiteral("objectPropertiesDialog"));
        QVERIFY(dialog);
        const auto editAt = [&](QPoint point) {
            QTest::mouseDClick(main.window(), Qt::LeftButton, Qt::NoModifier, point);
            // Returns -1 if the dialog does not open within two seconds, -2 if it does not close
            // after Escape, else the index selected when it opened.
            if (!QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 2000))
                return -1;
            const int edited = c.view->selectedIndex();
            QTest::keyClick(main.window(), Qt::Key_Escape);
            return QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }) ? edited : -2;
        };

        // Inside the rectangle: the text under the pointer, else the rectangle;
        // its outline takes the rectangle.
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, at(20, 15));
        QCOMPARE(c.view->selectedIndices(), QList<int>{1});
        // (8, 30) mm is inside the rectangle but on no text, so the rectangle is chosen.
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, at(8, 30));
        QCOMPARE(c.view->selectedIndices(), QList<int>{0});
        // x = 45 mm is the rectangle's right edge, so the click lands on its outline.
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, at(45, 15));
        QCOMPARE(c.view->selectedIndices(), QList<int>{0});

        // The grey workspace beyond the page, then Escape, clear the selection.
        // Halfway between the viewport's edge and the view item, where there is room.
        const QRectF item = c.viewport->mapRectFromItem(c.view, QRectF(0, 0, c.view->width(), c.view->height()));
        // Uses the gap left of the view item when it is wider than 20 px, else the gap above it,
        // and takes the middle of that gap.
        const QPointF room = item.left() > 20 ? QPointF(item.left() / 2, item.center().y())
                                              : QPointF(item.center().x(), item.top() / 2);
        const QPoint grey = c.viewport->mapToScene(room).toPoint();
        // Confirms the chosen point lies outside the view item, on the grey workspace.
        QVERIFY(!c.view->contains(c.view->mapFromScene(QPointF(grey))));
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, grey);
        QCOMPARE(c.view->selectedCount(), 0);
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, at(20, 15));
        QCOMPARE(c.view->selectedCount(), 1);
        QTest::keyClick(main.window(), Qt::Key_Escape);
        QCOMPARE(c.view->selectedCount(), 0);

        QCOMPARE(editAt(at(20, 15)), 1);
        QCOMPARE(editAt(at(8, 30)), 0);
        // (70, 35) mm is on text 3; a double click edits that member of the group alone.
        QCOMPARE(editAt(at(70, 35)), 3);
        QCOMPARE(c.view->selectedIndices(), QList<int>{3});
        // A single click selects the whole group again.
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, grey);
        // (70, 15) mm is on text 2, and a single click selects its whole group, objects 2 and 3.
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, at(70, 15));
        QCOMPARE(c.view->selectedCount(), 2);
        main.saveForLooking(QStringLiteral("canvas-selection"));
    }

    void middleButtonPans()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        const Canvas c = canvasOf(main);
        // Zooms to index 8 before dragging with the middle button.
        main.call("setZoom", 8);
        const double x = c.viewport->property("contentX").toDouble();
        // The drag starts at (300, 300) in viewport coordinates, mapped to the scene for the mouse
        // events.
        const QPointF from = c.viewport->mapToScene(QPointF(300, 300));
        QTest::mousePress(main.window(), Qt::MiddleButton, Qt::NoModifier, from.toPoint());
        // Two moves, each 50 px to the left, make a 100 px drag.
        QTest::mouseMove(main.window(), (from + QPointF(-50, 0)).toPoint());
        QTest::mouseMove(main.window(), (from + QPointF(-100, 0)).toPoint());
        QTest::mouseRelease(main.window(), Qt::MiddleButton, Qt::NoModifier, (from + QPointF(-100, 0)).toPoint());
        // Dragging 100 px left scrolls the content exactly 100 px right, so contentX grows by 100.
        QCOMPARE(c.viewport->property("contentX").toDouble(), x + 100);
        main.saveForLooking(QStringLiteral("canvas"));
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowCanvasTest)
#include "tst_mainwindow_canvas.moc"

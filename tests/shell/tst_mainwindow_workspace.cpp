// The workspace of label windows in the real main window: the stored window
// geometry, activation after closing, arranging, minimised slots, moving by
// the title bar and resizing by the grip, and many open labels.

#include "editor/EditorSettings.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"
#include "shell/WindowLayout.h"

#include <QSettings>

using namespace marvolect;

namespace {

// The item's frame in its parent's coordinates, the same form arrangedRects and iconicRect return.
QRectF frameOf(QQuickItem* item)
{
    return QRectF(item->x(), item->y(), item->width(), item->height());
}

// Clears all settings and writes window/main only for a non-empty map; sync writes it out before a
// window is started, and cleanup calls it with an empty map to leave nothing behind.
void storeGeometry(const QVariantMap& geometry)
{
    QSettings settings = applicationSettings();
    settings.clear();
    if (!geometry.isEmpty())
        settings.setValue(QStringLiteral("window/main"), geometry);
    settings.sync();
}

// Press, four moves at quarter steps, then release; from (0, 0) to (100, 0) the moves go to 25,
// 50, 75 and 100.
void drag(QQuickWindow* window, QPointF from, QPointF to)
{
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window, (from + (to - from) * step / 4).toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint());
}

} // namespace

class MainWindowWorkspaceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    // Writes etikett1.etk to etikettN.etk with page width 60 + N and height 40, so three labels
    // have widths 61, 62 and 63.
    QStringList labels(int count)
    {
        QStringList result;
        for (int i = 1; i <= count; ++i)
            result << testing::writeLabel(folder.filePath(QStringLiteral("etikett%1.etk").arg(i)), 60 + i, 40);
        return result;
    }

    // One window for the functions that can share it (made last, dropped
    // first).
    testing::SharedWindow m_window;

private slots:
    void initTestCase()
    {
        setProgramLanguage(QStringLiteral("de"));
    }
    void cleanup() { storeGeometry({}); }

    void storedGeometry_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("position");
        // A size that is too large is cut down to 1920 × 1040 at the origin; a zero width or
        // non-numeric values fall back to 1320 × 820, and a position of -1 means the position is
        // not compared.
        QTest::newRow("too large and far away")
            << QVariantMap{{"x", 5000}, {"y", 5000}, {"width", 3000}, {"height", 2000}} << QSize(1920, 1040)
            << QPoint(0, 0);
        QTest::newRow("fitting") << QVariantMap{{"x", 40}, {"y", 30}, {"width", 1000}, {"height", 700}}
                                 << QSize(1000, 700) << QPoint(40, 30);
        QTest::newRow("width 0") << QVariantMap{{"x", 40}, {"y", 30}, {"width", 0}, {"height", 700}}
                                 << QSize(1320, 820) << QPoint(-1, -1);
        QTest::newRow("strings") << QVariantMap{{"x", "links"}, {"width", "breit"}, {"height", "hoch"}}
                                 << QSize(1320, 820) << QPoint(-1, -1);
    }
    void storedGeometry()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QSize, size);
        QFETCH(QPoint, position);
        storeGeometry(stored);
        testing::MainWindow main;
        QVERIFY(main.start({}));
        QCOMPARE(main.window()->size(), size);
        if (position.x() >= 0)
            QCOMPARE(main.window()->position(), position);
        // Bad stored values must not produce a message.
        QCOMPARE(main.message(), QString());
    }

    void maximisedOnceTheLoopRuns()
    {
        storeGeometry({{"x", 10}, {"y", 10}, {"width", 1000}, {"height", 700}, {"maximized", true}});
        testing::MainWindow main;
        QVERIFY(main.start({}));
        // QTRY_VERIFY, because the maximised state is checked only once the event loop runs.
        QTRY_VERIFY(main.window()->windowStates() & Qt::WindowMaximized);
    }

    void activationAfterClosing()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start(labels(3)));
        QList<QQuickItem*> documents = main.documents();
        QCOMPARE(documents.size(), 3);
        QVERIFY(main.call("activateDocument", QVariant::fromValue(documents.at(1))).toBool());
        // Removing the active middle window activates the one that moved into its index, the old
        // third window.
        main.call("removeDocument", QVariant::fromValue(documents.at(1)));
        // The window that moved into its place.
        QCOMPARE(main.activeDocument(), documents.at(2));
        QVERIFY(main.call("activateDocument", QVariant::fromValue(documents.at(0))).toBool());
        main.call("removeDocument", QVariant::fromValue(documents.at(2)));
        // Removing a window that is not active leaves the active one in place and gives focus to
        // its editor.
        QCOMPARE(main.activeDocument(), documents.at(0));
        QVERIFY(main.editor()->hasActiveFocus());
        main.call("removeDocument", QVariant::fromValue(documents.at(0)));
        // With no windows left, the workspace is maximised again, the stacking counter starts over
        // at 0 and the empty-workspace hint shows.
        QCOMPARE(main.activeDocument(), nullptr);
        QVERIFY(main.property("workspaceMaximized").toBool());
        QCOMPARE(main.property("nextStackOrder").toInt(), 0);
        QVERIFY(main.item(QStringLiteral("workspaceEmpty"))->isVisible());
    }

    void switchingAndArranging()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start(labels(3)));
        const QList<QQuickItem*> documents = main.documents();
        // Maximised: only the active window shows, filling the workspace.
        QVERIFY(documents.at(2)->isVisible() && !documents.at(0)->isVisible());
        QCOMPARE(frameOf(documents.at(2)), QRectF(QPointF(0, 0), main.workspace()->size()));
        // Switching by +1 from the last window wraps to the first, and -1 wraps back.
        main.call("switchDocument", 1);
        QCOMPARE(main.activeDocument(), documents.at(0));
        main.call("switchDocument", -1);
        QCOMPARE(main.activeDocument(), documents.at(2));

        main.call("arrangeDocuments", QStringLiteral("horizontal"));
        QVERIFY(!main.property("workspaceMaximized").toBool());
        // The expected frames come from arrangedRects for three windows; the active window keeps
        // the highest z.
        const QList<QRectF> expected = arrangedRects(QStringLiteral("horizontal"), 3, main.workspace()->size());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(documents.at(i)->isVisible());
            QCOMPARE(frameOf(documents.at(i)), expected.at(i));
        }
        QCOMPARE(main.activeDocument(), documents.at(2));
        QVERIFY(documents.at(2)->z() > documents.at(1)->z());
    }

    void minimisedWindowsLineUpAtTheBottom()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start(labels(3)));
        const QList<QQuickItem*> documents = main.documents();
        // Cascading first leaves the workspace not maximised, and each window's minimise button is
        // checked to be visible before it is clicked.
        main.call("arrangeDocuments", QStringLiteral("cascade"));
        for (QQuickItem* document : documents) {
            main.call("activateDocument", QVariant::fromValue(document));
            QQuickItem* button = main.item(QStringLiteral("minimizeButton"), document);
            QVERIFY(button && button->isVisible());
            main.click(button);
        }
        const QSizeF workspace = main.workspace()->size();
        for (int i = 0; i < 3; ++i) {
            // Slots are given in the order the windows were minimised, 0, 1 and 2, each with its
            // iconicRect frame.
            QCOMPARE(documents.at(i)->property("minimizedSlot").toInt(), i);
            QCOMPARE(frameOf(documents.at(i)), iconicRect(i, workspace));
        }
        // Restoring the first and lining up again closes the gap.
        main.call("minimizeDocument", QVariant::fromValue(documents.at(0)));
        // After the first window is restored, lining the icons up again moves the other two down
        // to slots 0 and 1.
        main.call("arrangeIcons");
        QCOMPARE(documents.at(1)->property("minimizedSlot").toInt(), 0);
        QCOMPARE(documents.at(2)->property("minimizedSlot").toInt(), 1);
    }

    void titleBarDragStopsAtTheEdgeAndTheGripKeepsTheMinimum()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start(labels(1)));
        // Not maximised, so the title bar and the grip are shown.
        main.window()->setProperty("workspaceMaximized", false);
        QQuickItem* document = main.activeDocument();
        QQuickItem* title = main.item(QStringLiteral("titleBar"), document);
        QVERIFY(title && title->isVisible());
        const QSizeF workspace = main.workspace()->size();
        const QPointF from = title->mapToScene(QPointF(40, 10));
        drag(main.window(), from, QPointF(main.window()->width() - 2, from.y()));
        // The title bar is dragged to 2 px from the window's right edge, but the label window
        // stops with its right edge on the workspace's right edge.
        QCOMPARE(document->x() + document->width(), workspace.width());

        QQuickItem* grip = main.item(QStringLiteral("resizeGrip"), document);
        QVERIFY(grip && grip->isVisible());
        const QPointF corner = grip->mapToScene(QPointF(8, 8));
        // The grip is dragged far past any sensible size, to (2, 2), and the window keeps its
        // minimum of 180 × 116.
        drag(main.window(), corner, QPointF(2, 2));
        QCOMPARE(document->width(), 180.0);
        QCOMPARE(document->height(), 116.0);
    }

    void fiftyLabelsStayUsable()
    {
        testing::MainWindow& main = m_window.get();
        const QStringList files = labels(50);
        QVERIFY(main.start(files));
        const QList<QQuickItem*> documents = main.documents();
        QCOMPARE(documents.size(), 50);
        QCOMPARE(main.message(), QString());
        // The cascade wraps at 8.
        QCOMPARE(documents.at(49)->property("windowedRect").toRectF().topLeft(), QPointF(33, 33));
        QCOMPARE(documents.at(8)->property("windowedRect").toRectF().topLeft(), QPointF(8, 8));
        // Opening one of them again activates its window.
        QVERIFY(main.call("openEtikett", QUrl::fromLocalFile(files.at(7))).toBool());
        QCOMPARE(main.activeDocument(), documents.at(7));
        QCOMPARE(main.documents().size(), 50);

        // The tabs scroll inside the bar; the active one is in view and the
        // buttons stay at the bar's end, inside the window.
        QQuickItem* bar = main.item(QStringLiteral("documentTabs"));
        // True when the item's rect, mapped into the bar, lies within the bar's width, with 0.5
        // allowed for rounding.
        auto inBar = [&](QQuickItem* item) {
            const QRectF shown = bar->mapRectFromItem(item, QRectF(0, 0, item->width(), item->height()));
            return shown.left() >= -0.5 && shown.right() <= bar->width() + 0.5;
        };
        QQuickItem* list = main.item(QStringLiteral("documentTabList"), bar);
        for (const char* name : {"tabsScrollLeft", "tabsScrollRight", "restoreWorkspaceButton", "closeTabButton"}) {
            QQuickItem* button = main.item(QString::fromLatin1(name), bar);
            QVERIFY2(button && button->isVisible() && inBar(button), name);
        }
        QVERIFY(bar->mapToScene(QPointF(bar->width(), 0)).x() <= main.window()->width());
        // The tab whose document is the active window, or null when no tab has it.
        auto activeTab = [&] {
            for (QQuickItem* tab : testing::findItems(list, QStringLiteral("documentTab"))) {
                if (tab->property("document").value<QQuickItem*>() == main.activeDocument())
                    return tab;
            }
            return static_cast<QQuickItem*>(nullptr);
        };
        // The active tab must lie in the bar and must not start left of the tab list's visible
        // area.
        QTRY_VERIFY(activeTab() && inBar(activeTab()) && list->mapRectFromItem(activeTab(), activeTab()->boundingRect())
                                                                .left() >= -0.5);
        main.click(main.item(QStringLiteral("tabsScrollRight"), bar));
        // From window 7, switching by -8 wraps to window 49, at the far end of the list; its tab
        // must then end inside the list's right edge.
        main.call("switchDocument", -8);
        QCOMPARE(main.activeDocument(), documents.at(49));
        QTRY_VERIFY(activeTab() && list->mapRectFromItem(activeTab(), activeTab()->boundingRect()).right()
                                       <= list->width() + 0.5);
        main.saveForLooking(QStringLiteral("workspace-many-tabs"));
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowWorkspaceTest)
#include "tst_mainwindow_workspace.moc"

/*
 * Builds and drives Qt Quick windows for tests. A QuickWindow prepares its own QQmlEngine the way
 * the program does and turns each engine warning into a kept string and a failure of the running
 * test. QML is loaded from a URL or from source text, and both paths go through create(). create()
 * shows the root, putting a bare Item into a window it owns, and waits until that window is
 * exposed. Items are found by objectName over the visual child tree and clicked at their centre
 * with real mouse events, and typeText sends one key event per character. useDesktopScreen works
 * only through the environment, so it must run before the application object exists.
 */
#include "helpers_quick.h"

#include "shell/QmlStart.h"
#include "testmain.h"

#include <QFile>
#include <QQmlComponent>
#include <QTest>

#include <algorithm>
#include <functional>

namespace marvolect::testing {

void useDesktopScreen()
{
    // The screen description is written under isolatedHome(). Without it the platform would keep
    // its default screen, so a failed write stops the whole run.
    const QString path = isolatedHome().path() + QStringLiteral("/desktop-screen.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(R"({"windowFrameMargins": false, "screens": [{"name": "Desktop", "x": 0, "y": 0,)"
               R"( "width": 1920, "height": 1040, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    // The offscreen platform reads its screens from the configfile option of this variable, which
    // is read when the GUI application starts.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
}

void typeText(QQuickItem* item, const QString& text)
{
    item->forceActiveFocus(Qt::MouseFocusReason);
    // Selecting all first makes the first typed character replace the old text instead of adding
    // to it.
    QMetaObject::invokeMethod(item, "selectAll");
    // Umlauts arrive as typed.
    for (const QChar c : text) {
        // Below 0x80 the key code is the upper-case code point, because Qt's letter keys share it;
        // 'a' gives Qt::Key_A. Other characters, such as ä, go out as Key_unknown and rely on the
        // event's text alone.
        const Qt::Key code = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, item->window(), code, QString(c), Qt::NoModifier);
    }
}

QuickWindow::QuickWindow()
{
    prepareQmlEngine(qmlEngine);
    // The engine is the context object, so the connection lives only as long as the engine. Each
    // error is both kept in seen and reported as a failure at this file and line.
    QObject::connect(&qmlEngine, &QQmlEngine::warnings, &qmlEngine, [this](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors) {
            seen.append(error.toString());
            QTest::qFail(qPrintable(QStringLiteral("QML warning: ") + error.toString()), __FILE__, __LINE__);
        }
    });
}

QuickWindow::~QuickWindow()
{
    // The root goes before the engine member that created it is destroyed. If QML already deleted
    // it, the QPointer yields null and the delete does nothing.
    delete rootObject.data();
}

bool QuickWindow::load(const QUrl& url, QString& error)
{
    QQmlComponent component(&qmlEngine, url, QQmlComponent::PreferSynchronous);
    return create(component, error);
}

bool QuickWindow::loadData(const QByteArray& qml, QString& error)
{
    QQmlComponent component(&qmlEngine);
    // The fixed qrc URL gives the source text a location to resolve relative references against.
    component.setData(qml, QUrl(QStringLiteral("qrc:/tests/host.qml")));
    return create(component, error);
}

bool QuickWindow::create(QQmlComponent& component, QString& error)
{
    if (component.isError()) {
        error = component.errorString();
        return false;
    }
    // On failure create() yields null, and errorString() then holds the reasons.
    rootObject = component.create();
    if (!rootObject) {
        error = component.errorString();
        return false;
    }
    quickWindow = qobject_cast<QQuickWindow*>(rootObject.data());
    if (!quickWindow) {
        auto* rootItem = qobject_cast<QQuickItem*>(rootObject.data());
        if (!rootItem) {
            error = QStringLiteral("the root is neither a window nor an item");
            return false;
        }
        // An Item root gets a window of its own size, clamped to at least 1 pixel each way; a 0 ×
        // 40 item gets a 1 × 40 window.
        ownWindow = std::make_unique<QQuickWindow>();
        ownWindow->resize(qMax(1, int(rootItem->width())), qMax(1, int(rootItem->height())));
        rootItem->setParentItem(ownWindow->contentItem());
        quickWindow = ownWindow.get();
    }
    quickWindow->show();
    if (!QTest::qWaitForWindowExposed(quickWindow)) {
        error = QStringLiteral("the window was not exposed");
        return false;
    }
    return true;
}

QQuickItem* findItem(QQuickItem* under, const QString& objectName)
{
    // The search is depth first over childItems, so a child's whole subtree is searched before the
    // next sibling and the first match in that order is returned.
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

QList<QQuickItem*> findItems(QQuickItem* under, const QString& objectName)
{
    QList<QQuickItem*> found;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == objectName)
                found.append(child);
            walk(child);
        }
    };
    walk(under);
    // The matches are sorted by the scene position of their top-left corner, y first and x on
    // ties, so delegates come in reading order.
    std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
        const QPointF pa = a->mapToScene(QPointF()), pb = b->mapToScene(QPointF());
        return pa.y() < pb.y() || (pa.y() == pb.y() && pa.x() < pb.x());
    });
    return found;
}

QQuickItem* QuickWindow::item(const QString& objectName) const
{
    return quickWindow ? findItem(quickWindow->contentItem(), objectName) : nullptr;
}

bool QuickWindow::click(const QString& objectName)
{
    QQuickItem* found = item(objectName);
    if (!found)
        return false;
    click(found);
    return true;
}

void QuickWindow::click(QQuickItem* target)
{
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(target->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QImage QuickWindow::grab() const
{
    return quickWindow ? quickWindow->grabWindow() : QImage();
}

} // namespace marvolect::testing

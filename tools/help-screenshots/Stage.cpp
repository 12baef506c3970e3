/*
 * Drives one main window through a single screenshot. start loads Main.qml through loadMainWindow,
 * keeps its root window and waits until the window is exposed; every other method reads
 * quickWindow, so start must succeed first. Functions are called by name through the meta-object
 * with QVariant arguments. Dialogs are found by objectName or created from a component and
 * recorded in made, which the destructor deletes. settle runs the event loop so the scene is drawn
 * before grab reads its pixels, cut to one dialog when a frame is named.
 */
#include "Stage.h"

#include "editor/LabelView.h"
#include "shell/QmlStart.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPixmap>
#include <QQmlComponent>
#include <QScreen>
#include <QTimer>

namespace marvolect::shots {

namespace {

// Depth-first search: a child's whole subtree is searched before its later siblings, so the first
// match in that order wins; `under` itself is never compared.
QQuickItem* findItem(QQuickItem* under, const QString& objectName)
{
    if (!under)
        return nullptr;
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

Stage::~Stage()
{
    // QPointer turns dialogs already destroyed elsewhere into null, and deleting null does
    // nothing, so each one is deleted at most once.
    for (const QPointer<QObject>& object : std::as_const(made))
        delete object.data();
}

bool Stage::start(const QStringList& files, QString& error)
{
    if (!loadMainWindow(engine, files) || engine.rootObjects().isEmpty()) {
        error = QStringLiteral("Main.qml did not load");
        return false;
    }
    quickWindow = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!quickWindow) {
        error = QStringLiteral("the root is no window");
        return false;
    }
    // The help pages' window size; settle then waits the default 400 ms so the first frames are
    // drawn before exposure is checked.
    quickWindow->setGeometry(0, 0, 1320, 820);
    settle();
    if (!quickWindow->isExposed()) {
        error = QStringLiteral("the window was not shown");
        return false;
    }
    return true;
}

LabelView* Stage::view() const
{
    return qvariant_cast<LabelView*>(quickWindow->property("view"));
}

QVariant Stage::call(QObject* target, const char* function, const QVariantList& arguments)
{
    QVariant result;
    if (!target)
        return result;
    const QMetaObject* meta = target->metaObject();
    // Starting at methodOffset searches only methods added by the object's own class, not
    // inherited ones; the first method whose name and parameter count both match is invoked, so
    // two overloads with the same count cannot be told apart.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != function || method.parameterCount() != arguments.size())
            continue;
        const QVariantList& a = arguments;
        // Every argument and the return value travel as QVariant, the type untyped QML function
        // parameters take.
        switch (a.size()) {
        case 0: method.invoke(target, Q_RETURN_ARG(QVariant, result)); break;
        case 1: method.invoke(target, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0])); break;
        case 2:
            method.invoke(target, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0]), Q_ARG(QVariant, a[1]));
            break;
        default:
            method.invoke(target, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0]), Q_ARG(QVariant, a[1]),
                          Q_ARG(QVariant, a[2]));
        }
        return result;
    }
    // No method matched; the result stays an invalid QVariant, as it does for a null target.
    qWarning("%s has no function %s with %d arguments", meta->className(), function, int(arguments.size()));
    return result;
}

QVariant Stage::call(const char* function, const QVariantList& arguments) const
{
    return call(quickWindow, function, arguments);
}

QQuickItem* Stage::item(const QString& objectName) const
{
    if (QQuickItem* found = findItem(quickWindow->contentItem(), objectName))
        return found;
    // Popups live in the window's overlay.
    return findItem(quickWindow->contentItem()->parentItem(), objectName);
}

QObject* Stage::openDialog(const QString& objectName, const QString& file, const char* load,
                           const QVariantList& arguments, QString& error)
{
    QObject* dialog = quickWindow->findChild<QObject*>(objectName);
    if (!dialog) {
        QQmlComponent component(&engine, qmlComponentUrl(file),
                                QQmlComponent::PreferSynchronous);
        // beginCreate, setInitialProperties and completeCreate in this order set editor and parent
        // before the component finishes creation.
        dialog = component.isReady() ? component.beginCreate(engine.rootContext()) : nullptr;
        if (!dialog) {
            error = file + QStringLiteral(": ") + component.errorString();
            return nullptr;
        }
        QVariantMap initial;
        if (dialog->metaObject()->indexOfProperty("editor") >= 0)
            initial.insert(QStringLiteral("editor"), QVariant::fromValue<QObject*>(view()));
        if (dialog->inherits("QQuickPopup") || dialog->inherits("QQuickItem"))
            initial.insert(QStringLiteral("parent"), QVariant::fromValue<QObject*>(quickWindow->contentItem()));
        component.setInitialProperties(dialog, initial);
        component.completeCreate();
        if (component.isError()) {
            error = file + QStringLiteral(": ") + component.errorString();
            delete dialog;
            return nullptr;
        }
        // Only dialogs that completed without error enter made, where dialogNamed and the
        // destructor find them.
        made.append(dialog);
    }
    if (load)
        call(dialog, load, arguments);
    QMetaObject::invokeMethod(dialog, "open");
    return dialog;
}

void Stage::settle(int milliseconds) const
{
    // Several frames: layouts polish, images load, popups finish opening.
    QElapsedTimer clock;
    clock.start();
    // Each pass asks for a frame and then waits about 20 ms, so 400 ms gives roughly twenty
    // rounds; zero or less returns at once.
    while (clock.elapsed() < milliseconds) {
        if (quickWindow)
            quickWindow->requestUpdate();
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QObject* Stage::dialogNamed(const QString& objectName) const
{
    if (QObject* found = quickWindow->findChild<QObject*>(objectName))
        return found;
    for (const QPointer<QObject>& object : made) {
        if (object && object->objectName() == objectName)
            return object.data();
    }
    return nullptr;
}

QImage Stage::grab(const QString& frame) const
{
    QImage image;
    QPoint origin;
    // Reading the screen over the frame geometry also captures other windows above this one;
    // origin is the client area's offset inside the frame, e.g. frame at (10,20) and window at
    // (12,50) give (2,30).
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect outer = quickWindow->frameGeometry();
        image = quickWindow->screen()->grabWindow(0, outer.x(), outer.y(), outer.width(), outer.height()).toImage();
        origin = quickWindow->geometry().topLeft() - outer.topLeft();
    } else {
        // Other platforms cannot read the screen back; the window alone then.
        image = quickWindow->grabWindow();
    }
    if (frame.isEmpty())
        return image;
    // A popup's content item sits in the item that draws the whole dialog.
    QObject* dialog = dialogNamed(frame);
    QQuickItem* content = dialog ? qvariant_cast<QQuickItem*>(dialog->property("contentItem")) : nullptr;
    QQuickItem* popup = content ? content->parentItem() : nullptr;
    // An unknown frame, a dialog without a contentItem, or a hidden popup gives a null image.
    if (!popup || !popup->isVisible())
        return {};
    const qreal scale = image.devicePixelRatio();
    const QRectF area = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
    // Scene coordinates are logical, so they are shifted by origin and then scaled; a popup at
    // (100,50) sized 400×300 with origin (2,30) and ratio 2 gives (204,160) 800×600, clipped to
    // the image.
    const QRect cut = QRectF((area.topLeft() + origin) * scale, area.size() * scale).toAlignedRect();
    return image.copy(cut.intersected(image.rect()));
}

} // namespace marvolect::shots

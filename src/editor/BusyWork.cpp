#include "editor/BusyWork.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <memory>

namespace marvolect {

namespace {

// The shown, enabled item of that objectName in `item`'s tree, or null.
QQuickItem* shownControl(QQuickItem* item, QLatin1StringView name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item->isEnabled() ? item : nullptr;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = shownControl(child, name))
            return found;
    }
    return nullptr;
}

// The cancellable work that runs now.
struct Cancellable
{
    const std::function<void()>& cancel;
    QEventLoop& loop;
    bool cancelled = false;
};
Cancellable* running = nullptr;

// Holds back all input of the application except Escape, which cancels,
// and the pointer on the cancel control.
class CancelOnlyInput : public QObject
{
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken as the focus item's own key: no shortcut fires.
            event->accept();
            return true;
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
                cancelBusyWork();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            // The window hands a pointer event it lets through on to its
            // items; only the window's own copy is judged.
            auto* window = qobject_cast<QQuickWindow*>(receiver);
            if (!window)
                return !receiver->isQuickItemType();
            const QPointF point = static_cast<QMouseEvent*>(event)->scenePosition();
            QQuickItem* control = shownControl(window->contentItem(), QLatin1StringView(kBusyCancelControl));
            return !control || !control->contains(control->mapFromScene(point));
        }
        default:
            // Hover follows the pointer events let through above.
            return event->isInputEvent() && event->type() != QEvent::HoverEnter
                && event->type() != QEvent::HoverMove && event->type() != QEvent::HoverLeave;
        }
    }
};

// Cancelled work that has not ended yet: it ends on its own, and the
// program waits for it before it ends.
QList<QThread*>& abandonedWork()
{
    static QList<QThread*> threads;
    return threads;
}

void waitForAbandonedWork()
{
    for (QThread* thread : std::exchange(abandonedWork(), {})) {
        thread->wait();
        delete thread;
    }
}

void abandon(std::unique_ptr<QThread> worker)
{
    static const bool waitedForAtExit = [] {
        qAddPostRoutine(waitForAbandonedWork);
        return true;
    }();
    Q_UNUSED(waitedForAtExit);
    QThread* thread = worker.release();
    abandonedWork().append(thread);
    QObject::connect(
        thread, &QThread::finished, QCoreApplication::instance(),
        [thread] {
            if (abandonedWork().removeOne(thread)) {
                thread->wait();
                delete thread;
            }
        },
        Qt::QueuedConnection);
}

} // namespace

void dismissOpenMenus()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!qobject_cast<QQuickWindow*>(window))
            continue;
        for (QObject* menu : window->findChildren<QObject*>()) {
            if (menu->inherits("QQuickMenu") && menu->property("visible").toBool())
                QMetaObject::invokeMethod(menu, "dismiss");
        }
    }
}

void cancelBusyWork()
{
    if (!running || running->cancelled)
        return;
    running->cancelled = true;
    running->cancel();
    running->loop.quit();
}

bool runWhileBusy(qint64 bytes, const std::function<void()>& work, const std::function<void()>& cancel)
{
    if (bytes < kBusyWorkBytes || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work();
        return true;
    }
    dismissOpenMenus();
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(work));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    worker->start();
    bool cancelled = false;
    if (cancel) {
        Cancellable cancellable{cancel, loop};
        Cancellable* const outer = std::exchange(running, &cancellable);
        CancelOnlyInput filter;
        QCoreApplication::instance()->installEventFilter(&filter);
        loop.exec();
        QCoreApplication::instance()->removeEventFilter(&filter);
        running = outer;
        cancelled = cancellable.cancelled;
    } else {
        // Input stays queued for later; painting and timers go on.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QGuiApplication::restoreOverrideCursor();
    // Cancelled work may sit in a call that cannot be stopped (a database
    // driver building its whole result): the window goes on without it.
    if (cancelled && !worker->isFinished()) {
        abandon(std::move(worker));
        return false;
    }
    worker->wait();
    return !cancelled;
}

} // namespace marvolect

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

// Holds back all input of the application except Escape and the pointer
// on the cancel control, both of which cancel.
class CancelOnlyInput : public QObject
{
public:
    explicit CancelOnlyInput(const std::function<void()>& cancel)
        : cancel(cancel)
    {
    }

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
                cancel();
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

private:
    const std::function<void()>& cancel;
};

} // namespace

void runWhileBusy(qint64 bytes, const std::function<void()>& work, const std::function<void()>& cancel)
{
    if (bytes < kBusyWorkBytes || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create(work));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    worker->start();
    if (cancel) {
        CancelOnlyInput filter(cancel);
        QCoreApplication::instance()->installEventFilter(&filter);
        loop.exec();
        QCoreApplication::instance()->removeEventFilter(&filter);
    } else {
        // Input stays queued for later; painting and timers go on.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    worker->wait();
    QGuiApplication::restoreOverrideCursor();
}

} // namespace marvolect

/*
 * Finds the text field under a right press and hands it to the window's menu. topmostAt walks the
 * item tree for the item a press would reach, textItemAt climbs from there to a text input or text
 * edit, and eventFilter, installed on the window by setWindow, runs these on each right press.
 * When a field is found, it calls the menu's openFor with that field and the point in the field's
 * coordinates. It then swallows the press and the release that follows it.
 */
#include "shell/TextMenuFilter.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QVariant>

#include <algorithm>

namespace marvolect {

namespace {

// The deepest visible, enabled item at the point that takes mouse presses,
// the last painted first, as a press is delivered; containers and pictures
// let it through.
QQuickItem* topmostAt(QQuickItem* item, QPointF scenePoint)
{
    QList<QQuickItem*> children = item->childItems();
    // stable_sort keeps sibling order for equal z, so the child painted last stays last; walking
    // in reverse then visits the topmost child first.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem* child = *it;
        if (!child->isVisible() || !child->isEnabled() || child->opacity() <= 0)
            continue;
        const bool inside = child->contains(child->mapFromScene(scenePoint));
        // An unclipped child may have descendants outside its own bounds, so only a clipped one is
        // skipped when the point misses it.
        if (child->clip() && !inside)
            continue;
        // Descendants are tried before the child itself, so the deepest matching item wins over
        // its container.
        if (QQuickItem* found = topmostAt(child, scenePoint))
            return found;
        if (inside && child->acceptedMouseButtons() != Qt::NoButton)
            return child;
    }
    return nullptr;
}

bool isTextItem(const QQuickItem* item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

} // namespace

QQuickItem* textItemAt(QQuickItem* root, QPointF scenePoint)
{
    for (QQuickItem* item = root ? topmostAt(root, scenePoint) : nullptr; item; item = item->parentItem()) {
        if (isTextItem(item))
            return item;
    }
    return nullptr;
}

void TextMenuFilter::setWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

void TextMenuFilter::setMenu(QObject* menu)
{
    if (menu == m_menu)
        return;
    m_menu = menu;
    emit menuChanged();
}

bool TextMenuFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || !m_menu)
        return false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton)
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool ours = m_releasePending;
        m_releasePending = false;
        return ours;
    }
    QQuickItem* root = m_window->contentItem();
    // Climbs to the scene's root so that items placed beside the content item are searched too,
    // not only the content item's children.
    while (root && root->parentItem())
        root = root->parentItem();
    QQuickItem* field = textItemAt(root, mouse->scenePosition());
    if (!field)
        return false;
    // Set only when the press was consumed; a right release without it passes through to the item.
    m_releasePending = true;
    QMetaObject::invokeMethod(m_menu, "openFor", Q_ARG(QVariant, QVariant::fromValue<QObject*>(field)),
                              Q_ARG(QVariant, QVariant(field->mapFromScene(mouse->scenePosition()))));
    return true;
}

} // namespace marvolect

#pragma once
// The right-click menu of every text field and text area of a window, its
// dialogs included: a right press on one opens the window's text menu
// (`openFor(item, position)`) before the field sees the press, so that its
// selection stays for "Kopieren" and "Ausschneiden".

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QQuickWindow>

class QQuickItem;

namespace marvolect {

// The text input or text edit that a press at `scenePoint` would reach: the
// topmost enabled item there and its parents; null when that is no text
// field (another control, or the dimmed area around a modal dialog).
QQuickItem* textItemAt(QQuickItem* root, QPointF scenePoint);

class TextMenuFilter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QObject* menu READ menu WRITE setMenu NOTIFY menuChanged)

public:
    using QObject::QObject;

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    QObject* menu() const { return m_menu; }
    void setMenu(QObject* menu);

signals:
    void windowChanged();
    void menuChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickWindow> m_window;
    QPointer<QObject> m_menu;
    // The release of the press that opened the menu is ours too.
    bool m_releasePending = false;
};

} // namespace marvolect

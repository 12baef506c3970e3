#pragma once
// Qt Quick windows for C++ tests: a QML file loaded through the
// program's engine setup, shown and exposed, its items found by objectName
// and clicked with real mouse events. Any QML warning fails the running test:
// a JavaScript error in a handler otherwise only logs, and the command
// silently does nothing.

#include "testmain.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace marvolect::testing {

class QuickWindow
{
public:
    QuickWindow();
    ~QuickWindow();
    QuickWindow(const QuickWindow&) = delete;
    QuickWindow& operator=(const QuickWindow&) = delete;

    // The root is a Window or an Item (then shown in a window of its size).
    bool load(const QUrl& url, QString& error);
    // The same from QML source text.
    bool loadData(const QByteArray& qml, QString& error);

    QQmlEngine& engine() { return qmlEngine; }
    QQuickWindow* window() const { return quickWindow; }
    QObject* root() const { return rootObject; }
    QQuickItem* item(const QString& objectName) const;
    // A left click at the item's centre, on its window.
    bool click(const QString& objectName);
    void click(QQuickItem* item);
    QImage grab() const;
    QStringList warnings() const { return seen; }

private:
    bool create(QQmlComponent& component, QString& error);

    QQmlEngine qmlEngine;
    QPointer<QObject> rootObject;
    QPointer<QQuickWindow> quickWindow;
    std::unique_ptr<QQuickWindow> ownWindow;
    QStringList seen;
};

// The first item named `objectName` below `under`, depth first over the
// visual tree, which also holds what repeaters and loaders made (their
// QObject parent is not the item they show in).
QQuickItem* findItem(QQuickItem* under, const QString& objectName);
// Every item of that objectName below `under` (the delegates of a view), top to bottom, left to right.
QList<QQuickItem*> findItems(QQuickItem* under, const QString& objectName);

// Gives the item the focus, selects its text and types over it, one key
// event per character with its text (QtTest types strings only into widgets).
void typeText(QQuickItem* item, const QString& text);

// Before the application object exists: one offscreen screen of 1920 × 1040
// without window frames (the default is 800 × 800), for tests that depend
// on the desktop.
void useDesktopScreen();

} // namespace marvolect::testing

// Like MARVOLECT_TEST_MAIN, on the desktop screen.
#define MARVOLECT_DESKTOP_TEST_MAIN(TestObject) \
    MARVOLECT_TEST_MAIN_PREPARED(TestObject, marvolect::testing::useDesktopScreen())

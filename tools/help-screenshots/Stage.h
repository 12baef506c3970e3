#pragma once
// One main window for one screenshot: started through loadMainWindow with
// the given labels at the help pages' window size, its functions and items
// reached by name, dialogs opened by objectName, and the window's screen
// rectangle grabbed once the scene is drawn.

#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QVariant>

namespace marvolect {

class LabelView;

namespace shots {

class Stage
{
public:
    Stage() = default;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    ~Stage();

    // Loads the window with the start files; false with `error` set.
    bool start(const QStringList& files, QString& error);

    QQuickWindow* window() const { return quickWindow; }
    // The active label window's view, or the hidden one without labels.
    LabelView* view() const;
    // A function of Main.qml (or of `target`) with up to three arguments.
    QVariant call(const char* function, const QVariantList& arguments = {}) const;
    static QVariant call(QObject* target, const char* function, const QVariantList& arguments = {});
    QQuickItem* item(const QString& objectName) const;

    // The dialog the window holds under `objectName`, or else one made from
    // the QML component `file` (found by name under "qrc:/qml/") on the
    // window (with the active view as `editor` where it has one); then `load`
    // with the arguments, when given, and open. Null with `error` set.
    QObject* openDialog(const QString& objectName, const QString& file, const char* load,
                        const QVariantList& arguments, QString& error);

    // Lets the event loop run until the window has drawn the scene.
    void settle(int milliseconds = 400) const;
    // The window's screen rectangle as the screen shows it, so that windows
    // of their own (the help window) above it are in the picture; with
    // `frame`, only the rectangle of the dialog of that objectName.
    QImage grab(const QString& frame = {}) const;

private:
    QObject* dialogNamed(const QString& objectName) const;

    QQmlApplicationEngine engine;
    QPointer<QQuickWindow> quickWindow;
    QList<QPointer<QObject>> made;
};

} // namespace shots
} // namespace marvolect

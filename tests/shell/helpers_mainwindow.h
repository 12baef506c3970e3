#pragma once
// The main window started as the program starts it (loadMainWindow), on the
// desktop screen, with label files the tests write. Any QML warning fails
// the running test. No printer of the host reaches the windows.

#include "../editor/editor_fixtures.h"

#include <QFileDialog>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace marvolect::testing {

class MainWindow
{
public:
    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Loads the window with the start files and waits until it is exposed.
    // A window started before (one a SharedWindow keeps) is emptied instead
    // (clear) and opens the files the way a start opens them.
    bool start(const QStringList& files, QString& error);
    // The same, the error written to the test log.
    bool start(const QStringList& files);
    // The window saved as `name`.png under MARVOLECT_WINDOW_SHOTS, when set,
    // for a person to look at.
    void saveForLooking(const QString& name) const;

    QQuickWindow* window() const { return quickWindow; }
    QObject* root() const { return quickWindow; }
    // A function of Main.qml with up to three arguments.
    QVariant call(const char* function, const QVariant& a = {}, const QVariant& b = {},
                  const QVariant& c = {}) const;
    QVariant property(const char* name) const { return quickWindow->property(name); }
    QList<QQuickItem*> documents() const;
    QQuickItem* activeDocument() const;
    // The editor of a label window (the active one by default).
    LabelView* editor(QQuickItem* document = nullptr) const;
    QQuickItem* item(const QString& objectName, QQuickItem* under = nullptr) const;
    // The text of a Label found by objectName.
    QString text(const QString& objectName) const;
    // The message dialog's text while it is open; empty when closed.
    QString message() const;
    void closeMessage();
    QQuickItem* workspace() const { return item(QStringLiteral("workspace")); }
    // A QML object of the window by objectName, dialogs included.
    QObject* object(const QString& objectName) const;
    // Whether the dialog of that objectName is shown.
    bool dialogVisible(const QString& objectName) const;
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
    // An action of the window (MainActions or ObjectActions) by its property name.
    QObject* action(const char* name) const;
    // Opens the menu bar's menu of that objectName with a click on its title.
    QObject* openMenu(const QString& menuName);
    // Opens a submenu of an open menu with a click on its entry.
    QObject* openSubmenu(QObject* menu, const QString& submenuName);
    // The entries of a menu (MenuItems; separators left out).
    QList<QQuickItem*> menuEntries(QObject* menu) const;
    // Closes every open menu with Escape presses.
    void closeMenus();
    QStringList warnings() const { return seen; }
    // Back to the state of its start without labels: every menu, popup and
    // file dialog closed, every label window closed without a question, and
    // the window's size and the state it read at its start as they were.
    // False when something holds on (a print task, a close in progress).
    bool clear(QString& error);

private:
    QQmlApplicationEngine engine;
    QPointer<QQuickWindow> quickWindow;
    QStringList seen;
    // What clear() restores, as the first start left it.
    QVariantMap startState;
    QSize startSize;
};

// The one main window of a test object's functions and rows, held by the
// test object: the first get() starts it, each further one gets it back
// emptied (MainWindow::start on a started window). A window that could not
// be emptied is replaced by a new one; any other MainWindow made drops it
// first, so there is never a second window. A function whose window differs
// in what it reads at its start (settings written before it, the program
// language, the printers, the environment) makes a MainWindow of its own.
class SharedWindow
{
public:
    SharedWindow() = default;
    ~SharedWindow();
    SharedWindow(const SharedWindow&) = delete;
    SharedWindow& operator=(const SharedWindow&) = delete;

    MainWindow& get();
    void drop();

private:
    std::unique_ptr<MainWindow> kept;
};

// The save dialog (the editor's QFileDialog) that is shown, or null.
QFileDialog* shownFileDialog();

// Answers the next save dialog (the editor's QFileDialog) from inside the
// event loop it runs: types `name` into its name field (an empty name keeps
// the proposed one) and saves, or cancels it when `cancel` is set. Holds
// what the dialog showed.
class SaveDialogAnswer
{
public:
    explicit SaveDialogAnswer(const QString& name, bool cancel = false);
    ~SaveDialogAnswer();
    SaveDialogAnswer(const SaveDialogAnswer&) = delete;
    SaveDialogAnswer& operator=(const SaveDialogAnswer&) = delete;

    bool seen = false;
    QString title;
    // The proposed file: the dialog's folder and the name in its name field.
    QString proposed;

private:
    struct Poll;
    std::unique_ptr<Poll> poll;
};

// A function of a QML object with up to four arguments.
QVariant invoke(QObject* target, const char* function, const QVariantList& arguments = {});

// A click at the item's centre once its window has laid it out.
void clickItem(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);

// An item of any Qt Quick window of the program (file dialogs open in
// windows of their own), by objectName.
QQuickItem* itemAnywhere(const QString& objectName);
// The visible, enabled button of any window whose text is `text`.
QQuickItem* buttonAnywhere(const QString& text);

// A label of the given size with one text object per rectangle, written with
// saveEtk to `path`; returns the path.
QString writeLabel(const QString& path, double width = 100, double height = 60,
                   const QList<QRectF>& objects = {});
QString writeLabel(const QString& path, const EtkDocument& document);

} // namespace marvolect::testing

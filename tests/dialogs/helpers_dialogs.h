#pragma once
// Dialog tests: a real LabelView on a label file the test wrote, inside a
// host window of the program's engine, and the dialog under test created
// from its component (found by name under "qrc:/qml/") with `editor` set.
// Controls are found by objectName or Accessible.name and driven with real
// mouse and key events; any QML warning fails the running test (see
// helpers_quick.h).

#include "../editor/editor_fixtures.h"
#include "../shell/helpers_quick.h"

#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace marvolect::testing {

class DialogHarness
{
public:
    DialogHarness();
    ~DialogHarness();
    DialogHarness(const DialogHarness&) = delete;
    DialogHarness& operator=(const DialogHarness&) = delete;

    // False (with a failed check) when the host window does not come up.
    bool ready() const { return view() != nullptr; }
    LabelView* view() const;
    QQuickWindow* window() const { return host.window(); }
    QQmlEngine& engine() { return host.engine(); }
    // A private folder for the test's labels and other files.
    QString folder() const { return files.path(); }
    QString path(const QString& fileName) const { return files.filePath(fileName); }

    // Writes the label into the folder and opens it in the view.
    bool openLabel(const EtkDocument& document, const QString& fileName = QStringLiteral("Etikett.etk"));

    // The dialog `name` ("DatabaseRecordsDialog") with `editor` (when it has
    // one) and the given properties set at creation (required properties
    // included); a Popup is placed in the host window. Null, with a failed check, on an error.
    QObject* create(const QString& name, const QVariantMap& properties = {});
    // Opens a created dialog and waits until it is shown.
    bool open(QObject* dialog);

    // The first visible-tree item whose objectName or Accessible.name is `name`.
    QQuickItem* control(const QString& name) const;
    bool click(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Scrolls the flickables around the control until it is in their view,
    // so that a click lands on it.
    bool reveal(const QString& name);
    // A double click, after a pause longer than the double-click interval so
    // that two double clicks stay two.
    bool doubleClick(const QString& name);
    // Gives the control (an editable box: its text field) the focus, selects
    // its text and types over it.
    bool type(const QString& name, const QString& text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Where an item lies in the window; empty for none.
    static QRectF sceneRect(const QQuickItem* item);
    // Whether the control's text has the height to be drawn: a delegate row
    // shorter than the style's padding leaves its label none.
    bool textHasRoom(const QString& name) const;
    // Runs `drive` once the control is shown and laid out: for a modal
    // dialog that blocks the click opening it, `drive` must close it.
    void whenShown(const QString& name, std::function<void()> drive);
    // Calls a QML function with the given arguments and returns its result.
    static QVariant call(QObject* target, const char* function, const QVariantList& arguments = {});

    QImage grab() const { return host.grab(); }
    // The window saved under MARVOLECT_DIALOG_SHOTS, when set, for looking at.
    void saveForLooking(const char* name) const;

private:
    QuickWindow host;
    QTemporaryDir files;
    QList<QPointer<QObject>> dialogs;
};

} // namespace marvolect::testing

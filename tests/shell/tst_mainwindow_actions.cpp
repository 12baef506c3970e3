// The main window's actions: when each is enabled, which keys reach them
// and which stay with a text field or a dialog, the menus built from them,
// free rotation and grid spacing.

#include "document/EtkFile.h"
#include "editor/ObjectClipboard.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

#include <functional>
#include <memory>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Four texts in a row (0 to 3), a formatting frame (4) and a text bound to it (5).
EtkDocument sixObjects()
{
    // The indices in the data rows and checks below (0 to 5) follow this exact order of appends.
    // Moving an append changes which object a row such as "frame selected" (4) or "last object"
    // (5) selects.
    EtkDocument document = page(120, 60);
    for (int i = 0; i < 4; ++i) {
        // The texts start at x = 5 + 20·i, which gives 5, 25, 45 and 65. Each is 15 wide, so they
        // stand side by side without overlap; for i = 3 the text spans 65 to 80. Their texts "T0"
        // to "T3" are what objectTexts compares later.
        EtkObject text = box(ObjectKind::Text, 5 + 20 * i, 5, 15, 8);
        text.text = QStringLiteral("T%1").arg(i);
        text.fontFamily = testFontFamily();
        // Passes the numbers 1 to 4 to numbered. The frame is appended without it, and the bound
        // text gets 5 at the end.
        document.objects.append(numbered(text, i + 1));
    }
    // The frame sets no text, so objectTexts lists it as an empty string. This is the "" in the
    // expected list of dialogKeepsTheLabelsKeys.
    EtkObject frame = box(ObjectKind::Frame, 5, 25, 60, 30);
    // frameNumber 1 is the value that bound.frameIndex refers to below. The "one bound to a frame"
    // row of actionStates relies on this pairing.
    frame.frameNumber = 1;
    document.objects.append(frame);
    // The bound text lies inside the frame's rectangle: x 10 to 30 within 5 to 65, and y 30 to 38
    // within 25 to 55.
    EtkObject bound = box(ObjectKind::Text, 10, 30, 20, 8);
    bound.text = QStringLiteral("R");
    bound.fontFamily = testFontFamily();
    bound.frameIndex = 1;
    document.objects.append(numbered(bound, 5));
    return document;
}

// Sends only the first key combination of the first platform binding of a standard key. The test
// therefore presses whatever Copy, Undo or Delete is on the platform it runs on, not a hard-coded
// key.
void press(QQuickWindow* window, QKeySequence::StandardKey key)
{
    // keyBindings returns the platform's sequences. constFirst() takes the primary one, and [0]
    // its first combination. The key and the modifiers are split apart because QTest::keyClick
    // takes them separately.
    const QKeyCombination combination = QKeySequence::keyBindings(key).constFirst()[0];
    QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
}

// The label's objects by their texts, in drawing order.
QStringList objectTexts(const LabelView* view)
{
    // Reads the document as it is at the moment of the call. Callers take one snapshot before keys
    // are pressed and compare it with a later snapshot.
    QStringList result;
    for (const EtkObject& object : view->document().objects)
        result << object.text;
    return result;
}

// An item without a "text" property yields an invalid QVariant, which converts to an empty string.
// It then appears as "" rather than failing.
QStringList texts(const QList<QQuickItem*>& items)
{
    QStringList result;
    for (QQuickItem* item : items)
        result << item->property("text").toString();
    return result;
}

// Looks at the save dialog once it shows (from inside its event loop), then
// cancels it; the poll runs as long as the returned timer lives.
std::unique_ptr<QTimer> whenSaveDialogShows(std::function<void(QFileDialog*)> look)
{
    // The caller must keep the returned pointer alive, for example as `answer`, until the dialog
    // has been seen. Dropping it destroys the timer and ends the poll. The poll ticks every 20 ms.
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(20);
    // The timer itself is the connection's context object, so the connection ends with the timer.
    // The lambda holds a raw pointer only to stop it.
    QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [timer = poll.get(), look] {
        QFileDialog* dialog = shownFileDialog();
        if (!dialog)
            return;
        // Stopping before look() keeps later ticks from running the lambda again while look() or
        // the dialog's own event loop is still busy.
        timer->stop();
        look(dialog);
        // Rejecting closes the dialog without a file. The action that opened it returns from its
        // wait and goes on as if the user had cancelled.
        dialog->reject();
    });
    poll->start();
    return poll;
}

} // namespace

// Every test function either uses the shared window from m_window or builds its own MainWindow
// when it needs a window started under particular settings. The labels are written into m_folder
// as .etk files before each start.
class MainWindowActionsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Writes the document into the temporary folder and returns the path even when saving failed;
    // it only warns. A failed save then surfaces as start() failing on that path.
    QString label(const QString& name, const EtkDocument& document = sixObjects())
    {
        const QString path = m_folder.filePath(name);
        QString error;
        if (!saveEtk(path, document, error))
            qWarning("saveEtk: %s", qPrintable(error));
        return path;
    }

    // Returns false on a failed start so that callers can wrap the call in QVERIFY and stop the
    // test. The error text is printed first, so the reason shows in the log.
    bool start(MainWindow& w, const QStringList& files)
    {
        QString error;
        if (!w.start(files, error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // Waiting for polish lets item sizes and positions settle before the test computes click
        // points or reads geometry.
        return QQuickTest::qWaitForPolish(w.window());
    }

    // Reads the action's "enabled" property through the meta-object system, by the object name
    // used in the data rows.
    bool enabled(MainWindow& w, const char* name) { return w.action(name)->property("enabled").toBool(); }

    // One window for the functions and rows that can share it (made last,
    // dropped first).
    SharedWindow m_window;

private slots:
    // The default locale is German for the whole run. Numbers the window formats through the
    // default locale then use a decimal comma, as the expected texts "0,5 mm" and "33,25" do.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // Runs before each test function. Settings are cleared and the program language is set back to
    // German, so a language switch or a changed option in one test does not leak into the next.
    void init()
    {
        clearSettings();
        setProgramLanguage(QStringLiteral("de"));
    }

    // Each row lists only the actions it checks; actions not named in a row are not compared for
    // that row. The state column picks one of none, label, locked or dialog, which actionStates
    // turns into a setup.
    void actionStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<QVariantMap>("expected");
        const QList<int> none;
        // With no label open, only commands that need no document stay on. createDatabase is on
        // while databaseConnection is off, because a connection belongs to a label.
        QTest::newRow("no label") << "none" << none
            << QVariantMap{{"newLabel", true}, {"openLabel", true}, {"save", false}, {"printLabel", false},
                           {"selectAll", false}, {"closeLabel", false}, {"paste", false}, {"labelFormat", false},
                           {"textTool", false}, {"about", true}, {"quit", true}, {"settings", true},
                           {"databaseConnection", false}, {"createDatabase", true}};
        // With a label and no selection, label-wide commands turn on. Commands that need a
        // selection (copy, remove, alignLeft, group) and commands that need history (undo) stay
        // off.
        QTest::newRow("label") << "label" << none
            << QVariantMap{{"save", true}, {"printLabel", true}, {"selectAll", true}, {"closeLabel", true},
                           {"copy", false}, {"remove", false}, {"textTool", true}, {"labelFormat", true},
                           {"alignLeft", false}, {"group", false}, {"turnLabel", true}, {"undo", false},
                           {"databaseConnection", true}, {"removeConnection", false}, {"records", false}};
        // Locked editing keeps copying, printing and opening on. Anything that changes the label
        // is off even with object 1 selected: cut, remove, objectSettings, freeRotation, the text
        // tool and saving.
        QTest::newRow("editing locked") << "locked" << QList<int>{1}
            << QVariantMap{{"newLabel", false}, {"save", false}, {"saveAs", false}, {"textTool", false},
                           {"labelFormat", false}, {"openLabel", true}, {"printLabel", true}, {"copy", true},
                           {"cut", false}, {"remove", false}, {"objectSettings", false}, {"freeRotation", false},
                           {"databaseConnection", false}};
        // A single selected text enables every single-object command. group and alignLeft still
        // need at least two objects.
        QTest::newRow("one selected") << "label" << QList<int>{1}
            << QVariantMap{{"copy", true}, {"cut", true}, {"remove", true}, {"duplicate", true},
                           {"objectSettings", true}, {"dataSource", true}, {"toFront", true}, {"toBack", true},
                           {"forward", true}, {"backward", true}, {"group", false}, {"alignLeft", false},
                           {"copyFormat", true}, {"freeRotation", true}, {"rotateLeft", true}};
        // At index 0 the front moves are off; at the last index, 5, the back moves are off. These
        // two rows fix which end of the drawing order each pair treats as its limit.
        QTest::newRow("first object") << "label" << QList<int>{0}
            << QVariantMap{{"toFront", false}, {"forward", false}, {"toBack", true}, {"backward", true}};
        QTest::newRow("last object") << "label" << QList<int>{5}
            << QVariantMap{{"toBack", false}, {"backward", false}, {"toFront", true}, {"forward", true}};
        // A formatting frame can be opened in objectSettings but takes neither a data source nor a
        // free rotation.
        QTest::newRow("frame selected") << "label" << QList<int>{4}
            << QVariantMap{{"dataSource", false}, {"freeRotation", false}, {"objectSettings", true}};
        // With two objects selected, alignment and grouping turn on, but distributing stays off
        // until three are selected (next row). The single-object commands turn off.
        QTest::newRow("two selected") << "label" << QList<int>{0, 1}
            << QVariantMap{{"alignLeft", true}, {"alignBottom", true}, {"distributeHorizontal", false},
                           {"distributeVertical", false}, {"group", true}, {"objectSettings", false},
                           {"toFront", false}, {"copyFormat", false}, {"dataSource", false}};
        QTest::newRow("three selected") << "label" << QList<int>{0, 1, 2}
            << QVariantMap{{"distributeHorizontal", true}, {"distributeVertical", true}, {"alignLeft", true}};
        // Object 5 is bound to the frame (frameIndex 1). Adding it to a selection of plain texts
        // turns alignment and distribution off, while grouping stays on.
        QTest::newRow("one bound to a frame") << "label" << QList<int>{0, 1, 5}
            << QVariantMap{{"distributeHorizontal", false}, {"alignLeft", false}, {"group", true}};
        // While a modal dialog is open, copy and quit stay on. Commands that would open another
        // document-level window or change the label are off.
        QTest::newRow("modal dialog open") << "dialog" << QList<int>{1}
            << QVariantMap{{"newLabel", false}, {"openLabel", false}, {"save", false}, {"printLabel", false},
                           {"labelFormat", false}, {"settings", false}, {"closeLabel", false},
                           {"objectSettings", false}, {"copy", true}, {"quit", true}};
    }

    void actionStates()
    {
        QFETCH(QString, state);
        QFETCH(QList<int>, selection);
        QFETCH(QVariantMap, expected);
        MainWindow& w = m_window.get();
        // The "none" state starts the window with an empty file list, so no label is open.
        QVERIFY(start(w, state == "none" ? QStringList() : QStringList{label("sechs.etk")}));
        if (state == "locked") {
            // Every key of the settings map is given explicitly. Only editingLocked differs from
            // an unlocked start.
            w.call("applyProgramSettings", QVariantMap{{"editingLocked", true}, {"savingLocked", false},
                                                      {"startupEnabled", false}, {"startupFile", QUrl()}});
        }
        if (!selection.isEmpty())
            w.editor()->setSelection(selection);
        // The settings dialog is opened by triggering its action. The checks then wait for
        // documentCommandsBlocked, because the dialog opens after the trigger returns.
        if (state == "dialog") {
            QMetaObject::invokeMethod(w.action("settings"), "trigger");
            QTRY_VERIFY(w.property("documentCommandsBlocked").toBool());
        }
        // QVERIFY2 prints the action's name, so a failing row tells which action had the wrong
        // state.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(enabled(w, qPrintable(it.key())) == it.value().toBool(), qPrintable(it.key()));
    }

    // In a text field the editing keys stay with the field.
    void editingKeysStayInATextField()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        LabelView* view = w.editor();
        view->setSelection({1});
        // inspectorX is an inspector text field for the selected object. Typing into it must leave
        // every editing key with the field.
        QQuickItem* field = w.item(QStringLiteral("inspectorX"));
        QVERIFY(field);
        const QString before = field->property("text").toString();
        typeText(field, QStringLiteral("42"));
        // While a field is being edited, the window reports editingText and clears the undo
        // action's shortcut string. Ctrl+Z therefore reaches the field instead of the label's
        // undo.
        QVERIFY(w.property("editingText").toBool());
        QVERIFY(!w.action("undo")->property("shortcut").toString().size());

        // Undo inside the field takes back the typed "42", restoring the text the field showed
        // before typing.
        press(w.window(), QKeySequence::Undo);
        QCOMPARE(field->property("text").toString(), before);
        // The field's own copy and paste (its validator takes "1" + the copy).
        press(w.window(), QKeySequence::SelectAll);
        // After Select all and Copy, the clipboard holds `before`. Typing "1" replaces the
        // selection, End moves after it, and Paste appends `before`, giving "1" + before.
        press(w.window(), QKeySequence::Copy);
        QTest::keyClick(w.window(), Qt::Key_1);
        QTest::keyClick(w.window(), Qt::Key_End);
        press(w.window(), QKeySequence::Paste);
        QCOMPARE(field->property("text").toString(), "1" + before);
        // Home and the platform's Delete remove the leading "1" character, so the field returns to
        // `before`. The key deletes a character, not the selected object.
        QTest::keyClick(w.window(), Qt::Key_Home);
        press(w.window(), QKeySequence::Delete);
        QCOMPARE(field->property("text").toString(), before);
        // None of the field's keys reached the label: all six objects remain, object 1 is still
        // selected, the clipboard holds the field's text rather than copied objects, and no undo
        // step exists.
        QCOMPARE(view->document().objects.size(), 6);
        QCOMPARE(view->selectedCount(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), before);
        QCOMPARE(view->undoCount(), 0);

        // The print key is not the field's.
        QTest::keyClick(w.window(), Qt::Key_D, Qt::ControlModifier);
        // Ctrl+D opens the print dialog even while the field has focus. The object count staying
        // at 6 shows that no other command added or removed an object.
        QTRY_VERIFY(w.root()->findChild<QObject*>("printJobDialog")->property("opened").toBool());
        QCOMPARE(view->document().objects.size(), 6);
    }

    // A right click into a text field opens its menu with the selection
    // kept; a right click elsewhere does not.
    void textFieldsHaveTheirMenu()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        w.editor()->setSelection({1});
        QQuickItem* field = w.item(QStringLiteral("inspectorX"));
        QVERIFY(field);
        // The click gives the field focus, but that can arrive after later event processing, hence
        // the QTRY wait.
        w.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        press(w.window(), QKeySequence::SelectAll);
        const QString text = field->property("text").toString();
        QCOMPARE(field->property("selectedText").toString(), text);
        // The clipboard is cleared so that the comparison below can only pass if the menu's Copy
        // entry wrote to it.
        QGuiApplication::clipboard()->clear();

        // One text menu object is looked up for the window. Its target is set to the field that
        // was right-clicked, which is what the check below compares.
        QObject* menu = w.object(QStringLiteral("textContextMenu"));
        QVERIFY(menu);
        w.click(field, Qt::RightButton);
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(qvariant_cast<QObject*>(menu->property("target")), field);
        const QList<QQuickItem*> entries = w.menuEntries(menu);
        // The entries are in German because init set the program language to "de".
        QCOMPARE(texts(entries), QStringList({"Ausschneiden", "Kopieren", "Einfügen", "Alles markieren"}));
        // Entry 1 is "Kopieren", which is enabled because the field holds selected text.
        QVERIFY(entries.at(1)->isEnabled());
        w.click(entries.at(1));
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // The field's text is unchanged, so the entry copied and did not cut.
        QCOMPARE(field->property("text").toString(), text);

        // A right click on the object inspector itself is not inside a text field. A fixed wait is
        // used because QTRY can only wait for something to happen, not prove that nothing does.
        w.click(w.item(QStringLiteral("objectInspector")), Qt::RightButton);
        QTest::qWait(50);
        QVERIFY(!menu->property("visible").toBool());
    }

    // The same keys on the canvas act on the label, and a modal dialog keeps
    // them off it.
    void editingKeysOnTheCanvas()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        LabelView* view = w.editor();
        // Giving the canvas active focus leaves editingText false, so the standard keys go to the
        // window's actions and act on the label.
        view->forceActiveFocus();
        view->setSelection({1});
        QVERIFY(!w.property("editingText").toBool());
        press(w.window(), QKeySequence::Copy);
        // canPaste confirms that the copy from the canvas reached the view's clipboard handling.
        QVERIFY(view->canPaste());
        // Delete, Undo and Redo each change the object count by one: 6 to 5, back to 6, and to 5
        // again.
        press(w.window(), QKeySequence::Delete);
        QCOMPARE(view->document().objects.size(), 5);
        press(w.window(), QKeySequence::Undo);
        QCOMPARE(view->document().objects.size(), 6);
        press(w.window(), QKeySequence::Redo);
        QCOMPARE(view->document().objects.size(), 5);

        // Ctrl+F opens the label format; under it Ctrl+Z changes nothing.
        QTest::keyClick(w.window(), Qt::Key_F, Qt::ControlModifier);
        // The label format dialog is found by object name under the window's root item.
        QObject* pageSetup = w.root()->findChild<QObject*>("pageSetupDialog");
        QTRY_VERIFY(pageSetup->property("opened").toBool());
        // Under the open dialog, Undo and Delete leave the count at 5. redoCount staying at 0
        // shows that no undo ran, since an undo would have left one redo step.
        press(w.window(), QKeySequence::Undo);
        QTest::keyClick(w.window(), Qt::Key_Delete);
        QCOMPARE(view->document().objects.size(), 5);
        QCOMPARE(view->redoCount(), 0);
        // The dialog is closed through its close() method. The test waits until it is hidden so
        // the next dialog does not open over it.
        QMetaObject::invokeMethod(pageSetup, "close");
        QTRY_VERIFY(!pageSetup->property("visible").toBool());

        // So does the object properties dialog.
        view->forceActiveFocus();
        // Object 0 ("T0") still exists, because the Delete above removed index 1.
        view->setSelection({0});
        QObject* properties = w.root()->findChild<QObject*>("objectPropertiesDialog");
        // showObjectProperties returns true when it opened the dialog. The test then waits for the
        // dialog's opened property.
        QVERIFY(w.call("showObjectProperties", false).toBool());
        QTRY_VERIFY(properties->property("opened").toBool());
        // With the properties dialog open, Undo again leaves 5 objects and no redo step.
        press(w.window(), QKeySequence::Undo);
        QCOMPARE(view->document().objects.size(), 5);
        QCOMPARE(view->redoCount(), 0);
    }

    // Under a modal dialog the label's keys stay off the label, in a window
    // just started and after a text field of the window took the keys and
    // gave them back (both arm the keys anew, also in the closed menus).
    void dialogKeepsTheLabelsKeys_data()
    {
        // The rows choose between a freshly made window and the shared window after a text field
        // had focus.
        QTest::addColumn<bool>("textFieldFirst");
        QTest::newRow("just started") << false;
        QTest::newRow("after a text field") << true;
    }

    void dialogKeepsTheLabelsKeys()
    {
        QFETCH(bool, textFieldFirst);
        // What the window arms at its start needs a window just started.
        std::unique_ptr<MainWindow> own = textFieldFirst ? nullptr : std::make_unique<MainWindow>();
        MainWindow& w = own ? *own : m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        LabelView* view = w.editor();
        // `second` refers into the document's list. It is read only before the Delete below
        // changes that list.
        const EtkObject& second = view->document().objects.at(1);
        // Object 1 covers x 25 to 40 and y 5 to 13 in page units, so its centre is (32.5, 9).
        // pageTransform maps that into the view, and mapToScene maps it into window coordinates
        // for the mouse.
        const QPointF centre = view->pageTransform().map(QRectF(second.x, second.y, second.width, second.height).center());
        // A real mouse click is used, rather than setSelection, so selection and focus come
        // through the canvas's own input handling.
        QTest::mouseClick(w.window(), Qt::LeftButton, Qt::NoModifier, view->mapToScene(centre).toPoint());
        QTRY_VERIFY(view->hasActiveFocus());
        QCOMPARE(view->selectedIndices(), QList<int>{1});
        // Delete removes "T1". The frame shows as "" and the bound text as "R" in the expected
        // list.
        QTest::keyClick(w.window(), Qt::Key_Delete);
        const QStringList left = objectTexts(view);
        QCOMPARE(left, QStringList({"T0", "T2", "T3", "", "R"}));

        view->setSelection({0});
        // Clicking inspectorX hands the keys to a field first. editingText confirms the window
        // noticed before the dialog is opened.
        if (textFieldFirst) {
            w.click(w.item(QStringLiteral("inspectorX")));
            QTRY_VERIFY(w.property("editingText").toBool());
        }
        // The settings button of the inspector opens the object properties dialog. editingText
        // then drops to false, so the field no longer holds the keys.
        w.click(w.item(QStringLiteral("inspectorSettings")));
        QObject* properties = w.object(QStringLiteral("objectPropertiesDialog"));
        QTRY_VERIFY(properties->property("opened").toBool());
        QVERIFY(!w.property("editingText").toBool());
        // Each key is checked on its own, so a failure names the first key that changed the label.
        for (const QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Cut}) {
            press(w.window(), key);
            QCOMPARE(objectTexts(view), left);
        }
        // Delete and Ctrl+Shift+D are also sent. The unchanged list and a redoCount of 0 show that
        // none of them, including Undo, reached the label.
        QTest::keyClick(w.window(), Qt::Key_Delete);
        QTest::keyClick(w.window(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(objectTexts(view), left);
        QCOMPARE(view->redoCount(), 0);
    }

    // A file, folder, font or colour chooser is a window of its own over the
    // main window: the editing keys pressed in it, or in the main window
    // given the focus meanwhile, leave the label as it is, and once it is
    // closed each key acts once.
    void choosersKeepTheLabelsKeys_data()
    {
        // Each row names a chooser and how it is opened in choosersKeepTheLabelsKeys: by a key, by
        // a button in a dialog, or by a button in a window.
        QTest::addColumn<QString>("chooser");
        QTest::newRow("open") << "open";
        QTest::newRow("graphic") << "graphic";
        QTest::newRow("save") << "save";
        QTest::newRow("folder") << "folder";
        QTest::newRow("font") << "font";
        QTest::newRow("colour") << "colour";
    }

    void choosersKeepTheLabelsKeys()
    {
        QFETCH(QString, chooser);
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        LabelView* view = w.editor();
        view->forceActiveFocus();
        view->setSelection({1});
        // The canvas copy puts the label's objects on the system clipboard, with a token in the
        // kClipboardTokenFormat entry.
        press(w.window(), QKeySequence::Copy);
        QVERIFY(view->canPaste());
        const QStringList before = objectTexts(view);
        // A copy of the label's objects, told from any other by its token.
        const auto copyToken = [] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data ? data->data(QLatin1String(kClipboardTokenFormat)) : QByteArray();
        };
        const QByteArray copied = copyToken();
        // A non-empty token proves the canvas copy wrote this format. Later the test can tell
        // whether anything in the chooser replaced it.
        QVERIFY(!copied.isEmpty());

        // The same key sequence is sent to the chooser and to the main window, so both are tested
        // with identical input. The standard keys use their first platform binding, as press()
        // does, but go to a QWindow.
        const auto editingKeys = [](QWindow* window) {
            QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            // On from the name field (or the first field) to the next control.
            QTest::keyClick(window, Qt::Key_Tab);
            QTest::keyClick(window, Qt::Key_Delete);
            for (const QKeySequence::StandardKey key :
                 {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Copy, QKeySequence::Undo}) {
                const QKeyCombination combination = QKeySequence::keyBindings(key).constFirst()[0];
                QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
            }
            QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        };
        // The chooser is looked at once it has the focus (from inside its own
        // event loop when it runs one), then closed.
        bool seen = false;
        bool blocked = false;
        bool given = false;
        QByteArray copiedInChooser;
        // Starting at -1 means that, if the lambda never reaches the spy, the later comparison
        // with 0 fails instead of passing.
        qsizetype copiesFromWindow = -1;
        // The timer and the locals captured by reference live on this function's stack. The lambda
        // stops the timer as its first action once a chooser is found.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            // A dialog that is shown but not yet the focus window is skipped until a later tick,
            // so the keys go to a window that actually has focus.
            auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!shown || QGuiApplication::focusWindow() != shown->windowHandle())
                return;
            // Stopping before the nested waits below keeps the next tick from running the lambda a
            // second time.
            poll.stop();
            seen = true;
            // Read while the chooser is still open: the window must block document commands for
            // the whole time it is up.
            blocked = w.property("documentCommandsBlocked").toBool();
            // A file chosen in the list would be the dialog's own Delete's to ask about.
            for (QAbstractItemView* list : shown->findChildren<QAbstractItemView*>()) {
                if (list->selectionModel())
                    list->selectionModel()->clearSelection();
            }
            // The keys are sent to the chooser's own native window, not to the main window.
            editingKeys(shown->windowHandle());
            // A list of the chooser may copy its own entry, never the label's objects.
            copiedInChooser = copyToken();
            // The main window given the focus, as a window manager may.
            w.window()->requestActivate();
            // `given` records whether the window system really moved focus to the main window. The
            // later QVERIFY needs it, so the second key burst is known to have reached that
            // window.
            given = QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w.window(); });
            // The spy counts clipboard changes during the burst sent to the main window. A count
            // of 0 means that neither Cut nor Copy there wrote the clipboard.
            QSignalSpy clipboard(QGuiApplication::clipboard(), &QClipboard::dataChanged);
            editingKeys(w.window());
            copiesFromWindow = clipboard.count();
            // Rejecting the chooser closes it. Where it runs its own event loop, the code that
            // opened it resumes with no choice.
            shown->reject();
        });
        poll.start();

        // dialog is set only for the choosers opened from a window of the program (folder, font,
        // colour); that window is closed again after the checks.
        QObject* dialog = nullptr;
        if (chooser == "open") {
            // The open, graphic and save choosers are reached by their keys: Ctrl+O, Ctrl+G and
            // Ctrl+Shift+S.
            QTest::keyClick(w.window(), Qt::Key_O, Qt::ControlModifier);
        } else if (chooser == "graphic") {
            QTest::keyClick(w.window(), Qt::Key_G, Qt::ControlModifier);
        } else if (chooser == "save") {
            QTest::keyClick(w.window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (chooser == "folder") {
            // The folder chooser is opened by the browse button of the global variables dialog,
            // which has to be open first.
            QMetaObject::invokeMethod(w.action("globalVariables"), "trigger");
            dialog = w.object(QStringLiteral("globalVariablesDialog"));
            QTRY_VERIFY(dialog->property("opened").toBool());
            w.click(w.item(QStringLiteral("globalVariableBrowse")));
        } else {
            // The font and colour choosers come from buttons of the object properties dialog,
            // opened for object 1, which is still selected.
            QVERIFY(w.call("showObjectProperties", false).toBool());
            dialog = w.object(QStringLiteral("objectPropertiesDialog"));
            QTRY_VERIFY(dialog->property("opened").toBool());
            w.click(w.item(chooser == "font" ? QStringLiteral("objectDialogFont")
                                              : QStringLiteral("objectDialogColour_foreground")));
        }
        // The test first waits for the lambda to run, then for the chooser to close, before
        // checking what the lambda recorded.
        QTRY_VERIFY(seen);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(blocked);
        QVERIFY(given);
        QCOMPARE(objectTexts(view), before);
        // The selection is still object 1, and no undo step exists, so no editing key reached the
        // label during either burst.
        QCOMPARE(view->selectedIndices(), QList<int>{1});
        QCOMPARE(view->undoCount(), 0);
        // The chooser may have copied its own entry, or left the label's token unchanged. Any
        // other clipboard content fails.
        QVERIFY(copiedInChooser.isEmpty() || copiedInChooser == copied);
        QCOMPARE(copiesFromWindow, 0);
        if (dialog) {
            QMetaObject::invokeMethod(dialog, "close");
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
        // The blocked flag must clear before the keys can act on the label again.
        QTRY_VERIFY(!w.property("documentCommandsBlocked").toBool());

        // Back in the window each key acts once: one object less, and back.
        w.window()->requestActivate();
        // The next steps need keyboard focus in the main window, so the test waits for the window
        // system to confirm it.
        QTRY_COMPARE(QGuiApplication::focusWindow(), w.window());
        view->forceActiveFocus();
        // Delete gives 5 objects and Undo restores the earlier list with exactly one redo step.
        // Each key acted once: none was held back during the chooser and replayed now.
        QTest::keyClick(w.window(), Qt::Key_Delete);
        QCOMPARE(view->document().objects.size(), 5);
        press(w.window(), QKeySequence::Undo);
        QCOMPARE(objectTexts(view), before);
        QCOMPARE(view->redoCount(), 1);
    }

    // The canvas menu at an object and a tool bar button run the same actions.
    void contextMenuAndToolBar()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        LabelView* view = w.editor();
        const EtkObject& second = view->document().objects.at(1);
        const QPointF centre = view->pageTransform().map(QRectF(second.x, second.y, second.width, second.height).center());
        // The click point is object 1's centre, computed the same way as in
        // dialogKeepsTheLabelsKeys.
        const QPoint at = view->mapToScene(centre).toPoint();
        // The left click selects object 1. The right click at the same point opens the canvas menu
        // without changing that selection.
        QTest::mouseClick(w.window(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseClick(w.window(), Qt::RightButton, Qt::NoModifier, at);
        QObject* menu = w.window()->findChild<QObject*>(QStringLiteral("canvasContextMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(view->selectedIndices(), QList<int>{1});
        QStringList entries = texts(w.menuEntries(menu));
        // Twelve entries in German. Index 7 is "Nach rechts drehen", the entry clicked next.
        QCOMPARE(entries, QStringList({"Objekteinstellungen…", "Variablen und Kopierfelder…", "Ausschneiden", "Kopieren",
                                       "Hier einfügen", "Duplizieren", "Nach links drehen", "Nach rechts drehen",
                                       "Nach vorne setzen", "Nach hinten setzen", "Löschen", "Etikettenformat…"}));
        // Clicking the rotate entry adds one undo step and closes the menu.
        w.click(w.menuEntries(menu).at(7));
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(view->undoCount(), 1);
        QVERIFY(!view->undoAction().isEmpty());
        // The undo action's text is "Rückgängig " followed by the view's name for the last step,
        // so the menu says which step will be undone.
        QCOMPARE(w.action("undo")->property("text").toString(), QStringLiteral("Rückgängig ") + view->undoAction());

        // Two selected: the first alignment button of the tool bar.
        view->setSelection({0, 2});
        // toolAlign0 is the first alignment button of the tool bar. It is enabled once two objects
        // are selected.
        QQuickItem* align = w.item(QStringLiteral("toolAlign0"));
        QVERIFY(align->isEnabled());
        w.click(align);
        // Objects 0 (x 5) and 2 (x 45) are both 15 wide. After the button they have the same x.
        QCOMPARE(view->document().objects.at(2).x, view->document().objects.at(0).x);
        // toolAlign6 stays off with two objects selected.
        QVERIFY(!w.item(QStringLiteral("toolAlign6"))->isEnabled());
    }

    void deletingAnObjectOthersCopyAsksFirst()
    {
        EtkDocument document = sixObjects();
        // These values on object 3 make selectionHasDependents report true for object 0. The test
        // relies only on that result, which is checked next.
        document.objects[3].dataMode = 6;
        document.objects[3].copyFields[11] = EtkCopyField{'T', 1, 0, 0};
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("kopie.etk", document)}));
        LabelView* view = w.editor();
        view->forceActiveFocus();
        view->setSelection({0});
        QVERIFY(view->selectionHasDependents());
        // Because object 0 has dependents, Delete opens a confirmation first. The count stays at 6
        // until it is accepted.
        press(w.window(), QKeySequence::Delete);
        QObject* confirmation = w.window()->findChild<QObject*>(QStringLiteral("deleteConfirmation"));
        QTRY_VERIFY(confirmation->property("opened").toBool());
        QCOMPARE(view->document().objects.size(), 6);
        w.click(w.item(QStringLiteral("deleteConfirmationOk")));
        QTRY_VERIFY(!confirmation->property("visible").toBool());
        // After OK, the test checks only that at least one object was removed.
        QVERIFY(view->document().objects.size() < 6);
    }

    void frameToolShowsFormattingFrames()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        // Frame display is switched off first, so that the key turning it on has a visible effect.
        w.call("applyDisplaySettings", QVariantMap{{"formatFrames", false}});
        w.editor()->forceActiveFocus();
        // Ctrl+A on the canvas picks the frame tool. It also turns the display of formatting
        // frames on, and placementKind becomes 4.
        QTest::keyClick(w.window(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(w.property("displaySettings").toMap().value("formatFrames").toBool());
        QCOMPARE(w.activeDocument()->property("placementKind").toInt(), 4);
        // Marked in the object tool bar until placed.
        QVERIFY(w.item(QStringLiteral("toolFrame"))->property("marksActiveTool").toBool());
        QVERIFY(!w.item(QStringLiteral("toolSelect"))->property("marksActiveTool").toBool());
    }

    // Every menu of a window with one label and nothing selected fits the
    // 1320 × 820 window and shows its keys; a disabled entry is drawn in
    // another colour than an enabled one and does not light up under the
    // pointer.
    void menusFitShowKeysAndState()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        // The fixed window size is asserted so that the fit check below is against a known height
        // of 820.
        QCOMPARE(w.window()->size(), QSize(1320, 820));
        // shown maps an item's own rectangle into window coordinates.
        const auto shown = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        for (const char* name : {"fileMenu", "editMenu", "viewMenu", "objectMenu", "databaseMenu", "windowMenu",
                                 "toolsMenu", "helpMenu"}) {
            QObject* menu = w.openMenu(QString::fromLatin1(name));
            QVERIFY2(menu, name);
            const QList<QQuickItem*> entries = w.menuEntries(menu);
            // The last entry is the lowest one, so its bottom edge staying within the window
            // height means the whole menu fits.
            QVERIFY2(shown(entries.constLast()).bottom() <= w.window()->height(), name);
            for (QQuickItem* entry : entries) {
                // The first child of an entry's contentItem is taken as its text. A width below
                // implicitWidth would mean the text is cut or elided, so the failing entry's text
                // is printed.
                const auto* text = qvariant_cast<QQuickItem*>(entry->property("contentItem"))->childItems().constFirst();
                QVERIFY2(text->width() >= text->implicitWidth(), qPrintable(entry->property("text").toString()));
            }
            w.closeMenus();
        }

        QObject* file = w.openMenu(QStringLiteral("fileMenu"));
        const QList<QQuickItem*> fileEntries = w.menuEntries(file);
        // In the file menu, entry 5 is "Speichern" with Strg+S, entry 6 shows Strg+Umschalt+S, and
        // entry 1 has no key.
        QCOMPARE(fileEntries.at(5)->property("text").toString(), QStringLiteral("Speichern"));
        QCOMPARE(fileEntries.at(5)->property("shortcutText").toString(), QStringLiteral("Strg+S"));
        QCOMPARE(fileEntries.at(6)->property("shortcutText").toString(), QStringLiteral("Strg+Umschalt+S"));
        QCOMPARE(fileEntries.at(1)->property("shortcutText").toString(), QString());
        w.closeMenus();

        QObject* edit = w.openMenu(QStringLiteral("editMenu"));
        const QList<QQuickItem*> editEntries = w.menuEntries(edit);
        // In the edit menu, entry 6 is remove (Entf) and entry 7 is select all. With nothing
        // selected, remove is disabled and select all is not.
        QQuickItem* removeEntry = editEntries.at(6);
        QQuickItem* selectAllEntry = editEntries.at(7);
        QCOMPARE(removeEntry->property("shortcutText").toString(), QStringLiteral("Entf"));
        QVERIFY(!removeEntry->isEnabled());
        QVERIFY(selectAllEntry->isEnabled());
        const auto colourOf = [](QQuickItem* entry) {
            return qvariant_cast<QQuickItem*>(entry->property("contentItem"))->childItems().constFirst()
                ->property("color").value<QColor>();
        };
        // The disabled entry's text colour must differ from the enabled one's.
        QVERIFY(colourOf(removeEntry) != colourOf(selectAllEntry));
        const auto backgroundOf = [](QQuickItem* entry) {
            return qvariant_cast<QQuickItem*>(entry->property("background"))->property("color").value<QColor>();
        };
        // The entry under the pointer or the keyboard's is the menu's current one.
        edit->setProperty("currentIndex", 9);
        // The menu's currentIndex 9 corresponds to the select-all entry and 7 to the remove entry.
        // The menu's own indices are not the positions in menuEntries.
        QVERIFY(selectAllEntry->property("highlighted").toBool());
        // The highlighted enabled entry gets a visible background. The highlighted disabled entry
        // keeps an alpha of 0, so it does not light up.
        QVERIFY(backgroundOf(selectAllEntry).alpha() > 0);
        edit->setProperty("currentIndex", 7);
        QVERIFY(removeEntry->property("highlighted").toBool());
        QCOMPARE(backgroundOf(removeEntry).alpha(), 0);
        w.closeMenus();
    }

    void gridSpacingMenu()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk"), label("zwei.etk")}));
        // A spacing of 2.5 mm is one of the presets, so its entry "2,5 mm" (index 3) is checked.
        w.call("setGridOption", QStringLiteral("gridMm"), 2.5);
        QObject* grid = w.openSubmenu(w.openMenu(QStringLiteral("viewMenu")), QStringLiteral("gridMenu"));
        QVERIFY(grid);
        QList<QQuickItem*> entries = w.menuEntries(grid);
        // Six presets followed by the entry that opens the spacing dialog.
        QCOMPARE(texts(entries),
                 QStringList({"0,5 mm", "1 mm", "2 mm", "2,5 mm", "5 mm", "10 mm", "Andere Rasterweite…"}));
        QList<bool> checked;
        for (QQuickItem* entry : entries)
            checked << entry->property("checked").toBool();
        QCOMPARE(checked, QList<bool>({false, false, false, true, false, false, false}));

        // Choosing one sets it in every label window.
        w.click(entries.at(4));
        // Two labels are open. Both editors take 5.0 from the "5 mm" entry, not only the active
        // one.
        for (QQuickItem* document : w.documents())
            QCOMPARE(w.editor(document)->gridMm(), 5.0);
        w.closeMenus();

        // 0.3 mm matches no preset, so the last entry, "Andere Rasterweite…", is checked and "5
        // mm" is not.
        w.call("setGridOption", QStringLiteral("gridMm"), 0.3);
        grid = w.openSubmenu(w.openMenu(QStringLiteral("viewMenu")), QStringLiteral("gridMenu"));
        entries = w.menuEntries(grid);
        QVERIFY(entries.last()->property("checked").toBool());
        QVERIFY(!entries.at(4)->property("checked").toBool());
        w.closeMenus();
    }

    // The switch retranslates the whole window; a message in the status bar
    // (the label's, the window's) does not stay in the old language.
    void languageMenuRetranslates_data()
    {
        // The rows decide whether a message from the window itself is shown in the status bar over
        // the label's own message.
        QTest::addColumn<bool>("windowMessage");
        QTest::newRow("label's message") << false;
        QTest::newRow("window's message") << true;
    }

    void languageMenuRetranslates()
    {
        QFETCH(bool, windowMessage);
        MainWindow& w = m_window.get();
        // A font that is not installed: the label says so when it opens.
        EtkDocument document = sixObjects();
        // A family that the checks expect to be missing on the test system. Opening the label then
        // puts a missing-font message in the status bar.
        document.objects[0].fontFamily = QStringLiteral("Nirgends Installiert");
        QVERIFY(start(w, {label("schrift.etk", document)}));
        // Only the start of the message is compared.
        QVERIFY(w.text(QStringLiteral("statusText")).startsWith(QStringLiteral("Nicht installierte Schriften")));
        if (windowMessage) {
            // reportError shows the message in a dialog. After the dialog is closed, the same text
            // stays in the status bar.
            w.call("reportError", QStringLiteral("Dieses Etikett ist bereits in einem anderen Fenster geöffnet."));
            QTRY_VERIFY(w.dialogVisible(QStringLiteral("messageDialog")));
            w.closeMessage();
            QTRY_VERIFY(!w.dialogVisible(QStringLiteral("messageDialog")));
            QCOMPARE(w.text(QStringLiteral("statusText")), QStringLiteral("Dieses Etikett ist bereits in einem anderen Fenster geöffnet."));
        }
        QObject* languages = w.openSubmenu(w.openMenu(QStringLiteral("viewMenu")), QStringLiteral("languageMenu"));
        QVERIFY(languages);
        const QList<QQuickItem*> entries = w.menuEntries(languages);
        // Two languages are offered, and German is checked because init set "de".
        QCOMPARE(texts(entries), QStringList({"Deutsch", "English"}));
        QVERIFY(entries.at(0)->property("checked").toBool());
        w.click(entries.at(1));
        QCOMPARE(w.property("language").toString(), QStringLiteral("en"));
        // After the switch, the status bar shows "Ready" instead of either German message, so an
        // old message is not kept.
        QCOMPARE(w.text(QStringLiteral("statusText")), QStringLiteral("Ready"));
        QObject* file = w.openMenu(QStringLiteral("fileMenu"));
        QVERIFY(file);
        // The title keeps the "&" that marks the underlined letter.
        QCOMPARE(file->property("title").toString(), QStringLiteral("&File"));
        QCOMPARE(w.menuEntries(file).constFirst()->property("text").toString(), QStringLiteral("New"));
        w.closeMenus();
        // Switching back changes the action texts at once, as the check of "Neu" shows.
        w.call("setLanguage", QStringLiteral("de"));
        QCOMPARE(w.action("newLabel")->property("text").toString(), QStringLiteral("Neu"));
    }

    // The underlined letters of the menu bar differ from each other and
    // from every Alt shortcut of the window, in both languages: Alt and a
    // menu's letter opens that menu, Alt+B opens About each time.
    void menuLettersLeaveAltKeysToShortcuts_data()
    {
        // The rows run the letter checks once with German and once with English as the program
        // language.
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << "de";
        QTest::newRow("en") << "en";
    }
    void menuLettersLeaveAltKeysToShortcuts()
    {
        QFETCH(QString, language);
        // The language is set before an own window is made, so that window starts in it.
        setProgramLanguage(language);
        MainWindow w;
        QVERIFY(start(w, {label("sechs.etk")}));
        auto* bar = qvariant_cast<QQuickItem*>(w.property("menuBar"));
        QVERIFY(bar);
        QHash<QChar, QObject*> letters;
        // The menu bar entries are read through itemAt by index, up to the bar's count property.
        for (int i = 0; i < bar->property("count").toInt(); ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            auto* menu = qvariant_cast<QObject*>(entry->property("menu"));
            const QString title = menu->property("title").toString();
            // The letter after the first "&" is the menu's letter. For example, "&File" gives 'F',
            // compared in upper case.
            const qsizetype amp = title.indexOf(u'&');
            QVERIFY2(amp >= 0 && amp + 1 < title.size(), qPrintable(title));
            const QChar letter = title.at(amp + 1).toUpper();
            // A letter used by two titles fails with the second title printed.
            QVERIFY2(!letters.contains(letter), qPrintable(title));
            letters.insert(letter, menu);
        }
        // Eight menu titles, the same eight menus as in menusFitShowKeysAndState.
        QCOMPARE(letters.size(), 8);
        int altKeys = 0;
        // Every QQuickAction child of the window with a shortcut property is examined.
        for (QObject* object : w.window()->findChildren<QObject*>()) {
            const QVariant shortcut = object->property("shortcut");
            if (!object->inherits("QQuickAction") || !shortcut.isValid())
                continue;
            // An integer shortcut is a standard key and is expanded into its platform bindings.
            // Anything else is read as a key sequence string.
            const QList<QKeySequence> sequences = shortcut.typeId() == QMetaType::Int
                ? QKeySequence::keyBindings(QKeySequence::StandardKey(shortcut.toInt()))
                : QList<QKeySequence>{QKeySequence(shortcut.toString())};
            for (const QKeySequence& sequence : sequences) {
                // Only sequences whose first combination has exactly the Alt modifier are counted.
                if (sequence.isEmpty() || sequence[0].keyboardModifiers() != Qt::AltModifier)
                    continue;
                ++altKeys;
                // For letters, Qt's key codes equal the upper-case character codes, so the key can
                // be looked up among the upper-case menu letters.
                const QChar key(char16_t(sequence[0].key()));
                QVERIFY2(!letters.contains(key), qPrintable(sequence.toString()));
            }
        }
        // At least one Alt shortcut exists, so the comparison above was exercised.
        QVERIFY(altKeys >= 1);

        // Alt+B is pressed twice. Each time it must open About and leave every menu closed.
        for (int round = 0; round < 2; ++round) {
            QTest::keyClick(w.window(), Qt::Key_B, Qt::AltModifier);
            QTRY_VERIFY(w.dialogVisible(QStringLiteral("aboutDialog")));
            for (QObject* menu : std::as_const(letters))
                QVERIFY(!menu->property("visible").toBool());
            QTest::keyClick(w.window(), Qt::Key_Escape);
            QTRY_VERIFY(!w.dialogVisible(QStringLiteral("aboutDialog")));
        }
        // Alt plus each enabled menu's letter must open that menu. The key is built from the
        // letter's character code.
        for (auto it = letters.cbegin(); it != letters.cend(); ++it) {
            if (!it.value()->property("enabled").toBool())
                continue;
            QTest::keyClick(w.window(), Qt::Key(it.key().unicode()), Qt::AltModifier);
            QVERIFY2(QTest::qWaitFor([&] { return it.value()->property("opened").toBool(); }),
                     qPrintable(it.value()->objectName()));
            w.closeMenus();
        }
    }

    // A menu entry that asks for a file closes its menu before the save
    // dialog shows: the dialog finds the menu gone.
    void aMenuClosesBeforeItsSaveDialog_data()
    {
        QTest::addColumn<QString>("entryText");
        // Each row gives the German text of a file menu entry that opens a save dialog.
        QTest::newRow("PDF") << "PDF exportieren…";
        QTest::newRow("graphic") << "Als Grafik exportieren…";
    }
    void aMenuClosesBeforeItsSaveDialog()
    {
        QFETCH(QString, entryText);
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        QObject* file = w.openMenu(QStringLiteral("fileMenu"));
        QVERIFY(file);
        QQuickItem* entry = nullptr;
        for (QQuickItem* candidate : w.menuEntries(file))
            entry = candidate->property("text").toString() == entryText ? candidate : entry;
        QVERIFY(entry);
        // menuShown starts true, so the check fails unless the lambda saw the menu hidden.
        bool seen = false, menuShown = true;
        // `answer` keeps the poll timer alive until the function returns.
        const auto answer = whenSaveDialogShows([&](QFileDialog*) {
            seen = true;
            menuShown = file->property("visible").toBool();
            w.saveForLooking(QStringLiteral("menu-under-dialog"));
        });
        w.click(entry);
        QTRY_VERIFY(seen);
        QVERIFY(!menuShown);
    }

    // The graphic export's dialog says what goes out: the selection when
    // objects are selected, else the whole label (F3 opens it).
    void graphicExportSaysWhatItExports_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("note");
        QTest::newRow("selection") << true << "Exportiert wird nur die Auswahl. Ohne Auswahl wird das ganze Etikett exportiert.";
        QTest::newRow("whole label") << false
                                     << "Exportiert wird das ganze Etikett. Sind Objekte ausgewählt, wird nur die Auswahl exportiert.";
    }
    void graphicExportSaysWhatItExports()
    {
        QFETCH(bool, selected);
        QFETCH(QString, note);
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        if (selected)
            w.editor()->selectObject(0, false);
        QString shown, title;
        const auto answer = whenSaveDialogShows([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            // The note label is found by object name and counted only while visible. A hidden note
            // leaves `shown` empty and fails the comparison.
            if (auto* line = dialog->findChild<QLabel*>(QStringLiteral("saveDialogNote")); line && line->isVisible())
                shown = line->text();
        });
        // The test waits until something in the window has active focus, so that F3 reaches the
        // window's action.
        QTRY_VERIFY(w.editor()->hasActiveFocus() || w.window()->activeFocusItem());
        QTest::keyClick(w.window(), Qt::Key_F3);
        // A non-empty title means the save dialog was seen and already rejected.
        QTRY_VERIFY(!title.isEmpty());
        QCOMPARE(title, selected ? QStringLiteral("Auswahl als Grafik exportieren") : QStringLiteral("Etikett als Grafik exportieren"));
        QCOMPARE(shown, note);
    }

    // The menu bar's titles underline their letter in the language the
    // window started with and again after a switch (the first title has no
    // descender in either language, so ink on and just under its baseline is
    // the underline).
    void menuLettersStayUnderlinedAfterALanguageSwitch()
    {
        // The window starts in English, then the test switches it to German.
        setProgramLanguage(QStringLiteral("en"));
        MainWindow w;
        QVERIFY(start(w, {label("sechs.etk")}));
        auto* bar = qvariant_cast<QQuickItem*>(w.property("menuBar"));
        QVERIFY(bar);
        // Finds the first visible QQuickText under the first menu bar entry, breadth-first. It
        // grabs the window and counts dark pixels on and just under that text's baseline. It
        // returns -1 when no text item is found.
        const auto underlineInk = [&] {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 0));
            QQuickItem* text = nullptr;
            QList<QQuickItem*> pending{entry};
            while (!pending.isEmpty() && !text) {
                QQuickItem* item = pending.takeFirst();
                if (item->inherits("QQuickText") && item->isVisible())
                    text = item;
                pending += item->childItems();
            }
            if (!text)
                return -1;
            // Waiting for polish makes the grab show the current layout, for example after the
            // language switch.
            QQuickTest::qWaitForPolish(w.window());
            const QImage image = w.window()->grabWindow();
            const QPointF baseline = text->mapToScene(QPointF(0, text->baselineOffset()));
            const double right = text->mapToScene(QPointF(text->width(), 0)).x();
            int ink = 0;
            // Three pixel rows, from the baseline to two below it, across the text's width. A
            // pixel with gray below 128 counts as ink, so an underline covering five pixels of one
            // row already gives 5 > 2.
            for (int y = qRound(baseline.y()); y <= qRound(baseline.y()) + 2; ++y) {
                for (int x = qFloor(baseline.x()); x < qCeil(right); ++x)
                    ink += qGray(image.pixel(x, y)) < 128;
            }
            return ink;
        };
        QVERIFY2(underlineInk() > 2, "File");
        QObject* languages = w.openSubmenu(w.openMenu(QStringLiteral("viewMenu")), QStringLiteral("languageMenu"));
        QVERIFY(languages);
        // Entry 0 of the language menu is "Deutsch".
        w.click(w.menuEntries(languages).at(0));
        QCOMPARE(w.property("language").toString(), QStringLiteral("de"));
        w.closeMenus();
        QCOMPARE(w.action("newLabel")->property("text").toString(), QStringLiteral("Neu"));
        QVERIFY2(underlineInk() > 2, "Datei");
        w.saveForLooking(QStringLiteral("menu-letters"));
    }

    // Key names are Qt's words in the program language, whatever the
    // system's: the window started in English under a German locale, then
    // switched both ways.
    void keyNamesFollowTheProgramLanguage()
    {
        setProgramLanguage(QStringLiteral("en"));
        MainWindow w;
        QVERIFY(start(w, {label("sechs.etk")}));
        // keysOf opens the named menu, reads the shortcut text of one entry and closes the menu
        // again.
        const auto keysOf = [&w](const char* menu, int entry) {
            const QString keys = w.menuEntries(w.openMenu(QString::fromLatin1(menu))).at(entry)
                                     ->property("shortcutText").toString();
            w.closeMenus();
            return keys;
        };
        // The window starts in English under the German locale set in initTestCase, yet shows
        // "Ctrl" and "Del".
        QCOMPARE(keysOf("fileMenu", 5), QStringLiteral("Ctrl+S"));
        QCOMPARE(keysOf("editMenu", 6), QStringLiteral("Del"));
        // After the switch, the same keys read "Strg", "Umschalt" and "Entf". Switching back gives
        // the English names again.
        w.call("setLanguage", QStringLiteral("de"));
        QCOMPARE(keysOf("fileMenu", 6), QStringLiteral("Strg+Umschalt+S"));
        QCOMPARE(keysOf("editMenu", 6), QStringLiteral("Entf"));
        w.call("setLanguage", QStringLiteral("en"));
        QCOMPARE(keysOf("fileMenu", 6), QStringLiteral("Ctrl+Shift+S"));
        QCOMPARE(keysOf("editMenu", 6), QStringLiteral("Del"));
    }

    // Escape or Left closes an open submenu and leaves its menu open (the
    // entry under the pointer does not open it again); Escape then closes
    // the menu.
    void submenuClosedByKeyStaysClosed_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Left") << int(Qt::Key_Left);
    }
    void submenuClosedByKeyStaysClosed()
    {
        QFETCH(int, key);
        // Entries follow the pointer only where the platform asks for hover.
        QGuiApplication::styleHints()->setUseHoverEffects(true);
        // The guard turns hover back off when the function returns, including an early return from
        // a failed check, so later tests run without hover.
        const auto noHover = qScopeGuard([] { QGuiApplication::styleHints()->setUseHoverEffects(false); });
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        QObject* view = w.openMenu(QStringLiteral("viewMenu"));
        QVERIFY(view);
        QQuickItem* entry = nullptr;
        // The entry whose submenu is named languageMenu is the one to point at.
        for (QQuickItem* candidate : w.menuEntries(view)) {
            if (auto* sub = qvariant_cast<QObject*>(candidate->property("subMenu")))
                entry = sub->objectName() == QLatin1String("languageMenu") ? candidate : entry;
        }
        QVERIFY(entry);
        auto* languages = qvariant_cast<QObject*>(entry->property("subMenu"));
        // The entry's centre in window coordinates, used both to hover and to click.
        const QPoint centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
        // Pointing starts the entry's opening delay and a click does not stop
        // it: a person's click comes after the delay has opened the submenu,
        // and only then do the keys go to it.
        QTest::mouseMove(w.window(), centre);
        QTRY_VERIFY(languages->property("opened").toBool());
        QTest::mouseClick(w.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY(languages->property("activeFocus").toBool());
        // The key under test goes to the submenu, which now has active focus.
        QTest::keyClick(w.window(), Qt::Key(key));
        QTRY_VERIFY(!languages->property("visible").toBool());
        // The pointer still rests on the entry. After a fixed wait the submenu must still be
        // closed, so the entry's opening delay did not open it again.
        QTest::qWait(300);
        QVERIFY(!languages->property("visible").toBool());
        // The parent view menu is still open, and a second Escape closes it.
        QVERIFY(view->property("visible").toBool());
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QTRY_VERIFY(!view->property("visible").toBool());
    }

    void windowMenuListsTheLabelsInOpeningOrder()
    {
        MainWindow& w = m_window.get();
        // The labels open in the order b, a, c. The menu must keep that order rather than sort by
        // name.
        QVERIFY(start(w, {label("b.etk"), label("a.etk"), label("c.etk")}));
        const QList<QQuickItem*> documents = w.documents();
        w.editor(documents.at(1))->setSelection({0});
        // Moving an object in label "a" changes it, which the menu shows as "a *".
        QVERIFY(w.editor(documents.at(1))->nudgeSelected(1, 0));
        // Makes label "b" the active document, so its entry is the checked one.
        QVERIFY(w.call("activateDocument", QVariant::fromValue<QObject*>(documents.at(0))).toBool());

        QObject* menu = w.openMenu(QStringLiteral("windowMenu"));
        QVERIFY(menu);
        QList<QQuickItem*> entries;
        const QList<QQuickItem*> all = w.menuEntries(menu);
        // Only entries named windowEntry are labels. The window commands above them are left out.
        for (QQuickItem* entry : all) {
            if (entry->objectName() == QLatin1String("windowEntry"))
                entries << entry;
        }
        QCOMPARE(texts(entries), QStringList({"b", "a *", "c"}));
        // After the window commands, not among them.
        QCOMPARE(all.mid(all.size() - 3), entries);
        QVERIFY(entries.at(0)->property("checked").toBool());
        QVERIFY(!entries.at(2)->property("checked").toBool());
        // Clicking the entry for "c" makes it the active document.
        w.click(entries.at(2));
        QCOMPARE(w.activeDocument(), documents.at(2));
    }

    // With fifty labels the window menu stays below the menu bar and inside
    // the window, and every entry is reached: by the wheel, and by the keys
    // down to the last one, which a click then activates.
    void windowMenuReachesEveryLabel()
    {
        // Entries light up under the pointer, as on a desktop.
        QGuiApplication::styleHints()->setUseHoverEffects(true);
        const auto noHover = qScopeGuard([] { QGuiApplication::styleHints()->setUseHoverEffects(false); });
        QStringList files;
        // The numbers are zero-padded to two digits, so 7 gives "e07.etk". Each label is a plain
        // page of 60 by 30.
        for (int i = 1; i <= 50; ++i)
            files << label(QStringLiteral("e%1.etk").arg(i, 2, 10, QLatin1Char('0')), page(60, 30));
        // A window of its own: hover effects are on from its start.
        MainWindow w;
        QVERIFY(start(w, files));
        QCOMPARE(w.documents().size(), 50);
        auto* bar = qvariant_cast<QQuickItem*>(w.property("menuBar"));
        QObject* menu = w.openMenu(QStringLiteral("windowMenu"));
        QVERIFY(menu);
        // The menu's contentItem is its scrolling list: contentY and itemAt below are read from
        // it.
        auto* popup = qvariant_cast<QQuickItem*>(menu->property("contentItem"));
        QVERIFY(popup);
        const QRectF shown = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
        const double barBottom = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).bottom();
        // The 0.5 tolerance allows for rounding of fractional coordinates at the bar's bottom
        // edge.
        QVERIFY2(shown.top() >= barBottom - 0.5, qPrintable(QString::number(shown.top())));
        QVERIFY(shown.bottom() <= w.window()->height());
        QList<QQuickItem*> entries;
        for (QQuickItem* entry : w.menuEntries(menu)) {
            if (entry->objectName() == QLatin1String("windowEntry"))
                entries << entry;
        }
        QCOMPARE(entries.size(), 50);
        // Probes the list every 5 pixels, at x 10 from y 1 down its height, offset by contentY. An
        // entry is visible if any probe hits it.
        const auto visibleInMenu = [&](QQuickItem* entry) {
            // The entries the menu's list shows, by where it stands.
            const double top = popup->property("contentY").toDouble();
            for (double y = 1; y < popup->height(); y += 5) {
                QQuickItem* at = nullptr;
                QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(qreal, 10),
                                          Q_ARG(qreal, top + y));
                if (at == entry)
                    return true;
            }
            return false;
        };
        // With fifty labels the last entry starts out of view, so reaching it needs scrolling.
        QVERIFY(!visibleInMenu(entries.last()));

        // The wheel scrolls the menu.
        const double before = popup->property("contentY").toDouble();
        // An angleDelta of (0, -360) is three wheel notches of 120 downwards, which must raise
        // contentY.
        QWheelEvent wheel(shown.center(), w.window()->mapToGlobal(shown.center()), QPoint(), QPoint(0, -360),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(w.window(), &wheel);
        QTRY_VERIFY(popup->property("contentY").toDouble() > before);
        w.closeMenus();

        // With the pointer resting over the list, each Down moves one entry,
        // also where the list scrolls under the pointer.
        menu = w.openMenu(QStringLiteral("windowMenu"));
        QVERIFY(menu);
        QTest::mouseMove(w.window(), shown.center().toPoint());
        // Hovering the centre of the list makes the entry under the pointer current. The test
        // expects that to be index 10 or later.
        QTRY_VERIFY(menu->property("currentIndex").toInt() >= 10);
        int current = menu->property("currentIndex").toInt();
        const double top = popup->property("contentY").toDouble();
        QSignalSpy frames(w.window(), &QQuickWindow::frameSwapped);
        // Down is pressed until the last entry. After each press a frame is forced, so that hover
        // gets a chance to act on the entry now under the pointer, and the index must still grow
        // by exactly one.
        while (current + 1 < menu->property("count").toInt()) {
            QTest::keyClick(w.window(), Qt::Key_Down);
            // The next frame looks at the pointer again.
            frames.clear();
            w.window()->update();
            QVERIFY(frames.wait());
            QCOMPARE(menu->property("currentIndex").toInt(), ++current);
        }
        // Walking down scrolled the list under the resting pointer.
        QVERIFY(popup->property("contentY").toDouble() > top);
        w.closeMenus();

        // The keys walk down to the last label.
        menu = w.openMenu(QStringLiteral("windowMenu"));
        QVERIFY(menu);
        // At most 70 presses, more than the fifty labels plus the command entries above them. The
        // loop stops once the last entry is highlighted.
        for (int i = 0; i < 70 && !entries.last()->property("highlighted").toBool(); ++i)
            QTest::keyClick(w.window(), Qt::Key_Down);
        QVERIFY(entries.last()->property("highlighted").toBool());
        QTRY_VERIFY(visibleInMenu(entries.last()));
        w.saveForLooking(QStringLiteral("window-menu"));
        const QPointF centre = entries.last()->mapToScene(QPointF(entries.last()->width() / 2, entries.last()->height() / 2));
        // Clicking the last entry, now scrolled into view, activates the last document.
        QTest::mouseClick(w.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(w.activeDocument(), w.documents().last());
    }

    void freeRotation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("angle"); // NaN: refused
        // NaN marks a row whose input the dialog must refuse.
        const double refused = qQNaN();
        QTest::newRow("12,5") << "12,5" << 12.5;
        QTest::newRow("+7") << "+7" << 7.0;
        QTest::newRow(".5") << ".5" << 0.5;
        // -360 is accepted. Normalised below, it gives (-360 + 360) mod 360 = 0.
        QTest::newRow("-360") << "-360" << 0.0;
        QTest::newRow("blanks") << " 30 " << 30.0;
        // Refused inputs: 361 is out of range, "1e2" uses an exponent even though 100 is in range,
        // "12,5,1" has two commas, and the empty text has no number.
        QTest::newRow("361") << "361" << refused;
        QTest::newRow("1e2") << "1e2" << refused;
        QTest::newRow("12,5,1") << "12,5,1" << refused;
        QTest::newRow("empty") << "" << refused;
    }

    void freeRotation()
    {
        QFETCH(QString, typed);
        QFETCH(double, angle);
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk")}));
        LabelView* view = w.editor();
        view->setSelection({1});
        // A starting angle of 33.25 is set first. The dialog must show it as "33,25", and refused
        // rows can check that it stays.
        QVERIFY(view->rotateSelectedFree(33.25));
        QMetaObject::invokeMethod(w.action("freeRotation"), "trigger");
        QObject* dialog = w.window()->findChild<QObject*>(QStringLiteral("freeRotationDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem* field = w.item(QStringLiteral("freeRotationAngle"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("33,25"));
        // For the empty row the field is cleared and focused, so that Return goes to the dialog.
        if (typed.isEmpty()) {
            QMetaObject::invokeMethod(field, "clear");
            field->forceActiveFocus();
        } else {
            typeText(field, typed);
        }
        QTest::keyClick(w.window(), Qt::Key_Return);
        if (qIsNaN(angle)) {
            QVERIFY(dialog->property("visible").toBool());
            QCOMPARE(w.text(QStringLiteral("freeRotationMessage")),
                     QStringLiteral("Bitte einen Winkel zwischen -360 und 360 Grad eingeben."));
            QCOMPARE(view->freeRotationAngle(), 33.25);
            // Typing any character clears the refusal message.
            QTest::keyClick(w.window(), Qt::Key_1);
            QCOMPARE(dialog->property("message").toString(), QString());
            return;
        }
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Brings the angle into [0, 360) before comparing, so a stored -347.5 and a stored 12.5
        // both match the 12.5 row.
        const double turned = std::fmod(view->freeRotationAngle() + 360, 360);
        QVERIFY2(qAbs(turned - angle) < 0.01, qPrintable(QString::number(turned)));
    }

    void gridSpacingDialog()
    {
        MainWindow& w = m_window.get();
        QVERIFY(start(w, {label("sechs.etk"), label("zwei.etk")}));
        // The grid is hidden first, so that accepting the dialog turning it on is visible.
        w.call("setGridOption", QStringLiteral("showGrid"), false);
        QMetaObject::invokeMethod(w.action("otherGrid"), "trigger");
        QObject* dialog = w.window()->findChild<QObject*>(QStringLiteral("gridSpacingDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem* field = w.item(QStringLiteral("gridSpacingField"));
        QQuickItem* ok = w.item(QStringLiteral("gridSpacingOk"));
        QVERIFY(field->hasActiveFocus());
        // "0,05", "50,5" and "0" leave OK disabled, while the bounds "50" and "0,1" enable it.
        for (const char* refused : {"0,05", "50,5", "0"}) {
            typeText(field, QLatin1String(refused));
            QVERIFY2(!ok->isEnabled(), refused);
        }
        for (const char* accepted : {"50", "0,1"}) {
            typeText(field, QLatin1String(accepted));
            QVERIFY2(ok->isEnabled(), accepted);
        }
        // "7,25" with Return is stored as 7.25 in both open labels.
        typeText(field, QStringLiteral("7,25"));
        QTest::keyClick(w.window(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        for (QQuickItem* document : w.documents()) {
            QCOMPARE(w.editor(document)->gridMm(), 7.25);
            QVERIFY(w.editor(document)->showGrid());
        }

        // "Einstellungen…" chosen in its menu opens ready for the password:
        // typed blind, Tab, typed again and Return set it.
        QObject* menu = w.openMenu(QStringLiteral("toolsMenu"));
        QVERIFY(menu);
        // The settings entry is found by comparing each entry's action with the settings action,
        // not by its text.
        for (QQuickItem* entry : w.menuEntries(menu)) {
            if (entry->property("action").value<QObject*>() == w.action("settings"))
                w.click(entry);
        }
        QObject* settings = w.object(QStringLiteral("programSettingsDialog"));
        QVERIFY(settings);
        QTRY_VERIFY(settings->property("opened").toBool());
        // The dialog opens with the first password field focused.
        QTRY_VERIFY(w.item(QStringLiteral("firstPassword"))->hasActiveFocus());
        // "\t" and "\r" stand for Tab and Return. Other items are typed character by character.
        for (const char* typed : {"abcd", "\t", "abcd", "\r"}) {
            if (*typed == '\t' || *typed == '\r')
                QTest::keyClick(w.window(), *typed == '\t' ? Qt::Key_Tab : Qt::Key_Return);
            else
                for (const char* c = typed; *c; ++c)
                    QTest::keyClick(w.window(), *c);
        }
        QTRY_VERIFY(settings->property("unlocked").toBool());
        // The label editor accepts "abcd", so the typed password was stored.
        QVERIFY(w.editor()->authenticateProgramSettings(QStringLiteral("abcd")));
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QTRY_VERIFY(!settings->property("visible").toBool());
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowActionsTest)
#include "tst_mainwindow_actions.moc"

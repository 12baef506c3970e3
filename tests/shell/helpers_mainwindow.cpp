/*
 * Test helpers that drive the one Main.qml window through its QML engine and reuse it across
 * tests. MainWindow loads the window once, records the start values of some properties, its
 * language and its size, and clear() later empties it and writes those values back so the next
 * test begins from the same state. SharedWindow keeps one MainWindow, and the file-wide pointer
 * lets each newly built MainWindow destroy the window kept by a SharedWindow. invoke() calls
 * window or component functions by name with QVariant arguments, while the item, button, menu and
 * dialog helpers find and click controls through the scene, its overlay and top-level widgets.
 * writeLabel() saves label documents for tests to open.
 */
#include "helpers_mainwindow.h"
#include "helpers_quick.h"

#include "document/EtkFile.h"
#include "shell/QmlStart.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTest>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

namespace marvolect::testing {

namespace {

// The SharedWindow whose window is kept, if any.
SharedWindow* keeping = nullptr;

// The properties of Main.qml that its start reads from the settings or the
// system and a test may change; clear() sets them back.
// (The program language is set back through the window, which retranslates.)
constexpr const char* startProperties[] = {"program", "displaySettings", "highContrast"};

} // namespace

// The window kept by a SharedWindow is destroyed before this one is built.
MainWindow::MainWindow()
{
    if (keeping)
        keeping->drop();
    withoutPrinters();
    // Each QML warning is kept in seen, which start() reports when Main.qml does not load, and
    // also fails the running test at once.
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [this](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors) {
            seen.append(error.toString());
            QTest::qFail(qPrintable(QStringLiteral("QML warning: ") + error.toString()), __FILE__, __LINE__);
        }
    });
}

MainWindow::~MainWindow()
{
    // The window goes with the engine's root objects.
}

// A first call loads Main.qml with the files, waits until the window is exposed and records the
// values clear() restores. Later calls reuse the window: they empty it, set startFiles, open the
// files through the files object and wait for polish. Any failed step returns false with a reason
// in error.
bool MainWindow::start(const QStringList& files, QString& error)
{
    if (quickWindow) {
        if (!clear(error))
            return false;
        QVariantList urls;
        for (const QString& file : files)
            urls.append(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
        // Set even to an empty list, so start files given to an earlier test do not remain.
        quickWindow->setProperty("startFiles", urls);
        // The files object's openEtiketten gets the whole list of URLs as one argument.
        if (!urls.isEmpty())
            invoke(qvariant_cast<QObject*>(quickWindow->property("files")), "openEtiketten", {QVariant(urls)});
        // Laid out as a window is by the time it shows.
        if (!QQuickTest::qWaitForPolish(quickWindow)) {
            error = QStringLiteral("the window was not polished");
            return false;
        }
        return true;
    }
    if (!loadMainWindow(engine, files)) {
        error = QStringLiteral("Main.qml did not load: ") + seen.join(u'\n');
        return false;
    }
    // The first root object must be the window; the cast yields null otherwise.
    quickWindow = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!quickWindow) {
        error = QStringLiteral("the root is no window");
        return false;
    }
    if (!QTest::qWaitForWindowExposed(quickWindow)) {
        error = QStringLiteral("the window was not exposed");
        return false;
    }
    // These recorded values are what clear() writes back; language is stored apart because clear()
    // restores it through setLanguage rather than as a plain property.
    for (const char* name : startProperties)
        startState.insert(QLatin1String(name), quickWindow->property(name));
    startState.insert(QStringLiteral("language"), quickWindow->property("language"));
    startSize = quickWindow->size();
    return true;
}

// Empties the window for reuse: file dialog and popups closed, pending work dropped, documents
// removed, then language, start properties, hint and error texts, size and activation restored. A
// false result makes SharedWindow::get build a new window instead.
bool MainWindow::clear(QString& error)
{
    if (!quickWindow || !quickWindow->isVisible()) {
        error = QStringLiteral("the window is gone");
        return false;
    }
    // A window that is printing or has approved its close is not emptied here.
    if (!quickWindow->property("printTasks").toList().isEmpty() || quickWindow->property("closingApproved").toBool()) {
        error = QStringLiteral("the window prints or closes");
        return false;
    }
    if (QFileDialog* dialog = shownFileDialog())
        dialog->reject();
    // Scans all children on each call, so the wait below can see the popups actually closed.
    const auto openPopups = [this] {
        QList<QObject*> open;
        for (QObject* object : quickWindow->findChildren<QObject*>()) {
            if (object->inherits("QQuickPopup") && object->property("visible").toBool())
                open.append(object);
        }
        return open;
    };
    for (QObject* popup : openPopups())
        QMetaObject::invokeMethod(popup, "close");
    QObject* files = qvariant_cast<QObject*>(quickWindow->property("files"));
    invoke(files, "resetPendingOperation");
    invoke(files, "dropPendingDocument");
    for (QQuickItem* document : documents())
        call("removeDocument", QVariant::fromValue<QObject*>(document));
    // Closing and removal can finish asynchronously; qWaitFor keeps processing events until both
    // lists are empty or its default timeout passes.
    if (!QTest::qWaitFor([&] { return openPopups().isEmpty() && documents().isEmpty(); })) {
        error = QStringLiteral("the window could not be emptied");
        return false;
    }
    // The label windows' items go with the next deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QVariant language = startState.value(QStringLiteral("language"));
    // setLanguage is called only on a change, since it makes the window retranslate.
    if (quickWindow->property("language") != language)
        call("setLanguage", language);
    for (const char* name : startProperties)
        quickWindow->setProperty(name, startState.value(QLatin1String(name)));
    // What a window without labels shows and knows of none.
    quickWindow->setProperty("operationError", QString());
    quickWindow->setProperty("hoverHint", QString());
    quickWindow->setProperty("startupFilePresent", false);
    quickWindow->setProperty("startupFileMissing", false);
    if (quickWindow->size() != startSize)
        quickWindow->resize(startSize);
    // A closed file dialog leaves no window active, as a new window is.
    if (!quickWindow->isActive()) {
        quickWindow->requestActivate();
        if (!QTest::qWaitForWindowActive(quickWindow)) {
            error = QStringLiteral("the emptied window could not be activated");
            return false;
        }
    }
    // Waiting for polish makes the emptied window laid out before the next test looks at it.
    if (!QQuickTest::qWaitForPolish(quickWindow)) {
        error = QStringLiteral("the emptied window was not polished");
        return false;
    }
    return true;
}

// Reuses the kept window when it can be emptied; otherwise destroys it and builds a fresh one. The
// new MainWindow is built before being stored in kept, so the drop in its constructor cannot reset
// it.
MainWindow& SharedWindow::get()
{
    QString error;
    if (kept && !kept->clear(error))
        drop();
    if (!kept) {
        kept = std::make_unique<MainWindow>();
        keeping = this;
    }
    return *kept;
}

// Destroys the kept window and clears the file-wide pointer only when it refers to this
// SharedWindow.
void SharedWindow::drop()
{
    kept.reset();
    if (keeping == this)
        keeping = nullptr;
}

SharedWindow::~SharedWindow()
{
    drop();
}

// Same as the other start(), with the reason written as a warning instead of returned.
bool MainWindow::start(const QStringList& files)
{
    QString error;
    if (start(files, error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

// Does nothing unless the MARVOLECT_WINDOW_SHOTS environment variable names a folder; then the
// window's grab is saved there as name.png.
void MainWindow::saveForLooking(const QString& name) const
{
    const QString folder = qEnvironmentVariable("MARVOLECT_WINDOW_SHOTS");
    if (!folder.isEmpty() && quickWindow)
        quickWindow->grabWindow().save(folder + u'/' + name + QStringLiteral(".png"));
}

// The three arguments always go to invoke(); it passes on only as many as the chosen function
// declares.
QVariant MainWindow::call(const char* function, const QVariant& a, const QVariant& b, const QVariant& c) const
{
    return invoke(quickWindow, function, {a, b, c});
}

// Methods are searched from the highest index down and the first with that name decides, whatever
// its parameter count. Arguments the caller left out arrive as invalid QVariants through
// QList::value; for example a two-parameter function called with {urls} gets urls and an invalid
// second argument. A failed call or a missing function gives a warning and an invalid result.
QVariant invoke(QObject* target, const char* function, const QVariantList& arguments)
{
    QVariant result;
    const QMetaObject* meta = target->metaObject();
    // From the most derived type down: QML components extend their base's functions.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != function)
            continue;
        const QVariant a = arguments.value(0), b = arguments.value(1), c = arguments.value(2), d = arguments.value(3);
        bool ok = false;
        // QMetaMethod::invoke needs as many arguments as the method declares, so the count chooses
        // the form, at most four.
        switch (method.parameterCount()) {
        case 0: ok = method.invoke(target, Q_RETURN_ARG(QVariant, result)); break;
        case 1: ok = method.invoke(target, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a)); break;
        case 2:
            ok = method.invoke(target, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a), Q_ARG(QVariant, b));
            break;
        case 3:
            ok = method.invoke(target, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a), Q_ARG(QVariant, b),
                               Q_ARG(QVariant, c));
            break;
        default:
            ok = method.invoke(target, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a), Q_ARG(QVariant, b),
                               Q_ARG(QVariant, c), Q_ARG(QVariant, d));
        }
        if (!ok)
            qWarning("calling %s failed", function);
        return result;
    }
    qWarning("%s has no function %s", meta->className(), function);
    return result;
}

QList<QQuickItem*> MainWindow::documents() const
{
    QList<QQuickItem*> result;
    for (const QVariant& document : quickWindow->property("documents").toList())
        result.append(qvariant_cast<QQuickItem*>(document));
    return result;
}

QQuickItem* MainWindow::activeDocument() const
{
    return qvariant_cast<QQuickItem*>(quickWindow->property("activeDocument"));
}

// A null document means the active one; null is returned when there is none.
LabelView* MainWindow::editor(QQuickItem* document) const
{
    QQuickItem* shown = document ? document : activeDocument();
    return shown ? qvariant_cast<LabelView*>(shown->property("editor")) : nullptr;
}

// The starting item itself may match. Only when no item was given is the content item's parent
// searched too, after the content item.
QQuickItem* MainWindow::item(const QString& objectName, QQuickItem* under) const
{
    QQuickItem* start = under ? under : quickWindow->contentItem();
    if (start->objectName() == objectName)
        return start;
    if (QQuickItem* found = findItem(start, objectName))
        return found;
    // Popups live in the window's overlay.
    QQuickItem* outer = under ? nullptr : quickWindow->contentItem()->parentItem();
    return outer ? findItem(outer, objectName) : nullptr;
}

QObject* MainWindow::object(const QString& objectName) const
{
    return quickWindow->findChild<QObject*>(objectName);
}

bool MainWindow::dialogVisible(const QString& objectName) const
{
    const QObject* dialog = object(objectName);
    return dialog && dialog->property("visible").toBool();
}

// Widget-based file dialogs are top-level widgets, not QML items, so they are found here among
// QApplication's windows.
QFileDialog* shownFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

struct SaveDialogAnswer::Poll
{
    QTimer timer;
};

// Polls every 20 ms from construction until a file dialog shows, then stops, so only the first
// dialog is answered. It records that one was seen, its title and the proposed path, and either
// rejects it or sets the given name and accepts. The timer lives in poll, so it goes with this
// object.
SaveDialogAnswer::SaveDialogAnswer(const QString& name, bool cancel)
    : poll(std::make_unique<Poll>())
{
    poll->timer.setInterval(20);
    QObject::connect(&poll->timer, &QTimer::timeout, &poll->timer, [this, name, cancel] {
        QFileDialog* dialog = shownFileDialog();
        if (!dialog)
            return;
        poll->timer.stop();
        seen = true;
        title = dialog->windowTitle();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        proposed = QDir(dialog->directory()).filePath(field ? field->text() : QString());
        if (cancel) {
            dialog->reject();
            return;
        }
        // An empty name keeps the name the dialog proposed.
        if (field && !name.isEmpty())
            field->setText(name);
        // As its save button does, without the question about replacing a file.
        static_cast<QDialog*>(dialog)->accept();
    });
    poll->timer.start();
}

SaveDialogAnswer::~SaveDialogAnswer() = default;

// Visible Quick windows are searched in top-level order, each from the content item's parent when
// there is one, so overlay items are found too.
QQuickItem* itemAnywhere(const QString& objectName)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible())
            continue;
        if (QQuickItem* found = findItem(quick->contentItem()->parentItem() ? quick->contentItem()->parentItem()
                                                                           : quick->contentItem(),
                                         objectName))
            return found;
    }
    return nullptr;
}

namespace {

// Depth first; a candidate must be visible, enabled, a button and carry exactly this text.
QQuickItem* findButton(QQuickItem* under, const QString& text)
{
    for (QQuickItem* child : under->childItems()) {
        if (child->isVisible() && child->isEnabled() && child->inherits("QQuickAbstractButton")
            && child->property("text").toString() == text)
            return child;
        if (QQuickItem* found = findButton(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem* buttonAnywhere(const QString& text)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible())
            continue;
        QQuickItem* root = quick->contentItem()->parentItem() ? quick->contentItem()->parentItem() : quick->contentItem();
        if (QQuickItem* found = findButton(root, text))
            return found;
    }
    return nullptr;
}

// An empty string when no item has that name.
QString MainWindow::text(const QString& objectName) const
{
    QQuickItem* found = item(objectName);
    return found ? found->property("text").toString() : QString();
}

// The text shows only while the message dialog is visible; otherwise the result is empty.
QString MainWindow::message() const
{
    QObject* dialog = quickWindow->findChild<QObject*>(QStringLiteral("messageDialog"));
    if (!dialog || !dialog->property("visible").toBool())
        return {};
    return text(QStringLiteral("messageText"));
}

void MainWindow::closeMessage()
{
    if (QObject* dialog = quickWindow->findChild<QObject*>(QStringLiteral("messageDialog")))
        QMetaObject::invokeMethod(dialog, "close");
}

void MainWindow::click(QQuickItem* target, Qt::MouseButton button)
{
    clickItem(target, button);
}

// The click goes to the scene position of the item's centre in the item's own window. A failed
// polish wait only warns; the click is still sent.
void clickItem(QQuickItem* target, Qt::MouseButton button)
{
    // Layouts place their items when the window polishes (a dialog just
    // opened too); a click before that would land where the item was.
    if (!QQuickTest::qWaitForPolish(target->window()))
        qWarning("the window was not polished");
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(target->window(), button, Qt::NoModifier, centre.toPoint());
}

// Looks for a property of this name first on the window's actions object, then on objectActions;
// none fails the test and returns null.
QObject* MainWindow::action(const char* name) const
{
    for (const char* holder : {"actions", "objectActions"}) {
        if (auto* actions = qvariant_cast<QObject*>(quickWindow->property(holder))) {
            if (auto* found = qvariant_cast<QObject*>(actions->property(name)))
                return found;
        }
    }
    QTest::qFail(qPrintable(QStringLiteral("no action ") + QLatin1String(name)), __FILE__, __LINE__);
    return nullptr;
}

// Bar entries are fetched through itemAt and matched by their menu's objectName. Null means no
// such menu, or it did not report opened within qWaitFor's timeout.
QObject* MainWindow::openMenu(const QString& menuName)
{
    auto* bar = qvariant_cast<QQuickItem*>(quickWindow->property("menuBar"));
    const int count = bar ? bar->property("count").toInt() : 0;
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        auto* menu = entry ? qvariant_cast<QObject*>(entry->property("menu")) : nullptr;
        if (!menu || menu->objectName() != menuName)
            continue;
        click(entry);
        return QTest::qWaitFor([&] { return menu->property("opened").toBool(); }) ? menu : nullptr;
    }
    return nullptr;
}

// Only QQuickMenuItem entries are kept, so separators and other items are skipped.
QList<QQuickItem*> MainWindow::menuEntries(QObject* menu) const
{
    QList<QQuickItem*> result;
    const int count = menu ? menu->property("count").toInt() : 0;
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (entry && entry->inherits("QQuickMenuItem"))
            result.append(entry);
    }
    return result;
}

// Like openMenu, but the entry's subMenu is matched by objectName.
QObject* MainWindow::openSubmenu(QObject* menu, const QString& submenuName)
{
    for (QQuickItem* entry : menuEntries(menu)) {
        auto* sub = qvariant_cast<QObject*>(entry->property("subMenu"));
        if (!sub || sub->objectName() != submenuName)
            continue;
        click(entry);
        return QTest::qWaitFor([&] { return sub->property("opened").toBool(); }) ? sub : nullptr;
    }
    return nullptr;
}

// Sends four Escape key clicks to the window, whatever is open.
void MainWindow::closeMenus()
{
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(quickWindow, Qt::Key_Escape);
}

// Builds a page of the given size with one text object per rectangle, each showing "Text" in the
// test font, and saves it.
QString writeLabel(const QString& path, double width, double height, const QList<QRectF>& objects)
{
    EtkDocument document = page(width, height);
    for (const QRectF& rect : objects) {
        EtkObject text = box(ObjectKind::Text, rect.x(), rect.y(), rect.width(), rect.height());
        text.text = QStringLiteral("Text");
        text.fontFamily = testFontFamily();
        document.objects.append(text);
    }
    return writeLabel(path, document);
}

// The path is returned even when saving failed; the failure only shows as a warning.
QString writeLabel(const QString& path, const EtkDocument& document)
{
    QString error;
    if (!saveEtk(path, document, error))
        qWarning("saveEtk: %s", qPrintable(error));
    return path;
}

} // namespace marvolect::testing

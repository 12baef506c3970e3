// The one test on a real X server: the main window on the xcb platform
// under Xvfb (CTest starts it through xvfb-run), driven with real X input
// from xdotool at the screen positions of its items. Offscreen tests send
// events straight to the window; this one also proves that the keys reach
// it the way a user's do. A second case starts the program itself and quits
// it from the keyboard, without and with a session bus of the test's own.

#include "document/EtkFile.h"
#include "editor/LabelView.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

#include <optional>

using namespace marvolect;

namespace {

// One xdotool call; its output, or a failed check.
bool xdotool(const QStringList& arguments, QString* output = nullptr, int timeoutMs = 20000)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // Events are delivered while it runs.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished();
        qWarning("xdotool %s: no answer", qPrintable(arguments.join(u' ')));
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("xdotool %s: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return true;
}

// A new top-level gets no keyboard focus without a window manager.
bool focusWindow(QWindow* window)
{
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())})
        && QTest::qWaitForWindowActive(window);
}

// Moves the pointer and waits until the server has it there; "--sync" on a
// pointer already in place waits for a move that never comes (seconds).
bool pointAt(QPoint global)
{
    QString location;
    if (!xdotool({QStringLiteral("getmouselocation"), QStringLiteral("--shell")}, &location))
        return false;
    const QString here = QStringLiteral("X=%1\nY=%2\n").arg(global.x()).arg(global.y());
    if (location.startsWith(here))
        return true;
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                    QString::number(global.y())});
}

bool clickAt(QPoint global)
{
    return pointAt(global) && xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool clickItem(QQuickItem* item)
{
    return item && QQuickTest::qWaitForPolish(item->window())
        && clickAt(item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// A click on a submenu entry opens the submenu at once and leaves the
// entry's hover timer running, which opens it again after a key closed it:
// the entry is pointed at until the timer has opened the submenu, then clicked
// so the submenu has the keys.
bool hoverItem(QQuickItem* item)
{
    if (!item || !QQuickTest::qWaitForPolish(item->window()))
        return false;
    return pointAt(item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

bool clickWidget(QWidget* widget)
{
    return widget && clickAt(widget->mapToGlobal(widget->rect().center()));
}

bool keys(const QStringList& names)
{
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + names);
}

QList<double> objectLefts(const EtkDocument& document)
{
    QList<double> result;
    for (const EtkObject& object : document.objects)
        result << object.x;
    return result;
}

QList<double> objectTops(const EtkDocument& document)
{
    QList<double> result;
    for (const EtkObject& object : document.objects)
        result << object.y;
    return result;
}

// A poppler tool's output, or a failed check.
bool poppler(const QString& tool, const QStringList& arguments, QString& output)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(tool), process.readAllStandardError().constData());
        return false;
    }
    output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

// Types `name` into the save dialog's name field and clicks its save
// button; the error, or an empty text. The dialog is a window of its own.
QString saveThroughDialog(QFileDialog* dialog, const QString& name)
{
    QWindow* window = dialog->windowHandle();
    if (!window || !QTest::qWaitForWindowExposed(window) || !focusWindow(window))
        return QStringLiteral("the save dialog got no keyboard focus");
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field || !clickWidget(field) || !keys({QStringLiteral("ctrl+a")})
        || !xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), name}))
        return QStringLiteral("the file name could not be typed");
    if (!QTest::qWaitFor([&] { return field->text() == name; }, 5000))
        return QStringLiteral("the name field shows \"%1\"").arg(field->text());
    QPushButton* save = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() == QLatin1String("Speichern"))
            save = button;
    }
    if (!save || !save->isEnabled() || !clickWidget(save))
        return QStringLiteral("no save button to click");
    return {};
}

// The screen as a user sees it once the window has drawn its last change.
QImage screenOf(QQuickWindow* window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!swapped.wait())
        return {};
    return window->screen()->grabWindow(0).toImage();
}

// The darkest pixel of a menu entry's text on the screen, right of its
// symbol (which keeps its own colours).
int darkestGrey(const QImage& screen, QQuickItem* item)
{
    // Inside the entry's edges: the first entry's top edge lies on the menu's frame.
    const QRect area = QRectF(item->mapToGlobal(QPointF(item->width() / 4, item->height() / 5)),
                              QSizeF(item->width() / 5, item->height() * 3 / 5))
                           .toAlignedRect()
                           .intersected(screen.rect());
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, qGray(screen.pixel(x, y)));
    }
    return darkest;
}

// The entry of an open menu showing the action of that objectName.
QQuickItem* entryFor(const testing::MainWindow& w, QObject* menu, const QString& actionName)
{
    for (QQuickItem* entry : w.menuEntries(menu)) {
        auto* action = qvariant_cast<QObject*>(entry->property("action"));
        if (action && action->objectName() == actionName)
            return entry;
    }
    return nullptr;
}

// Why an open menu does not fit the window (it would need scrolling or
// stands out of it); empty when it fits.
QString menuMisfit(QObject* menu, const QSize& window)
{
    auto* list = qvariant_cast<QQuickItem*>(menu->property("contentItem"));
    if (!list)
        return QStringLiteral("%1 has no entries").arg(menu->objectName());
    const QRectF shown(list->mapToScene(QPointF(0, 0)), list->size());
    const double needed = list->property("contentHeight").toDouble();
    if (needed > list->height() + 0.5 || shown.bottom() > window.height() + 0.5 || shown.right() > window.width() + 0.5
        || shown.top() < 0)
        return QStringLiteral("%1 at %2,%3 %4 x %5 needs %6 px").arg(menu->objectName()).arg(shown.x()).arg(shown.y())
            .arg(shown.width()).arg(shown.height()).arg(needed);
    return {};
}

// A new top-level file dialog handled from a timer in its own event loop:
// `name` typed and saved; the error, or empty.
struct SaveDialogDriver
{
    QString error = QStringLiteral("no save dialog appeared");
    bool seen = false;
    QTimer poll;

    explicit SaveDialogDriver(const QString& name)
    {
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &poll, [this, name] {
            QFileDialog* dialog = testing::shownFileDialog();
            if (!dialog || seen)
                return;
            seen = true;
            poll.stop();
            error = saveThroughDialog(dialog, name);
            if (!error.isEmpty())
                dialog->reject();
        });
        poll.start();
    }
};

// The screen centre of the first object that a click there hits.
std::optional<QPoint> objectCentre(LabelView* view)
{
    const QTransform toItem = view->pageTransform();
    const QList<EtkObject>& objects = view->document().objects;
    for (int i = 0; i < objects.size(); ++i) {
        const EtkObject& o = objects.at(i);
        const QPointF centre = toItem.map(QPointF(o.x + o.width / 2, o.y + o.height / 2));
        if (view->objectAt(centre) == i)
            return view->mapToGlobal(centre).toPoint();
    }
    return std::nullopt;
}

} // namespace

class WindowXvfbTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString sampleCopy(const QString& name)
    {
        const QString path = m_folder.filePath(name);
        QFile::remove(path);
        return QFile::copy(QStringLiteral(MARVOLECT_SOURCE_DIR "/examples/sample.etk"), path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool is missing");
        setProgramLanguage(QStringLiteral("de"));
    }

    // Click, select all, move, save, print to PDF: the way a user goes,
    // every step through X input.
    void moveSaveAndPrintToPdf()
    {
        const QString path = sampleCopy(QStringLiteral("sample.etk"));
        QVERIFY(!path.isEmpty());
        EtkDocument original;
        QString error;
        QVERIFY2(loadEtk(path, original, error), qPrintable(error));
        QVERIFY(original.objects.size() > 1);

        testing::MainWindow w;
        QVERIFY2(w.start({path}, error), qPrintable(error));
        QVERIFY(focusWindow(w.window()));
        LabelView* view = w.editor();
        QVERIFY(view);
        QVERIFY(QQuickTest::qWaitForPolish(w.window()));

        // A click selects the object under it and gives the canvas the keys.
        const std::optional<QPoint> centre = objectCentre(view);
        QVERIFY(centre);
        QVERIFY(clickAt(*centre));
        QTRY_VERIFY(view->selectedCount() > 0);

        // The open dialog keeps the label's keys, typed in it or in the
        // window given the focus meanwhile; closed, each key acts once.
        QVERIFY(keys({QStringLiteral("ctrl+o")}));
        QFileDialog* chooser = nullptr;
        QTRY_VERIFY((chooser = testing::shownFileDialog()) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(chooser->windowHandle()));
        const QStringList editing = {QStringLiteral("ctrl+shift+d"), QStringLiteral("ctrl+shift+a"),
                                     QStringLiteral("Tab"), QStringLiteral("Delete"), QStringLiteral("ctrl+x"),
                                     QStringLiteral("ctrl+v"), QStringLiteral("ctrl+c"), QStringLiteral("ctrl+z")};
        for (QWindow* window : {chooser->windowHandle(), static_cast<QWindow*>(w.window())}) {
            QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())}));
            QVERIFY(keys(editing));
        }
        QVERIFY(focusWindow(chooser->windowHandle()));
        QVERIFY(keys({QStringLiteral("Escape")}));
        QTRY_VERIFY(!testing::shownFileDialog());
        QCOMPARE(view->document().objects.size(), original.objects.size());
        QCOMPARE(view->undoCount(), 0);
        QVERIFY(focusWindow(w.window()));
        QVERIFY(keys({QStringLiteral("Delete")}));
        QTRY_COMPARE(view->undoCount(), 1);
        QCOMPARE(view->document().objects.size(), original.objects.size() - 1);
        QVERIFY(keys({QStringLiteral("ctrl+z")}));
        QTRY_COMPARE(view->document().objects.size(), original.objects.size());
        QCOMPARE(view->redoCount(), 1);

        QVERIFY(keys({QStringLiteral("ctrl+shift+a")}));
        QTRY_COMPARE(qsizetype(view->selectedCount()), original.objects.size());
        QVERIFY(keys(QStringList(10, QStringLiteral("Right"))));
        QTRY_COMPARE(qRound(view->document().objects.constFirst().x * 100),
                     qRound((original.objects.constFirst().x + 1.0) * 100));

        QVERIFY(keys({QStringLiteral("ctrl+s")}));
        QTRY_VERIFY(!w.activeDocument()->property("dirty").toBool());
        EtkDocument saved;
        QVERIFY2(loadEtk(path, saved, error), qPrintable(error));
        QCOMPARE(saved.objects.size(), original.objects.size());
        const QList<double> lefts = objectLefts(original);
        const QList<double> savedLefts = objectLefts(saved);
        for (qsizetype i = 0; i < lefts.size(); ++i)
            QVERIFY2(qAbs(savedLefts.at(i) - lefts.at(i) - 1.0) < 1e-6,
                     qPrintable(QStringLiteral("object %1 at %2 mm, was %3 mm").arg(i).arg(savedLefts.at(i))
                                    .arg(lefts.at(i))));
        QCOMPARE(objectTops(saved), objectTops(original));

        // What a user sees, beside the test: the saved label, all of it selected.
        const QImage shot = screenOf(w.window()).copy(w.window()->frameGeometry());
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/main-window.png")));

        // Ctrl+D prints even with objects selected; it never deletes them.
        QVERIFY(keys({QStringLiteral("ctrl+d")}));
        QTRY_VERIFY(w.dialogVisible(QStringLiteral("printJobDialog"))
                    || view->document().objects.size() != original.objects.size());
        QCOMPARE(view->document().objects.size(), original.objects.size());
        QVERIFY(w.dialogVisible(QStringLiteral("printJobDialog")));
        // Clicks land where the button is once the dialog has grown to its size.
        QTRY_VERIFY(w.object(QStringLiteral("printJobDialog"))->property("opened").toBool());

        // The save dialog runs its own event loop under the click that opens
        // it: it is driven from a timer that fires in that loop.
        const QString pdf = m_folder.filePath(QStringLiteral("Druck-xvfb.pdf"));
        SaveDialogDriver driver(QStringLiteral("Druck-xvfb"));
        QVERIFY(clickItem(w.item(QStringLiteral("printPdf"))));
        QTRY_VERIFY(driver.seen);
        QVERIFY2(driver.error.isEmpty(), qPrintable(driver.error));
        QTRY_VERIFY(!w.dialogVisible(QStringLiteral("printJobDialog")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0 && !w.property("hasActivePrintTasks").toBool(), 20000);
        QString text;
        QVERIFY(poppler(QStringLiteral("pdfinfo"), {pdf}, text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("^Pages:\\s+1$"),
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(text));
        QVERIFY(poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, text));
        QVERIFY2(text.contains(QStringLiteral("Marvolect Vyx Versand")), qPrintable(text));
    }

    // What a first-time user stumbled on: a disabled menu entry looks
    // disabled, every menu fits the window, a new label saved under a bare
    // name gets its extension, and a small object at the fitted zoom moves
    // when dragged instead of shrinking at a handle.
    void firstSteps()
    {
        EtkDocument sheet = testing::page(210, 297);
        EtkObject small = testing::rectangle(40, 60, 14, 4, Qt::darkBlue);
        sheet.objects.append(small);
        const QString path = testing::writeLabel(m_folder.filePath(QStringLiteral("bogen.etk")), sheet);
        testing::MainWindow w;
        QString error;
        QVERIFY2(w.start({path}, error), qPrintable(error));
        QCOMPARE(w.window()->size(), QSize(1320, 820));
        QVERIFY(focusWindow(w.window()));
        LabelView* view = w.editor();
        QVERIFY(QQuickTest::qWaitForPolish(w.window()));
        QCOMPARE(w.text(QStringLiteral("zoomText")), QStringLiteral("Einpassen"));

        // Nothing to undo yet: the entry is greyed, "select all" is not.
        auto* bar = qvariant_cast<QQuickItem*>(w.window()->property("menuBar"));
        QVERIFY(bar);
        QList<QPair<QQuickItem*, QObject*>> menus;
        for (int i = 0; i < bar->property("count").toInt(); ++i) {
            QQuickItem* title = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, title), Q_ARG(int, i));
            menus.append({title, qvariant_cast<QObject*>(title->property("menu"))});
        }
        QStringList misfits;
        for (const auto& [title, menu] : menus) {
            QVERIFY(clickItem(title));
            QTRY_VERIFY(menu->property("opened").toBool());
            QVERIFY(QQuickTest::qWaitForPolish(w.window()));
            if (const QString misfit = menuMisfit(menu, w.window()->size()); !misfit.isEmpty())
                misfits << misfit;
            for (QQuickItem* entry : w.menuEntries(menu)) {
                auto* sub = qvariant_cast<QObject*>(entry->property("subMenu"));
                if (!sub || !entry->isEnabled())
                    continue;
                QVERIFY(hoverItem(entry));
                QTRY_VERIFY(sub->property("opened").toBool());
                QVERIFY(clickItem(entry));
                QTRY_VERIFY(sub->property("activeFocus").toBool());
                QVERIFY(QQuickTest::qWaitForPolish(w.window()));
                if (const QString misfit = menuMisfit(sub, w.window()->size()); !misfit.isEmpty())
                    misfits << misfit;
                // Left closes a submenu and stays in its menu.
                QVERIFY(keys({QStringLiteral("Left")}));
                QTRY_VERIFY2(!sub->property("visible").toBool(), qPrintable(sub->property("title").toString()));
            }
            if (menu->objectName() == QLatin1String("editMenu")) {
                QQuickItem* undo = entryFor(w, menu, QStringLiteral("undoAction"));
                QQuickItem* all = entryFor(w, menu, QStringLiteral("selectAllAction"));
                QVERIFY(undo && all);
                QVERIFY(!undo->isEnabled() && all->isEnabled());
                const QImage screen = screenOf(w.window());
                screen.save(QCoreApplication::applicationDirPath() + QStringLiteral("/menu-disabled.png"));
                const int disabled = darkestGrey(screen, undo), enabled = darkestGrey(screen, all);
                QVERIFY2(disabled - enabled > 40,
                         qPrintable(QStringLiteral("disabled text grey %1, enabled %2").arg(disabled).arg(enabled)));
            }
            // A click on its title closes the menu whatever entry or
            // submenu had the keys.
            QVERIFY(clickItem(title));
            QTRY_VERIFY(!menu->property("visible").toBool());
        }
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));

        // 14 x 4 mm on an A4 sheet at the fitted zoom is a few pixels high:
        // pressed in its middle, it moves.
        const QTransform toItem = view->pageTransform();
        const QPoint from = view->mapToGlobal(toItem.map(QPointF(47, 62))).toPoint();
        const QPoint to = from + QPoint(60, 40);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
                         QString::number(from.y()), QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_COMPARE(view->selectedIndex(), 0);
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (int step = 1; step <= 6; ++step) {
            const QPoint at = from + (to - from) * step / 6;
            QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                             QString::number(at.y())}));
        }
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTRY_COMPARE(view->undoCount(), 1);
        const EtkObject& moved = view->document().objects.constFirst();
        QCOMPARE(moved.width, 14.0);
        QCOMPARE(moved.height, 4.0);
        QVERIFY2(moved.x > 45 && moved.y > 63, qPrintable(QStringLiteral("%1, %2").arg(moved.x).arg(moved.y)));

        // A new label saved with Ctrl+S under a bare name, proposed in the
        // last label folder.
        view->rememberFolder(QStringLiteral("labels"), QUrl::fromLocalFile(path));
        QVERIFY(keys({QStringLiteral("ctrl+n")}));
        QTRY_VERIFY(w.dialogVisible(QStringLiteral("pageSetupDialog")));
        QTRY_VERIFY(w.object(QStringLiteral("pageSetupDialog"))->property("opened").toBool());
        QVERIFY(clickItem(w.item(QStringLiteral("pageSetupOk"))));
        QTRY_VERIFY(!w.dialogVisible(QStringLiteral("pageSetupDialog")));
        QCOMPARE(w.documents().size(), 2);
        QVERIFY(focusWindow(w.window()));
        SaveDialogDriver driver(QStringLiteral("etiketten"));
        QVERIFY(keys({QStringLiteral("ctrl+s")}));
        QTRY_VERIFY(driver.seen);
        QVERIFY2(driver.error.isEmpty(), qPrintable(driver.error));
        QTRY_VERIFY(QFileInfo::exists(m_folder.filePath(QStringLiteral("etiketten.etk"))));
        QTRY_COMPARE(w.activeDocument()->property("title").toString(), QStringLiteral("etiketten"));
        QVERIFY(!w.activeDocument()->property("dirty").toBool());
    }

    // The real program: starts with a label, quits on Ctrl+Q with exit code
    // 0 (the leak check passed) and leaves its window geometry in its own
    // settings. Once without a session bus (where the machine has a D-Bus
    // machine id, libdbus then looks for one through the X server) and once
    // with one, as on a desktop: Qt then talks to it for the desktop portal
    // and the accessibility bus.
    void programQuitsOnCtrlQ_data()
    {
        QTest::addColumn<bool>("sessionBus");
        QTest::newRow("no session bus") << false;
        QTest::newRow("private session bus") << true;
    }

    void programQuitsOnCtrlQ()
    {
        QFETCH(bool, sessionBus);
        const QString path = sampleCopy(QStringLiteral("xvfb-smoke.etk"));
        QVERIFY(!path.isEmpty());
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* sub : {"config", "data", "cache"}) {
            QVERIFY(QDir(home.path()).mkpath(QString::fromLatin1(sub)));
            env.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(sub).toUpper()),
                       home.filePath(QString::fromLatin1(sub)));
        }
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess bus;
        const auto stopBus = qScopeGuard([&] {
            if (bus.state() != QProcess::NotRunning) {
                bus.terminate();
                if (!bus.waitForFinished(10000)) {
                    bus.kill();
                    bus.waitForFinished();
                }
            }
        });
        if (sessionBus) {
            bus.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
            QVERIFY2(bus.waitForStarted(), qPrintable(bus.errorString()));
            QVERIFY2(QTest::qWaitFor([&] { return bus.canReadLine() || bus.state() == QProcess::NotRunning; }, 20000),
                     "dbus-daemon gave no address");
            const QString address = QString::fromLocal8Bit(bus.readLine()).trimmed();
            QVERIFY2(!address.isEmpty(), bus.readAllStandardError().constData());
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MARVOLECT_EXECUTABLE), {path});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        const auto stop = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        });

        QString windows;
        QVERIFY(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--all"), QStringLiteral("--pid"), QString::number(program.processId()),
                         QStringLiteral("--name"), QStringLiteral("xvfb-smoke")},
                        &windows, 60000));
        const QString window = windows.section(u'\n', 0, 0);
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
        QVERIFY(keys({QStringLiteral("ctrl+q")}));
        QVERIFY(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 program.readAllStandardError().constData());

        const QString file = home.filePath(QStringLiteral("config/MarvolectVyx/MarvolectVyx-Qt.conf"));
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        const QSettings stored(file, QSettings::IniFormat);
        QVERIFY(stored.contains(QStringLiteral("window/main")));
        QVERIFY(stored.value(QStringLiteral("window/main")).toMap().value(QStringLiteral("width")).toInt() > 0);
    }
};

MARVOLECT_TEST_MAIN(WindowXvfbTest)
#include "tst_window_xvfb.moc"

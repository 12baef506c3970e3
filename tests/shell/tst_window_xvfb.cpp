// The one test on a real X server: the main window on the xcb platform
// under Xvfb (CTest starts it through xvfb-run), driven with real X input
// from xdotool at the screen positions of its items. Offscreen tests send
// events straight to the window; this one also proves that the keys reach
// it the way a user's do.

#include "document/EtkFile.h"
#include "editor/LabelView.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtQuickTest/quicktest.h>

#include <optional>

using namespace marvolect;

namespace {

// One xdotool call; its output, or a failed check.
bool xdotool(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // Events are delivered while it runs.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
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

bool clickAt(QPoint global)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                    QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

[[maybe_unused]] bool clickItem(QQuickItem* item)
{
    return item && clickAt(item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint());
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

    void clickAndArrowKeysMoveAnObject()
    {
        const QString path = sampleCopy(QStringLiteral("sample.etk"));
        QVERIFY(!path.isEmpty());
        testing::MainWindow w;
        QString error;
        QVERIFY2(w.start({path}, error), qPrintable(error));
        QVERIFY(focusWindow(w.window()));
        LabelView* view = w.editor();
        QVERIFY(view);
        QVERIFY(QQuickTest::qWaitForPolish(w.window()));

        const std::optional<QPoint> centre = objectCentre(view);
        QVERIFY(centre);
        QVERIFY(clickAt(*centre));
        QTRY_COMPARE(view->selectedCount() > 0, true);
        const QList<int> selected = view->selectedIndices();
        const QList<double> before = objectLefts(view->document());
        QVERIFY(keys(QStringList(10, QStringLiteral("Right"))));
        QTRY_COMPARE(qRound(view->document().objects.at(selected.first()).x * 100),
                     qRound((before.at(selected.first()) + 1.0) * 100));

        // What a user sees, beside the test.
        const QRect frame = w.window()->frameGeometry();
        const QImage shot = w.window()->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                .toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/main-window.png")));
    }
};

MARVOLECT_TEST_MAIN(WindowXvfbTest)
#include "tst_window_xvfb.moc"

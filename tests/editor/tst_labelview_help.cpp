// The view's help command over the help window's fixture pages: the help
// window opens at the topic, transient for the item's window, or for the
// focus window when the item has none.

#include "testmain.h"
#include "../language/help_window.h"

#include "editor/LabelView.h"
#include "language/Translation.h"

#include <QDialog>
#include <QPointer>
#include <QQuickWindow>
#include <QTextBrowser>
#include <QWindow>

using namespace marvolect;
using marvolect::testing::helpWindow;

namespace {

// The window the help window was made transient for; closes the help window
// so the next case creates it anew.
QWindow* closeHelp()
{
    QDialog* window = helpWindow();
    if (!window || !window->windowHandle())
        return nullptr;
    QWindow* parent = window->windowHandle()->transientParent();
    const QPointer<QDialog> closed(window);
    window->close();
    if (!QTest::qWaitFor([&] { return closed.isNull(); }))
        return nullptr;
    return parent;
}

} // namespace

class TestLabelViewHelp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setProgramLanguage(QStringLiteral("de")); }
    void cleanup() { closeHelp(); }

    void opensForTheItemsWindow()
    {
        QQuickWindow window;
        window.create();
        LabelView view(window.contentItem());
        QCOMPARE(view.openProgramHelp(QStringLiteral("druck")), QString());
        QDialog* help = helpWindow();
        QVERIFY(help);
        auto* article = help->findChild<QTextBrowser*>(QStringLiteral("helpArticle"));
        QVERIFY(article);
        QCOMPARE(article->source(), QUrl(QStringLiteral("qrc:/Help/MarvolectVyx-Qt.html#druck")));
        QCOMPARE(closeHelp(), &window);
    }

    void opensForTheFocusWindowWithoutItemWindow()
    {
        QWindow focus;
        focus.show();
        focus.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&focus));
        LabelView view;
        QCOMPARE(view.openProgramHelp(), QString());
        QCOMPARE(closeHelp(), &focus);
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewHelp)
#include "tst_labelview_help.moc"

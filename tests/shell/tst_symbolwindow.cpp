// The menu symbols and the shared controls in a real window on the desktop
// screen: an Image of "image://menusymbols/print" shows the provider's
// printer, and a tool button clicked with the mouse runs its action.

#include "helpers_quick.h"
#include "shell/MenuSymbols.h"
#include "testmain.h"

#include <QPainter>
#include <QScreen>

using namespace marvolect;

namespace {

QUrl windowFile()
{
    // The path to the window's QML file is fixed when the test is compiled, by joining the
    // source-directory macro with the relative path.
    return QUrl::fromLocalFile(QStringLiteral(MARVOLECT_SOURCE_DIR "/tests/shell/windows/SymbolWindow.qml"));
}

} // namespace

class SymbolWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void runsOnTheDesktopScreen()
    {
        // The primary screen must be exactly 1920 by 1040 pixels, with its corner at the origin.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1040));
    }

    void imageShowsTheProvidersSymbol()
    {
        testing::QuickWindow window;
        QString error;
        QVERIFY2(window.load(windowFile(), error), qPrintable(error));
        QQuickItem* print = window.item(QStringLiteral("print"));
        QVERIFY(print);
        QTRY_COMPARE(print->property("status").toInt(), 1); // Image.Ready

        // The reference is the provider's 32x32 symbol drawn onto white, so that its transparent
        // pixels are compared as white.
        QImage expected(32, 32, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        MenuSymbols symbols;
        painter.drawImage(0, 0, symbols.requestImage(QStringLiteral("print"), nullptr, QSize(32, 32)));
        painter.end();

        const QImage shot = window.grab().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The grab is in window coordinates, so the item's scene position is where its top left
        // corner lies in the shot.
        const QPoint origin = print->mapToScene(QPointF(0, 0)).toPoint();
        const QImage shown = shot.copy(QRect(origin, QSize(32, 32)));
        // worst is the largest grey difference over all 1024 pixels. For example, 200 against 207
        // passes and 200 against 209 fails.
        int worst = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                worst = std::max(worst, std::abs(qGray(shown.pixel(x, y)) - qGray(expected.pixel(x, y))));
        QVERIFY2(worst <= 8, qPrintable(QStringLiteral("grey differs by %1").arg(worst)));
    }

    void clickedToolButtonRunsItsAction()
    {
        testing::QuickWindow window;
        QString error;
        QVERIFY2(window.load(windowFile(), error), qPrintable(error));
        QVERIFY(window.click(QStringLiteral("saveButton")));
        // The root's "saved" property must be exactly 1, so the action ran once. If the click ran
        // it twice, the count would be 2.
        QCOMPARE(window.root()->property("saved").toInt(), 1);
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(SymbolWindowTest)
#include "tst_symbolwindow.moc"

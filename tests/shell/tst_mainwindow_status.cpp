// The status bar's text and colour, the record bar, the language switch, the
// message dialog for every failure and the help keys of the main window
// (over the help window's fixture pages linked in at ":/Help").

#include "helpers_mainwindow.h"
#include "../editor/database_fixtures.h"
#include "helpers_quick.h"
#include "../language/help_window.h"
#include "document/EtkDocument.h"
#include "language/Translation.h"

#include <QDialog>
#include <QPointer>
#include <QTextBrowser>
#include <QQmlContext>
#include <QQmlProperty>
#include <QtQuickTest/quicktest.h>

using namespace marvolect;
using marvolect::testing::helpWindow;

namespace {

// The article the help window shows, after closing it; empty when none opened.
QUrl closeHelp()
{
    // Returns about:none when the window has no article browser, and about:still-open when the
    // window is not destroyed in time, so a caller that compares fragments or URLs sees a
    // mismatch.
    QDialog* window = helpWindow();
    if (!window)
        return {};
    const auto* article = window->findChild<QTextBrowser*>(QStringLiteral("helpArticle"));
    const QUrl shown = article ? article->source() : QUrl(QStringLiteral("about:none"));
    // The QPointer turns null only when the dialog object is destroyed, so waiting on it proves
    // the window is gone and not just hidden.
    const QPointer<QDialog> closed(window);
    window->close();
    // Gone, not only hidden: the next request makes a new one.
    if (!QTest::qWaitFor([&] { return closed.isNull(); }))
        return QUrl(QStringLiteral("about:still-open"));
    return shown;
}

} // namespace

class MainWindowStatusTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // Path of a 100 × 60 label with a single 30 × 10 object at (10, 10), written once in
    // initTestCase and opened by most of the functions.
    QString label;

    // One window for the functions and rows that can share it (made last,
    // dropped first).
    testing::SharedWindow m_window;

private slots:
    void initTestCase()
    {
        // German texts and a German locale, so the expected strings and the decimal comma in
        // "30,0" match.
        setProgramLanguage(QStringLiteral("de"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        label = testing::writeLabel(folder.filePath(QStringLiteral("status.etk")), 100, 60, {QRectF(10, 10, 30, 10)});
    }
    // Runs after every function: closes any help window, clears the stored settings and sets
    // German again, so a function that switched to English or changed settings does not affect the
    // next one.
    void cleanup()
    {
        closeHelp();
        testing::clearSettings();
        setProgramLanguage(QStringLiteral("de"));
    }

    // The rows add one source at a time, from lowest to highest precedence: the view status, then
    // the placement hint, then a failure, then a hover hint; "Bereit" shows when all are empty.
    void statusTextPrecedence_data()
    {
        QTest::addColumn<QString>("hover");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("placing");
        QTest::addColumn<QString>("viewStatus");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("red");
        QTest::newRow("nothing") << "" << "" << -1 << "" << "Bereit" << false;
        QTest::newRow("view status") << "" << "" << -1 << "Geladen" << "Geladen" << false;
        QTest::newRow("placing over status")
            << "" << "" << 1 << "Geladen" << "Barcode auf der Seite platzieren · Esc zum Abbrechen" << false;
        QTest::newRow("failure over placing") << "" << "Gescheitert" << 1 << "Geladen" << "Gescheitert" << true;
        // The hover hint wins the text, but the colour stays red because a failure is still set.
        QTest::newRow("hover over all") << "Speichern (Strg+S)" << "Gescheitert" << 1 << "Geladen"
                                        << "Speichern (Strg+S)" << true;
    }
    void statusTextPrecedence()
    {
        QFETCH(QString, hover);
        QFETCH(QString, failure);
        QFETCH(int, placing);
        QFETCH(QString, viewStatus);
        QFETCH(QString, expected);
        QFETCH(bool, red);
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        // The view status is set with false, which the failure test below shows is the form that
        // can replace a red failure line.
        main.editor()->setStatus(viewStatus, false);
        // A placing value of -1 means no placement; any other value starts placement of that kind
        // on the active document, with an empty second argument.
        if (placing >= 0)
            QMetaObject::invokeMethod(main.activeDocument(), "beginPlacement", Q_ARG(QVariant, placing),
                                      Q_ARG(QVariant, QVariant()));
        main.window()->setProperty("operationError", failure);
        main.window()->setProperty("hoverHint", hover);
        QCOMPARE(main.text(QStringLiteral("statusText")), expected);
        const QColor colour = main.item(QStringLiteral("statusText"))->property("color").value<QColor>();
        // Red means exactly the colour #9e242b; every other colour counts as not red.
        QCOMPARE(colour == QColor(QStringLiteral("#9e242b")), red);
    }

    // Each failure shows its message box, which Return and Enter close; the
    // red line stays until the label reports a later success.
    void failuresShowEachTime()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        main.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main.window()));
        const QString text = QStringLiteral("Speichern nicht möglich.");
        // The same failure is reported twice, so the box must come back after being closed, once
        // with Return and once with Enter.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            main.call("reportError", text);
            QTRY_COMPARE(main.message(), text);
            QTest::keyClick(main.window(), key);
            QTRY_COMPARE(main.message(), QString());
        }
        // The box is closed, but the failure stays as the status text, drawn red.
        QCOMPARE(main.text(QStringLiteral("statusText")), text);
        QQuickItem* status = main.item(QStringLiteral("statusText"));
        QCOMPARE(status->property("color").value<QColor>(), QColor(QStringLiteral("#9e242b")));

        // A status passed with true does not replace the failure, while the status passed with
        // false does, and the red colour goes with it.
        main.editor()->setStatus(QStringLiteral("Datei gesperrt."), true);
        QCOMPARE(main.text(QStringLiteral("statusText")), text);
        main.editor()->setStatus(QStringLiteral("Etikett gespeichert."), false);
        QCOMPARE(main.text(QStringLiteral("statusText")), QStringLiteral("Etikett gespeichert."));
        QVERIFY(status->property("color").value<QColor>() != QColor(QStringLiteral("#9e242b")));
    }

    // A long two-line failure wraps inside the status field: the pointer,
    // selection and size fields stay where they are, and both lines lie
    // inside the bar and the window.
    void longFailureWrapsInsideItsField()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        QQuickItem* cursor = main.item(QStringLiteral("cursorText"));
        QVERIFY(cursor);
        QVERIFY(QQuickTest::qWaitForPolish(main.window()));
        // The pointer field's position is taken after layout and before the failure is set, so the
        // comparison below proves the long text did not push it aside.
        const qreal cursorX = cursor->mapToScene(QPointF()).x();
        const QString text = QStringLiteral("Die Datei „%1“ konnte nicht geöffnet werden, weil sie von einem anderen "
                                            "Programm gesperrt ist oder der Ordner nicht mehr erreichbar ist.\n"
                                            "Bitte den Speicherort prüfen und das Etikett erneut öffnen.")
                                 .arg(folder.filePath(QStringLiteral("ein/sehr/langer/ordnername/status.etk")));
        main.window()->setProperty("operationError", text);
        QVERIFY(QQuickTest::qWaitForPolish(main.window()));
        QQuickItem* status = main.item(QStringLiteral("statusText"));
        QQuickItem* bar = main.item(QStringLiteral("statusBar"));
        const QRectF field = status->mapRectToScene(QRectF(0, 0, status->width(), status->height()));
        const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QCOMPARE(cursor->mapToScene(QPointF()).x(), cursorX);
        QVERIFY(field.right() < cursorX);
        QCOMPARE(status->property("lineCount").toInt(), 2);
        // The 0.5 allows for rounding; the two wrapped lines must fit in the field's height and
        // not spill out of it.
        QVERIFY(status->property("contentHeight").toReal() <= field.height() + 0.5);
        QVERIFY(barBox.contains(field));
        QVERIFY(barBox.bottom() <= main.window()->height());
        main.saveForLooking(QStringLiteral("status-two-lines"));
    }

    // The tip of a tool button that opens a modal dialog goes when the
    // dialog comes, although the pointer stays where the button was.
    void toolTipLeavesForAModalDialog()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        QQuickItem* button = main.item(QStringLiteral("toolNew"));
        QVERIFY(button);
        QVERIFY(QQuickTest::qWaitForPolish(main.window()));
        // The pointer moves first 3 px left of the centre and then onto it, so the window sees it
        // arrive over the button.
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseMove(main.window(), centre - QPoint(3, 0));
        QTest::mouseMove(main.window(), centre);
        // ToolTip.visible is an attached QML property, so it is read through QQmlProperty in the
        // button's QML context.
        const QQmlProperty tip(button, QStringLiteral("ToolTip.visible"), qmlContext(button));
        QTRY_VERIFY(tip.read().toBool());
        // The click opens the page-setup dialog while the pointer stays over the button, which is
        // the case this test checks.
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY(main.dialogVisible(QStringLiteral("pageSetupDialog")));
        QTRY_VERIFY(!tip.read().toBool());
        main.saveForLooking(QStringLiteral("tooltip-under-dialog"));
    }

    void recordBarHiddenWithoutRecords()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        QVERIFY(!main.item(QStringLiteral("recordBar"))->isVisible());
    }

    // The bar over a real SQLite label, driven with the mouse; the records are
    // loaded as the database dialog loads them.
    void recordBarStepsThroughTheRecords()
    {
        // A three-row database; the label's query reads Nr and Name in id order, so the records
        // are numbered 1 to 3.
        const QString database =
            testing::sqliteFromCsv(folder, QStringLiteral("artikel.db"), QStringLiteral("Artikel"), testing::numberedCsv(3));
        QVERIFY(!database.isEmpty());
        const QString path = testing::writeLabel(
            folder.filePath(QStringLiteral("datenbank.etk")),
            testing::sqliteLabel(database, QStringLiteral("SELECT Nr, Name FROM Artikel ORDER BY id")));
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({path}));
        LabelView* view = main.editor();
        QQuickItem* bar = main.item(QStringLiteral("recordBar"));
        QQuickItem* previous = main.item(QStringLiteral("previousRecord"));
        QQuickItem* next = main.item(QStringLiteral("nextRecord"));
        QQuickItem* saved = main.item(QStringLiteral("savedValues"));
        QVERIFY(!bar->isVisible());
        // The bar stays hidden until records are loaded, and then shows record 1, where the
        // previous button is disabled.
        QVERIFY(view->loadDatabaseRecords(true));
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(main.text(QStringLiteral("recordText")), QStringLiteral("Datensatz 1 von 3"));
        QVERIFY(!previous->isEnabled());

        main.click(next);
        main.click(next);
        // Two clicks on next go from record 1 to record 3, the last one, where next is disabled.
        QCOMPARE(view->databaseRecord(), 3);
        QCOMPARE(main.text(QStringLiteral("recordText")), QStringLiteral("Datensatz 3 von 3"));
        QCOMPARE(main.text(QStringLiteral("statusText")), QStringLiteral("Datensatz 3 von 3."));
        QVERIFY(!next->isEnabled());
        main.click(previous);
        QCOMPARE(view->databaseRecord(), 2);

        // Record 0 stands for the label's own stored values: the bar shows only the count, the
        // first object gets back its stored text "eigen", and next from there goes to record 1.
        main.click(saved);
        QCOMPARE(view->databaseRecord(), 0);
        QCOMPARE(main.text(QStringLiteral("recordText")), QStringLiteral("3 Datenbanksätze"));
        QVERIFY(!saved->isEnabled() && !previous->isEnabled());
        QCOMPARE(view->document().objects.first().text, QStringLiteral("eigen"));
        main.click(next);
        QCOMPARE(view->databaseRecord(), 1);
        main.saveForLooking(QStringLiteral("records"));
    }

    void statusGroupsOfAnOpenLabel()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        // Both the page and the label are the 100 × 60 size from initTestCase.
        QCOMPARE(main.text(QStringLiteral("sizeText")), QStringLiteral("Seite 100 × 60 mm   Etikett 100 × 60 mm"));
        QVERIFY(!main.item(QStringLiteral("selectionText"))->isVisible());
        main.editor()->selectObject(0, false);
        // The selection shows the object's 30 × 10 size with a German decimal comma.
        QCOMPARE(main.text(QStringLiteral("selectionText")), QStringLiteral("Objekt: 30,0 × 10,0 mm"));
        QCOMPARE(main.window()->title(), QStringLiteral("status — Marvolect Vyx – Qt"));
    }

    // Texts made from the label (object names, the undo entry) switch along
    // with the fixed ones.
    void languageSwitchRetranslates()
    {
        // A label with one shape object, written now and opened only after the first language
        // round trip.
        EtkDocument document = testing::page(100, 60);
        document.objects.append(testing::box(ObjectKind::Shape, 10, 10, 20, 10));
        const QString shapes = testing::writeLabel(folder.filePath(QStringLiteral("form.etk")), document);
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({}));
        QCOMPARE(main.text(QStringLiteral("statusText")), QStringLiteral("Bereit"));
        // QTRY_COMPARE is used because the status text is not checked to change in the same call
        // as setLanguage.
        main.call("setLanguage", QStringLiteral("en"));
        QCOMPARE(main.property("language").toString(), QStringLiteral("en"));
        QTRY_COMPARE(main.text(QStringLiteral("statusText")), QStringLiteral("Ready"));
        QCOMPARE(main.text(QStringLiteral("workspaceEmpty")), QStringLiteral("Create or open a label"));
        main.call("setLanguage", QStringLiteral("de"));
        QTRY_COMPARE(main.text(QStringLiteral("statusText")), QStringLiteral("Bereit"));

        QVERIFY(main.call("openEtikett", QUrl::fromLocalFile(shapes)).toBool());
        // Switching on the object list display so that its entries exist to be read.
        main.call("applyDisplaySettings", QVariantMap{{QStringLiteral("objectList"), true}});
        LabelView* view = main.editor();
        view->setSelection({0});
        // Moving the object makes the undo entry whose text is checked below.
        QVERIFY(view->nudgeSelected(1, 0));
        // Walks the object list's item tree breadth first and collects the text of every
        // QQuickText item in it.
        const auto listed = [&] {
            QStringList texts;
            QList<QQuickItem*> open = {main.item(QStringLiteral("objectList"))};
            while (!open.isEmpty()) {
                QQuickItem* item = open.takeFirst();
                open += item->childItems();
                if (item->inherits("QQuickText"))
                    texts << item->property("text").toString();
            }
            return texts;
        };
        QTRY_VERIFY(listed().contains(QStringLiteral("Zeichenobjekt")));
        QCOMPARE(main.action("undo")->property("text").toString(), QStringLiteral("Rückgängig Verschieben"));
        main.call("setLanguage", QStringLiteral("en"));
        QTRY_VERIFY(listed().contains(QStringLiteral("Shape")));
        QCOMPARE(main.action("undo")->property("text").toString(), QStringLiteral("Undo Move"));
        main.call("setLanguage", QStringLiteral("de"));
    }

    void highContrastTakesTheSystemPalette()
    {
        // Each pass builds its own window rather than the shared one; the variable is set only for
        // the high-contrast pass, and the scope guard removes it when the pass ends.
        for (const bool high : {false, true}) {
            if (high)
                qputenv("MARVOLECT_HIGH_CONTRAST", "1");
            const auto reset = qScopeGuard([] { qunsetenv("MARVOLECT_HIGH_CONTRAST"); });
            testing::MainWindow main;
            QVERIFY(main.start({}));
            QCOMPARE(main.property("highContrast").toBool(), high);
            const QPalette system = QGuiApplication::palette();
            const QColor workspace = main.property("workspaceColor").value<QColor>();
            const QColor ink = main.property("ink").value<QColor>();
            // With high contrast the colours come from the active system palette (Mid and
            // WindowText); without it they are the fixed colours.
            QCOMPARE(workspace, high ? system.color(QPalette::Active, QPalette::Mid) : QColor(QStringLiteral("#e8eef6")));
            QCOMPARE(ink, high ? system.color(QPalette::Active, QPalette::WindowText) : QColor(QStringLiteral("#17212b")));
        }
    }

    // The object dialog's help topic follows the kind of the object it edits.
    void helpTopicOfObjectDialog()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({QStringLiteral(MARVOLECT_SOURCE_DIR "/examples/sample.etk")}));
        // The list is indexed by the integer value of the object kind; any kind past its end falls
        // back to "objekte" through the default of value().
        const QStringList topics{QStringLiteral("text"), QStringLiteral("barcode"), QStringLiteral("grafik"),
                                 QStringLiteral("formen"), QStringLiteral("rahmen")};
        QObject* dialog = main.window()->findChild<QObject*>(QStringLiteral("objectPropertiesDialog"));
        QVERIFY(dialog);
        QSet<int> kinds;
        const QList<EtkObject> objects = main.editor()->document().objects;
        for (int i = 0; i < objects.size(); ++i) {
            main.editor()->selectObject(i, false);
            QVERIFY(main.call("showObjectProperties", false).toBool());
            QTRY_VERIFY(dialog->property("opened").toBool());
            const int kind = int(objects.at(i).kind);
            kinds.insert(kind);
            QCOMPARE(main.call("helpTopic").toString(), topics.value(kind, QStringLiteral("objekte")));
            QMetaObject::invokeMethod(dialog, "close");
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
        // The sample must hold at least three different kinds, or the check would prove little.
        QVERIFY(kinds.size() >= 3);
        // With the object dialog closed, no topic is reported.
        QCOMPARE(main.call("helpTopic").toString(), QString());
    }

    void helpKeys()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        main.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main.window()));

        QTest::keyClick(main.window(), Qt::Key_F1);
        QTRY_VERIFY(helpWindow());
        // With no dialog open, F1 opens help without a fragment.
        QCOMPARE(closeHelp().fragment(), QString());

        QTest::keyClick(main.window(), Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(helpWindow());
        closeHelp();

        // A modal dialog open: F1 still works and opens at the dialog's topic.
        QObject* dialog = main.window()->findChild<QObject*>(QStringLiteral("messageDialog"));
        // Registers the message dialog as a modal dialog with topic "druck"; while it is open,
        // helpTopic reports that topic and F1 opens help at it.
        main.window()->setProperty("modalDialogs",
                                   QVariantList{QVariantMap{{QStringLiteral("dialog"), QVariant::fromValue(dialog)},
                                                            {QStringLiteral("topic"), QStringLiteral("druck")}}});
        main.call("reportError", QStringLiteral("Ein Fehler"));
        QTRY_VERIFY(!main.message().isEmpty());
        QCOMPARE(main.call("helpTopic").toString(), QStringLiteral("druck"));
        QTest::keyClick(main.window(), Qt::Key_F1);
        QTRY_VERIFY(helpWindow());
        QCOMPARE(closeHelp().fragment(), QStringLiteral("druck"));
        main.closeMessage();
        QTRY_COMPARE(main.message(), QString());
        // Cleared again, because the window is shared with later functions.
        main.window()->setProperty("modalDialogs", QVariantList());

        // Ctrl+H belongs to a text field that has the focus.
        main.editor()->selectObject(0, false);
        // Selecting an object shows the inspector; clicking its X field gives it focus and sets
        // editingText.
        QQuickItem* field = main.item(QStringLiteral("inspectorX"));
        QVERIFY(field && field->isVisible());
        main.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(main.property("editingText").toBool());
        QTest::keyClick(main.window(), Qt::Key_H, Qt::ControlModifier);
        // The short wait gives any help window time to appear before the check.
        QTest::qWait(100);
        QVERIFY(!helpWindow());
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowStatusTest)
#include "tst_mainwindow_status.moc"

// The property panel of a label window: typed positions in the user's
// locale move the selection, a field with unacceptable input keeps the focus
// and blocks the next command, and pending input marks the window unsaved.
// The object list beside it shows every selected object.

#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

using namespace marvolect;

class MainWindowPropertyPanelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // Path returned by testing::writeLabel for a 100 by 60 label with two 20 by 10 objects at
    // (10,10) and (40,20); every function opens this same file.
    QString label;
    // One window for the functions that can share it (made last, dropped
    // first).
    testing::SharedWindow m_window;

private slots:
    void initTestCase()
    {
        // The expected German texts, such as "Ein Objekt auswählen.", depend on the program
        // language being set before any window is made.
        setProgramLanguage(QStringLiteral("de"));
        label = testing::writeLabel(folder.filePath(QStringLiteral("panel.etk")), 100, 60,
                                    {QRectF(10, 10, 20, 10), QRectF(40, 20, 20, 10)});
    }
    // Runs after every function and data row and resets the default locale to C, so each
    // function's expected number texts come only from the locale it sets itself.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Each row pairs a locale with 12.5 written with that locale's decimal separator, so the field
    // must parse the separator of the default locale rather than a fixed one.
    void typedPositionMovesTheSelection_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("12,5");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("12.5");
    }
    void typedPositionMovesTheSelection()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QLocale::setDefault(locale);
        // A window of its own, made after QLocale::setDefault, so that it is created under this
        // row's locale.
        testing::MainWindow main;
        QVERIFY(main.start({label}));
        LabelView* view = main.editor();
        view->selectObject(0, false);
        view->selectObject(1, true);
        // With both objects selected, the group field shows the left edge of the selection,
        // min(10, 40) = 10, formatted as "10,00" or "10.00".
        QQuickItem* field = main.item(QStringLiteral("inspectorGroupX"));
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->property("text").toString(), locale.toString(10.0, 'f', 2));
        testing::typeText(field, typed);
        // Typing alone, before the field is left, already marks the document dirty.
        QVERIFY(main.activeDocument()->property("dirty").toBool());
        // Tab commits the text and moves the whole group by 12.5 − 10 = 2.5. Object 0 goes from 10
        // to 12.5 and object 1 from 40 to 42.5, while y stays 20.
        QTest::keyClick(main.window(), Qt::Key_Tab);
        // The checks allow a difference of 1e-9 for floating-point rounding after the shift.
        QVERIFY(qAbs(view->selectionArea().value(QStringLiteral("x")).toDouble() - 12.5) < 1e-9);
        QVERIFY(qAbs(view->document().objects.at(0).x - 12.5) < 1e-9);
        QVERIFY(qAbs(view->document().objects.at(1).x - 42.5) < 1e-9);
        QVERIFY(qAbs(view->document().objects.at(1).y - 20) < 1e-9);
        QCOMPARE(field->property("text").toString(), locale.toString(12.5, 'f', 2));
    }

    // One object: the typed values go through the view's property call, one
    // undo step for the edit.
    void singleObjectEditIsOneUndoStep()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        LabelView* view = main.editor();
        view->selectObject(0, false);
        // Counted before the edit, so the check below demands exactly one added step, whatever
        // earlier functions left on the shared window.
        const int steps = view->undoCount();
        QQuickItem* field = main.item(QStringLiteral("inspectorX"));
        QVERIFY(field && field->isVisible());
        testing::typeText(field, QStringLiteral("12,5"));
        QTest::keyClick(main.window(), Qt::Key_Return);
        QVERIFY(qAbs(view->document().objects.at(0).x - 12.5) < 1e-9);
        QCOMPARE(view->document().objects.at(0).width, 20.0);
        QCOMPARE(view->undoCount(), steps + 1);
        // The field reformats the committed value with two decimals in the German locale.
        QCOMPARE(field->property("text").toString(), QStringLiteral("12,50"));
        QVERIFY(!main.item(QStringLiteral("objectInspector"))->property("hasPendingEdits").toBool());
        // Undo returns x to 10, and the field follows the document back to "10,00".
        QVERIFY(view->undo());
        QCOMPARE(view->document().objects.at(0).x, 10.0);
        QCOMPARE(field->property("text").toString(), QStringLiteral("10,00"));
    }

    void unacceptableInputKeepsTheFocus()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        LabelView* view = main.editor();
        view->selectObject(0, false);
        view->selectObject(1, true);
        QSignalSpy pageSetup(main.window(), SIGNAL(pageSetupRequested(QVariant)));
        QQuickItem* field = main.item(QStringLiteral("inspectorGroupX"));
        // A lone minus sign is not an acceptable number, so acceptableInput turns false.
        testing::typeText(field, QStringLiteral("-"));
        QVERIFY(!field->property("acceptableInput").toBool());
        // The page setup click must not emit pageSetupRequested while the field is unacceptable.
        // The focus comes back to the field, and QTRY_VERIFY polls because that may happen later.
        // Object 0 stays at 10.
        main.click(main.item(QStringLiteral("inspectorPageSetup")));
        QCOMPARE(pageSetup.size(), 0);
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(view->document().objects.at(0).x, 10.0);
        // Once the input is acceptable the command goes through.
        testing::typeText(field, QStringLiteral("15"));
        // Now the same click both commits 15 as the group's left edge, moving object 0 to 15, and
        // emits the signal once.
        main.click(main.item(QStringLiteral("inspectorPageSetup")));
        QCOMPARE(pageSetup.size(), 1);
        QVERIFY(qAbs(view->document().objects.at(0).x - 15) < 1e-9);
    }

    void panelShowsTheSelection()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        LabelView* view = main.editor();
        // Before any selection, the name line shows the prompt.
        QCOMPARE(main.text(QStringLiteral("selectionName")), QStringLiteral("Ein Objekt auswählen."));
        view->selectObject(0, false);
        QCOMPARE(main.text(QStringLiteral("selectionName")), QStringLiteral("Text"));
        // A single object shows its own width: 20, formatted in German as "20,00".
        QCOMPARE(main.item(QStringLiteral("inspectorWidth"))->property("text").toString(), QStringLiteral("20,00"));
        view->selectObject(1, true);
        QCOMPARE(main.text(QStringLiteral("selectionName")), QStringLiteral("2 Objekte ausgewählt"));
        main.saveForLooking(QStringLiteral("inspector"));
    }

    void objectListMarksTheWholeSelection()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({label}));
        // Turns the object list on through the window's applyDisplaySettings before looking for
        // it.
        main.call("applyDisplaySettings", QVariantMap{{QStringLiteral("objectList"), true}});
        QQuickItem* list = main.item(QStringLiteral("objectList"));
        QVERIFY(list && list->isVisible());
        // Waits for the pending polish, so the list has laid out its rows before they are searched
        // and clicked.
        QVERIFY(QQuickTest::qWaitForPolish(main.window()));
        const QList<QQuickItem*> rows = testing::findItems(list, QStringLiteral("objectListRow"));
        QCOMPARE(rows.size(), 2);
        // Reads the selected flag of both rows on every call, so each check sees the current
        // state.
        auto marked = [&] {
            return QList<bool>{rows.at(0)->property("selected").toBool(), rows.at(1)->property("selected").toBool()};
        };
        main.click(rows.at(0));
        QCOMPARE(marked(), QList<bool>({true, false}));
        // A Ctrl-click at the centre of the second row, mapped to scene coordinates, adds that row
        // to the selection instead of replacing it.
        QTest::mouseClick(main.window(), Qt::LeftButton, Qt::ControlModifier,
                          rows.at(1)->mapToScene(QPointF(rows.at(1)->width() / 2, rows.at(1)->height() / 2)).toPoint());
        QCOMPARE(main.editor()->selectedIndices(), QList<int>({0, 1}));
        QCOMPARE(marked(), QList<bool>({true, true}));
        main.saveForLooking(QStringLiteral("object-list"));
        // Selecting object 0 again with the additive flag takes it out of the selection. The list
        // follows a selection made in the view, not only clicks in the list.
        main.editor()->selectObject(0, true);
        QCOMPARE(marked(), QList<bool>({false, true}));
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowPropertyPanelTest)
#include "tst_mainwindow_propertypanel.moc"

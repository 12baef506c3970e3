// Modal dialogs open with the focus where one types, and close only by their
// buttons, Escape or the window's close: a click beside one (on the object
// list, the canvas) leaves it open. "Info" closes with Return and Space too.

#include "helpers_dialogs.h"

#include "language/Translation.h"

#include <QQuickItem>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// A point of the window that lies outside the popup, clear of its edge.
QPoint besidePopup(QObject* popup, QQuickWindow* window)
{
    auto* parent = qobject_cast<QQuickItem*>(popup->property("parent").value<QObject*>());
    const QRectF box = parent->mapRectToScene(QRectF(popup->property("x").toReal(), popup->property("y").toReal(),
                                                     popup->property("width").toReal(),
                                                     popup->property("height").toReal()));
    const QList<QPoint> corners{QPoint(4, 4), QPoint(window->width() - 5, 4), QPoint(4, window->height() - 5),
                                QPoint(window->width() - 5, window->height() - 5)};
    for (const QPoint& corner : corners)
        if (!box.adjusted(-2, -2, 2, 2).contains(corner))
            return corner;
    return {};
}

} // namespace

class ModalDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyProgramLanguage(QStringLiteral("de")); }

    void init() { clearSettings(); }

    void aClickBesideKeepsTheDialogOpen_data()
    {
        // The dialog and how the program fills it before it opens: "load"
        // with these arguments ("page settings" stands for the label's map),
        // or nothing.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QVariantList>("arguments");
        // The control that has the keyboard focus when the dialog has
        // opened: its first input field, else its button; none where the
        // dialog has nothing to type or press.
        QTest::addColumn<QString>("focus");
        const QVariantMap display{{"rulers", true}, {"formatFrames", true}, {"standardToolbar", true},
                                  {"objectToolbar", true}, {"properties", true}};
        QTest::newRow("ProgramSettingsDialog")
            << "ProgramSettingsDialog" << "load" << QVariantList{display, false} << "firstPassword";
        QTest::newRow("PageSetupDialog")
            << "PageSetupDialog" << "load" << QVariantList{QStringLiteral("page settings")} << "paperList";
        for (const auto& [name, focus] : {std::pair{"DatabaseDialog", "profileBox"},
                                          std::pair{"DatabaseCreateDialog", "databaseField"},
                                          std::pair{"GlobalVariablesDialog", "globalVariableBrowse"},
                                          std::pair{"VariableObjectDialog", "dataMode0"},
                                          std::pair{"FreeRotationDialog", "freeRotationAngle"},
                                          std::pair{"GridSpacingDialog", "gridSpacingField"},
                                          std::pair{"NewLabelWizard", "wizardPrinter"}})
            QTest::newRow(name) << QString::fromLatin1(name) << "load" << QVariantList{} << QString::fromLatin1(focus);
        QTest::newRow("LinkedLabelsDialog")
            << "LinkedLabelsDialog" << "load" << QVariantList{QStringLiteral("a.etk=1")} << "linkedLabelPath0";
        QTest::newRow("MessageDialog")
            << "MessageDialog" << "show" << QVariantList{QStringLiteral("Gespeichert.")} << "messageText";
        QTest::newRow("AboutDialog") << "AboutDialog" << "" << QVariantList{} << "aboutClose";
        QTest::newRow("RunningPrintsDialog") << "RunningPrintsDialog" << "" << QVariantList{} << "";
    }

    void aClickBesideKeepsTheDialogOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, loader);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, focus);
        DialogHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.openLabel(withObjects({box(ObjectKind::Shape, 10, 10, 20, 10)})));
        QObject* dialog = h.create(name);
        QVERIFY(dialog);
        for (QVariant& argument : arguments) {
            if (argument == QStringLiteral("page settings"))
                argument = h.view()->pageSettings();
        }
        if (!loader.isEmpty())
            DialogHarness::call(dialog, loader.toLatin1().constData(), arguments);
        if (!dialog->property("opened").toBool())
            QVERIFY(h.open(dialog));
        if (!focus.isEmpty()) {
            QQuickItem* control = h.control(focus);
            QVERIFY2(control, qPrintable(focus));
            QTRY_VERIFY2(control->hasActiveFocus(), qPrintable(QDebug::toString(h.window()->activeFocusItem())));
        }
        const QPoint beside = besidePopup(dialog, h.window());
        QVERIFY2(!beside.isNull(), "the dialog covers the whole window");
        QTest::mouseClick(h.window(), Qt::LeftButton, Qt::NoModifier, beside);
        QTest::qWait(50);
        QVERIFY(dialog->property("opened").toBool());
        h.saveForLooking(qPrintable(name + QStringLiteral("-after-click-beside.png")));
    }

    void aboutClosesWithReturnSpaceAndEscape()
    {
        DialogHarness h;
        QVERIFY(h.ready());
        QObject* dialog = h.create(QStringLiteral("AboutDialog"));
        QVERIFY(dialog);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
            QVERIFY(h.open(dialog));
            QTRY_VERIFY(h.control(QStringLiteral("aboutClose"))->hasActiveFocus());
            h.key(key);
            QTRY_VERIFY2(!dialog->property("visible").toBool(), qPrintable(QKeySequence(key).toString()));
        }
    }
};

MARVOLECT_TEST_MAIN(ModalDialogsTest)
#include "tst_modaldialogs.moc"

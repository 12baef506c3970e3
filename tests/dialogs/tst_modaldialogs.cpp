// Modal dialogs close only by their buttons, Escape or the window's close: a
// click beside one (on the object list, the canvas) leaves it open.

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
        const QVariantMap display{{"rulers", true}, {"formatFrames", true}, {"standardToolbar", true},
                                  {"objectToolbar", true}, {"properties", true}};
        QTest::newRow("ProgramSettingsDialog") << "ProgramSettingsDialog" << "load" << QVariantList{display, false};
        QTest::newRow("PageSetupDialog") << "PageSetupDialog" << "load" << QVariantList{QStringLiteral("page settings")};
        for (const char* name : {"DatabaseDialog", "DatabaseCreateDialog", "GlobalVariablesDialog",
                                 "VariableObjectDialog", "FreeRotationDialog", "GridSpacingDialog", "NewLabelWizard"})
            QTest::newRow(name) << QString::fromLatin1(name) << "load" << QVariantList{};
        QTest::newRow("LinkedLabelsDialog") << "LinkedLabelsDialog" << "load" << QVariantList{QStringLiteral("a.etk=1")};
        QTest::newRow("MessageDialog") << "MessageDialog" << "show" << QVariantList{QStringLiteral("Gespeichert.")};
        QTest::newRow("AboutDialog") << "AboutDialog" << "" << QVariantList{};
        QTest::newRow("RunningPrintsDialog") << "RunningPrintsDialog" << "" << QVariantList{};
    }

    void aClickBesideKeepsTheDialogOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, loader);
        QFETCH(QVariantList, arguments);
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
        const QPoint beside = besidePopup(dialog, h.window());
        QVERIFY2(!beside.isNull(), "the dialog covers the whole window");
        QTest::mouseClick(h.window(), Qt::LeftButton, Qt::NoModifier, beside);
        QTest::qWait(50);
        QVERIFY(dialog->property("opened").toBool());
        h.saveForLooking(qPrintable(name + QStringLiteral("-after-click-beside.png")));
    }
};

MARVOLECT_TEST_MAIN(ModalDialogsTest)
#include "tst_modaldialogs.moc"

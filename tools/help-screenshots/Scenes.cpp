/*
 * Defines the help screenshot scenes. Each scene has a name, a function that picks which fixture
 * label files to open, and a setup step that puts the window into the state to be pictured. Some
 * scenes add a number, and the reference scenes also add a dialog objectName. A setup step takes
 * the Stage, the Fixtures and an error string, and returns false with the error filled in when it
 * fails. Factories such as windowCall, dialog, command, menu, settings and pageSetup build these
 * steps, and selected composes them.
 */
#include "Scenes.h"
#include "Stage.h"

#include "editor/EditorSettings.h"
#include "editor/LabelView.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace marvolect::shots {

namespace {

// File pickers map the Fixtures to the label files opened before a scene: none opens nothing, and
// three opens the sample, shelf and back labels.
QStringList none(const Fixtures&) { return {}; }
QStringList sample(const Fixtures& f) { return {f.sample}; }
QStringList three(const Fixtures& f) { return {f.sample, f.shelf, f.back}; }
QStringList records(const Fixtures& f) { return {f.records}; }

// The window as it comes up.
bool nothing(Stage&, const Fixtures&, QString&) { return true; }

QObject* activeDocument(const Stage& stage)
{
    // Reads the window's activeDocument property as a QObject*, which is null when the property
    // holds no object.
    return qvariant_cast<QObject*>(stage.window()->property("activeDocument"));
}

bool select(Stage& stage, std::initializer_list<int> indices)
{
    // The first index replaces the selection and later ones are added with toggle, so {0, 1}
    // selects both objects. It always returns true, so it can serve directly as a step's result.
    bool toggle = false;
    for (int index : indices) {
        stage.view()->selectObject(index, toggle);
        toggle = true;
    }
    return true;
}

// Another state of the window before the picture: a function of Main.qml.
auto windowCall(const char* function, QVariantList arguments = {})
{
    // The returned step ignores whatever the QML function returns and always reports success.
    return [function, arguments](Stage& stage, const Fixtures&, QString&) {
        stage.call(function, arguments);
        return true;
    };
}

// A dialog of the window by its objectName, else made from its QML file.
auto dialog(const char* objectName, const char* file, const char* load = "load",
            std::function<QVariantList(Stage&, const Fixtures&)> arguments = {},
            std::function<void(Stage&, QObject*)> then = {})
{
    return [=](Stage& stage, const Fixtures& fixtures, QString& error) {
        // Arguments are computed when the step runs, so they can read the stage's current state,
        // such as the view's page settings.
        const QVariantList values = arguments ? arguments(stage, fixtures) : QVariantList();
        QObject* shown =
            stage.openDialog(QString::fromLatin1(objectName), QString::fromLatin1(file), load, values, error);
        // The follow-up runs only after the dialog opened and the stage has settled for 200. A
        // failed openDialog leaves its own error text and makes the step fail.
        if (shown && then) {
            stage.settle(200);
            then(stage, shown);
        }
        return shown != nullptr;
    };
}

// A command of the window that opens a dialog, as its menu entry runs it:
// a function of Main.qml (`dialogs` false) or of its MainDialogs.
auto command(const char* function, QVariantList arguments = {}, bool dialogs = false)
{
    return [=](Stage& stage, const Fixtures&, QString& error) {
        // The function is looked up either on the object in the window's dialogs property or on
        // the window itself.
        QObject* target = dialogs ? qvariant_cast<QObject*>(stage.window()->property("dialogs")) : stage.window();
        const QVariant result = Stage::call(target, function, arguments);
        // Only a bool false result counts as a refusal; a void or other result counts as success.
        // The error then quotes the view's status text.
        if (result.typeId() == QMetaType::Bool && !result.toBool()) {
            error = QStringLiteral("%1 refused: %2").arg(QString::fromLatin1(function), stage.view()->status());
            return false;
        }
        return true;
    };
}

// A dialog of the window opened as it is, without loading anything.
auto windowDialog(const char* objectName)
{
    return [=](Stage& stage, const Fixtures&, QString& error) {
        // The dialog is found by objectName among the window's children and opened with no
        // arguments.
        QObject* shown = stage.window()->findChild<QObject*>(QString::fromLatin1(objectName));
        if (!shown) {
            error = QStringLiteral("the window has no %1").arg(QString::fromLatin1(objectName));
            return false;
        }
        QMetaObject::invokeMethod(shown, "open");
        return true;
    };
}

// The open dialog in the folder of the scenes' labels (the sample's own).
bool openFile(Stage& stage, const Fixtures& fixtures, QString& error)
{
    // The labels folder must be stored before showOpenDialog is called, so the file dialog starts
    // in the fixtures folder.
    applicationSettings().setValue(QStringLiteral("folders/labels"), fixtures.folder);
    stage.call("showOpenDialog");
    stage.settle(300);
    // The file dialog is a separate top-level widget, so it is searched for among all of them
    // after a settle of 300. The first visible QFileDialog found is used.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QFileDialog") && widget->isVisible()) {
            // Inside the main window's rectangle, where the picture is taken.
            widget->setGeometry(250, 140, 820, 520);
            return true;
        }
    }
    error = QStringLiteral("the open dialog did not open");
    return false;
}

// A tab bar of a dialog on one of its tabs.
void showTab(Stage& stage, const char* tabs, int index)
{
    // Does nothing when no item has that objectName.
    if (QQuickItem* bar = stage.item(QString::fromLatin1(tabs)))
        bar->setProperty("currentIndex", index);
}

// The program settings on one of their tabs, as after the settings password.
auto settings(int tab)
{
    return [tab](Stage& stage, const Fixtures& fixtures, QString& error) {
        // Opens the settings through the dialogs object with false, and a refusal passes its error
        // on. The dialog is unlocked before its tab is chosen.
        if (!command("openSettings", {false}, true)(stage, fixtures, error))
            return false;
        QObject* shown = stage.window()->findChild<QObject*>(QStringLiteral("programSettingsDialog"));
        if (!shown) {
            error = QStringLiteral("the window has no programSettingsDialog");
            return false;
        }
        shown->setProperty("unlocked", true);
        showTab(stage, "settingsTabs", tab);
        return true;
    };
}

// The scene with one object selected first.
auto selected(int index, std::function<bool(Stage&, const Fixtures&, QString&)> then)
{
    return [=](Stage& stage, const Fixtures& fixtures, QString& error) {
        // The result of the selection is ignored; the wrapped step alone decides success.
        select(stage, {index});
        return then(stage, fixtures, error);
    };
}

// A menu of the menu bar, opened by a click on its title.
auto menu(const char* objectName)
{
    return [=](Stage& stage, const Fixtures&, QString& error) {
        QObject* wanted = stage.window()->findChild<QObject*>(QString::fromLatin1(objectName));
        if (!wanted) {
            error = QStringLiteral("the window has no %1").arg(QString::fromLatin1(objectName));
            return false;
        }
        // Finds the menu bar item whose menu property is the wanted menu and clicks its centre,
        // mapped to scene coordinates. If no bar item carries the menu, the menu is opened
        // directly instead.
        for (QQuickItem* entry : stage.window()->findChildren<QQuickItem*>()) {
            if (entry->inherits("QQuickMenuBarItem") && qvariant_cast<QObject*>(entry->property("menu")) == wanted) {
                const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
                QTest::mouseClick(stage.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
                return true;
            }
        }
        QMetaObject::invokeMethod(wanted, "open");
        return true;
    };
}

// The page setup dialog on one of its tabs.
auto pageSetup(int tab)
{
    // The page setup dialog is loaded with the view's current page settings, then switched to the
    // given tab.
    return dialog("pageSetupDialog", "PageSetupDialog", "load",
                  [](Stage& s, const Fixtures&) { return QVariantList{s.view()->pageSettings()}; },
                  [tab](Stage& s, QObject*) { showTab(s, "pageSetupTabs", tab); });
}

bool help(Stage& stage, const Fixtures&, QString& error)
{
    // The help window keeps the language it was made in: the one of an
    // earlier scene goes first.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("programHelpWindow"))
            widget->close();
    }
    // Forces pending deferred deletions to run now, so a help window scheduled for deletion is
    // gone before openHelp makes a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stage.call("openHelp");
    stage.settle(300);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only a visible help window counts; a hidden one left over still fails the step.
        if (widget->objectName() == QLatin1String("programHelpWindow") && widget->isVisible()) {
            // Inside the main window's rectangle, where the picture is taken.
            widget->setGeometry(150, 70, 1020, 690);
            return true;
        }
    }
    error = QStringLiteral("the help window did not open");
    return false;
}

} // namespace

const QList<Scene>& scenes()
{
    // The list is built once, on the first call, and returned by reference; the scenes keep the
    // order written here.
    static const QList<Scene> list = {
        // The main window and its label windows.
        {"start", none, nothing},
        {"hauptfenster", sample, nothing},
        {"etikettenfenster", three, windowCall("arrangeDocuments", {QStringLiteral("cascade")})},
        {"nebeneinander", three, windowCall("arrangeDocuments", {QStringLiteral("horizontal")})},
        {"minimiert", three,
         [](Stage& stage, const Fixtures&, QString&) {
             // Cascades the three documents, minimises the first two and activates the third. The
             // at(0) to at(2) calls need at least three entries in documents.
             stage.call("arrangeDocuments", {QStringLiteral("cascade")});
             const QVariantList documents = stage.window()->property("documents").toList();
             stage.call("minimizeDocument", {documents.at(0)});
             stage.call("minimizeDocument", {documents.at(1)});
             stage.call("activateDocument", {documents.at(2)});
             return true;
         }},
        {"zoom", sample, windowCall("setZoom", {4})},
        {"lineale", sample, windowCall("setZoom", {6})},
        {"eigenschaften", sample, selected(2, nothing)},
        {"mehrfachauswahl", sample, [](Stage& s, const Fixtures&, QString&) { return select(s, {0, 1}); }},
        {"objektliste", sample,
         [](Stage& stage, const Fixtures&, QString&) {
             // Turns the object list on through a display settings map, then selects object 4.
             stage.call("applyDisplaySettings", {QVariantMap{{QStringLiteral("objectList"), true}}});
             return select(stage, {4});
         }},
        {"platzieren", sample,
         [](Stage& stage, const Fixtures&, QString&) {
             // Starts placement on the active document with 1 and an empty variant.
             Stage::call(activeDocument(stage), "beginPlacement", {1, QVariant()});
             return true;
         }},
        {"datensaetze", records,
         [](Stage& stage, const Fixtures&, QString& error) {
             // Loads the records, then shows record 2. If either call fails, the view's status
             // becomes the error.
             if (!stage.view()->loadDatabaseRecords(true) || !stage.view()->showDatabaseRecord(2)) {
                 error = stage.view()->status();
                 return false;
             }
             return true;
         }},
        {"meldung", [](const Fixtures& f) { return QStringList{f.sample, f.folder + QStringLiteral("/fehlt.etk")}; }, nothing},
        {"hilfe", sample, help, 800},

        // Dialogs.
        {"format", sample, pageSetup(1)},
        {"format-vorlagen", sample, pageSetup(0)},
        {"format-seite", sample, pageSetup(2)},
        {"format-datenbank", records, pageSetup(3)},
        {"datenbank", records, dialog("databaseDialog", "DatabaseDialog")},
        {"datensatzauswahl", records, dialog("databaseRecordsDialog", "DatabaseRecordsDialog")},
        {"sqlite", records,
         dialog("databaseCreateDialog", "DatabaseCreateDialog", "load", {},
                [](Stage& s, QObject* shown) {
                    // After the dialog is shown, it is handed the view's database fileName as a
                    // local file URL.
                    Stage::call(shown, "useDatabase",
                                {QUrl::fromLocalFile(s.view()->databaseSettings().value("fileName").toString())});
                })},
        {"variablen", sample, dialog("globalVariablesDialog", "GlobalVariablesDialog")},
        {"datenquellen", sample, selected(1, dialog("dataSourceDialog", "VariableObjectDialog"))},
        {"gruppe", sample,
         dialog("linkedLabelsDialog", "LinkedLabelsDialog", "load",
                [](Stage&, const Fixtures&) { return QVariantList{QStringLiteral("Rueckseite.etk=1\nRegal.etk=2")}; })},
        {"druck", sample,
         dialog("printJobDialog", "PrintJobDialog", "load",
                [](Stage&, const Fixtures&) { return QVariantList{false, false, QVariantList()}; })},
        {"druck-datensaetze", records,
         dialog("printJobDialog", "PrintJobDialog", "load",
                [](Stage&, const Fixtures&) { return QVariantList{true, false, QVariantList()}; })},
        {"pdf-import", sample,
         dialog("pdfImportDialog", "PdfImportDialog", "load",
                [](Stage&, const Fixtures& f) {
                    // Loads the PDF from the fixtures folder together with the number 3.
                    return QVariantList{QUrl::fromLocalFile(f.folder + QStringLiteral("/Lieferschein.pdf")), 3};
                })},

        // The menus, the file commands and the object dialogs.
        {"menue-datei", sample, menu("fileMenu")},
        {"menue-bearbeiten", sample, menu("editMenu")},
        {"menue-ansicht", sample, menu("viewMenu")},
        {"menue-datenbank", records, menu("databaseMenu")},
        {"menue-extras", sample, menu("toolsMenu")},
        {"menue-fenster", three, menu("windowMenu")},
        {"menue-hilfe", sample, menu("helpMenu")},
        {"neues-etikett", none, command("newEtikettWizard")},
        {"oeffnen", sample, openFile},
        {"text", sample, selected(0, command("showObjectProperties", {false}))},
        {"barcode", sample, selected(2, command("showObjectProperties", {false}))},
        {"formen", sample, selected(5, command("showObjectProperties", {false}))},
        {"frei-drehen", sample, selected(2, command("openFreeRotation", {}, true))},
        {"einstellungen", sample, settings(0)},
        {"vorschau", sample, command("openLabelPreview")},
        {"kontextmenue", sample,
         [](Stage& stage, const Fixtures&, QString&) {
             // A right click on the selected barcode, as the window fits the label.
             select(stage, {2});
             stage.settle(200);
             // The click point is a fixed window coordinate, not one derived from the barcode's
             // position.
             QTest::mouseClick(stage.window(), Qt::RightButton, Qt::NoModifier, QPoint(420, 420));
             return true;
         }},
        {"ungespeichert", sample,
         [](Stage& stage, const Fixtures&, QString& error) {
             select(stage, {2});
             // Nudging the barcode one step gives the document an edit before the close request. A
             // refused nudge stops the scene with the view's status as the error.
             if (!stage.view()->nudgeSelected(1, 0)) {
                 error = stage.view()->status();
                 return false;
             }
             stage.call("requestDocumentClose", {QVariant::fromValue(activeDocument(stage))});
             return true;
         }},
        {"info", sample, windowDialog("aboutDialog")},
    };
    return list;
}

const QList<Scene>& referenceScenes()
{
    // Each reference scene reuses a step from the scenes list and adds the number 400 and the
    // objectName of the dialog it shows. The program settings here use tab 1 instead of 0.
    static const QList<Scene> list = {
        {"text-einstellungen", sample, selected(0, command("showObjectProperties", {false})), 400,
         "objectPropertiesDialog"},
        {"barcode-einstellungen", sample, selected(2, command("showObjectProperties", {false})), 400,
         "objectPropertiesDialog"},
        {"datenquelle", sample, selected(1, dialog("dataSourceDialog", "VariableObjectDialog")), 400,
         "dataSourceDialog"},
        {"format-etikett", sample, pageSetup(1), 400, "pageSetupDialog"},
        {"datenbank-verbindung", records, dialog("databaseDialog", "DatabaseDialog"), 400, "databaseDialog"},
        {"druckdialog", sample,
         dialog("printJobDialog", "PrintJobDialog", "load",
                [](Stage&, const Fixtures&) { return QVariantList{false, false, QVariantList()}; }),
         400, "printJobDialog"},
        {"programmeinstellungen", sample, settings(1), 400, "programSettingsDialog"},
    };
    return list;
}

} // namespace marvolect::shots

#include "Scenes.h"
#include "Stage.h"

#include "editor/LabelView.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace marvolect::shots {

namespace {

QStringList none(const Fixtures&) { return {}; }
QStringList sample(const Fixtures& f) { return {f.sample}; }
QStringList three(const Fixtures& f) { return {f.sample, f.shelf, f.back}; }
QStringList records(const Fixtures& f) { return {f.records}; }

// The window as it comes up.
bool nothing(Stage&, const Fixtures&, QString&) { return true; }

QObject* activeDocument(const Stage& stage)
{
    return qvariant_cast<QObject*>(stage.window()->property("activeDocument"));
}

bool select(Stage& stage, std::initializer_list<int> indices)
{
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
        const QVariantList values = arguments ? arguments(stage, fixtures) : QVariantList();
        QObject* shown =
            stage.openDialog(QString::fromLatin1(objectName), QString::fromLatin1(file), load, values, error);
        if (shown && then) {
            stage.settle(200);
            then(stage, shown);
        }
        return shown != nullptr;
    };
}

// A dialog that exists only once the window has it (no QML file of its own yet).
auto windowDialog(const char* objectName, const char* load = "load")
{
    return [=](Stage& stage, const Fixtures&, QString& error) {
        QObject* shown = stage.window()->findChild<QObject*>(QString::fromLatin1(objectName));
        if (!shown) {
            error = QStringLiteral("the window has no %1 yet").arg(QString::fromLatin1(objectName));
            return false;
        }
        if (load)
            Stage::call(shown, load);
        QMetaObject::invokeMethod(shown, "open");
        return true;
    };
}

// The scene with one object selected first.
auto selected(int index, std::function<bool(Stage&, const Fixtures&, QString&)> then)
{
    return [=](Stage& stage, const Fixtures& fixtures, QString& error) {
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
            error = QStringLiteral("the window has no %1 yet").arg(QString::fromLatin1(objectName));
            return false;
        }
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

void showTab(Stage& stage, const char* tabs, int index)
{
    if (QQuickItem* bar = stage.item(QString::fromLatin1(tabs)))
        bar->setProperty("currentIndex", index);
}

// The page setup dialog on one of its tabs.
auto pageSetup(int tab)
{
    return dialog("pageSetupDialog", "PageSetupDialog", "load",
                  [](Stage& s, const Fixtures&) { return QVariantList{s.view()->pageSettings()}; },
                  [tab](Stage& s, QObject*) { showTab(s, "pageSetupTabs", tab); });
}

bool help(Stage& stage, const Fixtures&, QString& error)
{
    stage.call("openHelp");
    stage.settle(300);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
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
    static const QList<Scene> list = {
        // The main window and its label windows.
        {"start", none, nothing},
        {"hauptfenster", sample, nothing},
        {"etikettenfenster", three, windowCall("arrangeDocuments", {QStringLiteral("cascade")})},
        {"nebeneinander", three, windowCall("arrangeDocuments", {QStringLiteral("horizontal")})},
        {"minimiert", three,
         [](Stage& stage, const Fixtures&, QString&) {
             stage.call("arrangeDocuments", {QStringLiteral("cascade")});
             const QVariantList documents = stage.window()->property("documents").toList();
             stage.call("minimizeDocument", {documents.at(0)});
             stage.call("minimizeDocument", {documents.at(1)});
             return true;
         }},
        {"zoom", sample, windowCall("setZoom", {4})},
        {"lineale", sample, windowCall("setZoom", {6})},
        {"eigenschaften", sample, selected(2, nothing)},
        {"mehrfachauswahl", sample, [](Stage& s, const Fixtures&, QString&) { return select(s, {0, 1}); }},
        {"objektliste", sample,
         [](Stage& stage, const Fixtures&, QString&) {
             stage.call("applyDisplaySettings", {QVariantMap{{QStringLiteral("objectList"), true}}});
             return select(stage, {4});
         }},
        {"platzieren", sample,
         [](Stage& stage, const Fixtures&, QString&) {
             Stage::call(activeDocument(stage), "beginPlacement", {1, QVariant()});
             return true;
         }},
        {"datensaetze", records,
         [](Stage& stage, const Fixtures&, QString& error) {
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
                    return QVariantList{QUrl::fromLocalFile(f.folder + QStringLiteral("/Lieferschein.pdf")), 3};
                })},

        // What the window offers once its menus, files and object dialog exist.
        {"menue-datei", sample, menu("fileMenu")},
        {"menue-bearbeiten", sample, menu("editMenu")},
        {"menue-ansicht", sample, menu("viewMenu")},
        {"menue-datenbank", records, menu("databaseMenu")},
        {"menue-extras", sample, menu("toolsMenu")},
        {"menue-fenster", three, menu("windowMenu")},
        {"menue-hilfe", sample, menu("helpMenu")},
        {"neues-etikett", none, windowDialog("newLabelWizard")},
        {"oeffnen", none, windowDialog("openFileDialog", nullptr)},
        {"text", sample, selected(0, windowDialog("objectPropertiesDialog"))},
        {"barcode", sample, selected(2, windowDialog("objectPropertiesDialog"))},
        {"formen", sample, selected(5, windowDialog("objectPropertiesDialog"))},
        {"frei-drehen", sample, selected(2, windowDialog("freeRotationDialog"))},
        {"einstellungen", sample, windowDialog("programSettingsDialog")},
        {"vorschau", sample, windowDialog("printPreviewDialog")},
        {"info", none, windowDialog("aboutDialog", nullptr)},
    };
    return list;
}

} // namespace marvolect::shots

// The data-source pane, "Datenquelle und Kopierfelder" and "Globale
// Variablen verwalten" on a real view, driven with mouse and keys.

#include "helpers_dialogs.h"
#include "../editor/data_source_fixtures.h"
#include "../editor/database_fixtures.h"

#include "language/Translation.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QtQuickTest/quicktest.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// The ten copy rows, and B1 a whole copy of T2 shown as a number.
EtkDocument copyLabel()
{
    // B1 is objects[2]; mode 6 and number format 3 are set here so the barcode test can check that
    // the pane hides and zeroes a format the document still holds.
    EtkDocument document = tenCopyRows();
    EtkObject& b1 = document.objects[2];
    b1.dataMode = 6;
    b1.numberFormat = 3;
    // Copy slot 11 holds the whole-source copy; the pane reads this entry back as the key "T:2".
    b1.copyFields[11] = EtkCopyField{'T', 2, 0, 0};
    return document;
}

} // namespace

// Each test builds its own DialogHarness, so views and dialogs never carry over; only m_folder, a
// temporary folder that lives as long as the test object, is shared, and init() empties it.
class VariableDialogsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // The data-source dialog, loaded and open, for the object at `index`.
    QObject* openSourceDialog(DialogHarness& h, int index)
    {
        // Returns nullptr at the first step that fails, so callers only need to QVERIFY the
        // result; the selection is set before "load" so the dialog loads the object at `index`.
        if (!h.openLabel(copyLabel()))
            return nullptr;
        h.view()->setSelection({index});
        QObject* dialog = h.create(QStringLiteral("VariableObjectDialog"));
        DialogHarness::call(dialog, "load");
        return h.open(dialog) ? dialog : nullptr;
    }

    // The pane is looked up again on each call rather than cached, so the tests always reach the
    // control that currently exists.
    QObject* pane(DialogHarness& h) { return h.control(QStringLiteral("dataSourcePane")); }

private slots:
    void init()
    {
        // init() runs before every test: clearing settings drops a variables folder stored by an
        // earlier test (see the "variables/directory" value set below), and deleting the files
        // removes Menge.VAR and felder.db left in the shared folder.
        clearSettings();
        QDir dir(m_folder.path());
        for (const QString& name : dir.entryList(QDir::Files))
            QVERIFY(dir.remove(name));
    }

    // A barcode in mode 6 gets no number-format control, and its settings report format 0 even
    // though copyLabel() stored 3; a text in the same mode keeps the format.
    void barcodeHasNoFieldType()
    {
        DialogHarness h;
        // Index 2 is B1 from copyLabel(), so the whole source comes from its slot 11.
        QVERIFY(openSourceDialog(h, 2));
        QVERIFY(h.control("wholeSource"));
        QVERIFY(!h.control("numberFormat"));
        QVariantMap settings = DialogHarness::call(pane(h), "settings").toMap();
        QCOMPARE(settings.value("numberFormat").toInt(), 0);
        QCOMPARE(settings.value("wholeSource").toString(), QStringLiteral("T:2"));

        // A text in the same mode offers it.
        h.view()->setSelection({1});
        // Object 1 is put into mode 6 with B:1 as its whole source and format 3 through the view,
        // and the pane then reloads to pick up the new selection.
        QVERIFY(h.view()->applyVariableSettings({{"mode", 6}, {"wholeSource", "B:1"}, {"numberFormat", 3}}));
        DialogHarness::call(pane(h), "load");
        QVERIFY(h.control("numberFormat"));
        QCOMPARE(DialogHarness::call(pane(h), "settings").toMap().value("numberFormat").toInt(), 3);
        h.saveForLooking("variable-object-mode6.png");
    }

    // OK on object 0 must keep every one of the ten copy rows and its mode 4.
    void tenCopyRowsSurviveOk()
    {
        DialogHarness h;
        QObject* dialog = openSourceDialog(h, 0);
        QVERIFY(dialog);
        // A copy is taken before OK so each slot can be compared with what was loaded.
        const EtkObject before = h.view()->document().objects.at(0);
        QVERIFY(h.control("copySource10"));
        QCOMPARE(h.control("copySource10")->property("currentText").toString(), QStringLiteral("Barcode (B:1)"));
        // Loaded without edits: nothing to apply.
        QCOMPARE(DialogHarness::call(pane(h), "changes").toMap(), QVariantMap());
        // The pane never offers the object itself.
        QStringList keys;
        for (const QVariant& choice : pane(h)->property("sourceChoices").toList())
            keys << choice.toMap().value("key").toString();
        // The empty key, meaning no source, comes first, and the other objects follow as "T:2"
        // then "B:1".
        QCOMPARE(keys, QStringList({"", "T:2", "B:1"}));
        h.saveForLooking("variable-object-rows.png");

        QVERIFY(h.click("variableDialogOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        const EtkObject after = h.view()->document().objects.at(0);
        // Only slots 1 to 10 are compared; slot 11 is not part of this check.
        for (int slot = 1; slot <= 10; ++slot)
            QCOMPARE(after.copyFields[slot], before.copyFields[slot]);
        QCOMPARE(after.dataMode, 4);
    }

    // OK without a change is no edit; the input rules fit the 720-pixel dialog.
    void unchangedOkAndRuleFields()
    {
        DialogHarness h;
        QObject* dialog = openSourceDialog(h, 1);
        QVERIFY(dialog);
        QVERIFY(h.click("variableDialogOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // An undo count of zero and a clean view show that OK without edits recorded nothing.
        QCOMPARE(h.view()->undoCount(), 0);
        QVERIFY(!h.view()->dirty());

        // The dialog is loaded again before it is reopened, so it starts from the document and not
        // from the last session.
        DialogHarness::call(dialog, "load");
        QVERIFY(h.open(dialog));
        // Mode 2 with input rules turned on shows the eight rule fields measured below.
        QVERIFY(h.click("dataMode2"));
        QVERIFY(h.click("useInputRules"));
        // The guard sets German back even when a QVERIFY returns early, because the other tests
        // compare German texts such as the status message.
        const auto restore = qScopeGuard([&] {
            applyProgramLanguage(QStringLiteral("de"));
            h.engine().retranslate();
        });
        for (const char* language : {"de", "en"}) {
            applyProgramLanguage(QLatin1String(language));
            h.engine().retranslate();
            // Waits until the window has been polished after retranslating; without this the
            // fields would still have their old widths when measured.
            QVERIFY(QQuickTest::qWaitForPolish(h.window()));
            h.saveForLooking(qPrintable(QStringLiteral("variable-object-rules-%1.png").arg(QLatin1String(language))));
            // The usable right edge is x + width - rightPadding; for example x 40, width 720 and
            // padding 20 give 740, and a field passes if it ends at or before 740.5, the half
            // pixel allowing for rounding.
            const double right = dialog->property("x").toDouble() + dialog->property("width").toDouble()
                                 - dialog->property("rightPadding").toDouble();
            for (const char* name : {"rulePrompt", "ruleChars", "ruleMaxLength", "ruleFixedLength", "ruleMaximum",
                                     "ruleChoices", "ruleSuffix", "rulePadSide"}) {
                QQuickItem* item = h.control(QLatin1String(name));
                QVERIFY2(item, name);
                const QRectF rect = DialogHarness::sceneRect(item);
                QVERIFY2(rect.right() <= right + 0.5,
                         qPrintable(QStringLiteral("%1 (%2) ends at %3, the dialog at %4")
                                        .arg(QLatin1String(name), QLatin1String(language))
                                        .arg(rect.right())
                                        .arg(right)));
            }
        }
    }

    // With mode 3 and no database field, OK is refused: the dialog stays open, shows a message,
    // and leaves both the document and the pane's edits as they were.
    void refusedOkStaysOpen()
    {
        DialogHarness h;
        QObject* dialog = openSourceDialog(h, 1);
        QVERIFY(dialog);
        QVERIFY(h.click("dataMode3"));
        QVERIFY(h.control("databaseField"));
        QVERIFY(h.click("variableDialogOk"));
        // Checked straight after the click without waiting, since a refused OK must not start
        // closing the dialog at all.
        QVERIFY(dialog->property("visible").toBool());
        QQuickItem* status = h.control("variableDialogStatus");
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(), QStringLiteral("Bitte ein Datenbankfeld angeben."));
        QCOMPARE(h.view()->document().objects.at(1).dataMode, 0);
        // The edits stay for another try.
        QCOMPARE(DialogHarness::call(pane(h), "settings").toMap().value("mode").toInt(), 3);
    }

    // A stored field the query no longer returns: the first entry of the
    // list can still be picked with the mouse.
    void firstFieldCanBePicked()
    {
        DialogHarness h;
        EtkDocument document = copyLabel();
        // The stored field "preis" is not among the columns Nr and Name that the query returns.
        document.objects[1].dataMode = 3;
        document.objects[1].databaseField = QStringLiteral("preis");
        QVERIFY(h.openLabel(document));
        // Builds felder.db in the shared folder with an Artikel table filled from a two-row
        // numbered CSV.
        const QString database =
            sqliteFromCsv(m_folder, QStringLiteral("felder.db"), QStringLiteral("Artikel"), numberedCsv(2));
        QVERIFY(h.view()->configureDatabase(database, QStringLiteral("SELECT Nr, Name FROM Artikel"), true));
        h.view()->setSelection({1});
        QObject* dialog = h.create(QStringLiteral("VariableObjectDialog"));
        DialogHarness::call(dialog, "load");
        QVERIFY(h.open(dialog));
        QQuickItem* box = h.control(QStringLiteral("databaseField"));
        QVERIFY(box);
        // The unknown stored name still shows as the edit text instead of being replaced by a list
        // entry.
        QCOMPARE(box->property("editText").toString(), QStringLiteral("preis"));
        QObject* popup = box->property("popup").value<QObject*>();
        // The popup is opened through its own method, so the test only clicks the list entry
        // itself.
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        QTRY_VERIFY(popup->property("opened").toBool());
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QQuickItem* first = nullptr;
        // itemAtIndex(0) gives the delegate of the first entry, the one this test checks can still
        // be picked.
        QVERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0)));
        QVERIFY(first);
        // The click goes to the centre of the entry, mapped to scene coordinates for the window.
        const QPointF center = first->mapToScene(QPointF(first->width() / 2, first->height() / 2));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, center.toPoint());
        QTRY_VERIFY(!popup->property("visible").toBool());
        // Picking the first entry replaces "preis" with "Nr", the first column of the query.
        QCOMPARE(box->property("editText").toString(), QStringLiteral("Nr"));
        QCOMPARE(DialogHarness::call(pane(h), "settings").toMap().value("databaseField").toString(),
                 QStringLiteral("Nr"));
    }

    // Mode 7 ties the text to a variable file: its save button waits for a folder, and saving,
    // reading, a failed read and OK are then checked in turn.
    void variableValueInThePane()
    {
        DialogHarness h;
        QObject* dialog = openSourceDialog(h, 1);
        QVERIFY(dialog);
        QVERIFY(h.click("dataMode7"));
        // Without a folder the VAR buttons wait.
        QVERIFY(h.type("variableName", "Menge"));
        QVERIFY(!h.control("saveVariable")->isEnabled());
        QVERIFY(h.view()->setVariableDirectory(QUrl::fromLocalFile(m_folder.path())));
        QVERIFY(h.control("saveVariable")->isEnabled());

        QVERIFY(h.type("variableValue", "17"));
        QVERIFY(h.click("saveVariable"));
        // Saving writes <name>.VAR as the UTF-8 byte order mark followed by the value.
        QCOMPARE(fileBytes(m_folder.filePath("Menge.VAR")), QByteArray("\xEF\xBB\xBF" "17"));
        QCOMPARE(pane(h)->property("variableNames").toStringList(), QStringList({"Menge"}));
        // The field is overwritten with "x" first, so that a successful read visibly puts back
        // "17".
        QVERIFY(h.type("variableValue", "x"));
        QVERIFY(h.click("readVariable"));
        QCOMPARE(h.control("variableValue")->property("text").toString(), QStringLiteral("17"));
        // After a successful read the pane shows no status control at all.
        QVERIFY(!h.control("dataSourceStatus"));

        // A failed read shows the view's message in red.
        QVERIFY(h.type("variableName", "fehlt"));
        QVERIFY(h.click("readVariable"));
        QQuickItem* status = h.control("dataSourceStatus");
        QVERIFY(status);
        // Only the start of the message is compared, since the view may add details after it.
        QVERIFY(status->property("text").toString().startsWith("Variablendatei konnte nicht gelesen werden."));
        QCOMPARE(status->property("color").value<QColor>(), QColor("#9e242b"));
        h.saveForLooking("variable-object-mode7.png");

        // OK stores the name; the written file feeds the preview.
        QVERIFY(h.type("variableName", "Menge"));
        QVERIFY(h.click("variableDialogOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // OK stores the variable name as the object's name, and the preview resolves it from
        // Menge.VAR to "17".
        QCOMPARE(h.view()->document().objects.at(1).name, QStringLiteral("Menge"));
        QCOMPARE(h.view()->selection().value("resolvedText").toString(), QStringLiteral("17"));
    }

    // With the settings cleared by init() there is no folder, so only the browse button is usable.
    void globalDialogWithoutFolder()
    {
        DialogHarness h;
        QVERIFY(h.openLabel(copyLabel()));
        QObject* dialog = h.create(QStringLiteral("GlobalVariablesDialog"));
        DialogHarness::call(dialog, "load");
        QVERIFY(h.open(dialog));
        for (const char* name : {"globalVariableName", "globalVariableContents", "globalVariableLoad",
                                 "globalVariableSave"})
            QVERIFY2(!h.control(name)->isEnabled(), name);
        QVERIFY(h.control("globalVariableBrowse")->isEnabled());
        h.saveForLooking("global-variables-empty.png");
    }

    void globalDialogOverwritesListedName()
    {
        // A file with "alt" and no byte order mark is written before the dialog exists, so the
        // dialog finds it when it loads.
        QFile file(m_folder.filePath("Menge.VAR"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("alt");
        file.close();
        DialogHarness h;
        EtkDocument document = copyLabel();
        document.objects[1].dataMode = 7;
        document.objects[1].name = QStringLiteral("Menge");
        QVERIFY(h.openLabel(document));
        h.view()->setSelection({1});
        QObject* dialog = h.create(QStringLiteral("GlobalVariablesDialog"));
        // Another window chose the folder: the dialog takes it over.
        applicationSettings().setValue("variables/directory", m_folder.path());
        DialogHarness::call(dialog, "load");
        QVERIFY(h.open(dialog));
        // The name is filled in from the selected object, and its contents from the existing file.
        QCOMPARE(h.control("globalVariableName")->property("editText").toString(), QStringLiteral("Menge"));
        QCOMPARE(h.control("globalVariableContents")->property("text").toString(), QStringLiteral("alt"));

        // The lower-case name is matched to the listed "Menge": saving asks before overwriting,
        // writes Menge.VAR, creates no menge.VAR, and brings back the listed spelling at index 0.
        QVERIFY(h.type("globalVariableName", "menge"));
        QCOMPARE(h.control("globalVariableName")->property("editText").toString(), QStringLiteral("menge"));
        QVERIFY(h.type("globalVariableContents", "neu"));
        QVERIFY(h.click("globalVariableSave"));
        QObject* confirm = dialog->findChild<QObject*>("globalVariableOverwrite");
        QVERIFY(confirm);
        QTRY_VERIFY(confirm->property("opened").toBool());
        h.saveForLooking("global-variables-overwrite.png");
        QVERIFY(h.click("confirmVariableOverwrite"));
        QTRY_VERIFY(!confirm->property("visible").toBool());

        QCOMPARE(fileBytes(m_folder.filePath("Menge.VAR")), QByteArray("\xEF\xBB\xBF" "neu"));
        QVERIFY(!QFile::exists(m_folder.filePath("menge.VAR")));
        QQuickItem* names = h.control("globalVariableName");
        QCOMPARE(names->property("editText").toString(), QStringLiteral("Menge"));
        QCOMPARE(names->property("currentIndex").toInt(), 0);
        QCOMPARE(h.control("globalVariableMessage")->property("text").toString(),
                 QStringLiteral("Globale Variable „Menge“ gespeichert."));
        // The selected object's preview follows the rewritten file at once.
        QCOMPARE(h.view()->selection().value("resolvedText").toString(), QStringLiteral("neu"));

        // "Abbrechen" leaves the file alone.
        QVERIFY(h.type("globalVariableContents", "nochmal"));
        QVERIFY(h.click("globalVariableSave"));
        QTRY_VERIFY(confirm->property("opened").toBool());
        // Cancelling closes the question and leaves the bytes written before.
        QVERIFY(h.click("cancelVariableOverwrite"));
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QCOMPARE(fileBytes(m_folder.filePath("Menge.VAR")), QByteArray("\xEF\xBB\xBF" "neu"));

        // A refused folder shows the message as an error.
        DialogHarness::call(dialog, "folderChosen", {QUrl::fromLocalFile(m_folder.filePath("fehlt"))});
        QQuickItem* message = h.control("globalVariableMessage");
        QCOMPARE(message->property("text").toString(),
                 QStringLiteral("Bitte einen vorhandenen lokalen Variablenordner auswählen."));
        QCOMPARE(message->property("color").value<QColor>(), QColor("#9e242b"));
        h.saveForLooking("global-variables-error.png");
    }
};

MARVOLECT_TEST_MAIN(VariableDialogsTest)
#include "tst_variable_dialogs.moc"

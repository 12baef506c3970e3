// The program's file choosers, driven as a user drives them: "Neu…" of the
// SQLite workbench takes a bare name (the filter's ".db" added), a typed
// absolute path and Return; it starts in the label's folder, then in the
// folder last used for databases; the workbench shows the database as a
// path. The folder chooser of the global variables picks the folder one
// stands in, even an empty one, and makes new folders.

#include "helpers_dialogs.h"

#include "../shell/helpers_mainwindow.h"
#include "language/Translation.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QTest>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

QFileDialog* waitForChooser()
{
    QFileDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = shownFileDialog()) != nullptr; }))
        return nullptr;
    return dialog;
}

// The dialog created, loaded as the program loads it, and open.
bool loadAndOpen(DialogHarness& h, const QString& name)
{
    QObject* dialog = h.create(name);
    if (!dialog)
        return false;
    DialogHarness::call(dialog, "load");
    return h.open(dialog);
}

// Types into the chooser's name field and presses Return there.
void typeAndReturn(QFileDialog* dialog, const QString& text)
{
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

class FileChooserTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyProgramLanguage(QStringLiteral("de")); }
    void init() { clearSettings(); }

    void newDatabaseTakesNamesAndPaths()
    {
        DialogHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.openLabel(page(100, 60)));
        QVERIFY(loadAndOpen(h, QStringLiteral("DatabaseCreateDialog")));

        // A bare name in the label's folder gets the filter's extension.
        QVERIFY(h.click(QStringLiteral("newDatabase")));
        QFileDialog* chooser = waitForChooser();
        QVERIFY(chooser);
        QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir(h.folder()).canonicalPath());
        QCOMPARE(chooser->nameFilters(), QStringList{QStringLiteral("SQLite-Datenbanken (*.db)")});
        typeAndReturn(chooser, QStringLiteral("artikel"));
        QTRY_VERIFY(!shownFileDialog());
        QTRY_VERIFY(QFileInfo::exists(h.path(QStringLiteral("artikel.db"))));
        QVERIFY(!QFileInfo::exists(h.path(QStringLiteral("artikel"))));
        QCOMPARE(h.control(QStringLiteral("databaseField"))->property("text").toString(),
                 QDir::toNativeSeparators(QFileInfo(h.path(QStringLiteral("artikel.db"))).absoluteFilePath()));

        // A typed absolute path into another folder works, and that folder is
        // where the next database chooser starts.
        QVERIFY(QDir(h.folder()).mkdir(QStringLiteral("daten")));
        const QString other = h.path(QStringLiteral("daten/kunden.db"));
        QVERIFY(h.click(QStringLiteral("newDatabase")));
        QVERIFY((chooser = waitForChooser()));
        typeAndReturn(chooser, other);
        QTRY_VERIFY(QFileInfo::exists(other));
        QTRY_VERIFY(!shownFileDialog());
        QVERIFY(!h.control(QStringLiteral("databaseField"))->property("text").toString().startsWith(QLatin1String("file:")));
        QVERIFY(h.click(QStringLiteral("openDatabase")));
        QVERIFY((chooser = waitForChooser()));
        QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir(h.path(QStringLiteral("daten"))).canonicalPath());
        // Escape cancels and changes nothing.
        QTest::keyClick(chooser, Qt::Key_Escape);
        QTRY_VERIFY(!shownFileDialog());
        QCOMPARE(h.control(QStringLiteral("databaseField"))->property("text").toString(), QDir::toNativeSeparators(other));
    }

    // Without a folder of its kind or of the label (a new label), a chooser
    // starts in the folder the program was started in.
    void chooserOfANewLabelStartsWhereTheProgramStarted()
    {
        DialogHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.view()->newDocument());
        QVERIFY(loadAndOpen(h, QStringLiteral("DatabaseCreateDialog")));
        QVERIFY(h.click(QStringLiteral("newDatabase")));
        QFileDialog* chooser = waitForChooser();
        QVERIFY(chooser);
        QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir::current().canonicalPath());
        QTest::keyClick(chooser, Qt::Key_Escape);
        QTRY_VERIFY(!shownFileDialog());
    }

    // A chooser has a size of its own, whatever opened it: the name, size,
    // type and date of each entry show whole, side by side.
    void columnsShowWhole()
    {
        DialogHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.openLabel(page(100, 60)));
        QVERIFY(QDir(h.folder()).mkdir(QStringLiteral("Verzeichnis der Lieferungen")));
        QFile csv(h.path(QStringLiteral("Lieferungen Dezember 2026.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(QByteArray(403, 'x'));
        csv.close();
        QVERIFY(loadAndOpen(h, QStringLiteral("DatabaseCreateDialog")));
        QVERIFY(h.click(QStringLiteral("openCsv")));
        QFileDialog* chooser = waitForChooser();
        QVERIFY(chooser);
        auto* list = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(list);
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 2);
        const auto cut = [list] {
            // What each column's entries need (the base class makes it public).
            const QAbstractItemView* entries = list;
            QStringList columns;
            for (int column = 0; column < 4; ++column) {
                if (list->header()->sectionSize(column) < entries->sizeHintForColumn(column))
                    columns << QStringLiteral("%1: %2 < %3").arg(column).arg(list->header()->sectionSize(column))
                                   .arg(entries->sizeHintForColumn(column));
            }
            if (list->header()->length() > list->viewport()->width())
                columns << QStringLiteral("%1 wide in %2").arg(list->header()->length()).arg(list->viewport()->width());
            return columns.join(QStringLiteral(", "));
        };
        QTRY_COMPARE(cut(), QString());
        if (const QString folder = qEnvironmentVariable("MARVOLECT_DIALOG_SHOTS"); !folder.isEmpty())
            chooser->grab().save(folder + QStringLiteral("/file-chooser.png"));
        QTest::keyClick(chooser, Qt::Key_Escape);
        QTRY_VERIFY(!shownFileDialog());
    }

    void folderChooserTakesTheFolderOneIsIn()
    {
        DialogHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.openLabel(page(100, 60)));
        const QString empty = h.path(QStringLiteral("leer"));
        QVERIFY(QDir().mkpath(empty));
        QVERIFY(h.view()->setVariableDirectory(QUrl::fromLocalFile(empty)));
        QVERIFY(loadAndOpen(h, QStringLiteral("GlobalVariablesDialog")));

        QVERIFY(h.click(QStringLiteral("globalVariableBrowse")));
        QFileDialog* chooser = waitForChooser();
        QVERIFY(chooser);
        QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir(empty).canonicalPath());
        // A new folder can be made here.
        auto* newFolder = chooser->findChild<QAbstractButton*>(QStringLiteral("newFolderButton"));
        QVERIFY(newFolder);
        QVERIFY(newFolder->isVisible() && newFolder->isEnabled());
        QTest::mouseClick(newFolder, Qt::LeftButton);
        QTRY_COMPARE(QDir(empty).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        // Back to the empty folder's parent and into a fresh empty one:
        // "Auswählen" is enabled there and takes it.
        const QString fresh = h.path(QStringLiteral("frisch"));
        QVERIFY(QDir().mkpath(fresh));
        chooser->setDirectory(fresh);
        auto* box = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        QAbstractButton* choose = box->button(QDialogButtonBox::Open);
        QVERIFY(choose);
        QCOMPARE(choose->text(), tx("Auswählen"));
        QTRY_VERIFY(choose->isEnabled());
        QTest::mouseClick(choose, Qt::LeftButton);
        QTRY_VERIFY(!shownFileDialog());
        QTRY_COMPARE(QDir(h.view()->variableDirectory().toLocalFile()).canonicalPath(), QDir(fresh).canonicalPath());
    }
};

MARVOLECT_TEST_MAIN(FileChooserTest)
#include "tst_filechooser.moc"

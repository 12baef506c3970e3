// Format templates: named templates in the data folder (names, listing,
// refusals), loading into a label of another rotation and applying it,
// saving under the page rules, and files that are not templates.

#include "editor_fixtures.h"
#include "testmain.h"

#include "document/EtkFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Tests LabelView's format templates in two forms: named templates in the Formatvorlagen folder
// under the application data location, which can be saved, listed, loaded and removed, and
// templates at chosen file URLs. init deletes that folder before each test, so refused calls can
// be checked for not creating it. writeTemplate writes any document straight through
// saveEtkFormat, without the view's name and page checks, so listing and loading can be tried on
// files the view itself would not write. Loading only returns a page-settings map; the label
// changes, with one undo step, only when setPageSettings applies that map.
const QString kInvalidName = QStringLiteral("Der Vorlagenname oder der Vorlagenordner ist ungültig.");

QString templateFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Formatvorlagen");
}

// Two columns of 40 x 25 mm labels on a 100 x 60 mm page.
EtkDocument twoColumns()
{
    // Two 40 mm columns from x 3 with a 5 mm gap reach 3 + 40 + 5 + 40 = 88 mm, within the 100 mm
    // page.
    EtkDocument document = page(100, 60);
    document.labelWidth = 40;
    document.labelHeight = 25;
    document.columns = 2;
    document.spacingX = 5;
    document.firstX = 3;
    document.firstY = 4;
    return document;
}

bool writeTemplate(const QString& path, EtkDocument document)
{
    // Returns true only when saveEtkFormat leaves the error empty, and the error is logged for the
    // failing test.
    QString error;
    if (!saveEtkFormat(path, document, error))
        qWarning("%s", qPrintable(error));
    return error.isEmpty();
}

} // namespace

class TestFormatTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }
    void init() { QDir(templateFolder()).removeRecursively(); }

    void namedTemplatesRoundTrip()
    {
        auto view = viewWith(twoColumns());
        QVERIFY(view->formatTemplateNames().isEmpty());
        QVERIFY(!QDir(templateFolder()).exists()); // made on the first save only

        // The name is trimmed, so the file is Standard.frm.
        QVERIFY2(view->saveNamedFormatTemplate(QStringLiteral(" Standard "), view->pageSettings()),
                 qPrintable(view->status()));
        QCOMPARE(view->status(), QStringLiteral("Formatvorlage gespeichert."));
        QVERIFY(QFile::exists(templateFolder() + QStringLiteral("/Standard.frm")));
        QCOMPARE(view->formatTemplateNames(), QStringList{QStringLiteral("Standard")});

        const QVariantMap loaded = view->loadNamedFormatTemplate(QStringLiteral("Standard"));
        QCOMPARE(loaded.value(QStringLiteral("formatName")).toString(), QStringLiteral("Standard"));
        for (const char* key : {"labelWidth", "labelHeight", "columns", "spacingX", "firstX", "firstY", "rotation"})
            QCOMPARE(loaded.value(QLatin1String(key)), view->pageSettings().value(QLatin1String(key)));
        // Saving, listing, loading and removing templates add no undo step.
        QCOMPARE(view->undoCount(), 0); // no operation changes the label

        QVERIFY(view->removeNamedFormatTemplate(QStringLiteral("Standard")));
        QCOMPARE(view->status(), QStringLiteral("Formatvorlage entfernt."));
        QVERIFY(view->formatTemplateNames().isEmpty());
        QVERIFY(!view->removeNamedFormatTemplate(QStringLiteral("Standard")));
        // A second removal fails with its own message and sets the error flag.
        QCOMPARE(view->status(), QStringLiteral("Die Formatvorlage konnte nicht entfernt werden."));
        QVERIFY(view->error());
    }

    void invalidNamesNeverReachTheFileSystem_data()
    {
        QTest::addColumn<QString>("name");
        // Names with full stops at either end, path or reserved characters, a tab, more than 128
        // characters, only spaces, or ".." are refused before any path is built.
        QTest::newRow("leading full stop") << QStringLiteral(".a");
        QTest::newRow("trailing full stop") << QStringLiteral("a.");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("colon") << QStringLiteral("a:b");
        QTest::newRow("double quote") << QStringLiteral("a\"b");
        QTest::newRow("tab") << QStringLiteral("a\tb");
        QTest::newRow("129 characters") << QString(129, QLatin1Char('x'));
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("parent folder") << QStringLiteral("..");
    }

    void invalidNamesNeverReachTheFileSystem()
    {
        QFETCH(QString, name);
        auto view = viewWith(twoColumns());
        QVERIFY(!view->saveNamedFormatTemplate(name, view->pageSettings()));
        QCOMPARE(view->status(), kInvalidName);
        QVERIFY(!QDir(templateFolder()).exists());
        QVERIFY(view->loadNamedFormatTemplate(name).isEmpty());
        QCOMPARE(view->status(), kInvalidName); // loading by name leaves the status
        QVERIFY(!view->removeNamedFormatTemplate(name));
        // 128 characters are a name.
        QVERIFY(view->saveNamedFormatTemplate(QString(128, QLatin1Char('x')), view->pageSettings()));
    }

    void listingTakesTemplateFilesOnly()
    {
        // A directory named x.frm must not be listed as a template.
        QVERIFY(QDir().mkpath(templateFolder() + QStringLiteral("/x.frm")));
        const QString folder = templateFolder();
        QVERIFY(writeTemplate(folder + QStringLiteral("/Etiketten.FRM"), twoColumns()));
        QVERIFY(writeTemplate(folder + QStringLiteral("/A.B.frm"), twoColumns()));
        QVERIFY(writeTemplate(folder + QStringLiteral("/b.txt"), twoColumns()));
        QTemporaryDir elsewhere;
        QVERIFY(writeTemplate(elsewhere.filePath(QStringLiteral("outside.frm")), twoColumns()));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("outside.frm")), folder + QStringLiteral("/Link.frm")));

        auto view = viewWith(twoColumns());
        // Only regular files with the extension frm in any case are listed, without the extension
        // and in sorted order. The inner full stop of A.B stays, while b.txt and the link are left
        // out.
        QCOMPARE(view->formatTemplateNames(), (QStringList{QStringLiteral("A.B"), QStringLiteral("Etiketten")}));
        QVERIFY(view->loadNamedFormatTemplate(QStringLiteral("Link")).isEmpty());
        // The link's name is refused for saving, so nothing is written to its target.
        QVERIFY(!view->saveNamedFormatTemplate(QStringLiteral("Link"), view->pageSettings()));
        QCOMPARE(view->status(), kInvalidName);
        QVERIFY(QFileInfo(folder + QStringLiteral("/Link.frm")).isSymLink()); // not written through
    }

    void aTurnedTemplateTurnsTheLabel()
    {
        // Stored at rotation 90, as the page settings turn a sheet.
        auto turned = viewWith(twoColumns());
        // setPageSettings with rotation 90 turns the sheet, and the turned document is then
        // written as a template.
        QVERIFY2(turned->setPageSettings({{"rotation", 90}}), qPrintable(turned->status()));
        const EtkDocument stored = turned->document();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quer.frm"));
        QVERIFY(writeTemplate(path, stored));

        auto view = viewWith(page(100, 60));
        // Loading gives the format as it was before the turn, together with rotation 90, and takes
        // the name "Quer" from the file name.
        const QVariantMap map = view->loadFormatTemplate(QUrl::fromLocalFile(path));
        // The label's orientation: the format as it was before the turn.
        const QVariantMap unturned = viewWith(twoColumns())->pageSettings();
        for (const char* key : {"pageWidth", "pageHeight", "labelWidth", "labelHeight", "firstX", "firstY",
                                "spacingX", "spacingY", "marginRight", "marginBottom", "columns", "rows"})
            QCOMPARE(map.value(QLatin1String(key)).toDouble(), unturned.value(QLatin1String(key)).toDouble());
        QCOMPARE(map.value(QStringLiteral("rotation")).toInt(), 90);
        QCOMPARE(map.value(QStringLiteral("formatName")).toString(), QStringLiteral("Quer"));

        // Applying the map reproduces the turned layout exactly and adds one undo step.
        QVERIFY2(view->setPageSettings(map), qPrintable(view->status()));
        // The template's format exactly as stored.
        const QVariantMap applied = view->pageSettings();
        for (const char* key : {"pageWidth", "pageHeight", "labelWidth", "labelHeight", "firstX", "firstY",
                                "spacingX", "spacingY", "marginRight", "marginBottom", "columns", "rows", "rotation"})
            QCOMPARE(applied.value(QLatin1String(key)).toDouble(), turned->pageSettings().value(QLatin1String(key)).toDouble());
        QCOMPARE(view->undoCount(), 1);
    }

    void savingFollowsThePageRules()
    {
        QTemporaryDir dir;
        auto view = viewWith(twoColumns());
        QVariantMap tooWide = view->pageSettings();
        // Three columns need 3 + 3×40 + 2×5 = 133 mm, more than the 100 mm page, so nothing is
        // written.
        tooWide.insert(QStringLiteral("columns"), 3);
        const QString path = dir.filePath(QStringLiteral("zu breit.frm"));
        QVERIFY(!view->saveFormatTemplate(QUrl::fromLocalFile(path), tooWide));
        QCOMPARE(view->status(), QStringLiteral("Die Etikettenaufteilung muss vollständig auf die Seite passen."));
        QVERIFY(!QFile::exists(path));

        // Only local files ending in .frm are accepted, so a .txt path and an https URL are both
        // refused.
        QVERIFY(!view->saveFormatTemplate(QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt"))),
                                          view->pageSettings()));
        QCOMPARE(view->status(), QStringLiteral("Bitte eine lokale Datei mit der Endung .frm wählen."));
        QVERIFY(!view->saveFormatTemplate(QUrl(QStringLiteral("https://example.com/a.frm")), view->pageSettings()));

        // Without a stored format name the file's name serves.
        const QString upper = dir.filePath(QStringLiteral("Versand 100x50.FRM"));
        QVERIFY2(view->saveFormatTemplate(QUrl::fromLocalFile(upper), view->pageSettings()),
                 qPrintable(view->status()));
        QCOMPARE(view->loadFormatTemplate(QUrl::fromLocalFile(upper)).value(QStringLiteral("formatName")).toString(),
                 QStringLiteral("Versand 100x50"));
        // Saving to a file leaves the label unchanged.
        QCOMPARE(view->undoCount(), 0);
    }

    void filesThatAreNoTemplates()
    {
        QTemporaryDir dir;
        auto view = viewWith(twoColumns());
        const QString good = dir.filePath(QStringLiteral("gut.frm"));
        EtkDocument noted = twoColumns();
        noted.formatNotes = QStringLiteral("Bögen zu 2 Etiketten, hochkant einlegen");
        QVERIFY(writeTemplate(good, noted));
        QFile file(good);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The notes make the file longer than 370 bytes, so a cut at 360 bytes and a cut 3 bytes
        // short of the end test two different checks.
        QVERIFY(bytes.size() > 370);

        const auto loadBytes = [&](const QByteArray& content) {
            const QString path = dir.filePath(QStringLiteral("kaputt.frm"));
            QFile out(path);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(content);
            out.close();
            return view->loadFormatTemplate(QUrl::fromLocalFile(path));
        };
        // 360 bytes fail the size check before the file is parsed.
        QVERIFY(loadBytes(bytes.left(360)).isEmpty());
        QCOMPARE(view->status(), QStringLiteral("Die Formatvorlage hat eine ungültige Größe."));
        // A file only 3 bytes short passes the size check but is reported as incomplete.
        QVERIFY(loadBytes(bytes.left(bytes.size() - 3)).isEmpty());
        QVERIFY(view->error());
        QVERIFY2(view->status().startsWith(QStringLiteral("Die Etikettendatei ist unvollständig")),
                 qPrintable(view->status()));
        // A missing file sets the error flag.
        QVERIFY(view->loadFormatTemplate(QUrl::fromLocalFile(dir.filePath(QStringLiteral("fehlt.frm")))).isEmpty());
        QVERIFY(view->error());
        QVERIFY(view->loadFormatTemplate(QUrl(QStringLiteral("https://example.com/a.frm"))).isEmpty());
        QCOMPARE(view->status(), QStringLiteral("Bitte eine lokale FRM-Vorlage wählen."));
        QCOMPARE(view->undoCount(), 0);
    }
};

MARVOLECT_TEST_MAIN(TestFormatTemplates)
#include "tst_format_templates.moc"

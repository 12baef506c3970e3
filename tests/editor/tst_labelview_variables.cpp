// The view's global-variable folder: where it comes from, the setting, the
// signals, keeping views in step, and reading and writing variable files
// with the preview showing what was written.

#include "editor_fixtures.h"
#include "preferences_fixtures.h"
#include "testmain.h"

#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Status text expected for every folder that refusedFolders rejects.
const QString kFolderMessage = QStringLiteral("Bitte einen vorhandenen lokalen Variablenordner auswählen.");

QString storedFolder()
{
    return applicationSettings().value("variables/directory").toString();
}

void storeFolder(const QString& path)
{
    applicationSettings().setValue("variables/directory", path);
}

// A failed QVERIFY or QCOMPARE in this void helper records the failure and leaves only the helper;
// the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A text showing the global variable "Menge".
EtkDocument showingMenge()
{
    EtkObject object = numbered(text("alt", 5, 5, 40, 8, -1), 1);
    object.dataMode = 7;
    object.name = QStringLiteral("Menge");
    return withObjects({object});
}

// Selecting object 0 emits selectionChanged. Tests therefore call this only after checking their
// FolderSignals counts, or the selection count would be off by one.
QString shownText(LabelView& view)
{
    view.setSelection({0});
    return view.selection().value("resolvedText").toString();
}

// Counts the three notifications of a folder change.
struct FolderSignals
{
    // The counts come out in a fixed order: folder, document, selection. Tests compare them as one
    // list.
    explicit FolderSignals(LabelView& view)
        : folder(&view, &LabelView::variableDirectoryChanged)
        , document(&view, &LabelView::documentChanged)
        , selection(&view, &LabelView::selectionChanged)
    {
    }
    QList<int> counts() const { return {int(folder.count()), int(document.count()), int(selection.count())}; }
    QSignalSpy folder, document, selection;
};

} // namespace

// m_a and m_b live as long as the test object, so every test function shares them. Slots run in
// declaration order, and files() expects no Menge.VAR in m_a; signalsAndSync and files therefore
// delete the files they write.
class LabelViewVariablesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_a, m_b;

private slots:
    void initTestCase() { withoutPrinters(); }
    void init() { clearSettings(); }

    void configuredFolder()
    {
        storeFolder(m_a.path());
        QCOMPARE(LabelView().variableDirectory(), QUrl::fromLocalFile(m_a.path()));

        // A vanished folder gives none; the setting keeps its value.
        const QString gone = m_a.path() + "/weg";
        storeFolder(gone);
        QVERIFY(LabelView().variableDirectory().isEmpty());
        QCOMPARE(storedFolder(), gone);

        // The predecessor's folder applies only while the setting is empty.
        PredecessorSettings predecessor;
        // The setting at this point still holds the vanished path, which is not empty, so the
        // predecessor's folder is ignored.
        predecessor.set("GlobalVerzeichnis", m_b.path());
        QVERIFY(LabelView().variableDirectory().isEmpty());
        storeFolder(QString());
        LabelView view;
        QCOMPARE(view.variableDirectory(), QUrl::fromLocalFile(m_b.path()));
        // Choosing a folder writes its local path back into the setting.
        QVERIFY(view.setVariableDirectory(QUrl::fromLocalFile(m_a.path())));
        QCOMPARE(storedFolder(), m_a.path());
        // Clearing stores an empty setting, after which the predecessor's counts again.
        QVERIFY(view.setVariableDirectory(QUrl()));
        QVERIFY(view.variableDirectory().isEmpty());
        QVERIFY(applicationSettings().contains("variables/directory"));
        QCOMPARE(storedFolder(), QString());
        // syncVariableDirectory re-reads the settings. With the stored value now empty, the view
        // falls back to the predecessor's m_b.
        view.syncVariableDirectory();
        QCOMPARE(view.variableDirectory(), QUrl::fromLocalFile(m_b.path()));
    }

    // The rows cover a plain file, a missing path, a web URL, a file URL with a host name and a
    // relative URL; each is refused the same way. The file for the first row is written here,
    // before the rows are built.
    void refusedFolders_data()
    {
        QTest::addColumn<QUrl>("url");
        writeFile(m_a.path() + "/datei.txt", "x");
        QTest::newRow("file") << QUrl::fromLocalFile(m_a.path() + "/datei.txt");
        QTest::newRow("missing") << QUrl::fromLocalFile(m_a.path() + "/fehlt");
        QTest::newRow("web") << QUrl("https://example.org/vars");
        QTest::newRow("share") << QUrl("file://server" + m_a.path());
        QTest::newRow("relative") << QUrl("vars");
    }

    // The view first gets the valid folder m_b, so the refusal can be seen to keep it: same
    // folder, unchanged setting, error status and no signal at all.
    void refusedFolders()
    {
        QFETCH(QUrl, url);
        const auto view = viewWith(showingMenge());
        QVERIFY(view->setVariableDirectory(QUrl::fromLocalFile(m_b.path())));
        FolderSignals spies(*view);
        QVERIFY(!view->setVariableDirectory(url));
        QCOMPARE(view->status(), kFolderMessage);
        QVERIFY(view->error());
        QCOMPARE(view->variableDirectory(), QUrl::fromLocalFile(m_b.path()));
        QCOMPARE(storedFolder(), m_b.path());
        QCOMPARE(spies.counts(), QList<int>({0, 0, 0}));
    }

    void signalsAndSync()
    {
        const auto view = viewWith(showingMenge());
        FolderSignals spies(*view);
        QVERIFY(view->setVariableDirectory(QUrl::fromLocalFile(m_a.path())));
        // One folder change emits the folder, document and selection signals once each.
        QCOMPARE(spies.counts(), QList<int>({1, 1, 1}));
        // The same folder again: prepared, stored and announced once more.
        storeFolder("anderswo");
        QVERIFY(view->setVariableDirectory(QUrl::fromLocalFile(m_a.path())));
        QCOMPARE(spies.counts(), QList<int>({2, 2, 2}));
        QCOMPARE(storedFolder(), m_a.path());

        // The setting already equals the current folder, so syncing changes nothing and emits
        // nothing.
        view->syncVariableDirectory();
        QCOMPARE(spies.counts(), QList<int>({2, 2, 2}));
        // Another window chose another folder.
        writeFile(m_b.path() + "/Menge.VAR", "aus B");
        storeFolder(m_b.path());
        // A setting changed from outside is picked up on sync. The view emits all three signals
        // and re-resolves "Menge" from the file in m_b.
        view->syncVariableDirectory();
        QCOMPARE(spies.counts(), QList<int>({3, 3, 3}));
        QCOMPARE(view->variableDirectory(), QUrl::fromLocalFile(m_b.path()));
        QCOMPARE(shownText(*view), QStringLiteral("aus B"));
        QVERIFY(QFile::remove(m_b.path() + "/Menge.VAR"));
    }

    void files()
    {
        const auto view = viewWith(showingMenge());
        // With no folder chosen, writing is refused with its own message and no variable names are
        // listed.
        QVERIFY(!view->writeVariableFile("Menge", "1"));
        QCOMPARE(view->status(), QStringLiteral("Bitte einen vorhandenen VAR-Ordner auswählen."));
        QCOMPARE(view->variableFileNames(), QStringList());

        QVERIFY(view->setVariableDirectory(QUrl::fromLocalFile(m_a.path())));
        // Reading a file that does not exist returns only ok = false. The error status starts with
        // the message and then the full path of the .VAR file.
        QVariantMap read = view->readVariableFile("Menge");
        QCOMPARE(read, QVariantMap({{"ok", false}}));
        QVERIFY(view->error());
        QVERIFY(view->status().startsWith("Variablendatei konnte nicht gelesen werden. " + m_a.path() + "/Menge.VAR"));

        FolderSignals spies(*view);
        // A successful write emits all three signals and makes the preview show the new value at
        // once. The file then appears in the list of names without its extension.
        QVERIFY(view->writeVariableFile("Menge", "42 Stück"));
        QCOMPARE(view->status(), QStringLiteral("Globale Variable „Menge“ gespeichert."));
        QVERIFY(!view->error());
        QCOMPARE(spies.counts(), QList<int>({1, 1, 1}));
        QCOMPARE(shownText(*view), QStringLiteral("42 Stück"));
        QCOMPARE(view->variableFileNames(), QStringList({"Menge"}));

        read = view->readVariableFile("Menge");
        QCOMPARE(read, QVariantMap({{"ok", true}, {"value", "42 Stück"}}));
        QCOMPARE(view->status(), QStringLiteral("Globale Variable „Menge“ geladen."));
        // A name containing a slash is refused before any file is touched; the status quotes the
        // name.
        QVERIFY(!view->writeVariableFile("a/b", "1"));
        QCOMPARE(view->status(), QStringLiteral("Ungültiger Name für eine globale Variable. a/b"));
        QVERIFY(QFile::remove(m_a.path() + "/Menge.VAR"));
    }

    // A variable image that only the first folder fills: with the second the
    // preview cannot be made, and the view keeps the first.
    void failedPreviewKeepsFolder()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // Only m_a holds a base64-encoded PNG. m_b's file content is not an image the preview can
        // make.
        writeFile(m_a.path() + "/Bild.VAR", encoded(image, "PNG").toBase64());
        writeFile(m_b.path() + "/Bild.VAR", QByteArray("AAAA"));

        EtkObject source = numbered(text("AAAA", 5, 5, 40, 8, -1), 1);
        source.dataMode = 7;
        source.name = QStringLiteral("Bild");
        EtkObject graphic = box(ObjectKind::Graphic, 50, 5, 10, 10);
        // The graphic's own bytes are not a picture, so only the variable source can fill it.
        graphic.imageData = QByteArray("kein Bild");
        graphic.imageSource = EtkImageSource{EtkValueReference{'T', 1, {}}, true};
        // The folder is stored before the view is built, so the document opens with m_a, where the
        // image can be made; documentOpen confirms that.
        storeFolder(m_a.path());
        const auto view = viewWith(withObjects({source, graphic}));
        QVERIFY(view->documentOpen());

        FolderSignals spies(*view);
        QVERIFY(!view->setVariableDirectory(QUrl::fromLocalFile(m_b.path())));
        QVERIFY(view->error());
        QVERIFY(view->status().contains(QStringLiteral("konnte nicht geladen werden")));
        QCOMPARE(view->variableDirectory(), QUrl::fromLocalFile(m_a.path()));
        QCOMPARE(storedFolder(), m_a.path());
        QCOMPARE(spies.counts(), QList<int>({0, 0, 0}));
    }
};

MARVOLECT_TEST_MAIN(LabelViewVariablesTest)
#include "tst_labelview_variables.moc"

// Opening, importing and saving labels on real files in temporary folders,
// the refusals that leave view and files alone, and the file services
// around them.

#include "../document/etklegacy_fixtures.h"
#include "document/EtkLayout.h"
#include "editor_fixtures.h"
#include "test_files.h"
#include "testmain.h"

#include "document/EtkFile.h"
#include "language/Translation.h"
#include "print/PrinterSettings.h"
#include "render/LabelImage.h"
#include "pdf_page.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>

#include <sys/stat.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Runs a LabelView against real label files in temporary folders: opening, saving and importing
// old labels, the embedded pictures a background worker decodes, and the services that name files
// (identities, references, suggested output names, the save dialog). The helpers write and read
// labels through saveEtk and loadEtk directly, so each check compares the view's state with the
// bytes actually on disk. The refusal tests take a ViewSnapshot before the operation and compare a
// fresh one afterwards. Any change to the document, source, dirty flag, history counts or pending
// legacy import then fails them. Each test makes its own QTemporaryDir, and init clears the
// settings first, so no test depends on another's files or settings.
EtkDocument twoTexts()
{
    EtkDocument document = page();
    document.objects = {text(QStringLiteral("Alpha"), 10, 10, 30, 10, -1),
                        text(QStringLiteral("Beta"), 10, 30, 30, 10, -1)};
    updateEtkLayout(document);
    return document;
}

// Success is judged by the error text, not by saveEtk's return value: the result is true only when
// saveEtk leaves error empty. A failed save is also logged, so a failed QVERIFY shows the writer's
// reason.
bool writeLabel(const QString& path, const EtkDocument& document)
{
    QString error;
    if (!saveEtk(path, document, error))
        qWarning("saveEtk: %s", qPrintable(error));
    return error.isEmpty();
}

// An unreadable file gives an empty array, so a comparison with the expected bytes fails instead
// of aborting the test.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On a failed load this logs the reason and returns a default-constructed document, so the
// caller's checks on its contents are what fail.
EtkDocument readLabel(const QString& path)
{
    EtkDocument document;
    QString error;
    if (!loadEtk(path, document, error))
        qWarning("loadEtk: %s", qPrintable(error));
    return document;
}

// What a refused or failed operation must leave as it was.
struct ViewSnapshot
{
    // The whole document is compared, so a refusal that touched any object, layout or setting
    // shows up, not only a changed source or flag.
    EtkDocument document;
    QUrl sourceUrl;
    bool dirty;
    int undoCount;
    int redoCount;
    bool legacyImportPending;

    explicit ViewSnapshot(const LabelView& view)
        : document(view.document())
        , sourceUrl(view.sourceUrl())
        , dirty(view.dirty())
        , undoCount(view.undoCount())
        , redoCount(view.redoCount())
        , legacyImportPending(view.legacyImportPending())
    {
    }
    // The defaulted comparison checks all six fields memberwise; it needs EtkDocument and QUrl to
    // be equality-comparable.
    bool operator==(const ViewSnapshot&) const = default;
};

// Turns backslashes into forward slashes so the expected linked-label paths can be written with
// '/' whatever separator the writer used.
QString renamed(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

class TestLabelViewFiles : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole class, before the first test, unlike init, which runs before each
    // one.
    void initTestCase() { withoutPrinters(); }
    // Clears settings before each test, so folders remembered by earlier tests cannot change the
    // suggested or starting folders here.
    void init() { clearSettings(); }

    void openEditSaveRoundTrip()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("erstes.etk"));
        const QString second = dir.filePath(QStringLiteral("zweites.etk"));
        QVERIFY(writeLabel(first, twoTexts()));
        EtkDocument other = page(80, 40);
        // The second label is 80 wide, so the check after the second open can tell which page the
        // view is showing.
        QVERIFY(writeLabel(second, other));

        LabelView view;
        QVERIFY2(view.openDocument(QUrl::fromLocalFile(first)), qPrintable(view.status()));
        QVERIFY(!view.error());
        QCOMPARE(view.sourceUrl(), QUrl::fromLocalFile(first));
        // A label written by saveEtk opens as version 16; the save status below repeats that
        // number.
        QCOMPARE(view.documentVersion(), 16);
        QVERIFY(!view.dirty());

        // One committed edit makes the view dirty and leaves one undo step, which the save must
        // keep.
        QVERIFY(commitEdit(view, [](EtkDocument& d) { d.objects[1].text = QStringLiteral("Gamma"); }));
        QVERIFY(view.dirty());
        const QString target = dir.filePath(QStringLiteral("Größe 1.etk"));
        QSignalSpy changed(&view, &LabelView::documentChanged);
        QSignalSpy history(&view, &LabelView::historyChanged);
        QVERIFY2(view.saveDocument(QUrl::fromLocalFile(target)), qPrintable(view.status()));
        QCOMPARE(view.status(), QStringLiteral("ETK v16 gespeichert. Größe 1.etk"));
        QVERIFY(!view.error());
        QVERIFY(!view.dirty());
        QVERIFY(view.canUndo()); // saving keeps the history
        // Saving emits documentChanged and historyChanged exactly once each, even though the
        // history itself is kept.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(history.count(), 1);
        QCOMPARE(view.sourceUrl(), QUrl::fromLocalFile(target));
        QCOMPARE(readLabel(target).objects.at(1).text, QStringLiteral("Gamma"));
        QVERIFY(view.undo());
        // Undoing past the saved state makes the view dirty again, so the clean state follows the
        // position in the history and not the mere fact of a save.
        QVERIFY(view.dirty());

        // A second label replaces the first with an empty history.
        QVERIFY(view.openDocument(QUrl::fromLocalFile(second)));
        // Comparing with 80.0 shows the page came from the second label, since twoTexts uses the
        // default page.
        QCOMPARE(view.pageWidth(), 80.0);
        QVERIFY(!view.canUndo());
        QVERIFY(!view.canRedo());
        QVERIFY(!view.dirty());
    }

    // A label of photos shows at once and its pictures follow, decoded once
    // by a worker at the window's size (never whole); what the view writes
    // before they follow shows them all the same.
    void photosFollowTheLabel()
    {
        QTemporaryDir dir;
        const auto photoLabel = [&dir](const QString& name, const QColor& colour) {
            QImage photo(2600, 2000, QImage::Format_RGB32);
            photo.fill(colour);
            EtkObject picture = box(ObjectKind::Graphic, 10, 10, 26, 20);
            picture.imageData = encoded(photo, "PNG");
            EtkDocument document = page();
            document.objects = {picture};
            const QString path = dir.filePath(name);
            return writeLabel(path, document) ? QUrl::fromLocalFile(path) : QUrl();
        };
        const QColor green(0, 160, 0);
        const QUrl first = photoLabel(QStringLiteral("gruen.etk"), green);
        LabelView view;
        // Fixes the window size so the worker decodes at a known size and the page transform below
        // maps to known pixels.
        view.setSize(QSizeF(532, 332));
        // labelPicturesDecoded is a running total, so the test compares differences from this
        // value and ignores decodes by earlier tests.
        const qint64 before = labelPicturesDecoded();
        QVERIFY2(view.openDocument(first), qPrintable(view.status()));
        // The picture spans 10 to 36 mm across and 10 to 30 mm down, so (23, 20) mm is its centre,
        // mapped here to window pixels.
        const QPoint centre = view.pageTransform().map(QPointF(23, 20)).toPoint();
        const QImage pending = painted(view);
        saveForLooking(pending, "photo-pending.png");
        // Right after opening, the picture has not been decoded yet, so its centre is not yet
        // green.
        QVERIFY(!near(pending.pixelColor(centre), green));
        // QTRY_VERIFY polls while the event loop runs, which lets the worker's result arrive and
        // be painted.
        QTRY_VERIFY(near(painted(view).pixelColor(centre), green));
        saveForLooking(painted(view), "photo-shown.png");
        QCOMPARE(labelPicturesDecoded() - before, 1);
        // 200 / 25.4 gives pixels per millimetre for 200 dpi: 26 mm gives 204.7 and 20 mm gives
        // 157.5, which the expected size rounds up to 205 by 158.
        const std::optional<QImage> shown = decodedLabelPicture(view.document().objects.first(), 200 / 25.4);
        QVERIFY(shown);
        QCOMPARE(shown->size(), QSize(205, 158)); // 26 x 20 mm at 200 dpi

        const QColor blue(0, 0, 200);
        // The PDF is exported at once after the second open, before its picture can be expected to
        // have followed, so the export must draw the picture itself.
        QVERIFY(view.openDocument(photoLabel(QStringLiteral("blau.etk"), blue)));
        const QString pdf = dir.filePath(QStringLiteral("blau.pdf"));
        QVERIFY2(view.exportPdf(QUrl::fromLocalFile(pdf)), qPrintable(view.status()));
        QString error;
        // At 25.4 dpi one pixel is one millimetre, so pixel (23, 20) is the picture's centre in
        // page millimetres.
        const QImage exported = renderedPdfPage(pdf, 1, 25.4, error);
        QVERIFY2(!exported.isNull(), qPrintable(error));
        QVERIFY(near(exported.pixelColor(23, 20), blue));
    }

    // The pictures of a label of photos settle after one worker's round, each
    // decoded once: also a picture drawn at a second size; damaged pictures
    // show as when the label is opened (a warning, or an error that stops
    // what would go out without the picture).
    void photosSettleOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("decodes");
        // The photo is decoded once at its own size and once at the copy's smaller size: 2
        // decodes.
        QTest::newRow("copy at another size") << "copy" << 2;
        // The loop adds 98 metafiles to the one photo, giving the 99 graphics whose decodes are
        // expected.
        QTest::newRow("damaged metafiles") << "metafiles" << 99;
        // The photo and the damaged PNG are each attempted once: 2 decodes.
        QTest::newRow("damaged photo") << "png" << 2;
    }

    void photosSettleOnce()
    {
        QFETCH(QString, kind);
        QFETCH(int, decodes);
        QTemporaryDir dir;
        const QColor green(0, 160, 0);
        QImage photo(2048, 2048, QImage::Format_RGB32); // 4 megapixels: shown once decoded
        photo.fill(green);
        // The blue channel of one pixel is the length of the row's kind (4, 9 or 3), so each row's
        // PNG bytes differ and no earlier row's decode can be reused.
        photo.setPixel(0, 0, qRgb(0, 0, kind.size())); // a photo of its own: none decoded before
        EtkObject picture = box(ObjectKind::Graphic, 10, 10, 20, 20);
        picture.imageData = encoded(photo, "PNG");
        EtkDocument document = page();
        document.objects = {picture};
        if (kind == QLatin1String("metafiles")) {
            // An EMF whose header record has no size: the label keeps it, the
            // window shows none.
            for (int i = 1; i < 99; ++i) { // as many graphics as a label holds
                // Each metafile is an 88-byte record, zero except for the fields set below;
                // writing the loop index into it makes every metafile's bytes different.
                QByteArray emf(88, '\0');
                qToLittleEndian<quint32>(1, emf.data());
                qToLittleEndian<qint32>(99, emf.data() + 16);
                qToLittleEndian<qint32>(99, emf.data() + 20);
                qToLittleEndian<quint32>(0x464D4520u, emf.data() + 40);
                qToLittleEndian<qint32>(i, emf.data() + 60);
                // The metafiles are placed away from both the photo and the copy, so they cannot
                // change the pixels sampled below.
                EtkObject metafile = box(ObjectKind::Graphic, 60, 40, 5, 5);
                metafile.imageData = emf;
                document.objects.append(metafile);
            }
        } else if (kind == QLatin1String("png")) {
            // A noisy image compresses poorly, so half its PNG bytes still contain the header
            // while the picture data is cut short.
            QImage noise(64, 64, QImage::Format_RGB32);
            for (int y = 0; y < noise.height(); ++y) {
                for (int x = 0; x < noise.width(); ++x)
                    noise.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
            }
            EtkObject damaged = box(ObjectKind::Graphic, 60, 40, 5, 5);
            const QByteArray whole = encoded(noise, "PNG");
            damaged.imageData = whole.left(whole.size() / 2); // the header tells its size
            document.objects.append(damaged);
        }
        const QString path = dir.filePath(QStringLiteral("fotos.etk"));
        QVERIFY(writeLabel(path, document));

        LabelView view;
        view.setSize(QSizeF(532, 332));
        const qint64 before = labelPicturesDecoded();
        QVERIFY2(view.openDocument(QUrl::fromLocalFile(path)), qPrintable(view.status()));
        // The photo spans 10 to 30 mm both ways, so its centre is (20, 20) mm.
        const QPoint photoCentre = view.pageTransform().map(QPointF(20, 20)).toPoint();
        // The copy sits at x 40 mm with width 10 and y 10 mm with height 10, so its centre is (45,
        // 15) mm.
        const QPoint copyCentre = view.pageTransform().map(QPointF(45, 15)).toPoint();
        // Checked before any wait, so the photo is shown as pending no matter which row runs.
        QVERIFY(!near(painted(view).pixelColor(photoCentre), green));
        if (kind == QLatin1String("copy")) {
            // Copied and made smaller while the worker decodes: the copy shares
            // the picture's bytes and is drawn at another size.
            QVERIFY(commitEdit(view, [](EtkDocument& d) {
                EtkObject copy = d.objects.first();
                copy.x = 40;
                // Width, height and their stored values are all set, so the copy really is drawn
                // at 10 by 10 mm and needs a decode of its own.
                copy.width = copy.storedWidth = 10;
                copy.height = copy.storedHeight = 10;
                d.objects.append(copy);
            }));
        }

        if (kind == QLatin1String("png")) {
            // The damaged picture's failure is reported by the worker after the open, so the error
            // is polled for and not checked at once.
            QTRY_VERIFY(view.error());
            // The name G2 matches the damaged graphic being the document's second object.
            const QString message = QStringLiteral("Die eingebettete Grafik „G2“ konnte nicht geladen werden.");
            QCOMPARE(view.status(), message);
            // Nothing goes out without it.
            QVERIFY(!view.exportPdf(QUrl::fromLocalFile(dir.filePath(QStringLiteral("fotos.pdf")))));
            QCOMPARE(view.status(), message);
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("fotos.pdf"))));
        } else {
            QTRY_VERIFY(near(painted(view).pixelColor(photoCentre), green));
            if (kind == QLatin1String("copy"))
                QTRY_VERIFY(near(painted(view).pixelColor(copyCentre), green));
            else
                QVERIFY2(view.status().contains(QStringLiteral("Windows-Metadatei")), qPrintable(view.status()));
        }
        // Settled: what needs the pictures at once decodes none again.
        QCOMPARE(view.printPreviewImage().isEmpty(), kind == QLatin1String("png"));
        QCOMPARE(labelPicturesDecoded() - before, decodes);
    }

    void openFailuresKeepTheLabel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not local") << "url";
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("garbled") << "garbled";
    }

    void openFailuresKeepTheLabel()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("gut.etk"));
        QVERIFY(writeLabel(good, twoTexts()));
        LabelView view;
        QVERIFY(view.openDocument(QUrl::fromLocalFile(good)));
        // The edit makes the view dirty with an undo step, so the snapshot covers a non-trivial
        // state that a failed open must not discard.
        QVERIFY(commitEdit(view, [](EtkDocument& d) { d.objects[0].x = 20; }));
        const ViewSnapshot before(view);

        const QString bad = dir.filePath(QStringLiteral("schlecht.etk"));
        QUrl url = QUrl::fromLocalFile(bad);
        // The good label's bytes are the source for the truncated and garbled rows, so those files
        // look like a label up to the point of damage.
        const QByteArray bytes = readBytes(good);
        if (kind == QLatin1String("url"))
            url = QUrl(QStringLiteral("https://example.invalid/a.etk"));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("schlecht.etk")));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        else if (kind == QLatin1String("truncated"))
            QVERIFY(writeBytes(bad, bytes.left(bytes.size() / 2)));
        else if (kind == QLatin1String("garbled"))
            QVERIFY(writeBytes(bad, QByteArray(bytes.size(), '\xA5')));

        QVERIFY(!view.openDocument(url));
        QVERIFY(view.error());
        QVERIFY(!view.status().isEmpty());
        // Only the URL refusal has a fixed message; the other rows need just some non-empty error
        // text.
        if (kind == QLatin1String("url"))
            QCOMPARE(view.status(), QStringLiteral("Bitte eine lokale Etikettendatei auswählen."));
        QVERIFY(before == ViewSnapshot(view));
    }

    // Every refusal and every writer failure leaves view and files as they were.
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString suffix = QStringLiteral("Bitte einen lokalen Dateinamen mit der Endung .etk wählen.");
        QTest::newRow(".etk.bak") << "a.etk.bak" << suffix;
        QTest::newRow("no suffix") << "a" << suffix;
        QTest::newRow("not local") << "https://example.invalid/a.etk" << suffix;
        QTest::newRow("folder") << "ordner.etk" << QString();
        QTest::newRow("missing folder") << "fehlt/a.etk" << QString();
        QTest::newRow("editing locked") << "editing" << QStringLiteral("Das Speichern von Etiketten ist gesperrt.");
        QTest::newRow("saving locked") << "saving" << QStringLiteral("Das Speichern von Etiketten ist gesperrt.");
    }

    void saveRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Created before every row, for the folder row, whose target is this directory named like
        // a label.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ordner.etk")));
        // The .etk.bak row targets this existing file, and its content must survive the refusal.
        const QString existing = dir.filePath(QStringLiteral("a.etk.bak"));
        QVERIFY(writeBytes(existing, "keep me"));
        const QString source = dir.filePath(QStringLiteral("quelle.etk"));
        QVERIFY(writeLabel(source, twoTexts()));
        const QByteArray sourceBytes = readBytes(source);

        LabelView view;
        QVERIFY(view.openDocument(QUrl::fromLocalFile(source)));
        QVERIFY(commitEdit(view, [](EtkDocument& d) { d.objects[0].text = QStringLiteral("neu"); }));
        const ViewSnapshot before(view);

        // Only the https row stays a remote URL; every other name is made a local file under the
        // temporary folder.
        QUrl target = name.startsWith(QLatin1String("https:")) ? QUrl(name) : QUrl::fromLocalFile(dir.filePath(name));
        if (name == QLatin1String("editing"))
            view.setEditingLocked(true);
        if (name == QLatin1String("saving"))
            view.setProperty("savingLocked", true);
        if (name == QLatin1String("editing") || name == QLatin1String("saving"))
            target = QUrl::fromLocalFile(source);

        QVERIFY(!view.saveDocument(target));
        QVERIFY(view.error());
        if (message.isEmpty())
            QVERIFY(!view.status().isEmpty()); // the writer's own message
        else
            QCOMPARE(view.status(), message);
        QVERIFY(before == ViewSnapshot(view));
        QCOMPARE(readBytes(existing), QByteArray("keep me"));
        QCOMPARE(readBytes(source), sourceBytes);
        // A refused save into fehlt/a.etk must not create the missing folder either.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("fehlt"))));
    }

    void saveSuffixInCapitalsAndWithoutDocument()
    {
        QTemporaryDir dir;
        LabelView empty;
        // A view with no document refuses to save without setting any status.
        QVERIFY(!empty.saveDocument(QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.etk")))));
        QVERIFY(empty.status().isEmpty());

        auto view = viewWith(twoTexts());
        // An upper-case .ETK suffix is accepted, unlike the refused .etk.bak and suffix-less
        // names.
        const QString target = dir.filePath(QStringLiteral("GROSS.ETK"));
        QVERIFY2(view->saveDocument(QUrl::fromLocalFile(target)), qPrintable(view->status()));
        QCOMPARE(readLabel(target).objects.size(), 2);
    }

    void openIsAllowedInPrintModeButImportIsNot()
    {
        QTemporaryDir dir;
        const QString current = dir.filePath(QStringLiteral("neu.etk"));
        const QString old = dir.filePath(QStringLiteral("alt.etk"));
        QVERIFY(writeLabel(current, twoTexts()));
        QVERIFY(writeBytes(old, legacyfix::everyKind(10).bytes()));
        LabelView view;
        // The editing lock is the print mode named in the refusal message below.
        view.setEditingLocked(true);
        QVERIFY(!view.importLegacyDocument(QUrl::fromLocalFile(old)));
        QCOMPARE(view.status(), QStringLiteral("Der Etikettenimport ist im Druckmodus gesperrt."));
        // The refused import leaves the view without a document.
        QVERIFY(!view.documentOpen());
        // Opening a current label is still allowed under the same lock.
        QVERIFY(view.openDocument(QUrl::fromLocalFile(current)));
        QVERIFY(view.documentOpen());
    }

    void importedOldLabelIsNeverWrittenOver()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("alt.etk"));
        const QByteArray oldBytes = legacyfix::everyKind(10).bytes();
        QVERIFY(writeBytes(old, oldBytes));
        const QString refusal = QStringLiteral("Bitte einen anderen Dateinamen wählen, damit das alte Etikett erhalten bleibt.");

        LabelView view;
        QVERIFY2(view.importLegacyDocument(QUrl::fromLocalFile(old)), qPrintable(view.status()));
        // The view keeps the old file as its source and marks the import pending until a save
        // creates a new file.
        QVERIFY(view.legacyImportPending());
        QCOMPARE(view.sourceUrl(), QUrl::fromLocalFile(old));
        QVERIFY(view.missingFonts().isEmpty()); // Arial is drawn with its metric twin
        QVERIFY(view.status().startsWith(
            QStringLiteral("Altes Etikett importiert. Beim Speichern wird eine neue ETK-v16-Datei angelegt.")));

        // Also through another spelling of the same path.
        for (const QString& spelling : {old, dir.path() + QStringLiteral("/./alt.etk")}) {
            QVERIFY(!view.saveDocument(QUrl::fromLocalFile(spelling)));
            QCOMPARE(view.status(), refusal);
            QVERIFY(view.legacyImportPending());
        }

        const QString saved = dir.filePath(QStringLiteral("neu.etk"));
        QVERIFY2(view.saveDocument(QUrl::fromLocalFile(saved)), qPrintable(view.status()));
        QVERIFY(!view.legacyImportPending());
        // Either version number is accepted for the newly created file.
        QVERIFY(view.documentVersion() == 16 || view.documentVersion() == 17);
        QVERIFY(!readLabel(saved).legacy);

        // The old file stays refused after the save, even though legacyImportPending is now false.
        QVERIFY(!view.saveDocument(QUrl::fromLocalFile(old)));
        QCOMPARE(view.status(), refusal);
        QCOMPARE(readBytes(old), oldBytes);
        // On Linux another case is another file.
        QVERIFY2(view.saveDocument(QUrl::fromLocalFile(dir.filePath(QStringLiteral("ALT.etk")))),
                 qPrintable(view.status()));
        QCOMPARE(readBytes(old), oldBytes);
    }

    void copyFieldIsSavedWithItsCurrentValue()
    {
        EtkDocument document = twoTexts();
        EtkObject& copy = document.objects[1];
        // The second text gets a copy field pointing at the first object's number and a stale
        // text, so saving must replace that text with the source's current value.
        copy.dataMode = 6;
        copy.copyFields[11] = EtkCopyField{'T', document.objects[0].number, 0, 0};
        copy.text = QStringLiteral("veraltet");
        auto view = viewWith(document);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("kopie.etk"));
        QVERIFY2(view->saveDocument(QUrl::fromLocalFile(target)), qPrintable(view->status()));
        QCOMPARE(readLabel(target).objects.at(1).text, QStringLiteral("Alpha"));
        // The view's own document is updated too, not only the written file, and the source object
        // keeps its text.
        QCOMPARE(view->document().objects.at(1).text, QStringLiteral("Alpha"));
        QCOMPARE(view->document().objects.at(0).text, QStringLiteral("Alpha"));
    }

    void savingIntoASiblingFolderRebasesReferences()
    {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("a")) && root.mkpath(QStringLiteral("b")));
        // folge.etk exists next to the label, while fehlt.etk is never created, so the two
        // linked-label entries are rebased differently.
        QVERIFY(writeLabel(root.filePath(QStringLiteral("a/folge.etk")), page()));
        EtkDocument document = twoTexts();
        document.database.driver = QStringLiteral("QSQLITE");
        document.database.fileName = QStringLiteral("daten.sqlite");
        document.printSettings = EtkPrintSettings{};
        // Entries are name=count lines: the existing folge.etk becomes ../a/folge.etk after the
        // move, while the missing fehlt.etk is written unchanged.
        document.printSettings->linkedLabels = QStringLiteral("folge.etk=2\nfehlt.etk=1");
        const QString source = root.filePath(QStringLiteral("a/etikett.etk"));
        QVERIFY(writeLabel(source, document));

        LabelView view;
        QVERIFY(view.openDocument(QUrl::fromLocalFile(source)));
        QVERIFY(commitEdit(view, [](EtkDocument& d) { d.objects[0].x = 12; }));
        QVERIFY(commitEdit(view, [](EtkDocument& d) { d.objects[0].x = 14; }));
        // The history is now S0 (opened), S1 (x 12) and S2 (x 14) with S1 current, so the save
        // must rebase a state on each side of the current one.
        QVERIFY(view.undo()); // one state on each side of the current one
        const QString target = root.filePath(QStringLiteral("b/etikett.etk"));
        QVERIFY2(view.saveDocument(QUrl::fromLocalFile(target)), qPrintable(view.status()));
        QVERIFY(!view.dirty());

        const auto check = [](const EtkDocument& d) {
            // The relative database file is rewritten from the label's new folder b to reach the
            // same file in a.
            QCOMPARE(d.database.fileName, QStringLiteral("../a/daten.sqlite"));
            QCOMPARE(renamed(d.printSettings->linkedLabels), QStringLiteral("../a/folge.etk=2\nfehlt.etk=1"));
        };
        check(readLabel(target));
        check(view.document());
        // Undo leads to S0, and the two redos back to S2, where x is 14; each state checked shows
        // the rebased references.
        QVERIFY(view.undo());
        check(view.document());
        QVERIFY(view.redo());
        QVERIFY(view.redo());
        check(view.document());
        QCOMPARE(view.document().objects.at(0).x, 14.0);
        // The label it came from keeps its own references.
        QCOMPARE(readLabel(source).database.fileName, QStringLiteral("daten.sqlite"));
    }

    void carriedDriverSettingsEnterTheView()
    {
        QTemporaryDir dir;
        EtkDocument first = twoTexts();
        // The first field enables the settings for the named printer; the options are CUPS
        // name/value pairs.
        first.printerSettings = EtkLabelPrinterSettings{true, QStringLiteral("Etiketten"), {}, {{QStringLiteral("PageSize"), QStringLiteral("w100h60")}}};
        EtkDocument second = twoTexts();
        second.printerSettings = EtkLabelPrinterSettings{true, QStringLiteral("Büro"), {}, {{QStringLiteral("Duplex"), QStringLiteral("None")}}};
        EtkDocument notApplied = twoTexts();
        // With its first field false, this label's A4 setting for Etiketten is not taken over, so
        // that printer keeps the first label's value.
        notApplied.printerSettings = EtkLabelPrinterSettings{false, QStringLiteral("Etiketten"), {}, {{QStringLiteral("PageSize"), QStringLiteral("A4")}}};
        const QStringList paths = {dir.filePath(QStringLiteral("1.etk")), dir.filePath(QStringLiteral("2.etk")),
                                   dir.filePath(QStringLiteral("3.etk"))};
        QVERIFY(writeLabel(paths[0], first) && writeLabel(paths[1], second) && writeLabel(paths[2], notApplied));

        LabelView view;
        for (const QString& path : paths)
            QVERIFY(view.openDocument(QUrl::fromLocalFile(path)));
        // Opening three labels leaves two entries, one per printer whose settings were enabled,
        // each joined with no base settings.
        QCOMPARE(view.labelPrinterSettings().size(), 2);
        QCOMPARE(view.labelPrinterSettings().value(QStringLiteral("Etiketten")),
                 joinPrinterSettings({}, first.printerSettings.cups));
        QCOMPARE(view.labelPrinterSettings().value(QStringLiteral("Büro")),
                 joinPrinterSettings({}, second.printerSettings.cups));
    }

    void missingFontsAreReportedOnce()
    {
        EtkDocument document = twoTexts();
        // Case and surrounding space variants of one family and an empty family test that each
        // missing family is reported once under one spelling.
        const QStringList families = {QStringLiteral("Arial"), QStringLiteral("arial"), QStringLiteral("Wingdings"),
                                      QStringLiteral(" Wingdings "), QStringLiteral("Times New Roman"),
                                      QStringLiteral("Courier New"), QString()};
        document.objects.clear();
        for (const QString& family : families) {
            EtkObject object = text(QStringLiteral("x"), 1, 1, 10, 5, -1);
            object.fontFamily = family;
            document.objects.append(object);
        }
        // The barcode repeats Wingdings, which must not add a second entry.
        EtkObject code = barcode(20, QStringLiteral("A1"), 20, 20, 40, 15);
        code.fontFamily = QStringLiteral("Wingdings");
        document.objects.append(code);
        EtkObject shape = rectangle(1, 40, 5, 5, Qt::black);
        // A shape's font family is not reported, although no such font exists.
        shape.fontFamily = QStringLiteral("Keine Solche Schrift");
        document.objects.append(shape);
        updateEtkLayout(document);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("schriften.etk"));
        QVERIFY(writeLabel(path, document));
        LabelView view;
        QVERIFY(view.openDocument(QUrl::fromLocalFile(path)));
        QCOMPARE(view.missingFonts(), QStringList{QStringLiteral("Wingdings")});
        QCOMPARE(view.status(), QStringLiteral("Nicht installierte Schriften werden ersetzt: Wingdings"));
        // Missing fonts set the error flag but the document still opens.
        QVERIFY(view.error());
        QVERIFY(view.documentOpen());
    }

    void fileIdentityAndStartupFiles()
    {
        QTemporaryDir dir;
        const QString upper = dir.filePath(QStringLiteral("Etikett.etk"));
        const QString lower = dir.filePath(QStringLiteral("etikett.etk"));
        // Two files whose names differ only in case, so identities must keep case and tell them
        // apart.
        QVERIFY(writeBytes(upper, "1") && writeBytes(lower, "2"));
        QVERIFY(QFile::link(upper, dir.filePath(QStringLiteral("verweis.etk"))));
        // Expected identities use the canonical folder, since the temporary path itself may pass
        // through a symbolic link.
        const QString canonicalDir = QFileInfo(dir.path()).canonicalFilePath();
        LabelView view;

        QCOMPARE(view.documentFileIdentity(QUrl::fromLocalFile(upper)), canonicalDir + QStringLiteral("/Etikett.etk"));
        QCOMPARE(view.documentFileIdentity(QUrl::fromLocalFile(lower)), canonicalDir + QStringLiteral("/etikett.etk"));
        // The symbolic link resolves to the file it points at.
        QCOMPARE(view.documentFileIdentity(QUrl::fromLocalFile(dir.filePath(QStringLiteral("verweis.etk")))),
                 canonicalDir + QStringLiteral("/Etikett.etk"));
        // Neither x nor Neu.etk exists, so the expected identity is the cleaned path under
        // dir.path() and not the canonical folder.
        QCOMPARE(view.documentFileIdentity(QUrl::fromLocalFile(dir.path() + QStringLiteral("/x/../Neu.etk"))),
                 dir.path() + QStringLiteral("/Neu.etk"));
        QVERIFY(view.documentFileIdentity(QUrl(QStringLiteral("https://example.invalid/a.etk"))).isEmpty());

        QVERIFY(view.startupFileExists(QUrl::fromLocalFile(upper)));
        // A folder is not a startup file, even though the path exists.
        QVERIFY(!view.startupFileExists(QUrl::fromLocalFile(dir.path())));
        QVERIFY(!view.startupFileExists(QUrl::fromLocalFile(dir.filePath(QStringLiteral("fehlt.etk")))));
        QVERIFY(!view.startupFileExists(QUrl(QStringLiteral("https://example.invalid/a.etk"))));
    }

    void localFileReferences()
    {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("a/sub")) && root.mkpath(QStringLiteral("b")));
        const QString label = root.filePath(QStringLiteral("a/etikett.etk"));
        QVERIFY(writeLabel(label, twoTexts()));
        const auto url = [&](const char* relative) { return QUrl::fromLocalFile(root.filePath(QLatin1String(relative))); };
        const QString sibling = root.filePath(QStringLiteral("b/bild.png"));

        LabelView view;
        // Without an open label no folder is known, so the reference stays absolute.
        QCOMPARE(view.localFileReference(url("a/bild.png")), root.filePath(QStringLiteral("a/bild.png")));
        QVERIFY(view.openDocument(QUrl::fromLocalFile(label)));
        // Each case gives a URL, whether a path relative to the open label's folder is allowed,
        // and the expected reference.
        const struct
        {
            QUrl url;
            bool allowRelative;
            QString expected;
        } cases[] = {
            {url("a/bild.png"), true, QStringLiteral("bild.png")},
            {url("a/sub/bild.png"), true, QStringLiteral("sub/bild.png")},
            {url("b/bild.png"), true, sibling},
            {url("a/sub/bild.png"), false, root.filePath(QStringLiteral("a/sub/bild.png"))},
            {QUrl::fromLocalFile(dir.path()), true, dir.path()},
            {QUrl(QStringLiteral("https://example.invalid/bild.png")), true, QString()},
        };
        for (const auto& c : cases)
            QCOMPARE(view.localFileReference(c.url, c.allowRelative), c.expected);
    }

    void suggestedOutputFiles()
    {
        QTemporaryDir dir;
        QDir root(dir.path());
        LabelView view;
        // Without a label: the folder the program was started in.
        QCOMPARE(view.suggestedOutputFile(QStringLiteral("x.pdf")),
                 QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("x.pdf"))));
        // The folder of the last opened or saved label wins over it.
        QVERIFY(root.mkdir(QStringLiteral("zuletzt")));
        // Remembering a label under the labels kind moves the suggestion into that label's folder.
        view.rememberFolder(QStringLiteral("labels"), QUrl::fromLocalFile(root.filePath(QStringLiteral("zuletzt/alt.etk"))));
        QCOMPARE(view.suggestedOutputFile(QStringLiteral("x.pdf")),
                 QUrl::fromLocalFile(root.filePath(QStringLiteral("zuletzt/x.pdf"))));

        QVERIFY(root.mkdir(QStringLiteral("a")));
        const QString label = root.filePath(QStringLiteral("a/etikett.etk"));
        QVERIFY(writeLabel(label, twoTexts()));
        QVERIFY(view.openDocument(QUrl::fromLocalFile(label)));
        QCOMPARE(view.suggestedOutputFile(QStringLiteral("Kunde/Nr:7 <a|b> \"?*\\.pdf")),
                 QUrl::fromLocalFile(root.filePath(QStringLiteral("a/Kunde_Nr_7 _a_b_ ____.pdf"))));
    }

    void chooseSaveFileDialog()
    {
        QTemporaryDir dir;
        LabelView view;
        QString seen;
        // Answers the dialog once it shows: cancels it, or chooses the type
        // of that index, types the name and saves.
        const auto answer = [&](bool accept, const QString& typed = QString(), int type = -1) {
            // The dialog is modal, so the answer is queued with a zero timer and runs inside the
            // dialog's own event loop once chooseSaveFile has shown it.
            QTimer::singleShot(0, [&, accept, typed, type] {
                QFileDialog* dialog = nullptr;
                // The last visible file dialog among the top-level windows is taken as the one to
                // answer.
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible())
                        dialog = d;
                }
                if (!dialog) {
                    seen = QStringLiteral("no dialog");
                    return;
                }
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // The dialog's title, button and field labels, default suffix, start folder,
                // modality and typed name are joined with '|' for one comparison.
                seen = QStringList{dialog->windowTitle(), dialog->labelText(QFileDialog::Accept),
                                   dialog->labelText(QFileDialog::Reject), dialog->labelText(QFileDialog::FileName),
                                   dialog->labelText(QFileDialog::FileType), dialog->labelText(QFileDialog::LookIn),
                                   dialog->defaultSuffix(), dialog->directory().path(),
                                   QString::number(dialog->windowModality()), edit ? edit->text() : QString()}
                           .join(QLatin1Char('|'));
                if (!accept) {
                    dialog->reject();
                    return;
                }
                if (type >= 0) {
                    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                    types->setCurrentIndex(type);
                    // As a choice of the user.
                    emit types->activated(type);
                    emit types->textActivated(types->currentText());
                }
                if (edit)
                    edit->setText(typed);
                // accept is virtual, so the cast still runs QFileDialog's own accept.
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog checks the typed name
            });
        };
        const QUrl suggested = QUrl::fromLocalFile(dir.filePath(QStringLiteral("vorschlag.etk")));
        const QStringList filters = {QStringLiteral("Etiketten (*.etk)"), QStringLiteral("Alle Dateien (*)")};

        answer(false);
        // A cancelled dialog returns an empty URL; seen confirms the German labels, the etk
        // default suffix, the suggested folder and name, and application modality.
        QCOMPARE(view.chooseSaveFile(QStringLiteral("Etikett speichern"), suggested, filters, QStringLiteral("etk")), QUrl());
        QCOMPARE(seen,
                 QStringLiteral("Etikett speichern|Speichern|Abbrechen|Dateiname:|Dateityp:|Suchen in:|etk|%1|%2|vorschlag.etk")
                     .arg(dir.path())
                     .arg(int(Qt::ApplicationModal)));

        // A bare name takes the extension of the chosen type.
        const QStringList graphics = {QStringLiteral("PNG-Grafik (*.png)"), QStringLiteral("JPEG-Grafik (*.jpg *.jpeg)")};
        // Each case gives the filters, default suffix, typed name, type index to choose (-1 keeps
        // the first) and the file name the call must return.
        const struct
        {
            QStringList filters;
            QString suffix, typed;
            int type;
            QString saved;
        } cases[] = {
            {filters, QStringLiteral("etk"), QStringLiteral("neu"), -1, QStringLiteral("neu.etk")},
            {filters, QStringLiteral("etk"), QStringLiteral("Lager 1.5"), -1, QStringLiteral("Lager 1.5.etk")},
            {filters, QStringLiteral("etk"), QStringLiteral("alt.ETK"), -1, QStringLiteral("alt.ETK")},
            {graphics, QStringLiteral("png"), QStringLiteral("bild"), 1, QStringLiteral("bild.jpg")},
            {graphics, QStringLiteral("png"), QStringLiteral("bild.png"), 1, QStringLiteral("bild.png")},
        };
        for (const auto& c : cases) {
            answer(true, c.typed, c.type);
            QCOMPARE(view.chooseSaveFile(QStringLiteral("Speichern"), suggested, c.filters, c.suffix),
                     QUrl::fromLocalFile(dir.filePath(c.saved)));
        }

        // With a kind of file the dialog starts in the folder last used for
        // it, the suggested name kept, and remembers the one chosen.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("neu")));
        // A typed relative name is taken relative to the dialog's folder, and the etk suffix is
        // added.
        answer(true, QStringLiteral("neu/erster"));
        QCOMPARE(view.chooseSaveFile(QStringLiteral("Speichern"), suggested, filters, QStringLiteral("etk"), QString(),
                                     QStringLiteral("printPdf")),
                 QUrl::fromLocalFile(dir.filePath(QStringLiteral("neu/erster.etk"))));
        // Choosing a file with a kind remembers that file's folder under the kind.
        QCOMPARE(view.lastFolder(QStringLiteral("printPdf")), QUrl::fromLocalFile(dir.filePath(QStringLiteral("neu"))));
        answer(false);
        view.chooseSaveFile(QStringLiteral("Speichern"), suggested, filters, QStringLiteral("etk"), QString(),
                            QStringLiteral("printPdf"));
        // The cancelled second dialog shows it opened in the remembered folder neu while still
        // proposing vorschlag.etk.
        QVERIFY2(seen.endsWith(dir.filePath(QStringLiteral("neu")) + QStringLiteral("|%1|vorschlag.etk")
                                                                         .arg(int(Qt::ApplicationModal))),
                 qPrintable(seen));
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewFiles)
#include "tst_labelview_files.moc"

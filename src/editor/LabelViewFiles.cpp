// Opening, importing and saving label files, and the small file services
// the QML files call around them.

#include "editor/LabelView.h"

#include "document/EtkFile.h"
#include "editor/BusyWork.h"
#include "editor/FileChooser.h"
#include "editor/SaveFileNames.h"
#include "language/Translation.h"
#include "print/LinkedLabels.h"
#include "print/PrinterSettings.h"
#include "render/LabelImage.h"
#include "render/LabelRenderer.h"
#include "values/LabelDatabase.h"
#include "values/LabelVariables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QQuickWindow>

namespace marvolect {

namespace {

// References relative to the label's folder must still point at the same
// files once the label lives in another folder.
void rebaseExternalReferences(EtkDocument& document, const QString& oldLabelPath, const QString& newLabelPath)
{
    EtkDatabaseSettings& database = document.database;
    if ((database.active || !database.driver.isEmpty()) && isSqliteDatabaseDriver(database.driver))
        database.fileName = rebaseSqliteReference(database.fileName, oldLabelPath, newLabelPath);
    if (document.printSettings)
        document.printSettings->linkedLabels =
            rebaseLinkedLabels(document.printSettings->linkedLabels, oldLabelPath, newLabelPath);
}

// Whether the system draws `name` with a face meant for it. fontconfig lists
// no "Arial" but draws it with its metric twin; only a name that falls back
// to the family of an unknown name is truly missing.
class InstalledFonts
{
public:
    InstalledFonts()
        : m_families(QFontDatabase::families())
        , m_fallback(QFontInfo(QFont(QStringLiteral("Marvolect No Such Family 7f3a"))).family())
    {
    }

    bool has(const QString& name) const
    {
        if (m_families.contains(name, Qt::CaseInsensitive))
            return true;
        const QString drawnWith = QFontInfo(QFont(name)).family();
        return !drawnWith.isEmpty() && drawnWith.compare(m_fallback, Qt::CaseInsensitive) != 0;
    }

private:
    QStringList m_families;
    QString m_fallback;
};

// Pictures that take a core longer than about a tenth of a second to
// decode are shown once decoded, after the label itself.
constexpr qint64 kPicturesLaterPixels = qint64(4) * 1024 * 1024;

// The pixels of a raster picture as its file gives them.
qint64 picturePixels(const EtkObject& object)
{
    return object.kind == ObjectKind::Graphic ? labelPictureCost(object, 0).filePixels : 0;
}

// What a label's pictures weigh, which is most of what writing it takes.
qint64 pictureBytes(const EtkDocument& document)
{
    qint64 bytes = document.background.size();
    for (const EtkObject& object : document.objects)
        bytes += object.imageData.size();
    return bytes;
}

} // namespace

bool LabelView::picturesFollow(const EtkDocument& document)
{
    qint64 pixels = 0;
    for (const EtkObject& object : document.objects)
        pixels += picturePixels(object);
    return pixels >= kPicturesLaterPixels;
}

bool LabelView::pictureFollows(const EtkObject& object)
{
    return picturePixels(object) >= kPicturesLaterPixels;
}

bool LabelView::openDocument(const QUrl& source)
{
    return loadDocument(source, false);
}

bool LabelView::importLegacyDocument(const QUrl& source)
{
    if (m_editingLocked) {
        setStatus(tx("Der Etikettenimport ist im Druckmodus gesperrt."), true);
        return false;
    }
    return loadDocument(source, true);
}

bool LabelView::loadDocument(const QUrl& source, bool legacyImport)
{
    if (!source.isLocalFile()) {
        setStatus(tx("Bitte eine lokale Etikettendatei auswählen."), true);
        return false;
    }
    const QString path = QFileInfo(source.toLocalFile()).absoluteFilePath();
    EtkDocument document;
    QString error;
    bool loaded = false;
    // A label with photos takes seconds to read, and more to decode its
    // pictures: it shows first, its pictures once a worker has decoded them
    // at the window's size on the free cores.
    runWhileBusy(QFileInfo(path).size(), [&] {
        loaded = loadEtk(path, document, error, legacyImport);
        if (loaded)
            decodeLabelBackground(document);
    });
    if (!loaded) {
        setStatus(error, true);
        return false;
    }
    m_picturesLater = picturesFollow(document);
    if (!setDocument(std::move(document), QUrl::fromLocalFile(path)))
        return false;

    const EtkLabelPrinterSettings& carried = m_currentState.document.printerSettings;
    if (carried.inLabel && !carried.printer.isEmpty()) {
        const QByteArray blob = joinPrinterSettings(carried.devmode, carried.cups);
        if (!blob.isEmpty())
            m_labelPrinterSettings.insert(carried.printer, blob);
    }

    const QStringList missing = missingFonts();
    if (!missing.isEmpty())
        setStatus(tx("Nicht installierte Schriften werden ersetzt: %1").arg(missing.join(QStringLiteral(", "))), true);
    return true;
}

void LabelView::decodePicturesLater()
{
    if (!m_renderer || !m_renderer->picturesPending() || m_picturesDecoding)
        return;
    m_picturesDecoding = true;
    // The worker decodes into the shared store what the shown label draws;
    // the view takes them from there once back on its own thread.
    const QPointer<LabelView> view(this);
    m_pictureDecoder.start([document = m_renderer->preparedDocument(), view] {
        const QList<QImage> pictures = LabelRenderer::decodePictures(document, LabelRenderer::Editor);
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [view, pictures] {
                    if (view)
                        view->picturesDecoded(pictures);
                },
                Qt::QueuedConnection);
        }
    });
}

void LabelView::picturesDecoded(const QList<QImage>& pictures)
{
    // `pictures` holds them until the preparation below has found them.
    Q_UNUSED(pictures);
    m_picturesDecoding = false;
    if (!m_renderer || !m_renderer->picturesPending()) {
        m_picturesLater = false;
        return;
    }
    showPictures();
    // Still pending when the label changed meanwhile (its new pictures
    // follow) or a picture cannot be decoded (the status says which).
    if (m_renderer && !m_renderer->picturesPending())
        m_picturesLater = false;
}

bool LabelView::settlePictures()
{
    m_picturesLater = false;
    if (m_renderer && m_renderer->picturesPending()) {
        // A record's photos too are decoded now.
        const QScopedValueRollback settling(m_settlingPictures, true);
        showPictures();
    }
    // Still pending only when a picture cannot be decoded (the status says which).
    return !m_renderer || !m_renderer->picturesPending();
}

void LabelView::showPictures()
{
    QString error;
    std::unique_ptr<LabelRenderer> renderer = preparePreview(m_currentState.document, error);
    if (!renderer) {
        // A picture that cannot be decoded: as when the label is opened.
        setStatus(error, true);
        return;
    }
    // The same state with its pictures: the status and the shown record stay,
    // with what the pictures add (a metafile that cannot be shown).
    QStringList added;
    for (const QString& warning : renderer->warnings()) {
        if (!m_renderer || !m_renderer->warnings().contains(warning))
            added.append(warning);
    }
    if (!m_status.isEmpty())
        added.prepend(m_status);
    setStatus(added.join(QLatin1Char('\n')), m_error);
    m_renderer = std::move(renderer);
    const int shown = m_databaseRecord;
    if (shown > 0 && shown <= m_databaseRecords.size()) {
        // A record picture found damaged now gives way to the embedded one.
        QStringList pictureWarnings;
        if (std::unique_ptr<LabelRenderer> record = prepareRecordPreview(
                m_currentState.document, m_databaseRecords.at(shown - 1), error, &pictureWarnings)) {
            showRecordPreview(std::move(record), shown, std::move(pictureWarnings));
            notePictureWarnings();
        }
    }
    decodePicturesLater();
    emit documentChanged();
    update();
}

bool LabelView::saveDocument(const QUrl& destination)
{
    if (m_editingLocked || m_savingLocked) {
        setStatus(tx("Das Speichern von Etiketten ist gesperrt."), true);
        return false;
    }
    if (!m_renderer)
        return false;
    if (!destination.isLocalFile()
        || QFileInfo(destination.toLocalFile()).suffix().compare(QLatin1String("etk"), Qt::CaseInsensitive) != 0) {
        setStatus(tx("Bitte einen lokalen Dateinamen mit der Endung .etk wählen."), true);
        return false;
    }
    if (!m_legacySourceIdentity.isEmpty() && m_legacySourceIdentity == documentFileIdentity(destination)) {
        setStatus(tx("Bitte einen anderen Dateinamen wählen, damit das alte Etikett erhalten bleibt."), true);
        return false;
    }
    const QString newPath = QFileInfo(destination.toLocalFile()).absoluteFilePath();
    const QString oldPath = m_sourceUrl.isLocalFile() ? m_sourceUrl.toLocalFile() : QString();

    EtkDocument copy = m_currentState.document;
    rebaseExternalReferences(copy, oldPath, newPath);

    // Fields that take their value from other fields are stored with it.
    const EtkDocument resolved = resolvedForEditor(copy);
    for (qsizetype i = 0; i < copy.objects.size() && i < resolved.objects.size(); ++i) {
        EtkObject& object = copy.objects[i];
        if (object.dataMode == 4 || object.dataMode == 6)
            object.text = resolved.objects.at(i).text;
    }

    QString error;
    bool saved = false;
    runWhileBusy(pictureBytes(copy), [&] { saved = saveEtk(newPath, copy, error); });
    if (!saved) {
        setStatus(error, true);
        return false;
    }

    m_documentVersion = etkNeedsExtendedFormat(copy) ? 17 : 16;
    m_currentState.document = std::move(copy);
    for (QList<State>* list : {&m_undoList, &m_redoList}) {
        for (State& state : *list)
            rebaseExternalReferences(state.document, oldPath, newPath);
    }
    m_sourceUrl = QUrl::fromLocalFile(newPath);
    m_legacyImportPending = false;
    m_savedRevision = m_currentState.revision;
    setStatus(tx("ETK v%1 gespeichert. %2").arg(m_documentVersion).arg(m_sourceUrl.fileName(QUrl::FullyDecoded)),
              false);
    emit documentChanged();
    emit historyChanged();
    return true;
}

QStringList LabelView::missingFonts() const
{
    const InstalledFonts installed;
    QStringList missing;
    QStringList checked;
    for (const EtkObject& object : m_currentState.document.objects) {
        if (object.kind != ObjectKind::Text && object.kind != ObjectKind::Barcode)
            continue;
        const QString name = object.fontFamily.trimmed();
        if (name.isEmpty() || checked.contains(name))
            continue;
        checked.append(name);
        if (!installed.has(name))
            missing.append(name);
    }
    return missing;
}

QString LabelView::documentFileIdentity(const QUrl& source) const
{
    if (!source.isLocalFile())
        return {};
    const QFileInfo info(source.toLocalFile());
    QString identity = info.canonicalFilePath();
    if (identity.isEmpty())
        identity = QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    // Only where file names ignore case do two spellings name one file.
    identity = identity.toCaseFolded();
#endif
    return identity;
}

bool LabelView::startupFileExists(const QUrl& source) const
{
    return source.isLocalFile() && QFileInfo(source.toLocalFile()).isFile();
}

QString LabelView::localFileReference(const QUrl& url, bool allowRelative) const
{
    if (!url.isLocalFile())
        return {};
    const QString absolute = QFileInfo(url.toLocalFile()).absoluteFilePath();
    if (!allowRelative)
        return QDir::toNativeSeparators(absolute);
    if (m_sourceUrl.isEmpty() || !m_sourceUrl.isLocalFile())
        return absolute;
    const QString relative = QFileInfo(m_sourceUrl.toLocalFile()).absoluteDir().relativeFilePath(absolute);
    // Only files in the label's folder or below it move with the label.
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) || !QDir::isRelativePath(relative))
        return absolute;
    return relative;
}

QUrl LabelView::suggestedOutputFile(const QString& name) const
{
    QString folder;
    if (m_sourceUrl.isLocalFile())
        folder = QFileInfo(m_sourceUrl.toLocalFile()).absolutePath();
    else if (!m_pdfImportFolder.isEmpty())
        folder = m_pdfImportFolder;
    else if (const QUrl last = lastFolder(QStringLiteral("labels")); last.isLocalFile())
        folder = last.toLocalFile(); // where the user last opened or saved a label
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = programStartFolder();

    QString safe = name;
    for (const QChar c : QStringLiteral("/\\:<>\"|?*"))
        safe.replace(c, QLatin1Char('_'));
    return QUrl::fromLocalFile(QDir(folder).absoluteFilePath(safe));
}

QUrl LabelView::chooseSaveFile(const QString& title, const QUrl& suggested, const QStringList& filters,
                               const QString& suffix, const QString& note, const QString& purpose) const
{
    QFileDialog dialog;
    prepareFileDialog(dialog, title, filters, true, suffix);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (suggested.isLocalFile()) {
        QFileInfo file(suggested.toLocalFile());
        if (const QUrl last = purpose.isEmpty() ? QUrl() : lastUsedFolder(purpose); last.isLocalFile())
            file.setFile(QDir(last.toLocalFile()), file.fileName());
        dialog.selectFile(file.absoluteFilePath());
    }
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid && !note.isEmpty()) {
        auto* label = new QLabel(note, &dialog);
        label->setObjectName(QStringLiteral("saveDialogNote"));
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    const ChooserShown shown;
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QUrl chosen = fileDialogResult(dialog, filters, true).value(0);
    rememberUsedFolder(purpose, chosen);
    return chosen;
}

} // namespace marvolect

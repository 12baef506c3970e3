// The open label as one state: commit, undo and redo over whole-document
// snapshots, installing a document, and the editor's preview preparation.

#include "editor/LabelView.h"
#include "document/EtkLayout.h"

#include "editor/EditorGeometry.h"

#include "language/Translation.h"
#include "values/LabelVariables.h"

#include <QFileInfo>
#include <QSizeF>

#include <algorithm>

namespace marvolect {

namespace {

// Only these fields name another connection; the rest tunes the same one.
bool sameConnection(const EtkDatabaseSettings& a, const EtkDatabaseSettings& b)
{
    return a.active == b.active && a.driver == b.driver && a.fileName == b.fileName && a.query == b.query
        && a.server == b.server && a.port == b.port && a.user == b.user && a.password == b.password;
}

// The name of the change from `before` to `after`, as the undo command shows
// it once translated: the source text and its disambiguation.
struct ActionName
{
    const char* text;
    const char* disambiguation = nullptr;
};

ActionName actionName(const EtkDocument& before, const EtkDocument& after)
{
    if (after.objects.size() > before.objects.size())
        return {"Einfügen", "Objekte"};
    if (after.objects.size() < before.objects.size())
        return {"Löschen"};
    if (QSizeF(after.labelWidth, after.labelHeight) != QSizeF(before.labelWidth, before.labelHeight)
        || QSizeF(after.pageWidth, after.pageHeight) != QSizeF(before.pageWidth, before.pageHeight)
        || after.rotation != before.rotation || after.columns != before.columns || after.rows != before.rows)
        return {"Etikettenformat"};
    bool order = false, turned = false, resized = false, moved = false;
    for (qsizetype i = 0; i < after.objects.size(); ++i) {
        const EtkObject& a = before.objects.at(i);
        const EtkObject& b = after.objects.at(i);
        if (a.kind != b.kind || a.number != b.number)
            order = true;
        else if (a.rotation != b.rotation || a.angleDeg != b.angleDeg)
            turned = true;
        else if (QSizeF(a.width, a.height) != QSizeF(b.width, b.height))
            resized = true;
        else if (QPointF(a.x, a.y) != QPointF(b.x, b.y))
            moved = true;
    }
    if (order)
        return {"Reihenfolge"};
    if (turned)
        return {"Drehen"};
    if (resized)
        return {"Größe ändern"};
    if (moved)
        return {"Verschieben"};
    return {"Ändern"};
}

} // namespace

EtkDocument LabelView::resolvedForEditor(const EtkDocument& document, const DatabaseRow* record,
                                         QStringList* pictureWarnings) const
{
    EtkDocument resolved = document;
    LabelVariableOptions options;
    // Date fields show the moment the view is drawn, as a print would.
    options.dateTime = QDateTime::currentDateTime();
    if (m_variableDirectory.isLocalFile())
        options.variableDirectory = m_variableDirectory.toLocalFile();
    // A shown record lends its pictures; its print conditions are not
    // applied in the window.
    if (record) {
        options.record = *record;
        options.recordConditions = false;
    }
    // Pictures are found and judged as the print finds and judges them.
    // Those the preview leaves to the worker (all of a label of photos not
    // decoded yet, a record's photo) are judged once decoded: a damaged one
    // then gives way.
    const QString path = labelFilePath();
    if (!path.isEmpty())
        options.labelFolder = QFileInfo(path).absolutePath();
    const bool decodeNow = !m_picturesLater;
    const bool photosFollow = recordPhotosFollow(record);
    options.pictureDrawable = [decodeNow, photosFollow](const EtkObject& object) {
        return LabelRenderer::pictureDrawable(object, LabelRenderer::Editor,
                                              decodeNow && !(photosFollow && pictureFollows(object)));
    };
    QString error;
    resolveLabelVariables(resolved, error, options, pictureWarnings);
    return resolved;
}

std::unique_ptr<LabelRenderer> LabelView::preparePreview(const EtkDocument& document, QString& error,
                                                         const DatabaseRow* record, QStringList* pictureWarnings) const
{
    EtkDocument resolved = resolvedForEditor(document, record, pictureWarnings);
    // A record's photos follow the label as the label's own do.
    const bool later = m_picturesLater || (recordPhotosFollow(record) && picturesFollow(resolved));
    auto renderer = std::make_unique<LabelRenderer>(std::move(resolved));
    renderer->setPicturesLater(later);
    if (renderer->prepare(error, LabelRenderer::Editor))
        return renderer;

    // Once more without resolution, letting barcode errors pass as warnings.
    EtkDocument retry = document;
    addEtkWarning(retry, error);
    renderer = std::make_unique<LabelRenderer>(std::move(retry));
    renderer->setPicturesLater(m_picturesLater);
    if (renderer->prepare(error, LabelRenderer::EditorRetry))
        return renderer;
    return nullptr;
}

bool LabelView::commit(EtkDocument document, QList<int> selection, bool force,
                       std::optional<QPointF> rotationPivot)
{
    if (m_editingLocked && !force) {
        setStatus(tx("Die Bearbeitung von Etiketten ist gesperrt."), true);
        return false;
    }
    // Without a document the empty placeholder state must not become undoable.
    if (!m_renderer)
        return false;
    updateEtkLayout(document);
    QString error;
    std::unique_ptr<LabelRenderer> renderer = preparePreview(document, error);
    if (!renderer) {
        setStatus(error, true);
        update();
        return false;
    }
    const bool connectionChanged = !sameConnection(document.database, m_currentState.document.database);
    if (force)
        rotationPivot = m_currentState.rotationPivot;
    const ActionName action = actionName(m_currentState.document, document);
    selection = validSelection(selection, document.objects.size());

    m_undoList.append(std::move(m_currentState));
    if (m_undoList.size() > kUndoLimit)
        m_undoList.removeFirst();
    m_redoList.clear();
    m_currentState = State{std::move(document), std::move(selection), ++m_revisionCounter, rotationPivot,
                           action.text, action.disambiguation};
    showCurrentState(std::move(renderer), connectionChanged, {});
    return true;
}

bool LabelView::restore(QList<State>& from, QList<State>& to)
{
    if (m_editingLocked || from.isEmpty())
        return false;
    QString error;
    std::unique_ptr<LabelRenderer> renderer = preparePreview(from.last().document, error);
    if (!renderer) {
        setStatus(error, true);
        return false;
    }
    const qint32 lastText = m_currentState.document.lastTextNumber;
    const qint32 lastBarcode = m_currentState.document.lastBarcodeNumber;
    const bool connectionChanged = !sameConnection(from.last().document.database, m_currentState.document.database);
    to.append(std::move(m_currentState));
    m_currentState = from.takeLast();
    // Numbers already handed out are never handed out again.
    EtkDocument& document = m_currentState.document;
    document.lastTextNumber = std::max(document.lastTextNumber, lastText);
    document.lastBarcodeNumber = std::max(document.lastBarcodeNumber, lastBarcode);
    showCurrentState(std::move(renderer), connectionChanged, {});
    return true;
}

bool LabelView::undo()
{
    return restore(m_undoList, m_redoList);
}

bool LabelView::redo()
{
    return restore(m_redoList, m_undoList);
}

bool LabelView::setDocument(EtkDocument document, const QUrl& source)
{
    QString error;
    std::unique_ptr<LabelRenderer> renderer = preparePreview(document, error);
    if (!renderer) {
        setStatus(error, true);
        return false;
    }
    ++m_documentGeneration;
    m_documentVersion = document.version;
    m_sourceUrl = source;
    m_legacyImportPending = document.legacy;
    m_legacySourceIdentity = document.legacy ? documentFileIdentity(source) : QString();
    m_pdfImportFolder.clear();
    m_currentState = State{std::move(document), {}, ++m_revisionCounter, std::nullopt};
    m_savedRevision = m_currentState.revision;
    m_undoList.clear();
    m_redoList.clear();
    QStringList notes;
    if (m_legacyImportPending)
        notes.append(tx("Altes Etikett importiert. Beim Speichern wird eine neue ETK-v16-Datei angelegt."));
    showCurrentState(std::move(renderer), true, notes);
    return true;
}

void LabelView::showCurrentState(std::unique_ptr<LabelRenderer> renderer, bool clearDatabase,
                                 const QStringList& notes)
{
    const int shown = m_databaseRecord;
    m_renderer = std::move(renderer);
    warmPrinterCaches();
    resetDatabasePreview(clearDatabase);
    setStatus((notes + m_renderer->warnings()).join(QLatin1Char('\n')), false);
    emit documentChanged();
    emit selectionChanged();
    emit historyChanged();
    // The records still belong to the connection: the record the user chose
    // stays in view, so an edit or a print from here shows its values.
    if (!clearDatabase && shown > 0 && shown <= m_databaseRecords.size()) {
        QString error;
        QStringList pictureWarnings;
        std::unique_ptr<LabelRenderer> record =
            prepareRecordPreview(m_currentState.document, m_databaseRecords.at(shown - 1), error, &pictureWarnings);
        if (record) {
            showRecordPreview(std::move(record), shown, std::move(pictureWarnings));
            notePictureWarnings();
        } else {
            setStatus(error, true);
        }
    }
    decodePicturesLater();
    update();
}

bool LabelView::newDocument()
{
    if (m_editingLocked)
        return false;
    return setDocument(newEtkDocument(), QUrl());
}

bool LabelView::dirty() const
{
    return m_renderer && m_savedRevision != m_currentState.revision;
}

QString LabelView::undoAction() const
{
    if (m_undoList.isEmpty() || !m_currentState.actionName)
        return {};
    return m_currentState.actionDisambiguation ? tx(m_currentState.actionName, m_currentState.actionDisambiguation)
                                               : tx(m_currentState.actionName);
}

double LabelView::pageWidth() const
{
    return m_renderer ? m_currentState.document.pageWidth : 0;
}

double LabelView::pageHeight() const
{
    return m_renderer ? m_currentState.document.pageHeight : 0;
}

} // namespace marvolect

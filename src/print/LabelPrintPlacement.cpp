// Label instances: counters advanced, variables resolved, renderers prepared
// and shared, cells placed on pages, and the global values each page leaves
// in the variable files.

#include "print/LabelPrintJob_p.h"
#include "print/LabelPrintRuns_p.h"
#include "print/PrintPictures_p.h"
#include "print/PrintThreads_p.h"

#include "language/Translation.h"
#include "render/LabelRenderer.h"
#include "values/GlobalVariables.h"
#include "values/LabelCounters.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <vector>

namespace marvolect {

bool cancelled(const LabelPrintControl& control, QString& error)
{
    // A missing callback means the job cannot be cancelled; `error` is written only when a cancel
    // is found.
    if (control.cancelRequested && control.cancelRequested()) {
        error = tx("Der Druckauftrag wurde abgebrochen.");
        return true;
    }
    return false;
}

bool advancesCounter(const EtkObject& object)
{
    // A counter needs a positive repeat and a nonzero step; otherwise it never leaves its start
    // text.
    return object.counter && object.counter->counterRepeat > 0 && object.counter->counterStep != 0;
}

// On Windows, paths that differ only in case share one key; elsewhere the path is the key as
// given.
QString globalVariableKey(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toCaseFolded();
#else
    return path;
#endif
}

// In sheet mode, objects that do not repeat on the sheet advance once per page of the part; all
// other counters advance once per placed instance.
qint64 LabelPrintJob::Preparation::counterProgress(const EtkObject& object) const
{
    if (part->sheetMode && !object.repeatOnSheet)
        return part->pageCount(job.m_pages.size());
    return part->instancesPlaced;
}

bool LabelPrintJob::Preparation::counterValueAfter(qint64 index, qint64 labels, QString& text)
{
    // A copy, so the start value can be substituted without touching the document.
    EtkObject object = part->document->objects.at(index);
    const auto start = part->startValues.constFind(index);
    if (start != part->startValues.cend())
        object.text = *start;
    return labelSerialValue(object, labels, text, error);
}

namespace {

// Counters advanced, variables resolved and the renderer prepared.
// The text a failure of record `number`'s labels starts with.
QString recordContext(qint64 number)
{
    return tx("Datensatz %1. ").arg(number);
}

// Pictures that could not be used are named one by one up to this many:
// a whole table of missing photos would bury the print's other notes.
constexpr qsizetype kPictureNotesListed = 10;

// Builds one placed instance, possibly on a worker thread, from its own copy of the document. The
// record is bound, counters advanced, global values updated, variables resolved, and the result is
// checked and its pictures kept. Only instance-owned data and its error are written.
bool buildPendingInstance(LabelPrintJob::Preparation::Pending& instance, QString& error)
{
    EtkDocument copy = instance.renderer->document();
    // The label's own objects, shared by every copy until one is changed.
    const QList<EtkObject> label = copy.objects;
    // Bound here rather than while placing: the record's copy of the
    // objects is the one the variables are resolved in.
    if (instance.bindsRecord)
        bindSqliteRow(copy, instance.variables.record, error);
    if (instance.counter) {
        for (qint64 i = 0; i < copy.objects.size(); ++i) {
            EtkObject& object = copy.objects[i];
            if (!advancesCounter(object))
                continue;
            const auto start = instance.startValues.constFind(i);
            if (start != instance.startValues.cend())
                object.text = *start;
            // Objects counting pages take the page number within the part.
            const qint64 index = instance.sheetMode && !object.repeatOnSheet ? instance.page : instance.instance;
            QString text;
            if (!labelSerialValue(object, index, text, error))
                return false;
            object.text = text;
        }
    }
    LabelVariableOptions& variables = instance.variables;
    // Each counted global variable takes this instance's counter text, so fields showing that
    // variable see the current count.
    for (auto it = instance.counterKeys.cbegin(); it != instance.counterKeys.cend(); ++it) {
        const EtkObject& object = copy.objects.at(it.key());
        variables.globalValues.insert(object.name, object.text);
    }
    // Picture problems are gathered on the instance and turned into notes once the batch is
    // settled.
    if (!resolveLabelVariables(copy, error, variables, &instance.pictureWarnings))
        return false;
    instance.renderer->setDocument(std::move(copy));
    // Checked here (a barcode that cannot be encoded fails the job with its
    // record), built only for the page that paints it.
    if (!instance.renderer->prepare(error, LabelRenderer::Check))
        return false;
    instance.renderer->shareObjects(label);
    return !instance.pictures || instance.pictures->keep(*instance.renderer, label, error);
}

} // namespace

// Instances being built on several cores.
struct LabelPrintJob::Preparation::Batch
{
    // One error and one flag slot per instance, each written only by the thread that built that
    // instance. The flags use char rather than bool, because std::vector<bool> packs bits and
    // neighbouring writes would collide.
    explicit Batch(QList<Pending> taken)
        : instances(std::move(taken)), errors(instances.size()), failed(instances.size(), 0)
    {
    }

    void work()
    {
        // The atomic counter hands each index to exactly one thread; every caller loops until the
        // indices run out.
        for (qsizetype i = next++; i < instances.size(); i = next++)
            failed[i] = !buildPendingInstance(instances[i], errors[i]);
    }

    // Starts `threads` workers on `pool` (the caller may work along).
    void start(QThreadPool& pool, int threads)
    {
        // The number of workers is remembered so settle() waits for exactly that many releases.
        tasks = threads;
        for (int t = 0; t < threads; ++t) {
            pool.start([this] {
                work();
                finished.release();
            });
        }
    }

    // Waits for the workers; false with the first failure in label order.
    bool settle(QString& error)
    {
        // Blocks until each started worker released once. Resetting tasks lets a second settle(),
        // as in the destructor, return at once.
        finished.acquire(tasks);
        tasks = 0;
        // Failures are reported by label order, not by which thread finished first.
        for (qsizetype i = 0; i < instances.size(); ++i) {
            if (failed[i]) {
                const Pending& instance = instances[i];
                error = (instance.bindsRecord ? recordContext(instance.recordNumber) : QString()) + errors[i];
                return false;
            }
        }
        return true;
    }

    QList<Pending> instances;
    std::vector<QString> errors;
    std::vector<char> failed;
    std::atomic<qsizetype> next = 0;
    QSemaphore finished;
    int tasks = 0;
};

LabelPrintJob::Preparation::Preparation(const LabelPrintOptions& options, const LabelPrintControl& control,
                                        QString& error)
    : options(options), control(control), error(error),
      moment(options.variables.dateTime.isValid() ? options.variables.dateTime : QDateTime::currentDateTime()),
      pictures(std::make_shared<PrintPictures>())
{
    job.m_pictures = pictures;
}

// Waits for every batch still being built, since the workers refer to batches owned here.
LabelPrintJob::Preparation::~Preparation()
{
    QString ignored;
    for (const std::unique_ptr<Batch>& batch : m_batches)
        batch->settle(ignored);
}

bool LabelPrintJob::Preparation::settleBatch()
{
    if (m_batches.empty())
        return true;
    // Batches settle oldest first, so errors and notes follow placing order.
    const std::unique_ptr<Batch> batch = std::move(m_batches.front());
    m_batches.pop_front();
    // This thread builds what is left of the batch rather than wait for it.
    batch->work();
    return settled(*batch);
}

bool LabelPrintJob::Preparation::settled(Batch& batch)
{
    if (!batch.settle(error))
        return false;
    notePictures(batch.instances);
    return true;
}

// Identical notes are kept once. All distinct notes are counted, but only the first ten are added
// to the job's notes.
void LabelPrintJob::Preparation::notePictures(const QList<Pending>& built)
{
    for (const Pending& instance : built) {
        for (const QString& warning : instance.pictureWarnings) {
            const QString note = (instance.bindsRecord ? recordContext(instance.recordNumber) : QString()) + warning;
            if (pictureNotes.contains(note))
                continue;
            pictureNotes.insert(note);
            if (instance.bindsRecord)
                standInRecords.insert(instance.recordNumber);
            // Notes beyond the limit are still counted and summarised by summarisePictures().
            if (pictureNotes.size() <= kPictureNotesListed)
                job.m_notes.append(note);
        }
    }
}

void LabelPrintJob::Preparation::summarisePictures()
{
    // Counts every distinct picture note, listed or not.
    job.m_standInPictures = pictureNotes.size();
    if (pictureNotes.size() > kPictureNotesListed)
        job.m_notes.append(tx("… und %1 weitere Bilder, die nicht geladen werden konnten.")
                               .arg(pictureNotes.size() - kPictureNotesListed));
    if (!standInRecords.isEmpty())
        job.m_notes.append(tx("Datensätze mit dem eingebetteten statt dem eigenen Bild: %1.").arg(standInRecords.size()));
}

bool LabelPrintJob::Preparation::passPending()
{
    // Instances collect until a full batch is ready.
    if (pending.size() < kPrepareBatch)
        return true;
    // At most kPrepareBatchesAhead batches run ahead; the oldest is finished before another
    // starts.
    if (m_batches.size() >= kPrepareBatchesAhead && !settleBatch())
        return false;
    auto batch = std::make_unique<Batch>(std::exchange(pending, {}));
    const int threads = printThreadCount();
    // With fewer than two threads, the batch is built right here on the calling thread.
    QThreadPool* pool = threads < 2 ? nullptr : printThreadPool();
    if (!pool) {
        batch->work();
        return settled(*batch);
    }
    // The other cores build this batch while this thread places the next.
    batch->start(*pool, int(std::min<qsizetype>(threads - 1, batch->instances.size())));
    m_batches.push_back(std::move(batch));
    return true;
}

bool LabelPrintJob::Preparation::preparePending()
{
    while (!m_batches.empty()) {
        if (!settleBatch())
            return false;
    }
    if (pending.isEmpty())
        return true;
    // The last instances are built on every core, this thread among them.
    Batch batch(std::exchange(pending, {}));
    // Helpers are the thread count, capped by instances, minus this thread. With 4 threads and 2
    // instances, one helper starts.
    const int helpers = int(std::min<qsizetype>(printThreadCount(), batch.instances.size())) - 1;
    QThreadPool* pool = helpers > 0 ? printThreadPool() : nullptr;
    if (pool)
        batch.start(*pool, helpers);
    batch.work();
    return settled(batch);
}

// Queues an instance with a snapshot of the part's current state: its page index within the part,
// its instance number, record, counters and variables. The returned renderer is built later, when
// its batch runs.
std::shared_ptr<const LabelRenderer> LabelPrintJob::Preparation::buildInstance(const EtkDocument& document)
{
    // Copies share the document's data; the building thread takes its own.
    Pending instance;
    instance.renderer = std::make_shared<LabelRenderer>(document);
    instance.bindsRecord = placingRecord;
    instance.recordNumber = recordNumber;
    instance.variables = part->variables;
    // Without records the caller's record stays (the record shown in the
    // window lends its pictures).
    if (placingRecord) {
        instance.variables.record = part->record;
        instance.variables.recordConditions = true;
    }
    instance.startValues = part->startValues;
    instance.counterKeys = part->counterKeys;
    instance.counter = part->counter;
    instance.sheetMode = part->sheetMode;
    // The instance's page is the part's last page so far, counted from 0.
    instance.page = part->pageCount(job.m_pages.size()) - 1;
    instance.instance = part->instancesPlaced;
    instance.pictures = pictures.get();
    std::shared_ptr<const LabelRenderer> renderer = instance.renderer;
    // Space is reserved once per batch, on its first instance.
    if (pending.isEmpty())
        pending.reserve(kPrepareBatch);
    pending.append(std::move(instance));
    return renderer;
}

// Direction 0 fills rows first, any other direction fills columns first. Corners 1 and 2 mirror
// the columns, 2 and 3 the rows. Example: 3 columns, 2 rows, direction 0, slot 4 gives row 1,
// column 1; corner 2 turns that into row 0, column 1, so the offset is (pitch.x, 0).
QPointF LabelPrintJob::Preparation::cellOffset(int slot) const
{
    const EtkDocument& document = *part->document;
    int column = 0;
    int row = 0;
    if (document.sheetDirection == 0) {
        row = slot / document.columns;
        column = slot % document.columns;
    } else {
        column = slot / document.rows;
        row = slot % document.rows;
    }
    if (document.sheetCorner == 1 || document.sheetCorner == 2)
        column = document.columns - 1 - column;
    if (document.sheetCorner == 2 || document.sheetCorner == 3)
        row = document.rows - 1 - row;
    return {column * part->pitch.x(), row * part->pitch.y()};
}

bool LabelPrintJob::Preparation::placeLabels(const EtkDocument& document, int quantity)
{
    // Checked before anything is built, so an oversized call costs nothing.
    if (qint64(quantity) * part->copies > kMaxPrintCells - cellsPlaced) {
        error = tx("Der Druckauftrag umfasst mehr als %1 Etiketten.").arg(kMaxPrintCells);
        return false;
    }
    std::shared_ptr<const LabelRenderer> current;
    for (int instance = 0; instance < quantity; ++instance) {
        for (int copy = 0; copy < part->copies; ++copy) {
            if (cancelled(control, error))
                return false;
            // A new page starts for the part's first cell and whenever the slot wraps to 0.
            // Globals are flushed first, so they attach to the page that just ended.
            if (part->cellsPlaced == 0 || part->slot == 0) {
                if (!flushGlobalValues())
                    return false;
                Page page;
                page.layout = part->layout;
                page.repeatsOnSheet = part->sheetMode;
                page.part = part->partIndex;
                page.progress = part->recordsProcessed;
                job.m_pages.append(std::move(page));
            }
            // With counters, each instance gets its own renderer; without them, one renderer
            // serves every cell. Copies of one instance always share.
            if (copy == 0 && (!current || part->counter)) {
                current = buildInstance(document);
                if (!current)
                    return false;
            }
            Page& page = job.m_pages.last();
            page.cells.append(Cell{current, cellOffset(part->slot)});
            // Without records, progress counts cells placed so far: after the third cell it reads
            // 3.
            if (!part->records)
                page.progress = static_cast<int>(part->cellsPlaced + 1);
            // The slot wraps to 0 after the last cell of a page, which starts the next page.
            part->slot = (part->slot + 1) % part->cellsPerPage;
            ++part->cellsPlaced;
            ++cellsPlaced;
        }
        ++part->instancesPlaced;
        // Records pass theirs on after the record, with its number.
        if (!part->records && !passPending())
            return false;
    }
    return true;
}

bool LabelPrintJob::Preparation::placeRecord(const DatabaseRow& values, qint64 number, int quantity)
{
    // A negative quantity fails with the error already held; when the print mode is 2 the record
    // number is put in front.
    if (quantity < 0) {
        // The record's own quantity column: say which record it is.
        if (part->settings.databasePrintMode == 2)
            error.prepend(tx("Datensatz %1. ").arg(number));
        return false;
    }
    if (cancelled(control, error))
        return false;
    // A zero quantity places nothing, but the record still counts as processed.
    if (quantity > 0) {
        // The page that the record's first cell lands on: the open last page when it has free
        // slots, otherwise the page about to be added.
        const qint64 firstPage = part->cellsPlaced > 0 && part->slot != 0 ? job.m_pages.size() - 1 : job.m_pages.size();
        part->record = values;
        placingRecord = true;
        recordNumber = number;
        const bool placed = placeLabels(*part->document, quantity);
        placingRecord = false;
        if (!placed) {
            error.prepend(recordContext(number));
            return false;
        }
        if (!passPending())
            return false;
        // The top label stores the record's bound field values (dataMode 3) on the record's first
        // page.
        if (part->top) {
            QList<LabelPrintCounterUpdate>& recordValues = job.m_pages[firstPage].recordValues;
            recordValues.clear();
            const QList<EtkObject>& objects = part->document->objects;
            for (qint64 i = 0; i < objects.size(); ++i) {
                if (objects.at(i).dataMode == 3)
                    recordValues.append({i, boundSqliteText(objects.at(i), values)});
            }
        }
    }
    ++part->recordsProcessed;
    if (part->pageCount(job.m_pages.size()) > 0)
        job.m_pages.last().progress = part->recordsProcessed;
    return true;
}

// Returns the variable's key, or an empty key with `error` set. The file is read only the first
// time a key is seen in the job; a missing file leaves the fallback as the value.
QString LabelPrintJob::Preparation::registerGlobalVariable(const QString& name, const QString& fallback)
{
    const QString folder = options.variables.variableDirectory;
    const QString path = globalVariablePath(folder, name, error);
    if (path.isEmpty())
        return {};
    const QString key = globalVariableKey(path);
    if (job.m_globalChanges.contains(key))
        return key;
    QString value = fallback;
    std::optional<QString> fileValue;
    if (QFileInfo::exists(path)) {
        if (!readGlobalVariable(folder, name, value, error))
            return {};
        fileValue = value;
    }
    job.m_globalChanges.insert(key, GlobalChange{name, path, fileValue, value, fileValue, false});
    initialValues.insert(key, value);
    return key;
}

// The job's value always follows. A page entry is added only when the value differs from the one
// last written, so pages store changes only.
void LabelPrintJob::Preparation::recordGlobalValue(const QString& key, const QString& value)
{
    GlobalChange& change = job.m_globalChanges[key];
    change.value = value;
    if (change.written && *change.written == value)
        return;
    job.m_pages.last().globalValues.insert(key, value);
    change.written = value;
    change.changed = true;
}

bool LabelPrintJob::Preparation::flushGlobalValues()
{
    // A part with no pages yet has nothing to attach values to.
    const qint64 partPages = part->pageCount(job.m_pages.size());
    if (partPages == 0)
        return true;
    // Typed values are recorded on the part's first page only; later pages write only counters.
    if (partPages == 1) {
        for (auto it = part->typedGlobals.cbegin(); it != part->typedGlobals.cend(); ++it)
            recordGlobalValue(it.key(), it.value());
    }
    for (auto it = part->counterKeys.cbegin(); it != part->counterKeys.cend(); ++it) {
        QString text;
        // Counters are written with their progress as of the current page, so a page leaves the
        // count reached so far.
        if (!counterValueAfter(it.key(), counterProgress(part->document->objects.at(it.key())), text))
            return false;
        recordGlobalValue(it.value(), text);
    }
    return true;
}

} // namespace marvolect

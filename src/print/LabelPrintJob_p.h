#pragma once
// Module-internal: the state of one LabelPrintJob::prepare call and the
// per-label work on it (instances, records, global values).

#include "print/LabelPrint.h"

#include <QPageLayout>
#include <QSet>
#include <QPointF>

#include <deque>
#include <map>
#include <memory>

namespace marvolect {

// A job never holds more label cells than this, over all sets, records and
// linked labels: a prepared label keeps its values (its artwork is built
// for the page that paints it), so even a label of some 200 record-bound
// objects keeps a job of this size near 250 MB.
inline constexpr qint64 kMaxPrintCells = 10000;

// Label instances placed before the other cores build them at once: big
// enough to keep the cores busy, small enough that they start soon and a
// failure is found soon.
inline constexpr qsizetype kPrepareBatch = 128;
// Batches the other cores build while this thread places the next: placing
// a label takes this thread about a fifth of what building one takes a core,
// so it runs ahead rather than wait for each batch.
inline constexpr size_t kPrepareBatchesAhead = 3;

// True with the cancel message in `error` when the caller asks to stop.
bool cancelled(const LabelPrintControl& control, QString& error);

// The printer's layout is the wanted one: full-page mode and both sides
// within 0.5 mm.
bool layoutMatches(const QPageLayout& got, const QPageLayout& wanted);
// Hands the layout to the printer (through its engine while it prints) and
// tells whether the printer took it.
bool setPrinterLayout(QPrinter& printer, const QPageLayout& layout, bool viaEngine);

// The object's text changes from one printed instance to the next.
bool advancesCounter(const EtkObject& object);

// The key of a variable file in a job: its absolute path, case-folded only
// where the file system ignores case (two names differing in case are two
// files on Linux).
QString globalVariableKey(const QString& path);

// The label file being prepared.
struct LabelPrintJob::PartState
{
    const EtkDocument* document = nullptr;
    bool top = false;
    bool records = false;    // records mode
    bool sheetMode = false;  // a printed object repeats on the sheet
    bool counter = false;    // some object advances a counter
    int cellsPerPage = 1;
    int slot = 0;            // next cell on the current page, in fill order
    int copies = 1;
    QPointF pitch;
    QPageLayout layout;
    qint64 partIndex = 0;
    qint64 pagesAtStart = 0;
    qint64 cellsPlaced = 0;
    qint64 instancesPlaced = 0;
    int recordsProcessed = 0;
    EtkPrintSettings settings;
    LabelVariableOptions variables;
    DatabaseRow record; // the current record, empty in label mode
    QMap<QString, QString> typedGlobals;  // variable key -> typed-in value
    QMap<qint64, QString> counterKeys;    // object index -> variable key
    QHash<qint64, QString> startValues;   // object index -> counter start text

    qint64 pageCount(qint64 pagesNow) const { return pagesNow - pagesAtStart; }
};

struct LabelPrintJob::Preparation
{
    Preparation(const LabelPrintOptions& options, const LabelPrintControl& control, QString& error);
    ~Preparation();
    Preparation(const Preparation&) = delete;
    Preparation& operator=(const Preparation&) = delete;

    const LabelPrintOptions& options;
    const LabelPrintControl& control;
    QString& error;

    LabelPrintJob job; // what the job takes over on success

    // Job-wide.
    QDateTime moment; // what date fields show: the caller's, else the start of the preparation
    QHash<QString, QString> initialValues; // variable key -> value at registration
    qint64 cellsPlaced = 0;
    int set = 0;
    QStringList chain; // ancestor label files of the link walk
    // Picture files the labels name, read once for the whole job.
    std::shared_ptr<VariableImageFiles> imageFiles = std::make_shared<VariableImageFiles>();
    // The pictures the labels took, kept for the job (job.m_pictures).
    std::shared_ptr<PrintPictures> pictures;

    PartState* part = nullptr;

    // Label instances and records (LabelPrintPlacement.cpp).
    bool placeLabels(const EtkDocument& document, int quantity);
    bool placeRecord(const DatabaseRow& values, qint64 number, int quantity);
    bool flushGlobalValues();
    QString registerGlobalVariable(const QString& name, const QString& fallback);
    void recordGlobalValue(const QString& key, const QString& value);
    // The counter text of object `index` after `labels` counted labels.
    bool counterValueAfter(qint64 index, qint64 labels, QString& text);
    // Pages (sheet mode, objects not repeated) or instances counted so far.
    qint64 counterProgress(const EtkObject& object) const;

    // Typed-in values and global counters of the part (LabelPrintPart.cpp).
    bool applyInputs(const EtkDocument& document);
    bool registerGlobalCounters(const EtkDocument& document);

    // Records of the top label (LabelPrintRecords.cpp).
    bool placeChosenRecords(int quantity);
    bool placeQueryRecords(const QString& labelPath, int quantity);

    // Label instances are placed in order; what each needs to be built
    // is taken down there, and the batch is built and prepared on every
    // core while the next one is placed. A failing instance reports its
    // error with the text its place in the job starts it with, and an
    // earlier instance's failure wins over a later one's.
    struct Pending
    {
        std::shared_ptr<LabelRenderer> renderer; // the unresolved document until built
        bool bindsRecord = false;       // binds variables.record when built
        qint64 recordNumber = 0;        // its number, for messages
        LabelVariableOptions variables; // the part's, with the record
        QHash<qint64, QString> startValues;
        QMap<qint64, QString> counterKeys;
        bool counter = false;
        bool sheetMode = false;
        qint64 page = 0;     // within the part, for objects counting pages
        qint64 instance = 0; // instances placed before this one
        QStringList pictureWarnings; // pictures of this label that could not be used
        PrintPictures* pictures = nullptr; // takes the pictures it gets from its record
    };
    struct Batch;
    QList<Pending> pending;
    // The record whose labels are being placed now.
    bool placingRecord = false;
    qint64 recordNumber = 0;
    // Hands the pending instances to the other cores once there are enough;
    // false when an earlier batch failed.
    bool passPending();
    // Builds every pending instance; false with the first failure.
    bool preparePending();
    // Pictures that could not be used, as notes of the job: each record's
    // (or label's) once, the first few by name, then how many.
    QSet<QString> pictureNotes;
    QSet<qint64> standInRecords;
    void notePictures(const QList<Pending>& built);
    void summarisePictures();
    // Waits for a batch and notes its pictures; false with its first failure.
    bool settled(Batch& batch);
    // After a failure: a pending instance that fails came first.
    bool failAfterPending()
    {
        preparePending();
        return false;
    }

private:
    // Waits for the oldest batch in work; false with its first failure.
    bool settleBatch();

    std::deque<std::unique_ptr<Batch>> m_batches; // in label order
    std::shared_ptr<const LabelRenderer> buildInstance(const EtkDocument& document);
    QPointF cellOffset(int slot) const;
};

// The artwork of the labels a page loop paints, built from each prepared
// label's values for the page that paints it: a job of thousands of labels
// keeps only their values. The labels of the page before stay, so that
// copies on consecutive pages are built once. One per painting thread.
class LabelArtwork
{
public:
    LabelArtwork();
    ~LabelArtwork();
    LabelArtwork(const LabelArtwork&) = delete;
    LabelArtwork& operator=(const LabelArtwork&) = delete;

    // `page` begins: labels of the page before that it does not show go
    // before its own are built (each may hold a large picture).
    void nextPage(const LabelPrintJob::Page& page);
    // The label to paint for `prepared`, with its pictures from `pictures`;
    // null when its artwork cannot be built (the first such reason in
    // `error`).
    const LabelRenderer* of(const LabelRenderer& prepared, const PrintPictures* pictures);
    const QString& error() const { return m_error; }

private:
    std::map<const LabelRenderer*, std::unique_ptr<LabelRenderer>> m_page;
    std::map<const LabelRenderer*, std::unique_ptr<LabelRenderer>> m_before;
    QString m_error;
};

// The calls a page loop makes on a print's control, in page order, from the
// thread that runs the loop (LabelPrintRuns.cpp).
class PrintProgressReport
{
public:
    PrintProgressReport(const LabelPrintJob& job, const LabelPrintControl& control) : m_job(job), m_control(control) {}
    // No page yet.
    void start() const;
    // Parts up to `part` are under way (each part once).
    void announce(qint64 part);
    void handedOver(int pages) const;
    // Page `n` (0-based) is painted.
    void painted(int n) const;
    // Every part is under way.
    void finish() { announce(m_job.parts().size() - 1); }

private:
    const LabelPrintJob& m_job;
    const LabelPrintControl& m_control;
    qint64 m_announced = 0;
};

// The global values of a print on their way into the variable files
// (LabelPrintWriteBack.cpp). The page loop gathers each page's values as it
// paints the page. Before the pages are handed over, the values wait
// beside their files (`stage`); they stand only once the pages reached
// their destination (`commit`: a queue took the segment, or the driver
// output file is in place). A print that fails or is cancelled before that
// leaves every variable file byte for byte as it was, and no number that a
// queue holds is handed out again.
class GlobalValueWriteBack
{
public:
    GlobalValueWriteBack(const LabelPrintJob& job, const GlobalVariableLocks& locks) : m_job(job), m_locks(locks) {}
    // Drops what was not committed.
    ~GlobalValueWriteBack() { drop(); }
    GlobalValueWriteBack(const GlobalValueWriteBack&) = delete;
    GlobalValueWriteBack& operator=(const GlobalValueWriteBack&) = delete;

    // The values of a page about to be painted; false when one of its
    // variables is not locked.
    bool addPage(const LabelPrintJob::Page& page, QString& error);
    // Writes the values gathered since the last commit beside their files.
    bool stage(QString& error);
    // The staged values stand. False with the write's error.
    bool commit(QString& error);
    // The pages gathered since the last commit do not reach their destination.
    void drop();

private:
    GlobalVariableLock* lockOf(const QString& key) const;

    const LabelPrintJob& m_job;
    const GlobalVariableLocks& m_locks;
    QMap<QString, QString> m_pending; // variable key -> value once the pages stand
    QStringList m_staged;             // keys with a staged value
};

} // namespace marvolect

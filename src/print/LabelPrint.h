#pragma once
// A print prepared before any output: the options and request of a print,
// the control that lets the caller cancel it and follow its progress, and
// the job that holds every page with its labels resolved and ready to paint.

#include "document/EtkDocument.h"
#include "values/LabelDatabase.h"
#include "values/LabelVariables.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPageLayout>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QImage;
class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace marvolect {

class GlobalValueWriteBack;
class GlobalVariableLock;
class LabelArtwork;
class LabelRenderer;
class PrintPictures;
class PrintSpool;

// Held variable locks of a print by variable key; dropping it releases them.
using GlobalVariableLocks = std::map<QString, std::unique_ptr<GlobalVariableLock>>;

// A record the user picked in the record view.
struct SelectedDatabaseRow
{
    int number = 0; // 1-based position among the loaded records
    DatabaseRow values;
};

// What a print does. `prepare` refuses values outside the ranges noted.
struct LabelPrintOptions
{
    int quantity = 1;             // 1..10000 instances of the top label (per record)
    bool useDatabase = false;     // print database records with the top label
    bool includeLinkedLabels = false;
    int firstRecord = 0;          // 1-based; 0 = the label's stored first record
    int recordCount = -1;         // 0 = all from the first; -1 = the label's stored count
    QList<SelectedDatabaseRow> records; // chosen rows, printed instead of a query range
    int rotation = 0;             // 0, 90, 180, 270: turn of the printed page
    int startSlot = 1;            // 1-based first cell of the first sheet
    int copiesPerLabel = 1;       // 1..10000 copies of each top-label instance
    int labelSets = 1;            // 1..10000 repetitions of the whole job
    LabelVariableOptions variables;
    QHash<QString, QHash<qint64, QString>> linkedInputValues; // by linked-label key
    QHash<QString, int> linkedQuantities;                     // by linked-label key
    QString sortField;            // column ordering the query rows; empty = database order
    bool descending = false;
    QHash<QString, QByteArray> printerSettings; // driver settings by printer name
};

// Everything a print task needs, moved into it.
struct LabelPrintRequest
{
    EtkDocument document;
    QList<EtkObject> startObjects; // the drawing order when the print started
    QString documentPath;          // empty for a label without file
    QString title;
    QString printerName;           // empty for a print PDF
    QUrl printerOutput;            // a driver output file
    QUrl pdfFile;                  // the print PDF target
    int driverResolution = -1;     // -1 keeps the driver's value
    int driverDuplex = -1;
    int driverColor = -1;
    LabelPrintOptions options;
};

// Progress within one part of a job.
struct LabelPrintProgress
{
    int part = 0; // 1-based; 0 = no part information
    int parts = 0;
    int partCompleted = 0;
    int partTotal = 0;
    bool records = false; // the counts are database records
    QString partName;

    bool operator==(const LabelPrintProgress&) const = default;
};

// Callbacks of a running preparation or output; empty ones are not called.
struct LabelPrintControl
{
    std::function<bool()> cancelRequested;
    std::function<void(int completed, int total)> pageProgress;
    std::function<void(int pages)> pagesHandedOver;
    std::function<void(const LabelPrintProgress&)> partProgress;
};

// A text to put into the object at `index` of the drawing order.
struct LabelPrintCounterUpdate
{
    qint64 index = 0;
    QString value;
};

// The order in which records are listed and printed when sorted by `field`
// (its name in any letter case): numeric runs by value, letter case ignored,
// records without a value first (last when descending); equal records keep
// their order. Indices into `rows`.
QList<int> sortedRecordOrder(const QList<DatabaseRow>& rows, const QString& field, bool descending);

// Whether the top label of a print of `document` with `options` stays
// within the label limit (records × quantities × copies × sets), its query
// yielding `rows` when they are known (null when not); false with the
// message. Counted before anything is prepared, so a print far over the
// limit costs nothing.
bool printFits(const EtkDocument& document, const LabelPrintOptions& options, const QList<DatabaseRow>* rows,
               QString& error);

// The calling thread's notes on linked labels that were left out.
QStringList& skippedLinkedLabels();

class LabelPrintJob
{
public:
    // One placed label.
    struct Cell
    {
        // Shared by copies of an instance. It holds the label's values only:
        // its artwork is built for the page that paints it (LabelArtwork).
        std::shared_ptr<const LabelRenderer> renderer;
        QPointF offset; // mm from the label's design position
    };

    struct Page
    {
        QList<Cell> cells;
        QPageLayout layout;
        bool repeatsOnSheet = false; // several cells per page (sheet mode)
        qint64 part = 0;             // index into parts()
        int progress = 0;            // labels or records of the part done with this page
        QList<LabelPrintCounterUpdate> recordValues; // database fields of the page's last record
        QMap<QString, QString> globalValues;          // variable key -> value once printed
    };

    // One label file's share of the job.
    struct Part
    {
        QString name; // file name; empty for an unsaved top label
        bool records = false;
        int count = 0; // records processed or cells placed
        qint64 pageCount = 0;
        QString printerName; // linked labels: the printer stored in the file
        int paperId = 0;
    };

    // A global variable the job reads or counts.
    struct GlobalChange
    {
        QString name;
        QString path;
        std::optional<QString> fileValue; // none when the file did not exist
        QString value;                    // current value while preparing
        std::optional<QString> written;   // last value recorded on a page
        bool changed = false;
    };

    // Prepares the whole job; false with one sentence in `error`, and then
    // the job holds no pages.
    bool prepare(const EtkDocument& document, const QString& documentPath, const LabelPrintOptions& options,
                 QString& error, const LabelPrintControl& control = {});

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    const QList<Page>& pages() const { return m_pages; }
    const QList<Part>& parts() const { return m_parts; }
    // Counter texts of the top label after its first set, where they change.
    const QList<LabelPrintCounterUpdate>& counterUpdates() const { return m_counterUpdates; }
    const QHash<qint64, QString>& inputUpdates() const { return m_inputUpdates; }
    const QHash<qint64, QString>& counterStarts() const { return m_counterStarts; }
    // Keyed by the absolute path of the variable file (case-folded where
    // the file system ignores case).
    const QMap<QString, GlobalChange>& globalChanges() const { return m_globalChanges; }
    const QString& title() const { return m_title; }
    int rotation() const { return m_rotation; }
    qint64 firstPartPageCount() const { return m_firstPartPageCount; }
    // What the user should know of the prepared job (linked labels left
    // out, fields the records lack, pictures that could not be used).
    const QStringList& notes() const { return m_notes; }
    // Pictures that could not be used (each record's once; the embedded
    // picture prints in their place).
    qint64 standInPictures() const { return m_standInPictures; }
    const QHash<QString, QByteArray>& printerSettings() const { return m_printerSettings; }

    QPageLayout firstPageLayout() const;

    // Output (LabelPrintOutput.cpp, LabelPrintPrinter.cpp). `print` takes a
    // native-format printer with the driver settings applied; with
    // `partPrinters` linked labels go to the printers stored in them. The
    // pages go through `spool`, or to the CUPS queues without one.
    bool print(QPrinter& printer, QString& error, QList<QString>* notes, const LabelPrintControl& control,
               bool partPrinters, PrintSpool* spool = nullptr) const;
    bool writePdf(const QString& path, QString& error, const LabelPrintControl& control = {}) const;
    // The page loop of both. With printers, every run of pages with one
    // printer and one paper goes through `spool` as a job of its own, and
    // the global values of its pages go through `globals`: committed when
    // the spool took the segment, else left for the caller to commit once
    // the spool delivered everything.
    bool render(QPagedPaintDevice& device, QString& error, const LabelPrintControl& control,
                const QList<QPrinter*>* printers = nullptr, const QList<QPageLayout>* layouts = nullptr,
                GlobalValueWriteBack* globals = nullptr, const QList<int>* paperIds = nullptr,
                PrintSpool* spool = nullptr) const;
    // Paints the page's cells; one painter unit is one millimetre. A page
    // loop passes its `artwork`, which builds the labels of this page (and
    // keeps those of the page before for copies); false when a label's
    // artwork cannot be built, its reason in `artwork->error()`.
    bool paintPage(QPainter& painter, const Page& page, LabelArtwork* artwork = nullptr) const;
    // Page `number` (1-based) at up to 16 pixels per mm and 1600 pixels;
    // null outside 1..pageCount().
    QImage previewPage(int number) const;
    void applyDriverSettings(QPrinter& printer) const;

    // Global variables and write-back (LabelPrintWriteBack.cpp).
    bool lockGlobalValues(GlobalVariableLocks& locks, QString& error, const LabelPrintControl& control) const;
    // The labels on the first `pages` pages.
    qint64 labelsOnPages(int pages) const;
    // "N Etikett(en) wurden bereits an den Drucker übergeben." for the
    // first `pages` pages; empty for none.
    QString handedOverNote(int pages) const;
    // `handedOver` pages reached the printer; negative = all of them.
    void applyDocumentUpdates(EtkDocument& document, int handedOver) const;
    void applyCounterUpdates(EtkDocument& document) const;
    bool hasDocumentUpdates() const;

    // Module-internal: the state of one preparation (LabelPrintJob_p.h).
    struct Preparation;
    struct PartState;

private:
    // One label file as one part; the top label has an empty key.
    bool prepareLabelFile(Preparation& state, const EtkDocument& document, const QString& path, int quantity,
                          const QString& key);
    // Linked labels after the part of `document`, each a part of its own.
    bool prepareLinkedLabels(Preparation& state, const EtkDocument& document, const QString& path,
                             const QString& key);

    QList<Page> m_pages;
    QList<Part> m_parts;
    QList<LabelPrintCounterUpdate> m_counterUpdates;
    QHash<qint64, QString> m_inputUpdates;
    QHash<qint64, QString> m_counterStarts;
    QMap<QString, GlobalChange> m_globalChanges;
    QString m_title;
    int m_rotation = 0;
    qint64 m_firstPartPageCount = 0;
    QStringList m_notes;
    qint64 m_standInPictures = 0;
    QHash<QString, QByteArray> m_printerSettings;
    // The pictures the labels took from their records (PrintPictures_p.h).
    std::shared_ptr<const PrintPictures> m_pictures;
};

} // namespace marvolect

// A job's pages move as bytes when the list grows: a job holds thousands.
Q_DECLARE_TYPEINFO(marvolect::LabelPrintJob::Page, Q_RELOCATABLE_TYPE);

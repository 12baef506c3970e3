// A prepared job's pages painted in runs on every core: each run is a PDF
// in an unnamed file, joined in page order by the calling thread, which
// alone reports progress and polls for a cancel. Values are fixed by the
// preparation, so the pages are the same as when painted one by one.

#include "print/LabelPrintRuns_p.h"

#include "PdfPageJoin_p.h"
#include "language/Translation.h"
#include "print/LabelPrintJob_p.h"
#include "print/PrintMemory.h"
#include "print/PrintThreads_p.h"
#include "render/LabelRenderer.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace marvolect {
namespace {

// A run shorter than this costs more in a file of its own (fonts, catalog)
// than its pages gain on another core.
constexpr int kMinRunPages = 64;
// Every run embeds its fonts anew, and the writer looks up every character
// of a font for that: about as much work as twenty pages. So runs start
// long, each a thread's share of what is left, and shrink towards the end
// down to this length, so that the threads finish together even when one
// of them is slower. Cores differ in speed (a shared core paints at half
// the pace), so no run is longer than the longest, or a slow thread's
// first run holds up the joining of every later one.
constexpr int kShortRunPages = 250;
constexpr int kMaxRunPages = 500;
// Painted runs waiting to be joined, per thread: bounds the unnamed files.
constexpr int kRunsAheadPerThread = 2;
// A thread with no run left takes over the second half of the run with the
// most pages still to paint, when that leaves each at least this many: a
// run of its own costs about as much as twenty pages.
constexpr int kMinTakenOverPages = 16;
// How often the joining thread looks for a cancel while it waits.
constexpr int kCancelPollMs = 50;

// A file's bytes mapped while this lives; none without a file.
class FileBytes
{
public:
    explicit FileBytes(QFile* file) : m_file(file)
    {
        const qint64 size = file ? file->size() : 0;
        m_data = size > 0 ? file->map(0, size) : nullptr;
        m_size = m_data ? size : 0;
    }
    ~FileBytes()
    {
        if (m_data)
            m_file->unmap(m_data);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const uchar* data() const { return m_data; }
    QByteArrayView view() const { return QByteArrayView(reinterpret_cast<const char*>(m_data), m_size); }

    // The first `bytes` are passed: their pages leave this process's memory
    // (they stay in the file and come back when looked at again). A run of
    // large pictures is a file of hundreds of megabytes.
    void pass(qsizetype bytes)
    {
        static const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
        const qsizetype end = std::min<qsizetype>(bytes, m_size) / page * page;
        if (end > m_passed && ::madvise(m_data + m_passed, size_t(end - m_passed), MADV_DONTNEED) == 0)
            m_passed = end;
    }
    std::function<void(qsizetype)> passing()
    {
        return [this](qsizetype bytes) { pass(bytes); };
    }

private:
    QFile* m_file;
    uchar* m_data = nullptr;
    qint64 m_size = 0;
    qsizetype m_passed = 0;
};

struct Run
{
    int first = 0;
    int end = 0;        // lowered when another thread takes over the rest
    int home = 0;       // the run first planned for these pages
    int painting = -1;  // the page under way; -1 before the first
    bool done = false;
    QString error; // empty when painted
    std::unique_ptr<QTemporaryFile> file;
    PdfJoinPiece piece; // the file read for joining
};

// Where a label is painted: in the run planned for all its pages, or in
// several runs (run -1). Each run builds the artwork of its labels itself.
struct LabelHome
{
    int run = -1;
    int first = 0; // its first page
    int last = 0;  // its last page
};

// The runs of a job, painted by worker threads and taken over in order.
class RunPainter
{
public:
    RunPainter(const LabelPrintJob& job, const QString& folder, QThreadPool& pool, int threads)
        : m_job(job), m_folder(folder), m_joiner(QThread::currentThread())
    {
        const int total = job.pageCount();
        const int shortest = std::clamp(total / threads, kMinRunPages, kShortRunPages);
        for (int first = 0; first < total;) {
            const int end = std::min(total, first + std::clamp((total - first) / threads, shortest, kMaxRunPages));
            Run run;
            run.first = first;
            run.end = end;
            run.home = int(m_runs.size());
            m_order.push_back(int(m_runs.size()));
            m_runs.push_back(std::move(run));
            first = end;
        }
        m_planned = int(m_runs.size());
        m_ahead = threads * kRunsAheadPerThread;
        // A label painted in one run is built once there; a run taken over
        // is split outside such labels' pages, so that none is built twice.
        for (int r = 0; r < m_planned; ++r) {
            for (int n = m_runs[r].first; n < m_runs[r].end; ++n) {
                for (const LabelPrintJob::Cell& cell : job.pages().at(n).cells) {
                    const auto it = m_homes.find(cell.renderer.get());
                    if (it == m_homes.end()) {
                        m_homes.insert(cell.renderer.get(), LabelHome{r, n, n});
                    } else {
                        it->last = n;
                        if (it->run != r)
                            it->run = -1;
                    }
                }
            }
        }
        // A run is never split inside the pages of one of its own labels.
        m_inside.assign(total, 0);
        for (const LabelHome& home : std::as_const(m_homes)) {
            if (home.run >= 0)
                std::fill(m_inside.begin() + home.first + 1, m_inside.begin() + home.last + 1, 1);
        }
        m_tasks = threads;
        for (int t = 0; t < threads; ++t) {
            pool.start([this] {
                work();
                m_finished.release();
            });
        }
    }

    // Waits for every task, also those the pool has not started yet.
    ~RunPainter()
    {
        {
            QMutexLocker locker(&m_mutex);
            m_stop = true;
            m_changed.wakeAll();
        }
        m_finished.acquire(m_tasks);
    }

    RunPainter(const RunPainter&) = delete;
    RunPainter& operator=(const RunPainter&) = delete;

    // Waits until the `i`th run in page order is painted, polling
    // `cancelled` meanwhile; false when it was cancelled or when every
    // page is joined.
    bool wait(int i, int& r, const Run*& run, const std::function<bool()>& cancelled)
    {
        QMutexLocker locker(&m_mutex);
        if (i >= int(m_order.size()))
            return false;
        r = m_order[i];
        // Runs never move: the list of them only grows at its end.
        run = &m_runs[r];
        while (!run->done) {
            m_changed.wait(&m_mutex, kCancelPollMs);
            locker.unlock();
            if (cancelled())
                return false;
            locker.relock();
        }
        return true;
    }

    // Frees run `r` after it was joined, so later ones may start.
    void release(int r)
    {
        QMutexLocker locker(&m_mutex);
        m_runs[r].piece = PdfJoinPiece();
        m_runs[r].file.reset();
        --m_unjoined;
        m_changed.wakeAll();
    }

private:
    // The next planned run, or the rest of a slower one; false when
    // nothing is left.
    bool take(Run*& taken)
    {
        QMutexLocker locker(&m_mutex);
        while (!m_stop && m_next < m_planned && m_unjoined >= m_ahead)
            m_changed.wait(&m_mutex);
        if (m_stop)
            return false;
        if (m_next < m_planned) {
            taken = &m_runs[m_next++];
            ++m_unjoined;
            return true;
        }
        int victim = -1;
        int most = 0;
        for (int k = 0; k < int(m_runs.size()); ++k) {
            const Run& run = m_runs[k];
            const int left = run.end - std::max(run.painting + 1, run.first);
            if (!run.done && run.painting >= 0 && left > most) {
                victim = k;
                most = left;
            }
        }
        if (victim < 0 || most < 2 * kMinTakenOverPages)
            return false;
        Run& slower = m_runs[victim];
        int split = slower.painting + 1 + most / 2;
        while (split < slower.end && m_inside[split])
            ++split;
        if (slower.end - split < kMinTakenOverPages)
            return false;
        Run rest;
        rest.first = split;
        rest.end = slower.end;
        rest.home = slower.home;
        slower.end = split;
        m_order.insert(std::find(m_order.begin(), m_order.end(), victim) + 1, int(m_runs.size()));
        m_runs.push_back(std::move(rest));
        taken = &m_runs.back();
        ++m_unjoined;
        return true;
    }

    // Page `n` of `run` is next; false when the run ends before it.
    bool startPage(Run& run, int n)
    {
        QMutexLocker locker(&m_mutex);
        if (m_stop || n >= run.end)
            return false;
        run.painting = n;
        return true;
    }

    void work()
    {
        Run* taken = nullptr;
        while (take(taken)) {
            QString error;
            std::unique_ptr<QTemporaryFile> file = paint(*taken, error);
            PdfJoinPiece piece;
            if (file) {
                // Read here, so that the joining thread only copies; not
                // kept mapped while it waits, so that it holds no memory.
                FileBytes bytes(file.get());
                if (!bytes.data())
                    error = tx("Der Druckauftrag konnte nicht abgeschlossen werden.");
                else
                    piece.read(bytes.view(), taken->first == 0, error, bytes.passing());
            }
            if (file)
                file->moveToThread(m_joiner);
            QMutexLocker locker(&m_mutex);
            taken->file = std::move(file);
            taken->piece = std::move(piece);
            taken->error = error;
            taken->done = true;
            m_changed.wakeAll();
        }
    }

    bool stopping()
    {
        QMutexLocker locker(&m_mutex);
        return m_stop;
    }

    std::unique_ptr<QTemporaryFile> paint(Run& run, QString& error)
    {
        // Set when the run was taken; only its end moves, under the lock.
        const int first = run.first;
        auto file = std::make_unique<QTemporaryFile>(QDir(m_folder).filePath(QStringLiteral(".marvolect-druck-XXXXXX")));
        if (!file->open()) {
            error = file->errorString();
            return nullptr;
        }
        // Unnamed at once: nothing stays behind, whatever ends the program.
        QFile::remove(file->fileName());
        const QList<LabelPrintJob::Page>& pages = m_job.pages();
        LabelArtwork artwork; // this thread's own: no two threads paint one label
        QPdfWriter writer(file.get());
        setUpPrintPdf(writer, m_job.title());
        if (!writer.setPageLayout(pages.at(first).layout)) {
            error = first == 0 ? tx("Der Drucker unterstützt das gespeicherte Seitenformat nicht.")
                               : tx("Druckseite %1 konnte nicht angelegt werden.").arg(first + 1);
            return nullptr;
        }
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = tx("Der Druckauftrag konnte nicht gestartet werden.");
            return nullptr;
        }
        // Labels set the pens they draw with (see paintLabel).
        painter.setPen(Qt::NoPen);
        for (int n = first; startPage(run, n); ++n) {
            const LabelPrintJob::Page& page = pages.at(n);
            if (n > first) {
                if ((page.layout != pages.at(n - 1).layout && !writer.setPageLayout(page.layout))
                    || !writer.newPage()) {
                    error = tx("Druckseite %1 konnte nicht angelegt werden.").arg(n + 1);
                    return nullptr;
                }
            }
            painter.save();
            painter.scale(writer.logicalDpiX() / 25.4, writer.logicalDpiY() / 25.4);
            const bool painted = m_job.paintPage(painter, page, &artwork);
            painter.restore();
            if (!painted) {
                error = artwork.error();
                return nullptr;
            }
        }
        if (stopping())
            return nullptr;
        if (!painter.end() || !file->flush()) {
            error = tx("Der Druckauftrag konnte nicht abgeschlossen werden.");
            return nullptr;
        }
        return file;
    }

    const LabelPrintJob& m_job;
    const QString m_folder;
    QThread* const m_joiner;
    QHash<const LabelRenderer*, LabelHome> m_homes;
    std::vector<char> m_inside; // by page: within the pages of a label of one run
    int m_planned = 0;          // runs planned before painting began
    int m_ahead = 1;

    QMutex m_mutex;
    QWaitCondition m_changed;
    std::deque<Run> m_runs;  // planned ones first, then those taken over
    std::vector<int> m_order; // the runs in page order
    int m_next = 0;           // the next planned run to paint
    int m_unjoined = 0;       // runs taken and not yet joined
    bool m_stop = false;
    QSemaphore m_finished;
    int m_tasks = 0;
};

} // namespace

void PrintProgressReport::start() const
{
    if (m_control.pageProgress)
        m_control.pageProgress(0, m_job.pageCount());
}

void PrintProgressReport::announce(qint64 upTo)
{
    const QList<LabelPrintJob::Part>& parts = m_job.parts();
    for (; m_announced <= upTo && m_announced < parts.size(); ++m_announced) {
        const LabelPrintJob::Part& part = parts.at(m_announced);
        const int number = int(m_announced) + 1;
        if (m_control.partProgress) {
            m_control.partProgress({number, int(parts.size()), 0, part.count, part.records, part.name});
            if (part.pageCount == 0 && part.count > 0)
                m_control.partProgress({number, int(parts.size()), part.count, part.count, part.records, part.name});
        }
    }
}

void PrintProgressReport::handedOver(int pages) const
{
    if (m_control.pagesHandedOver)
        m_control.pagesHandedOver(pages);
}

void PrintProgressReport::painted(int n) const
{
    if (m_control.pageProgress)
        m_control.pageProgress(n + 1, m_job.pageCount());
    const LabelPrintJob::Page& page = m_job.pages().at(n);
    const qint64 parts = m_job.parts().size();
    if (m_control.partProgress && page.part >= 0 && page.part < parts) {
        const LabelPrintJob::Part& part = m_job.parts().at(page.part);
        m_control.partProgress({int(page.part) + 1, int(parts), page.progress, part.count, part.records, part.name});
    }
}

int printThreadCount()
{
    return std::max(1, QThread::idealThreadCount());
}

void setUpPrintPdf(QPdfWriter& writer, const QString& title)
{
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("MarvolectVyx-Qt"));
    writer.setResolution(600);
}

bool writePdfPages(const LabelPrintJob& job, QIODevice& output, const QString& folder, int threads,
                   QString& error, const LabelPrintControl& control)
{
    error.clear();
    // What preparing the labels left free goes back before the pages take
    // their own: each thread's heap would otherwise keep both.
    releasePrintMemory();
    QThreadPool* pool = threads < 2 ? nullptr : printThreadPool();
    if (!pool || job.pageCount() < 2 * kMinRunPages) {
        QPdfWriter writer(&output);
        setUpPrintPdf(writer, job.title());
        return job.render(writer, error, control);
    }
    if (cancelled(control, error))
        return false;

    PrintProgressReport report(job, control);
    report.start();
    RunPainter painter(job, folder, *pool, threads);
    PdfPageJoin join(output);
    const auto poll = [&] { return cancelled(control, error); };
    int r = 0;
    const Run* joined = nullptr;
    for (int i = 0; painter.wait(i, r, joined, poll); ++i) {
        const Run& run = *joined;
        if (!run.error.isEmpty()) {
            error = run.error;
            return false;
        }
        {
            FileBytes bytes(run.file.get());
            if (!bytes.data()) {
                error = tx("Der Druckauftrag konnte nicht abgeschlossen werden.");
                return false;
            }
            if (!join.append(run.piece, bytes.view(), error, bytes.passing()))
                return false;
        }
        painter.release(r);
        for (int n = run.first; n < run.end; ++n) {
            report.announce(job.pages().at(n).part);
            report.handedOver(n + 1);
            report.painted(n);
        }
        if (cancelled(control, error))
            return false;
    }
    if (!error.isEmpty())
        return false;
    report.finish();
    return !cancelled(control, error) && join.finish(error);
}

} // namespace marvolect

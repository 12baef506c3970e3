// The batch workload into print PDFs (prepare and writePdf): a 70 x 37 mm
// roll label and an A4 sheet of 3 x 8 such labels, each with a Code 128 and
// two texts from a SQLite table of 96,000 records, and a 100 x 60 mm roll
// label with 198 record-bound objects (99 Code 128, 99 texts), whose peak
// memory shows what a prepared label costs. Jobs hold at most 10,000
// records; longer runs print one job after the other.
//
// Roll labels print 1,000 and 10,000 records on one core (the process
// pinned to one CPU, so labels are prepared and pages painted on one
// thread) and on all cores (prepared in batches and painted in runs on
// every core, joined in order), and 10,000 once more first with the C
// library's default allocator thresholds, before the program's own are
// set. The first job on all cores starts the threads a print keeps for the
// process and loads their fonts; it is reported apart from later jobs.
// Cases that can run again run five times and report their median (and
// mean and spread): the cores of a shared machine change speed from one
// second to the next. Prints labels per second, labels per second of CPU
// time (a fairer figure on a busy machine), the seconds spent preparing and
// writing, pages, threads and the peak resident memory of each case; the
// peak should stay flat whatever the record count.
//
// `bench_print_pdf --write-label FOLDER` runs no benchmark: it writes the
// crowded roll label (viele-felder.etk), the 70 x 37 mm roll label
// (rolle.etk) and their table of 10,000 records (artikel.db, named relative
// to the labels) into FOLDER, so that the program's own print of the same
// jobs can be measured from the command line.

#include "document/EtkFile.h"
#include "print/LabelPrint.h"
#include "print/PrintMemory.h"
#include "sheet_fixtures.h"

#include "bench_main.h"
#include "bench_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <ctime>
#include <utility>

#include <sched.h>

using namespace marvolect;

namespace {

constexpr int kTableRecords = 96000;
constexpr int kJobRecords = 10000;

// The table, written once for every case.
const QString& recordTable()
{
    static QTemporaryDir dir;
    static const QString database = [] {
        const QString path = dir.filePath(QStringLiteral("artikel.db"));
        QString error;
        if (!testing::writeRecordTable(path, kTableRecords, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return QString();
        }
        return path;
    }();
    return database;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Pins the process to the first CPU it may use while it lives.
class OneCore
{
public:
    explicit OneCore(bool pin)
    {
        if (!pin || sched_getaffinity(0, sizeof(m_all), &m_all) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_all)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        m_pinned = sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~OneCore()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof(m_all), &m_all);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t m_all{};
    bool m_pinned = false;
};

void printRecords(benchmark::State& state, bool tunedAllocator)
{
    if (tunedAllocator)
        keepPrintBuffersInHeap();
    const int kind = int(state.range(0)); // 0 roll, 1 sheet, 2 crowded roll
    const bool sheet = kind == 1;
    const int records = int(state.range(1));
    const OneCore pin(state.range(2) == 1);
    static bool threadsStarted = false;
    const bool startsThreads = state.range(2) != 1 && !std::exchange(threadsStarted, true);
    const QString& database = recordTable();
    if (database.isEmpty()) {
        state.SkipWithError("no record table");
        return;
    }
    const EtkDocument document =
        kind == 2 ? testing::manyFieldsLabel(database) : testing::recordLabel(database, sheet);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
    QString error;
    qint64 pages = 0;
    // What earlier cases left in the heap is not this case's.
    releasePrintMemory();
    bench::resetPeakResident();
    const double cpuStart = processCpuSeconds();
    QElapsedTimer clock;
    qint64 prepareNs = 0;
    qint64 writeNs = 0;
    for (auto _ : state) {
        pages = 0;
        for (int first = 1; first <= records; first += kJobRecords) {
            LabelPrintOptions options;
            options.useDatabase = true;
            options.firstRecord = first;
            options.recordCount = std::min(kJobRecords, records - first + 1);
            LabelPrintJob job;
            clock.start();
            const bool prepared = job.prepare(document, QString(), options, error);
            prepareNs += clock.nsecsElapsed();
            clock.start();
            if (!prepared || !job.writePdf(pdf, error)) {
                state.SkipWithError(error.toStdString());
                return;
            }
            writeNs += clock.nsecsElapsed();
            pages += job.pageCount();
            QFile::remove(pdf);
        }
    }
    const double labels = double(state.iterations()) * records;
    state.counters["labels/s"] = benchmark::Counter(labels, benchmark::Counter::kIsRate);
    state.counters["labels/cpu-s"] = labels / (processCpuSeconds() - cpuStart);
    state.counters["pages"] = double(pages);
    state.counters["prepare s"] = double(prepareNs) / 1e9;
    state.counters["write s"] = double(writeNs) / 1e9;
    state.counters["peak MB"] = bench::peakResidentBytes() / 1e6;
    state.counters["threads"] = QThread::idealThreadCount();
    // Every row names its label and how its records were split into jobs,
    // so that no figure is quoted for the other label.
    const int jobs = (records + kJobRecords - 1) / kJobRecords;
    const char* const names[] = {"70x37 mm roll label", "A4 sheet of 3x8 labels",
                                 "100x60 mm roll label, 198 record-bound objects"};
    state.SetLabel(std::string(names[kind]) + ", "
                   + std::to_string(records) + " records as " + std::to_string(jobs) + (jobs == 1 ? " job" : " jobs")
                   + (tunedAllocator ? "" : ", default allocator") + (startsThreads ? ", threads start" : ""));
}

void printWithDefaultAllocator(benchmark::State& state)
{
    printRecords(state, false);
}

void printWithProgramAllocator(benchmark::State& state)
{
    printRecords(state, true);
}

// The first job on all cores starts the print threads, once per process.
void printFirstJob(benchmark::State& state)
{
    printRecords(state, true);
}

// Runs first: the program's thresholds, once set, stay for the process.
BENCHMARK(printWithDefaultAllocator)
    ->ArgNames({"label", "records", "cores"})
    ->Args({0, 10000, 1})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// cores: 1 pinned to one CPU, 0 all.
constexpr int kRepetitions = 5;

BENCHMARK(printWithProgramAllocator)
    ->ArgNames({"label", "records", "cores"})
    ->Args({0, 1000, 1})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

BENCHMARK(printFirstJob)
    ->ArgNames({"label", "records", "cores"})
    ->Args({0, 1000, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(printWithProgramAllocator)
    ->ArgNames({"label", "records", "cores"})
    ->Args({0, 1000, 0})
    ->Args({0, 10000, 1})
    ->Args({0, 10000, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// label: 0 the roll label, 1 the A4 sheet, 2 the crowded roll label.
BENCHMARK(printWithProgramAllocator)
    ->ArgNames({"label", "records", "cores"})
    ->Args({2, 1000, 0})
    ->Args({2, 10000, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(printWithProgramAllocator)
    ->ArgNames({"label", "records", "cores"})
    ->Args({0, 96000, 0})
    ->Args({1, 24000, 0})
    ->Args({1, 96000, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The crowded and the plain roll label and their table as files in
// `folder`; existing files are left alone.
bool writeLabelFiles(const QString& folder, QString& error)
{
    const QDir dir(folder);
    const QString database = QStringLiteral("artikel.db");
    const QString label = dir.filePath(QStringLiteral("viele-felder.etk"));
    const QString roll = dir.filePath(QStringLiteral("rolle.etk"));
    for (const QString& path : {dir.filePath(database), label, roll}) {
        if (QFile::exists(path)) {
            error = path + QStringLiteral(" already exists");
            return false;
        }
    }
    if (!dir.mkpath(QStringLiteral("."))) {
        error = QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    return testing::writeRecordTable(dir.absoluteFilePath(database), kJobRecords, error)
        && saveEtk(label, testing::manyFieldsLabel(database), error)
        && saveEtk(roll, testing::recordLabel(database, false), error);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-label") == 0) {
        QCoreApplication app(argc, argv);
        QString error;
        if (!writeLabelFiles(QString::fromLocal8Bit(argv[2]), error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    return bench::runGuiBenchmarks(argc, argv);
}

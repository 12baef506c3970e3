// The batch workload into print PDFs: an A4 sheet of 3 x 8 labels and a
// roll label, each with a Code 128 and two texts from a SQLite table of
// 24,000 or 96,000 records, printed in jobs of 8,000 records (prepare and
// writePdf). Prints labels per second, wall time, pages and the peak
// resident memory of each case; time should grow linearly with the records
// while the peak stays flat.

#include "print/LabelPrint.h"
#include "sheet_fixtures.h"

#include "bench_main.h"
#include "bench_memory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>


using namespace marvolect;

namespace {

constexpr int kJobRecords = 8000;

void printRecordsToPdf(benchmark::State& state)
{
    const bool sheet = state.range(0) != 0;
    const int records = int(state.range(1));
    QTemporaryDir dir;
    QString error;
    const QString database = dir.filePath(QStringLiteral("artikel.db"));
    if (!testing::writeRecordTable(database, records, error)) {
        state.SkipWithError(error.toStdString());
        return;
    }
    const EtkDocument document = testing::recordLabel(database, sheet);
    const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
    qint64 pages = 0;
    bench::resetPeakResident();
    for (auto _ : state) {
        pages = 0;
        for (int first = 1; first <= records; first += kJobRecords) {
            LabelPrintOptions options;
            options.useDatabase = true;
            options.firstRecord = first;
            options.recordCount = kJobRecords;
            LabelPrintJob job;
            if (!job.prepare(document, QString(), options, error) || !job.writePdf(pdf, error)) {
                state.SkipWithError(error.toStdString());
                return;
            }
            pages += job.pageCount();
            QFile::remove(pdf);
        }
    }
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()) * records, benchmark::Counter::kIsRate);
    state.counters["pages"] = double(pages);
    state.counters["peak MB"] = bench::peakResidentBytes() / 1e6;
    state.SetLabel(sheet ? "A4 3x8 sheet" : "roll label");
}

BENCHMARK(printRecordsToPdf)
    ->ArgNames({"sheet", "records"})
    ->Args({1, 24000})
    ->Args({1, 96000})
    ->Args({0, 24000})
    ->Args({0, 96000})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

MARVOLECT_GUI_BENCHMARK_MAIN()

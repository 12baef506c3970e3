// The batch workload: a full job of 10000 labels, each with its own counter
// value (a Code 128 and two texts), prepared with one renderer per label.
// Prints the labels prepared per second, the memory the prepared job holds
// and the peak resident memory.

#include "document/EtkDocument.h"
#include "print/LabelPrint.h"

#include "bench_main.h"
#include "bench_memory.h"

#include <QGuiApplication>

using namespace marvolect;

namespace {

// Builds one label of three objects: a Code 128 barcode whose data comes with a counter, then two
// text lines placed 10 mm apart below it.
EtkDocument counterLabel()
{
    EtkDocument document = newEtkDocument();
    EtkObject barcode;
    barcode.kind = ObjectKind::Barcode;
    barcode.barcodeType = 21; // Code 128
    barcode.barcodeDisplay = 2;
    barcode.fontFamily = QStringLiteral("Liberation Sans");
    barcode.text = QStringLiteral("MV000001");
    barcode.dataMode = 1;
    barcode.counter = EtkCounter{6, 3, 1, 1, false};
    barcode.x = barcode.y = 5;
    barcode.width = barcode.storedWidth = 60;
    barcode.height = barcode.storedHeight = 25;
    document.objects.append(barcode);
    for (int i = 0; i < 2; ++i) {
        EtkObject text;
        text.kind = ObjectKind::Text;
        text.text = i == 0 ? QStringLiteral("Artikel 4711 – Größe M") : QStringLiteral("Los 000001");
        text.fontFamily = QStringLiteral("Liberation Sans");
        text.textFitMode = 0;
        text.textHeightMm = 4;
        text.x = 5;
        text.y = 35 + i * 10;
        text.width = text.storedWidth = 80;
        text.height = text.storedHeight = 8;
        document.objects.append(text);
    }
    return document;
}

void prepareFullJob(benchmark::State& state)
{
    const EtkDocument document = counterLabel();
    LabelPrintOptions options;
    options.quantity = 10000;
    double held = 0;
    // Resets the peak so that "peak MB" reflects this benchmark's jobs rather than earlier
    // allocations.
    bench::resetPeakResident();
    for (auto _ : state) {
        const double before = bench::allocatedBytes();
        LabelPrintJob job;
        QString error;
        if (!job.prepare(document, QString(), options, error)) {
            state.SkipWithError(error.toStdString());
            break;
        }
        // Measured while `job` is still alive, so it counts what the prepared job holds; `held`
        // keeps only the last iteration's figure.
        held = bench::allocatedBytes() - before;
        // Using the page count keeps the prepared job's result from being optimised away.
        benchmark::DoNotOptimize(job.pageCount());
    }
    // Labels per second are iterations times quantity over the real time measured: for example, 2
    // iterations of 10000 labels in 4 s report 5000 labels/s.
    state.counters["labels/s"] =
        benchmark::Counter(double(state.iterations()) * options.quantity, benchmark::Counter::kIsRate);
    state.counters["MB held"] = held / 1e6;
    state.counters["peak MB"] = bench::peakResidentBytes() / 1e6;
}

// Two fixed iterations keep the run short.
BENCHMARK(prepareFullJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

MARVOLECT_GUI_BENCHMARK_MAIN()

// The batch workload: a full job of 10000 labels, each with its own counter
// value (a Code 128 and two texts), prepared with one renderer per label.
// Prints the labels prepared per second and the memory the job holds.

#include "document/EtkDocument.h"
#include "print/LabelPrint.h"

#include "bench_main.h"

#include <QFile>
#include <QGuiApplication>

using namespace marvolect;

namespace {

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

// Resident memory in bytes (Linux).
double residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

void prepareFullJob(benchmark::State& state)
{
    const EtkDocument document = counterLabel();
    LabelPrintOptions options;
    options.quantity = 10000;
    double held = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        LabelPrintJob job;
        QString error;
        if (!job.prepare(document, QString(), options, error)) {
            state.SkipWithError(error.toStdString());
            break;
        }
        held = residentBytes() - before;
        benchmark::DoNotOptimize(job.pageCount());
    }
    state.counters["labels/s"] =
        benchmark::Counter(double(state.iterations()) * options.quantity, benchmark::Counter::kIsRate);
    state.counters["MB held"] = held / 1e6;
}

BENCHMARK(prepareFullJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

MARVOLECT_GUI_BENCHMARK_MAIN()

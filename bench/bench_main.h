// The start of a benchmark that paints: an offscreen GUI application around
// Google Benchmark's own run.
#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <clocale>

namespace marvolect::bench {

// The application takes the user's locale for the C library too; the
// benchmark library reads and prints its figures with strtod and printf,
// which in a German locale misread "0.5s" and abort the run.
inline int runGuiBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace marvolect::bench

#define MARVOLECT_GUI_BENCHMARK_MAIN()                                        \
    int main(int argc, char** argv)                                           \
    {                                                                         \
        return marvolect::bench::runGuiBenchmarks(argc, argv);                \
    }

// The start of a benchmark that paints: an offscreen GUI application around
// Google Benchmark's own run.
#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#define MARVOLECT_GUI_BENCHMARK_MAIN()                                        \
    int main(int argc, char** argv)                                           \
    {                                                                         \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                   \
            qputenv("QT_QPA_PLATFORM", "offscreen");                          \
        QGuiApplication app(argc, argv);                                      \
        benchmark::Initialize(&argc, argv);                                   \
        benchmark::RunSpecifiedBenchmarks();                                  \
        benchmark::Shutdown();                                                \
        return 0;                                                             \
    }

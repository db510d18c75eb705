#pragma once

// The main of a benchmark whose drawings may hold text: text needs fonts, and fonts a
// QGuiApplication, on a platform that needs no display.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QGuiApplication>

namespace tessaly::bench {

inline int runBenchmarksWithFonts(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tessaly::bench

#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>
#include <functional>

// The main of a benchmark of the windows: offscreen unless the environment
// names a platform; atEnd runs before the application goes (what the
// benchmarks kept alive between their runs).
inline int RunWindowBenchmarks(int argc, char **argv, const std::function<void()> &atEnd = {}) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (atEnd) {
    atEnd();
  }
  return 0;
}

// The whole-program benchmark's timing seam: with ZENDRIK_PHASE_LOG set, each
// mark is one whole line on the monotonic clock, also from several threads.
// (The variable is read at the first mark, so this is the only test that marks.)
#include "foundation/PhaseMarks.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ctime>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

double monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

TEST(PhaseMarksTest, AppendsWholeLinesOnTheMonotonicClock) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("phases.log"));
  qputenv("ZENDRIK_PHASE_LOG", QFile::encodeName(path));
  const double before = monotonicMs();
  constexpr int Threads = 4;
  constexpr int Marks = 250;
  const char *names[Threads] = {"article-request", "article-received", "file-assembled", "exit"};
  std::vector<std::thread> threads;
  for (const char *name : names) {
    threads.emplace_back([name] {
      for (int i = 0; i < Marks; ++i) {
        markPhase(name);
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  const double after = monotonicMs();
  qunsetenv("ZENDRIK_PHASE_LOG");

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), Threads * Marks + 1);
  EXPECT_TRUE(lines.last().isEmpty());
  const QRegularExpression shape(QStringLiteral("^(\\d+\\.\\d{3}) ([a-z0-9-]+)$"));
  QMap<QString, int> counts;
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    const QRegularExpressionMatch m = shape.match(QString::fromLatin1(lines[i]));
    ASSERT_TRUE(m.hasMatch()) << lines[i].constData();
    const double at = m.captured(1).toDouble();
    EXPECT_GE(at, before - 1);
    EXPECT_LE(at, after + 1);
    ++counts[m.captured(2)];
  }
  for (const char *name : names) {
    EXPECT_EQ(counts.value(QString::fromLatin1(name)), Marks) << name;
  }
}

} // namespace

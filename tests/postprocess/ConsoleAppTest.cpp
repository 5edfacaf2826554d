/*
 * Runs small shell scripts through ConsoleApp and feeds raw bytes to ConsoleLineAssembler, to pin
 * down how output becomes lines and how a program's end is reported. The assembler fills a list
 * the caller owns and calls back for each line, overwritten ones included; finish() hands over
 * what is left, even an empty piece. RunConsoleApp blocks until the program ends, so the stop test
 * calls stop() from a second thread while the run goes on.
 */
#include "postprocess/ConsoleApp.h"

#include "PostProcessTestSupport.h"
#include "postprocess/ConsoleLineAssembler.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <thread>

namespace {

// Lines and calls are checked apart because the text after a lone CR replaces the last line in the
// list, yet both were reported: cr_overwrites calls back for 10.0%, 20.0%, Done and the empty
// rest, 4 calls for 3 lines.
struct LineCase {
  const char *label;
  QByteArray bytes;
  QStringList lines;
  int calls;
};

TEST(ConsoleLineAssembler, SplitsCrAndLfOutput) {
  const LineCase cases[] = {
      {"cr_lf", "A\r\nB\r\n", {"A", "B", ""}, 3},
      {"cr_overwrites", "10.0%\r20.0%\r\nDone\r\n", {"20.0%", "Done", ""}, 4},
      {"lf_only", "A\nB\n", {"A", "B", ""}, 3},
      {"par2_style",
       "Repairing: 5.0%\rRepairing: 99.9%\r\nRepair complete.\n",
       {"Repairing: 99.9%", "Repair complete.", ""},
       4},
      {"zero_byte", QByteArray("ab\0cd\n", 6), {"ab", ""}, 2},
      {"no_end", "tail", {"tail"}, 1},
  };
  for (const LineCase &c : cases) {
    QStringList out;
    int calls = 0;
    ConsoleLineAssembler lines(out, [&](const QString &) { ++calls; });
    lines.feed(c.bytes);
    lines.finish();
    EXPECT_EQ(out, c.lines) << c.label;
    EXPECT_EQ(calls, c.calls) << c.label;
  }
}

TEST(ConsoleLineAssembler, LongLineIsCutAtTheLimit) {
  QStringList out;
  ConsoleLineAssembler lines(out);
  // A limit below 35000 would split this into more than two pieces.
  lines.feed(QByteArray(70000, 'x'));
  lines.finish();
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[0].size(), ConsoleLineAssembler::MaxLineLength);
  EXPECT_EQ(out[1].size(), 70000 - ConsoleLineAssembler::MaxLineLength);
}

TEST(ConsoleApp, RunsWithAnArgumentListAndReadsItsLines) {
  QTemporaryDir dir;
  const QString tool = dir.filePath("tool");
  ASSERT_TRUE(
      writeScript(tool, "printf 'one\\r\\ntwo %s\\n' \"$1\"\nprintf 'err\\n' >&2\nexit 3\n"));
  ConsoleApp app;
  QStringList out;
  QStringList seen;
  // The argument holds spaces, a command substitution and quotes, and must reach $1 as one
  // unchanged word: no shell may parse it on the way.
  const auto result = app.RunConsoleApp(tool, {"a b; $(rm -rf x) \"q\""}, out,
                                        [&](const QString &line) { seen << line; });
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_FALSE(result.crashed);
  EXPECT_EQ(out, QStringList({"one", "two a b; $(rm -rf x) \"q\"", "err", ""}));
  EXPECT_EQ(seen.size(), 4);
}

TEST(ConsoleApp, MissingProgramIsReportedWithoutStarting) {
  ConsoleApp app;
  QStringList out;
  for (const QString &name : {QString("no-such-program-zdk"), QString("/nonexistent/par2")}) {
    const auto result = app.RunConsoleApp(name, {}, out);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.error, "Could not find file " + name);
  }
  EXPECT_TRUE(out.isEmpty());
}

// A program that closes its output and goes on running is waited for until
// it ends: the step's result is the program's, never one taken early.
TEST(ConsoleApp, AProgramThatClosesItsOutputIsWaitedForUntilItEnds) {
  QTemporaryDir dir;
  const QString tool = dir.filePath("lingers");
  ASSERT_TRUE(writeScript(tool, "echo done\nexec >&- 2>&-\nsleep 2\nexit 4\n"));
  ConsoleApp app;
  QStringList out;
  QElapsedTimer timer;
  timer.start();
  const auto result = app.RunConsoleApp(tool, {}, out);
  // The script sleeps two seconds after closing its output; 100 ms are left as slack for timing.
  EXPECT_GE(timer.elapsed(), 1900);
  EXPECT_FALSE(result.crashed);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_EQ(out.value(0), QStringLiteral("done"));
  EXPECT_FALSE(app.running());
}

TEST(ConsoleApp, StopEndsOnlyTheProcessItStarted) {
  QTemporaryDir dir;
  const QString tool = dir.filePath("slow");
  // exec puts sleep in the shell's place, so ending the started process leaves no child sleeping
  // on.
  ASSERT_TRUE(writeScript(tool, "echo started\nexec sleep 30\n"));
  // A second, unrelated process running the same program.
  ConsoleApp other;
  std::thread bystander([&] {
    QStringList out;
    other.RunConsoleApp(tool, {}, out);
  });
  ConsoleApp app;
  QStringList out;
  std::thread stopper([&] {
    while (!app.running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    app.stop();
  });
  QElapsedTimer timer;
  timer.start();
  const auto result = app.RunConsoleApp(tool, {}, out);
  stopper.join();
  EXPECT_LT(timer.elapsed(), testWaitMs(10000));
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.crashed);
  EXPECT_TRUE(other.running()); // the bystander is untouched
  // Stop comes before join, or the join would wait out the other script's 30 seconds.
  other.stop();
  bystander.join();
}

} // namespace

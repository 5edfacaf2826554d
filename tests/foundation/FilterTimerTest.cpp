// The filter boxes' words and their one shared timer: 500 ms after the last
// change only the list of the box changed last is filtered, once.
#include "foundation/FilterTimer.h"

#include "foundation/FilterWords.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

TEST(FilterWords, BlanksSplitAndNeverMakeAWord) {
  EXPECT_EQ(FilterWords("  alt.binaries   pictures "), QStringList({"alt.binaries", "pictures"}));
  EXPECT_TRUE(FilterWords("     ").isEmpty());
  EXPECT_TRUE(FilterWords("").isEmpty());
}

TEST(FilterTimer, OnlyTheBoxChangedLastIsFilteredOncePerPause) {
  FilterTimer timer;
  QList<FilterTimer::Target> runs;
  QElapsedTimer sinceLastChange;
  qint64 ranAfter = -1;
  QObject::connect(&timer, &FilterTimer::filterDue, [&](FilterTimer::Target target) {
    runs << target;
    ranAfter = sinceLastChange.elapsed();
  });
  timer.changed(FilterTimer::XpatResults);
  spinFor(200);
  EXPECT_TRUE(runs.isEmpty());
  timer.changed(FilterTimer::Newsgroups); // within 500 ms: the target moves
  sinceLastChange.start();
  EXPECT_EQ(timer.PendingFilter(), FilterTimer::Newsgroups);
  EXPECT_TRUE(timer.waiting());
  spinFor(1000);
  ASSERT_EQ(runs, QList<FilterTimer::Target>{FilterTimer::Newsgroups});
  EXPECT_GE(ranAfter, 490);
  EXPECT_FALSE(timer.waiting());

  timer.changed(FilterTimer::DownloadQueue);
  timer.runNow();
  EXPECT_EQ(runs.last(), FilterTimer::DownloadQueue);
  EXPECT_FALSE(timer.waiting());
  FilterTimer idle;
  QObject::connect(&idle, &FilterTimer::filterDue, [&](FilterTimer::Target t) { runs << t; });
  idle.runNow(); // nothing changed: no run
  EXPECT_EQ(runs.size(), 2);
}

} // namespace

// The newsgroup and XPAT filters, the toggles' modes and the shared filter
// timer that runs only the list changed last.
#include "shell/ListFilters.h"

#include "shell/FilterTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace ListFilters;

// Calls the filter functions directly with small lists, then runs FilterTimer under a real event
// loop. A box's text is first split by filterWords, and the words go to filterNewsgroups or
// filterXpat, which return one visible flag per row in row order. The timer test records each
// filterDue signal with its time, to show which list would be filtered and when.
TEST(ListFilters, WordsOfABox) {
  EXPECT_EQ(filterWords("  alt.binaries   pictures "), QStringList({"alt.binaries", "pictures"}));
  EXPECT_TRUE(filterWords("     ").isEmpty());
  EXPECT_TRUE(filterWords("").isEmpty());
}

TEST(ListFilters, ToggleModes) {
  // The modes form the ring 20, 21, 23, 24 and back to 20. 22 is outside it and also leads to 20.
  EXPECT_EQ(nextQueueMode(20), 21);
  EXPECT_EQ(nextQueueMode(21), 23);
  EXPECT_EQ(nextQueueMode(23), 24);
  EXPECT_EQ(nextQueueMode(24), 20);
  EXPECT_EQ(nextQueueMode(22), 20);
  EXPECT_EQ(nextXpatMode(6), 7);
  EXPECT_EQ(nextXpatMode(7), 6);
}

TEST(ListFilters, Newsgroups) {
  // The last row differs from the first in its capitals, so "Pictures" matched with case finds it
  // alone.
  const QList<NewsgroupRow> rows = {{"alt.binaries.pictures", true},
                                    {"alt.binaries.sounds", false},
                                    {"comp.lang.c", true},
                                    {"alt.Binaries.Pictures.lake", false}};
  struct Case {
    QString box;
    bool all;
    bool caseInsensitive;
    QList<bool> visible;
    QString status;
  };
  const Case cases[] = {
      {"", true, true, {true, true, true, true}, "4/4"},
      // The favourite view with no words shows exactly the checked groups.
      {"", false, true, {true, false, true, false}, "2/4"},
      {"pictures binaries", true, true, {true, false, false, true}, "2/4"},
      {"pictures binaries", false, true, {true, false, false, false}, "1/4"},
      {"Pictures", true, false, {false, false, false, true}, "1/4"},
      {"   ", true, true, {true, true, true, true}, "4/4"},
      {"nothing", true, true, {false, false, false, false}, "0/4"},
  };
  // Every word must occur, in whatever order: "pictures binaries" finds rows 0 and 3, status
  // "2/4". With all false, row 3 drops out because it is unchecked, leaving "1/4".
  for (const Case &c : cases) {
    const Visibility v = filterNewsgroups(rows, filterWords(c.box), c.all, c.caseInsensitive);
    EXPECT_EQ(v.Visible, c.visible) << qPrintable(c.box) << c.all;
    EXPECT_EQ(v.statusText(), c.status) << qPrintable(c.box);
  }
}

TEST(ListFilters, XpatResults) {
  const QStringList subjects = {"Holiday.Sample.mkv", "Holiday.part01.rar", "holiday SAMPLE nfo",
                                "Garden.part01.rar"};
  struct Case {
    QString box;
    int mode;
    bool caseInsensitive;
    QList<bool> visible;
  };
  // "sample holiday" keeps rows 0 and 2, the subjects holding both words; excluding "sample" hides
  // those same two rows.
  const Case cases[] = {
      {"", XpatInclude, true, {true, true, true, true}},
      {"", XpatExclude, true, {true, true, true, true}}, // no words: every row
      {"sample holiday", XpatInclude, true, {true, false, true, false}},
      {"sample", XpatExclude, true, {false, true, false, true}},
      {"Sample", XpatInclude, false, {true, false, false, false}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(filterXpat(subjects, filterWords(c.box), c.mode, c.caseInsensitive).Visible,
              c.visible)
        << qPrintable(c.box) << ' ' << c.mode;
  }
}

namespace {

// Timers fire only while events are processed, so a plain sleep would hold back filterDue.
// processEvents may return early, hence the loop on the clock.
void spin(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

} // namespace

TEST(ListFilters, OnlyTheBoxChangedLastIsFiltered) {
  FilterTimer timer;
  QList<FilterTimer::Target> runs;
  QList<qint64> at;
  QElapsedTimer clock;
  QObject::connect(&timer, &FilterTimer::filterDue, [&](FilterTimer::Target target) {
    runs << target;
    at << clock.elapsed();
  });
  clock.start();
  timer.changed(FilterTimer::XpatResults);
  spin(200);
  timer.changed(FilterTimer::Newsgroups); // within 500 ms: the target moves
  EXPECT_EQ(timer.PendingFilter(), FilterTimer::Newsgroups);
  // Waits until about 1500 ms after the start, long enough for a wrongly kept first request to
  // show up as a second run.
  spin(1300);
  ASSERT_EQ(runs.size(), 1); // one run per pause in typing
  EXPECT_EQ(runs[0], FilterTimer::Newsgroups);
  // The second change comes at 200 ms or later, so the run is due near 700; without a restart it
  // would come near 500.
  EXPECT_GE(at[0], 690); // 500 ms after the last change
  EXPECT_FALSE(timer.waiting());
}

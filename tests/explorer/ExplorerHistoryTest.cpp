// Back and Forward of the explorer over scripts of visits and steps,
// including folders that vanished in between.
#include "explorer/ExplorerHistory.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// One script and the state expected after it. Visits leave lastStep alone: it is the result of the
// last "b" or "f", even when visits follow, and empty when the script has none.
struct HistoryCase {
  const char *name;
  const char *script; // "v:x" visit x, "b" back, "f" forward, "g:x" x is gone
  int limit;
  const char *folders; // the history afterwards, '|' between folders
  int position;
  const char *lastStep; // what the last step returned
  const char *dropped;  // every folder the steps dropped
  bool canBack;
  bool canForward;
};

class History : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(History, FollowsTheScript) {
  const HistoryCase &c = GetParam();
  ExplorerHistory history(c.limit);
  QSet<QString> gone;
  QString last;
  QStringList dropped;
  // Holds the set by reference, so a "g:" in the middle of a script counts for the steps after it
  // and not for those before.
  const auto usable = [&gone](const QString &f) { return !gone.contains(f); };
  for (const QString &op :
       QString::fromLatin1(c.script).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (op.startsWith(QLatin1String("v:"))) {
      history.visit(op.mid(2));
    } else if (op.startsWith(QLatin1String("g:"))) {
      gone.insert(op.mid(2));
    } else if (op == QLatin1String("b")) {
      // Every step gets the same list, so the check at the end covers the drops of the whole
      // script, in their order.
      last = history.back(usable, &dropped);
    } else if (op == QLatin1String("f")) {
      last = history.forward(usable, &dropped);
    }
  }
  EXPECT_EQ(history.folders().join(QLatin1Char('|')), QString::fromLatin1(c.folders));
  EXPECT_EQ(history.position(), c.position);
  EXPECT_EQ(last, QString::fromLatin1(c.lastStep));
  EXPECT_EQ(dropped.join(QLatin1Char('|')), QString::fromLatin1(c.dropped));
  EXPECT_EQ(history.canGoBack(), c.canBack);
  EXPECT_EQ(history.canGoForward(), c.canForward);
  // An empty history has position -1, which must not be used as an index.
  if (c.position >= 0) {
    EXPECT_EQ(history.current(), history.folders().at(c.position));
  }
}

// With b gone, back from c drops b and lands on a, leaving a|c at position 0. With a gone too, the
// step tries b, then a, returns nothing and leaves c alone at 0. Forward from a past a vanished b
// finds c at position 1, since the list closed up. In the last row, back to b and a visit to d
// drop c, giving a|b|d; the visit to e makes four folders, one over the limit of 3, so a goes.
const HistoryCase HistoryCases[] = {
    {"Empty", "", 10, "", -1, "", "", false, false},
    {"VisitsInOrder", "v:a v:b v:c", 10, "a|b|c", 2, "", "", true, false},
    {"TheSameFolderTwiceIsOneStep", "v:a v:a v:b v:b", 10, "a|b", 1, "", "", true, false},
    {"BackTwice", "v:a v:b v:c b b", 10, "a|b|c", 0, "a", "", false, true},
    {"BackAtTheStartStays", "v:a v:b b b", 10, "a|b", 0, "", "", false, true},
    {"ForwardAfterBack", "v:a v:b v:c b b f", 10, "a|b|c", 1, "b", "", true, true},
    {"ForwardAtTheEndStays", "v:a v:b f", 10, "a|b", 1, "", "", true, false},
    {"AVisitDropsWhatLayAhead", "v:a v:b v:c b b v:d", 10, "a|d", 1, "a", "", true, false},
    {"AVisitOfTheNextFolderStillDropsTheRest", "v:a v:b v:c b b v:b", 10, "a|b", 1, "a", "", true,
     false},
    {"BackSkipsAVanishedFolder", "v:a v:b v:c g:b b", 10, "a|c", 0, "a", "b", false, true},
    {"ForwardSkipsAVanishedFolder", "v:a v:b v:c b b g:b f", 10, "a|c", 1, "c", "b", true, false},
    {"BackWithEveryEarlierFolderGone", "v:a v:b v:c g:a g:b b", 10, "c", 0, "", "b|a", false,
     false},
    {"ForwardWithEveryLaterFolderGone", "v:a v:b v:c b b g:b g:c f", 10, "a", 0, "", "b|c", false,
     false},
    {"TheOldestFolderGoesAtTheLimit", "v:a v:b v:c v:d", 3, "b|c|d", 2, "", "", true, false},
    {"TheLimitCountsFromTheCurrentFolder", "v:a v:b v:c b v:d v:e", 3, "b|d|e", 2, "b", "", true,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, History, ::testing::ValuesIn(HistoryCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

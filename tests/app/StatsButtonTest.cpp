// The toolbar's Stats button opens the statistics window of the running
// program over its own databases, one window at a time.
#include "ProgramFixture.h"
#include "stats/ui/TStatsForm.h"

#include <QAction>
#include <QApplication>

namespace {

QList<TStatsForm *> statsWindows() {
  QList<TStatsForm *> found;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *form = qobject_cast<TStatsForm *>(w); form && !form->isHidden()) {
      found << form;
    }
  }
  return found;
}

} // namespace

TEST_F(ProgramFixture, StatsButtonOpensTheStatisticsWindowOnce) {
  writeSettings();
  start();
  ASSERT_TRUE(statsWindows().isEmpty());
  action("mtb_stats_button")->trigger();
  ASSERT_EQ(statsWindows().size(), 1);
  TStatsForm *form = statsWindows().first();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->statusText(), "No results"); // the program's own, empty history
  EXPECT_TRUE(form->miscText().contains("Total Zendrik startups: 1"))
      << qPrintable(form->miscText());

  action("mtb_stats_button")->trigger();
  EXPECT_EQ(statsWindows().size(), 1);
  EXPECT_EQ(statsWindows().first(), form);

  form->close(); // freed on close; the button makes a new one
  EXPECT_TRUE(spinUntil([] { return statsWindows().isEmpty(); }, 5000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QFile::exists(misc() + "/Statsform.zdk"));
  action("mtb_stats_button")->trigger();
  EXPECT_EQ(statsWindows().size(), 1);
}

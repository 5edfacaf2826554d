// The toolbar's Stats button opens the statistics window of the running
// program over its own databases, one window at a time, from the window's
// plugin, which brings Qt Charts with it.
#include "ProgramFixture.h"
#include "StatsWindows.h"

#include <QAction>
#include <QFile>

namespace {

QByteArray ownMappedFiles() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

TEST_F(ProgramFixture, StatsButtonOpensTheStatisticsWindowOnce) {
  writeSettings();
  start();
  ASSERT_TRUE(shownStatsWindows().isEmpty());
  // Unless an earlier test of this process opened the window already.
  if (!ownMappedFiles().contains("zendrik_stats_window.so")) {
    EXPECT_FALSE(ownMappedFiles().contains("libQt6Charts"));
  }
  action("mtb_stats_button")->trigger();
  ASSERT_EQ(shownStatsWindows().size(), 1);
  EXPECT_TRUE(ownMappedFiles().contains("zendrik_stats_window.so"));
  EXPECT_TRUE(ownMappedFiles().contains("libQt6Charts"));
  QWidget *form = shownStatsWindows().first();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(statsStatusText(form), "No results"); // the program's own, empty history
  EXPECT_TRUE(statsMiscText(form).contains("Total Zendrik startups: 1"))
      << qPrintable(statsMiscText(form));

  action("mtb_stats_button")->trigger();
  EXPECT_EQ(shownStatsWindows().size(), 1);
  EXPECT_EQ(shownStatsWindows().first(), form);

  form->close(); // freed on close; the button makes a new one
  EXPECT_TRUE(spinUntil([] { return shownStatsWindows().isEmpty(); }, 5000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QFile::exists(misc() + "/Statsform.zdk"));
  action("mtb_stats_button")->trigger();
  EXPECT_EQ(shownStatsWindows().size(), 1);
}

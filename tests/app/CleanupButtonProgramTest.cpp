// The Cleanup button of the running program after a real download with a
// PAR2 check: it removes the finished collection when CleanupQueue is on,
// and the finished set of the PAR2 tab only when CleanupPar2 is on. The
// finished collection is announced in the log when there is no tray.
#include "CheckedSampleProgram.h"

#include <QAction>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using CleanupButtonProgram = CheckedSampleProgram;

TEST_F(CleanupButtonProgram, RemovesWhatItsSettingsNameAndNothingElse) {
  fetchAndCheck();
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  QueueModel &queue = runtime->engine().queue();
  TPar2RowModel &sets = runtime->par2Rows();

  QAction *cleanup = action("mtb_cleanup_button");
  ASSERT_NE(cleanup, nullptr);
  ASSERT_TRUE(cleanup->isEnabled());
  struct Step {
    bool cleanupQueue;
    bool cleanupPar2;
    int collectionsAfter;
    int setsAfter;
  };
  const Step steps[] = {
      {false, false, 1, 1}, // both off: nothing goes
      {false, true, 1, 0},  // the set goes, the collection stays
      {true, false, 0, 0},  // the collection goes
  };
  for (const Step &s : steps) {
    Options.CleanupQueue = s.cleanupQueue;
    Options.CleanupPar2 = s.cleanupPar2;
    QTest::mouseClick(window->maintoolbar()->widgetForAction(cleanup), Qt::LeftButton);
    // The set's removal is a command for the post-processing thread.
    EXPECT_TRUE(spinUntil([&] { return sets.SetRowCount() == s.setsAfter; }, 10000))
        << s.cleanupQueue << s.cleanupPar2 << ": " << sets.SetRowCount() << " sets";
    QTest::qWait(100);
    EXPECT_EQ(queue.collectionCount(), s.collectionsAfter) << s.cleanupQueue << s.cleanupPar2;
    EXPECT_EQ(sets.SetRowCount(), s.setsAfter) << s.cleanupQueue << s.cleanupPar2;
  }
  runtime->terminate();
  if (!window->trayicon()->isVisible()) {
    EXPECT_TRUE(todaysLog().contains("[Main] Download complete: zendrik-demo"))
        << qPrintable(todaysLog());
  }
}

} // namespace

// The queue tab's split between the queue and the connections panel, on a
// first start (no layout saved yet) and from a saved layout.
#include "../engine/QueueTestSupport.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "shell/ui/TZendrikMainForm.h"
#include "support/TestWaits.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Starts the main window with different layout files and checks how the queue and the connections
// panel share the height, before and after the window grows. Each case's text is written to a
// temporary config.zdk, whose path goes to the window when it is built. Files without the panel's
// keys must give the same height of 100 as no file at all.
struct LayoutCase {
  const char *name;
  const char *fileText; // null: no layout file at all
  bool panelVisible;
  int panelHeight; // -1: not checked (hidden)
};

class MainFormDefaultLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MainFormDefaultLayoutTest, QueueGetsTheRestOfTheHeight) {
  const LayoutCase &c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("config.zdk"));
  // A null text leaves the file out, while an empty text still creates an empty one; these are
  // separate cases.
  if (c.fileText) {
    // Leaving this block closes the file, so its text is on disk before the window is built.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.fileText);
  }
  TOptions options;
  QueueModel queue;
  LogModel log;
  queuetest::addCollection(queue, QStringLiteral("Holiday"), 2, 3);
  TMainFormParts parts;
  parts.Queue = &queue;
  parts.Log = &log;
  parts.Settings = &options;
  parts.LayoutFile = file;
  auto form = std::make_unique<TZendrikMainForm>(parts);
  form->resize(1000, 800);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), testWaitMs(5000)));
  // Heights mean nothing until the window is on screen and pending layout events have run.
  QCoreApplication::processEvents();

  QWidget *queueView = form->queueView();
  QWidget *panel = form->connectionPanel();
  ASSERT_NE(queueView, nullptr);
  ASSERT_TRUE(queueView->isVisible());
  EXPECT_EQ(panel->isVisible(), c.panelVisible);
  if (c.panelHeight >= 0) {
    EXPECT_EQ(panel->height(), c.panelHeight);
  }
  // A hidden widget still reports a height, so a hidden panel is counted as 0 here.
  const int shown = c.panelVisible ? panel->height() : 0;
  // The queue holds the tab apart from the panel.
  EXPECT_GT(queueView->height(), 400);
  EXPECT_GT(queueView->height(), 2 * shown);

  // Growing the window gives the extra height to the queue alone.
  const int queueBefore = queueView->height();
  form->resize(1000, 1000);
  QCoreApplication::processEvents();
  // The window grows by 200 pixels; the queue must gain more than half of that, while the panel's
  // height must match exactly.
  EXPECT_GT(queueView->height(), queueBefore + 100);
  if (c.panelHeight >= 0) {
    EXPECT_EQ(panel->height(), c.panelHeight);
  }
  form->close();
}

// SavedCollapsed differs from SavedHidden: the panel counts as visible with height 0, and that 0
// is checked, whereas -1 skips the check. The last argument makes each case's name part of its
// test name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MainFormDefaultLayoutTest,
    ::testing::Values(
        LayoutCase{"NoFile", nullptr, true, 100}, LayoutCase{"EmptyFile", "", true, 100},
        LayoutCase{"OtherSectionsOnly", "[Main form]\r\nState=0\r\n", true, 100},
        LayoutCase{"SavedHeight", "[UIMisc]\r\nThreadListHeight=160\r\nThreadListVisible=1\r\n",
                   true, 160},
        LayoutCase{"SavedHidden", "[UIMisc]\r\nThreadListHeight=120\r\nThreadListVisible=0\r\n",
                   false, -1},
        LayoutCase{"SavedCollapsed", "[UIMisc]\r\nThreadListHeight=0\r\nThreadListVisible=1\r\n",
                   true, 0}),
    [](const ::testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

} // namespace

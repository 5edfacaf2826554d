// "ETA on selected" in the running program: the queue's command reaches the
// main timer, whose ETA panel shows the time left for the selected rows, in
// blue, for five seconds; then the whole queue's again.
#include "../engine/QueueTestSupport.h"
#include "ProgramFixture.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "shell/MainTimer.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/StatusPanel.h"

#include <QAction>
#include <QElapsedTimer>
#include <QItemSelectionModel>

namespace {

using SelectionEtaProgram = ProgramFixture;

TEST_F(SelectionEtaProgram, PanelShowsTheSelectionsTimeInBlueForFiveSeconds) {
  writeSettings();
  start();
  QueueModel &queue = runtime->engine().queue();
  queuetest::addCollection(queue, "Small", 1, 2, 100'000);
  queuetest::addCollection(queue, "Large", 4, 50, 500'000);
  queue.QueueRemainingBytes = 200'000 + 100'000'000;
  StatusPanel *eta = window->mainStatusBar()->panel(QStringLiteral("msb_eta"));
  ASSERT_NE(eta, nullptr);
  const QColor normal = eta->palette().color(QPalette::WindowText);
  MainTimer &timer = runtime->mainTimer();

  // A steady speed, so that there is an ETA to show.
  ASSERT_TRUE(receiveSteadily(3000, [&] { return timer.CurrentSpeed() > 0; }));
  const QString wholeQueue = timer.EtaText;

  DownTree *tree = window->queueView()->tree();
  tree->selectionModel()->select(tree->model()->index(0, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  window->queueView()->action(QStringLiteral("DQ_etaonselectedmenuitem"))->trigger();
  ASSERT_TRUE(receiveSteadily(2000, [&] { return timer.EtaSelectionShown; }));
  EXPECT_EQ(eta->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_NE(timer.EtaText, wholeQueue) << qPrintable(timer.EtaText);
  EXPECT_TRUE(eta->text().contains(timer.EtaText)) << qPrintable(eta->text());

  ASSERT_TRUE(receiveSteadily(7000, [&] { return !timer.EtaSelectionShown; }));
  EXPECT_EQ(eta->palette().color(QPalette::WindowText), normal);
}

} // namespace

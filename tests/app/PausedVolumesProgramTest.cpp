// Unpause on a finished collection in the running program whose only paused
// files are its PAR2 recovery volumes: the volumes keep their own pause, and
// one log line says why nothing was unpaused and how to fetch them.
#include "CheckedSampleProgram.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"

#include <QAction>

namespace {

using PausedVolumesProgram = CheckedSampleProgram;

TEST_F(PausedVolumesProgram, UnpauseOnTheCollectionSaysWhyItsVolumesStayPaused) {
  fetchAndCheck();
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  QueueTreeNode *collection = runtime->engine().queue().collection(0);
  const int volumes = collection->childCount();
  ASSERT_GT(volumes, 0);
  for (int i = 0; i < volumes; ++i) {
    ASSERT_EQ(collection->child(i)->State, FilePaused);
    ASSERT_TRUE(collection->child(i)->Name.contains(".par2", Qt::CaseInsensitive));
  }
  window->queueView()->tree()->selectNodes({collection});
  window->queueView()->action(QStringLiteral("DQ_unpausemenuitem"))->trigger();

  const QString line = QStringLiteral("Unpause: %1 is not paused; its %2 paused files are PAR2 "
                                      "recovery volumes, which wait until a repair needs them: "
                                      "expand it, select them and press Unpause to fetch them")
                           .arg(collection->Name)
                           .arg(volumes);
  EXPECT_TRUE(spinUntil([&] { return todaysLog().count(line) == 1; }, 5000))
      << qPrintable(todaysLog());
  for (int i = 0; i < volumes; ++i) {
    EXPECT_EQ(collection->child(i)->State, FilePaused);
  }
  runtime->terminate();
}

} // namespace

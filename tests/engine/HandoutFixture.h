#pragma once

#include "QueueTestSupport.h"
#include "engine/DownloadResults.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/Options.h"
#include "foundation/SharedState.h"

#include <gtest/gtest.h>

// A queue with the hand-out and the result processing on it, a settable
// clock and empty shared job lists.
class HandoutFixture : public ::testing::Test {
protected:
  HandoutFixture() : handout(model), results(model, DecoderJobs) {
    for (TJobList *list : {&XoverJobs, &SpecialJobs, &FinishList, &GroupListLines}) {
      list->clear();
    }
    handout.setClock([this] { return now; });
    handout.setTempDir(QStringLiteral("/tmp/zendrik-parts"));
    results.setClock([this] { return now; });
    results.setOptions(&options);
    results.setPar2Jobs(&par2Jobs);
  }

  QStringList hand() {
    QStringList task;
    handout.GTask(task);
    return task;
  }
  // Posts a worker's result for a download task.
  static void post(const QStringList &task, const QString &status, const QString &bytes = {}) {
    FinishList.append({task[1], task[7], task[4], task[9], status, bytes, task[10]});
  }
  void consistent() {
    EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
    EXPECT_TRUE(model.CheckIndex());
  }

  double now = 46000.5;
  TOptions options;
  QueueModel model;
  JobQueue<TDecoderJob> DecoderJobs;
  JobQueue<TPar2Job> par2Jobs; // the post-processing thread's
  TaskHandout handout;
  DownloadResults results;
};

inline constexpr double OneMinute = 1.0 / 1440.0;

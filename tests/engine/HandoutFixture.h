#pragma once

#include "QueueTestSupport.h"
#include "engine/DownloadResults.h"
#include "engine/nntp/DownloadQueues.h"
#include "engine/queue/QueueTime.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/Options.h"

#include <gtest/gtest.h>
#include <map>

// Reads the test's `now`, a TDateTime, as the wall clock.
class TDateTimeClock : public Clock {
public:
  explicit TDateTimeClock(const double &days) : m_days(days) {}
  qint64 monotonicMs() const override { return qint64(m_days * 86'400'000.0); }
  QDateTime now() const override { return TDateTimeToDateTime(m_days); }

private:
  const double &m_days;
};

// A queue with the hand-out and the result processing on it, a settable
// clock and its own download queues.
class HandoutFixture : public ::testing::Test {
protected:
  HandoutFixture() : handout(model, queues), results(model, DecoderJobs, queues) {
    handout.setClock(clock);
    handout.setTempDir(QStringLiteral("/tmp/zendrik-parts"));
    results.setClock(clock);
    results.setSettingsSource([this] { return TDownloadResultSettings::fromOptions(options); });
    results.setPar2Jobs(&par2Jobs);
  }

  QStringList hand() {
    QStringList task;
    handout.GTask(task);
    return task;
  }
  // Posts a worker's result for a download task, as the worker makes it
  // from the task's strings.
  void post(const QStringList &task, const QString &status, const QString &bytes = {},
            const QString &text = {}) {
    const std::map<QString, TResultStatus> statuses = {{"Done", TResultStatus::Done},
                                                       {"Retry", TResultStatus::Retry},
                                                       {"GiveBack", TResultStatus::GiveBack},
                                                       {"Error", TResultStatus::Error}};
    queues.FinishList.push({task[1], task[7], task[4].toInt(), text.isEmpty() ? task[9] : text,
                            statuses.at(status), bytes.toLongLong(), task[10]});
  }
  void consistent() {
    EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
    EXPECT_TRUE(model.CheckIndex());
  }

  double now = 46000.5;
  TDateTimeClock clock{now};
  TOptions options;
  QueueModel model;
  JobQueue<TDecoderJob> DecoderJobs;
  JobQueue<TPar2Job> par2Jobs; // the post-processing thread's
  DownloadQueues queues;
  TaskHandout handout;
  DownloadResults results;
};

inline constexpr double OneMinute = 1.0 / 1440.0;

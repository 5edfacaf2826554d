#pragma once

#include "engine/DownloadResults.h"
#include "engine/queue/QueueModel.h"
#include "support/Par2Corpus.h"

#include <QObject>
#include <QRandomGenerator>

#include <atomic>
#include <thread>

// The download and the decoder of a posting, as the post-processing sees
// them: the posting's files stand in the queue (recovery volumes paused);
// a thread of its own takes the files the queue lets through, in an order
// drawn from the seed, writes each into the decoder's work file
// "zendrik.temp" piece by piece, gives it its name and hands it to the
// real result processing (DownloadResults::FileDecoded), which queues the
// post-processing job. Queue work runs on the main thread (the thread makes
// synchronised calls to mainObject), so the main thread must serve its
// event loop while the feeder runs.
class Par2PostingFeeder {
public:
  Par2PostingFeeder(QObject &mainObject, QueueModel &queue, DownloadResults &results,
                    const QString &folder, QList<testsupport::Par2PostedFile> posting,
                    quint32 seed);
  ~Par2PostingFeeder(); // stop() must have been called

  void start();
  // Ends the thread; serves the main event loop meanwhile.
  void stop();
  // Nothing is being written and the queue lets nothing through (main
  // thread).
  bool idle() const;
  QueueTreeNode *collection() const { return m_collection; }

private:
  struct Pick {
    QString id, name;
    int index = -1;
  };
  void run();
  Pick pick(); // main thread
  QList<QueueTreeNode *> ready() const;
  void sync(const std::function<void()> &fn);

  QObject &m_main;
  QueueModel &m_queue;
  DownloadResults &m_results;
  QString m_folder;
  QList<testsupport::Par2PostedFile> m_posting;
  QRandomGenerator m_random;
  QueueTreeNode *m_collection = nullptr;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_busy{false};
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

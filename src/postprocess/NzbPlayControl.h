#pragma once

#include "foundation/JobQueue.h"
#include "postprocess/PlayQueueEntry.h"
#include "postprocess/TNZBPlaythread.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QueueModel;
class QueueTreeNode;

// The main thread's side of play-while-downloading: marking a collection to
// play, finding its first volume, and starting, waking and stopping the one
// play thread. Main thread only. A stopped thread is never waited for: it is
// told to end and let go, and freed here once it has ended. Only the end of
// this object (program exit) waits for stopped threads, serving the event
// loop meanwhile.
class NzbPlayControl {
public:
  using SettingsSource = std::function<PlaySettings()>;

  NzbPlayControl(QueueModel &queue, JobQueue<PlayQueueEntry> &playQueue, SettingsSource settings,
                 TNZBPlaythread::PlayerStarter starter = {},
                 TNZBPlaythread::NoVideoReport noVideo = {});
  ~NzbPlayControl();

  // The play command on the one selected collection. False when it was
  // asked to play a collection that holds no RAR set (it is not marked).
  bool dq_playbuttonClick(QueueTreeNode *collection);
  // A new collection whose import options ask to play it.
  void StartNZBPlay(QueueTreeNode *collection);
  // A RAR volume of the playing collection was decoded (Part of the result
  // handling): the first one starts a new thread, later ones wake it.
  void PlayArchive(QueueTreeNode *collection, const QString &path, bool firstVolume);
  // Tells the play thread to end and forgets it; returns at once.
  void StopPlayThread();
  // The settings source's values reach the running play thread (a change
  // saved in the Setup dialog).
  void ApplySettings();
  // Threads told to end that have not ended yet.
  int EndingThreads() const;

  // The path of the collection's first volume after the ordering, when it
  // exists in its download folder; empty otherwise.
  static QString FirstPlayVolume(const QueueTreeNode *collection);

  TNZBPlaythread *PlayThread() const { return m_thread.get(); }

private:
  void orderAndStart(QueueTreeNode *collection);
  static bool holdsRarSet(const QueueTreeNode *collection);
  void startThread(const QString &firstVolume, const QString &password);
  void freeEndedThreads();

  QueueModel &m_queue;
  JobQueue<PlayQueueEntry> &m_playQueue;
  SettingsSource m_settings;
  TNZBPlaythread::PlayerStarter m_starter;
  TNZBPlaythread::NoVideoReport m_noVideo;
  std::unique_ptr<TNZBPlaythread> m_thread;
  std::vector<std::unique_ptr<TNZBPlaythread>> m_ending;
};

#pragma once

#include "engine/decode/DecoderHost.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class DownloadResults;
class TDecoderThread;

// The main window's side of the decoder thread: the settings it copies, its
// callbacks into the result processing, and the state the shell reads:
// DecoderIdle (the shutdown-when-done check), and the hold for lack of space
// (DecoderHeldForSpace, SpaceNeeded, SpaceDrive). Main thread only.
//
//   TDecoderMainHost host(results, mainWindowObject);
//   TDecoderThread decoder(host, DecoderJobs);
//   host.setThread(&decoder);       // or addThread() for each of a pool
//   decoder.start(Options.DecodeThreadPriority);
//   // result services: ResumeDecoder() -> host.ResumeDecoder()
//   // one-second tick:  host.WatchSpaceHold()
//   // shut-down:        decoder.stop(timeout), then the cache's FlushArticleCache()
//
// While the thread holds for space the download is paused (the Pause button
// pressed, PausedForSpace set, so that the scheduler leaves it down); the
// button gets back its earlier state when a file is decoded again.
class TDecoderMainHost : public TDecoderHost {
public:
  TDecoderMainHost(DownloadResults &Results, QObject *MainContext);

  void setThread(TDecoderThread *Thread) { m_threads = {Thread}; }
  // The threads of a pool on one job queue: idle when none is working,
  // and woken all together.
  void addThread(TDecoderThread *Thread) { m_threads.push_back(Thread); }
  // Where CopySettings takes the settings from (the defaults without one).
  void setSettingsSource(std::function<TDecoderSettings()> Source) {
    m_settings = std::move(Source);
  }
  // The Pause button of the main window.
  struct TPauseButton {
    std::function<bool()> down;
    std::function<void(bool Down)> setDown;
  };
  void setPauseButton(TPauseButton Button) { m_pause = std::move(Button); }
  // Takes the part files of decoded files (and then their folder) once the
  // file was reported decoded, with the decoded file, to delete them when
  // the queue is saved without it and the decoded file is on stable
  // storage; unset, they are deleted at once.
  using TPartDisposal =
      std::function<void(const QStringList &Files, const QString &Folder, const QString &Decoded)>;
  void setPartDisposal(TPartDisposal Disposal) { m_partDisposal = std::move(Disposal); }
  // Told each time the thread finds its job list empty.
  void setIdleNotice(std::function<void()> Notice) { m_idleNotice = std::move(Notice); }

  QObject *mainContext() override { return m_context; }
  TDecoderSettings CopySettings() override;
  void DecodeProgress(const QString &FileId, int Percent) override;
  QString QueueFileName(const QString &FileId) override;
  void FollowEnded(const QString &FileId, const QList<int> &LostParts) override;
  void FileDecoded(const QString &FileId, bool NoPostProcessing, const QString &DecodedPath,
                   const QByteArray &FileMD5, const QString &CRCHex) override;
  void DecodeFailed(const QString &FileId, const QString &Error, bool WaitsForSpace) override;
  void DisposeOfParts(const QString &FileId, const QString &PartFolder,
                      const QStringList &PartFiles) override;
  void SetIdle() override;
  void HoldForSpace(qint64 Needed, const QString &Drive) override;

  // After a job was appended (AddtoDecoderthread): DecoderIdle := false, and
  // the thread is woken unless it is held for space.
  void ResumeDecoder();
  // The free-space watcher of the one-second tick: while held, when the free
  // bytes of SpaceDrive exceed SpaceNeeded, logs "Resuming thread." (level 1),
  // clears the hold and SpaceDrive and wakes the thread.
  void WatchSpaceHold();
  // A thread of the pool has taken a job and not yet reported it. A thread
  // marks itself working before it takes a job off the list, so reading the
  // list first and this second never misses a job in between.
  bool anyThreadWorking() const;

  bool DecoderIdle = false;
  bool DecoderHeldForSpace = false;
  qint64 SpaceNeeded = 0;
  QString SpaceDrive;
  bool PausedForSpace = false; // the hold pressed the Pause button

private:
  void pauseForSpace();
  void endSpacePause();

  DownloadResults &m_results;
  QObject *m_context;
  std::function<TDecoderSettings()> m_settings;
  std::vector<TDecoderThread *> m_threads;
  TPauseButton m_pause;
  bool m_pauseWasDown = false;
  TPartDisposal m_partDisposal;
  std::function<void()> m_idleNotice;
  // File id: the folder and part files DisposeOfParts held for FileDecoded.
  QHash<QString, QPair<QString, QStringList>> m_heldParts;
};

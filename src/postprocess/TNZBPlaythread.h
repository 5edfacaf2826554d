#pragma once

#include "engine/archive/RarArchive.h"
#include "engine/archive/UnrarProgram.h"
#include "foundation/JobQueue.h"
#include "foundation/WakeSignal.h"
#include "postprocess/PlayQueueEntry.h"
#include "postprocess/PlayVolumeKeeper.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The settings the play thread reads before each extraction.
struct PlaySettings {
  QString PathToPlayerExe;
  bool DeleteRarsAfterExtract = false;
  // RARLAB's unrar, which extracts every kind of set as its volumes arrive;
  // empty: libarchive streams unencrypted sets and unar extracts encrypted
  // ones once all their volumes are there.
  QString UnrarPath = UnrarProgram::installed();
  // The record of the files extractions put into place
  // (ExtractionPlacements); empty: none read.
  QString PlacementsFile;
};

// Extracts a RAR set of a collection that plays while it downloads: takes
// first volumes from the play queue, extracts each set volume by volume as
// the volumes arrive (waiting for the next one, woken by resume()), and
// starts the player once the first bytes of the video are out. A stop request also ends a
// wait for a volume; the owner never waits for the thread on the main thread
// (see NzbPlayControl), only stop() and the destructor join it.
class TNZBPlaythread {
public:
  // Starts the player; false when it did not start, error then says why.
  using PlayerStarter =
      std::function<bool(const QString &command, const QString &mediaPath, QString *error)>;
  // Told (on the play thread) that a set was extracted whole and held no video.
  using NoVideoReport = std::function<void(const QString &firstVolume)>;

  // queue: the play queue (first volume paths); settings: the values at
  // start, replaced by setSettings. The thread starts at once.
  TNZBPlaythread(const QString &Password, const PlaySettings &settings,
                 JobQueue<PlayQueueEntry> &queue, PlayerStarter starter = {},
                 NoVideoReport noVideo = {});
  ~TNZBPlaythread(); // stops and joins
  TNZBPlaythread(const TNZBPlaythread &) = delete;
  TNZBPlaythread &operator=(const TNZBPlaythread &) = delete;

  // New settings (any thread, the Setup dialog's OK): the player command and
  // the deletion of the volumes follow them in the set being extracted, the
  // extractor from the next set on.
  void setSettings(const PlaySettings &settings);
  // Wakes the thread: a volume was decoded or a queue entry added. Never lost.
  void resume() { m_wake.resume(); }
  // The set of firstVolume is queued (the main thread, as it starts the
  // thread): the volumes there have their private names at once (see
  // PlayVolumeKeeper), however late the thread runs.
  void keepVolumesOf(const QString &firstVolume);
  // A volume of the set was decoded (the main thread, at its decode): it
  // gets its private name, then the thread is woken.
  void volumeArrived();
  // Terminate request and wake-up; returns at once.
  void requestStop() {
    m_stopRequested = true;
    m_wake.terminate();
  }
  // Terminate request, wake-up, then join. Safe to call twice.
  void stop();
  // The thread has ended (joining it then takes no time).
  bool finished() const { return m_finished; }

  bool playerStarted() const { return m_playerStarted; }
  bool aborted() const { return m_aborted; }
  // True while nothing is being extracted (waiting for queue entries).
  bool idle() const { return m_idle; }
  QString mediaFile() const;

private:
  void Execute();
  // The first queue entry, unless a stop was asked for: an entry queued
  // after the stop belongs to the thread started next.
  std::optional<QString> takeEntry();
  void extractOne(const QString &firstVolume);
  bool waitForVolume(const QString &volume);
  void startPlayerOnce();
  // The player command and the deletion choice of the latest setSettings.
  void followNewSettings();
  // A listed entry that is a video becomes the file to play (the last one).
  void noteVideo(const RarArchive::FileItem &item);
  void Log(bool Detail, const QString &Text, quint8 Level);
  bool extractEncrypted(const QString &firstVolume);
  // The set post-processing already put into place: its video played as it
  // is, or the set said to hold none. False: extract it here.
  bool extractedByPostProcessing(const QString &firstVolume, const RarArchive &listed);
  void reportNoVideo(const QString &firstVolume);
  // Through unrar, for every kind of set: listed is the first volume's listing.
  bool extractWithUnrar(const QString &firstVolume, const RarArchive &listed);
  // The keeper of the set of firstVolume, made now when the main thread
  // made none for it.
  std::shared_ptr<PlayVolumeKeeper> keeperFor(const QString &firstVolume);
  void dropKeeperOf(const QString &firstVolume);

  const QString m_password;
  JobQueue<PlayQueueEntry> &m_queue;
  PlayerStarter m_starter;
  NoVideoReport m_noVideo;
  WakeSignal m_wake;

  std::mutex m_keeperLock; // guards m_keeper
  std::shared_ptr<PlayVolumeKeeper> m_keeper;

  mutable std::mutex m_settingsLock; // guards m_pending and m_mediaFile
  PlaySettings m_pending;
  QString m_mediaFile;

  // Thread-side copies and state.
  PlaySettings m_settings;
  QString m_extractFolder;
  QStringList m_volumes;
  std::atomic<bool> m_aborted{false};
  std::atomic<bool> m_playerStarted{false};
  std::atomic<bool> m_idle{false};
  std::atomic<bool> m_finished{false};
  // Set before the wake signal's own flag: read under the play queue's lock,
  // where no other lock may be taken.
  std::atomic<bool> m_stopRequested{false};
  std::thread m_thread;
};

/*
 * A worker thread takes first volumes from the queue one at a time, extracts each set into the
 * folder of its volumes and starts the player once the video has bytes on the disk. extractOne
 * lists the first volume to learn the video's name, then uses the unrar program, RarArchive or
 * RarStreamExtractor. When a volume is missing the worker sleeps on m_wake, and volumeArrived
 * wakes it to look again. The media path and pending settings are shared under m_settingsLock, the
 * volume keeper under m_keeperLock.
 */
#include "postprocess/TNZBPlaythread.h"

#include "engine/archive/ArchiveFiles.h"
#include "engine/archive/RarArchive.h"
#include "engine/archive/RarHeaderScan.h"
#include "foundation/FileNames.h"
#include "foundation/KeptFiles.h"
#include "foundation/Log.h"
#include "postprocess/ExtractionPlacements.h"
#include "postprocess/PlayerCommand.h"
#include "postprocess/RarStreamExtractor.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

bool isVideoName(const QString &name) {
  const QString lower = name.toLower();
  for (const char *ext : {".avi", ".mkv", ".mp4", ".wmv"}) {
    if (lower.endsWith(QLatin1String(ext))) {
      return true;
    }
  }
  return false;
}

} // namespace

TNZBPlaythread::TNZBPlaythread(const QString &Password, const PlaySettings &settings,
                               JobQueue<PlayQueueEntry> &queue, PlayerStarter starter,
                               NoVideoReport noVideo)
    : m_password(Password), m_queue(queue), m_starter(std::move(starter)),
      m_noVideo(std::move(noVideo)), m_pending(settings) {
  // Without a starter from the caller, the player is launched through StartPlayer.
  if (!m_starter) {
    m_starter = [](const QString &command, const QString &media, QString *error) {
      return StartPlayer(command, media, error);
    };
  }
  // Started last, when the starter is in place, because Execute may take an entry at once.
  m_thread = std::thread([this] {
    Execute();
    m_finished = true;
  });
}

TNZBPlaythread::~TNZBPlaythread() {
  stop();
}

void TNZBPlaythread::stop() {
  requestStop();
  // A second call finds nothing left to join, and the id test keeps the worker from waiting for
  // itself.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
    m_thread.join();
  }
}

void TNZBPlaythread::setSettings(const PlaySettings &settings) {
  std::lock_guard lock(m_settingsLock);
  // The worker's own copy stays untouched here; it takes the new values at its next entry or in
  // followNewSettings.
  m_pending = settings;
}

void TNZBPlaythread::keepVolumesOf(const QString &firstVolume) {
  keeperFor(firstVolume)->keepArrived();
}

void TNZBPlaythread::volumeArrived() {
  {
    // The volume is kept before the worker is woken, so that it finds it. The inner scope releases
    // the lock before resume is called.
    std::lock_guard lock(m_keeperLock);
    if (m_keeper) {
      m_keeper->keepArrived();
    }
  }
  resume();
}

std::shared_ptr<PlayVolumeKeeper> TNZBPlaythread::keeperFor(const QString &firstVolume) {
  // There is one keeper at a time, and asking for another set replaces it. A caller that still
  // holds the old pointer keeps that keeper alive until it lets go.
  std::lock_guard lock(m_keeperLock);
  if (!m_keeper || m_keeper->firstVolume() != firstVolume) {
    m_keeper = std::make_shared<PlayVolumeKeeper>(firstVolume);
  }
  return m_keeper;
}

void TNZBPlaythread::dropKeeperOf(const QString &firstVolume) {
  std::lock_guard lock(m_keeperLock);
  // The keeper may belong to another set by now, and that one must stay.
  if (m_keeper && m_keeper->firstVolume() == firstVolume) {
    m_keeper.reset();
  }
}

QString TNZBPlaythread::mediaFile() const {
  std::lock_guard lock(m_settingsLock);
  return m_mediaFile;
}

void TNZBPlaythread::Log(bool Detail, const QString &Text, quint8 Level) {
  logWithTag(LogTagPlayer, Detail, Text, Level);
}

std::optional<QString> TNZBPlaythread::takeEntry() {
  return m_queue.withLock([this](std::deque<PlayQueueEntry> &entries) -> std::optional<QString> {
    // A requested stop wins over waiting entries, which then remain in the queue.
    if (m_stopRequested || entries.empty()) {
      return std::nullopt;
    }
    QString first = std::move(entries.front().FirstVolume);
    entries.pop_front();
    return first;
  });
}

void TNZBPlaythread::Execute() {
  while (!m_wake.terminated()) {
    if (std::optional<QString> entry = takeEntry()) {
      m_idle = false;
      {
        // A snapshot for each entry, so that extraction reads m_settings without the lock. A
        // change made meanwhile lands in m_pending.
        std::lock_guard lock(m_settingsLock);
        m_settings = m_pending;
      }
      extractOne(*entry);
      continue; // look at the queue again before waiting
    }
    m_idle = true;
    if (!m_wake.suspend()) {
      break;
    }
  }
  m_idle = true;
}

void TNZBPlaythread::noteVideo(const RarArchive::FileItem &item) {
  if (!item.directory && isVideoName(item.name)) {
    std::lock_guard lock(m_settingsLock);
    // Built with the same folder and safe name as the other path checks here, so that they agree
    // on the file. A later video overwrites an earlier one.
    m_mediaFile = m_extractFolder + '/' + ArchiveFiles::safeRelativePath(item.name);
  }
}

void TNZBPlaythread::followNewSettings() {
  std::lock_guard lock(m_settingsLock);
  // These two matter late in a set, so changes made during extraction still count. UnrarPath is
  // left alone, as the way of extracting was chosen by it.
  m_settings.PathToPlayerExe = m_pending.PathToPlayerExe;
  m_settings.DeleteRarsAfterExtract = m_pending.DeleteRarsAfterExtract;
}

void TNZBPlaythread::startPlayerOnce() {
  const QString media = mediaFile();
  // Once the first bytes of the video are out, never on a file not there yet.
  if (m_playerStarted || media.isEmpty() || QFileInfo(media).size() <= 0) {
    return;
  }
  // Set before the attempt, so a player that fails to start is not tried again at each wake-up for
  // the same set.
  m_playerStarted = true;
  followNewSettings();
  QString error;
  if (!m_starter(m_settings.PathToPlayerExe, media, &error)) {
    Log(false,
        "The player could not be started for " + media + (error.isEmpty() ? "" : ": " + error), 2);
  }
}

bool TNZBPlaythread::waitForVolume(const QString &volume) {
  while (!m_wake.terminated()) {
    // Tried before each wait, because the data of the volumes read so far may already have put the
    // video's first bytes on the disk.
    startPlayerOnce();
    if (RarStreamExtractor::volumeComplete(volume)) {
      return true;
    }
    // A resume sent after the check above is kept by the signal, never lost.
    if (!m_wake.suspend()) {
      break;
    }
  }
  // Reached when the thread is to end, not when a volume is merely late.
  m_aborted = true;
  return false;
}

bool TNZBPlaythread::extractEncrypted(const QString &firstVolume) {
  // Encrypted data goes through the external tool, which needs the whole set.
  if (m_password.isEmpty()) {
    Log(false, QStringLiteral("Missing password!"), 2);
    return false;
  }
  RarArchive rar;
  rar.UnrarPath.clear();
  rar.AutoNextVolumeOnList = true;
  rar.ReadMultiVolumeToEnd = true;
  rar.setPassword(m_password);
  rar.events.onNextVolumeRequired = [this](const QString &name, QString &newName) {
    if (!waitForVolume(name)) {
      return false;
    }
    // The volume arrived under the name that was asked for, so the same name is handed back.
    newName = name;
    return true;
  };
  rar.events.onVolumeChanged = [this](const QString &v) { m_volumes << v; };
  // Encrypted headers may have hidden the video from the first listing.
  rar.events.onListFile = [this](const RarArchive::FileItem &item) { noteVideo(item); };
  // A stop can come in the middle of a volume, where waitForVolume is not called, so progress
  // reports check for it too.
  rar.events.onProgress = [this, &rar](qint64, qint64, qint64, qint64) {
    if (m_wake.terminated()) {
      rar.abort();
    }
  };
  rar.events.onReplace = [this](const QString &existing, QString &) {
    Log(false, existing + " already exists - playing aborted", 2);
    // An existing file ends the extraction instead of being renamed or overwritten.
    return RarArchive::rrCancel;
  };
  rar.events.onError = [this](int code, RarArchive::Operation op) {
    if (code != 0 && op == RarArchive::roExtract) {
      Log(false, "Error[" + QString::number(code) + "]", 2);
    }
  };
  if (!rar.openAndList(firstVolume) || !rar.extract(m_extractFolder, true)) {
    // After a stop the failure is expected and not logged.
    if (!rar.lastError().isEmpty() && !m_wake.terminated()) {
      Log(false, "Error: " + rar.lastError(), 2);
    }
    return false;
  }
  // The archive's own list takes the place of the names gathered in onVolumeChanged; extractOne
  // may delete these volumes afterwards.
  m_volumes = rar.volumes();
  return true;
}

bool TNZBPlaythread::extractWithUnrar(const QString &firstVolume, const RarArchive &listed) {
  const bool encrypted = listed.Encryption() || listed.HeaderEncrypted();
  if (encrypted && m_password.isEmpty()) {
    Log(false, QStringLiteral("Missing password!"), 2);
    return false;
  }
  // All listed files are checked before unrar starts, so a clash is found before anything is
  // written. The link test catches dangling links, which exists() reports as missing.
  for (const RarArchive::FileItem &item : listed.files()) {
    const QString path = m_extractFolder + '/' + ArchiveFiles::safeRelativePath(item.name);
    if (!item.directory && (QFileInfo::exists(path) || QFileInfo(path).isSymLink())) {
      Log(false, path + " already exists - playing aborted", 2);
      return false;
    }
  }
  // unrar reads the volumes by their private names: the post-processing
  // of the collection may delete the volumes meanwhile.
  const std::shared_ptr<PlayVolumeKeeper> keeper = keeperFor(firstVolume);
  if (!keeper->isValid()) {
    Log(false, "Cannot read " + firstVolume, 2);
    return false;
  }
  const UnrarProgram::Run run =
      UnrarProgram(m_settings.UnrarPath)
          .extractArriving(
              keeper->ownName(firstVolume), encrypted ? m_password : QString(), m_extractFolder,
              [&](const QString &asked) {
                // Just the file name asked for is used: the real volumes arrive beside the first
                // one, in the folder that is also m_extractFolder.
                const QString volume = m_extractFolder + '/' + QFileInfo(asked).fileName();
                while (!m_wake.terminated()) {
                  keeper->keepArrived();
                  // Also a name the guess of the keeper did not follow.
                  if (keeper->keep(volume)) {
                    // The real path is noted, not the private one, because this list decides which
                    // volumes are deleted at the end.
                    m_volumes << volume;
                    return true;
                  }
                  startPlayerOnce();
                  // A resume sent after the look above is kept, never lost.
                  if (!m_wake.suspend()) {
                    break;
                  }
                }
                m_aborted = true;
                return false;
              },
              [&] {
                // While unrar is running, this keeps volumes as they arrive, tries to start the
                // player and returns false once the thread is to end.
                keeper->keepArrived();
                startPlayerOnce();
                return !m_wake.terminated();
              });
  // Tested before the exit code, so that a requested stop is not logged as an error.
  if (m_wake.terminated()) {
    return false;
  }
  if (run.exitCode == UnrarProgram::BadPassword) {
    Log(false, QStringLiteral("Missing password!"), 2);
    return false;
  }
  if (!run.started || run.stopped || run.exitCode != UnrarProgram::Success) {
    Log(false,
        "Error[" + QString::number(run.exitCode) + "]" +
            (run.errorText.isEmpty() ? QString() : ' ' + run.errorText),
        2);
    return false;
  }
  return true;
}

bool TNZBPlaythread::extractedByPostProcessing(const QString &firstVolume,
                                               const RarArchive &listed) {
  // On a busy machine the post-processing of the collection may have
  // extracted the set before this thread got to it. What it put into place
  // is whole and the program's own, never a user's file of the same name.
  const ExtractionPlacements placed(m_settings.PlacementsFile, {});
  const QString media = mediaFile();
  // With a video listed, that file alone decides. If it was not placed by post-processing, normal
  // extraction goes on.
  if (!media.isEmpty()) {
    if (!placed.Placed(media)) {
      return false;
    }
    Log(true, media + " extracted by post-processing - playing it", 0);
    startPlayerOnce();
    return true;
  }
  // No video listed: the set is out when every entry is.
  bool any = false;
  for (const RarArchive::FileItem &item : listed.files()) {
    if (!item.directory) {
      any = true;
      if (!placed.Placed(m_extractFolder + '/' + ArchiveFiles::safeRelativePath(item.name))) {
        return false;
      }
    }
  }
  if (any) {
    reportNoVideo(firstVolume);
  }
  // True tells extractOne that nothing is left to extract.
  return any;
}

void TNZBPlaythread::reportNoVideo(const QString &firstVolume) {
  Log(false, "No video in " + firstVolume + " - nothing to play", 2);
  if (m_noVideo) {
    m_noVideo(firstVolume);
  }
}

void TNZBPlaythread::extractOne(const QString &firstVolume) {
  // The private names go once the set is through, however it ended.
  const auto dropKept = qScopeGuard([&] { dropKeeperOf(firstVolume); });
  // State of the previous set is cleared first; a leftover media path or started flag would play
  // the wrong file or none.
  m_aborted = false;
  m_playerStarted = false;
  {
    std::lock_guard lock(m_settingsLock);
    m_mediaFile.clear();
  }
  // The first volume is entered by hand, because the extractors' events add just the ones that
  // follow.
  m_volumes = {firstVolume};
  QString folder = NormalizePath(QFileInfo(firstVolume).absolutePath());
  // Paths are built by adding '/', so trailing slashes go, but the root folder keeps its own.
  while (folder.size() > 1 && folder.endsWith('/')) {
    folder.chop(1);
  }
  m_extractFolder = folder;

  // The listing of the first volume names the video (the last one listed).
  RarArchive list;
  list.UnrarPath = m_settings.UnrarPath;
  list.setPassword(m_password); // encrypted headers need it to list
  list.events.onListFile = [this](const RarArchive::FileItem &item) { noteVideo(item); };
  // Through its private name: post-processing may have deleted the volume.
  const std::shared_ptr<PlayVolumeKeeper> keeper = keeperFor(firstVolume);
  const bool listed =
      list.openAndList(keeper->isValid() ? keeper->ownName(firstVolume) : firstVolume);
  // A failed listing is accepted in one case: the headers are encrypted and no UnrarPath is set.
  // extractEncrypted then lists the set again with the password.
  if (!listed && (!list.HeaderEncrypted() || !m_settings.UnrarPath.isEmpty())) {
    m_aborted = true;
    Log(false,
        m_password.isEmpty() && list.HeaderEncrypted()
            ? QStringLiteral("Missing password!")
            : "Cannot open " + firstVolume + ": " + list.lastError(),
        2);
    return;
  }
  // Has to come before the extraction, which would give up on files that already exist.
  if (extractedByPostProcessing(firstVolume, list)) {
    return;
  }
  const bool encrypted = list.Encryption() || list.HeaderEncrypted();

  bool ok = false;
  // A configured unrar handles both plain and encrypted sets. Without one, encrypted sets go to
  // RarArchive and plain ones to the stream extractor.
  if (!m_settings.UnrarPath.isEmpty()) {
    ok = extractWithUnrar(firstVolume, list);
  } else if (encrypted) {
    ok = extractEncrypted(firstVolume);
  } else {
    RarStreamExtractor extractor;
    extractor.events.waitForVolume = [this](const QString &v) { return waitForVolume(v); };
    extractor.events.onVolumeChanged = [this](const QString &v) { m_volumes << v; };
    extractor.events.stopRequested = [this] { return m_wake.terminated(); };
    // Replaces the path guessed from the listing with the one really being written. The player can
    // then start at the next wait for a volume, while the file is still growing.
    extractor.events.onFileStarted = [this](const QString &entry, const QString &path) {
      if (isVideoName(entry)) {
        std::lock_guard lock(m_settingsLock);
        m_mediaFile = path;
      }
    };
    switch (extractor.extract(firstVolume, m_extractFolder)) {
    case RarStreamExtractor::Result::Extracted:
      ok = true;
      break;
    case RarStreamExtractor::Result::Exists:
      Log(false, extractor.existingFile() + " already exists - playing aborted", 2);
      break;
    case RarStreamExtractor::Result::Failed:
      Log(false, "Error: " + extractor.lastError(), 2);
      break;
    // The stop was asked for, so there is nothing to log.
    case RarStreamExtractor::Result::Stopped:
      break;
    }
  }
  // Leaves before the deletion below, so the volumes of a failed or stopped set are not removed
  // here.
  if (!ok || m_wake.terminated()) {
    m_aborted = true;
    return;
  }
  // Taken again here, so that a deletion setting changed during a long extraction is respected.
  followNewSettings();
  if (m_settings.DeleteRarsAfterExtract) {
    for (const QString &v : std::as_const(m_volumes)) {
      RemoveUnlessKept(v);
    }
  }
  startPlayerOnce(); // a set of one volume
  m_volumes.clear();
  // Still empty when neither the listing nor the extraction met a video name.
  if (mediaFile().isEmpty()) {
    reportNoVideo(firstVolume);
  }
}

#pragma once

#include "engine/nzb/NzbImportJob.h"
#include "foundation/ImportSettings.h"
#include "foundation/JobQueue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// The result of the naming step for a collection name.
struct TNzbNaming {
  QString Name;
  QString DownloadDir;
  QString UnrarDir;
  bool Unpack = false;
};
using NzbNamingStep = std::function<TNzbNaming(const QString &name)>;

// The ways an NZB file reaches the import thread from the main window: files
// chosen in the import dialog or dropped on the queue, and the watched
// folder. Archives are unpacked first. Each NZB becomes a job of ImportJobs,
// which wakes the import thread. Main thread only.
class NzbImportEntry {
public:
  // naming: the automatic naming step (categories); without one the name is
  // kept and the folders come from DownloadDir. settings: the owner's copy of
  // the import settings, taken at every call (the defaults without one).
  explicit NzbImportEntry(JobQueue<TNZBImportJob> &ImportJobs, NzbNamingStep naming = {},
                          std::function<TImportSettings()> settings = {});

  // Queues one import job (Password before Unpack here, after it in the
  // job). Options holds the letters "f", "p", "n"; FileIntoNzbDir is "1" to
  // move the NZB into NZBDir afterwards; ArchivePath names the NZB archive
  // it came from, removed with it (TNZBImportJob::ArchivePath).
  void QueueNZBImport(const QString &Name, const QString &NzbPath, const QString &Options,
                      const QString &FileIntoNzbDir, const QString &DownloadDir,
                      const QString &UnrarDir, const QString &ExecuteCommand,
                      const QString &Password, bool Unpack, bool NoRefund,
                      const QString &ArchivePath = QString());

  // Queues one NZB file: name from the file name, clean-up, naming step.
  void QueueOneNzb(const QString &nzbPath, const QString &jobOptions, const QString &fileIntoNzbDir,
                   const QString &archivePath = QString());
  // Files of the import dialog (dropped false: any other ending is queued as
  // an NZB) or of a drop (only ".nzb" and archives). paused: SHIFT was held.
  void ImportFiles(const QStringList &paths, bool paused, bool dropped);
  // One scan of MonitorFolder: archives unpacked (and then deleted), every
  // NZB queued; a file is queued once until it changes. True when it held
  // at least one NZB file.
  bool ScanMonitorFolder();

private:
  TNzbNaming naming(const QString &name) const;

  JobQueue<TNZBImportJob> &m_jobs;
  NzbNamingStep m_naming;
  TImportSettings settings() const;

  std::function<TImportSettings()> m_settings;
  QHash<QString, QString> m_queuedWatched; // path -> size and time when queued
};

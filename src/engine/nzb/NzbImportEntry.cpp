/*
 * Turns NZB files and archives of them into jobs on the import queue. ImportFiles takes paths
 * handed to it and ScanMonitorFolder looks through the watched folder; both unpack archives first
 * and send each NZB through QueueOneNzb, which works out name and folders before QueueNZBImport
 * pushes the job. The scan remembers in m_queuedWatched what it has queued, so it can be repeated
 * while the imports are still waiting.
 */
#include "engine/nzb/NzbImportEntry.h"

#include "engine/nzb/NzbArchiveExtract.h"
#include "engine/nzb/NzbNames.h"
#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Unpacks one archive into `folder` and passes its log lines on.
QStringList extractArchive(const QString &archive, const QString &folder) {
  const NzbArchiveExtraction result = extractNzbFiles(archive, folder);
  for (const TLognode &line : result.log) {
    transmitmsg(line.Detail, line.Text, line.Level);
  }
  return result.ExtractedNZBFiles;
}

} // namespace

// The job queue is held by reference and must outlive this object.
NzbImportEntry::NzbImportEntry(JobQueue<TNZBImportJob> &ImportJobs, NzbNamingStep naming,
                               std::function<TImportSettings()> settings)
    : m_jobs(ImportJobs), m_naming(std::move(naming)), m_settings(std::move(settings)) {}

TImportSettings NzbImportEntry::settings() const {
  return m_settings ? m_settings() : TImportSettings{};
}

void NzbImportEntry::QueueNZBImport(const QString &Name, const QString &NzbPath,
                                    const QString &Options, const QString &FileIntoNzbDir,
                                    const QString &DownloadDir, const QString &UnrarDir,
                                    const QString &ExecuteCommand, const QString &Password,
                                    bool Unpack, bool NoRefund, const QString &ArchivePath) {
  TNZBImportJob job;
  job.Name = Name;
  job.NzbPath = NzbPath;
  job.setOptionLetters(Options);
  job.FileIntoNzbDir = FileIntoNzbDir == QLatin1String("1");
  job.DownloadDir = DownloadDir;
  job.UnrarDir = UnrarDir;
  job.ExecuteCommand = ExecuteCommand;
  job.Unpack = Unpack;
  job.Password = Password;
  job.NoRefund = NoRefund;
  job.ArchivePath = ArchivePath;
  // The job is filled in completely before the push, since the import thread may take it at once.
  m_jobs.push(std::move(job));
}

TNzbNaming NzbImportEntry::naming(const QString &name) const {
  if (m_naming) {
    return m_naming(name);
  }
  const TImportSettings s = settings();
  // Without a naming step the download folder also serves as the unpack folder, and AutoUnrar
  // decides about unpacking.
  return TNzbNaming{name, s.DownloadDir, s.DownloadDir, s.AutoUnrar};
}

void NzbImportEntry::QueueOneNzb(const QString &nzbPath, const QString &jobOptions,
                                 const QString &fileIntoNzbDir, const QString &archivePath) {
  // The naming step gets the cleaned name, so it sees "My Show" rather than "123_My_Show" when
  // both clean-up settings are on.
  const QString name = Newzbinunderscore(NzbBaseName(nzbPath), settings());
  const TNzbNaming record = naming(name);
  QueueNZBImport(record.Name, nzbPath, jobOptions, fileIntoNzbDir, record.DownloadDir,
                 record.UnrarDir, QString(), QString(), record.Unpack, false, archivePath);
}

void NzbImportEntry::ImportFiles(const QStringList &paths, bool paused, bool dropped) {
  const QString jobOptions = paused ? QStringLiteral("p") : QString();
  for (const QString &path : paths) {
    // Folders and paths that no longer exist are passed over silently.
    if (!QFileInfo(path).isFile()) {
      continue;
    }
    if (nzbArchiveKind(path) != NzbArchiveKind::None) {
      const QStringList extracted = extractArchive(path, QFileInfo(path).absolutePath());
      // The archive goes with the last NZB it held, after its import, as a
      // plain NZB goes: a crash before the queue is saved still finds it.
      for (qsizetype i = 0; i < extracted.size(); ++i) {
        // With three extracted files only the third job carries the archive path. An archive that
        // yields nothing queues no job and so stays where it is.
        QueueOneNzb(extracted[i], jobOptions, QStringLiteral("1"),
                    i + 1 == extracted.size() ? path : QString());
      }
    } else if (!dropped || path.endsWith(QLatin1String(".nzb"), Qt::CaseInsensitive)) {
      QueueOneNzb(path, jobOptions, QString());
    }
  }
}

bool NzbImportEntry::ScanMonitorFolder() {
  const TImportSettings s = settings();
  const QDir folder(s.MonitorFolder);
  if (s.MonitorFolder.isEmpty() || !folder.exists()) {
    return false;
  }
  const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
  // GZIP, then RAR, then ZIP archives.
  for (const char *mask : {"*.gz", "*.rar", "*.zip"}) {
    // Unpacking comes before the NZB listing below, so extracted files are queued in this same
    // scan. An archive that yields no NZB is kept and tried again at the next scan.
    for (const QString &name : folder.entryList({QString::fromLatin1(mask)}, filters, QDir::Name)) {
      const QString path = folder.filePath(name);
      if (!extractArchive(path, folder.absolutePath()).isEmpty()) {
        QFile::remove(path);
      }
    }
  }

  bool found = false;
  QSet<QString> present;
  for (const QString &name : folder.entryList({QStringLiteral("*.nzb")}, filters, QDir::Name)) {
    found = true;
    const QString path = folder.filePath(name);
    const QFileInfo info(path);
    // Size and modification time stand for the content: 2048 bytes changed at millisecond 1000
    // give "2048@1000". A file still growing gets a new signature and is queued again.
    const QString signature = QString::number(info.size()) + QLatin1Char('@') +
                              QString::number(info.lastModified().toMSecsSinceEpoch());
    present.insert(path);
    // An unknown path yields an empty string, which never equals a signature because that always
    // holds an "@".
    if (m_queuedWatched.value(path) == signature) {
      continue; // queued before and unchanged: the import thread has it
    }
    m_queuedWatched.insert(path, signature);
    QueueOneNzb(path, s.MonitorFolderForNZBfilesPaused ? QStringLiteral("p") : QString(),
                QStringLiteral("1"));
  }
  // Forgets files that have left the folder, for instance after their import. This keeps the table
  // small and lets a file that returns later be queued again, even with the same size and time.
  // erase already returns the next element, so the iterator must not be advanced as well.
  for (auto it = m_queuedWatched.begin(); it != m_queuedWatched.end();) {
    it = present.contains(it.key()) ? std::next(it) : m_queuedWatched.erase(it);
  }
  // True also when every NZB present had been queued by an earlier scan.
  return found;
}

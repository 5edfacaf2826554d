#include "engine/nzb/TImportnzbThread.h"

#include "engine/nzb/NzbNames.h"
#include "engine/nzb/NzbReader.h"
#include "engine/queue/QueueModel.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/FileProbes.h"
#include "foundation/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

void logImport(const QString &text, quint8 level) {
  logWithTag(LogTagImport, false, text, level);
}

// Moves a file, into another file system too, never over an existing one.
bool moveFileNoReplace(const QString &from, const QString &to) {
  if (renameNoReplace(from, to)) {
    return true;
  }
  // QFile::copy refuses an existing target.
  if (QFileInfo::exists(to) || !QFile::copy(from, to)) {
    return false;
  }
  QFile::remove(from);
  return true;
}

QString withoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
    path.chop(1);
  }
  return path;
}

} // namespace

TImportnzbThread::TImportnzbThread(QueueModel &model, NzbImportServices *services,
                                   JobQueue<TNZBImportJob> &jobs,
                                   std::function<TImportSettings()> settings, QObject *parent)
    : QThread(parent), m_model(model), m_services(services), m_jobs(jobs),
      m_source(std::move(settings)) {}

TImportnzbThread::~TImportnzbThread() {
  Terminate();
  wait();
}

void TImportnzbThread::synchronised(const std::function<void()> &fn) {
  QMetaObject::invokeMethod(&m_model, fn, Qt::BlockingQueuedConnection);
}

void TImportnzbThread::Terminate() {
  m_terminate = true;
  m_jobs.wake();
}

void TImportnzbThread::run() {
  m_done = false;
  while (!m_terminate) {
    // The time-out only bounds a wait that nothing ends: a job or
    // Terminate() ends it at once.
    if (!m_jobs.waitForJobs(std::chrono::minutes(1), &m_terminate) || m_terminate) {
      continue;
    }
    m_busy = true;
    synchronised([this] { m_settings = m_source ? m_source() : TImportSettings{}; });
    // One batch: every job queued until the queue is empty. The NZBs read
    // within CommitIntervalMs join the queue in one synchronised call, so
    // that a drop of thousands shows (and repaints) the queue a few times a
    // second instead of once per NZB.
    std::vector<PendingImport> pending;
    QElapsedTimer since;
    while (std::optional<TNZBImportJob> job = m_jobs.takeFirst()) {
      if (pending.empty()) {
        since.start();
      }
      pending.push_back(readJob(std::move(*job)));
      if (m_jobs.isEmpty() || since.elapsed() >= CommitIntervalMs) {
        commitJobs(pending);
        pending.clear();
      }
    }
    commitJobs(pending);
    m_busy = false;
  }
  m_done = true;
}

TImportnzbThread::PendingImport TImportnzbThread::readJob(TNZBImportJob job) {
  PendingImport out;
  TImportJobValues values = TImportJobValues::fromJob(job);
  out.Job = std::move(job);
  out.Path = values.NzbPath;
  const QString &path = out.Path;
  if (!QFileInfo(path).isFile()) {
    return out;
  }
  if (values.Password.isEmpty()) {
    values.Password =
        TakePasswordFromFileName(path, values.Name, values.DownloadDir, values.UnrarDir);
  }
  values.Name = SafeFileName(values.Name);

  TNzbDocument doc;
  QString error;
  if (!NzbReader::readFile(path, doc, &error)) {
    logImport(path + QStringLiteral(" import failed"), 2);
    logImport(path + QStringLiteral(": ") + error, 2);
    return out;
  }
  for (const QString &warning : std::as_const(doc.Warnings)) {
    logImport(path + QStringLiteral(": ") + warning, 2);
  }
  out.Prepared = NzbCollectionBuilder::prepare(doc, values, m_settings, m_model.clock().now());
  doc = TNzbDocument(); // free the document before the next one is read
  for (const QString &line : std::as_const(out.Prepared->LogLines)) {
    logImport(line, 2);
  }
  for (const QString &line : std::as_const(out.Prepared->NoteLines)) {
    logImport(path + QStringLiteral(": ") + line, 0);
  }
  return out;
}

void TImportnzbThread::commitJobs(std::vector<PendingImport> &pending) {
  if (pending.empty()) {
    return;
  }
  // One update of the queue's views for all of them.
  synchronised([&] {
    m_model.BeginUpdate();
    for (PendingImport &p : pending) {
      if (p.Prepared) {
        p.Outcome = NzbCollectionBuilder::commit(m_model, *p.Prepared, m_settings, m_services);
      }
    }
    m_model.EndUpdate();
  });
  for (PendingImport &p : pending) {
    bool imported = false;
    if (p.Prepared) {
      p.Prepared.reset(); // what the queue did not take
      if (p.Outcome.Imported) {
        logImport(p.Outcome.LogLine, 0);
        disposeOfNzb(p.Path, p.Job);
        imported = true;
      } else {
        logImport(p.Outcome.LogLine, 2);
        logImport(p.Path + QStringLiteral(" import failed"), 2);
      }
    }
    emit jobFinished(p.Job.NzbPath, imported);
  }
}

void TImportnzbThread::disposeOfNzb(const QString &nzbPath, const TNZBImportJob &job) const {
  QString path = nzbPath;
  if (m_settings.DeleteNZBAfterImport) {
    removeImported(path);
    if (!job.ArchivePath.isEmpty()) {
      removeImported(job.ArchivePath);
    }
    return;
  }
  QFileInfo info(path);
  if (info.exists() && m_settings.RenameNZBAfterImport) {
    const QString name = info.fileName();
    // A compressed NZB keeps its ending, so it still reads as one.
    const QString renamed = info.dir().filePath(
        QStringLiteral("IMPORTED_") + (name.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive)
                                           ? name
                                           : name.left(name.size() - 4) + QStringLiteral(".nzb")));
    if (RenameIfExists(renamed) && moveFileNoReplace(path, renamed)) {
      path = renamed;
    } else {
      logImport(path + QStringLiteral(" could not be renamed"), 2);
    }
    info = QFileInfo(path);
  }
  if (info.exists() && job.FileIntoNzbDir) {
    const QString nzbDir = withoutTrailingSlash(NormalizePath(m_settings.NZBDir));
    if (nzbDir.isEmpty()) {
      return; // no NZB folder set: leave the file where it is
    }
    // The same folder on disk, not the same letters: on a case-sensitive
    // disk "Nzb" and "nzb" are two folders, and the file must be moved.
    if (!IsSameFile(info.absolutePath(), nzbDir)) {
      const QString target = nzbDir + QLatin1Char('/') + info.fileName();
      if (!RenameIfExists(target) || !moveFileNoReplace(path, target)) {
        logImport(path + QStringLiteral(" could not be moved to ") + nzbDir, 2);
      }
    } else {
      removeImported(path);
    }
  }
}

void TImportnzbThread::removeImported(const QString &path) const {
  if (!m_services) {
    QFile::remove(path);
    return;
  }
  // Queued after the commit's synchronised call: the next save of the queue
  // holds the import.
  NzbImportServices *services = m_services;
  QMetaObject::invokeMethod(
      &m_model, [services, path] { services->RemoveImportedNzb(path); }, Qt::QueuedConnection);
}

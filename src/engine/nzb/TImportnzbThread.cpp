#include "engine/nzb/TImportnzbThread.h"

#include "engine/nzb/NzbNames.h"
#include "engine/nzb/NzbReader.h"
#include "engine/queue/QueueModel.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/Log.h"

#include <QDir>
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
    // One batch: every job queued until the queue is empty.
    while (const std::optional<TNZBImportJob> job = m_jobs.takeFirst()) {
      handleJob(*job);
    }
    m_busy = false;
  }
  m_done = true;
}

void TImportnzbThread::handleJob(const TNZBImportJob &job) {
  TImportJobValues values = TImportJobValues::fromJob(job);
  const QString path = values.NzbPath;
  if (!QFileInfo(path).isFile()) {
    emit jobFinished(job.NzbPath, false);
    return;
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
    emit jobFinished(job.NzbPath, false);
    return;
  }
  for (const QString &warning : std::as_const(doc.Warnings)) {
    logImport(path + QStringLiteral(": ") + warning, 2);
  }

  TImportOutcome outcome;
  TPreparedImport prepared =
      NzbCollectionBuilder::prepare(doc, values, m_settings, m_model.clock().now());
  doc = TNzbDocument(); // free the document before the queue grows
  for (const QString &line : std::as_const(prepared.LogLines)) {
    logImport(line, 2);
  }
  synchronised(
      [&] { outcome = NzbCollectionBuilder::commit(m_model, prepared, m_settings, m_services); });
  if (!outcome.Imported) {
    logImport(outcome.LogLine, 2);
    logImport(path + QStringLiteral(" import failed"), 2);
    emit jobFinished(job.NzbPath, false);
    return;
  }
  logImport(outcome.LogLine, 0);
  disposeOfNzb(path, job);
  emit jobFinished(job.NzbPath, true);
}

void TImportnzbThread::disposeOfNzb(const QString &nzbPath, const TNZBImportJob &job) const {
  QString path = nzbPath;
  if (m_settings.DeleteNZBAfterImport) {
    QFile::remove(path);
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
    const QString folder = withoutTrailingSlash(NormalizePath(info.absolutePath()));
    if (folder.compare(nzbDir, Qt::CaseInsensitive) != 0) {
      const QString target = nzbDir + QLatin1Char('/') + info.fileName();
      if (!RenameIfExists(target) || !moveFileNoReplace(path, target)) {
        logImport(path + QStringLiteral(" could not be moved to ") + nzbDir, 2);
      }
    } else {
      QFile::remove(path);
    }
  }
}

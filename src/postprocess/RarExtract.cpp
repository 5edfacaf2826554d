/*
 * Extracts the RAR archives of one set, then deletes, moves and cleans up its files as the
 * settings and the job say. ExtractSet finds the first volumes and gives each to extractVolume,
 * which opens it through RarArchive and learns of errors, passwords and name clashes from the
 * handlers of attachEvents. Handlers and methods share m_failed, m_extractedVolumes and
 * m_destination, which belong to the volume in hand, while m_failureReason lasts for the whole
 * set. Archives are deleted only after their own extraction succeeded, and cleanUp runs only once
 * no volume has failed.
 */
#include "postprocess/RarExtract.h"

#include "engine/archive/RarArchive.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/FileProbes.h"
#include "foundation/KeptFiles.h"
#include "foundation/SubjectUtils.h"
#include "postprocess/ExtractionPlacements.h"
#include "postprocess/PostProcessHooks.h"
#include "postprocess/RarVolumes.h"
#include "postprocess/UserCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace {

QString quoted(const QString &text) {
  return '"' + text + '"';
}

// Folders are compared as plain strings further down, so a trailing slash must not make two
// spellings of one folder differ. The size test leaves the root "/" as it is.
QString tidyFolder(const QString &folder) {
  QString out = NormalizePath(folder);
  while (out.size() > 1 && out.endsWith('/')) {
    out.chop(1);
  }
  return out;
}

// The texts begin with "]" because onError puts "[" and the code before them: code 12 while
// extracting gives "[12] Error while extracting archive".
QString operationText(RarArchive::Operation operation) {
  switch (operation) {
  case RarArchive::roLoadDLL:
    return QStringLiteral("] Error while loading unrar.dll");
  case RarArchive::roOpenArchive:
    return QStringLiteral("] Error while opening archive");
  case RarArchive::roCloseArchive:
    return QStringLiteral("] Error while closing archive");
  case RarArchive::roListFiles:
    return QStringLiteral("] Error while listing files inside archive");
  case RarArchive::roExtract:
    return QStringLiteral("] Error while extracting archive");
  case RarArchive::roTest:
    return QStringLiteral("] Error while testing archive");
  }
  return QStringLiteral("]");
}

// A name from the set's lists that stays inside the folder, or empty.
QString bareName(const QString &name) {
  return SafeFileName(name) == name ? name : QString();
}

bool matchesAnyMask(const QString &lowerName, const QStringList &masks) {
  for (const QString &mask : masks) {
    if (MatchWildcard(lowerName, mask)) {
      return true;
    }
  }
  return false;
}

// The name and the kind of entry must both fit. isDir() is also true for a link to a folder, so
// links are ruled out separately.
bool isExtractionLeftover(const QFileInfo &Entry) {
  const QString name = Entry.fileName();
  return (Entry.isDir() && !Entry.isSymLink() && name.startsWith(RarArchive::StagingPrefix())) ||
         (Entry.isFile() && name.startsWith(RarArchive::JoinedPrefix()));
}

} // namespace

// The cause is recognised by its wording alone, so a failure reason has to carry the archive's
// error text unchanged, as extractVolume does with lastError().
bool WaitsForDiskSpace(const QString &FailureReason) {
  return FailureReason.contains(NoSpaceLeftText());
}

void RemoveExtractionLeftovers(const QStringList &Folders) {
  const auto filter = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks;
  for (const QString &folder : Folders) {
    // QDir takes an empty path as the current directory, which must not be searched for things to
    // delete.
    if (folder.trimmed().isEmpty()) {
      continue;
    }
    QFileInfoList entries = QDir(folder).entryInfoList(filter);
    // Walks a copy, because the loop appends to entries. The copy also limits the search to one
    // level: the contents of a subfolder are listed, but not those of the folders inside it.
    for (const QFileInfo &sub : QFileInfoList(entries)) {
      if (sub.isDir() && !isExtractionLeftover(sub)) {
        entries += QDir(sub.filePath()).entryInfoList(filter);
      }
    }
    for (const QFileInfo &entry : std::as_const(entries)) {
      if (!isExtractionLeftover(entry)) {
        continue;
      }
      if (entry.isDir()) {
        QDir(entry.filePath()).removeRecursively();
      } else {
        QFile::remove(entry.filePath());
      }
    }
  }
}

// Falls back to the set's own folder when no extraction folder is given or it can't be created, so
// a bad setting doesn't fail the extraction. Calling it may create folders.
QString RarExtractor::UnrarDestination(const RarExtractJob &job, const QString &archiveBaseName) {
  const QString folder = tidyFolder(job.Folder);
  m_hooks.Log(true, "Source dir: " + folder, 0);
  QString dir = job.UnrarDir;
  m_hooks.Log(true, "Unrar dir: " + dir, 0);
  if (dir.trimmed().isEmpty()) {
    return folder;
  }
  if (m_settings.CreateDirArchiveName) {
    const QString base = SafeFileName(archiveBaseName);
    // With "/out" and the base name "Show" the files go to "/out/Show"; when no usable name is
    // left they go to "/out" itself.
    if (!base.isEmpty()) {
      dir += '/' + base;
    }
    m_hooks.Log(true, "Archive name: " + archiveBaseName, 0);
  }
  dir = tidyFolder(dir);
  if (QDir().mkpath(dir) && QFileInfo(dir).isDir()) {
    return dir;
  }
  m_hooks.Log(true, "Failed creating unrar dir: " + dir, 2);
  return folder;
}

void RarExtractor::reportPercent(qint64 total, qint64 done) {
  // Guards the division below. 2 of 3 bytes give 67, and the cap holds the result at 100 should
  // done exceed total.
  if (total <= 0) {
    return;
  }
  const int percent =
      int(std::min<qint64>(100, std::llround(double(done) * 100.0 / double(total))));
  // Progress events that round to the same percentage are reported once.
  if (percent != m_lastPercent) {
    m_lastPercent = percent;
    m_hooks.ReportProgress(1, percent);
  }
}

// The handlers keep references to rar, written, badPassword and placed, so these must live as long
// as rar can raise events. In extractVolume all are locals and rar is declared last, so it is
// destroyed first. The password is captured by value.
void RarExtractor::attachEvents(RarArchive &rar, const QString &password, QStringList &written,
                                bool &badPassword, ExtractionPlacements &placed) {
  rar.events.onError = [this, &rar, &badPassword](int code, RarArchive::Operation operation) {
    if (code == 0) {
      return;
    }
    m_hooks.Log(false, '[' + QString::number(code) + operationText(operation), 2);
    // Once set, the flag stays set: a later error of another kind must not hide that the password
    // was the cause.
    badPassword = badPassword || code == RarArchive::ErrBadPassword;
    m_failed = true;
    rar.abort();
  };
  rar.events.onPasswordRequired = [this, password](const QString &, QString &given) {
    if (password.isEmpty()) {
      m_failed = true;
      return false;
    }
    given = password;
    return true;
  };
  rar.events.onNextVolumeRequired = [this](const QString &required, QString &newName) {
    newName.clear();
    m_failed = true;
    // The path with its folder: the log tells where the volume was looked for.
    m_hooks.Log(false, "Error, file is missing: " + required, 2);
    return false;
  };
  rar.events.onProgress = [this, &rar](qint64 total, qint64 done, qint64, qint64) {
    if (m_hooks.StopRequested()) {
      rar.abort();
      // Marks the volume as failed too: ExtractSet returns Stopped after its loop only when a stop
      // and a failure come together.
      m_failed = true;
      return;
    }
    reportPercent(total, done);
  };
  // Records the entries put into place, so that onReplace can tell them from files that were there
  // before.
  rar.events.onPlacing = [&placed](const QString &staged, const QString &target) {
    placed.Record(staged, target);
  };
  rar.events.onReplace = [this, &placed](const QString &existing, QString &newName) {
    if (placed.Holds(existing)) {
      // Put there by an extraction of the set that did not end (a kill
      // while its entries were moved into place): the program's own.
      m_hooks.Log(false, quoted(existing) + " left by an extraction cut short - replacing", 0);
      return RarArchive::rrOverwrite;
    }
    // Renaming is tried before overwriting and so wins when both are on. With both off the
    // existing file stays and the volume fails.
    if (m_settings.RenameExistingFiles) {
      newName = QFileInfo(existing).absolutePath() + '/' + GetUniqueFileName(existing);
      m_hooks.Log(false, quoted(existing) + " already exists - renaming to " + quoted(newName), 1);
      return RarArchive::rrRename;
    }
    if (m_settings.OverwriteExistingFiles) {
      m_hooks.Log(false, quoted(existing) + " already exists - overwriting", 1);
      return RarArchive::rrOverwrite;
    }
    m_hooks.Log(false, quoted(existing) + " already exists - unraring aborted", 2);
    m_failed = true;
    return RarArchive::rrCancel;
  };
  rar.events.onVolumeChanged = [this](const QString &volume) {
    // This list becomes the list of archives to delete, so each volume is entered once.
    if (!m_extractedVolumes.contains(volume)) {
      m_extractedVolumes << volume;
    }
  };
  rar.events.onFileProcessed = [this, &rar, &written,
                                &badPassword](const QString &entry, const QString &outPath,
                                              RarArchive::Operation operation, int result) {
    if (result == RarArchive::ErrUnsafeEntry) {
      // Skipped, the others still come out; the set is not whole.
      m_hooks.Log(false, rar.lastError(), 2);
      m_failed = true;
      return;
    }
    if (result != 0) {
      if (operation == RarArchive::roExtract) {
        m_hooks.Log(true,
                    '[' + QString::number(result) + "] " + (outPath.isEmpty() ? entry : outPath) +
                        " failed at extracting",
                    2);
      }
      badPassword = badPassword || result == RarArchive::ErrBadPassword ||
                    result == RarArchive::ErrMissingPassword;
      // From here on the volume counts as failed, even if extract() itself should report success.
      m_failed = true;
      rar.abort();
      return;
    }
    if (operation == RarArchive::roExtract && !m_failed) {
      m_hooks.Log(true, outPath + " extracted ok", 0);
    }
    written << entry;
  };
}

// Extracts the archive that starts at volume and returns true only when every file it lists came
// out. Failures are logged and noted in m_failureReason, where an earlier volume's reason is kept.
bool RarExtractor::extractVolume(const RarExtractJob &job, const QString &volume) {
  ExtractionPlacements placed(m_settings.PlacementsFile, volume);
  // The first volume is entered at once, so its deletion doesn't depend on a volume event or on
  // the archive's own list.
  m_extractedVolumes = {volume};
  m_failed = false;
  if (!QFileInfo(volume).isFile()) {
    m_hooks.Log(false, quoted(volume) + " unrar failed - file doesnt exist", 2);
    m_failed = true;
  } else {
    m_hooks.Log(false, quoted(volume) + " unrar started", 0);
    m_destination = UnrarDestination(job, ArchiveBaseName(volume));
    m_lastPercent = 0;
    m_hooks.ReportProgress(1, 0);

    // The set's own password, and no other: it is the collection's (from
    // its NZB, its question or the PAR2 list).
    QStringList written; // the entries that came out
    bool badPassword = false;
    QString reason;
    RarArchive rar;
    rar.UnrarPath = m_settings.UnrarPath;
    rar.ForceTestToEnd = true;
    attachEvents(rar, job.Password, written, badPassword, placed);
    if (!job.Password.isEmpty()) {
      rar.setPassword(job.Password);
    }
    bool ok = rar.openAndList(volume);
    if (ok && rar.joinedPieces() > 0) {
      m_hooks.Log(true,
                  QStringLiteral("%1: %2 plain pieces joined for unrar")
                      .arg(QFileInfo(volume).fileName())
                      .arg(rar.joinedPieces()),
                  0);
    }
    // An archive with encrypted headers can't even be listed without the right password, so a
    // failed opening of one counts as password trouble.
    badPassword = badPassword || (!ok && rar.HeaderEncrypted());
    if (ok && rar.files().isEmpty()) {
      // Nothing listed is nothing extracted, never a success.
      reason = QStringLiteral("it holds no files");
      m_hooks.Log(false, quoted(volume) + " holds no files", 2);
      ok = false;
    }
    if (ok) {
      // m_failed is checked as well because a handler may have set it without ending the
      // extraction, as for a skipped unsafe entry.
      ok = rar.extract(m_destination, true) && !m_failed;
      for (const QString &v : rar.volumes()) {
        if (ok && !m_extractedVolumes.contains(v)) {
          m_extractedVolumes << v;
        }
      }
    }
    m_failed = m_failed || !ok;
    if (m_failed && !rar.lastError().isEmpty()) {
      m_hooks.Log(true, quoted(volume) + ": " + rar.lastError(), 2);
      // A reason already found, such as "it holds no files", is more exact and is not replaced by
      // the archive's last error.
      reason = reason.isEmpty() ? rar.lastError() : reason;
    }
    const bool passwordTrouble = m_failed && badPassword;
    if (!m_failed) {
      // Every file the archive lists must be out (a reader may end early).
      int files = 0;
      int out = 0;
      // Folders are not counted. An archive listing one folder and four files, of which three came
      // out, fails with "3 of 4 files extracted".
      for (const RarArchive::FileItem &item : rar.files()) {
        if (!item.directory) {
          ++files;
          out += written.contains(item.name) ? 1 : 0;
        }
      }
      if (out < files) {
        reason = QStringLiteral("%1 of %2 files extracted").arg(out).arg(files);
        m_hooks.Log(false, quoted(volume) + ": " + reason, 2);
        m_failed = true;
      }
    }
    if (passwordTrouble) {
      // A password that is missing or does not fit: never asked for here.
      m_hooks.Log(false, QStringLiteral("Missing password!"), 2);
      reason = QStringLiteral("missing or wrong password");
    }
    if (m_failed && m_failureReason.isEmpty()) {
      m_failureReason = QFileInfo(volume).fileName() + ": " + reason;
    }
  }
  // m_failureReason can be empty here only when the volume was not on the disk; the other branch
  // has filled it in for every failure.
  if (m_failed) {
    if (m_failureReason.isEmpty()) {
      m_failureReason = QFileInfo(volume).fileName() + ": the file does not exist";
    }
    m_hooks.Log(false, quoted(volume) + " unrar failed", 2);
    m_extractedVolumes.clear();
    return false;
  }
  m_hooks.Log(false, quoted(volume) + " unrar finished", 0);
  // Only a whole extraction drops the record. After a failure it stays, so that a new try can
  // replace the entries already put into place.
  placed.Forget();
  // The job's choice comes before the setting: 1 deletes, 2 keeps, and 0 leaves it to
  // DeleteUnraredFiles.
  if (job.DeleteArchives == 1 || (job.DeleteArchives == 0 && m_settings.DeleteUnraredFiles)) {
    for (const QString &v : std::as_const(m_extractedVolumes)) {
      RemoveUnlessKept(v);
    }
  }
  m_extractedVolumes.clear();
  return true;
}

// Applies the move and delete masks to the set's folder. It needs m_destination to be set, which
// extractVolume or the joined-file loop of ExtractSet has done before.
void RarExtractor::cleanUp(const RarExtractJob &job) {
  const QString folder = tidyFolder(job.Folder);
  // Only the files of this collection: other downloads in a shared folder stay.
  QSet<QString> own;
  for (const QString &name : job.Files + job.JoinedFiles + job.OtherFiles) {
    if (!bareName(name).isEmpty()) {
      // Lower-cased here and at the lookup, so a file whose case differs on the disk is still
      // found. Names holding a path are left out.
      own.insert(name.toLower());
    }
  }
  const QStringList present = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  for (const QString &name : present) {
    const QString lower = name.toLower();
    if (!own.contains(lower) || IsKeptFile(folder + '/' + name)) {
      continue; // another download's, or one this download found there
    }
    // A name matching both lists is moved when the destination is another folder, and deleted when
    // it is the set's own.
    if (matchesAnyMask(lower, m_settings.MovePatterns) && m_destination != folder) {
      renameNoReplace(folder + '/' + name, m_destination + '/' + name);
    } else if (matchesAnyMask(lower, m_settings.DeletePatterns)) {
      QFile::remove(folder + '/' + name);
    }
  }
  // The collection's download folder itself stays even when it is empty.
  if (m_settings.DeleteEmptyFolder && folder.toLower() != tidyFolder(job.DownloadDir).toLower()) {
    QDir().rmdir(folder); // only when empty
  }
}

void RarExtractor::noteArchivesLeftAlone(const QString &folder, const QStringList &files) {
  for (const QString &name : files) {
    const QString path = folder + '/' + name;
    const char *kind = IsZipFile(path) ? "ZIP" : Is7zFile(path) ? "7z" : nullptr;
    if (kind) {
      m_hooks.Log(false,
                  quoted(path) + " is a " + kind +
                      " archive, left as it is: only RAR archives are extracted",
                  0);
    }
  }
}

// Runs the whole extraction of one set. Each way out except Stopped reports a final state, 3 or 4,
// after the 2 sent here.
RarExtractor::Result RarExtractor::ExtractSet(const RarExtractJob &job) {
  m_hooks.ReportUnrarState(2, false, QString());
  PostProcessBusyScope busy(m_hooks, PostProcessBusyScope::Unraring, m_settings.PauseWhileUnraring);
  const QString folder = tidyFolder(job.Folder);
  // A retry names its volumes; one gone meanwhile fails as "doesnt exist".
  const QStringList firstVolumes =
      job.FirstVolumes.isEmpty() ? FindFirstVolumes(folder, job.Files) : job.FirstVolumes;
  m_failureReason.clear();
  const QString orphan =
      firstVolumes.isEmpty() ? LaterVolumeWithoutFirst(folder, job.Files) : QString();
  if (!orphan.isEmpty()) {
    // Volumes of a set whose first volume is not there: nothing can come
    // out, which is not "nothing to unrar".
    m_failureReason = orphan + ": the first volume of its set is missing";
    m_hooks.Log(false,
                quoted(folder + '/' + orphan) + " unrar failed - its first volume is missing", 2);
    m_hooks.ReportUnrarState(4, false, QString());
    return Result::Failed;
  }
  if (firstVolumes.isEmpty()) {
    noteArchivesLeftAlone(folder, job.Files);
    m_hooks.ReportProgress(6, 0);
    bool moved = false;
    for (const QString &name : job.JoinedFiles) {
      if (bareName(name).isEmpty()) {
        continue;
      }
      m_destination = UnrarDestination(job, QString());
      // The joined file is already where it belongs.
      if (m_destination == folder) {
        continue;
      }
      m_hooks.ReportProgress(7, 0);
      // The rename stands before "|| moved" so that it runs for every file; the other way round,
      // the first success would skip the rest.
      moved = renameNoReplace(folder + '/' + name, m_destination + '/' + name) || moved;
      m_hooks.ReportProgress(8, 0);
    }
    if (moved) {
      cleanUp(job);
    }
    // Nothing was extracted: no "Unrar complete" notice.
    m_hooks.ReportUnrarState(3, true, QString());
    if (!job.ExecuteCommand.trimmed().isEmpty()) {
      RunUserProgram(job.ExecuteCommand, folder, job.CollectionName,
                     UnrarDestination(job, QString()));
    }
    return Result::NothingToUnrar;
  }
  noteArchivesLeftAlone(folder, job.Files);
  bool failure = false;
  for (const QString &volume : firstVolumes) {
    if (m_hooks.StopRequested()) {
      return Result::Stopped;
    }
    // extractVolume stands first so that it runs even after an earlier failure: one bad archive
    // doesn't keep the others from coming out.
    failure = !extractVolume(job, volume) || failure;
  }
  // A stop that came once every archive was out whole stops nothing: the
  // entries are in place and known as a whole extraction's, and one done
  // again would find them in its way.
  if (m_hooks.StopRequested() && failure) {
    return Result::Stopped;
  }
  if (failure) {
    m_hooks.ReportUnrarState(4, false, QString());
    // m_lastPercent is still -1 when no volume got as far as being opened, for example when all
    // were gone from the disk; the row then shows 0.
    m_hooks.ReportProgress(1, std::max(0, m_lastPercent));
    return Result::Failed;
  }
  // The clean-up comes before the command, so the user's program finds the files where they
  // finally are. Both use the destination of the last volume extracted.
  cleanUp(job);
  if (!job.ExecuteCommand.trimmed().isEmpty()) {
    RunUserProgram(job.ExecuteCommand, folder, job.CollectionName, m_destination);
  }
  m_hooks.ReportUnrarState(3, true, m_destination);
  return Result::Extracted;
}

/*
 * Writes the fetched bytes to disk, finds out from the stored file what they are, and turns them
 * into import jobs. A plain NZB gives one job straight away; an archive is first renamed to its
 * real extension, then extracted, and gives one job for each NZB file found. Each failure returns
 * early with its reason and no jobs. The caller's item may come back with a shortened name.
 */
#include "rss/RssNzbStore.h"

#include "engine/nzb/NzbArchiveExtract.h"
#include "engine/nzb/NzbNames.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/FileProbes.h"
#include "foundation/LangConsts.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

TNZBImportJob job(const QString &name, const QString &path, const TRSSRecord &item,
                  const QString &downloadDir, const QString &unrarDir) {
  TNZBImportJob job;
  job.Name = name;
  job.NzbPath = path;
  job.setOptionLetters(item.QueueOptions);
  job.DownloadDir = downloadDir;
  job.UnrarDir = unrarDir;
  job.ExecuteCommand = item.ExecuteCommand;
  job.Unpack = item.Unpack == QLatin1String("1");
  return job;
}

// The answer begins like an NZB document (after an optional XML head and
// comments): "<nzb" within its first part.
bool looksLikeNzb(const QByteArray &body) {
  // Only the first 64 KiB are searched, which bounds the lower-cased copy, and letter case does
  // not matter.
  return body.left(64 * 1024).toLower().contains("<nzb");
}

// Renames `path` to the same name with `extension`, moving an older file of
// that name aside; the new path, empty when it failed.
QString renamedTo(const QString &path, const QString &extension) {
  // Cuts exactly four characters, so the path must end in a dot and a three-letter extension, as
  // the ".nzb" paths built below do.
  const QString target = path.left(path.size() - 4) + extension;
  if (!RenameIfExists(target) || !renameNoReplace(path, target)) {
    return {};
  }
  return target;
}

} // namespace

RssNzbOutcome storeFetchedNzb(const QByteArray &body, TRSSRecord &item, const QString &nzbDir,
                              const NzbNamingStep &naming) {
  RssNzbOutcome out;
  // Taken before the shortening, so a plain NZB is queued under its full name even when its file
  // name had to be cut.
  const QString collectionName = item.Name;
  const QString folder = QDir::cleanPath(nzbDir);
  const auto pathOf = [&folder](const QString &name) {
    return folder + QLatin1Char('/') + name + QStringLiteral(".nzb");
  };
  // The limit covers the whole path. A folder of 45 characters plus the slash and ".nzb" leaves
  // 200 for the name. An empty name ends the loop when the folder alone is too long.
  while (pathOf(item.Name).size() > MaxRssNzbPathChars && !item.Name.isEmpty()) {
    item.Name.chop(1);
  }
  const QString path = pathOf(item.Name);
  if (!QDir().mkpath(folder) || !RenameIfExists(path)) {
    out.Error = RssText::of(LangConst::rss_nzb_folder_unwritable, folder);
    return out;
  }
  {
    QFile file(path);
    // NewOnly refuses to overwrite a file that appeared after the older one was moved aside. The
    // byte count shows a short write, and flush brings out errors that buffering would hide until
    // closing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(body) != body.size() ||
        !file.flush()) {
      out.Error = RssText::of(LangConst::rss_nzb_not_saved, path, file.errorString());
      file.remove();
      return out;
    }
  }

  QString archive;
  // The file is closed by now, so the probes read its full content from disk and a rename is not
  // blocked by an open handle.
  if (IsZipFile(path)) {
    archive = renamedTo(path, QStringLiteral(".zip"));
  } else if (IsRarFile(path)) {
    archive = renamedTo(path, QStringLiteral(".rar"));
  } else {
    if (!looksLikeNzb(body)) {
      QFile::remove(path);
      out.Error = RssText::of(LangConst::rss_not_an_nzb, body.size());
      return out;
    }
    out.Jobs << job(collectionName, path, item, item.DownloadDir, item.UnrarDir);
    return out;
  }
  if (archive.isEmpty()) {
    out.Error = RssText::of(LangConst::rss_nzb_not_renamed, path);
    return out;
  }
  const NzbArchiveExtraction extracted = extractNzbFiles(archive, folder);
  for (const TLognode &line : extracted.log) {
    out.Details << line.Text;
  }
  if (extracted.ExtractedNZBFiles.isEmpty()) {
    out.Error = RssText::of(LangConst::rss_archive_without_nzb, QFileInfo(archive).fileName());
    return out;
  }
  // The archive goes only after it has yielded an NZB file; one without any stays in the folder
  // under its new extension.
  QFile::remove(archive);
  const QStringList &files = extracted.ExtractedNZBFiles;
  for (const QString &file : files) {
    const QString cleaned =
        Newzbinunderscore(NzbBaseName(file), TImportSettings::fromOptions(Options));
    // A single file takes the item's own folders. With several, the naming step picks name and
    // folders for each; without such a step, each gets its cleaned name and the item's folders.
    if (files.size() == 1) {
      out.Jobs << job(SafeFileName(cleaned), file, item, item.DownloadDir, item.UnrarDir);
    } else {
      const TNzbNaming named =
          naming ? naming(cleaned) : TNzbNaming{cleaned, item.DownloadDir, item.UnrarDir, false};
      out.Jobs << job(named.Name, file, item, named.DownloadDir, named.UnrarDir);
    }
  }
  return out;
}

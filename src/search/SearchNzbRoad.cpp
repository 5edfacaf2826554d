/*
 * Turns the fetched body of an NZB request into a file and an import job in stages (content check,
 * path, write, job), where the first that fails returns with Error set and Job empty.
 */
#include "search/SearchNzbRoad.h"

#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"

#include <QDir>
#include <QFile>

bool looksLikeNzbDocument(const QByteArray &body) {
  // Lower-casing lets "<NZB" match as well; a marker after the first 65536 bytes is not found.
  return body.left(64 * 1024).toLower().contains("<nzb");
}

SearchNzbOutcome storeSearchNzb(const QByteArray &body, const SearchNzbNaming &naming,
                                const QString &nzbDir) {
  SearchNzbOutcome out;
  if (!looksLikeNzbDocument(body)) {
    out.Error = LangText(LangConst::rss_not_an_nzb).arg(body.size());
    return out;
  }
  const QString folder = QDir::cleanPath(nzbDir);
  const auto pathOf = [&folder](const QString &name) {
    return folder + QLatin1Char('/') + name + QStringLiteral(".nzb");
  };
  QString name = naming.Name;
  // The folder, the slash and ".nzb" count too: a folder of 200 characters leaves 45 for the name.
  while (pathOf(name).size() > MaxSearchNzbPathChars && !name.isEmpty()) {
    name.chop(1);
  }
  out.Path = pathOf(name);
  if (!QDir().mkpath(folder) || !RenameIfExists(out.Path)) {
    out.Error = LangText(LangConst::rss_nzb_folder_unwritable).arg(folder);
    return out;
  }
  QFile file(out.Path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(body) != body.size() ||
      !file.flush()) {
    // errorString() is read before remove(), which resets the file's error state.
    out.Error = LangText(LangConst::rss_nzb_not_saved).arg(out.Path, file.errorString());
    file.remove();
    return out;
  }
  TNZBImportJob job;
  job.Name = naming.Name;
  job.NzbPath = out.Path;
  job.setOptionLetters(naming.Choice.optionLetters());
  job.DownloadDir = naming.DownloadDir;
  job.UnrarDir = naming.UnrarDir;
  job.Unpack = naming.Unpack;
  job.Password = naming.Password;
  job.NoRefund = naming.NoRefund;
  out.Job = job;
  return out;
}

/*
 * Works out new download and unrar folders for collections and stores them in the queue nodes. New
 * folders pass through withSlash, so they end in a slash. The rename dialog makes a round trip:
 * RenameStartValues splits the collection's name off a folder, ApplyRename joins it on again, and
 * KeepFilledDownloadFolder may then put the old folder back and park the new one. The two folder
 * changes skip selected entries that are null or not collections.
 */
#include "engine/queue/QueueEditCommands.h"

#include "engine/queue/QueueModel.h"
#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "foundation/QueueSettings.h"

#include <QDir>

namespace {

QString withSlash(const QString &folder) {
  QString out = NormalizePath(folder);
  if (!out.endsWith(QLatin1Char('/'))) {
    out.append(QLatin1Char('/'));
  }
  return out;
}

QString joinName(const QString &folder, const QString &name) {
  QString out = folder;
  if (!out.endsWith(QLatin1Char('/'))) {
    out.append(QLatin1Char('/'));
  }
  return out + name;
}

// The path-length rule: paused and reported when too long.
void checkLength(QueueModel &model, QueueTreeNode *c, const TQueueSettings &settings,
                 QStringList &paused) {
  // The trailing slash counts towards the length, and a path of exactly the limit passes: with a
  // limit of 200, only 201 characters or more pause the collection.
  if (c->DownloadDir.size() > settings.Max_Path_Length) {
    model.PauseResumeCollection(c, false, true);
    paused.append(c->Name);
  }
}

} // namespace

QStringList ChangeDownloadFolder(QueueModel &model, const QList<QueueTreeNode *> &selection,
                                 const QString &folder, const TQueueSettings &settings) {
  QStringList paused;
  const QString base = withSlash(folder);
  for (QueueTreeNode *c : selection) {
    if (!c || !c->isCollection()) {
      continue;
    }
    c->Dirty = true;
    QString dir = base;
    // With the setting on, "/data/in" and a collection named "Show" give "/data/in/Show/", so each
    // collection gets a subfolder of its own name.
    if (settings.BasedOnNZBName) {
      dir = withSlash(joinName(base, SafeFilePath(c->Name)));
    }
    // An unrar folder that was the download folder follows it. The test has to come before
    // DownloadDir is overwritten, or the two would no longer match.
    if (c->DownloadDir == c->UnrarDir) {
      c->UnrarDir = dir;
    }
    c->DownloadDir = dir;
    checkLength(model, c, settings, paused);
    model.NodeChanged(c);
  }
  return paused;
}

void ChangeUnrarFolder(const QList<QueueTreeNode *> &selection, const QString &folder,
                       const TQueueSettings &settings) {
  const QString base = withSlash(folder);
  for (QueueTreeNode *c : selection) {
    if (!c || !c->isCollection()) {
      continue;
    }
    c->UnrarDir =
        settings.CreateDirNZBName ? withSlash(joinName(base, SafeFilePath(c->Name))) : base;
    c->Dirty = true;
  }
}

// The collection must not be null. For one named "Show", "/data/Show/" is offered as "/data/" with
// the flag set, while "/data/other/" is offered unchanged with the flag clear.
TRenameValues RenameStartValues(const QueueTreeNode *c) {
  TRenameValues v;
  v.Name = c->Name;
  v.Unpack = c->Unpack;
  v.Password = c->Password;
  auto split = [&](const QString &dir, QString &out, bool &addName) {
    QString parent, last;
    SplitLastFolder(dir, parent, last);
    if (!last.isEmpty() && last.compare(c->Name, Qt::CaseInsensitive) == 0) {
      out = parent + QLatin1Char('/');
      addName = true;
    } else {
      out = dir;
      addName = false;
    }
  };
  split(c->DownloadDir, v.DownloadDir, v.AddNameToDownloadDir);
  split(c->UnrarDir, v.UnrarDir, v.AddNameToUnrarDir);
  return v;
}

// Expects the new folders to be in the node already and the earlier ones in the arguments. Targets
// still pending from an earlier rename are dropped first, so only the latest rename counts.
bool KeepFilledDownloadFolder(QueueTreeNode *c, const QString &oldDownloadDir,
                              const QString &oldUnrarDir) {
  c->PendingDownloadDir.clear();
  c->PendingUnrarDir.clear();
  const QString before = withSlash(oldDownloadDir);
  if (withSlash(c->DownloadDir) == before) {
    return false;
  }
  // A missing or empty old folder holds nothing to keep together, so the new folder applies at
  // once. Hidden and system entries count as content.
  const QDir folder(before);
  if (!folder.exists() ||
      folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    return false;
  }
  c->PendingDownloadDir = c->DownloadDir;
  // An unrar folder that was separate from the old download folder is not held back; its new value
  // stays in force. The new value is parked before the old one overwrites it.
  if (withSlash(oldUnrarDir) == before) {
    c->PendingUnrarDir = c->UnrarDir;
    c->UnrarDir = oldUnrarDir;
  }
  c->DownloadDir = oldDownloadDir;
  transmitmsg(false,
              QStringLiteral("Collection ") + c->Name +
                  QStringLiteral(" keeps its download folder ") + before +
                  QStringLiteral(" until nothing works in it; then it moves to ") +
                  withSlash(c->PendingDownloadDir),
              1);
  return true;
}

QStringList ApplyRename(QueueModel &model, QueueTreeNode *c, const TRenameValues &v,
                        const TQueueSettings &settings) {
  QStringList paused;
  if (!c || !c->isCollection()) {
    return paused;
  }
  // Both folders are saved before they are overwritten, because KeepFilledDownloadFolder compares
  // against them and may restore them.
  const QString oldDownloadDir = c->DownloadDir;
  const QString oldUnrarDir = c->UnrarDir;
  // A name of which SafeFilePath leaves nothing keeps the collection's present name.
  const QString name = SafeFilePath(v.Name).isEmpty() ? c->Name : SafeFilePath(v.Name);
  c->Name = name;
  c->DownloadDir =
      withSlash(v.AddNameToDownloadDir ? joinName(v.DownloadDir, name) : v.DownloadDir);
  c->UnrarDir = withSlash(v.AddNameToUnrarDir ? joinName(v.UnrarDir, name) : v.UnrarDir);
  c->Password = v.Password;
  c->Unpack = v.Unpack;
  c->Dirty = true;
  // The group comes from the first file, so without files "$GROUP" stays in the path. The
  // replacement precedes KeepFilledDownloadFolder so that it compares final paths.
  if (c->childCount() > 0) {
    // Only the group's bare name may enter a path.
    const QString group = SafeFileName(c->child(0)->Groups.toLower());
    c->DownloadDir.replace(QStringLiteral("$GROUP"), group);
    c->UnrarDir.replace(QStringLiteral("$GROUP"), group);
  }
  KeepFilledDownloadFolder(c, oldDownloadDir, oldUnrarDir);
  checkLength(model, c, settings, paused);
  model.NodeChanged(c);
  return paused;
}

QString FolderPickerStart(const QString &collectionFolder, const QString &settingFolder) {
  QString dir = collectionFolder;
  // At most three levels are tried, and an empty parent ends the search early. The setting's
  // folder is returned without checking that it exists.
  for (int i = 0; i < 3 && !dir.isEmpty(); ++i) {
    if (QDir(dir).exists()) {
      return dir;
    }
    dir = ParentFolder(dir);
  }
  return settingFolder;
}

qint64 SelectionRemainingBytes(const QList<QueueTreeNode *> &selection) {
  qint64 sum = 0;
  // Null entries are skipped; an empty selection gives 0.
  for (const QueueTreeNode *n : selection) {
    if (n) {
      sum += n->Remaining;
    }
  }
  return sum;
}

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QueueModel;
class QueueTreeNode;
struct TQueueSettings;

// The queue commands that change a collection's folders: the two folder
// pickers and the rename dialog's result. Each marks what it changes Dirty. A download folder
// longer than Max_Path_Length is still stored, but its collection is paused;
// the functions return the names of the collections paused so, for the
// warning the window shows.

// Change download folder on the selected collections.
QStringList ChangeDownloadFolder(QueueModel &model, const QList<QueueTreeNode *> &selection,
                                 const QString &folder, const TQueueSettings &settings);
// Change unrar folder on the selected collections (no length check).
void ChangeUnrarFolder(const QList<QueueTreeNode *> &selection, const QString &folder,
                       const TQueueSettings &settings);

// What the rename dialog shows and returns.
struct TRenameValues {
  QString Name;
  QString DownloadDir;
  bool AddNameToDownloadDir = false;
  QString UnrarDir;
  bool AddNameToUnrarDir = false;
  bool Unpack = false;
  QString Password;
};
// The dialog's start values: a folder whose last part is the collection's
// name is offered as its parent with the add-name flag set.
TRenameValues RenameStartValues(const QueueTreeNode *collection);
// The accepted dialog: values stored, "$GROUP" replaced by the first file's
// group in lower case, then the path-length check.
QStringList ApplyRename(QueueModel &model, QueueTreeNode *collection, const TRenameValues &values,
                        const TQueueSettings &settings);

// After a rename changed the collection's download folder: when the old one
// already holds files (done files of the collection), the collection stays
// there for now, and so does an unrar folder that was the same folder, so
// that the files still to come join those there and a repair finds them all;
// the new folders wait in PendingDownloadDir and PendingUnrarDir until the
// folder is moved (CollectionFolderMoves). Logs why; true when the folder
// was kept.
bool KeepFilledDownloadFolder(QueueTreeNode *collection, const QString &oldDownloadDir,
                              const QString &oldUnrarDir);

// Where the folder picker opens: the collection's folder, its parent, the
// parent's parent, else the setting's folder (the first that exists).
QString FolderPickerStart(const QString &collectionFolder, const QString &settingFolder);

// The sum of the selected rows' remaining bytes (ETA on selected).
qint64 SelectionRemainingBytes(const QList<QueueTreeNode *> &selection);

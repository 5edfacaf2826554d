#pragma once

#include "engine/QueueLookupMaps.h"
#include "engine/QueueTreeNode.h"
#include "engine/TDownlist.h"

#include <QAbstractItemModel>
#include <QHash>

#include <memory>
#include <vector>

class QueueServices;

// One waiting segment found for the task hand-out.
struct QueueSegment {
  QueueTreeNode *File = nullptr;
  int Part = -1;
  explicit operator bool() const { return File != nullptr; }
};

// The folders and flags a category gives a collection (Set category).
struct CategoryFolderRule {
  QString DownloadDir;
  bool DownloadGroupName = false;
  bool DownloadNZBName = false;
  QString UnrarDir;
  bool UnrarGroupName = false;
  bool UnrarNZBName = false;
  bool Unrar = false;
};

// The download queue: a two-level tree of collections and their files, the
// node records, the queue's remaining bytes, the four lookup maps and the
// operations that keep them consistent. Main thread only; worker threads
// reach it through synchronised calls.
//
// QueueRemainingBytes always equals the sum of (Remaining - Size) over the
// files in state 1, 3 or 4 of collections in state 0; every operation here
// keeps it so.
class QueueModel : public QAbstractItemModel {
  Q_OBJECT

public:
  enum Column {
    ColSubject,
    ColSize,
    ColParts,
    ColAge,
    ColGroup,
    ColPoster,
    ColStatus,
    ColDownloadFolder,
    ColUnrar,
    ColExecute,
    ColDeleteArchives,
    ColPostedOn,
    ColDownloadedVolume,
    ColumnCount
  };
  enum Role {
    NodeRole = Qt::UserRole + 1, // QueueTreeNode* as quintptr
    PercentRole,
    StateRole,
  };

  explicit QueueModel(QObject *parent = nullptr);
  ~QueueModel() override;

  void setServices(QueueServices *services) { m_services = services; }
  QueueServices *services() const { return m_services; }

  // Global counters and flags of the queue.
  qint64 QueueRemainingBytes = 0;
  qint64 TransferredBytes = 0;
  bool NZBPlayActive = false;
  // Set when the queue index read at start-up was not the current version;
  // the next save rewrites every collection file.
  bool FullSavePending = false;

  // The lookup maps.
  TDownlist HistoryIndex;
  TQueuelist QueueIndex;
  TDecodelist DecodeIndex;
  TExtrnlist XPATIndex;

  // --- Item model (the queue view) ---
  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  QModelIndex indexForNode(const QueueTreeNode *node, int column = 0) const;
  static QueueTreeNode *nodeForIndex(const QModelIndex &index);
  // Repaints the node's row.
  void NodeChanged(QueueTreeNode *node);
  // An update bracket: one reset of the view around a large change.
  void BeginUpdate();
  void EndUpdate();

  // --- Tree ---
  int collectionCount() const { return int(m_collections.size()); }
  QueueTreeNode *collection(int row) const { return m_collections[size_t(row)].get(); }
  // Detached nodes, every field zero or empty, to be filled and then added.
  static std::unique_ptr<QueueTreeNode> NewCollection();
  static std::unique_ptr<QueueTreeNode> NewFile();
  // Appends a detached file to a detached collection (one not yet in a
  // model); InsertCollection then takes both.
  static QueueTreeNode *AdoptFile(QueueTreeNode *detachedCollection,
                                  std::unique_ptr<QueueTreeNode> file);
  // Adds a collection at `row` (-1: the end). An empty or taken Id is
  // replaced by a new one made from the row, the time and `idText` (the NZB
  // path of the import job). Its files come along. Returns the node.
  QueueTreeNode *InsertCollection(std::unique_ptr<QueueTreeNode> node, int row = -1,
                                  const QString &idText = {});
  // Appends a file to a collection; the id rule is the same, with the file's
  // Name as the text. The file joins QueueIndex under its ItemKey, and its
  // outstanding bytes count when it and its collection are active. Fill the
  // record (parts, sizes, states) before this call; the per-slot lists are
  // made the same length.
  QueueTreeNode *AppendFile(QueueTreeNode *collection, std::unique_ptr<QueueTreeNode> node);
  // Takes the node out of the tree and frees it (a collection with its
  // files), dropping it from QueueIndex, DecodeIndex and the id lookup.
  void RemoveNode(QueueTreeNode *node);
  void Clear();

  // --- Ids ---
  // A new node id: the MD5 of index, Unix time and text in lower-case hex,
  // never one that a node of this queue already carries.
  QString NewNodeId(int index, const QString &text) const;
  static bool IsValidNodeId(const QString &id);
  QueueTreeNode *FindNodeById(const QString &id) const;
  QueueTreeNode *FindCollectionById(const QString &Id) const;
  QueueTreeNode *FindFileById(const QString &Id) const;

  // --- State changes that keep the hand-out index ---
  void SetPartState(QueueTreeNode *file, int part, char state);
  void SetPartRetry(QueueTreeNode *file, int part, qint32 count, double time);
  // Only the state; the byte counters are the caller's (pause and resume
  // below do both).
  void SetFileState(QueueTreeNode *file, quint8 state);
  void SetCollectionState(QueueTreeNode *collection, quint8 state);

  // --- Task hand-out ---
  // The first waiting segment, in queue order, of a file in state 1, 3 or 4
  // of a collection in state 0, whose retry pause (more than
  // retryDelayMinutes since its last failure) is over; none while
  // QueueRemainingBytes is 0 or below. Files passed over for want of a due
  // part fall back from state 3 to 4 or 1 when nothing of them is running.
  // Amortised constant time: cursors skip finished work.
  QueueSegment FindNextWaitingSegment(double now, double retryDelayMinutes);
  // The record changes of handing a segment out: retry count of waiting
  // parts, part state "2", running parts, file state 3, the file's temporary
  // folder filled in from `tempDir` when empty.
  void StartSegment(const QueueSegment &segment, const QString &tempDir);

  // --- Queue operations ---
  void PauseCollectionById(const QString &Id);
  void PauseResumeCollection(QueueTreeNode *Node, bool Toggle, bool Pause);
  void PauseFile(QueueTreeNode *Node);
  void ResumeFile(QueueTreeNode *Node);
  void MergeCollections(QueueTreeNode *Target, QueueTreeNode *Source);
  // The Delete command on a selection: nodes whose parent is selected are
  // left out; the level of the first decides collections or files.
  void DeleteNodes(const QList<QueueTreeNode *> &selection);
  void DeleteCollection(QueueTreeNode *Node);
  bool DeleteCollectionIfPresent(QueueTreeNode *Node);
  void DeleteFileNode(QueueTreeNode *Node);
  void DeleteFileById(const QString &FileId);
  static bool DeleteTempFolder(const QString &Folder);
  // Removes the part folders in Options.TempDir that no queued file owns.
  void DeleteOrphanTempFolders() const;
  // Percent and SizeText of a collection from its Remaining and Size.
  void RecomputeCollection(QueueTreeNode *collection);
  // PostDate, AgeText and PartsText of a collection from its files.
  void UpdateCollectionSummary(QueueTreeNode *Collection);

  // --- Queue commands ---
  void MoveToTop(const QList<QueueTreeNode *> &selection);
  void MoveUp(const QList<QueueTreeNode *> &selection);
  void MoveDown(const QList<QueueTreeNode *> &selection);
  void MoveToBottom(const QList<QueueTreeNode *> &selection);
  // Merges the selected collections into the first one.
  void JoinCollections(const QList<QueueTreeNode *> &selection);
  // Moves the selected files into a new collection behind the first one's;
  // returns the new collection.
  QueueTreeNode *SplitFiles(const QList<QueueTreeNode *> &selection);
  void SetUnpack(const QList<QueueTreeNode *> &selection, bool unpack);
  void SetCategoryFolders(QueueTreeNode *collection, const CategoryFolderRule &category);
  // Removes every collection with Percent 100 and nothing remaining, as the
  // deletion does; returns how many.
  int CleanupQueue();

  // --- Checks ---
  qint64 RecomputeQueueRemainingBytes() const;
  // Whether the hand-out index agrees with the records (tests).
  bool CheckIndex() const;

  // Text helpers shared with the view (kilobytes without decimals, age).
  static QString KilobyteText(qint64 bytes);
  static QString AgeTextOf(double postDate, double now);

signals:
  // A collection was paused because its set cannot be repaired.
  void damagedCollectionPaused(const QString &name);

private:
  friend class QueueStore;

  std::vector<std::unique_ptr<QueueTreeNode>> &siblingsOf(QueueTreeNode *node);
  void renumber(std::vector<std::unique_ptr<QueueTreeNode>> &list, int from);
  void registerTree(QueueTreeNode *node);
  void unregisterTree(QueueTreeNode *node);
  void rebuildFileIndex(QueueTreeNode *file);
  void attachFileCounters(QueueTreeNode *file);
  void detachFileCounters(QueueTreeNode *file);
  void markServable(QueueTreeNode *file);
  int firstDuePart(QueueTreeNode *file, double now, double retryDelayMinutes);
  qint64 outstanding(const QueueTreeNode *file) const;
  bool counts(const QueueTreeNode *file) const;
  void forgetFile(QueueTreeNode *file);
  void dropFileResources(QueueTreeNode *file);
  void stopPlay(QueueTreeNode *collection);
  // Moves a file to `row` of `target` (-1: the end), keeping every counter.
  void moveFile(QueueTreeNode *file, QueueTreeNode *target, int row);
  void moveNode(QueueTreeNode *node, int row);
  QList<QueueTreeNode *> topmostSelection(const QList<QueueTreeNode *> &selection) const;

  std::vector<std::unique_ptr<QueueTreeNode>> m_collections;
  QHash<QString, QueueTreeNode *> m_ids;
  QueueServices *m_services = nullptr;
  int m_collectionCursor = 0;
  int m_updateDepth = 0;
};

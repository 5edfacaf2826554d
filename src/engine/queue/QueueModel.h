#pragma once

#include "engine/nntp/ServerGroups.h"
#include "engine/queue/QueueLookupMaps.h"
#include "engine/queue/QueueTreeNode.h"
#include "engine/queue/QueueUserOrder.h"
#include "engine/queue/TDownlist.h"
#include "foundation/Clock.h"
#include "foundation/QueueSettings.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <functional>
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
    // Index into the queue's state images, -1 for none: column 0 by state,
    // column 8 the unpack image.
    ImageIndexRole,
    // RowColour: which colour of the skin's set the row's text and, for
    // file rows, its background take.
    RowColourRole,
    BoldRole,     // bool: collections are drawn bold
    BarStyleRole, // column 6: the BarStyle of the progress bar to paint
    BarTextRole,  // column 6: the bar's text ("37%", "Decoding 37%")
  };
  enum RowColour {
    ColourCollection,       // the skin's window text; the tree's background
    ColourPlay,             // a collection that plays while downloading
    ColourDownloadedBefore, // file rows
    ColourIncomplete,
    ColourOtherFile,
  };
  enum BarStyle { BarNone, BarRunning, BarProgress, BarDecoding };

  explicit QueueModel(QObject *parent = nullptr);
  ~QueueModel() override;

  void setServices(QueueServices *services) { m_services = services; }
  QueueServices *services() const { return m_services; }
  // Where the queue's settings come from: the owner's copy from the settings
  // record, taken whenever the queue reads them (the defaults without one).
  void setSettingsSource(std::function<TQueueSettings()> source) { m_settings = std::move(source); }
  TQueueSettings settings() const { return m_settings ? m_settings() : TQueueSettings{}; }
  // The clock the queue's time stamps come from (added, aged, split, ids, the
  // download history); the system clock unless set. Set before the threads
  // start: the import thread reads it too.
  void setClock(const Clock &clock) { m_clock = &clock; }
  const Clock &clock() const { return *m_clock; }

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
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // The in-place edit of a collection's name (column 0) or execute command
  // (column 9): downtreeNewText.
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  QModelIndex indexForNode(const QueueTreeNode *node, int column = 0) const;
  static QueueTreeNode *nodeForIndex(const QModelIndex &index);
  // True for the index of a file row (read from the index alone).
  static bool isFileIndex(const QModelIndex &index);
  // Repaints the node's row: the rows changed within RowRefreshMs are told
  // to the views together, once each (a download changes the same rows
  // hundreds of times a second; the view's look at them is not free).
  void NodeChanged(QueueTreeNode *node);
  // Tells the views of the rows changed since the last refresh, now.
  void FlushNodeChanges();
  static constexpr int RowRefreshMs = 50;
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
  // The file is served by the task hand-out and counts towards
  // QueueRemainingBytes: its state is servable and its collection active.
  bool IsServed(const QueueTreeNode *file) const;

  // --- State changes that keep the hand-out index ---
  void SetPartState(QueueTreeNode *file, int part, char state);
  void SetPartRetry(QueueTreeNode *file, int part, qint32 count, double time);
  // Only the state; the byte counters are the caller's (pause and resume
  // below do both).
  void SetFileState(QueueTreeNode *file, quint8 state);
  void SetCollectionState(QueueTreeNode *collection, quint8 state);

  // --- Task hand-out ---
  // Parts waiting to be fetched (state '1') in files in state 1, 3 or 4 of
  // collections in state 0, kept as the records change: whether the
  // hand-out has anything to give. QueueRemainingBytes cannot tell, since
  // slots the NZB gives as 0 bytes count as one byte each while the file's
  // size is the NZB's sum; it is for display only.
  qint64 WaitingParts() const { return m_activeWaiting; }
  // Parts still waiting in active work, or being fetched anywhere: the queue
  // is not done.
  bool HasPartsLeft() const;
  // The first waiting segment, in queue order, of a file in state 1, 3 or 4
  // of a collection in state 0, whose retry pause (more than
  // retryDelayMinutes since its last failure) is over; none while no part
  // waits. Files passed over for want of a due part fall back from state 3
  // to 4 or 1 when nothing of them is running.
  // Amortised constant time: cursors skip finished work. A part that failed
  // on the asker's server group is passed over as long as another group
  // with workers has not failed it too (SegmentAsker).
  QueueSegment FindNextWaitingSegment(double now, double retryDelayMinutes,
                                      const SegmentAsker &asker = {});
  // A file whose assembly lags behind its download (its articles held in
  // memory beyond a bound): its segments wait while one of the next
  // LookAhead files with a due part can take the connection instead, so
  // that on a line faster than one file's assembly several files are
  // fetched and assembled side by side. Unset, the queue order alone holds.
  void setAssemblyLag(std::function<bool(const QueueTreeNode *file)> behind, int lookAhead) {
    m_assemblyBehind = std::move(behind);
    m_lagLookAhead = lookAhead;
  }
  // The record changes of handing a segment out: retry count of waiting
  // parts, part state "2", running parts, file state 3, the file's temporary
  // folder filled in from `tempDir` when empty, the server group fetching it.
  void StartSegment(const QueueSegment &segment, const QString &tempDir, int group = -1);
  // The server group fetching a running part (-1: none known), and the groups
  // a part has failed on; both forgotten when the part is done or given up.
  int FetchingGroup(const QueueTreeNode *file, int part) const;
  ServerGroupSet FailedGroups(const QueueTreeNode *file, int part) const;
  void SetFailedGroups(QueueTreeNode *file, int part, ServerGroupSet groups);

  // --- Queue operations ---
  // Pauses the collection as damaged beyond repair: besides the pause it
  // takes away its refund (RefundEligible, so no second request is made)
  // and reports it (damagedCollectionPaused, which the run's outcome names).
  void PauseCollectionById(const QString &Id);
  // Pauses a collection whose archives need a password nobody gave yet; no
  // refund is asked for it. True when it was not paused before.
  bool PauseForPassword(QueueTreeNode *Collection);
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
  // Removes the part folders in the temporary folder that no queued file owns.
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
  void SetPassword(QueueTreeNode *collection, const QString &password);

  // --- What the queue view's events do ---
  // The file name column 0 shows for a file in FilenameMode, taken from the
  // subject on first use and kept in the record.
  static const QString &DisplayFileName(QueueTreeNode *file);
  // downtreeCompareNodes: below, equal or above 0 as a sorts before, with
  // or after b by the column.
  int downtreeCompareNodes(QueueTreeNode *a, QueueTreeNode *b, int column) const;
  // Sorts a collection's files, or the collections, by a column (stable);
  // sorting files marks their collection Dirty.
  void SortFiles(QueueTreeNode *collection, int column, Qt::SortOrder order);
  void SortCollections(int column, Qt::SortOrder order);
  // downtreeHeaderClick (left button): a column's clicks sort ascending,
  // descending, then bring back the order the user had given (another
  // column starts again at ascending); with a selection the files of the
  // selected collections (or of the first selected file's collection) are
  // sorted, without one the collections when AllowRootnodesSort is on.
  void downtreeHeaderClick(int column, const QList<QueueTreeNode *> &selection);
  Qt::SortOrder sortOrder() const { return m_sortOrder; }
  int sortColumn() const { return m_sortColumn; } // -1: unsorted
  // downtreeDblClick with exactly one row selected: a file is paused or
  // resumed, a collection toggled unless Dblclicktogglesexpcoll gives the
  // double click to expanding.
  void downtreeDblClick(const QList<QueueTreeNode *> &selection);
  // downtreeNewText: column 0 renames a collection (folders ending in the
  // old name follow it; a download folder then too long pauses it with a
  // warning), column 9 sets its execute command.
  void downtreeNewText(QueueTreeNode *node, int column, const QString &text);
  // DownloadqueueAge: every row's AgeText anew as of now (a reading of the
  // queue's clock), which becomes LastAgeRefresh; returns the milliseconds.
  qint64 DownloadqueueAge(const QDateTime &now);
  QDateTime LastAgeRefresh;
  // Dragging rows inside the tree: allowed onto a node with the same parent
  // as the first selected one; the selected rows (in tree order) move in
  // front of the target, a moved file marking its collection Dirty.
  bool CanDropOn(const QList<QueueTreeNode *> &selection, const QueueTreeNode *target) const;
  void MoveBefore(const QList<QueueTreeNode *> &selection, QueueTreeNode *target);

  // --- Checks ---
  qint64 RecomputeQueueRemainingBytes() const;
  // Whether the hand-out index agrees with the records (tests).
  bool CheckIndex() const;

signals:
  // A collection was paused because its set cannot be repaired.
  void damagedCollectionPaused(const QString &name);
  // A collection was paused until its password is given.
  void collectionWaitsForPassword(const QString &name);

private:
  friend class QueueStore;

  // A file whose assembly failed goes to the decoder again (Unpause).
  void retryFailedDecode(QueueTreeNode *file);
  std::vector<std::unique_ptr<QueueTreeNode>> &siblingsOf(QueueTreeNode *node);
  void renumber(std::vector<std::unique_ptr<QueueTreeNode>> &list, int from);
  void registerTree(QueueTreeNode *node);
  void unregisterTree(QueueTreeNode *node);
  void rebuildFileIndex(QueueTreeNode *file);
  void attachFileCounters(QueueTreeNode *file);
  void detachFileCounters(QueueTreeNode *file);
  void markServable(QueueTreeNode *file);
  // Changes a collection's count of servable waiting parts (and the queue's
  // total while the collection is active).
  void addServable(QueueTreeNode *collection, qint64 delta);
  int firstDuePart(QueueTreeNode *file, double now, double retryDelayMinutes,
                   const SegmentAsker &asker);
  qint64 outstanding(const QueueTreeNode *file) const;
  void forgetFile(QueueTreeNode *file);
  void dropFileResources(QueueTreeNode *file);
  void stopPlay(QueueTreeNode *collection);
  // Moves a file to `row` of `target` (-1: the end), keeping every counter.
  void moveFile(QueueTreeNode *file, QueueTreeNode *target, int row);
  void moveNode(QueueTreeNode *node, int row);
  // A download folder longer than Max_Path_Length: the deferred warning and
  // the collection paused. True when it was too long.
  bool checkPathLength(QueueTreeNode *collection);
  QList<QueueTreeNode *> topmostSelection(const QList<QueueTreeNode *> &selection) const;
  // Runs a reordering of rows and tells the view, keeping its persistent
  // indexes (selection, expanded rows) on their nodes.
  void sortFilesInPlace(QueueTreeNode *collection, int column, Qt::SortOrder order);
  // The user's order back, and the queue unsorted.
  void restoreUserOrder();
  // A move of the user's while sorted: the order shown becomes theirs.
  void userMovedWhileSorted(const QueueTreeNode *node);
  QModelIndex nodeIndex(int row, int column, const QueueTreeNode *node, bool file) const;
  void reorder(const std::function<void()> &change);

  std::vector<std::unique_ptr<QueueTreeNode>> m_collections;
  QHash<QString, QueueTreeNode *> m_ids;
  QueueServices *m_services = nullptr;
  std::function<TQueueSettings()> m_settings;
  std::function<bool(const QueueTreeNode *file)> m_assemblyBehind;
  int m_lagLookAhead = 0;
  const Clock *m_clock = &Clock::system();
  int m_collectionCursor = 0;
  qint64 m_activeWaiting = 0; // WaitingParts()
  int m_updateDepth = 0;
  // Ids of the rows NodeChanged marked; ids, so a node freed meanwhile is
  // simply not found.
  QSet<QString> m_changedIds;
  QTimer m_rowRefresh;
  int m_sortColumn = -1; // -1: the queue in the user's own order
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
  QueueUserOrder m_userOrder;        // that order while a header click sorts
  QHash<int, QString> m_headerTexts; // section * 2 (+1 for the hint)
};

#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class DownTree;
class FilterLineEdit;
class NzbImportEntry;
class QAction;
class QMainWindow;
class QMenu;
class QModelIndex;
class QToolBar;
class QueueItemDelegate;
class QueueModel;
class QueueTreeNode;
class QueueViewDialogs;
struct QueueCommandEnabling;
struct TOptions;

// The tab "Download queue": the queue's toolbar (in its dock `DQDock`), the
// list `downtree` and its popup menu `DQ_popup` with every queue command and
// the rules that enable them. The commands act on the QueueModel; what the
// rest of the window must do afterwards (queue-size text, warnings, the ETA
// panel, playing, the PAR2 clean-up) goes out through the signals.
class DownloadQueueView : public QWidget {
  Q_OBJECT

public:
  DownloadQueueView(QueueModel &model, TOptions &options, QWidget *parent = nullptr);
  ~DownloadQueueView() override;

  void setDialogs(QueueViewDialogs *dialogs);
  QueueViewDialogs &dialogs() const { return *m_dialogs; }
  void setImportEntry(NzbImportEntry *entry) { m_import = entry; }

  DownTree *tree() const { return m_tree; }
  QToolBar *toolbar() const { return m_toolbar; }
  QMenu *popup() const { return m_popup; }
  QueueModel &model() const { return m_model; }
  // A toolbar button or popup item by its object name.
  QAction *action(const QString &objectName) const;

  // --- The commands (toolbar buttons and popup items) ---
  void dq_unpausebuttonClick();
  void dq_pausebuttonClick();
  void DQ_movetotopbuttonClick();
  void DQ_moveupbuttonClick();
  void DQ_movedownbuttonClick();
  void DQ_movetobottombuttonClick();
  void DQ_joinbuttonClick();
  void DQ_splitbuttonClick();
  void DQ_collapseallbuttonClick();
  void DQ_expandallbuttonClick();
  void dq_unrarbuttonClick();
  void dq_notunrarbuttonClick();
  void DQ_passbuttonClick();
  void dq_unrarfolderbuttonClick();
  void DQ_renamecollection_buttonClick();
  void DQ_changefolderbuttonClick();
  void dq_executebuttonClick();
  void DQ_etaonselectedmenuitemClick();
  void dq_playbuttonClick();
  void DQ_exporttoNZBbuttonClick();
  void DQ_exporttoNZBSbuttonClick();
  void Delete2Click();
  void DQ_delarch1Click();
  void dq_setcategorycategoryClick(int categoryIndex);
  void dq_opendownfoldmenuitemClick();
  void dq_openunrarfoldmenuitemClick();
  void dq_toolbarvisiblemenuitemClick();
  void dq_filenamemodemenuitemClick();
  // The queue's part of Cleanup: finished collections leave.
  void CleanupQueueRows();
  // NZB import by the open dialog (SHIFT: paused) and by a drop.
  void ImportWithDialog(bool paused);
  void ImportDropped(const QStringList &paths, bool paused);

  // --- The list's events ---
  void downtreeChange();
  void DQ_popupPopup();
  void downtreeDblClick();
  void downtreeHeaderClick(int column);
  void SetDownTreeToggleOnDblClick(bool toggles);
  // Refreshes every row's age text.
  void DownloadqueueAge();

  // --- The filter box `downtoolfilteredit` and its toggle `dq_filtertoggle` ---
  // A change of either: filterChanged; the window's filter timer then runs
  // OnFiltertimerTimer once the typing pauses.
  void downtoolfiltereditChange();
  void downtoolfiltereditDblClick();
  void dq_filtertoggleClick();
  // The filter run: the box's words and the mode decide the visible rows.
  void OnFiltertimerTimer();
  // Hides and shows rows by the words of the last run and the mode.
  void ApplyQueueFilter();
  FilterLineEdit *filterEdit() const { return m_filterEdit; }
  // 20 file names include, 21 exclude, 23 collection names include, 24 exclude.
  int FilterMode = 20;
  QStringList QueueFilterWords;

  // The bytes and expiry of "ETA on selected".
  qint64 SelectionEtaBytes = 0;
  double SelectionEtaUntil = 0;
  // The column being edited in place: 0 name, 9 execute command.
  int EditColumn = 0;

signals:
  // The queue's size changed (Updatequeuesizepanel).
  void queueSizeChanged();
  // A warning to show shortly (the deferred warning dialog).
  void warningRequested(const QString &text);
  void selectionEtaRequested(qint64 bytes);
  void playRequested(QueueTreeNode *collection);
  // The filter box or its toggle changed.
  void filterChanged();

private:
  void buildActions();
  void buildFilterBar();
  void addCommand(const char *toolName, const char *hint, const char *menuName, const char *caption,
                  const char *icon, void (DownloadQueueView::*handler)());
  QList<QueueTreeNode *> selection() const;
  QueueTreeNode *singleCollection() const;
  void warnPaused(const QStringList &names);
  // The folder chosen for the selected collections (empty: none chosen).
  QString pickCollectionFolder(QList<QueueTreeNode *> &sel, bool unrar);
  void applyEnabling(const QueueCommandEnabling &e, bool menu);
  bool filterShows(const QueueTreeNode *node) const;
  void showRow(const QueueTreeNode *node, bool visible);
  void filterCollection(QueueTreeNode *coll);
  void filterInsertedRows(const QModelIndex &parent, int first, int last);
  void pauseSelection(bool pause);
  void sayWhyFilesStayPaused(const QueueTreeNode *collection);

  QueueModel &m_model;
  TOptions &m_options;
  QueueViewDialogs *m_dialogs;
  std::unique_ptr<QueueViewDialogs> m_ownDialogs;
  NzbImportEntry *m_import = nullptr;
  QMainWindow *m_dock = nullptr;
  QToolBar *m_toolbar = nullptr;
  QToolBar *m_filterBar = nullptr;
  QAction *m_filterToggle = nullptr;
  FilterLineEdit *m_filterEdit = nullptr;
  DownTree *m_tree = nullptr;
  QueueItemDelegate *m_delegate = nullptr;
  QMenu *m_popup = nullptr;
  QMenu *m_moveMenu = nullptr;
  QMenu *m_categoryMenu = nullptr;
  QMenu *m_openMenu = nullptr;
  QHash<QString, QAction *> m_actions;
};

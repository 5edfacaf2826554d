#pragma once

#include "postprocess/TPar2thread.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class Par2TreeModel;
class QAction;
class QMenu;
class QTreeView;
class QueueViewDialogs;
class TPar2RowModel;
struct TOptions;
struct TPar2Row;

// The tab "PAR2": the list `par2tree` of the post-processing sets with their
// file and volume rows, and its popup `PAR2_popup`. The commands reach the
// post-processing thread only through its Par2Commands and Par2Jobs (each
// click's entries queued at once); stopping the running par2 program goes
// out through stopRepairRequested, which the program connects to the steps
// that started it. Main thread only.
class Par2Tab : public QWidget {
  Q_OBJECT
public:
  Par2Tab(TPar2RowModel &rows, TOptions &options, QWidget *parent = nullptr);
  ~Par2Tab() override;

  // The running post-processing thread (import needs one); may be null.
  void setPar2Thread(TPar2thread *thread) { m_thread = thread; }
  // The post-processing thread's queues, which outlive the tab; without them
  // no command is queued.
  void setPar2Queues(Par2Queues *queues) { m_queues = queues; }
  // The dialogs (folder picker, password, open dialog); tests put in their own.
  void setDialogs(QueueViewDialogs *dialogs);

  QTreeView *par2tree() const { return m_tree; }
  QMenu *popup() const { return m_popup; }
  Par2TreeModel *viewModel() const { return m_view; }
  // A popup item by its object name.
  QAction *action(const QString &objectName) const;
  // The selected rows in list order.
  QList<TPar2Row *> selectedRows() const;
  void selectRows(const QList<TPar2Row *> &rows);

  // --- PAR2_popup ---
  void PAR2_popupPopup();
  void PAR2_importmenuitemClick();
  void PAR2_repairmenuitemClick();
  void par2_setunrarpassword_menuitemClick();
  void PAR2_Setunrarfolder_menuitemClick();
  void PAR2_unrarmenuitemClick();
  void PAR2_movetopmenuitemClick();
  void PAR2_moveupmenuitemClick();
  void PAR2_movedownmenuitemClick();
  void PAR2_movebottommenuitemClick();
  void PAR2_collapseallmenuitemClick();
  void PAR2_expandallmenuitemClick();
  void PAR2_stopprocessmenuitemClick();
  void PAR2_showincmenuitemClick();
  void PAR2_deletemenuitemClick();
  // The Cleanup command's step: every finished set is removed.
  void CleanupFinishedSets();
  void PAR2_copyclipboard1Click();
  // Files dropped from the desktop: ".par2" and ".sfv" files that exist are
  // queued as jobs, anything else is ignored. Returns how many were queued.
  int ImportDropped(const QStringList &paths);
  // Applies "Show only incomplete files" to every second-level row.
  void ApplyShowOnlyIncomplete();

signals:
  // "Stop PAR2 repairing process": ends the running par2 program.
  void stopRepairRequested();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildPopup();
  QAction *addItem(QMenu *menu, const char *name, const char *caption, void (Par2Tab::*handler)());
  void appendCommands(int command, const QList<TPar2Row *> &rows);
  void applyHidden(const QModelIndex &parent, int first, int last);
  bool rowHidden(const TPar2Row &row) const;
  void keepOneLevel();
  void repaintRows();
  void dropInside(const QPoint &pos);

  TPar2RowModel &m_rows;
  TOptions &m_options;
  Par2TreeModel *m_view = nullptr;
  QTreeView *m_tree = nullptr;
  QMenu *m_popup = nullptr;
  QHash<QString, QAction *> m_actions;
  QPointer<TPar2thread> m_thread;
  Par2Queues *m_queues = nullptr;
  QueueViewDialogs *m_dialogs = nullptr;
  std::unique_ptr<QueueViewDialogs> m_ownDialogs;
  bool m_trimming = false;
};

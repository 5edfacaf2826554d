#pragma once

#include "explorer/ExplorerFavorites.h"
#include "explorer/ExplorerHistory.h"
#include "explorer/ZipFolder.h"
#include "explorer/ui/ExplorerHost.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <memory>

class ExplorerFileModel;
class ExplorerFilterProxy;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTemporaryDir;
class QTreeView;
class ZipFolderModel;

// The explorer tab: a small file browser for the download and NZB folders.
// A folder tree on the left, the list of the shown folder on the right, the
// navigation toolbar (back, forward, up, refresh, the folder panel and the
// folder box), a toolbar of favourite folders and a name filter. A double
// click opens a folder or a ZIP file as a folder, queues an NZB file for
// import and hands any other file to the desktop's program for it; programs
// are never started.
class TExplorerform : public QMainWindow {
  Q_OBJECT
public:
  explicit TExplorerform(const ExplorerHost &host, QWidget *parent = nullptr);
  ~TExplorerform() override;

  static QString settingsFileName() { return QStringLiteral("explorer_tab.zdk"); }

  void LoadSettings(bool Full);
  void SaveSettings(bool Full);
  void LoadSettingsFromFile(const QString &FileName, bool Full);
  void SaveSettingsToFile(const QString &FileName, bool Full);
  void ApplyLanguage();
  // The end of the tab: favourites and settings written (docked: the whole
  // layout; undocked: only the folder, the docked layout stays as saved).
  void FormClose(bool docked);

  // A folder for the next settings load (a re-dock keeps the folder shown).
  void setPendingFolder(const QString &folder) { PendingFolder = folder; }

  // Shows a folder in the list (the tree follows), also one inside a ZIP
  // file ("/d/a.zip/sub"). False, with a message and a log entry, when it
  // does not exist or cannot be read.
  bool browseTo(const QString &folder);
  QString currentFolder() const { return m_current; }
  // The top of the folder tree: the whole file system unless narrowed (the
  // pictures of the tests show a folder of their own).
  void setTreeRoot(const QString &folder);

  // Handlers of the controls.
  void exp_backbuttonClick();
  void exp_nextbuttonClick();
  void exp_upbuttonClick();
  void exp_refrbuttonClick();
  void exp_foldersbuttonClick();
  void exp_comboChange();
  void exp_addfavbuttonClick();
  void exp_delfavbuttonClick();
  void exp_filtereditChange();
  void onfiltertimerTimer();
  void FavoriteButtonClick(QToolButton *button);
  void RemoveFavoriteClick(int tag);
  // The list's double click: folders and ZIP files open, NZB files are
  // queued, other files go to the desktop (out of a ZIP folder: copied to a
  // folder of the tab's own first).
  void openEntry(const QString &path);
  // Copy Out of a ZIP folder: the selected entries (none: all it shows)
  // into a chosen folder, never over a file there.
  void copyOutOfZip();
  bool showsZip() const { return m_inZip; }
  // The "New Folder" entry: made in the shown folder, selected and renamed.
  void newFolder();
  // A shortcut (a symbolic link) in the shown folder to a chosen file or
  // folder, selected for renaming.
  void newShortcut();

  // For the tests.
  QTreeView *list() const { return m_list; }
  QTreeView *tree() const { return m_tree; }
  QComboBox *folderBox() const { return m_combo; }
  QLineEdit *filterEdit() const { return m_filterEdit; }
  QLabel *statusLabel() const { return m_status; }
  QMenu *favoritesRemovalMenu() const { return m_favDeletePopup; }
  QMenu *treeMenu() const { return m_treeMenu; }
  QAction *action(const QString &objectName) const;
  QList<QToolButton *> favoriteButtons() const;
  const ExplorerFavorites &favorites() const { return m_favorites; }
  const ExplorerHistory &history() const { return m_history; }
  ExplorerFilterProxy *proxy() const { return m_proxy; }
  QTimer &filterTimer() { return m_filterTimer; }
  // The names the list shows now, in their order.
  QStringList shownNames() const;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // A name in the shown folder that nothing has yet: base, or "base (n)".
  QString freeName(const QString &base) const;
  // The item just made selected, focused and in rename mode.
  void makeShortcut(const QString &target);
  void renameMade(const QModelIndex &made);
  void buildControls();
  void buildMenus();
  void loadFavorites();
  void saveFavorites();
  QToolButton *addFavoriteButton(int tag);
  // Shows the folder; record: a step of its own in the history.
  bool showFolder(const QString &folder, bool record);
  // Why a folder cannot be shown; empty when it can.
  QString folderProblem(const QString &folder) const;
  bool showZipFolder(const ZipFolder::Location &location, bool record);
  // The list shows rows (the file system's or a ZIP folder's), its
  // columns kept.
  void useRows(ExplorerFilterProxy *rows);
  void recordShown(const QString &path, bool record);
  void openZipEntry(const ZipFolder::Location &location);
  // Hands file to the desktop's program for it; a failure names shownAs.
  void openWithDesktop(const QString &file, const QString &shownAs);
  // The ZIP entries of the selection (none selected: every row shown).
  QList<ZipFolder::Entry> selectedZipEntries(bool allWhenNone) const;
  void syncTree(const QString &folder);
  void syncFolderBox(const QString &folder);
  void updateNavigation();
  void stepHistory(bool back);
  void onTreeChange();
  void onWatchedFolderChanged(const QString &folder);
  void report(const QString &text);
  QString usableFolder(QString folder) const;
  QStringList selectedPaths() const;
  void applyFoldersWidth();
  void applySkinColors();

  ExplorerHost m_host;
  ExplorerHistory m_history;
  ExplorerFavorites m_favorites;
  QString PendingFolder;
  bool SettingsPending = true;

  QToolBar *m_tb[3] = {};
  QAction *m_back = nullptr;
  QAction *m_next = nullptr;
  QAction *m_up = nullptr;
  QAction *m_refresh = nullptr;
  QAction *m_folders = nullptr;
  QAction *m_addFav = nullptr;
  QAction *m_delFav = nullptr;
  QComboBox *m_combo = nullptr;
  QLabel *m_filterLabel = nullptr;
  QLineEdit *m_filterEdit = nullptr;
  QLabel *m_status = nullptr;
  QWidget *m_leftPanel = nullptr;
  QSplitter *m_splitter = nullptr;
  QTreeView *m_tree = nullptr;
  QTreeView *m_list = nullptr;
  ExplorerFileModel *m_treeModel = nullptr;
  ExplorerFileModel *m_files = nullptr;
  ExplorerFilterProxy *m_proxy = nullptr;
  ZipFolderModel *m_zip = nullptr;
  ExplorerFilterProxy *m_zipProxy = nullptr;
  // Where files opened out of ZIP folders are copied; gone with the tab.
  std::unique_ptr<QTemporaryDir> m_openCopies;
  QMenu *m_favDeletePopup = nullptr;
  QMenu *m_listMenu = nullptr;
  QMenu *m_treeMenu = nullptr;
  QString m_treeMenuFolder; // the folder the tree's menu was opened on
  QTimer m_filterTimer;
  QFileSystemWatcher m_watcher;

  QString m_current;
  QString m_treeRoot = QStringLiteral("/");
  int m_foldersWidth = 250;
  bool m_inZip = false;   // the list shows a ZIP folder
  bool m_syncing = false; // the tree or the box is set from the list
  bool m_shown = false;
  QString m_startNotice; // what went wrong while the window was made
};

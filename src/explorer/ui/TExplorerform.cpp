#include "explorer/ui/TExplorerform.h"

#include "explorer/ExplorerNameFilter.h"
#include "explorer/ui/ExplorerFileModel.h"
#include "explorer/ui/ExplorerFilterProxy.h"
#include "explorer/ui/ExplorerRoles.h"
#include "explorer/ui/ZipFolderModel.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/SkinColors.h"
#include "foundation/ui/ThemeIcons.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/MainWindowSettings.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString LogPrefix = QStringLiteral("[Explorer] ");
const QString ColumnSection = QStringLiteral("Exp tree");
const QString MiscSection = QStringLiteral("UIMisc");
const QString ToolbarSection = QStringLiteral("ExpTB");
const char *const TagProperty = "favoriteTag";

QString cleanFolder(const QString &folder) {
  return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString displayName(const QString &folder) {
  const QString name = QFileInfo(folder).fileName();
  return name.isEmpty() ? folder : name;
}

// A file the desktop would run rather than show: executables and launchers.
bool isProgram(const QString &name, bool executable) {
  return executable || name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

bool isNzb(const QFileInfo &file) {
  return file.suffix().compare(QLatin1String("nzb"), Qt::CaseInsensitive) == 0;
}

} // namespace

TExplorerform::TExplorerform(const ExplorerHost &host, QWidget *parent)
    : QMainWindow(parent), m_host(host) {
  setObjectName(QStringLiteral("Explorerform"));
  setWindowFlags(Qt::Widget);
  // Qt's menu of the toolbars would list them by titles they do not have.
  setContextMenuPolicy(Qt::PreventContextMenu);
  buildControls();
  buildMenus();
  m_filterTimer.setSingleShot(true);
  m_filterTimer.setInterval(500);
  connect(&m_filterTimer, &QTimer::timeout, this, &TExplorerform::onfiltertimerTimer);
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
          &TExplorerform::onWatchedFolderChanged);
  // The ZIP file shown changed or went: its directory is read again.
  connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
    m_zip->forget();
    if (m_inZip) {
      onWatchedFolderChanged(m_current);
      if (m_inZip && folderProblem(m_current).isEmpty()) {
        showFolder(m_current, false);
      }
    }
  });
  new LanguageHook(this, [this] { ApplyLanguage(); });
  PendingFolder.clear();
  SettingsPending = true;
  loadFavorites();
  updateNavigation();
}

TExplorerform::~TExplorerform() = default;

QAction *TExplorerform::action(const QString &objectName) const {
  return findChild<QAction *>(objectName);
}

void TExplorerform::buildControls() {
  const auto icon = [](const char *name) { return ThemeIcon(QString::fromLatin1(name)); };
  const auto addButton = [](QToolBar *bar, const char *name, const QString &text,
                            const QIcon &image, const QString &hint = {}) {
    QAction *a = bar->addAction(image, text);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
      a->setToolTip(hint);
    }
    return a;
  };
  for (int i = 0; i < 3; ++i) {
    m_tb[i] = new QToolBar(this);
    m_tb[i]->setObjectName(QStringLiteral("ExpTB%1").arg(i + 1));
    m_tb[i]->setFloatable(false);
    m_tb[i]->setAllowedAreas(Qt::TopToolBarArea);
    m_tb[i]->setIconSize(i == 0 ? QSize(24, 24) : QSize(16, 16));
  }
  addToolBar(Qt::TopToolBarArea, m_tb[0]);
  addToolBar(Qt::TopToolBarArea, m_tb[2]);
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, m_tb[1]);

  m_back = addButton(m_tb[0], "exp_backbutton", QStringLiteral("Back"), icon("go-previous"));
  m_next = addButton(m_tb[0], "exp_nextbutton", QStringLiteral("Forward"), icon("go-next"));
  m_up = addButton(m_tb[0], "exp_upbutton", QStringLiteral("Up"), icon("go-up"));
  m_refresh = addButton(m_tb[0], "exp_refrbutton", QStringLiteral("Refresh"), icon("view-refresh"));
  m_folders = addButton(m_tb[0], "exp_foldersbutton", QStringLiteral("Folders"), icon("folder"),
                        QStringLiteral("Show/Hide folders panel"));
  m_folders->setCheckable(true);
  m_folders->setChecked(true);
  m_combo = new QComboBox(m_tb[0]);
  m_combo->setObjectName(QStringLiteral("exp_combo"));
  m_combo->setEditable(true);
  m_combo->setInsertPolicy(QComboBox::NoInsert);
  m_combo->setMinimumWidth(25);
  m_combo->setFixedWidth(300);
  m_tb[0]->addWidget(m_combo);

  m_addFav = addButton(m_tb[1], "exp_addfavbutton", QString(), icon("bookmark-new"),
                       QStringLiteral("Add current folder to favourites"));
  m_delFav = addButton(m_tb[1], "exp_delfavbutton", QString(), icon("list-remove"),
                       QStringLiteral("Remove folder from favourites"));
  m_addFav->setText(m_addFav->toolTip());
  m_delFav->setText(m_delFav->toolTip());

  m_filterLabel = new QLabel(QStringLiteral("Filter"), m_tb[2]);
  m_filterLabel->setObjectName(QStringLiteral("EXP_filter_label"));
  m_filterLabel->setContentsMargins(4, 0, 4, 0);
  m_tb[2]->addWidget(m_filterLabel);
  m_filterEdit = new QLineEdit(m_tb[2]);
  m_filterEdit->setObjectName(QStringLiteral("exp_filteredit"));
  m_filterEdit->setToolTip(QStringLiteral("Filter files/folders"));
  m_filterEdit->setClearButtonEnabled(true);
  m_filterEdit->setFixedWidth(150);
  m_filterEdit->installEventFilter(this);
  m_tb[2]->addWidget(m_filterEdit);

  m_treeModel = new ExplorerFileModel(this);
  m_treeModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  m_treeModel->setReadOnly(false); // drops into its folders (its view renames nothing)
  m_treeModel->setRootPath(m_treeRoot);
  m_files = new ExplorerFileModel(this);
  m_files->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  m_files->setReadOnly(false); // in-place rename, the new folder and drops
  for (ExplorerFileModel *model : {m_treeModel, m_files}) {
    connect(model, &ExplorerFileModel::dropKept, this, [this](const QStringList &names) {
      report(LangText(LangConst::explorer_drop_kept).arg(names.join(QStringLiteral(", "))));
    });
  }
  m_proxy = new ExplorerFilterProxy(*m_files, this);
  m_zip = new ZipFolderModel(this);
  m_zip->setTitleSource(m_files);
  m_zipProxy = new ExplorerFilterProxy(*m_zip, this);

  m_splitter = new QSplitter(Qt::Horizontal, this);
  m_splitter->setObjectName(QStringLiteral("Splitter18"));
  m_splitter->setChildrenCollapsible(false);
  m_leftPanel = new QWidget(m_splitter);
  m_leftPanel->setObjectName(QStringLiteral("exp_leftpanel"));
  auto *leftLayout = new QVBoxLayout(m_leftPanel);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  m_tree = new QTreeView(m_leftPanel);
  m_tree->setObjectName(QStringLiteral("VET"));
  m_tree->setModel(m_treeModel);
  for (int c = 1; c < m_treeModel->columnCount(); ++c) {
    m_tree->hideColumn(c);
  }
  m_tree->setHeaderHidden(true);
  // Files dropped on a folder of the tree are copied into it, as on the list.
  m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tree->setDragDropMode(QAbstractItemView::DragDrop);
  m_tree->setDefaultDropAction(Qt::CopyAction);
  m_tree->setDropIndicatorShown(true);
  m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
  leftLayout->addWidget(m_tree);

  m_list = new QTreeView(m_splitter);
  m_list->setObjectName(QStringLiteral("VEL"));
  m_list->setModel(m_proxy);
  m_list->setRootIsDecorated(false);
  m_list->setItemsExpandable(false);
  m_list->setUniformRowHeights(true);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
  // Files dragged out go where they are dropped; files dropped here are
  // copied into the folder shown (a move only when asked for), never over a
  // file of the same name.
  m_list->setDragDropMode(QAbstractItemView::DragDrop);
  m_list->setDefaultDropAction(Qt::CopyAction);
  m_list->setDropIndicatorShown(true);
  m_list->setSortingEnabled(true);
  m_list->sortByColumn(ExplorerFileModel::Type, Qt::AscendingOrder);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_list->header()->setSectionsMovable(true);
  m_list->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  for (int c = 0; c < ExplorerFileModel::Count; ++c) {
    m_list->header()->resizeSection(c, c == 0 ? 200 : 95);
    m_list->header()->setSectionHidden(c, c > ExplorerFileModel::Attributes);
  }
  m_splitter->addWidget(m_leftPanel);
  m_splitter->addWidget(m_list);
  m_splitter->setStretchFactor(0, 0);
  m_splitter->setStretchFactor(1, 1);
  setCentralWidget(m_splitter);

  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("exp_statuslabel"));
  statusBar()->setObjectName(QStringLiteral("exp_statusbar"));
  statusBar()->addWidget(m_status, 1);
  statusBar()->setSizeGripEnabled(false);

  connect(m_back, &QAction::triggered, this, &TExplorerform::exp_backbuttonClick);
  connect(m_next, &QAction::triggered, this, &TExplorerform::exp_nextbuttonClick);
  connect(m_up, &QAction::triggered, this, &TExplorerform::exp_upbuttonClick);
  connect(m_refresh, &QAction::triggered, this, &TExplorerform::exp_refrbuttonClick);
  connect(m_folders, &QAction::toggled, this, &TExplorerform::exp_foldersbuttonClick);
  connect(m_addFav, &QAction::triggered, this, &TExplorerform::exp_addfavbuttonClick);
  connect(m_delFav, &QAction::triggered, this, &TExplorerform::exp_delfavbuttonClick);
  connect(m_combo, &QComboBox::activated, this, [this] { exp_comboChange(); });
  connect(m_combo->lineEdit(), &QLineEdit::returnPressed, this, [this] { exp_comboChange(); });
  connect(m_filterEdit, &QLineEdit::textChanged, this, &TExplorerform::exp_filtereditChange);
  connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { onTreeChange(); });
  connect(m_list, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
    openEntry(index.data(ExplorerRoles::FullPath).toString());
  });
  // The tree reads folders on a thread of its own: the shown folder is
  // scrolled into sight once the folders on its way are read.
  connect(m_treeModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &folder) {
    if (!m_current.isEmpty() && (m_current + QLatin1Char('/')).startsWith(folder)) {
      syncTree(m_current);
    }
  });
  connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
    if (m_leftPanel->isVisible()) {
      m_foldersWidth = m_leftPanel->width();
    }
  });
}

void TExplorerform::buildMenus() {
  m_favDeletePopup = new QMenu(this);
  m_favDeletePopup->setObjectName(QStringLiteral("favdeletepopup"));

  m_listMenu = new QMenu(this);
  m_listMenu->setObjectName(QStringLiteral("VSNM"));
  // An entry of a menu, named for the translation.
  const auto entryOf = [this](QMenu *menu) {
    return [this, menu](const char *name, const QString &text, auto handler) {
      QAction *a = menu->addAction(text);
      a->setObjectName(QString::fromLatin1(name));
      connect(a, &QAction::triggered, this, handler);
      return a;
    };
  };
  const auto entry = entryOf(m_listMenu);
  QAction *open = entry("exp_openmenuitem", QStringLiteral("Open"), [this] {
    for (const QString &path : selectedPaths()) {
      openEntry(path);
    }
  });
  QAction *import = entry("exp_importmenuitem", QStringLiteral("Import NZB"), [this] {
    QStringList nzbs;
    for (const QString &path : selectedPaths()) {
      if (m_inZip && isNzb(QFileInfo(path))) {
        openEntry(path); // copied out of the ZIP file, then queued
      } else if (isNzb(QFileInfo(path)) && QFileInfo(path).isFile()) {
        nzbs << path;
      }
    }
    if (!nzbs.isEmpty() && m_host.ImportNzbs) {
      m_host.ImportNzbs(nzbs);
      report(LangText(LangConst::explorer_nzb_queued).arg(nzbs.join(QStringLiteral(", "))));
    }
  });
  QAction *rename = entry("exp_renamemenuitem", QStringLiteral("Rename"),
                          [this] { m_list->edit(m_list->currentIndex()); });
  QAction *copyOut =
      entry("exp_copyoutmenuitem", QStringLiteral("Copy Out..."), [this] { copyOutOfZip(); });
  m_listMenu->addSeparator();
  QAction *newFolder =
      entry("exp_newfoldermenuitem", QStringLiteral("New Folder"), [this] { this->newFolder(); });
  QAction *newShortcut = entry("exp_newshortcutmenuitem", QStringLiteral("New Shortcut"),
                               [this] { this->newShortcut(); });
  entry("exp_refreshmenuitem", QStringLiteral("Refresh"), [this] { exp_refrbuttonClick(); });
  connect(m_list, &QWidget::customContextMenuRequested, this,
          [this, open, import, rename, copyOut, newFolder, newShortcut](const QPoint &at) {
            const QStringList paths = selectedPaths();
            open->setEnabled(!paths.isEmpty());
            // A ZIP folder is read, never changed.
            rename->setEnabled(paths.size() == 1 && !m_inZip);
            copyOut->setVisible(m_inZip);
            newFolder->setEnabled(!m_inZip);
            newShortcut->setEnabled(!m_inZip);
            bool anyNzb = false;
            for (const QString &path : paths) {
              anyNzb = anyNzb || isNzb(QFileInfo(path));
            }
            import->setEnabled(anyNzb);
            m_listMenu->popup(m_list->viewport()->mapToGlobal(at));
          });
  // The tree's menu: the folder under the mouse shown, a folder made in it.
  m_treeMenu = new QMenu(this);
  m_treeMenu->setObjectName(QStringLiteral("VETmenu"));
  const auto treeEntry = entryOf(m_treeMenu);
  treeEntry("exp_treeopenmenuitem", QStringLiteral("Open"), [this] { browseTo(m_treeMenuFolder); });
  treeEntry("exp_treenewfoldermenuitem", QStringLiteral("New Folder"), [this] {
    if (browseTo(m_treeMenuFolder)) {
      this->newFolder();
    }
  });
  treeEntry("exp_treerefreshmenuitem", QStringLiteral("Refresh"),
            [this] { exp_refrbuttonClick(); });
  connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    m_treeMenuFolder = m_treeModel->filePath(m_tree->indexAt(at));
    if (!m_treeMenuFolder.isEmpty()) {
      m_treeMenu->popup(m_tree->viewport()->mapToGlobal(at));
    }
  });
  // The column menu on the list's header.
  connect(m_list->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QHeaderView *header = m_list->header();
    for (int c = 0; c < ExplorerFileModel::Count; ++c) {
      QAction *a = menu->addAction(m_proxy->headerData(c, Qt::Horizontal).toString());
      a->setCheckable(true);
      a->setChecked(!header->isSectionHidden(c));
      a->setEnabled(c != ExplorerFileModel::Name);
      connect(a, &QAction::toggled, header,
              [header, c](bool on) { header->setSectionHidden(c, !on); });
    }
    menu->popup(header->mapToGlobal(at));
  });
}

void TExplorerform::ApplyLanguage() {
  m_addFav->setText(m_addFav->toolTip());
  m_delFav->setText(m_delFav->toolTip());
}

// ------------------------------------------------------------------ navigation

QString TExplorerform::folderProblem(const QString &folder) const {
  if (const auto zip = ZipFolder::locate(folder)) {
    return m_zip->problem(*zip);
  }
  const QFileInfo info(folder);
  if (folder.isEmpty() || !info.exists() || !info.isDir()) {
    return LangText(LangConst::explorer_folder_missing).arg(folder);
  }
  if (!info.isReadable() || !info.isExecutable()) {
    return LangText(LangConst::explorer_folder_unreadable).arg(folder);
  }
  return {};
}

bool TExplorerform::browseTo(const QString &folder) {
  return showFolder(folder, true);
}

bool TExplorerform::showFolder(const QString &folder, bool record) {
  const QString path = cleanFolder(folder);
  const QString problem = folderProblem(path);
  if (!problem.isEmpty()) {
    report(problem);
    return false;
  }
  if (!m_watcher.files().isEmpty()) {
    m_watcher.removePaths(m_watcher.files());
  }
  if (!m_watcher.directories().isEmpty()) {
    m_watcher.removePaths(m_watcher.directories());
  }
  if (const auto zip = ZipFolder::locate(path)) {
    return showZipFolder(*zip, record);
  }
  m_current = path;
  m_watcher.addPath(path); // the list follows it; a vanished folder is reported
  useRows(m_proxy);
  const QModelIndex source = m_files->setRootPath(path);
  m_proxy->setFilteredFolder(source);
  m_list->setRootIndex(m_proxy->mapFromSource(source));
  m_status->clear();
  recordShown(path, record);
  return true;
}

bool TExplorerform::showZipFolder(const ZipFolder::Location &location, bool record) {
  m_current = location.Inner.isEmpty() ? location.Zip : location.Zip + '/' + location.Inner;
  m_watcher.addPath(location.Zip); // read again when it changes
  m_zip->show(location);
  useRows(m_zipProxy);
  m_list->setRootIndex({});
  m_status->setText(m_zip->refused() > 0
                        ? LangText(LangConst::explorer_zip_names_refused).arg(m_zip->refused())
                        : QString());
  recordShown(m_current, record);
  return true;
}

void TExplorerform::recordShown(const QString &path, bool record) {
  if (record) {
    m_history.visit(path);
  }
  syncTree(path);
  syncFolderBox(path);
  updateNavigation();
}

void TExplorerform::useRows(ExplorerFilterProxy *rows) {
  m_inZip = rows == m_zipProxy;
  if (m_list->model() == rows) {
    return;
  }
  QHeaderView *header = m_list->header();
  const QByteArray columns = header->saveState();
  QItemSelectionModel *old = m_list->selectionModel();
  m_list->setRootIndex({}); // an index of the other rows
  m_list->setModel(rows);
  delete old;
  header->restoreState(columns);
}

void TExplorerform::setTreeRoot(const QString &folder) {
  const QString top = cleanFolder(folder);
  m_treeRoot = top;
  m_treeModel->setRootPath(top);
  m_tree->setRootIndex(m_treeModel->index(top).parent());
  syncTree(m_current);
}

void TExplorerform::syncTree(const QString &folder) {
  m_syncing = true;
  // The tree holds the folders on disk: a ZIP folder's is the ZIP file's.
  const auto zip = ZipFolder::locate(folder);
  const QModelIndex index = m_treeModel->index(zip ? QFileInfo(zip->Zip).absolutePath() : folder);
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
    m_tree->expand(parent);
  }
  if (index.isValid()) {
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
  }
  m_syncing = false;
}

void TExplorerform::syncFolderBox(const QString &folder) {
  m_syncing = true;
  m_combo->clear();
  // The folder and the folders above it, nearest first.
  for (QString f = folder;;) {
    m_combo->addItem(
        m_treeModel->iconProvider() ? m_treeModel->fileIcon(m_treeModel->index(f)) : QIcon(), f);
    const QString parent = QFileInfo(f).absolutePath();
    if (parent == f || f == QLatin1String("/")) {
      break;
    }
    f = parent;
  }
  m_combo->setCurrentIndex(0);
  m_syncing = false;
}

void TExplorerform::updateNavigation() {
  m_up->setEnabled(!m_current.isEmpty() && m_current != QLatin1String("/"));
  m_back->setEnabled(m_history.canGoBack());
  m_next->setEnabled(m_history.canGoForward());
  m_addFav->setEnabled(!m_current.isEmpty());
}

void TExplorerform::onTreeChange() {
  if (m_syncing) {
    return;
  }
  if (!m_current.isEmpty() && !folderProblem(m_current).isEmpty()) {
    // The tree lost the shown folder's row: it went away.
    onWatchedFolderChanged(m_current);
    return;
  }
  const QString folder = m_treeModel->filePath(m_tree->currentIndex());
  if (!folder.isEmpty() && folder != m_current) {
    browseTo(folder);
  }
}

void TExplorerform::exp_backbuttonClick() {
  stepHistory(true);
}

void TExplorerform::exp_nextbuttonClick() {
  stepHistory(false);
}

void TExplorerform::stepHistory(bool back) {
  QStringList dropped;
  const auto usable = [this](const QString &f) { return folderProblem(f).isEmpty(); };
  const QString folder =
      back ? m_history.back(usable, &dropped) : m_history.forward(usable, &dropped);
  for (const QString &gone : dropped) {
    report(LangText(LangConst::explorer_history_dropped).arg(gone));
  }
  if (!folder.isEmpty()) {
    showFolder(folder, false);
  }
  updateNavigation();
}

void TExplorerform::exp_upbuttonClick() {
  if (m_current.isEmpty() || m_current == QLatin1String("/")) {
    return;
  }
  browseTo(QFileInfo(m_current).absolutePath());
}

void TExplorerform::exp_refrbuttonClick() {
  if (m_current.isEmpty()) {
    return;
  }
  if (!folderProblem(m_current).isEmpty()) {
    onWatchedFolderChanged(m_current);
    return;
  }
  // A model reads a folder again when its root moves away and back.
  m_zip->forget();
  const QString folder = m_current;
  m_treeModel->setRootPath(QString());
  m_treeModel->setRootPath(m_treeRoot);
  m_files->setRootPath(QString());
  showFolder(folder, false);
}

void TExplorerform::exp_foldersbuttonClick() {
  m_leftPanel->setVisible(m_folders->isChecked());
  if (m_folders->isChecked()) {
    applyFoldersWidth();
  }
}

void TExplorerform::exp_comboChange() {
  if (m_syncing) {
    return;
  }
  const QString text = m_combo->currentText().trimmed();
  if (!text.isEmpty() && cleanFolder(text) != m_current) {
    if (!browseTo(text)) {
      syncFolderBox(m_current);
    }
  }
}

void TExplorerform::onWatchedFolderChanged(const QString &folder) {
  if (folder != m_current || folderProblem(m_current).isEmpty()) {
    return;
  }
  // The shown folder went away (or lost its permissions): the nearest folder
  // above it that can be shown takes its place.
  const QString gone = m_current;
  const QString above = usableFolder(QFileInfo(gone).absolutePath());
  transmitmsg(false, LogPrefix + LangEnglish(LangConst::explorer_folder_vanished).arg(gone, above),
              2);
  m_watcher.removePath(gone);
  m_current.clear();
  showFolder(above, true);
  m_status->setText(LangText(LangConst::explorer_folder_vanished).arg(gone, above));
}

QString TExplorerform::usableFolder(QString folder) const {
  while (!folderProblem(folder).isEmpty()) {
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder) {
      return QDir::rootPath();
    }
    folder = parent;
  }
  return folder;
}

void TExplorerform::report(const QString &text) {
  m_status->setText(text);
  transmitmsg(false, LogPrefix + text, 2);
}

// ------------------------------------------------------------------ files

QStringList TExplorerform::selectedPaths() const {
  QStringList paths;
  for (const QModelIndex &index : m_list->selectionModel()->selectedRows()) {
    paths << index.data(ExplorerRoles::FullPath).toString();
  }
  return paths;
}

QStringList TExplorerform::shownNames() const {
  QStringList names;
  const QModelIndex root = m_list->rootIndex();
  const QAbstractItemModel *rows = m_list->model();
  for (int r = 0; r < rows->rowCount(root); ++r) {
    names << rows->index(r, 0, root).data().toString();
  }
  return names;
}

void TExplorerform::openEntry(const QString &path) {
  const QFileInfo info(path);
  const auto zip = ZipFolder::locate(path);
  if (info.isDir() || (zip && zip->Inner.isEmpty())) {
    browseTo(path);
    return;
  }
  if (zip) {
    openZipEntry(*zip);
    return;
  }
  if (!info.exists()) {
    report(LangText(LangConst::explorer_file_missing).arg(path));
    return;
  }
  if (isNzb(info)) {
    if (m_host.ImportNzbs) {
      m_host.ImportNzbs({info.absoluteFilePath()});
      report(LangText(LangConst::explorer_nzb_queued).arg(info.absoluteFilePath()));
    }
    return;
  }
  if (isProgram(info.fileName(), info.isExecutable())) {
    report(LangText(LangConst::explorer_program_refused).arg(path));
    return;
  }
  const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
  const bool opened = m_host.OpenUrl ? m_host.OpenUrl(url) : QDesktopServices::openUrl(url);
  if (!opened) {
    report(LangText(LangConst::explorer_open_failed).arg(path));
  }
}

QList<ZipFolder::Entry> TExplorerform::selectedZipEntries(bool allWhenNone) const {
  QList<ZipFolder::Entry> entries;
  if (!m_inZip) {
    return entries;
  }
  QModelIndexList rows = m_list->selectionModel()->selectedRows();
  if (rows.isEmpty() && allWhenNone) {
    for (int r = 0; r < m_zipProxy->rowCount(); ++r) {
      rows << m_zipProxy->index(r, 0);
    }
  }
  for (const QModelIndex &row : rows) {
    entries << m_zip->entry(m_zipProxy->mapToSource(row));
  }
  return entries;
}

void TExplorerform::openZipEntry(const ZipFolder::Location &location) {
  const QString shown = location.Zip + '/' + location.Inner;
  const std::optional<ZipFolder::Entry> entry = m_zip->find(location);
  if (!entry) {
    report(LangText(LangConst::explorer_file_missing).arg(shown));
    return;
  }
  if (entry->Folder) {
    browseTo(shown);
    return;
  }
  if (isProgram(entry->Path, (entry->Mode & 0111) != 0)) {
    report(LangText(LangConst::explorer_program_refused).arg(shown));
    return;
  }
  // A folder of its own for each file opened: the copy keeps its name and
  // never meets another copy.
  if (!m_openCopies) {
    m_openCopies = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                   QStringLiteral("/zendrik-explorer-XXXXXX"));
  }
  const QDir copies(m_openCopies->path());
  int n = 1;
  while (m_openCopies->isValid() && n < 100000 && !copies.mkdir(QString::number(n))) {
    ++n;
  }
  const QString parent = entry->Path.contains('/') ? entry->Path.section('/', 0, -2) : QString();
  const ZipFolder::Extraction copied =
      ZipFolder::extract(location.Zip, {*entry}, parent, copies.filePath(QString::number(n)));
  if (copied.Written.isEmpty()) {
    report(LangText(LangConst::explorer_zip_copy_failed)
               .arg(copied.Error.isEmpty() ? copied.Refused.join(QStringLiteral(", "))
                                           : copied.Error));
    return;
  }
  openEntry(copied.Written.first());
}

void TExplorerform::copyOutOfZip() {
  const QList<ZipFolder::Entry> entries = selectedZipEntries(true);
  if (entries.isEmpty()) {
    return;
  }
  const QString target =
      m_host.ChooseCopyFolder
          ? m_host.ChooseCopyFolder(this)
          : QFileDialog::getExistingDirectory(this, LangText(LangConst::explorer_zip_copy_target));
  if (target.isEmpty()) {
    return;
  }
  const ZipFolder::Extraction copied =
      ZipFolder::extract(m_zip->shown().Zip, entries, m_zip->shown().Inner, target);
  QStringList lines;
  QStringList names;
  for (const QString &path : copied.Written) {
    names << QDir(target).relativeFilePath(path);
  }
  if (!names.isEmpty()) {
    lines << LangText(LangConst::explorer_zip_copied).arg(target, names.join(QStringLiteral(", ")));
  }
  if (!copied.Kept.isEmpty()) {
    lines << LangText(LangConst::explorer_drop_kept).arg(copied.Kept.join(QStringLiteral(", ")));
  }
  if (!copied.Refused.isEmpty()) {
    lines << LangText(LangConst::explorer_zip_left_out)
                 .arg(copied.Refused.join(QStringLiteral(", ")));
  }
  if (!copied.Error.isEmpty()) {
    lines << LangText(LangConst::explorer_zip_copy_failed).arg(copied.Error);
  }
  report(lines.join(QLatin1Char(' ')));
}

QString TExplorerform::freeName(const QString &base) const {
  const QDir folder(m_current);
  QString name = base;
  for (int n = 2;
       QFileInfo(folder.filePath(name)).exists() || QFileInfo(folder.filePath(name)).isSymLink();
       ++n) {
    name = QStringLiteral("%1 (%2)").arg(base).arg(n);
  }
  return name;
}

void TExplorerform::renameMade(const QModelIndex &made) {
  const QModelIndex row = m_proxy->mapFromSource(made);
  m_list->clearSelection();
  m_list->setCurrentIndex(row);
  m_list->scrollTo(row);
  m_list->edit(row);
}

void TExplorerform::newFolder() {
  if (m_inZip || !folderProblem(m_current).isEmpty()) {
    return; // no real folder is shown: nothing is made
  }
  const QString name = freeName(LangText(LangConst::explorer_new_folder_name));
  const QModelIndex made = m_files->mkdir(m_files->index(m_current), name);
  if (!made.isValid()) {
    report(LangText(LangConst::explorer_new_folder_failed).arg(m_current));
    return;
  }
  renameMade(made);
}

void TExplorerform::newShortcut() {
  if (m_inZip || !folderProblem(m_current).isEmpty()) {
    return; // no real folder is shown: nothing is made
  }
  const QString target = m_host.ChooseShortcutTarget
                             ? m_host.ChooseShortcutTarget(this, m_current)
                             : QFileDialog::getOpenFileName(
                                   this, LangText(LangConst::explorer_shortcut_target), m_current);
  if (target.isEmpty()) {
    return;
  }
  const QString link = QDir(m_current).filePath(freeName(QFileInfo(target).fileName()));
  if (!QFile::link(QFileInfo(target).absoluteFilePath(), link)) {
    report(LangText(LangConst::explorer_new_shortcut_failed).arg(m_current));
    return;
  }
  // The list reads the folder on a thread: the link is renamed once it shows.
  const QString name = QFileInfo(link).fileName();
  auto shown = std::make_shared<QMetaObject::Connection>();
  const auto rename = [this, link, shown] {
    const QModelIndex made = m_files->index(link);
    if (made.isValid() && m_proxy->mapFromSource(made).isValid()) {
      QObject::disconnect(*shown);
      renameMade(made);
    }
  };
  *shown = connect(m_files, &QFileSystemModel::rowsInserted, this, rename);
  rename();
}

// ------------------------------------------------------------------ favourites

void TExplorerform::loadFavorites() {
  const QString path = QDir(m_host.MiscFolder).filePath(ExplorerFavorites::fileName());
  const ExplorerFavorites::LoadResult result = m_favorites.load(path);
  if (result.Damaged) {
    const QString text =
        result.KeptAs.isEmpty()
            ? LangText(LangConst::explorer_favorites_stuck).arg(path, result.Reason)
            : LangText(LangConst::explorer_favorites_damaged)
                  .arg(path, result.Reason, result.KeptAs);
    transmitmsg(false, LogPrefix + text, 2);
    m_startNotice = text; // on the status line once the tab shows
    ShowErrorBox(this, text);
  }
  for (int tag = 0; tag + 1 < m_favorites.lines().size(); tag += 2) {
    addFavoriteButton(tag);
  }
}

void TExplorerform::saveFavorites() {
  QDir().mkpath(m_host.MiscFolder);
  const QString path = QDir(m_host.MiscFolder).filePath(ExplorerFavorites::fileName());
  QString error;
  if (!m_favorites.save(path, &error)) {
    transmitmsg(false,
                LogPrefix + LangEnglish(LangConst::explorer_favorites_unsaved).arg(path, error), 2);
  }
}

QToolButton *TExplorerform::addFavoriteButton(int tag) {
  auto *button = new QToolButton(m_tb[1]);
  button->setObjectName(QStringLiteral("exp_favoritebutton"));
  button->setText(m_favorites.nameAt(tag));
  button->setToolTip(m_favorites.pathAt(tag));
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setProperty(TagProperty, tag);
  m_tb[1]->addWidget(button);
  connect(button, &QToolButton::clicked, this, [this, button] { FavoriteButtonClick(button); });
  return button;
}

QList<QToolButton *> TExplorerform::favoriteButtons() const {
  QList<QToolButton *> buttons; // in the toolbar's order
  for (QAction *a : m_tb[1]->actions()) {
    auto *b = qobject_cast<QToolButton *>(m_tb[1]->widgetForAction(a));
    if (b && b->objectName() == QLatin1String("exp_favoritebutton")) {
      buttons << b;
    }
  }
  return buttons;
}

void TExplorerform::exp_addfavbuttonClick() {
  if (m_current.isEmpty()) {
    return;
  }
  addFavoriteButton(m_favorites.add(displayName(m_current), m_current));
}

void TExplorerform::FavoriteButtonClick(QToolButton *button) {
  const int tag = button->property(TagProperty).toInt();
  browseTo(m_favorites.pathAt(tag));
}

void TExplorerform::exp_delfavbuttonClick() {
  m_favDeletePopup->clear();
  for (int tag = 0; tag + 1 < m_favorites.lines().size(); tag += 2) {
    QAction *a = m_favDeletePopup->addAction(m_favorites.nameAt(tag));
    a->setToolTip(m_favorites.pathAt(tag));
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { RemoveFavoriteClick(tag); });
  }
  m_favDeletePopup->addSeparator();
  m_favDeletePopup->popup(QCursor::pos());
}

void TExplorerform::RemoveFavoriteClick(int tag) {
  if (!m_favorites.remove(tag)) {
    return;
  }
  bool freed = false;
  for (QToolButton *button : favoriteButtons()) {
    const int own = button->property(TagProperty).toInt();
    if (own == tag && !freed) {
      freed = true;
      for (QAction *a : m_tb[1]->actions()) {
        if (m_tb[1]->widgetForAction(a) == button) {
          m_tb[1]->removeAction(a);
          break;
        }
      }
      button->setObjectName(QString()); // no longer one of the favourites
      button->deleteLater();
    } else if (own > tag) {
      button->setProperty(TagProperty, own - 2);
    }
  }
}

// ------------------------------------------------------------------ filter

void TExplorerform::exp_filtereditChange() {
  m_filterTimer.stop();
  m_filterTimer.start();
}

void TExplorerform::onfiltertimerTimer() {
  m_filterTimer.stop();
  const QStringList words = ExplorerNameFilter::words(m_filterEdit->text());
  const bool caseInsensitive = !m_host.Settings || m_host.Settings->CaseInsensitiveSubjectfilters;
  m_proxy->setWords(words, caseInsensitive);
  m_zipProxy->setWords(words, caseInsensitive);
}

bool TExplorerform::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_filterEdit && event->type() == QEvent::MouseButtonDblClick) {
    m_filterEdit->clear();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------ lifecycle

void TExplorerform::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (SettingsPending) {
    SettingsPending = false;
    PendingFolder.clear();
    if (auto *hook = findChild<LanguageHook *>()) {
      hook->apply();
    }
  }
  if (!m_shown) {
    m_shown = true;
    applyFoldersWidth();
    applySkinColors();
    if (!m_startNotice.isEmpty()) {
      m_status->setText(m_startNotice);
    }
  }
}

void TExplorerform::applySkinColors() {
  // As every list of the main window: its colours, the selection slots.
  for (QTreeView *view : {m_tree, m_list}) {
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::Highlight, SkinColors.FocusedSelection);
    p.setColor(QPalette::Inactive, QPalette::Highlight, SkinColors.UnfocusedSelection);
    p.setColor(QPalette::HighlightedText, palette().color(QPalette::Text));
    view->setPalette(p);
  }
}

void TExplorerform::applyFoldersWidth() {
  const int total = m_splitter->width();
  m_splitter->setSizes({m_foldersWidth, qMax(50, total - m_foldersWidth)});
}

void TExplorerform::FormClose(bool docked) {
  saveFavorites();
  SaveSettings(docked);
}

// ------------------------------------------------------------------ settings

void TExplorerform::LoadSettings(bool Full) {
  SettingsPending = true;
  const QDir misc(m_host.MiscFolder);
  const QString tabFile = misc.filePath(settingsFileName());
  LoadSettingsFromFile(
      QFile::exists(tabFile) ? tabFile : misc.filePath(QStringLiteral("config.zdk")), Full);
}

void TExplorerform::SaveSettings(bool Full) {
  QDir().mkpath(m_host.MiscFolder);
  SaveSettingsToFile(QDir(m_host.MiscFolder).filePath(settingsFileName()), Full);
}

void TExplorerform::LoadSettingsFromFile(const QString &FileName, bool Full) {
  SettingsPending = true;
  IniFile ini;
  ini.load(FileName);
  QHeaderView *header = m_list->header();
  QList<int> positions;
  for (int c = 0; c < ExplorerFileModel::Count; ++c) {
    const QString key = QStringLiteral("Column%1").arg(c);
    header->resizeSection(
        c,
        qBound(10, ini.readInteger(ColumnSection, key + QStringLiteral("Width"), c == 0 ? 200 : 95),
               2000));
  }
  for (int c = 0; c < ExplorerFileModel::Count; ++c) {
    positions << ini.readInteger(ColumnSection, QStringLiteral("Column%1Position").arg(c), c);
  }
  ApplyColumnPositions(header, positions);
  for (int c = 0; c < ExplorerFileModel::Count; ++c) {
    const bool visible = ini.readBool(ColumnSection, QStringLiteral("Column%1Visible").arg(c),
                                      c <= ExplorerFileModel::Attributes);
    header->setSectionHidden(c, c != ExplorerFileModel::Name && !visible);
  }

  m_foldersWidth =
      qBound(30, ini.readInteger(MiscSection, QStringLiteral("ExpFoldersWidth"), 250), 2000);
  m_folders->setChecked(ini.readBool(MiscSection, QStringLiteral("ExpFoldersVisible"), true));
  exp_foldersbuttonClick();

  if (Full) {
    const QString saved = ini.readString(MiscSection, QStringLiteral("ExplorerFolder"), QString());
    const QString download = m_host.Settings ? m_host.Settings->DownloadDir : QString();
    if (!saved.isEmpty() && folderProblem(cleanFolder(saved)).isEmpty()) {
      browseTo(saved);
    } else if (!download.isEmpty() && folderProblem(cleanFolder(download)).isEmpty()) {
      browseTo(download);
    } else if (m_current.isEmpty()) {
      browseTo(usableFolder(QDir::homePath()));
    }
  }
  if (!PendingFolder.isEmpty()) {
    browseTo(PendingFolder);
  }

  m_filterEdit->setFixedWidth(qBound(
      25,
      ini.readInteger(ToolbarSection, QStringLiteral("ExpTB3FilterWidth"), m_filterEdit->width()),
      2000));
  m_combo->setFixedWidth(qBound(
      25, ini.readInteger(ToolbarSection, QStringLiteral("ExpTB1ComboWidth"), m_combo->width()),
      2000));
  RestoreToolbarDockPositions(ini, this, ToolbarSection, 3);
}

void TExplorerform::SaveSettingsToFile(const QString &FileName, bool Full) {
  IniFile ini;
  ini.load(FileName); // an undocked save keeps the docked layout
  if (Full) {
    const QHeaderView *header = m_list->header();
    for (int c = 0; c < ExplorerFileModel::Count; ++c) {
      const QString key = QStringLiteral("Column%1").arg(c);
      ini.writeInteger(ColumnSection, key + QStringLiteral("Width"), header->sectionSize(c));
      ini.writeInteger(ColumnSection, key + QStringLiteral("Position"), header->visualIndex(c));
      ini.writeBool(ColumnSection, key + QStringLiteral("Visible"), !header->isSectionHidden(c));
    }
    SaveToolbarDockPositions(ini, this, ToolbarSection, 3);
    ini.writeInteger(ToolbarSection, QStringLiteral("ExpTB3FilterWidth"), m_filterEdit->width());
    ini.writeInteger(ToolbarSection, QStringLiteral("ExpTB1ComboWidth"), m_combo->width());
    ini.writeInteger(MiscSection, QStringLiteral("ExpFoldersWidth"), m_foldersWidth);
    ini.writeBool(MiscSection, QStringLiteral("ExpFoldersVisible"), m_folders->isChecked());
  }
  ini.writeString(MiscSection, QStringLiteral("ExplorerFolder"), m_current);
  QString error;
  if (!ini.save(FileName, &error)) {
    transmitmsg(false, LogPrefix + LangEnglish(LangConst::explorer_settings_unsaved).arg(error), 2);
  }
}

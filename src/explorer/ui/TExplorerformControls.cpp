// The explorer tab's controls: its three toolbars, the folder tree, the
// list, the status line and their menus, made once and wired to the
// handlers.
#include "explorer/ui/ExplorerFileKinds.h"
#include "explorer/ui/ExplorerFileModel.h"
#include "explorer/ui/ExplorerFilterProxy.h"
#include "explorer/ui/ExplorerRoles.h"
#include "explorer/ui/TExplorerform.h"
#include "explorer/ui/ZipFolderModel.h"
#include "foundation/LangConsts.h"
#include "foundation/ui/FreeWidthColumn.h"
#include "foundation/ui/ThemeIcons.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

using ExplorerFileKinds::isNzb;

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
  m_zip->setIconSource(m_files);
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
  // A pane narrower than a folder's name scrolls sideways: the one column
  // takes its longest shown name's width, never cutting it.
  m_tree->header()->setStretchLastSection(false);
  m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
  // The names take the width the other columns leave, and a Type or
  // Modified that is cut first grows to its texts while there is room.
  new FreeWidthColumn(m_list, ExplorerFileModel::Name);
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

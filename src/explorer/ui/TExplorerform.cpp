// The explorer tab: navigation (folders on disk and ZIP folders), the
// favourites, the name filter, its life and its settings. Its controls are
// made in TExplorerformControls.cpp, its work on files is in
// TExplorerformFiles.cpp.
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
#include "foundation/ui/FreeWidthColumn.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/SkinColors.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/MainWindowSettings.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace {

const QString LogPrefix = QStringLiteral("[Explorer] ");
const QString ColumnSection = QStringLiteral("Exp tree");
const QString MiscSection = QStringLiteral("UIMisc");
const QString ToolbarSection = QStringLiteral("ExpTB");
// Holds the index of a favourite's first line in the favourites' list. Each favourite takes two
// lines, so the tags run 0, 2, 4.
const char *const TagProperty = "favoriteTag";

// Paths are compared as plain strings with m_current, so "/home/u/" and "/home/u" must come out
// alike. An empty path stays empty, since QDir would take it for the current directory.
QString cleanFolder(const QString &folder) {
  return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString displayName(const QString &folder) {
  // The root has no file name, so "/" is shown as it is.
  const QString name = QFileInfo(folder).fileName();
  return name.isEmpty() ? folder : name;
}

} // namespace

TExplorerform::TExplorerform(const ExplorerHost &host, QWidget *parent)
    : QMainWindow(parent), m_host(host) {
  setObjectName(QStringLiteral("Explorerform"));
  // QMainWindow makes itself a window of its own; this flag lets it sit inside a tab page.
  setWindowFlags(Qt::Widget);
  // Qt's menu of the toolbars would list them by titles they do not have.
  setContextMenuPolicy(Qt::PreventContextMenu);
  // The controls come first: the favourites loaded below add buttons to a toolbar, and
  // updateNavigation sets the state of the navigation controls. No folder is shown yet; that waits
  // for LoadSettings.
  buildControls();
  buildMenus();
  m_filterTimer.setSingleShot(true);
  m_filterTimer.setInterval(500);
  connect(&m_filterTimer, &QTimer::timeout, this, &TExplorerform::onfiltertimerTimer);
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
          &TExplorerform::onWatchedFolderChanged);
  // The ZIP file shown changed or went: its directory is read again.
  connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
    // Forgotten first, so that the checks below judge the file as it is now and not the directory
    // read earlier.
    m_zip->forget();
    if (m_inZip) {
      onWatchedFolderChanged(m_current);
      // The call above may have moved the tab to a folder on disk, so m_inZip is tested again.
      // Showing the folder anew also sets the watch again, which Qt drops when a file is removed
      // or replaced.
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

// ------------------------------------------------------------------ navigation

QString TExplorerform::folderProblem(const QString &folder) const {
  // An empty result means the folder can be shown. Paths into a ZIP file are asked of the ZIP
  // model, because the file system knows no folder there.
  if (const auto zip = ZipFolder::locate(folder)) {
    return m_zip->problem(*zip);
  }
  const QFileInfo info(folder);
  if (folder.isEmpty() || !info.exists() || !info.isDir()) {
    return LangText(LangConst::explorer_folder_missing).arg(folder);
  }
  // Reading lists the names in a folder; the execute right is needed to reach the entries
  // themselves.
  if (!info.isReadable() || !info.isExecutable()) {
    return LangText(LangConst::explorer_folder_unreadable).arg(folder);
  }
  return {};
}

bool TExplorerform::browseTo(const QString &folder) {
  return showFolder(folder, true);
}

// Both kinds of folder are shown through here. A folder with a problem is reported and changes
// nothing else: the list, the watches and m_current stay. Steps through the history, refreshes and
// ZIP reloads pass false for record, so they add no visit.
bool TExplorerform::showFolder(const QString &folder, bool record) {
  const QString path = cleanFolder(folder);
  const QString problem = folderProblem(path);
  if (!problem.isEmpty()) {
    report(problem);
    return false;
  }
  // Only what is shown stays watched. Qt warns when it is given an empty list to remove, hence the
  // two tests.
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
  // The rows are switched before the root index is set, because a view refuses an index of a model
  // it does not show.
  useRows(m_proxy);
  const QModelIndex source = m_files->setRootPath(path);
  // The filter must move to the new folder before the index is mapped. If the words hide "docs" in
  // the folder shown and the tree leads into "docs", mapping first would give an invalid index.
  m_proxy->setFilteredFolder(source);
  m_list->setRootIndex(m_proxy->mapFromSource(source));
  m_status->clear();
  recordShown(path, record);
  return true;
}

bool TExplorerform::showZipFolder(const ZipFolder::Location &location, bool record) {
  // An empty inner path is the top of the ZIP file: "/d/a.zip" alone, or "/d/a.zip/sub" with the
  // inner path "sub".
  m_current = location.Inner.isEmpty() ? location.Zip : location.Zip + '/' + location.Inner;
  m_watcher.addPath(location.Zip); // read again when it changes
  m_zip->show(location);
  useRows(m_zipProxy);
  // The rows of a ZIP folder lie at the top of their model, so the root is the invalid index, and
  // m_zipProxy needs no filtered folder.
  m_list->setRootIndex({});
  m_status->setText(m_zip->refused() > 0
                        ? LangText(LangConst::explorer_zip_names_refused).arg(m_zip->refused())
                        : QString());
  recordShown(m_current, record);
  return true;
}

void TExplorerform::recordShown(const QString &path, bool record) {
  // The visit is entered before updateNavigation asks the history which way it can go.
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
  // A new model gives the header new sections, so the column state is carried across the change.
  // The disk and ZIP lists thereby share one layout.
  const QByteArray columns = header->saveState();
  // The filled names column keeps its given width, not the one it filled.
  const int names = FreeWidthColumn::layoutWidth(m_list, ExplorerFileModel::Name);
  // setModel makes a new selection model and leaves the old one alive, so the old one is fetched
  // before and deleted after.
  QItemSelectionModel *old = m_list->selectionModel();
  m_list->setRootIndex({}); // an index of the other rows
  m_list->setModel(rows);
  delete old;
  header->restoreState(columns);
  // This must follow restoreState, which brings back the width the names column had filled.
  header->resizeSection(ExplorerFileModel::Name, names);
}

void TExplorerform::setTreeRoot(const QString &folder) {
  const QString top = cleanFolder(folder);
  m_treeRoot = top;
  m_treeModel->setRootPath(top);
  // The view starts one level higher, so that the top folder is itself a row of the tree.
  m_tree->setRootIndex(m_treeModel->index(top).parent());
  syncTree(m_current);
}

void TExplorerform::syncTree(const QString &folder) {
  // Setting the current row would otherwise reach onTreeChange and count as the user's choice of a
  // folder.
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
  // Emptying and refilling the box changes its text; the flag keeps exp_comboChange from browsing
  // to it.
  m_syncing = true;
  m_combo->clear();
  // The folder and the folders above it, nearest first.
  for (QString f = folder;;) {
    m_combo->addItem(
        m_treeModel->iconProvider() ? m_treeModel->fileIcon(m_treeModel->index(f)) : QIcon(), f);
    const QString parent = QFileInfo(f).absolutePath();
    // For "/d/a.zip/sub" the box gets "/d/a.zip/sub", "/d/a.zip", "/d" and "/", and the loop ends
    // there.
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
  // When the shown folder goes, the tree selects another row by itself. Without this test that row
  // would be taken for a click and opened.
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
  // The history leaves out folders that can no longer be shown and names them in dropped, so each
  // can be reported.
  const auto usable = [this](const QString &f) { return folderProblem(f).isEmpty(); };
  const QString folder =
      back ? m_history.back(usable, &dropped) : m_history.forward(usable, &dropped);
  for (const QString &gone : dropped) {
    report(LangText(LangConst::explorer_history_dropped).arg(gone));
  }
  if (!folder.isEmpty()) {
    // The history has already moved to this entry; recording it as a visit would add a new one.
    showFolder(folder, false);
  }
  // Needed even when no folder was shown, since dropped entries may leave a direction with nothing
  // to go to.
  updateNavigation();
}

void TExplorerform::exp_upbuttonClick() {
  if (m_current.isEmpty() || m_current == QLatin1String("/")) {
    return;
  }
  // This leads out of a ZIP file without a special case: from "/d/a.zip/sub" to "/d/a.zip", then
  // to "/d".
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
  // Setting the root path of m_files again completes its move away and back. The folder shown is
  // the same, so no visit is recorded.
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
  // The text is cleaned before it is compared, so a trailing slash does not open the same folder
  // again. If the folder cannot be shown, the box goes back to the present one.
  if (!text.isEmpty() && cleanFolder(text) != m_current) {
    if (!browseTo(text)) {
      syncFolderBox(m_current);
    }
  }
}

void TExplorerform::onWatchedFolderChanged(const QString &folder) {
  // Called by the watcher, and directly when a refresh, a tree change or a ZIP change finds the
  // folder gone. A change inside a folder that can still be shown needs nothing here, because the
  // model follows it.
  if (folder != m_current || folderProblem(m_current).isEmpty()) {
    return;
  }
  // The shown folder went away (or lost its permissions): the nearest folder
  // above it that can be shown takes its place.
  const QString gone = m_current;
  // With "/a/b/c" shown and "/a/b" gone as well, this climbs to "/a". From a folder missing inside
  // a ZIP file it can stop at a level of the same file.
  const QString above = usableFolder(QFileInfo(gone).absolutePath());
  transmitmsg(false, LogPrefix + LangEnglish(LangConst::explorer_folder_vanished).arg(gone, above),
              2);
  m_watcher.removePath(gone);
  // If showFolder should fail, the vanished folder does not remain the current one.
  m_current.clear();
  showFolder(above, true);
  // Set after showFolder, which clears or replaces the status text.
  m_status->setText(LangText(LangConst::explorer_folder_vanished).arg(gone, above));
}

QString TExplorerform::usableFolder(QString folder) const {
  while (!folderProblem(folder).isEmpty()) {
    const QString parent = QFileInfo(folder).absolutePath();
    // At the root the path is its own parent. The root is then returned even though it has a
    // problem, so callers must still expect showFolder to refuse it.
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
  // A last line without a partner makes no button: five lines give the tags 0 and 2.
  for (int tag = 0; tag + 1 < m_favorites.lines().size(); tag += 2) {
    addFavoriteButton(tag);
  }
}

void TExplorerform::saveFavorites() {
  // The folder may not exist yet at the first save.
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
  // The tag is not captured but read from the button at each click, because RemoveFavoriteClick
  // renumbers it.
  connect(button, &QToolButton::clicked, this, [this, button] { FavoriteButtonClick(button); });
  return button;
}

QList<QToolButton *> TExplorerform::favoriteButtons() const {
  QList<QToolButton *> buttons; // in the toolbar's order
  // A toolbar keeps its widgets behind actions, so the buttons are found through these; the object
  // name tells favourites from its other buttons.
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
  // The menu is built anew each time, so the tags its actions capture fit the favourites as they
  // are now.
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
  // The list is a copy, so taking an action off the toolbar does not disturb the loop.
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
      // deleteLater leaves the button alive until the event loop runs; without its name,
      // favoriteButtons passes over it meanwhile.
      button->setObjectName(QString()); // no longer one of the favourites
      button->deleteLater();
    } else if (own > tag) {
      // The lines behind the removed pair moved up by two. With tags 0, 2, 4 and 2 removed, the
      // last button becomes 2 and still opens its own folder.
      button->setProperty(TagProperty, own - 2);
    }
  }
}

// ------------------------------------------------------------------ filter

void TExplorerform::exp_filtereditChange() {
  // Each change starts the 500 ms again, so the filter runs once after the typing pauses.
  m_filterTimer.stop();
  m_filterTimer.start();
}

void TExplorerform::onfiltertimerTimer() {
  m_filterTimer.stop();
  const QStringList words = ExplorerNameFilter::words(m_filterEdit->text());
  const bool caseInsensitive = !m_host.Settings || m_host.Settings->CaseInsensitiveSubjectfilters;
  // Both row sets get the words, so the filter still holds when the list passes between disk and
  // ZIP folders.
  m_proxy->setWords(words, caseInsensitive);
  m_zipProxy->setWords(words, caseInsensitive);
}

bool TExplorerform::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_filterEdit && event->type() == QEvent::MouseButtonDblClick) {
    m_filterEdit->clear();
    // The event ends here, so the line edit does not also select a word.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------ lifecycle

void TExplorerform::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (SettingsPending) {
    SettingsPending = false;
    // LoadSettingsFromFile reads the pending folder but does not clear it, so it is dropped here,
    // at the first show after the load.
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
    // The text keeps its normal colour when selected, in all states; only the background changes.
    p.setColor(QPalette::HighlightedText, palette().color(QPalette::Text));
    view->setPalette(p);
  }
}

void TExplorerform::applyFoldersWidth() {
  const int total = m_splitter->width();
  // The list asks for at least 50 pixels: 200 in all and 250 for the folders give 250 and 50,
  // which the splitter then scales to its real width.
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
  // The tab's own file wins once it exists; until then the same keys are looked up in config.zdk.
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
  // The positions are applied together, since moving one section shifts the places of others.
  ApplyColumnPositions(header, positions);
  for (int c = 0; c < ExplorerFileModel::Count; ++c) {
    // Without saved values the first five columns are shown. The names column stays visible
    // whatever the file says.
    const bool visible = ini.readBool(ColumnSection, QStringLiteral("Column%1Visible").arg(c),
                                      c <= ExplorerFileModel::Attributes);
    header->setSectionHidden(c, c != ExplorerFileModel::Name && !visible);
  }

  m_foldersWidth =
      qBound(30, ini.readInteger(MiscSection, QStringLiteral("ExpFoldersWidth"), 250), 2000);
  m_folders->setChecked(ini.readBool(MiscSection, QStringLiteral("ExpFoldersVisible"), true));
  // Called directly so that the panel follows the button even if its state did not change. It uses
  // the width read just above.
  exp_foldersbuttonClick();

  if (Full) {
    const QString saved = ini.readString(MiscSection, QStringLiteral("ExplorerFolder"), QString());
    const QString download = m_host.Settings ? m_host.Settings->DownloadDir : QString();
    // The saved folder comes first, then the download folder, then the home folder if nothing is
    // shown yet. Each of the first two is checked beforehand, so a missing one is passed over
    // without a report.
    if (!saved.isEmpty() && folderProblem(cleanFolder(saved)).isEmpty()) {
      browseTo(saved);
    } else if (!download.isEmpty() && folderProblem(cleanFolder(download)).isEmpty()) {
      browseTo(download);
    } else if (m_current.isEmpty()) {
      browseTo(usableFolder(QDir::homePath()));
    }
  }
  // This comes last and so overrides the folder chosen above. It also works without Full, which is
  // how a re-dock keeps its folder.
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
      ini.writeInteger(ColumnSection, key + QStringLiteral("Width"),
                       FreeWidthColumn::layoutWidth(m_list, c));
      ini.writeInteger(ColumnSection, key + QStringLiteral("Position"), header->visualIndex(c));
      ini.writeBool(ColumnSection, key + QStringLiteral("Visible"), !header->isSectionHidden(c));
    }
    SaveToolbarDockPositions(ini, this, ToolbarSection, 3);
    ini.writeInteger(ToolbarSection, QStringLiteral("ExpTB3FilterWidth"), m_filterEdit->width());
    ini.writeInteger(ToolbarSection, QStringLiteral("ExpTB1ComboWidth"), m_combo->width());
    // Taken from the field and not from the splitter, where a hidden panel counts as 0 wide.
    ini.writeInteger(MiscSection, QStringLiteral("ExpFoldersWidth"), m_foldersWidth);
    ini.writeBool(MiscSection, QStringLiteral("ExpFoldersVisible"), m_folders->isChecked());
  }
  // Written on every save, docked or not. A path into a ZIP file may stand here too, since loading
  // checks it with folderProblem.
  ini.writeString(MiscSection, QStringLiteral("ExplorerFolder"), m_current);
  QString error;
  if (!ini.save(FileName, &error)) {
    transmitmsg(false, LogPrefix + LangEnglish(LangConst::explorer_settings_unsaved).arg(error), 2);
  }
}

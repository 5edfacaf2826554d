// The main window's making, its layout in config.zdk, its language, its
// window events and its skin. The tabs, the undocked tabs, the toolbar, the
// tray and the services of the download results live in the role files
// TZendrikMainForm*.cpp beside this one.
#include "shell/ui/TZendrikMainForm.h"

#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/QueueViewDialogs.h"
#include "foundation/ConfigFile.h"
#include "foundation/IniFile.h"
#include "foundation/Options.h"
#include "foundation/ui/KeyboardState.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/SkinColors.h"
#include "foundation/ui/ThemeIcons.h"
#include "shell/ui/FirstPaintJobs.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/MainQueueDialogs.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/MainWindowSettings.h"
#include "shell/ui/NfoWindowList.h"
#include "shell/ui/ShellSkins.h"
#include "shell/ui/SkinStyle.h"
#include "shell/ui/StatusPanel.h"
#include "shell/ui/TabFocus.h"
#include "shell/ui/TreeAutofocus.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

// One parsed copy of the layout file, held while the window's parts join it one after another.
// Time and size together identify what was read: a rewrite within the clock's resolution still
// shows when the size differs. startLayoutFile() fills it, and saveLayout() drops it before
// writing.
struct TZendrikMainForm::StartLayoutFile {
  IniFile Ini;
  QDateTime Modified; // the file as read: read again once it has changed
  qint64 Size = 0;
};

TZendrikMainForm::TZendrikMainForm(const TMainFormParts &parts, QWidget *parent)
    : QMainWindow(parent), m_options(parts.Settings ? parts.Settings : &Options),
      m_queue(parts.Queue), m_log(parts.Log), m_import(parts.Import),
      m_connections(parts.Connections), m_par2Rows(parts.Par2Rows), m_layoutFile(parts.LayoutFile) {
  setObjectName(QStringLiteral("ZendrikMainForm"));
  setWindowTitle(QStringLiteral("Zendrik"));
  setAcceptDrops(true);
  resize(1100, 700);
  m_firstPaintJobs = new FirstPaintJobs(this);
  buildTabs();
  buildToolbar();
  buildToolbarPopup();
  buildTabPopup();
  buildKeyboardActions();
  buildStatusBar();
  buildTray();
  // Before the layout is restored, because the layout names its skin: SetSkin looks the name up in
  // SkinNames(), and a skin from this folder that is not listed yet would give -1 and be ignored.
  if (!parts.SkinFolder.isEmpty()) {
    LoadSkinFiles(parts.SkinFolder);
  }
  // After the build steps, since the list colours go to the tree views that exist at this moment.
  // Content that arrives later gets its colours in setTabContent().
  bsaSkinAdapter1ChangeSkinData();
  SetMainToolbarMode(m_options->MainToolbarMode);
  if (!m_layoutFile.isEmpty()) {
    restoreLayout(m_layoutFile);
  }

  // Translated now from the loaded language and again at every change.
  new LanguageHook(this, [this] { retranslateTexts(); });
}

// m_layoutSaved holds the result of the last save, so a save that failed in closeEvent() is tried
// once more here.
TZendrikMainForm::~TZendrikMainForm() {
  // A window destroyed without being closed still keeps its layout.
  if (!m_layoutFile.isEmpty() && !m_layoutSaved) {
    saveLayout(m_layoutFile);
  }
  // The undocked windows are children of this window: their content goes
  // with them, so nothing is left pointing at a freed sheet.
  m_undocked.clear();
  // ApplySkinToApplication() changed the palette of the whole application, which outlives this
  // window.
  RestoreApplicationPalette();
}

// The window's own actions come first: a name known both here and in the queue view gives the one
// from m_actions.
QAction *TZendrikMainForm::action(const QString &objectName) const {
  if (QAction *a = m_actions.value(objectName)) {
    return a;
  }
  return m_queueView ? m_queueView->action(objectName) : nullptr;
}

QLabel *TZendrikMainForm::statusPanel(const QString &objectName) const {
  return m_panels.value(objectName);
}

QWidget *TZendrikMainForm::tabSheet(const QString &objectName) const {
  for (QWidget *sheet : m_sheets) {
    if (sheet->objectName() == objectName) {
      return sheet;
    }
  }
  return nullptr;
}

void TZendrikMainForm::setTabContent(const QString &sheetName, QWidget *content) {
  QWidget *sheet = tabSheet(sheetName);
  if (!sheet || !content) {
    return;
  }
  // While the tab is undocked its content lives in the tab's window.
  QWidget *undocked = m_undocked.value(sheet);
  (undocked ? undocked : sheet)->layout()->addWidget(content);
  // A tab's window made on its first visit takes the skin's icons and list
  // colours too.
  ApplySkinIcons(this, palette());
  // The new content alone is coloured; lists already in the window have their colours. The content
  // may itself be a tree view, which applyListColours() allows for.
  applyListColours(content);
}

void TZendrikMainForm::afterFirstPaint(QObject *context, std::function<void()> job) {
  m_firstPaintJobs->add(context, std::move(job));
}

void TZendrikMainForm::setConnectionPanelContent(QWidget *content) {
  if (content) {
    m_threadsPanel->layout()->addWidget(content);
    // The connection list's columns are kept in the layout as well.
    if (!m_layoutFile.isEmpty()) {
      // The whole layout is applied again, not just this list's columns. Before the first show an
      // unchanged file comes from the copy in m_startLayout; afterwards it is read from disk
      // again.
      restoreLayout(m_layoutFile);
    }
  }
}

// Makes an action and enters it in m_actions, where action() finds it by name; a second action
// with the same name would take the first one's place there. The owner deletes it. This name hides
// QWidget::addAction(), so attaching an action to the window needs the qualified call.
QAction *TZendrikMainForm::addAction(QWidget *owner, const QString &name, const QString &caption,
                                     const QString &hint, const char *icon, bool checkable) {
  auto *a = new QAction(caption, owner);
  a->setObjectName(name);
  if (!hint.isEmpty()) {
    a->setToolTip(hint);
  }
  if (icon != nullptr) {
    a->setIcon(ThemeIcon(QString::fromLatin1(icon)));
  }
  a->setCheckable(checkable);
  m_actions.insert(name, a);
  return a;
}

void TZendrikMainForm::buildKeyboardActions() {
  struct Key {
    const char *name;
    QKeySequence key;
    void (TZendrikMainForm::*run)();
  };
  const Key keys[] = {
      {"PreviousTabAction", QKeySequence(Qt::Key_F2), &TZendrikMainForm::PreviousTabActionExecute},
      {"NextTabAction", QKeySequence(Qt::Key_F3), &TZendrikMainForm::NextTabActionExecute},
      {"FocusOnSearchAction", QKeySequence(Qt::Key_F4),
       &TZendrikMainForm::FocusOnSearchActionExecute},
      {"ToggleConnectionsPanelAction", QKeySequence(Qt::Key_F9),
       &TZendrikMainForm::ConnectionPanelShowHideClick},
  };
  for (const Key &k : keys) {
    QAction *a = addAction(this, QString::fromLatin1(k.name), QString::fromLatin1(k.name), {},
                           nullptr, false);
    a->setShortcut(k.key);
    a->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget; being a child of the window is
    // not enough.
    QWidget::addAction(a);
    connect(a, &QAction::triggered, this, k.run);
  }
  QAction *pause = addAction(this, QStringLiteral("TogglePauseAction"),
                             QStringLiteral("TogglePauseAction"), {}, nullptr, false);
  pause->setShortcut(QKeySequence(Qt::Key_F1));
  QWidget::addAction(pause);
  connect(pause, &QAction::triggered, this, [this] {
    // The key flips the toolbar button's own check state, so both share one state. setChecked()
    // emits toggled() but not triggered(), so a slot that must also follow this key has to listen
    // to toggled().
    QAction *p = action(QStringLiteral("mtb_pause_button"));
    p->setChecked(!p->isChecked());
  });
  QAction *search = addAction(this, QStringLiteral("GlobalSearchAction"),
                              QStringLiteral("GlobalSearchAction"), {}, nullptr, false);
  search->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  QWidget::addAction(search);
  connect(search, &QAction::triggered, this,
          [this] { emit openWindowRequested(QStringLiteral("mtb_search_button")); });
  QAction *selectAll = addAction(this, QStringLiteral("EditSelectAll1"),
                                 QStringLiteral("EditSelectAll1"), {}, nullptr, false);
  selectAll->setShortcut(QKeySequence::SelectAll);
  QWidget::addAction(selectAll);
  connect(selectAll, &QAction::triggered, this, [] { SelectAllInFocusedWidget(); });

  m_treeAutofocus = new TreeAutofocus(this);
}

void TZendrikMainForm::buildStatusBar() {
  m_statusBar = new MainStatusBar(*m_options, this);
  setStatusBar(m_statusBar);
  for (StatusPanel *panel : m_statusBar->panels()) {
    m_panels.insert(panel->objectName(), panel);
  }
  m_speedGraph = m_statusBar->speedGraph();
  connect(m_statusBar, &MainStatusBar::threadButtonClicked, this,
          &TZendrikMainForm::ConnectionPanelShowHideClick);
  connect(m_statusBar, &MainStatusBar::speedLevelChosen, this, [this](int level) {
    // Stored before the signal goes out, so a listener that reads SpeedLimitLevel finds the new
    // level.
    SpeedLimitLevel = level;
    emit speedLevelChosen(level);
  });
  // Has to follow the loop that fills m_panels: it looks up msb_queue there and returns without
  // writing anything when the panel or the queue is absent.
  Updatequeuesizepanel();
}

// ------------------------------------------------------------------ language and layout

bool TZendrikMainForm::ChangeLanguage(const QString &Code, QString *errors) {
  return RunLanguageChange(Code, this, errors);
}

void TZendrikMainForm::retranslateTexts() {
  // The undocked windows carry their tab's caption; then the sizes the
  // language gives.
  for (auto it = m_undocked.cbegin(); it != m_undocked.cend(); ++it) {
    it.value()->setWindowTitle(m_pages->tabText(m_pages->indexOf(it.key())));
  }
  // The queue's tool buttons show their hint as their text too (the
  // toolbar's overflow menu lists the texts): the language gives the hint.
  if (m_queueView) {
    for (QAction *a : m_queueView->toolbar()->actions()) {
      if (!a->isSeparator() && !a->toolTip().isEmpty()) {
        a->setText(a->toolTip());
      }
    }
  }
  ApplyLanguageSizes(this, *m_options);
  SetMainToolbarMode(m_options->MainToolbarMode);
  // Last, so listeners find the captions, sizes and toolbar mode of the new language already in
  // place.
  emit languageChanged();
}

void TZendrikMainForm::SetTreeAutofocus(bool Enable) {
  m_treeAutofocus->setEnabled(Enable);
}

namespace {

// The key file that protects proxy passwords: "secret.key" in the data
// folder, the parent of the folder "misc" that holds config.zdk.
QString secretKeyBeside(const QString &configFile) {
  // For example "/data/misc/config.zdk" has the folder "/data/misc", and
  // "/data/misc/../secret.key" is cleaned to "/data/secret.key". cleanPath() works on the text
  // alone, so the file need not exist and symbolic links are not followed.
  return QDir::cleanPath(QFileInfo(configFile).absolutePath() + QStringLiteral("/../secret.key"));
}

} // namespace

// Gives the layout its way into the window, for reading and writing alike. The skin travels by
// name, not index, so it survives a change in the number or order of skins; an unknown name
// becomes -1, which setSkinIndex() refuses, leaving the current skin.
void TZendrikMainForm::prepareLayout(MainFormLayout &layout) {
  layout.SkinNames = [this] { return SkinNames(); };
  layout.ActiveSkin = [this] { return SkinNames().value(m_skinIndex); };
  layout.SetSkin = [this](const QString &name) { setSkinIndex(SkinNames().indexOf(name)); };
  layout.OtherLoadStep = [this](ConfigLayout::Step step) {
    if (step == ConfigLayout::Step::DownTreeDblClick && m_queueView) {
      m_queueView->SetDownTreeToggleOnDblClick(m_options->Dblclicktogglesexpcoll);
    }
  };
}

// The returned pointer leads into m_startLayout: the next call may replace or drop that copy, and
// saveLayout() drops it, so use it at once and do not keep it.
const IniFile *TZendrikMainForm::startLayoutFile(const QString &configFile) {
  if (m_firstShowDone || configFile != m_layoutFile) {
    m_startLayout.reset();
    return nullptr;
  }
  const QFileInfo info(configFile);
  const QDateTime modified = info.lastModified();
  if (m_startLayout && m_startLayout->Modified == modified && m_startLayout->Size == info.size()) {
    return &m_startLayout->Ini;
  }
  // Read into a fresh object and moved into m_startLayout only when complete, so a failed read
  // leaves no half-filled copy behind.
  auto read = std::make_shared<StartLayoutFile>();
  if (!read->Ini.load(configFile)) {
    m_startLayout.reset();
    return nullptr; // read as ever, so its fault is logged
  }
  read->Modified = modified;
  read->Size = info.size();
  m_startLayout = std::move(read);
  return &m_startLayout->Ini;
}

bool TZendrikMainForm::restoreLayout(const QString &configFile) {
  // One read pass into a scratch record: the window takes only its layout.
  TOptions scratch = *m_options;
  // Layout and config both work on the scratch copy, so settings read along with the layout are
  // discarded on return. What the window applies itself, such as the double-click setting and the
  // status-bar panels, comes from *m_options.
  MainFormLayout layout(this, scratch);
  prepareLayout(layout);
  ConfigFile config(scratch);
  config.setSecretKeyFile(secretKeyBeside(configFile));
  config.setLayout(&layout);
  bool ok = true;
  if (const IniFile *read = startLayoutFile(configFile)) {
    config.loadFrom(*read);
  } else {
    ok = config.CFG_load(configFile);
  }
  // Until the first show the file decides which tabs are to be undocked. Later the flags describe
  // the running window, and a repeated restore must not overwrite them.
  if (!m_firstShowDone) {
    UndockedTabs = layout.UndockedTabs;
  }
  ApplyStatusbarPanels(this, *m_options);
  return ok;
}

// Unlike restoreLayout(), this works on the live settings record, so the settings are written
// together with the layout. A missing folder is created first.
bool TZendrikMainForm::saveLayout(const QString &configFile) {
  m_startLayout.reset();
  MainFormLayout layout(this, *m_options);
  prepareLayout(layout);
  layout.UndockedTabs = UndockedTabs;
  ConfigFile config(*m_options);
  config.setSecretKeyFile(secretKeyBeside(configFile));
  config.setLayout(&layout);
  const QFileInfo info(configFile);
  QDir().mkpath(info.absolutePath());
  m_layoutSaved = config.CFG_save(info.absolutePath(), info.fileName());
  // Placements of undocked windows belong to the window's own layout file; saving to another path
  // leaves them alone.
  if (configFile == m_layoutFile) {
    saveUndockedPlacements();
  }
  return m_layoutSaved;
}

void TZendrikMainForm::ConnectionPanelShowHideClick() {
  const bool show = !m_threadsPanel->isVisible();
  m_threadsPanel->setVisible(show);
  // A panel squeezed shut in the splitter can be visible and still have no height. It then gets a
  // fifth: a splitter 500 high is split into 400 and 100.
  if (show && m_threadsPanel->height() < 2) {
    m_queueSplitter->setSizes({m_queueSplitter->height() * 4 / 5, m_queueSplitter->height() / 5});
  }
  m_statusBar->showConnectionsPanelShown(show);
}

void TZendrikMainForm::closeEvent(QCloseEvent *event) {
  // With the setting on, a close merely hides the window until m_exiting is set; MarkExiting() is
  // there so that a real quit gets past this.
  if (!m_exiting && m_options->MinimizeToTrayOnClose) {
    MinimizeToTray(true);
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  if (event->isAccepted() && !m_layoutFile.isEmpty()) {
    // Saved before the loop below hides the undocked windows, so their placements are taken while
    // they are still as the user left them.
    saveLayout(m_layoutFile);
  }
  // The undocked windows close with the main window; their tabs stay marked.
  m_exiting = true;
  for (QWidget *window : m_undocked) {
    // Hidden rather than closed: hide() sends no close event, and it is the user's closing of such
    // a window that docks its tab again.
    window->hide();
  }
  if (event->isAccepted()) {
    nfoWindows()->closeAll();
  }
}

void TZendrikMainForm::dragEnterEvent(QDragEnterEvent *event) {
  // source() is null for a drag from another program; drags that began inside this one are not
  // taken as files to import.
  if (event->mimeData()->hasUrls() && event->source() == nullptr) {
    event->acceptProposedAction();
  }
}

void TZendrikMainForm::dropEvent(QDropEvent *event) {
  const QStringList paths = DroppedFilePaths(event->mimeData());
  if (!paths.isEmpty() && m_queueView) {
    event->acceptProposedAction();
    m_queueView->ImportDropped(paths, IsShiftDown());
  }
}

// ------------------------------------------------------------------ skin

QStringList TZendrikMainForm::SkinNames() const {
  QStringList names;
  for (const SkinEntry &skin : m_skins) {
    names << skin.Name;
  }
  return names;
}

void TZendrikMainForm::LoadSkinFiles(const QString &Folder) {
  ::LoadSkinFiles(m_skins, Folder);
}

void TZendrikMainForm::setSkinIndex(int index) {
  if (index < 0 || index >= SkinNames().size()) {
    return;
  }
  m_skinIndex = index;
  bsaSkinAdapter1ChangeSkinData();
}

// Applies the skin at m_skinIndex, in an order that matters: applyListColours() starts from the
// window's palette and reads SkinColors, so setPalette() and FillSkinColors() must both have run
// before it. Should the index match no skin, ShellSkinPalette() supplies the palette.
void TZendrikMainForm::bsaSkinAdapter1ChangeSkinData() {
  const QString name = SkinNames().value(m_skinIndex);
  QPalette pal = m_skins.value(m_skinIndex, {name, ShellSkinPalette(name)}).Palette;
  ApplySkinToApplication(pal);
  setPalette(pal);
  ApplySkinIcons(this, pal);
  FillSkinColors(SkinColors, name, pal.color(QPalette::Base), pal.color(QPalette::Text),
                 pal.color(QPalette::Dark));
  applyListColours(this);
}

void TZendrikMainForm::applyListColours(QWidget *root) {
  // Every list: the skin's colours and the selection slots.
  const QPalette pal = palette();
  // findChildren() returns descendants only, so a root that is a tree view itself is added
  // separately.
  QList<QTreeView *> trees = root->findChildren<QTreeView *>();
  if (auto *tree = qobject_cast<QTreeView *>(root)) {
    trees << tree;
  }
  for (QTreeView *tree : trees) {
    QPalette p = pal;
    // A list with the focus and one without get different selection colours. The selected text
    // keeps the normal text colour in every state, so both selection colours must stay readable
    // behind it.
    p.setColor(QPalette::Active, QPalette::Highlight, SkinColors.FocusedSelection);
    p.setColor(QPalette::Inactive, QPalette::Highlight, SkinColors.UnfocusedSelection);
    p.setColor(QPalette::HighlightedText, pal.color(QPalette::Text));
    tree->setPalette(p);
    tree->viewport()->update();
  }
}

/*
 * Builds the download queue panel (command toolbar, filter bar, tree and popup menu) and turns
 * their clicks into calls on the shared QueueModel. One table in buildActions creates the commands
 * and tags them with the kind of selection they need. Selection and row changes re-evaluate the
 * toolbar, while menu items are re-evaluated when the popup opens. Handlers read the selection
 * afresh, return early if it does not fit, ask through m_dialogs where input is needed, then
 * change the model. Those that may alter the amount queued emit queueSizeChanged afterwards.
 */
#include "engine/ui/DownloadQueueView.h"

#include "engine/nzb/NzbExport.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueCommandEnabling.h"
#include "engine/queue/QueueEditCommands.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/QueueItemDelegate.h"
#include "engine/ui/QueueViewDialogs.h"
#include "foundation/Categories.h"
#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ui/KeyboardState.h"
#include "foundation/ui/ThemeIcons.h"
#include "foundation/ui/ToolbarDock.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Which selections enable a command (the enabling table).
enum class Needs { Always, Queue, Any, Collections, Join, Split, One };

// Maps a command's tag to one flag of the enabling result, so the rules themselves stay in
// ComputeQueueEnabling and this switch only picks among them.
bool allowed(Needs needs, const QueueCommandEnabling &e) {
  switch (needs) {
  case Needs::Always:
    return true;
  case Needs::Queue:
    return e.ExpandCollapse;
  case Needs::Any:
    return e.AnySelected;
  case Needs::Collections:
    return e.Collections;
  case Needs::Join:
    return e.Join;
  case Needs::Split:
    return e.Split;
  case Needs::One:
    return e.OneCollection;
  }
  // Reached only by a number that matches no enumerator, which is possible because applyEnabling
  // casts the tag back from an int. Such an action ends up disabled.
  return false;
}

// Key of the dynamic property that carries the tag on the QAction itself. Writer and reader share
// this constant, since a misspelled key would give an invalid QVariant and the action would
// silently be passed over.
const char *const NeedsProperty = "zendrikNeeds";

// The tag is stored as a plain int, which QVariant holds without any type registration. The action
// must not be null.
void setNeeds(QAction *action, Needs needs) {
  action->setProperty(NeedsProperty, int(needs));
}

} // namespace

// The order matters: the dock must exist before its toolbars, and m_toolbar, m_tree and m_popup
// before buildActions, which adds actions to all three. The closing downtreeChange gives the
// toolbar its first enabled state, before any signal has arrived.
DownloadQueueView::DownloadQueueView(QueueModel &model, TOptions &options, QWidget *parent)
    : QWidget(parent), m_model(model), m_options(options),
      m_ownDialogs(std::make_unique<QueueViewDialogs>()) {
  // m_dialogs is the pointer the handlers use; m_ownDialogs only keeps the default implementation
  // alive behind it.
  m_dialogs = m_ownDialogs.get();
  setObjectName(QStringLiteral("download_queue_view"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The dock holds the command toolbar DQTB1 and the filter toolbar DQTB2;
  // the layout in config.zdk places them.
  m_dock = NewToolbarDock(this, QStringLiteral("DQDock"));
  m_toolbar = new QToolBar(m_dock);
  m_toolbar->setObjectName(QStringLiteral("DQTB1"));
  m_toolbar->setIconSize(QSize(16, 16));
  m_dock->addToolBar(Qt::TopToolBarArea, m_toolbar);
  buildFilterBar();
  layout->addWidget(m_dock);
  // The saved option decides whether the toolbars start out shown; dq_toolbarvisiblemenuitemClick
  // flips the same option later.
  m_dock->setVisible(m_options.Visible);

  m_tree = new DownTree(this);
  m_delegate = new QueueItemDelegate(m_tree);
  m_tree->setItemDelegate(m_delegate);
  m_tree->setQueueModel(&m_model);
  // Stretch 1 gives the tree the spare height, so the dock above takes only what its toolbars
  // need.
  layout->addWidget(m_tree, 1);

  m_popup = new QMenu(this);
  m_popup->setObjectName(QStringLiteral("DQ_popup"));
  buildActions();

  connect(m_tree, &DownTree::selectionChangedByUser, this, &DownloadQueueView::downtreeChange);
  connect(m_tree, &DownTree::headerLeftClicked, this, &DownloadQueueView::downtreeHeaderClick);
  connect(m_tree, &DownTree::nodeDoubleClicked, this, &DownloadQueueView::downtreeDblClick);
  connect(m_tree, &DownTree::deletePressed, this, &DownloadQueueView::Delete2Click);
  // Shift is sampled when the drop signal arrives: held down, the dropped files are imported
  // paused.
  connect(m_tree, &DownTree::filesDropped, this,
          [this](const QStringList &paths) { ImportDropped(paths, IsShiftDown()); });
  // The position comes in viewport coordinates, while popup() wants global ones. The menu is
  // refreshed here and again through aboutToShow below; running it twice is harmless because
  // DQ_popupPopup rebuilds its state from scratch.
  connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    DQ_popupPopup();
    m_popup->popup(m_tree->viewport()->mapToGlobal(pos));
  });
  connect(m_popup, &QMenu::aboutToShow, this, &DownloadQueueView::DQ_popupPopup);
  // Rows can come and go without the selection changing, yet commands that depend on the queue's
  // content, such as expand and collapse all, may need a different state.
  connect(&m_model, &QAbstractItemModel::rowsInserted, this, &DownloadQueueView::downtreeChange);
  connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &DownloadQueueView::downtreeChange);
  // New rows follow the filter of the last run; a reset forgets hidden rows.
  connect(&m_model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex &parent, int first, int last) {
            if (!QueueFilterWords.isEmpty()) {
              filterInsertedRows(parent, first, last);
            }
          });
  // After a reset the whole filter is applied again, whereas an insertion only has its new rows
  // checked. With no filter words there is nothing to hide, so both skip the work.
  connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
    if (!QueueFilterWords.isEmpty()) {
      ApplyQueueFilter();
    }
  });
  // The option is read once here. A later change of it reaches the tree only through another call
  // of SetDownTreeToggleOnDblClick.
  SetDownTreeToggleOnDblClick(m_options.Dblclicktogglesexpcoll);
  downtreeChange();
}

// Defined in this file because the unique_ptr needs the complete QueueViewDialogs type to delete
// it.
DownloadQueueView::~DownloadQueueView() = default;

// Replaces the dialogs used by the handlers; null brings back the built-in ones. The view does not
// take ownership, so the passed object must stay alive for as long as it is set.
void DownloadQueueView::setDialogs(QueueViewDialogs *dialogs) {
  m_dialogs = dialogs ? dialogs : m_ownDialogs.get();
}

// Looks an action up by its object name, matching case exactly; an unknown name gives null.
QAction *DownloadQueueView::action(const QString &objectName) const {
  return m_actions.value(objectName);
}

// Creates up to two separate actions for one command, a toolbar button and a menu item, both wired
// to the same handler. They are separate because each has its own text and is enabled at a
// different moment. A null name leaves out that half; menu items are only registered here and get
// their place in the popup later.
void DownloadQueueView::addCommand(const char *toolName, const char *hint, const char *menuName,
                                   const char *caption, const char *icon,
                                   void (DownloadQueueView::*handler)()) {
  if (toolName) {
    auto *a = new QAction(ThemeIcon(QString::fromLatin1(icon)), QString::fromLatin1(hint), this);
    a->setObjectName(QString::fromLatin1(toolName));
    a->setToolTip(QString::fromLatin1(hint));
    connect(a, &QAction::triggered, this, handler);
    m_toolbar->addAction(a);
    // The object name is the key, so names must be unique across tools and menus: a second action
    // with the same name would replace the first in the map.
    m_actions.insert(a->objectName(), a);
  }
  if (menuName) {
    auto *a = new QAction(QString::fromLatin1(caption), this);
    a->setObjectName(QString::fromLatin1(menuName));
    connect(a, &QAction::triggered, this, handler);
    m_actions.insert(a->objectName(), a);
  }
}

// Creates the actions from the table, tags them, then lays out the popup by hand. The table's
// order is the order of the toolbar buttons, while the menu's order comes only from the addAction
// calls further down. A new menu command therefore needs both a table row and such a call, or it
// never shows up in the popup.
void DownloadQueueView::buildActions() {
  using V = DownloadQueueView;
  struct Command {
    const char *tool, *hint, *menu, *caption;
    const char *icon; // the toolbar button's freedesktop icon
    void (V::*handler)();
    // The button and the menu item carry their own tags, so the two could be given different
    // rules.
    Needs toolNeeds, menuNeeds;
  };
  const Command commands[] = {
      {"dq_unpausebutton", "Unpause selected files", "DQ_unpausemenuitem", "Unpause",
       "media-playback-start", &V::dq_unpausebuttonClick, Needs::Any, Needs::Any},
      {"dq_pausebutton", "Pause selected files", "DQ_pausemenuitem", "Pause",
       "media-playback-pause", &V::dq_pausebuttonClick, Needs::Any, Needs::Any},
      {"DQ_movetotopbutton", "Move selected to top", "DQ_Movetotopmenuitem", "Move to top",
       "go-top", &V::DQ_movetotopbuttonClick, Needs::Any, Needs::Any},
      {"DQ_moveupbutton", "Move selected up", "DQ_Moveupmenuitem", "Move up", "go-up",
       &V::DQ_moveupbuttonClick, Needs::Any, Needs::Any},
      {"DQ_movedownbutton", "Move selected down", "DQ_Movedownmenuitem", "Move down", "go-down",
       &V::DQ_movedownbuttonClick, Needs::Any, Needs::Any},
      {"DQ_movetobottombutton", "Move selected to bottom", "DQ_Movetobottomenuitem",
       "Move to bottom", "go-bottom", &V::DQ_movetobottombuttonClick, Needs::Any, Needs::Any},
      {"DQ_joinbutton", "Join", "DQ_joinmenuitem", "Join", "insert-link", &V::DQ_joinbuttonClick,
       Needs::Join, Needs::Join},
      {"DQ_splitbutton", "Split", "DQ_splitmenuitem", "Split", "edit-cut", &V::DQ_splitbuttonClick,
       Needs::Split, Needs::Split},
      {"DQ_collapseallbutton", "Collapse All", "DQ_collapseallmenuitem", "Collapse all",
       "list-remove", &V::DQ_collapseallbuttonClick, Needs::Queue, Needs::Queue},
      {"DQ_expandallbutton", "Expand All", "DQ_expandallmenuitem", "Expand all", "list-add",
       &V::DQ_expandallbuttonClick, Needs::Queue, Needs::Queue},
      {"dq_unrarbutton", "Unrar", "DQ_unrarmenuitem", "Unrar", "package-x-generic",
       &V::dq_unrarbuttonClick, Needs::Collections, Needs::Collections},
      {"dq_notunrarbutton", "Do not unrar", "DQ_notunrarmenuitem", "Do not Unrar",
       "action-unavailable", &V::dq_notunrarbuttonClick, Needs::Collections, Needs::Collections},
      {"DQ_passbutton", "Set unrar password", "DQ_passmenuitem", "Set password", "dialog-password",
       &V::DQ_passbuttonClick, Needs::One, Needs::One},
      {"dq_unrarfolderbutton", "Change unrar folder", "dq_unrarfoldermenuitem",
       "Change unrar folder", "folder-open", &V::dq_unrarfolderbuttonClick, Needs::Collections,
       Needs::Collections},
      {"DQ_renamecollection_button", "Rename collection", "DQ_Renamegroupnamemenuitem",
       "Rename collection", "document-edit", &V::DQ_renamecollection_buttonClick, Needs::One,
       Needs::One},
      {"DQ_changefolderbutton", "Change download folder", "DQ_changefoldermenuitem",
       "Change download folder", "folder-download", &V::DQ_changefolderbuttonClick,
       Needs::Collections, Needs::Collections},
      {"dq_executebutton", "Change execute command that will be run after par2 check/unrar",
       "DQ_executemenuitem", "Change execute command", "system-run", &V::dq_executebuttonClick,
       Needs::One, Needs::One},
      {"dq_eta_button", "ETA on selected", "DQ_etaonselectedmenuitem", "ETA on selected",
       "appointment-soon", &V::DQ_etaonselectedmenuitemClick, Needs::Any, Needs::Any},
      {"dq_playbutton", "Play media file while downloading", "DQ_playmenuitem", "Play",
       "applications-multimedia", &V::dq_playbuttonClick, Needs::One, Needs::One},
      {"DQ_exporttoNZBbutton", "Export selected to NZB", "DQ_exporttoNZBmenuitem", "Export to NZB",
       "document-save", &V::DQ_exporttoNZBbuttonClick, Needs::Any, Needs::Any},
      {"DQ_exporttoNZBSbutton", "Export selected to multiple NZBs", "DQ_exporttoNZBSmenuitem",
       "Export to multiple NZBs", "document-save-as", &V::DQ_exporttoNZBSbuttonClick,
       Needs::Collections, Needs::Collections},
      {nullptr, nullptr, "DQ_deletemenuitem", "Delete", nullptr, &V::Delete2Click, Needs::Any,
       Needs::Any},
      {nullptr, nullptr, "DQ_delarch1", "Delete archives after unraring", nullptr,
       &V::DQ_delarch1Click, Needs::One, Needs::One},
      {nullptr, nullptr, "dq_opendownfoldmenuitem", "Download folder", nullptr,
       &V::dq_opendownfoldmenuitemClick, Needs::One, Needs::One},
      {nullptr, nullptr, "dq_openunrarfoldmenuitem", "Unrar folder", nullptr,
       &V::dq_openunrarfoldmenuitemClick, Needs::One, Needs::One},
      {nullptr, nullptr, "dq_toolbarvisiblemenuitem", "Toolbar visible", nullptr,
       &V::dq_toolbarvisiblemenuitemClick, Needs::Always, Needs::Always},
      {nullptr, nullptr, "dq_filenamemodemenuitem", "Filename mode", nullptr,
       &V::dq_filenamemodemenuitemClick, Needs::Always, Needs::Always},
  };
  for (const Command &c : commands) {
    addCommand(c.tool, c.hint, c.menu, c.caption, c.icon, c.handler);
    // Rows without a button have no action under that name, and setNeeds would dereference null.
    if (c.tool) {
      setNeeds(m_actions.value(QString::fromLatin1(c.tool)), c.toolNeeds);
    }
    // Not guarded like the button above, because each row of the table names a menu item. A row
    // for a button alone would need the same check here.
    setNeeds(m_actions.value(QString::fromLatin1(c.menu)), c.menuNeeds);
  }
  // Qt flips a checkable action's tick by itself on a click. DQ_popupPopup sets the ticks from the
  // real state before the menu shows, so they cannot drift from it.
  m_actions.value(QStringLiteral("DQ_delarch1"))->setCheckable(true);
  m_actions.value(QStringLiteral("dq_toolbarvisiblemenuitem"))->setCheckable(true);
  m_actions.value(QStringLiteral("dq_filenamemodemenuitem"))->setCheckable(true);
  m_actions.value(QStringLiteral("DQ_deletemenuitem"))->setShortcut(QKeySequence::Delete);
  // With this context the shortcut fires only while a widget holding the action has the focus, so
  // Delete pressed elsewhere in the window does not remove queue rows.
  m_actions.value(QStringLiteral("DQ_deletemenuitem"))->setShortcutContext(Qt::WidgetShortcut);

  auto item = [this](const char *name) { return m_actions.value(QString::fromLatin1(name)); };
  // Makes a submenu and registers its menuAction under the given name, so applyEnabling can grey
  // out the whole submenu like a single item. The "_menu" suffix keeps the QMenu's object name
  // apart from that of its action.
  auto submenu = [this](const char *name, const char *caption, Needs needs) {
    auto *menu = new QMenu(QString::fromLatin1(caption), m_popup);
    menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("_menu"));
    QAction *a = menu->menuAction();
    a->setObjectName(QString::fromLatin1(name));
    setNeeds(a, needs);
    m_actions.insert(a->objectName(), a);
    return menu;
  };
  m_popup->addAction(item("DQ_unpausemenuitem"));
  m_popup->addAction(item("DQ_pausemenuitem"));
  m_popup->addSeparator();
  m_moveMenu = submenu("DQ_movemenuitem", "Move", Needs::Any);
  m_moveMenu->addAction(item("DQ_Movetotopmenuitem"));
  m_moveMenu->addAction(item("DQ_Moveupmenuitem"));
  m_moveMenu->addAction(item("DQ_Movedownmenuitem"));
  m_moveMenu->addAction(item("DQ_Movetobottomenuitem"));
  m_popup->addMenu(m_moveMenu);
  m_popup->addAction(item("DQ_joinmenuitem"));
  m_popup->addAction(item("DQ_splitmenuitem"));
  m_popup->addSeparator();
  m_popup->addAction(item("DQ_Renamegroupnamemenuitem"));
  m_popup->addAction(item("DQ_changefoldermenuitem"));
  m_popup->addAction(item("dq_unrarfoldermenuitem"));
  // Left empty here, since its items depend on the category list and are filled in each time the
  // popup opens.
  m_categoryMenu = submenu("dq_setcategorymenuitem", "Set category", Needs::Collections);
  m_popup->addMenu(m_categoryMenu);
  m_popup->addAction(item("DQ_unrarmenuitem"));
  m_popup->addAction(item("DQ_notunrarmenuitem"));
  m_popup->addAction(item("DQ_passmenuitem"));
  m_popup->addAction(item("DQ_delarch1"));
  m_popup->addAction(item("DQ_executemenuitem"));
  m_popup->addSeparator();
  m_popup->addAction(item("DQ_playmenuitem"));
  m_openMenu = submenu("dq_openmenuitem", "Open", Needs::One);
  m_openMenu->addAction(item("dq_opendownfoldmenuitem"));
  m_openMenu->addAction(item("dq_openunrarfoldmenuitem"));
  m_popup->addMenu(m_openMenu);
  m_popup->addSeparator();
  m_popup->addAction(item("DQ_exporttoNZBmenuitem"));
  m_popup->addAction(item("DQ_exporttoNZBSmenuitem"));
  m_popup->addSeparator();
  m_popup->addAction(item("DQ_deletemenuitem"));
  m_popup->addSeparator();
  m_popup->addAction(item("DQ_expandallmenuitem"));
  m_popup->addAction(item("DQ_collapseallmenuitem"));
  m_popup->addAction(item("DQ_etaonselectedmenuitem"));
  m_popup->addSeparator();
  m_popup->addAction(item("dq_toolbarvisiblemenuitem"));
  m_popup->addAction(item("dq_filenamemodemenuitem"));
  // The Delete key works on the list itself.
  m_tree->addAction(item("DQ_deletemenuitem"));
}

// Read anew from the tree by each command. The node pointers should not be kept across a model
// change that may remove rows; handlers that need a row afterwards remember its Id instead.
QList<QueueTreeNode *> DownloadQueueView::selection() const {
  return m_tree->selectedNodes();
}

// Gives the collection only if it is the sole selected node. No selection, several collections or
// a single file all give null, which callers take as nothing to do.
QueueTreeNode *DownloadQueueView::singleCollection() const {
  const QList<QueueTreeNode *> sel = selection();
  return sel.size() == 1 && sel.first()->isCollection() ? sel.first() : nullptr;
}

// Enables either the toolbar buttons (menu false) or everything else in m_actions (menu true),
// submenus included. An action counts as a button if the toolbar contains it.
void DownloadQueueView::applyEnabling(const QueueCommandEnabling &e, bool menu) {
  // as_const keeps the range loop from detaching the shared Qt container, which would copy it.
  for (QAction *a : std::as_const(m_actions)) {
    const bool isMenuItem = !m_toolbar->actions().contains(a);
    if (isMenuItem != menu) {
      continue;
    }
    const QVariant needs = a->property(NeedsProperty);
    // Actions without a tag are left as they are.
    if (needs.isValid()) {
      a->setEnabled(allowed(Needs(needs.toInt()), e));
    }
  }
}

// Refreshes only the toolbar, which is always in view. Menu items wait for DQ_popupPopup, as their
// state matters once the menu opens.
void DownloadQueueView::downtreeChange() {
  applyEnabling(ComputeQueueEnabling(m_model, selection(), TQueueSettings::fromOptions(m_options)),
                false);
}

// Brings the popup up to date just before it shows: enabled states, ticks and the category list.
void DownloadQueueView::DQ_popupPopup() {
  const QueueCommandEnabling e =
      ComputeQueueEnabling(m_model, selection(), TQueueSettings::fromOptions(m_options));
  applyEnabling(e, true);
  QAction *delarch = action(QStringLiteral("DQ_delarch1"));
  // setChecked emits toggled but not triggered, so setting the ticks here does not run the click
  // handlers.
  delarch->setChecked(e.OneCollection && e.DeleteArchivesChecked);
  action(QStringLiteral("dq_toolbarvisiblemenuitem"))->setChecked(m_options.Visible);
  action(QStringLiteral("dq_filenamemodemenuitem"))->setChecked(m_options.FilenameMode);
  // One item per category, tagged with its index.
  m_categoryMenu->clear();
  for (int i = 0; i < Categories.size(); ++i) {
    QAction *a = m_categoryMenu->addAction(Categories[i].Name);
    a->setObjectName(QStringLiteral("dq_setcategory_%1").arg(i));
    a->setData(i);
    // The index is captured by value and stays right as long as the list is unchanged while the
    // menu is open. The handler checks its range again.
    connect(a, &QAction::triggered, this, [this, i] { dq_setcategorycategoryClick(i); });
  }
  // Without categories the submenu would open empty: it says so instead.
  if (Categories.isEmpty()) {
    QAction *none = m_categoryMenu->addAction(LangText(LangConst::dq_no_categories));
    none->setObjectName(QStringLiteral("dq_setcategory_none"));
    none->setEnabled(false);
  }
}

// ------------------------------------------------------------------ commands

void DownloadQueueView::pauseSelection(bool pause) {
  const QList<QueueTreeNode *> sel = selection();
  if (sel.isEmpty()) {
    return;
  }
  // The first node sets the level for the whole run: files are paused one by one, collections as a
  // unit, and a node of the other level is skipped.
  const bool files = sel.first()->isFile();
  for (QueueTreeNode *node : sel) {
    if (files && node->isFile()) {
      pause ? m_model.PauseFile(node) : m_model.ResumeFile(node);
    } else if (!files && node->isCollection()) {
      // Must come before the call below, which may change the state being tested. Only a
      // collection that is already active gets the explanation.
      if (!pause && node->State == CollectionActive) {
        sayWhyFilesStayPaused(node);
      }
      m_model.PauseResumeCollection(node, false, pause);
    }
  }
  // Sent once after the loop, so listeners recompute a single time however many nodes were
  // selected.
  emit queueSizeChanged();
}

// Unpause on a collection that is not paused changes nothing: its paused
// files keep their own pause. One line says so and what to do instead.
void DownloadQueueView::sayWhyFilesStayPaused(const QueueTreeNode *collection) {
  int paused = 0;
  int volumes = 0;
  // Counts the paused files and, among them, those with ".par2" anywhere in the name. With 5
  // paused files of which 5 match, the message speaks of recovery volumes; with 4 of 5 it uses the
  // general wording.
  for (int i = 0; i < collection->childCount(); ++i) {
    const QueueTreeNode *file = collection->child(i);
    if (file->State == FilePaused) {
      ++paused;
      volumes += file->Name.contains(QLatin1String(".par2"), Qt::CaseInsensitive) ? 1 : 0;
    }
  }
  if (paused == 0) {
    return;
  }
  const QString which = volumes == paused
                            ? QStringLiteral("PAR2 recovery volumes, which wait until a repair "
                                             "needs them")
                            : QStringLiteral("paused each on its own");
  transmitmsg(false,
              QStringLiteral("Unpause: %1 is not paused; its %2 paused files are %3: expand it, "
                             "select them and press Unpause to fetch them")
                  .arg(collection->Name)
                  .arg(paused)
                  .arg(which),
              0);
}

void DownloadQueueView::dq_unpausebuttonClick() {
  pauseSelection(false);
}

void DownloadQueueView::dq_pausebuttonClick() {
  pauseSelection(true);
}

void DownloadQueueView::DQ_movetotopbuttonClick() {
  m_model.MoveToTop(selection());
}

void DownloadQueueView::DQ_moveupbuttonClick() {
  m_model.MoveUp(selection());
}

void DownloadQueueView::DQ_movedownbuttonClick() {
  m_model.MoveDown(selection());
}

void DownloadQueueView::DQ_movetobottombuttonClick() {
  m_model.MoveToBottom(selection());
}

void DownloadQueueView::DQ_joinbuttonClick() {
  const QList<QueueTreeNode *> sel = selection();
  // A join needs at least two nodes, and they must be collections rather than files.
  if (sel.size() < 2 || !sel.first()->isCollection()) {
    return;
  }
  // The selection is in queue order, so this is the Id of the topmost collection. It is copied
  // before the join because the node pointers may not survive it; the lookup afterwards finds the
  // joined collection by Id.
  const QString keep = sel.first()->Id;
  m_model.JoinCollections(sel);
  if (QueueTreeNode *joined = m_model.FindCollectionById(keep)) {
    m_tree->selectNodes({joined});
  }
  emit queueSizeChanged();
  downtreeChange();
}

void DownloadQueueView::DQ_splitbuttonClick() {
  const QList<QueueTreeNode *> sel = selection();
  if (sel.isEmpty() || !sel.first()->isFile()) {
    return;
  }
  // A null result means no new collection was made, and the selection then stays as it was.
  if (QueueTreeNode *fresh = m_model.SplitFiles(sel)) {
    m_tree->selectNodes({fresh});
  }
  emit queueSizeChanged();
  downtreeChange();
}

void DownloadQueueView::DQ_collapseallbuttonClick() {
  m_tree->collapseAll();
}

void DownloadQueueView::DQ_expandallbuttonClick() {
  m_tree->expandAll();
}

void DownloadQueueView::dq_unrarbuttonClick() {
  const QList<QueueTreeNode *> sel = selection();
  if (!sel.isEmpty() && sel.first()->isCollection()) {
    m_model.SetUnpack(sel, true);
    // The tree is asked to repaint explicitly, so the changed unpack setting shows without relying
    // on a signal from the model.
    m_tree->viewport()->update();
  }
}

void DownloadQueueView::dq_notunrarbuttonClick() {
  const QList<QueueTreeNode *> sel = selection();
  if (!sel.isEmpty() && sel.first()->isCollection()) {
    m_model.SetUnpack(sel, false);
    m_tree->viewport()->update();
  }
}

void DownloadQueueView::DQ_passbuttonClick() {
  QueueTreeNode *c = singleCollection();
  if (!c) {
    return;
  }
  // Passed in as the starting text and overwritten by the dialog; the model is touched only when
  // the dialog reports acceptance.
  QString text = c->Password;
  if (m_dialogs->EnterText(this, LangText(LangConst::main_enterunrarpass_caption),
                           LangText(LangConst::main_enterunrarpass_text), false, text)) {
    m_model.SetPassword(c, text);
  }
}

// Raises one path-too-long warning for each name returned by a folder change or rename.
// queueSizeChanged goes out even for an empty list, so callers need not emit it themselves.
void DownloadQueueView::warnPaused(const QStringList &names) {
  for (const QString &name : names) {
    emit warningRequested(ImportWarningText(TImportWarning::PathTooLong, name));
  }
  emit queueSizeChanged();
}

// Shared first half of the two folder commands. It fills sel for the caller and returns the chosen
// folder; an empty string means the caller must stop, be it for an unsuitable selection, a
// cancelled dialog or the rename dialog having taken over.
QString DownloadQueueView::pickCollectionFolder(QList<QueueTreeNode *> &sel, bool unrar) {
  sel = selection();
  if (sel.isEmpty() || !sel.first()->isCollection()) {
    return {};
  }
  // One collection with the alternate method: the rename dialog instead.
  if (sel.size() == 1 && m_options.AlternateRenameMethod) {
    // sel holds one collection and the alternate method is on, so this call goes straight to the
    // rename dialog, which applies its values itself.
    DQ_renamecollection_buttonClick();
    return {};
  }
  // The picker's start is worked out from the first collection's own folder and the general folder
  // option; the other selected collections have no say in it.
  const QString start = unrar
                            ? FolderPickerStart(sel.first()->UnrarDir, m_options.UnrarDifferentDir)
                            : FolderPickerStart(sel.first()->DownloadDir, m_options.DownloadDir);
  return m_dialogs->ChooseFolder(this,
                                 unrar ? LangText(LangConst::str_selunrarfolder)
                                       : LangText(LangConst::str_seldownfolder),
                                 start);
}

void DownloadQueueView::dq_unrarfolderbuttonClick() {
  QList<QueueTreeNode *> sel;
  const QString folder = pickCollectionFolder(sel, true);
  if (folder.isEmpty()) {
    return;
  }
  ChangeUnrarFolder(sel, folder, TQueueSettings::fromOptions(m_options));
  m_tree->viewport()->update();
}

void DownloadQueueView::DQ_changefolderbuttonClick() {
  QList<QueueTreeNode *> sel;
  const QString folder = pickCollectionFolder(sel, false);
  if (folder.isEmpty()) {
    return;
  }
  warnPaused(ChangeDownloadFolder(m_model, sel, folder, TQueueSettings::fromOptions(m_options)));
}

// Works in two ways: the alternate method opens a dialog and applies its values at once, the
// normal one starts editing the subject cell, where the model stores the text when editing ends.
void DownloadQueueView::DQ_renamecollection_buttonClick() {
  QueueTreeNode *c = singleCollection();
  if (!c) {
    return;
  }
  if (m_options.AlternateRenameMethod) {
    TRenameValues values = RenameStartValues(c);
    if (m_dialogs->Rename(this, values)) {
      warnPaused(ApplyRename(m_model, c, values, TQueueSettings::fromOptions(m_options)));
    }
    return;
  }
  // Set before the editor opens, so EditColumn already names the right column while editing
  // starts. dq_executebuttonClick follows the same order.
  EditColumn = QueueModel::ColSubject;
  m_tree->editCell(c, EditColumn);
}

void DownloadQueueView::dq_executebuttonClick() {
  QueueTreeNode *c = singleCollection();
  if (!c) {
    return;
  }
  EditColumn = QueueModel::ColExecute;
  m_tree->editCell(c, EditColumn);
}

void DownloadQueueView::DQ_etaonselectedmenuitemClick() {
  const QList<QueueTreeNode *> sel = selection();
  if (sel.isEmpty()) {
    return;
  }
  SelectionEtaBytes = SelectionRemainingBytes(sel);
  // A TDateTime counts in days, so 5.0 / 86400.0 is five seconds: the selection's ETA is due to
  // lapse five seconds after the click. Both fields are set before the signal, so its receivers
  // can already read them.
  SelectionEtaUntil = NowAsTDateTime(m_model.clock()) + 5.0 / 86400.0;
  emit selectionEtaRequested(SelectionEtaBytes);
}

void DownloadQueueView::dq_playbuttonClick() {
  if (QueueTreeNode *c = singleCollection()) {
    emit playRequested(c);
  }
}

void DownloadQueueView::DQ_exporttoNZBbuttonClick() {
  const QList<QueueTreeNode *> sel = selection();
  if (sel.isEmpty()) {
    return;
  }
  // May be null, in which case the save dialog opens without a suggested name.
  QueueTreeNode *proposed = NzbExport::ProposedCollection(sel);
  const QString folder = NormalizePath(m_options.NZBDir + QLatin1Char('/'));
  const QString file = m_dialogs->SaveNzbFile(this, folder, proposed ? proposed->Name : QString());
  if (file.isEmpty()) {
    return;
  }
  QString error;
  // The ending is added after the dialog, so a name typed without it is still written as an NZB
  // file.
  if (!NzbExport::ExportSelection(sel, NzbExport::WithNzbEnding(file), &error)) {
    m_dialogs->ShowError(this, error);
  }
}

// Asks for a folder rather than a file name, because several collections are exported in one go.
// Whether an error box appears depends on the error text alone.
void DownloadQueueView::DQ_exporttoNZBSbuttonClick() {
  const QList<QueueTreeNode *> sel = selection();
  if (sel.isEmpty() || !sel.first()->isCollection()) {
    return;
  }
  const QString folder =
      m_dialogs->ChooseFolder(this, LangText(LangConst::str_selnzbfolder), m_options.NZBDir);
  if (folder.isEmpty()) {
    return;
  }
  QString error;
  NzbExport::ExportCollections(sel, folder, &error);
  if (!error.isEmpty()) {
    m_dialogs->ShowError(this, error);
  }
}

// Asks first if the option says so, works out which row to select next, deletes, then selects that
// row. The next row has to be found before the deletion, while the old row numbers still hold.
void DownloadQueueView::Delete2Click() {
  const QList<QueueTreeNode *> sel = selection();
  if (sel.isEmpty()) {
    return;
  }
  if (m_options.Delete) {
    bool showAgain = true;
    const bool yes = m_dialogs->ConfirmDelete(this, showAgain);
    // Kept even when the answer is no, so unticking the question and then cancelling still turns
    // it off for later deletions.
    m_options.Delete = showAgain;
    if (!yes) {
      return;
    }
  }
  // The row to focus afterwards: the focused row's next sibling, else its
  // previous one, unless that one goes too.
  QueueTreeNode *focused = QueueModel::nodeForIndex(m_tree->currentIndex());
  QString nextId;
  if (focused) {
    const QModelIndex cur = m_model.indexForNode(focused);
    // With rows 0 to 4 and the focus on row 2, row 3 is taken. With the focus on row 4 there is no
    // row 5, so row 3 is taken as well. A sole row has neither neighbour and leaves nextId empty.
    QModelIndex next = cur.siblingAtRow(cur.row() + 1);
    if (!next.isValid()) {
      next = cur.siblingAtRow(cur.row() - 1);
    }
    QueueTreeNode *n = QueueModel::nodeForIndex(next);
    // A file is also ruled out when its parent collection is being deleted, since it disappears
    // along with it.
    if (n && !sel.contains(n) && !(n->parent() && sel.contains(n->parent()))) {
      nextId = n->Id;
    }
  }
  m_model.DeleteNodes(sel);
  emit queueSizeChanged();
  // Looked up again by Id, as a pointer taken before the deletion might no longer be valid; a row
  // that has gone in the meantime is simply not selected.
  if (QueueTreeNode *n = nextId.isEmpty() ? nullptr : m_model.FindNodeById(nextId)) {
    m_tree->selectNodes({n});
  }
  downtreeChange();
}

void DownloadQueueView::DQ_delarch1Click() {
  QueueTreeNode *c = singleCollection();
  if (!c) {
    return;
  }
  // The current state is computed afresh instead of read from the action, whose tick Qt has
  // already flipped by the time this handler runs. A collection that counts as ticked gets 2, an
  // unticked one gets 1.
  const bool ticked = ComputeQueueEnabling(m_model, {c}, TQueueSettings::fromOptions(m_options))
                          .DeleteArchivesChecked;
  c->DeleteArchives = ticked ? 2 : 1;
  // The field is written directly rather than through a model setter, so the node is marked as
  // changed and the model told by hand.
  c->Dirty = true;
  m_model.NodeChanged(c);
}

void DownloadQueueView::dq_setcategorycategoryClick(int categoryIndex) {
  const QList<QueueTreeNode *> sel = selection();
  // The index was captured when the menu was built, so it is checked against the list as it is
  // now. Testing the first node is enough for the level, because a selection never mixes files and
  // collections.
  if (sel.isEmpty() || !sel.first()->isCollection() || categoryIndex < 0 ||
      categoryIndex >= Categories.size()) {
    return;
  }
  const TCategory &cat = Categories[categoryIndex];
  // Bundles the category's download and unrar settings once; the same rule is then applied to each
  // selected collection in turn.
  const CategoryFolderRule rule{cat.DownloadDir, cat.DownloadGroupName, cat.DownloadNZBName,
                                cat.UnrarDir,    cat.UnrarGroupName,    cat.UnrarNZBName,
                                cat.Unrar};
  for (QueueTreeNode *c : sel) {
    m_model.SetCategoryFolders(c, rule);
    m_model.NodeChanged(c);
  }
}

// A folder that is not there is named in a box by OpenFolder.
void DownloadQueueView::dq_opendownfoldmenuitemClick() {
  if (QueueTreeNode *c = singleCollection()) {
    m_dialogs->OpenFolder(c->DownloadDir);
  }
}

void DownloadQueueView::dq_openunrarfoldmenuitemClick() {
  if (QueueTreeNode *c = singleCollection()) {
    m_dialogs->OpenFolder(c->UnrarDir);
  }
}

// Hides the whole dock, so the filter bar goes with the command buttons. The menu item is tagged
// Always, which keeps a way to bring them back.
void DownloadQueueView::dq_toolbarvisiblemenuitemClick() {
  m_options.Visible = !m_options.Visible;
  m_dock->setVisible(m_options.Visible);
}

void DownloadQueueView::dq_filenamemodemenuitemClick() {
  m_options.FilenameMode = !m_options.FilenameMode;
  // No model signal goes out for this option, so the visible rows are repainted by hand.
  m_tree->viewport()->update();
}

// Does nothing unless the cleanup option is on, so callers may call it without checking the option
// first.
void DownloadQueueView::CleanupQueueRows() {
  if (!m_options.CleanupQueue) {
    return;
  }
  m_model.CleanupQueue();
  emit queueSizeChanged();
  downtreeChange();
}

void DownloadQueueView::ImportWithDialog(bool paused) {
  const QStringList files =
      m_dialogs->OpenNzbFiles(this, NormalizePath(m_options.NZBDir + QLatin1Char('/')));
  // An empty list means the dialog was cancelled. Without an importer set, the chosen files are
  // ignored.
  if (!files.isEmpty() && m_import) {
    m_import->ImportFiles(files, paused, false);
  }
}

// Differs from ImportWithDialog in having its paths already and in passing true as the last
// argument to ImportFiles.
void DownloadQueueView::ImportDropped(const QStringList &paths, bool paused) {
  if (!paths.isEmpty() && m_import) {
    m_import->ImportFiles(paths, paused, true);
  }
}

// ------------------------------------------------------------------ events

void DownloadQueueView::downtreeDblClick() {
  m_model.downtreeDblClick(selection());
  emit queueSizeChanged();
}

void DownloadQueueView::downtreeHeaderClick(int column) {
  m_model.downtreeHeaderClick(column, selection());
}

// Decides whether the tree itself expands or collapses a collection on a double click;
// nodeDoubleClicked is connected separately from this setting.
void DownloadQueueView::SetDownTreeToggleOnDblClick(bool toggles) {
  m_tree->setExpandsOnDoubleClick(toggles);
}

// Takes the time from the model's own clock, the one the selection ETA uses too, so that both
// follow the same time source.
void DownloadQueueView::DownloadqueueAge() {
  m_model.DownloadqueueAge(m_model.clock().now());
}

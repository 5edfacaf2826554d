/*
 * Shows the PAR2 and SFV sets in a tree and turns clicks, keys and drops into work. Reordering
 * changes the row model directly, while repair, extraction, deletion and imports are pushed as
 * commands or jobs to the queues in m_queues and carried out elsewhere. Without queues those
 * requests are dropped. Most handlers start from selectedRows and test just its first row, which
 * is enough because keepOneLevel holds the selection to either set rows or file rows. The popup's
 * items are enabled anew from the selection before each showing.
 */
#include "postprocess/ui/Par2Tab.h"

#include "engine/ui/QueueViewDialogs.h"
#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"
#include "foundation/Options.h"
#include "foundation/ui/FreeWidthColumn.h"
#include "foundation/ui/IconOnBackground.h"
#include "foundation/ui/ProgressCell.h"
#include "postprocess/DroppedPar2Job.h"
#include "postprocess/Par2SetCleanup.h"
#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/ui/Par2TreeModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Column "Progress" of a set row while it is unraring or repairing: a bar
// filled to the percentage with the text in bold.
class Par2ProgressDelegate final : public QStyledItemDelegate {
public:
  Par2ProgressDelegate(Par2TreeModel &model, QObject *parent)
      : QStyledItemDelegate(parent), m_model(model) {}

  // The default drawing handles every cell except the progress cell of a set row that is being
  // extracted or repaired.
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    const TPar2Row *row = m_model.RowAt(index);
    if (!row || index.column() != Par2TreeModel::ColProgress || row->RowKind != TPar2Row::SetRow ||
        (row->Progress != TPar2Row::ProgressUnraring &&
         row->Progress != TPar2Row::ProgressRepairing)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QString word = row->Progress == TPar2Row::ProgressUnraring
                             ? LangText(LangConst::str_unraring)
                             : LangText(LangConst::str_repairing);
    // The text and the bar share the clamped value, so a Percent of 130 shows as 100 in both.
    const int percent = qBound(0, int(row->Percent), 100);
    // The view draws its cells with one painter, so the bold font has to be undone before the next
    // cell.
    painter->save();
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    DrawProgressCell(*painter, option.rect,
                     word + QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)"),
                     percent, SkinColors.BarPar2);
    painter->restore();
  }

protected:
  // The state images as they read on the list's background.
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    // The base call fills in the icon from the model, so it has to come first. The replacement
    // goes into this option alone; the model's icon is unchanged.
    QStyledItemDelegate::initStyleOption(option, index);
    option->icon = IconOnBackground(option->icon, option->palette.color(QPalette::Base));
  }

private:
  Par2TreeModel &m_model;
};

// Accepts null, so the result of RowAt can be passed in without a check of its own.
bool isSetRow(const TPar2Row *row) {
  return row && row->RowKind == TPar2Row::SetRow;
}

// Position of a row among its siblings.
int siblingIndex(const TPar2Row *row, const TPar2RowModel &rows) {
  return rows.IndexOf(row).row();
}

} // namespace

// Builds the view from the inside out: the tree model over the rows, the tree on it, then the
// popup and the connections. Column widths and the selection connection depend on the model being
// set already.
Par2Tab::Par2Tab(TPar2RowModel &rows, TOptions &options, QWidget *parent)
    : QWidget(parent), m_rows(rows), m_options(options),
      m_ownDialogs(std::make_unique<QueueViewDialogs>()) {
  setObjectName(QStringLiteral("par2tab"));
  // Points at the tab's own dialogs until setDialogs names others, so the handlers can use it
  // without a null check.
  m_dialogs = m_ownDialogs.get();
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_view = new Par2TreeModel(rows, options, this);
  m_tree = new QTreeView(this);
  m_tree->setObjectName(QStringLiteral("par2tree"));
  // Setting a model gives the tree a new selection model, so the connection to selectionChanged
  // below must come after this.
  m_tree->setModel(m_view);
  m_tree->setUniformRowHeights(true);
  m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tree->setRootIsDecorated(true);
  m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
  m_tree->setDragEnabled(true);
  m_tree->setAcceptDrops(true);
  m_tree->setDragDropMode(QAbstractItemView::DragDrop);
  m_tree->setItemDelegate(new Par2ProgressDelegate(*m_view, m_tree));
  m_tree->setColumnWidth(Par2TreeModel::ColSet, 300);
  m_tree->setColumnWidth(Par2TreeModel::ColBlocks, 75);
  m_tree->setColumnWidth(Par2TreeModel::ColInfo, 75);
  m_tree->setColumnWidth(Par2TreeModel::ColUnrar, 38);
  new FreeWidthColumn(m_tree, Par2TreeModel::ColSet);
  // Both objects are watched because key presses arrive at the tree itself, while drag and drop
  // events arrive at its viewport.
  m_tree->installEventFilter(this);
  m_tree->viewport()->installEventFilter(this);
  layout->addWidget(m_tree);
  buildPopup();

  connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
    // A right click selects the row under the mouse first.
    const QModelIndex at = m_tree->indexAt(p);
    // A click on a row that is already selected leaves a multiple selection whole, so the menu
    // then acts on all its rows.
    if (at.isValid() && !m_tree->selectionModel()->isSelected(at)) {
      m_tree->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
      m_tree->setCurrentIndex(at);
    }
    // Runs after the selection was adjusted, since the enabled states are worked out from it.
    PAR2_popupPopup();
    m_popup->popup(m_tree->viewport()->mapToGlobal(p));
  });
  connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &Par2Tab::keepOneLevel);
  // New rows start visible in the tree, and a changed status can move a file row into or out of
  // the filter, so both signals lead to applyHidden.
  connect(m_view, &QAbstractItemModel::rowsInserted, this, &Par2Tab::applyHidden);
  connect(m_view, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &from, const QModelIndex &to) {
            applyHidden(from.parent(), from.row(), to.row());
          });
  // The neighbour of a removed set row becomes the selected and the focused
  // row, so the keys go on from there.
  connect(&m_rows, &TPar2RowModel::selectRowRequested, this, [this](int row) {
    const QModelIndex at = m_view->index(row, 0);
    if (at.isValid()) {
      m_tree->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    }
  });
}

Par2Tab::~Par2Tab() = default;

// The dialogs passed in stay owned by the caller and must outlive their use here; null goes back
// to the tab's own.
void Par2Tab::setDialogs(QueueViewDialogs *dialogs) {
  m_dialogs = dialogs ? dialogs : m_ownDialogs.get();
}

// Gives null for a name that was not registered. The popup code uses the result unchecked, so the
// names there must match those in buildPopup exactly.
QAction *Par2Tab::action(const QString &objectName) const {
  return m_actions.value(objectName);
}

// Registers the item under its object name, which is the key action looks it up by. A null handler
// gives an item that triggers nothing.
QAction *Par2Tab::addItem(QMenu *menu, const char *name, const char *caption,
                          void (Par2Tab::*handler)()) {
  auto *a = menu->addAction(QString::fromLatin1(caption));
  a->setObjectName(QString::fromLatin1(name));
  m_actions.insert(a->objectName(), a);
  if (handler) {
    connect(a, &QAction::triggered, this, handler);
  }
  return a;
}

void Par2Tab::buildPopup() {
  m_popup = new QMenu(this);
  m_popup->setObjectName(QStringLiteral("PAR2_popup"));
  addItem(m_popup, "PAR2_importmenuitem", "Import PAR2/SFV file(s)",
          &Par2Tab::PAR2_importmenuitemClick);
  m_popup->addSeparator();
  addItem(m_popup, "PAR2_repairmenuitem", "Repair PAR2 set", &Par2Tab::PAR2_repairmenuitemClick);
  m_popup->addSeparator();
  addItem(m_popup, "par2_setunrarpassword_menuitem", "Set unrar password",
          &Par2Tab::par2_setunrarpassword_menuitemClick);
  addItem(m_popup, "PAR2_Setunrarfolder_menuitem", "Set unrar folder",
          &Par2Tab::PAR2_Setunrarfolder_menuitemClick);
  addItem(m_popup, "PAR2_unrarmenuitem", "Unrar PAR2/SFV set", &Par2Tab::PAR2_unrarmenuitemClick);
  m_popup->addSeparator();
  QMenu *move = m_popup->addMenu(QStringLiteral("Move"));
  move->setObjectName(QStringLiteral("PAR2_movemenu"));
  // A submenu is enabled through its menu action. Registering that action lets the popup switch
  // the whole submenu like an ordinary item.
  QAction *moveItem = move->menuAction();
  moveItem->setObjectName(QStringLiteral("PAR2_movemenuitem"));
  m_actions.insert(moveItem->objectName(), moveItem);
  addItem(move, "PAR2_movetopmenuitem", "Move to top", &Par2Tab::PAR2_movetopmenuitemClick);
  addItem(move, "PAR2_moveupmenuitem", "Move up", &Par2Tab::PAR2_moveupmenuitemClick);
  addItem(move, "PAR2_movedownmenuitem", "Move down", &Par2Tab::PAR2_movedownmenuitemClick);
  addItem(move, "PAR2_movebottommenuitem", "Move to bottom",
          &Par2Tab::PAR2_movebottommenuitemClick);
  m_popup->addSeparator();
  addItem(m_popup, "PAR2_collapseallmenuitem", "Collapse all",
          &Par2Tab::PAR2_collapseallmenuitemClick);
  addItem(m_popup, "PAR2_expandallmenuitem", "Expand all", &Par2Tab::PAR2_expandallmenuitemClick);
  m_popup->addSeparator();
  addItem(m_popup, "PAR2_stopprocessmenuitem", "Stop PAR2 repairing process",
          &Par2Tab::PAR2_stopprocessmenuitemClick);
  m_popup->addSeparator();
  addItem(m_popup, "PAR2_showincmenuitem", "Show only incomplete files",
          &Par2Tab::PAR2_showincmenuitemClick)
      ->setCheckable(true);
  m_popup->addSeparator();
  addItem(m_popup, "PAR2_deletemenuitem", "Delete", &Par2Tab::PAR2_deletemenuitemClick);
  addItem(m_popup, "PAR2_copyclipboard1", "Copy subject to clipboard",
          &Par2Tab::PAR2_copyclipboard1Click);
}

// ------------------------------------------------------------------ selection

QList<TPar2Row *> Par2Tab::selectedRows() const {
  // Asking for column 0 gives one index per selected row instead of one per cell.
  QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
  // List order: by the visual position of each row.
  std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
    // Rows that are not laid out, such as those under a collapsed set, have an empty rectangle and
    // so the same top. The index comparison then settles their order.
    return m_tree->visualRect(a).top() < m_tree->visualRect(b).top() ||
           (m_tree->visualRect(a).top() == m_tree->visualRect(b).top() && a < b);
  });
  QList<TPar2Row *> out;
  for (const QModelIndex &i : rows) {
    if (TPar2Row *row = m_view->RowAt(i)) {
      out.append(row);
    }
  }
  return out;
}

// Replaces the selection by these rows. The move handlers call it last, so the moved rows can be
// moved again at once. One cell per row is enough, as the Rows flag widens it to the full row.
void Par2Tab::selectRows(const QList<TPar2Row *> &rows) {
  QItemSelection selection;
  for (TPar2Row *row : rows) {
    const QModelIndex at = m_view->mapFromSource(m_rows.IndexOf(row));
    selection.select(at, at);
  }
  m_tree->selectionModel()->select(selection,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Par2Tab::keepOneLevel() {
  // Rows of one level only: that of the first selected row.
  if (m_trimming) {
    return;
  }
  const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
  if (rows.size() < 2) {
    return;
  }
  const QModelIndex current = m_tree->currentIndex();
  // The current row decides if it is selected, otherwise the first one reported. With two sets
  // selected and a file row added as the current one, the sets are dropped and the file row stays.
  const QModelIndex first =
      current.isValid() && m_tree->selectionModel()->isSelected(current) ? current : rows.first();
  const bool top = !first.parent().isValid();
  QItemSelection drop;
  for (const QModelIndex &i : rows) {
    if (!i.parent().isValid() != top) {
      drop.select(i, i);
    }
  }
  if (!drop.isEmpty()) {
    m_trimming = true;
    m_tree->selectionModel()->select(drop,
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    m_trimming = false;
  }
}

void Par2Tab::repaintRows() {
  m_tree->viewport()->update();
}

// ------------------------------------------------------------------ popup

void Par2Tab::PAR2_popupPopup() {
  // Everything is switched off first, so an item that no condition below mentions stays disabled.
  for (QAction *a : std::as_const(m_actions)) {
    a->setEnabled(false);
  }
  action(QStringLiteral("PAR2_importmenuitem"))->setEnabled(!m_thread.isNull() && m_queues);
  const bool anySet = m_rows.SetRowCount() > 0;
  action(QStringLiteral("PAR2_expandallmenuitem"))->setEnabled(anySet);
  action(QStringLiteral("PAR2_collapseallmenuitem"))->setEnabled(anySet);
  action(QStringLiteral("PAR2_showincmenuitem"))->setEnabled(true);
  action(QStringLiteral("PAR2_showincmenuitem"))->setChecked(m_options.PAR2ShowOnlyIncomplete);
  const QList<TPar2Row *> sel = selectedRows();
  if (!sel.isEmpty()) {
    // Set images are numbered 15 + status, so 1 is repairable (16) and 4 is a failed repair (19).
    // One row in another state disables the item for the whole selection. Rows waiting for removal
    // have a negative status and fail here too.
    const bool repairable = std::all_of(
        sel.begin(), sel.end(), [](const TPar2Row *r) { return r->Status == 1 || r->Status == 4; });
    action(QStringLiteral("PAR2_repairmenuitem"))->setEnabled(repairable);
    const bool set = isSetRow(sel.first());
    for (const char *name : {"PAR2_deletemenuitem", "PAR2_movemenuitem", "PAR2_unrarmenuitem",
                             "PAR2_Setunrarfolder_menuitem", "par2_setunrarpassword_menuitem"}) {
      action(QString::fromLatin1(name))->setEnabled(set);
    }
    for (const char *name : {"PAR2_movetopmenuitem", "PAR2_moveupmenuitem", "PAR2_movedownmenuitem",
                             "PAR2_movebottommenuitem"}) {
      action(QString::fromLatin1(name))->setEnabled(set);
    }
  }
  if (sel.size() == 1) {
    // Status 3 is a running repair (image 18). These two items need exactly one selected row.
    action(QStringLiteral("PAR2_stopprocessmenuitem"))->setEnabled(sel.first()->Status == 3);
    action(QStringLiteral("PAR2_copyclipboard1"))->setEnabled(true);
  }
}

// Each command carries a pointer to the row and its set but no folder or password. A handler that
// changes such a value has to write it to the row before calling this. An empty list pushes an
// empty batch.
void Par2Tab::appendCommands(int command, const QList<TPar2Row *> &rows) {
  // One click's commands queued at once.
  std::vector<std::shared_ptr<TPar2Command>> batch;
  for (TPar2Row *row : rows) {
    auto c = std::make_shared<TPar2Command>();
    c->Command = command;
    c->Par2Set = row->Set;
    c->Node = row;
    batch.push_back(std::move(c));
  }
  if (m_queues) {
    m_queues->pushCommands(std::move(batch));
  }
}

void Par2Tab::PAR2_importmenuitemClick() {
  const QStringList files = m_dialogs->OpenFiles(
      this, LangText(LangConst::main_importpar2files), m_options.NZBDir + QLatin1Char('/'),
      QStringLiteral("PAR2 file (*.par2);;SFV file (*.sfv)"));
  std::vector<TPar2Job> jobs;
  for (const QString &file : files) {
    // Names that are folders or do not exist are left out. The others become the same kind of job
    // as dropped files.
    if (QFileInfo(file).isFile()) {
      jobs.push_back(DroppedPar2Job(file));
    }
  }
  if (m_queues) {
    m_queues->Par2Jobs.pushAll(std::move(jobs));
  }
}

void Par2Tab::PAR2_repairmenuitemClick() {
  // Commands for set rows only: a file row carries no set to repair.
  QList<TPar2Row *> rows;
  // The menu item goes by status alone and can be enabled for file rows, so they are filtered out
  // here.
  for (TPar2Row *row : selectedRows()) {
    if (isSetRow(row)) {
      rows.append(row);
    }
  }
  appendCommands(TPar2Command::Repair, rows);
}

void Par2Tab::PAR2_unrarmenuitemClick() {
  const QList<TPar2Row *> sel = selectedRows();
  if (sel.isEmpty() || !isSetRow(sel.first())) {
    return;
  }
  appendCommands(TPar2Command::Unrar, sel);
}

void Par2Tab::PAR2_Setunrarfolder_menuitemClick() {
  const QList<TPar2Row *> sel = selectedRows();
  if (sel.isEmpty() || !isSetRow(sel.first())) {
    return;
  }
  // A row without a folder has no parents to try (the parent of "" would
  // be the file system's root).
  const QString dir = sel.first()->UnrarDir;
  const QString parent = dir.isEmpty() ? QString() : ParentFolder(dir);
  const QString grandParent = parent.isEmpty() ? QString() : ParentFolder(parent);
  // The candidates go from the row's own folder outwards through two parents to the folder from
  // the options.
  const QString start =
      FirstExistingFolder(dir, parent, grandParent, m_options.UnrarDifferentDir, QString());
  const QString folder =
      m_dialogs->ChooseFolder(this, LangText(LangConst::str_selunrarfolder), start);
  // An empty choice leaves every row as it was and queues nothing.
  if (folder.isEmpty()) {
    return;
  }
  // Keeps the folder ending in one added slash at most: "/data/out" becomes "/data/out/", while
  // "/" stays as it is.
  const QString withSlash = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  for (TPar2Row *row : sel) {
    row->UnrarDir = withSlash;
    m_rows.RowChanged(row);
  }
  appendCommands(TPar2Command::SetUnrarFolder, sel);
  repaintRows();
}

void Par2Tab::par2_setunrarpassword_menuitemClick() {
  const QList<TPar2Row *> sel = selectedRows();
  // A password is set for exactly one set; with several selected nothing is asked.
  if (sel.size() != 1 || !isSetRow(sel.first())) {
    return;
  }
  // The dialog starts from the present password and edits this copy, so the row changes only when
  // the answer is accepted.
  QString text = sel.first()->Password;
  if (m_dialogs->EnterText(this, LangText(LangConst::main_enterunrarpass_caption),
                           LangText(LangConst::main_enterunrarpass_text), false, text)) {
    sel.first()->Password = text;
    m_rows.RowChanged(sel.first());
    // The extraction reads the set's password: the thread takes it over.
    appendCommands(TPar2Command::SetPassword, {sel.first()});
  }
}

// Marks the selected sets and queues their removal; the rows stay in the list until that command
// is carried out. The Delete key leads here as well.
void Par2Tab::PAR2_deletemenuitemClick() {
  const QList<TPar2Row *> sel = selectedRows();
  if (sel.isEmpty() || !isSetRow(sel.first())) {
    return;
  }
  QList<TPar2Row *> rows;
  for (TPar2Row *row : sel) {
    // Rows already waiting for their removal are not queued again.
    if (row->Status >= 0) {
      // The complement makes every status from 0 up negative, 0 included, and can be reversed.
      // Status 2 becomes -3, whose greyed image 14 + 3 = 17 is the one that 15 + 2 gave before.
      row->Status = ~row->Status;
      m_rows.RowChanged(row);
      rows.append(row);
    }
  }
  appendCommands(TPar2Command::Delete, rows);
}

void Par2Tab::CleanupFinishedSets() {
  // The marking function returns the rows to remove, which then take the same way as a deletion by
  // hand.
  appendCommands(TPar2Command::Delete, MarkFinishedPar2SetsForRemoval(m_rows));
}

void Par2Tab::PAR2_stopprocessmenuitemClick() {
  // The tab does not touch the process; whoever is connected to the signal ends it.
  emit stopRepairRequested();
}

void Par2Tab::PAR2_copyclipboard1Click() {
  const QList<TPar2Row *> sel = selectedRows();
  if (!sel.isEmpty()) {
    QApplication::clipboard()->setText(sel.first()->Name);
  }
}

void Par2Tab::PAR2_collapseallmenuitemClick() {
  m_tree->collapseAll();
}

void Par2Tab::PAR2_expandallmenuitemClick() {
  m_tree->expandAll();
}

void Par2Tab::PAR2_showincmenuitemClick() {
  // The option is the one place that holds this state. The item's tick is set from it each time
  // the popup opens, so the tick is not read here.
  m_options.PAR2ShowOnlyIncomplete = !m_options.PAR2ShowOnlyIncomplete;
  ApplyShowOnlyIncomplete();
}

bool Par2Tab::rowHidden(const TPar2Row &row) const {
  // Set rows are left visible even when complete; only their file rows with status 2 disappear.
  return m_options.PAR2ShowOnlyIncomplete && row.RowKind == TPar2Row::FileRow && row.Status == 2;
}

void Par2Tab::ApplyShowOnlyIncomplete() {
  for (int s = 0; s < m_view->rowCount(); ++s) {
    const QModelIndex set = m_view->index(s, 0);
    // A set without files gives a last row of -1, so the loop in applyHidden does not run.
    applyHidden(set, 0, m_view->rowCount(set) - 1);
  }
}

// Brings the rows from first to last, both included, in line with the filter. It also shows rows
// again, so it serves for switching the filter off.
void Par2Tab::applyHidden(const QModelIndex &parent, int first, int last) {
  if (!parent.isValid()) {
    return; // set rows are never hidden
  }
  for (int r = first; r <= last; ++r) {
    if (const TPar2Row *row = m_view->RowAt(m_view->index(r, 0, parent))) {
      const bool hide = rowHidden(*row);
      // Hiding or showing a row makes the tree lay out its rows again, so this is done just for a
      // real change.
      if (m_tree->isRowHidden(r, parent) != hide) {
        m_tree->setRowHidden(r, parent, hide);
      }
    }
  }
}

// ------------------------------------------------------------------ moves

void Par2Tab::PAR2_movetopmenuitemClick() {
  const QList<TPar2Row *> sel = selectedRows();
  if (sel.isEmpty() || !isSetRow(sel.first())) {
    return;
  }
  // Going from the last row to the first keeps their order. With B and D chosen in A B C D, D goes
  // to the top first, then B, giving B D A C.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
    m_rows.MoveRowBefore(*it, 0);
  }
  selectRows(sel);
}

void Par2Tab::PAR2_movebottommenuitemClick() {
  const QList<TPar2Row *> sel = selectedRows();
  if (sel.isEmpty() || !isSetRow(sel.first())) {
    return;
  }
  for (TPar2Row *row : sel) {
    // The row count as position means behind the last row. Going forwards keeps the order: A and C
    // chosen in A B C D give B D A C.
    m_rows.MoveRowBefore(row, m_rows.SetRowCount());
  }
  selectRows(sel);
}

void Par2Tab::PAR2_moveupmenuitemClick() {
  const QList<TPar2Row *> sel = selectedRows();
  if (sel.isEmpty() || !isSetRow(sel.first())) {
    return;
  }
  // Lets the loop tell a chosen neighbour from another one. A chosen row does not jump over a
  // chosen row, so a block already at the top keeps its order instead of swapping within itself.
  const std::set<const TPar2Row *> chosen(sel.begin(), sel.end());
  for (TPar2Row *row : sel) {
    // The position is read anew for each row because the moves before it shift the list. With B
    // and C chosen in A B C D, B moves before A, then C finds A above it and moves too, giving B C
    // A D.
    const int at = siblingIndex(row, m_rows);
    const TPar2Row *previous = m_rows.SetRowAt(at - 1);
    if (previous && !chosen.count(previous)) {
      m_rows.MoveRowBefore(row, at - 1);
    }
  }
  selectRows(sel);
}

void Par2Tab::PAR2_movedownmenuitemClick() {
  const QList<TPar2Row *> sel = selectedRows();
  if (sel.isEmpty() || !isSetRow(sel.first())) {
    return;
  }
  const std::set<const TPar2Row *> chosen(sel.begin(), sel.end());
  // Goes from the bottom up, so that the lower rows of a block make room before the upper ones
  // follow.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
    const int at = siblingIndex(*it, m_rows);
    const TPar2Row *next = m_rows.SetRowAt(at + 1);
    if (next && !chosen.count(next)) {
      // Positions count with the row still in its place. To bring A behind B in A B C it must go
      // before index 2; before index 1 is where it already stands.
      m_rows.MoveRowBefore(*it, at + 2);
    }
  }
  selectRows(sel);
}

// ------------------------------------------------------------------ drops and keys

int Par2Tab::ImportDropped(const QStringList &paths) {
  // Takes PAR2 and SFV files, whatever the case of their extension, and passes over other paths.
  // Returns how many were queued.
  std::vector<TPar2Job> jobs;
  for (const QString &path : paths) {
    const QFileInfo info(path);
    const QString ext = info.suffix().toLower();
    if ((ext == QLatin1String("par2") || ext == QLatin1String("sfv")) && info.isFile()) {
      jobs.push_back(DroppedPar2Job(info.absoluteFilePath()));
    }
  }
  // Counted before the vector is moved into the queue, as its size cannot be relied on afterwards.
  const int queued = m_queues ? int(jobs.size()) : 0;
  if (m_queues) {
    m_queues->Par2Jobs.pushAll(std::move(jobs));
  }
  return queued;
}

void Par2Tab::dropInside(const QPoint &pos) {
  const QList<TPar2Row *> sel = selectedRows();
  TPar2Row *target = m_view->RowAt(m_tree->indexAt(pos));
  // A drop on a file row or on empty space changes nothing, and dragged file rows are not moved.
  if (sel.isEmpty() || !isSetRow(sel.first()) || !isSetRow(target)) {
    return;
  }
  for (TPar2Row *row : sel) {
    if (row != target) {
      // The target's position is looked up for each row, since a move can shift it. A and B
      // dropped on D in A B C D give B C A D, then C A B D. A target that is itself selected stays
      // put.
      m_rows.MoveRowBefore(row, siblingIndex(target, m_rows));
    }
  }
  selectRows(sel);
}

// Handles the Delete key on the tree and the drag events on its viewport. Returning true keeps the
// tree from handling the event as well; everything else goes on to the base class.
bool Par2Tab::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_tree && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
    PAR2_deletemenuitemClick();
    return true;
  }
  if (watched != m_tree->viewport()) {
    return QWidget::eventFilter(watched, event);
  }
  switch (event->type()) {
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    // From the list itself or from outside the program (files).
    auto *e = static_cast<QDropEvent *>(event);
    // A drag from another program has no source widget, and it is accepted only with URLs. A drag
    // from another widget of this program has a source other than the tree and is refused.
    if (e->source() == m_tree || (!e->source() && e->mimeData()->hasUrls())) {
      e->setDropAction(e->source() ? Qt::MoveAction : Qt::CopyAction);
      e->accept();
    } else {
      e->ignore();
    }
    return true;
  }
  case QEvent::Drop: {
    auto *e = static_cast<QDropEvent *>(event);
    if (e->source() == m_tree) {
      dropInside(e->position().toPoint());
    } else if (!e->source()) {
      QStringList paths;
      for (const QUrl &url : e->mimeData()->urls()) {
        // URLs that do not name a local file are skipped, as the import works on file paths.
        if (url.isLocalFile()) {
          paths.append(url.toLocalFile());
        }
      }
      ImportDropped(paths);
    }
    // The list's own drop handling must not move rows a second time.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    return true;
  }
  default:
    return QWidget::eventFilter(watched, event);
  }
}

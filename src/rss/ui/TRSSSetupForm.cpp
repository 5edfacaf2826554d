/*
 * Lets the user edit the feed list in a tree whose rows are the only working copy until Save.
 * load() turns the stored feeds into rows, each carrying its database id, and the buttons and
 * in-place editing then change the rows alone. Ids of deleted rows are kept aside, since the rows
 * themselves are gone by the time of saving. save_buttonClick() gathers rows and deleted ids
 * through edit(), checks and writes them, then walks the same data to open, close and reload the
 * feed tabs. Window place and column widths go separately through an ini file, read at the first
 * show and written by the destructor.
 */
#include "rss/ui/TRSSSetupForm.h"

#include "foundation/AppPaths.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/TVirtualButtonTree.h"
#include "foundation/ui/ThemeIcons.h"
#include "rss/RssDatabase.h"
#include "rss/ui/RssPages.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/ShellSkins.h"
#include "stats/SqliteDatabase.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are the tree's column indexes, so they must follow the order of the header labels.
enum Column { NameColumn = 0, ActiveColumn = 1, AutoTimerColumn = 2, AddUrlColumn = 3 };
// Indexes into the button tree's Images list; both must keep the same order.
enum ButtonImage { DeleteImage, AddUrlImage };
// The database id sits under this role in NameColumn, for feed and URL rows alike; -1 marks a row
// not yet stored.
constexpr int IdRole = Qt::UserRole + 1;

// An icon-only button passes an empty text and gets the fallback when the theme has no such icon,
// so it never ends up blank. The fallback is read as UTF-8 because the arrows lie outside Latin-1.
QPushButton *button(QWidget *parent, const char *name, const char *text, const char *hint,
                    const char *icon = nullptr, const char *fallback = "") {
  auto *b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(QString::fromLatin1(hint));
  if (icon) {
    b->setIcon(SkinIconVariant(ThemeIcon(QString::fromLatin1(icon)), b->palette()));
    if (b->icon().isNull() && !*text) {
      b->setText(QString::fromUtf8(fallback)); // no icon theme
    }
  }
  return b;
}

// Feeds are the top-level rows and URLs their children, so a missing parent tells them apart; null
// gives false.
bool isFeedRow(const QTreeWidgetItem *row) {
  return row && !row->parent();
}

} // namespace

// Because of WA_DeleteOnClose the dialog must be created with new and not be touched once closed.
// It keeps a reference to pages, which must outlive it.
TRSSSetupForm::TRSSSetupForm(RssPages &pages, QWidget *parent) : QDialog(parent), m_pages(pages) {
  setObjectName(QStringLiteral("RSSSetupForm"));
  setProperty("languageSection", QStringLiteral("TRSSSetupForm"));
  setWindowTitle(QStringLiteral("Setup RSS"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  resize(689, 393);
  auto *layout = new QVBoxLayout(this);
  m_tree = new QTreeWidget(this);
  m_tree->setObjectName(QStringLiteral("rsssetuptree"));
  m_tree->setColumnCount(4);
  m_tree->setHeaderLabels({QStringLiteral("Name/URL"), QStringLiteral("Active"),
                           QStringLiteral("Auto timer"), QString()});
  m_tree->headerItem()->setToolTip(NameColumn, QStringLiteral("Feed name or URL"));
  m_tree->headerItem()->setToolTip(ActiveColumn, QStringLiteral("Enable feed"));
  m_tree->headerItem()->setToolTip(
      AutoTimerColumn, QStringLiteral("Timer button will be pressed on Zendrik startup"));
  m_tree->header()->resizeSection(NameColumn, 420);
  m_tree->header()->resizeSection(ActiveColumn, 60);
  m_tree->header()->resizeSection(AutoTimerColumn, 80);
  m_tree->header()->resizeSection(AddUrlColumn, 40);
  m_tree->headerItem()->setToolTip(AddUrlColumn, QStringLiteral("Add URL"));
  auto *buttons = new TVirtualButtonTree(m_tree);
  // The skin's variants: the desktop's symbolic icons vanish on a dark skin.
  buttons->Images = {SkinIconVariant(ThemeIcon(QStringLiteral("edit-delete")), palette()),
                     SkinIconVariant(ThemeIcon(QStringLiteral("list-add")), palette())};
  buttons->OnGetButtonInfo = [this](const QModelIndex &node, int column, QRect &rect, bool &has,
                                    int &image) {
    rsssetuptreeGetButtonInfo(node, column, rect, has, image);
  };
  buttons->OnButtonClick = [this](const QModelIndex &node, int column) {
    rsssetuptreeButtonClick(node, column);
  };
  m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
  layout->addWidget(m_tree, 1);
  auto *down = new QWidget(this);
  down->setObjectName(QStringLiteral("down_panel"));
  auto *row = new QHBoxLayout(down);
  row->setContentsMargins(0, 0, 0, 0);
  QPushButton *add = button(down, "addrss_button", "", "Add new RSS Feed", "list-add", "+");
  QPushButton *up = button(down, "moveup_button", "", "Move feed/URL up", "go-up", "\u2191");
  QPushButton *downButton =
      button(down, "movedown_button", "", "Move feed/URL down", "go-down", "\u2193");
  QPushButton *compact = button(down, "compact_button", "Compact DB", "Compact RSS database file");
  QPushButton *save = button(down, "save_button", "Save", "Save and exit");
  QPushButton *cancel = button(down, "cancel_button", "Cancel", "Don't save and exit");
  for (QPushButton *b : {add, up, downButton, compact}) {
    row->addWidget(b);
  }
  row->addStretch(1);
  row->addWidget(save);
  row->addWidget(cancel);
  layout->addWidget(down);
  connect(add, &QPushButton::clicked, this, &TRSSSetupForm::addrss_buttonClick);
  connect(up, &QPushButton::clicked, this, [this] { moveSelected(-1); });
  connect(downButton, &QPushButton::clicked, this, [this] { moveSelected(1); });
  connect(compact, &QPushButton::clicked, this, &TRSSSetupForm::compact_buttonClick);
  connect(save, &QPushButton::clicked, this, &TRSSSetupForm::save_buttonClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  // setText() emits itemChanged again, but the second pass finds the text already trimmed and
  // stops: " abc " becomes "abc", then nothing changes. Without the comparison it would rely on
  // the item to end the recursion.
  connect(m_tree, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem *item, int column) {
    if (column == NameColumn) {
      const QString trimmed = item->text(NameColumn).trimmed();
      if (trimmed != item->text(NameColumn)) {
        item->setText(NameColumn, trimmed);
      }
    }
  });
  new LanguageHook(this);
  // Runs after the connection above, so names and URLs coming from the database are trimmed as
  // well.
  load();
}

// DataDir is joined without a separator, so it has to end with a slash. Reading and writing the
// layout both take the path from here.
QString TRSSSetupForm::layoutFile() const {
  return DataDir + QStringLiteral("misc/SetupRSSform.zdk");
}

void TRSSSetupForm::load() {
  QString error;
  const RssSetupEdit stored = RssSetupEdit::load(m_pages.databasePath(), &error);
  for (const RssSetupFeed &feed : stored.Feeds) {
    QTreeWidgetItem *item = addFeedRow(feed.Node);
    for (const TRSSSetupNodeData &url : feed.UrlRows) {
      addUrlRow(item, url);
    }
  }
  m_tree->expandAll();
  if (!error.isEmpty()) {
    // The rows read so far stay; SQLite's reason is for the log.
    transmitmsg(false, QStringLiteral("[RSS] Setup: ") + error, 2);
    showError(LangText(LangConst::setuprss_errormsg2));
  }
}

// Constructing the item with the tree as parent appends it as the last feed and hands its
// ownership to the tree.
QTreeWidgetItem *TRSSSetupForm::addFeedRow(const TRSSSetupNodeData &node) {
  auto *item = new QTreeWidgetItem(m_tree);
  item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
  item->setText(NameColumn, node.Name);
  item->setData(NameColumn, IdRole, node.Id);
  item->setCheckState(ActiveColumn, node.Active ? Qt::Checked : Qt::Unchecked);
  item->setCheckState(AutoTimerColumn, node.AutoTimer ? Qt::Checked : Qt::Unchecked);
  return item;
}

// No check state is set, so a URL row shows no boxes in the Active and Auto timer columns.
QTreeWidgetItem *TRSSSetupForm::addUrlRow(QTreeWidgetItem *feed, const TRSSSetupNodeData &node) {
  auto *item = new QTreeWidgetItem(feed);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setText(NameColumn, node.Url);
  item->setData(NameColumn, IdRole, node.Id);
  return item;
}

// ButtonRect comes in as the cell's rectangle and goes out as the button's. HasButton is left as
// it came for cells without a button.
void TRSSSetupForm::rsssetuptreeGetButtonInfo(const QModelIndex &Node, int Column,
                                              QRect &ButtonRect, bool &HasButton,
                                              int &ImageIdx) const {
  const int size = 16;
  // Centres the button vertically: in a cell 20 high it starts 2 pixels below the cell's top.
  const int top = ButtonRect.top() + (ButtonRect.height() - size) / 2;
  // QRect::right() is the last pixel inside, hence the + 1: a cell from 0 to 419 puts the button
  // at 402 to 417, leaving 2 pixels free.
  if (Column == NameColumn) {
    // Every row's delete button, at the cell's right edge.
    ButtonRect = QRect(ButtonRect.right() + 1 - size - 2, top, size, size);
    HasButton = true;
    ImageIdx = DeleteImage;
  } else if (Column == AddUrlColumn && !Node.parent().isValid()) {
    ButtonRect = QRect(ButtonRect.left() + 4, top, size, size);
    HasButton = true;
    ImageIdx = AddUrlImage;
  }
}

void TRSSSetupForm::rsssetuptreeButtonClick(const QModelIndex &Node, int Column) {
  QTreeWidgetItem *row = m_tree->itemFromIndex(Node);
  if (!row) {
    return;
  }
  if (Column == NameColumn) {
    // The row is freed here unless the user declines, so it must not be used afterwards.
    deleteRow(row);
  } else if (Column == AddUrlColumn) {
    addUrl(row);
  }
}

void TRSSSetupForm::addrss_buttonClick() {
  TRSSSetupNodeData node;
  node.Name = NewFeedName;
  m_tree->setCurrentItem(addFeedRow(node));
}

void TRSSSetupForm::addUrl(QTreeWidgetItem *feed) {
  TRSSSetupNodeData node;
  node.Url = NewUrlText;
  QTreeWidgetItem *item = addUrlRow(feed, node);
  // A collapsed feed would hide the new row that is made current next.
  feed->setExpanded(true);
  m_tree->setCurrentItem(item);
}

// Deleting a feed row frees its URL rows with it; only the feed's own id is noted then, not those
// of its URLs.
void TRSSSetupForm::deleteRow(QTreeWidgetItem *row, bool ask) {
  if (ask && Options.DeleteRSSFeed) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), LangText(LangConst::setuprss_deletefeed),
                    QMessageBox::Yes | QMessageBox::No, this);
    auto *never = new QCheckBox(LangText(LangConst::str_dialog_notagain), &box);
    box.setCheckBox(never);
    const int answer = box.exec();
    // Taken over before the answer is looked at, so ticking the box turns the question off even
    // when the answer is No.
    Options.DeleteRSSFeed = !never->isChecked();
    if (answer == QMessageBox::No) {
      return;
    }
  }
  const qint64 id = row->data(NameColumn, IdRole).toLongLong();
  // A row never stored has nothing to delete in the database, so it just disappears from the tree.
  if (id != -1) {
    (isFeedRow(row) ? m_deletedFeedIds : m_deletedUrlIds) << id;
  }
  delete row;
}

// Moves a row only among its siblings; a URL never changes its feed. A step past either end does
// nothing, such as -1 on the first row.
void TRSSSetupForm::moveSelected(int step) {
  QTreeWidgetItem *row = m_tree->currentItem();
  if (!row) {
    return;
  }
  QTreeWidgetItem *parent = row->parent();
  const int at = parent ? parent->indexOfChild(row) : m_tree->indexOfTopLevelItem(row);
  const int siblings = parent ? parent->childCount() : m_tree->topLevelItemCount();
  const int to = at + step;
  if (to < 0 || to >= siblings) {
    return;
  }
  // Taking a row out of the tree loses its expanded state, so it is remembered and set again after
  // the insertion.
  const bool expanded = row->isExpanded();
  if (parent) {
    parent->takeChild(at);
    // The target index needs no correction after the removal: moving A down in A, B, C leaves B,
    // C, and inserting at 1 gives B, A, C.
    parent->insertChild(to, row);
  } else {
    m_tree->takeTopLevelItem(at);
    m_tree->insertTopLevelItem(to, row);
  }
  row->setExpanded(expanded);
  m_tree->setCurrentItem(row);
}

// Feeds and URLs are listed in tree order, which is how the moves made in the dialog reach the
// saved data. The tree is left unchanged.
RssSetupEdit TRSSSetupForm::edit() const {
  RssSetupEdit edit;
  for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem *item = m_tree->topLevelItem(i);
    RssSetupFeed feed;
    feed.Node.Id = item->data(NameColumn, IdRole).toLongLong();
    feed.Node.Name = item->text(NameColumn).trimmed();
    feed.Node.Active = item->checkState(ActiveColumn) == Qt::Checked ? 1 : 0;
    feed.Node.AutoTimer = item->checkState(AutoTimerColumn) == Qt::Checked ? 1 : 0;
    for (int j = 0; j < item->childCount(); ++j) {
      TRSSSetupNodeData url;
      url.Id = item->child(j)->data(NameColumn, IdRole).toLongLong();
      url.Url = item->child(j)->text(NameColumn).trimmed();
      feed.UrlRows << url;
    }
    edit.Feeds << feed;
  }
  edit.DeletedFeedIds = m_deletedFeedIds;
  edit.DeletedUrlIds = m_deletedUrlIds;
  return edit;
}

bool TRSSSetupForm::save_buttonClick() {
  // Kept as one object through the whole method: the loops below need the ids as they stand after
  // save(), where a feed added in the dialog no longer has -1.
  RssSetupEdit rows = edit();
  const QString problem = rows.problem();
  // Rejected rows leave the dialog open with all changes kept, and neither database nor tabs are
  // touched.
  if (!problem.isEmpty()) {
    showError(problem);
    return false;
  }
  // Read before any tab is opened or closed, as that can change which one is active; it is
  // activated again at the end.
  const qint64 active = m_pages.ActiveRSSFeedId();
  QString error;
  const bool saved = rows.save(m_pages.databasePath(), &error);
  if (!saved) {
    // Nothing was written; the tabs still follow the rows below, and the
    // dialog closes with its changes.
    showError(LangText(LangConst::setuprss_errormsg1));
  }
  for (qint64 id : rows.DeletedFeedIds) {
    m_pages.CloseRSSForm(id, false);
  }
  for (const RssSetupFeed &feed : rows.Feeds) {
    if (feed.Node.Id == -1) {
      continue; // a new feed that could not be written
    }
    if (feed.Node.Active) {
      m_pages.OpenRSSFormIfAbsent(feed.Node.Id);
    } else {
      m_pages.CloseRSSForm(feed.Node.Id, true);
    }
  }
  m_pages.ReloadRSSForm();
  m_pages.UpdateRSSPageVisibility();
  m_pages.ActivateRSSForm(active);
  // Deletion after close() is deferred to the event loop, so returning from here is still fine.
  close();
  return saved;
}

// Works on the database file at once, independent of Save; the edited rows play no part in it.
void TRSSSetupForm::compact_buttonClick() {
  try {
    RssDatabase(m_pages.databasePath()).compact();
  } catch (const SqliteError &) {
    showError(LangText(LangConst::setuprss_errormsg1));
  }
}

void TRSSSetupForm::showError(const QString &text) {
  emit errorShown(text);
  ShowErrorBox(this, text, windowTitle());
}

void TRSSSetupForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The stored layout is applied once, so hiding and showing the dialog again keeps where the user
  // has put it. Without a readable file the constructor's sizes stay.
  if (!m_firstShow) {
    return;
  }
  m_firstShow = false;
  IniFile ini;
  if (!QFile::exists(layoutFile()) || !ini.load(layoutFile())) {
    return;
  }
  const QString form = QStringLiteral("Form");
  setGeometry(ini.readInteger(form, QStringLiteral("Left"), 0),
              ini.readInteger(form, QStringLiteral("Top"), 0),
              ini.readInteger(form, QStringLiteral("Width"), 800),
              ini.readInteger(form, QStringLiteral("Height"), 600));
  // State 2 is maximized. A stored 1, minimized, is not restored, so the dialog opens at its
  // normal size.
  if (ini.readInteger(form, QStringLiteral("State"), 0) == 2) {
    setWindowState(Qt::WindowMaximized);
  }
  const QString tree = QStringLiteral("RSSSetup tree");
  const int defaults[] = {55, 60, 100};
  for (int c = 0; c < 3; ++c) {
    // Widths below 20 are raised to 20, so a stored 0 cannot make a column vanish.
    m_tree->header()->resizeSection(
        c, qMax(20, ini.readInteger(tree, QStringLiteral("Column%1Width").arg(c), defaults[c])));
  }
}

TRSSSetupForm::~TRSSSetupForm() {
  // Here, not on the close event: Escape ends the dialog without one.
  saveLayout();
}

void TRSSSetupForm::saveLayout() const {
  IniFile ini;
  // Loaded first so that other entries already in the file survive the save.
  ini.load(layoutFile());
  const QString form = QStringLiteral("Form");
  // For a maximized window this is the size it returns to, not the full screen; the current
  // geometry serves when there is none.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  ini.writeInteger(form, QStringLiteral("Left"), normal.left());
  ini.writeInteger(form, QStringLiteral("Top"), normal.top());
  ini.writeInteger(form, QStringLiteral("Height"), normal.height());
  ini.writeInteger(form, QStringLiteral("Width"), normal.width());
  ini.writeInteger(form, QStringLiteral("State"), isMaximized() ? 2 : isMinimized() ? 1 : 0);
  for (int c = 0; c < 3; ++c) {
    // The tree is still alive here, since child widgets are deleted only after the destructor's
    // body has run.
    ini.writeInteger(QStringLiteral("RSSSetup tree"), QStringLiteral("Column%1Width").arg(c),
                     m_tree->header()->sectionSize(c));
  }
  ini.save(layoutFile());
}

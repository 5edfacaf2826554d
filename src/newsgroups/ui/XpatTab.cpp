/*
 * Builds the search tab and turns its clicks, keys and menu actions into calls on the search, the
 * favourites, the result model and the filter timer. XPAT_searchbuttonClick() gathers a request
 * from the toolbar fields and hands it to m_search, whose state showSearchState() copies to the
 * Search and Abort buttons. The tree shows m_results through m_view, so a tree row has to be
 * mapped back before it addresses the model. Filter edits go to the timer first and reach the view
 * when filterDue comes back.
 */
#include "newsgroups/ui/XpatTab.h"

#include "foundation/FilterTimer.h"
#include "foundation/FilterWords.h"
#include "foundation/LangConsts.h"
#include "foundation/Options.h"
#include "foundation/SearchHistory.h"
#include "foundation/ui/FilterLineEdit.h"
#include "foundation/ui/FreeWidthColumn.h"
#include "foundation/ui/LanguageHook.h"
#include "newsgroups/FavouriteGroups.h"
#include "newsgroups/XpatResultFilter.h"
#include "newsgroups/XpatResultModel.h"
#include "newsgroups/ui/TabControls.h"
#include "newsgroups/ui/XpatRowDelegate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QIcon filterIcon(bool include) {
  return QIcon::fromTheme(include ? QStringLiteral("list-add") : QStringLiteral("list-remove"));
}

QLineEdit *numberEdit(QToolBar *bar, const QString &name, const QString &hint) {
  auto *edit = new QLineEdit(QStringLiteral("0"), bar);
  edit->setObjectName(name);
  edit->setToolTip(hint);
  // The validator limits typing to 0 up to the largest signed 32-bit value. setText() bypasses it,
  // so setRange() stores what it is given, and a field the user empties reaches the request as an
  // empty string.
  edit->setValidator(new QIntValidator(0, 2147483647, edit));
  edit->setFixedWidth(80);
  bar->addWidget(edit);
  return edit;
}

QLabel *caption(QToolBar *bar, const QString &name, const QString &text) {
  auto *label = new QLabel(text, bar);
  label->setObjectName(name);
  label->setContentsMargins(6, 0, 3, 0);
  bar->addWidget(label);
  return label;
}

} // namespace

XpatTab::XpatTab(XpatResultModel &results, FavouriteGroups &favourites, XpatSearch &search,
                 FilterTimer &filter, const TOptions &options, QWidget *parent)
    : QWidget(parent), m_results(results), m_favourites(favourites), m_search(search),
      m_filter(filter), m_options(options) {
  setObjectName(QStringLiteral("XpatTab"));
  // Narrower than its toolbars (they fold into their extension menus), so an
  // undocked tab keeps the size it was given.
  setMinimumSize(200, 120);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Needs the layout made above, since it adds the dock through layout(); running it before the
  // splitter is added puts the toolbars on top.
  buildToolbars();

  m_splitter = new QSplitter(Qt::Horizontal, this);
  m_splitter->setObjectName(QStringLiteral("xpat_splitter"));
  m_leftPanel = new QWidget(m_splitter);
  m_leftPanel->setObjectName(QStringLiteral("xpat_leftpanel"));
  auto *left = new QVBoxLayout(m_leftPanel);
  left->setContentsMargins(0, 0, 0, 0);
  m_favTree = new QTreeView(m_leftPanel);
  m_favTree->setObjectName(QStringLiteral("favtree"));
  m_favTree->setRootIsDecorated(false);
  m_favTree->setModel(&favourites);
  left->addWidget(m_favTree);
  m_leftPanel->resize(150, m_leftPanel->height());
  // Stays hidden until the group button's toggled signal reaches XPAT_groupbuttonClick().
  m_leftPanel->hide();

  m_view = new XpatResultFilter(results, this);
  m_tree = new QTreeView(m_splitter);
  m_tree->setObjectName(QStringLiteral("xptree"));
  m_tree->setRootIsDecorated(false);
  // The view measures one row and takes its height for the rest, so the delegate must not make
  // single rows taller.
  m_tree->setUniformRowHeights(true);
  m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_tree->setModel(m_view);
  // The delegate gets the source model, but the indexes the tree passes to it belong to m_view, so
  // their row numbers are not source rows until mapped.
  m_tree->setItemDelegate(new XpatRowDelegate(results, m_tree));
  m_tree->setSortingEnabled(true);
  // setSortingEnabled(true) sorts at once by the header's current indicator, so the wanted
  // starting order has to be set after it.
  m_tree->sortByColumn(XpatResultModel::SubjectColumn, Qt::DescendingOrder);
  TabControls::cycleSortOnHeaderClicks(m_tree);
  m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // One width for each column in logical order. The loop runs to ColumnCount, so a column added to
  // the model needs an entry here too, or the read goes past the array.
  const int widths[] = {300, 75, 75, 75, 100, 75, 100};
  for (int i = 0; i < XpatResultModel::ColumnCount; ++i) {
    m_tree->header()->resizeSection(i, widths[i]);
  }
  m_tree->header()->setSectionsMovable(true);
  new FreeWidthColumn(m_tree, XpatResultModel::SubjectColumn);
  // Adding the panes in this order fixes the panel at index 0 and the tree at index 1; the stretch
  // factor below names index 1 so that the tree takes the extra width.
  m_splitter->addWidget(m_leftPanel);
  m_splitter->addWidget(m_tree);
  m_splitter->setStretchFactor(1, 1);
  layout->addWidget(m_splitter, 1);
  buildPopup();

  connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    XPAT_popupPopup();
    // A scroll area reports this position in viewport coordinates; mapping it through the tree
    // itself would be off by the header's height.
    m_popup->popup(m_tree->viewport()->mapToGlobal(pos));
  });
  // The signal names the list that is due, and one for another target must leave this list alone.
  connect(&m_filter, &FilterTimer::filterDue, this, [this](FilterTimer::Target target) {
    if (target == FilterTimer::XpatResults) {
      runFilter();
    }
  });
  // The combo got its items before its signal was connected, so the case button is brought in line
  // by hand once.
  XPAT_typecomboChange();
  new LanguageHook(this);
}

void XpatTab::buildToolbars() {
  QMainWindow *dock = TabControls::dock(this, QStringLiteral("XPATDock"));
  QToolBar *tb1 = TabControls::toolbar(dock, QStringLiteral("XPATTB1"));
  QToolBar *tb2 = TabControls::toolbar(dock, QStringLiteral("XPATTB2"));
  QToolBar *tb3 = TabControls::toolbar(dock, QStringLiteral("XPATTB3"));
  layout()->addWidget(dock);

  m_searchCombo = new QComboBox(tb1);
  m_searchCombo->setObjectName(QStringLiteral("XPAT_searchcombo"));
  m_searchCombo->setEditable(true);
  // The combo must not add entries by itself on Return, because rememberSearch() rewrites the list
  // and applies the history limit.
  m_searchCombo->setInsertPolicy(QComboBox::NoInsert);
  m_searchCombo->setToolTip(QStringLiteral("Enter substrings or wildmat pattern"));
  m_searchCombo->setFixedWidth(250);
  // The line edit exists only once the combo is editable, so this has to follow setEditable(true).
  m_searchCombo->lineEdit()->installEventFilter(this);
  tb1->addWidget(m_searchCombo);
  m_searchButton =
      TabControls::button(tb1, QStringLiteral("XPAT_searchbutton"), QStringLiteral("Search"));
  m_abortButton =
      TabControls::button(tb1, QStringLiteral("XPAT_abortbutton"), QStringLiteral("Abort"));
  m_abortButton->setEnabled(false);

  m_groupButton =
      TabControls::button(tb2, QStringLiteral("XPAT_groupbutton"), QStringLiteral("Group"),
                          QStringLiteral("Select one group to search"), true);
  m_caseButton = TabControls::button(tb2, QStringLiteral("XPAT_casesensbutton"),
                                     QStringLiteral("Case sensitive"), {}, true);
  caption(tb2, QStringLiteral("XPAT_fromlabel"), QStringLiteral("From msg"));
  m_fromEdit = numberEdit(tb2, QStringLiteral("XPAT_fromedit"), QStringLiteral("From msg"));
  m_fromEdit->installEventFilter(this);
  caption(tb2, QStringLiteral("XPAT_whatlabel"), QStringLiteral("Search by"));
  m_whatCombo = new QComboBox(tb2);
  m_whatCombo->setObjectName(QStringLiteral("XPAT_whatcombo"));
  // The search reads both choices by index, not by text: poster has to stay at 1 here, and wildmat
  // at 1 in the type combo below.
  m_whatCombo->addItems({QStringLiteral("subject"), QStringLiteral("poster")});
  tb2->addWidget(m_whatCombo);
  caption(tb2, QStringLiteral("XPAT_typelabel"), QStringLiteral("Search type"));
  m_typeCombo = new QComboBox(tb2);
  m_typeCombo->setObjectName(QStringLiteral("XPAT_typecombo"));
  m_typeCombo->addItems({QStringLiteral("substrings"), QStringLiteral("wildmat")});
  tb2->addWidget(m_typeCombo);
  caption(tb2, QStringLiteral("XPAT_lastlabel"), QStringLiteral("Last msg"));
  m_lastEdit = numberEdit(tb2, QStringLiteral("XPAT_lastedit"), QStringLiteral("Last msg"));
  m_lastEdit->installEventFilter(this);

  m_filterToggle = new QToolButton(tb3);
  m_filterToggle->setObjectName(QStringLiteral("XPAT_filtertoggle"));
  m_filterToggle->setToolTip(QStringLiteral("include/exclude"));
  m_filterToggle->setIcon(filterIcon(true));
  tb3->addWidget(m_filterToggle);
  m_filterEdit = new FilterLineEdit(tb3);
  m_filterEdit->setObjectName(QStringLiteral("XPAT_filteredit"));
  m_filterEdit->setPlaceholderText(QStringLiteral("Filter subjects"));
  m_filterEdit->setToolTip(QStringLiteral("Filter subjects"));
  m_filterEdit->setFixedWidth(200);
  tb3->addWidget(m_filterEdit);

  connect(m_searchButton, &QToolButton::clicked, this, &XpatTab::XPAT_searchbuttonClick);
  connect(m_abortButton, &QToolButton::clicked, this, &XpatTab::XPAT_abortbuttonClick);
  // Bound to toggled and not to clicked, so that the setChecked(true) of a refused search opens
  // the panel as well.
  connect(m_groupButton, &QToolButton::toggled, this, &XpatTab::XPAT_groupbuttonClick);
  connect(m_typeCombo, &QComboBox::currentIndexChanged, this, &XpatTab::XPAT_typecomboChange);
  connect(m_filterToggle, &QToolButton::clicked, this, &XpatTab::XPAT_filtertoggleClick);
  connect(m_filterEdit, &QLineEdit::textChanged, this,
          [this] { m_filter.changed(FilterTimer::XpatResults); });
  connect(m_filterEdit, &FilterLineEdit::doubleClicked, m_filterEdit, &QLineEdit::clear);
}

void XpatTab::buildPopup() {
  m_popup = new QMenu(this);
  m_popup->setObjectName(QStringLiteral("XPAT_popup"));
  struct Entry {
    const char *name;
    const char *text;
    const char *keys;
    int tag; // -1: not a queueing entry
  };
  // The tags are cast to XpatQueueing::Tag, so the numbers must match that enumeration; entries
  // with -1 get their own connections after the loop.
  const Entry entries[] = {
      {"XPAT_addtoqueuemenuitem", "Add to queue", "Ctrl+D", 0},
      {"XPAT_addtoqueuepausedmenuitem", "Add to queue (paused)", "Ctrl+P", 1},
      {"XPAT_addasfirstmenuitem", "Add as first", "Ctrl+Shift+D", 3},
      {"XPAT_addasfirstpausedmenuitem", "Add as first (paused)", "Ctrl+Shift+P", 4},
      {"XPAT_openmenuitem", "Open", "Return", 2},
      {"XPAT_viewheadermenuitem", "View header", "Ctrl+H", 5},
      {"XPAT_copytoclipboardmenuitem", "Copy subject to clipboard", "Ctrl+C", -1},
      {"XPAT_exporttoNZBmenuitem", "Export to NZB", "Ctrl+E", -1},
      {"xpat_clearmenuitem", "Clear", "", -1},
  };
  for (const Entry &e : entries) {
    auto *a = new QAction(QString::fromLatin1(e.text), m_popup);
    a->setObjectName(QString::fromLatin1(e.name));
    if (*e.keys) {
      a->setShortcut(QKeySequence(QString::fromLatin1(e.keys)));
      // Keys such as Return and Ctrl+C may act only while the focus is in a widget holding the
      // action or in its children. The default context would claim them in the whole window, the
      // search and filter fields included.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    m_popup->addAction(a);
    m_tree->addAction(a); // the keys work on the list without the popup
    if (e.tag >= 0) {
      const auto tag = XpatQueueing::Tag(e.tag);
      connect(a, &QAction::triggered, this, [this, tag] {
        // A key can trigger the action without the popup having opened, so the enabled state may
        // be out of date and the selection is checked again. The signal carries the tag only; its
        // receiver has to fetch the rows itself.
        if (!selectedRows().isEmpty()) {
          emit queueRequested(tag);
        }
      });
    }
  }
  connect(popupAction(QStringLiteral("XPAT_copytoclipboardmenuitem")), &QAction::triggered, this,
          &XpatTab::XPAT_copytoclipboardmenuitemClick);
  connect(popupAction(QStringLiteral("XPAT_exporttoNZBmenuitem")), &QAction::triggered, this,
          &XpatTab::exportRequested);
  connect(popupAction(QStringLiteral("xpat_clearmenuitem")), &QAction::triggered, this,
          &XpatTab::xpat_clearmenuitemClick);
  connect(m_popup, &QMenu::aboutToShow, this, &XpatTab::XPAT_popupPopup);
}

// Looks the action up by object name and gives null for an unknown one. Callers here use the
// result at once, so a name changed in the table of buildPopup() has to change in its connections
// and in XPAT_popupPopup() too.
QAction *XpatTab::popupAction(const QString &objectName) const {
  return m_popup->findChild<QAction *>(objectName);
}

// The selection model gives no useful order, so the indexes are sorted by view row before they are
// mapped. With view rows 5 and 2 picked, row 2 comes first even if its source row is the higher
// one.
QList<TXPATResultData *> XpatTab::selectedRows() const {
  QModelIndexList picked = m_tree->selectionModel()->selectedRows();
  std::sort(picked.begin(), picked.end(),
            [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
  QList<TXPATResultData *> rows;
  for (const QModelIndex &index : std::as_const(picked)) {
    rows.append(m_results.row(m_view->mapToSource(index).row()));
  }
  return rows;
}

void XpatTab::rememberSearch() {
  const QString text = m_searchCombo->currentText();
  QStringList items;
  for (int i = 0; i < m_searchCombo->count(); ++i) {
    items << m_searchCombo->itemText(i);
  }
  ManageSearchCombos(items, text, m_options.GlobalSearchHistoryLimit);
  // Clearing an editable combo also empties its text field, and adding items may select one of
  // them, hence the copy taken first and put back last.
  m_searchCombo->clear();
  m_searchCombo->addItems(items);
  m_searchCombo->setCurrentText(text);
}

void XpatTab::XPAT_searchbuttonClick() {
  const QString text = m_searchCombo->currentText();
  rememberSearch();
  XpatSearch::Request request;
  request.Group = m_favourites.firstChecked();
  // A missing group is refused here only when there is text to search for. With a blank text the
  // request goes on with an empty Group, and the result of search() decides. The history has been
  // updated by then in either case.
  if (request.Group.isEmpty() && !text.trimmed().isEmpty()) {
    // The favourites panel is hidden at first: shown, with where to tick.
    m_groupButton->setChecked(true);
    emit searchRefused(LangText(LangConst::xpat_no_group));
    return;
  }
  request.Text = text;
  request.Wildmat = m_typeCombo->currentIndex() == 1;
  request.CaseSensitive = m_caseButton->isChecked();
  request.ByPoster = m_whatCombo->currentIndex() == 1;
  request.LastCount = m_lastEdit->text();
  request.FromArticle = m_fromEdit->text();
  // Sent before search(), so listeners get the range even when search() then returns false and the
  // buttons stay as they are.
  emit rangeChosen(m_fromEdit->text(), m_lastEdit->text());
  if (m_search.search(request)) {
    showSearchState();
  }
}

void XpatTab::XPAT_abortbuttonClick() {
  m_search.abort();
  showSearchState();
}

// The two buttons follow separate answers, so both are disabled while a search runs that cannot be
// aborted. searchIdle() reads the Search button, so this has to be called after a change of state
// for startSearch() to work again.
void XpatTab::showSearchState() {
  m_searchButton->setEnabled(!m_search.running());
  m_abortButton->setEnabled(m_search.abortEnabled());
}

void XpatTab::setRange(const QString &from, const QString &last) {
  m_fromEdit->setText(from);
  m_lastEdit->setText(last);
}

// Wildmat excludes case sensitivity: the button is unchecked as well as disabled, because the
// request reads its checked state. Going back to substrings enables it but does not restore an
// earlier tick.
void XpatTab::XPAT_typecomboChange() {
  const bool wildmat = m_typeCombo->currentIndex() == 1;
  if (wildmat) {
    m_caseButton->setChecked(false);
  }
  m_caseButton->setEnabled(!wildmat);
}

void XpatTab::XPAT_groupbuttonClick(bool down) {
  m_leftPanel->setVisible(down);
}

void XpatTab::XPAT_filtertoggleClick() {
  m_include = !m_include;
  m_filterToggle->setIcon(filterIcon(m_include));
  m_filter.changed(FilterTimer::XpatResults);
}

// Words, mode and case option are read when the run is due, so changes made while the timer was
// waiting are included.
void XpatTab::runFilter() {
  m_view->setWords(FilterWords(m_filterEdit->text()), m_include,
                   m_options.CaseInsensitiveSubjectfilters);
}

// Export and Clear are left out of the list because neither depends on the selection here.
void XpatTab::XPAT_popupPopup() {
  const bool any = !selectedRows().isEmpty();
  for (const char *name :
       {"XPAT_addtoqueuemenuitem", "XPAT_addtoqueuepausedmenuitem", "XPAT_addasfirstmenuitem",
        "XPAT_addasfirstpausedmenuitem", "XPAT_openmenuitem", "XPAT_viewheadermenuitem",
        "XPAT_copytoclipboardmenuitem"}) {
    popupAction(QString::fromLatin1(name))->setEnabled(any);
  }
}

void XpatTab::xpat_clearmenuitemClick() {
  m_results.clear();
}

void XpatTab::XPAT_copytoclipboardmenuitemClick() {
  const QList<TXPATResultData *> rows = selectedRows();
  if (!rows.isEmpty()) {
    // Of several selected rows only the topmost in the list is copied; without a selection the
    // clipboard keeps its content.
    QApplication::clipboard()->setText(rows.first()->Subject);
  }
}

bool XpatTab::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_searchCombo->lineEdit()) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // This calls the slot directly, which a disabled button would not stop, so its state is
        // asked first.
        if (m_searchButton->isEnabled()) {
          XPAT_searchbuttonClick();
        }
        return true; // swallowed either way
      }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      m_searchCombo->clearEditText();
      return true;
    }
  } else if ((watched == m_fromEdit || watched == m_lastEdit) &&
             event->type() == QEvent::MouseButtonDblClick) {
    // Back to the value numberEdit() starts with.
    static_cast<QLineEdit *>(watched)->setText(QStringLiteral("0"));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void XpatTab::setSearchWords(const QString &words) {
  m_searchCombo->setEditText(words);
}

bool XpatTab::searchIdle() const {
  return m_searchButton->isEnabled();
}

void XpatTab::startSearch() {
  if (searchIdle()) {
    // click() takes the same way as the user's click and does nothing on a disabled button.
    m_searchButton->click();
  }
}

void XpatTab::clearSearchHistory() {
  const QString text = m_searchCombo->currentText();
  // This would also wipe what the user has typed, so only the list is lost and the text is put
  // back.
  m_searchCombo->clear();
  m_searchCombo->setEditText(text);
}

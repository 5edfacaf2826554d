/*
 * Builds the newsgroup list page and keeps its tree, filter box, fetch button and status label in
 * step. The tree shows a filtering proxy over the shared group model, so the view buttons and the
 * filter words change the proxy and leave the groups alone. Typing goes through the shared filter
 * timer, which calls back when the filter is due. A fetch leaves through fetchRequested, and its
 * outcome comes back as a signal of the group model.
 */
#include "newsgroups/ui/NewsgroupsTab.h"

#include "foundation/FilterTimer.h"
#include "foundation/FilterWords.h"
#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"
#include "foundation/ui/FilterLineEdit.h"
#include "foundation/ui/FreeWidthColumn.h"
#include "foundation/ui/LanguageHook.h"
#include "newsgroups/GroupListFilter.h"
#include "newsgroups/GroupListModel.h"
#include "newsgroups/ui/TabControls.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

NewsgroupsTab::NewsgroupsTab(GroupListModel &groups, FilterTimer &filter, bool caseInsensitive,
                             QWidget *parent)
    : QWidget(parent), m_groups(groups), m_filter(filter), m_caseInsensitive(caseInsensitive) {
  setObjectName(QStringLiteral("NewsgroupsTab"));
  setMinimumSize(200, 120); // an undocked tab keeps the size it was given
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QMainWindow *dock = TabControls::dock(this, QStringLiteral("NGDock"));
  auto *tb1 = TabControls::toolbar(dock, QStringLiteral("NGTB1"));
  auto *tb2 = TabControls::toolbar(dock, QStringLiteral("NGTB2"));
  layout->addWidget(dock);

  m_all = TabControls::button(tb1, QStringLiteral("NG_allbutton"), QStringLiteral("All"), {}, true);
  m_fav = TabControls::button(tb1, QStringLiteral("NG_favbutton"), QStringLiteral("Fav"), {}, true);
  // The exclusive group keeps exactly one of the two view buttons pressed, beginning with "All".
  auto *views = new QButtonGroup(this);
  views->setExclusive(true);
  views->addButton(m_all);
  views->addButton(m_fav);
  m_all->setChecked(true);
  m_fetch = TabControls::button(tb1, QStringLiteral("NG_getgroupsbutton"), QStringLiteral("Fetch"),
                                QStringLiteral("Fetch group list from server"));
  m_status = new QLabel(QStringLiteral("0/0"), tb1);
  m_status->setObjectName(QStringLiteral("NG_statuslabel"));
  m_status->setMinimumWidth(80);
  m_status->setContentsMargins(6, 0, 6, 0);
  tb1->addWidget(m_status);
  m_filterEdit = new FilterLineEdit(tb2);
  m_filterEdit->setObjectName(QStringLiteral("NG_filteredit"));
  m_filterEdit->setPlaceholderText(QStringLiteral("Filter newsgroups"));
  m_filterEdit->setToolTip(QStringLiteral("Filter newsgroups"));
  m_filterEdit->setFixedWidth(200);
  tb2->addWidget(m_filterEdit);

  // The proxy has to exist before the tree takes it as its model, and the sorting and column
  // widths below need that model's columns.
  m_view = new GroupListFilter(groups, this);
  m_tree = new QTreeView(this);
  m_tree->setObjectName(QStringLiteral("groupstree"));
  m_tree->setRootIsDecorated(false);
  m_tree->setUniformRowHeights(true);
  m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_tree->setModel(m_view);
  m_tree->setSortingEnabled(true);
  m_tree->sortByColumn(GroupListModel::GroupColumn, Qt::AscendingOrder);
  TabControls::cycleSortOnHeaderClicks(m_tree);
  m_tree->header()->resizeSection(0, 150);
  m_tree->header()->resizeSection(1, 150);
  m_tree->header()->resizeSection(2, 100);
  m_tree->header()->setSectionsMovable(true);
  new FreeWidthColumn(m_tree, GroupListModel::GroupColumn);
  layout->addWidget(m_tree, 1);

  connect(m_all, &QToolButton::clicked, this, [this] { NG_allbuttonClick(false); });
  connect(m_fav, &QToolButton::clicked, this, [this] { NG_allbuttonClick(true); });
  connect(m_fetch, &QToolButton::clicked, this, &NewsgroupsTab::NG_getgroupsbuttonClick);
  // The timer is shared with other filter boxes, so the change is sent with this list's target and
  // the filterDue handler ignores the other targets. A double click clears the box, which also
  // arrives here as a text change.
  connect(m_filterEdit, &QLineEdit::textChanged, this,
          [this] { m_filter.changed(FilterTimer::Newsgroups); });
  connect(m_filterEdit, &FilterLineEdit::doubleClicked, m_filterEdit, &QLineEdit::clear);
  connect(&m_filter, &FilterTimer::filterDue, this, [this](FilterTimer::Target target) {
    if (target == FilterTimer::Newsgroups) {
      runFilter();
    }
  });
  connect(&groups, &GroupListModel::serverListArrived, this, &NewsgroupsTab::listArrived);
  // A refusal shows the server's answer in the status label and enables the button again, so the
  // user can try once more.
  connect(&groups, &GroupListModel::serverListRefused, this, [this](const QString &answer) {
    showStatus(FormatText(LangText(LangConst::ng_list_refused), {answer}));
    m_fetch->setEnabled(true);
  });
  // Checking or unchecking in the favourite view changes what it shows.
  connect(&groups, &GroupListModel::dataChanged, this, [this] {
    if (m_view->favouritesOnly()) {
      showStatus(m_view->statusText());
    }
  });
  // A reset replaces the rows as a whole, so the counts are taken anew from the proxy.
  connect(&groups, &GroupListModel::modelReset, this, [this] { showStatus(m_view->statusText()); });
  new LanguageHook(this, [this] { applyLanguage(); });
}

// Clearing a box that held text emits textChanged, so runFilter() follows when the filter timer is
// due. The switch between the views does not wait for it.
void NewsgroupsTab::NG_allbuttonClick(bool favourites) {
  m_filterEdit->clear();
  m_view->setFavouritesOnly(favourites);
  showStatus(m_view->statusText());
}

// The button goes off before the signal is sent, so a second click cannot ask for another list
// meanwhile. listArrived() or the refusal handler turns it on again.
void NewsgroupsTab::NG_getgroupsbuttonClick() {
  m_fetch->setEnabled(false);
  emit fetchRequested();
}

// Case handling is the value given at construction; the filter text is read afresh on each run.
void NewsgroupsTab::runFilter() {
  m_view->setWords(FilterWords(m_filterEdit->text()), m_caseInsensitive);
  showStatus(m_view->statusText());
}

void NewsgroupsTab::showStatus(const QString &text) {
  m_status->setText(text);
}

// The words in the box are applied to the new list at once, without the timer. The status then
// shows the two numbers of the signal, so 118 rows from 120 lines read "118/120", until the next
// filter run or view change replaces them.
void NewsgroupsTab::listArrived(int rows, int lines) {
  m_view->setWords(FilterWords(m_filterEdit->text()), m_caseInsensitive);
  showStatus(QString::number(rows) + QLatin1Char('/') + QString::number(lines));
  m_fetch->setEnabled(true);
}

// The columns are widened after the new texts are set, as words of another language may need more
// room.
void NewsgroupsTab::applyLanguage() {
  m_groups.setYesNoTexts(LangText(LangConst::str_yes), LangText(LangConst::str_no));
  widenCutHeaders();
}

// Columns only grow: a width of 100 with a hint of 130 becomes 130, while 150 stays. The group
// column is left out because FreeWidthColumn looks after it. The index is the logical one, so the
// right column is skipped even after the user has moved columns.
void NewsgroupsTab::widenCutHeaders() {
  QHeaderView *header = m_tree->header();
  for (int i = 0; i < header->count(); ++i) {
    if (i != GroupListModel::GroupColumn && header->sectionSize(i) < header->sectionSizeHint(i)) {
      header->resizeSection(i, header->sectionSizeHint(i));
    }
  }
}

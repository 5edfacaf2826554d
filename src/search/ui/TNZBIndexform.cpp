/*
 * Runs a search tab that allows one request at a time: a click builds a path, startRequest sends
 * it and notes its kind in m_kind, and requestDone passes the reply to the matching show or store
 * method. A search fixes its query in m_queryText, and paging reuses that text until the list is
 * cleared. Rows live in m_records while the model holds positions in it, so the model is cleared
 * before the records and extended after them. The group box and m_groupIds run in parallel, with
 * entry 0 standing for all groups. Layout and search options are kept in an ini file, the group
 * list in a file of its own.
 */
#include "search/ui/TNZBIndexform.h"

#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/SubjectUtils.h"
#include "foundation/WindowSettings.h"
#include "foundation/ui/LanguageHook.h"
#include "search/NzbIndexPage.h"
#include "search/SearchNfoRoad.h"
#include "search/ui/ResultColumns.h"
#include "search/ui/SearchBoxKeys.h"
#include "search/ui/SearchQueueing.h"
#include "search/ui/SearchResultModel.h"
#include "search/ui/SearchResultProxy.h"
#include "search/ui/SearchTabControls.h"
#include "shell/NfoText.h"
#include "shell/ui/NfoWindowList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// These sections hold the column layout and the toolbar layout; loading and saving must use the
// same ones, or stored settings are no longer found.
const QString NzbIndexColumnSection = QStringLiteral("NZBidx tree");
const QString NzbIndexToolbarSection = QStringLiteral("NZBidxTB");

} // namespace

namespace {

WebSearchTab::Names nzbIndexNames() {
  WebSearchTab::Names n;
  n.Window = QStringLiteral("NZBIndexform");
  n.SettingsFile = TNZBIndexform::settingsFileName();
  n.LogPrefix = QStringLiteral("[NZBIndex] ");
  n.SearchBox = QStringLiteral("NZBidx_search_combo");
  n.SearchButton = QStringLiteral("NZBidx_search_button");
  n.AbortButton = QStringLiteral("NZBidx_abort_button");
  n.PrevButton = QStringLiteral("NZBidx_prev_button");
  n.NextButton = QStringLiteral("NZBidx_next_button");
  n.StatusLabel = QStringLiteral("NZBidx_statuslabel");
  n.FilterToggle = QStringLiteral("NZBidx_filtertoggle");
  n.FilterEdit = QStringLiteral("NZBidx_filteredit");
  n.Tree = QStringLiteral("NZBidxtree");
  n.Popup = QStringLiteral("NZBidx_popup");
  n.AddEntries = {QStringLiteral("NZBidx_addtoqueuemenuitem"),
                  QStringLiteral("NZBidx_addtoqueuepausedmenuitem"),
                  QStringLiteral("NZBidx_addtoqueuefirstmenuitem"),
                  QStringLiteral("NZBidx_addtoqueuefirstpausedmenuitem"),
                  QStringLiteral("NZBidx_playnzb_menuItem")};
  return n;
}

} // namespace

// The order matters: buildControls creates the group box that loadGroupFile fills at the end. The
// cookie is set on m_http first, before a control exists that could start a request.
TNZBIndexform::TNZBIndexform(const SearchTabHost &host, QWidget *parent)
    : WebSearchTab(host, nzbIndexNames(), parent) {
  m_http->FixedCookie = NzbIndexQuery::cookie();
  buildControls();
  buildPopup();
  finishConstruction();
  loadGroupFile();
}

// Builds four toolbars and the tree. Bar 0 holds the search and paging, bar 1 the size, age, sort
// and other options, bar 2 the groups and bar 3 the filter.
void TNZBIndexform::buildControls() {
  using namespace SearchTabControls;
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QList<QToolBar *> bars = addToolbarDock(layout, NzbIndexToolbarSection, {0, 1, 1, 0});
  // Copies as many pointers as the dock returned, so m_tb must have room for one per entry in the
  // list of bars above.
  std::copy(bars.begin(), bars.end(), m_tb);

  m_sslButton = button(m_tb[0], QStringLiteral("NZBidx_ssl_button"), QStringLiteral("http"),
                       QStringLiteral("Enable/disable secure protocol (https)"), true);
  // The caption only mirrors the checked state. It also follows when LoadSettingsFromFile changes
  // the state, and address reads the state, not the caption.
  connect(m_sslButton, &QToolButton::toggled, this, [this](bool on) {
    m_sslButton->setText(on ? QStringLiteral("https") : QStringLiteral("http"));
  });
  label(m_tb[0], QStringLiteral("NZBidx_searchlabel"), QStringLiteral("Search for"));
  addSearchBox(m_tb[0], {});
  addSearchButton(m_tb[0]);
  addAbortButton(m_tb[0]);
  m_pageEdit = new QLineEdit(m_tb[0]);
  m_pageEdit->setObjectName(QStringLiteral("NZBidx_pageedit"));
  m_pageEdit->setToolTip(QStringLiteral("Direct page access.\nEnter page and press ENTER."));
  m_pageEdit->setMaximumWidth(40);
  m_keys->watch(m_pageEdit, [this] { NZBidx_pageeditEnter(); });
  addPageButtons(m_tb[0], m_pageEdit);
  addStatusLabel(m_tb[0]);

  label(m_tb[1], QStringLiteral("NZBidx_minsizelabel"), QStringLiteral("Size min"));
  m_minSize = new QSpinBox(m_tb[1]);
  m_minSize->setObjectName(QStringLiteral("NZBidx_minsize_edit"));
  m_tb[1]->addWidget(m_minSize);
  label(m_tb[1], QStringLiteral("NZBidx_maxsizelabel"), QStringLiteral("max"));
  m_maxSize = new QSpinBox(m_tb[1]);
  m_maxSize->setObjectName(QStringLiteral("NZBidx_maxsize_edit"));
  m_tb[1]->addWidget(m_maxSize);
  for (QSpinBox *s : {m_minSize, m_maxSize}) {
    // The range has to come before the value: a fresh spin box ends at 99 and would cut the 10000
    // set below down to that.
    s->setRange(0, 99999999);
  }
  m_maxSize->setValue(10000);
  label(m_tb[1], QStringLiteral("NZBidx_agelabel"), QStringLiteral("Age"));
  // Position 0 must stay "All", because the search treats it as no age limit. The settings file
  // stores the position, not the text, so inserting or reordering entries changes what saved
  // settings select.
  m_ageCombo = combo(m_tb[1], QStringLiteral("NZBidx_maxage_combo"),
                     {"All", "30 days", "60 days", "100 days", "150 days", "200 days", "250 days",
                      "300 days", "350 days", "400 days", "450 days", "500 days"},
                     false, 70);
  label(m_tb[1], QStringLiteral("NZBidx_numreslabel"), QStringLiteral("Nr. of results"));
  m_numResCombo =
      combo(m_tb[1], QStringLiteral("NZBidx_numres_combo"), {"25", "50", "100", "250"}, false, 50);
  // Position 3 is "250" here and "Size (smallest)" in the sort box. LoadSettingsFromFile falls
  // back to the same positions, so change both places together.
  m_numResCombo->setCurrentIndex(3);
  label(m_tb[1], QStringLiteral("NZBidx_sortlabel"), QStringLiteral("Sort by"));
  m_sortCombo =
      combo(m_tb[1], QStringLiteral("NZBidx_sort_combo"),
            {"Age (newest)", "Age (oldest)", "Size (largest)", "Size (smallest)"}, false, 100);
  m_sortCombo->setCurrentIndex(3);
  m_completeButton = button(m_tb[1], QStringLiteral("nzbidx_complete_button"),
                            QStringLiteral("Complete"), QStringLiteral("Show only complete"), true);
  m_spamButton = button(m_tb[1], QStringLiteral("nzbidx_spam_button"), QStringLiteral("Hide spam"),
                        QStringLiteral("Hide possible spam"), true);

  label(m_tb[2], QStringLiteral("NZBidx_grouplabel"), QStringLiteral("Group"));
  m_groupsCombo = combo(m_tb[2], QStringLiteral("NZBidx_groups_combo"),
                        {LangText(LangConst::str_allgroup)}, false, 180);
  m_fetchButton = button(m_tb[2], QStringLiteral("NZBidx_fetch_button"), QStringLiteral("Fetch"),
                         QStringLiteral("Fetch group list"));

  addFilter(m_tb[3]);
  // The column order here must match NzbIndexColumns and the column numbers tested in recordData:
  // 0 is the subject and 7 the NFO.
  addTree(layout,
          {QStringLiteral("Subject"), QStringLiteral("Size"), QStringLiteral("Files"),
           QStringLiteral("Age"), QStringLiteral("Group"), QStringLiteral("%"),
           QStringLiteral("Poster"), QStringLiteral("Nfo")},
          {600, 75, 40, 40, 100, 40, 100, 30}, {7}, QAbstractItemView::ExtendedSelection, -1);
  m_tree->setRootIsDecorated(false);

  connect(m_searchButton, &QToolButton::clicked, this, &TNZBIndexform::NZBidx_search_buttonClick);
  connect(m_prevButton, &QToolButton::clicked, this, [this] { NZBidx_pagebuttonClick(false); });
  connect(m_nextButton, &QToolButton::clicked, this, [this] { NZBidx_pagebuttonClick(true); });
  connect(m_fetchButton, &QToolButton::clicked, this, &TNZBIndexform::NZBidx_fetch_buttonClick);
  addOnDoubleClick();
}

// NZBidx_popupPopup finds the copy and NFO entries again by object name, so a name changed here
// must be changed there too.
void TNZBIndexform::buildPopup() {
  buildAddEntries();
  auto *copy = new QAction(QStringLiteral("Copy subject to clipboard"), m_popup);
  copy->setObjectName(QStringLiteral("NZBidx_copytoclipboardmenuitem"));
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(copy, &QAction::triggered, this, [this] {
    const QList<int> selected = selectedRecords();
    // The shortcut can fire with nothing selected, hence the check. With several rows selected,
    // only the topmost one's subject is copied.
    if (!selected.isEmpty()) {
      QApplication::clipboard()->setText(m_records.at(selected.first()).Subject);
    }
  });
  auto *nfo = new QAction(QStringLiteral("View NFO"), m_popup);
  nfo->setObjectName(QStringLiteral("NZBidx_viewnfomenuitem"));
  nfo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  connect(nfo, &QAction::triggered, this, &TNZBIndexform::NZBidx_viewnfomenuitemClick);
  auto *clear = new QAction(QStringLiteral("Clear"), m_popup);
  clear->setObjectName(QStringLiteral("NZBIdx_clearmenuitem"));
  clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  connect(clear, &QAction::triggered, this, &TNZBIndexform::NZBIdx_clearmenuitemClick);
  for (QAction *a : {copy, nfo, clear}) {
    addKeyedEntry(a, true);
  }
}

void TNZBIndexform::ApplyLanguage() {
  WebSearchTab::ApplyLanguage();
  if (m_groupsCombo->count() > 0) {
    // Only entry 0 is our own text; the others are group names from the service and stay as they
    // are.
    m_groupsCombo->setItemText(0, LangText(LangConst::str_allgroup));
  }
  ShowPageStatus();
}

namespace {

namespace Col = ResultColumns;

// The table is indexed by column number. Age works on AgeHours.
const ResultColumn<TNZBIndexResult> NzbIndexColumns[] = {
    Col::subject<TNZBIndexResult>(),
    Col::size<TNZBIndexResult>(),
    Col::files<TNZBIndexResult>(),
    Col::age<TNZBIndexResult>([](const TNZBIndexResult &r) -> QVariant { return r.AgeHours; }),
    Col::group<TNZBIndexResult>(),
    Col::percent<TNZBIndexResult>(),
    Col::poster<TNZBIndexResult>(),
    Col::iconOnly<TNZBIndexResult>(), // NFO
};

} // namespace

// Icons are decided here, and the other roles go through the column table. A row shows the NFO
// icon exactly when its NfoLink is not empty, the same test that enables viewing it.
QVariant TNZBIndexform::recordData(int record, int column, int role) const {
  const TNZBIndexResult &r = m_records.at(record);
  if (role == Qt::DecorationRole) {
    if (column == 0 && r.PasswordProtected) {
      return SearchTabControls::passwordIcon();
    }
    if (column == 7 && !r.NfoLink.isEmpty()) {
      return SearchTabControls::nfoIcon();
    }
    return {};
  }
  return columnData<TNZBIndexResult>(r, NzbIndexColumns, column, role, r.Files >= 2);
}

// Joins scheme, host and path without adding a separator, so the path must begin with a slash. The
// secure button is read for each request, so a toggle takes effect from the next one.
QUrl TNZBIndexform::address(const QString &path) const {
  return QUrl((m_sslButton->isChecked() ? QStringLiteral("https://") : QStringLiteral("http://")) +
              m_serviceHost + path);
}

// Requests ------------------------------------------------------------------

void TNZBIndexform::startRequest(RequestKind kind, const QUrl &url, const QByteArray *postBody) {
  // The kind is noted before anything is sent, because requestDone chooses the reader of the reply
  // by it. A null postBody makes the request a GET.
  m_kind = kind;
  beginRequest();
  m_prevButton->setEnabled(false);
  m_nextButton->setEnabled(false);
  // Fetching an NZB leaves the page box usable; the handler for that box still refuses to act
  // while m_busy is set.
  if (kind != Nzb) {
    m_pageEdit->setEnabled(false);
  }
  if (kind == Search || kind == Page || kind == DirectPage || kind == Groups) {
    m_fetchButton->setEnabled(false);
  }
  if (postBody) {
    m_http->post(url, *postBody);
  } else {
    m_http->get(url);
  }
}

// Rebuilds the status text and the paging buttons from the stored page state. Zero for both
// numbers means no result is loaded; the buttons are then left as they are, which after
// startRequest means disabled.
void TNZBIndexform::ShowPageStatus() {
  if (m_pageNumber == 0 && m_pageCount == 0) {
    m_statusLabel->setText(LangText(LangConst::str_noresults));
    return;
  }
  m_nextButton->setEnabled(m_nextAvailable);
  m_prevButton->setEnabled(m_prevAvailable);
  QString text = LangText(LangConst::str_page_nr_of_nr);
  // Each pass fills the first placeholder still left, so with page 2 of 7 the first %s becomes 2
  // and the second 7. A translation with fewer placeholders simply takes fewer numbers.
  for (const int n : {m_pageNumber, m_pageCount}) {
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0) {
      text.replace(at, 2, QString::number(n));
    }
  }
  m_statusLabel->setText(text);
}

void TNZBIndexform::requestDone(const SearchHttp::Result &result) {
  // Copied before endRequest so that the switch below does not depend on what ending the request
  // does to m_kind. On success m_kind itself is left alone here, since showResults still reads it.
  const RequestKind kind = m_kind;
  endRequest();
  m_fetchButton->setEnabled(true);
  if (!result.Ok) {
    m_kind = None;
    m_pageEdit->setEnabled(false);
    // Restores the paging state before the failure is reported, so that it cannot overwrite a
    // message the report puts in the status label.
    ShowPageStatus();
    reportFailure(result);
    emit requestFinished();
    return;
  }
  m_pageEdit->setEnabled(true);
  switch (kind) {
  case Search:
  case Page:
  case DirectPage:
    showResults(result.Body);
    break;
  case Groups:
    showGroups(result.Body);
    break;
  case Nzb:
    storeNzb(result.Body);
    break;
  case Nfo:
    storeNfo(result.Body);
    break;
  case None:
    break;
  }
  m_timedStatus->forget();
  // Sent after the reply has been handled, so a listener finds the new records already in place.
  // The failure branch sends it as well.
  emit requestFinished();
}

// The page number survives an abort. After aborting a step from page 3 to 4, the status shows 3
// again, because showResults is what moves the number.
void TNZBIndexform::abortRequest() {
  WebSearchTab::abortRequest();
  m_kind = None;
  m_fetchButton->setEnabled(true);
  ShowPageStatus();
}

// Search and pages -----------------------------------------------------------

void TNZBIndexform::NZBidx_search_buttonClick() {
  if (m_busy) {
    return;
  }
  rememberSearch();
  // Clearing also empties m_queryText and the page numbers, so it must run before the new query is
  // stored.
  NZBIdx_clearmenuitemClick();
  NzbIndexQueryInput in;
  in.Text = m_searchCombo->currentText();
  in.AgeAll = m_ageCombo->currentIndex() == 0;
  in.AgeText = m_ageCombo->currentText();
  in.ResultsPerPage = m_numResCombo->currentText();
  in.SortIndex = m_sortCombo->currentIndex();
  in.MinSize = QString::number(m_minSize->value());
  in.MaxSize = QString::number(m_maxSize->value());
  in.Complete = m_completeButton->isChecked();
  in.HideSpam = m_spamButton->isChecked();
  // The first entry means all groups and leaves GroupId unset. For the others, the position in the
  // box is also the position in m_groupIds.
  if (m_groupsCombo->currentIndex() > 0) {
    in.GroupId = m_groupIds.value(m_groupsCombo->currentIndex());
  }
  // Kept as a snapshot: changing the option boxes afterwards does not affect Prev, Next or a
  // direct page until the next search.
  m_queryText = NzbIndexQuery::queryText(in);
  m_pageNumber = 0;
  m_pageCount = 0;
  startRequest(Search, address(NzbIndexQuery::searchPath(m_queryText)));
}

void TNZBIndexform::NZBidx_pagebuttonClick(bool forward) {
  if (m_busy || m_queryText.isEmpty()) {
    return;
  }
  // Empties the list by hand instead of using the Clear entry, which would also drop the query and
  // page number that the path below needs.
  m_model->clear();
  m_records.clear();
  // The direction is only remembered here. The page number changes once results arrive, so a
  // failed request leaves it on the old page.
  m_pageBackward = !forward;
  startRequest(Page, address(forward ? NzbIndexQuery::nextPagePath(m_queryText, m_pageNumber)
                                     : NzbIndexQuery::previousPagePath(m_queryText, m_pageNumber)));
}

void TNZBIndexform::NZBidx_pageeditEnter() {
  if (m_busy) {
    return;
  }
  bool ok = false;
  const int n = m_pageEdit->text().trimmed().toInt(&ok);
  // Text that is not a number stays in the box for correction. A number is taken out of the box
  // even when it is then refused, as 0 or -2 would be.
  if (!ok) {
    return;
  }
  m_pageEdit->clear();
  if (n <= 0 || m_queryText.isEmpty()) {
    return;
  }
  m_model->clear();
  m_records.clear();
  // Set at once, unlike with Prev and Next: showResults adjusts the number for Search and Page but
  // keeps it for DirectPage.
  m_pageNumber = n;
  startRequest(DirectPage, address(NzbIndexQuery::directPagePath(m_queryText, n)));
}

// Turns a result page into rows and works out where the list now stands. The kind of request
// decides the page number, and the count comes from the page itself.
void TNZBIndexform::showResults(const QByteArray &page) {
  const NzbIndexPage::Parsed parsed =
      NzbIndexPage::parse(page, m_filterWords, !m_filterToggle->isChecked(),
                          !m_host.Settings || m_host.Settings->CaseInsensitiveSubjectfilters);
  if (!parsed.HasResults) {
    m_statusLabel->setText(LangText(LangConst::str_noresults));
    // An empty reply just shows "no results"; only a reply with content that could not be read as
    // results is logged.
    if (!page.isEmpty()) {
      logUnreadable(int(page.size()));
    }
    return;
  }
  m_pageCount = parsed.PageCount;
  if (m_kind == Search) {
    m_pageNumber = 1;
  } else if (m_kind == Page) {
    // Going back from page 3 gives 2, and going back from 1 stays at 1.
    m_pageNumber = qMax(1, m_pageNumber + (m_pageBackward ? -1 : 1));
  }
  // On page 3 of 3, Next is off and Prev on; with a single page both are off. ShowPageStatus
  // applies these flags, so they must be set before it is called.
  m_nextAvailable = m_pageNumber < m_pageCount;
  m_prevAvailable = m_pageNumber > 1;
  ShowPageStatus();
  QList<int> added;
  for (const TNZBIndexResult &row : parsed.Rows) {
    // The size before the append is the new row's position. With 0 records and three rows, added
    // becomes 0, 1, 2. The model gets these positions after the records exist, so none of them
    // points past the end.
    added << int(m_records.size());
    m_records << row;
  }
  m_model->appendRows(added);
  // Rows read despite the error stay listed. The message comes after ShowPageStatus so that it
  // replaces the page text; the log line is written in English whatever the user's language.
  if (parsed.ParseError) {
    m_statusLabel->setText(LangText(LangConst::str_errorparsingresults));
    transmitmsg(false,
                m_names.LogPrefix + LangEnglish(LangConst::str_errorparsingresults) +
                    QLatin1Char(' ') + searchUrlForLog(m_http->lastUrl()),
                2);
  }
}

// Group list -------------------------------------------------------------------

void TNZBIndexform::NZBidx_fetch_buttonClick() {
  if (m_busy) {
    return;
  }
  startRequest(Groups, address(NzbIndexQuery::groupListPath()));
}

// Replaces the group box, m_groupIds and the stored file with the fetched list. Each addition goes
// to the box and the ids together, which keeps their positions equal.
void TNZBIndexform::showGroups(const QByteArray &page) {
  m_groupsCombo->clear();
  m_groupsCombo->addItem(LangText(LangConst::str_allgroup));
  m_groupIds = {QStringLiteral("0")};
  // With no groups found, the box keeps only its first entry and the file from an earlier fetch is
  // left untouched, so loadGroupFile can still read it at the next start.
  const auto groups = NzbIndexPage::groups(page);
  if (groups.isEmpty()) {
    logUnreadable(int(page.size()));
    ShowPageStatus();
    return;
  }
  QStringList lines{LangText(LangConst::str_allgroup) + QStringLiteral("|0")};
  for (const auto &g : groups) {
    m_groupsCombo->addItem(g.first);
    m_groupIds << g.second;
    lines << g.first + QLatin1Char('|') + g.second;
  }
  QDir().mkpath(m_host.MiscFolder);
  // The save file replaces the old list only on commit, so a write that fails midway keeps the
  // previous one.
  QSaveFile file(QDir(m_host.MiscFolder).filePath(QStringLiteral("nzbindexglist1.zdk")));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0 || !file.commit()) {
    m_statusLabel->setText(file.errorString());
    transmitmsg(false, m_names.LogPrefix + file.errorString(), 2);
  }
  m_groupsCombo->setCurrentIndex(0);
  m_statusLabel->setText(LangText(LangConst::search_groups_found).arg(groups.size()));
}

// Fills the group box from the last fetched list. A missing, oversized or unreadable file leaves
// the box with the single entry from buildControls.
void TNZBIndexform::loadGroupFile() {
  QFile file(QDir(m_host.MiscFolder).filePath(QStringLiteral("nzbindexglist1.zdk")));
  if (file.size() > 8 * 1024 * 1024 || !file.open(QIODevice::ReadOnly)) {
    return;
  }
  QStringList nzbIndexNames;
  QStringList ids;
  for (const QByteArray &raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    // Splits at the last bar, so a name may contain one: "a|b|12" gives the name "a|b" and the id
    // "12". Lines without a bar, or with nothing before it, are skipped.
    const qsizetype bar = line.lastIndexOf(QLatin1Char('|'));
    if (bar > 0) {
      nzbIndexNames << line.left(bar);
      ids << line.mid(bar + 1);
    }
  }
  // Needs at least one group besides the leading all-groups line. That line was written in the
  // language of its time, so its text is replaced by the current one.
  if (nzbIndexNames.size() > 1) {
    nzbIndexNames[0] = LangText(LangConst::str_allgroup);
    m_groupsCombo->clear();
    m_groupsCombo->addItems(nzbIndexNames);
    m_groupIds = ids;
    m_groupsCombo->setCurrentIndex(0);
  }
}

// Popup, NZB and NFO ---------------------------------------------------------------

QList<int> TNZBIndexform::selectedRecords() const {
  // In the order the list shows them (sorted and filtered as it is).
  QModelIndexList rows = m_tree->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
  QList<int> out;
  for (const QModelIndex &i : rows) {
    // A view row is not a record number once the list is sorted or filtered, so the number is read
    // from the row's data. If the top two rows show records 5 and 2, the result is 5, 2.
    out << i.data(SearchResultModel::RecordRole).toInt();
  }
  return out;
}

void TNZBIndexform::NZBidx_popupPopup() {
  const QList<int> selected = selectedRecords();
  const bool any = !selected.isEmpty();
  offerEntries(any);
  popupAction(QStringLiteral("NZBidx_copytoclipboardmenuitem"))->setEnabled(any);
  // Viewing takes exactly one row with an NFO link and no running request. The size test comes
  // before first(), which must not be called on an empty list.
  popupAction(QStringLiteral("NZBidx_viewnfomenuitem"))
      ->setEnabled(!m_busy && selected.size() == 1 &&
                   !m_records.at(selected.first()).NfoLink.isEmpty());
}

// Returns the tab to its state before a search. With m_queryText empty, the paging buttons and the
// page box do nothing until the next search.
void TNZBIndexform::NZBIdx_clearmenuitemClick() {
  m_model->clear();
  m_records.clear();
  m_pageNumber = 0;
  m_pageCount = 0;
  m_nextAvailable = false;
  m_prevAvailable = false;
  m_queryText.clear();
  m_statusLabel->setText(LangText(LangConst::str_noresults));
}

void TNZBIndexform::NZBidx_addtoqueuemenuitemClick(int tag) {
  const QList<int> selected = selectedRecords();
  if (m_busy || selected.isEmpty() || !SearchQueueing::mayAdd(m_host, tag)) {
    return;
  }
  // The topmost selected row gives the subject and the password flag for the whole selection,
  // because all chosen ids are fetched with one request.
  const TNZBIndexResult &first = m_records.at(selected.first());
  const std::optional<SearchNzbNaming> naming =
      SearchQueueing::name(m_host, first.Subject, first.PasswordProtected, tag, this);
  // No name means nothing is queued and no request starts.
  if (!naming) {
    return;
  }
  // Held until the reply arrives, when storeNzb uses it to queue the download.
  m_pending = *naming;
  QStringList ids;
  for (int r : selected) {
    ids << m_records.at(r).Id;
  }
  const QByteArray body = NzbIndexQuery::nzbBody(ids).toUtf8();
  startRequest(Nzb, address(NzbIndexQuery::nzbPath()), &body);
}

void TNZBIndexform::storeNzb(const QByteArray &page) {
  // The page status comes first, because queueFetched is given the same label and its message
  // should be the one that remains.
  ShowPageStatus();
  SearchQueueing::queueFetched(m_host, page, m_pending, m_http->lastUrl(), m_names.LogPrefix,
                               m_statusLabel);
}

void TNZBIndexform::NZBidx_viewnfomenuitemClick() {
  const QList<int> selected = selectedRecords();
  if (m_busy || selected.size() != 1) {
    return;
  }
  const TNZBIndexResult &row = m_records.at(selected.first());
  if (row.NfoLink.isEmpty()) {
    return;
  }
  // Remembered for storeNfo, since the selection may have changed by the time the reply arrives.
  m_fileBaseName = NfoFileNameFromSubject(row.Subject);
  // The link as the page gave it; a relative one is on the service.
  startRequest(Nfo, address(QStringLiteral("/")).resolved(QUrl(row.NfoLink)));
}

// Cuts the title and the NFO text out of the page by the markers, stores the text in the NFO
// folder and opens it in a window.
void TNZBIndexform::storeNfo(const QByteArray &page) {
  SearchNfoMarkers markers;
  markers.TitleStart = QStringLiteral("<h1>");
  markers.TitleEnd = QStringLiteral("</h1>");
  markers.TextStart = QStringLiteral("<pre id=\"nfo0\">");
  markers.TextEnd = QStringLiteral("</pre");
  markers.DecodeEntities = false;
  QByteArray cleaned = page;
  // These optional line breaks are page markup; left in, they would end up inside the stored text.
  cleaned.replace("<wbr/>", "");
  const SearchNfoOutcome out = storeSearchNfo(cleaned, m_fileBaseName, markers, m_host.NfoFolder);
  if (!out.Error.isEmpty()) {
    m_statusLabel->setText(out.Error);
    transmitmsg(false, m_names.LogPrefix + out.Error, 2);
  } else if (m_host.NfoWindows) {
    // The window is given the text from out.Bytes, so the file can be removed afterwards. It is
    // kept when there are no settings to consult or when no window list exists.
    m_host.NfoWindows->open(out.Caption, NfoText::displayText(out.Bytes), false);
    if (m_host.Settings && !m_host.Settings->SaveViewedNFOFile) {
      QFile::remove(out.Path);
    }
  }
  ShowPageStatus();
}

// Filter, keys, settings ------------------------------------------------------------

void TNZBIndexform::LoadSettingsFromFile(const QString &FileName, bool Full) {
  // The host, columns, box widths and toolbar layout are read on every call; Full adds the search
  // options and the history. In SaveSettingsToFile, Full covers the layout instead.
  IniFile ini;
  ini.load(FileName);
  m_serviceHost = ini.readString(SearchTabControls::MiscSection,
                                 QStringLiteral("NZBidxServiceHost"), defaultServiceHost());
  SearchTabControls::loadColumns(ini, NzbIndexColumnSection, m_tree->header(),
                                 {95, 95, 95, 95, 95, 95, 95, 50}, {0, 1, 2, 3, 4, 5, 6, 7});
  if (Full) {
    const auto index = [&ini](const char *key, int def, QComboBox *box) {
      // A stored position outside the box is pulled to its nearest end: in the sort box with four
      // entries, 9 becomes 3 and -1 becomes 0.
      box->setCurrentIndex(
          qBound(0, ini.readInteger(SearchTabControls::MiscSection, QString::fromLatin1(key), def),
                 box->count() - 1));
    };
    index("NZBidxSortby", 3, m_sortCombo);
    index("NZBidxNumResults", 3, m_numResCombo);
    index("NZBidxmaxage", 0, m_ageCombo);
    // The sizes are stored as text. Text that is not a number reads as 0, and the spin box keeps
    // the value within its range.
    m_minSize->setValue(ini.readString(SearchTabControls::MiscSection,
                                       QStringLiteral("NZBidxminsize"), QStringLiteral("0"))
                            .toInt());
    m_maxSize->setValue(ini.readString(SearchTabControls::MiscSection,
                                       QStringLiteral("NZBidxmaxsize"), QStringLiteral("10000"))
                            .toInt());
    m_completeButton->setChecked(
        ini.readBool(SearchTabControls::MiscSection, QStringLiteral("NZBidxcomplete"), false));
    m_spamButton->setChecked(
        ini.readBool(SearchTabControls::MiscSection, QStringLiteral("NZBidxhidespam"), false));
    m_sslButton->setChecked(
        ini.readBool(SearchTabControls::MiscSection, QStringLiteral("NZBidxSSL"), false));
    loadHistory(ini, SearchTabControls::MiscSection, QStringLiteral("NZBidxsearchstrings"));
  }
  SearchTabControls::loadBoxWidth(ini, NzbIndexToolbarSection,
                                  QStringLiteral("NZBidxTB1SearchWidth"), 250, m_searchCombo);
  SearchTabControls::loadBoxWidth(ini, NzbIndexToolbarSection,
                                  QStringLiteral("NZBidxTB3GroupsWidth"), 180, m_groupsCombo);
  SearchTabControls::loadBoxWidth(ini, NzbIndexToolbarSection,
                                  QStringLiteral("NZBidxTB4FilterWidth"), 150, m_filterEdit);
  RestoreToolbarDock(ini, NzbIndexToolbarSection, 4);
}

void TNZBIndexform::SaveSettingsToFile(const QString &FileName, bool Full) {
  IniFile ini;
  // Loads the existing file first, so that entries not written below, such as the layout when Full
  // is false, survive the save.
  ini.load(FileName);
  if (Full) {
    SearchTabControls::saveColumns(ini, NzbIndexColumnSection, m_tree->header());
    SearchTabControls::saveBoxWidth(ini, NzbIndexToolbarSection,
                                    QStringLiteral("NZBidxTB1SearchWidth"), m_searchCombo);
    SearchTabControls::saveBoxWidth(ini, NzbIndexToolbarSection,
                                    QStringLiteral("NZBidxTB3GroupsWidth"), m_groupsCombo);
    SearchTabControls::saveBoxWidth(ini, NzbIndexToolbarSection,
                                    QStringLiteral("NZBidxTB4FilterWidth"), m_filterEdit);
    // The 4 is the number of toolbars from buildControls and must match the value given to
    // RestoreToolbarDock.
    saveToolbarDock(ini, NzbIndexToolbarSection, 4);
  }
  // From here on everything is written whether or not Full is set. The keys must match those in
  // LoadSettingsFromFile, and the boxes are saved by position.
  ini.writeString(SearchTabControls::MiscSection, QStringLiteral("NZBidxServiceHost"),
                  m_serviceHost);
  ini.writeInteger(SearchTabControls::MiscSection, QStringLiteral("NZBidxSortby"),
                   m_sortCombo->currentIndex());
  ini.writeInteger(SearchTabControls::MiscSection, QStringLiteral("NZBidxNumResults"),
                   m_numResCombo->currentIndex());
  saveHistory(ini, SearchTabControls::MiscSection, QStringLiteral("NZBidxsearchstrings"));
  ini.writeString(SearchTabControls::MiscSection, QStringLiteral("NZBidxminsize"),
                  QString::number(m_minSize->value()));
  ini.writeString(SearchTabControls::MiscSection, QStringLiteral("NZBidxmaxsize"),
                  QString::number(m_maxSize->value()));
  ini.writeBool(SearchTabControls::MiscSection, QStringLiteral("NZBidxcomplete"),
                m_completeButton->isChecked());
  ini.writeBool(SearchTabControls::MiscSection, QStringLiteral("NZBidxhidespam"),
                m_spamButton->isChecked());
  ini.writeInteger(SearchTabControls::MiscSection, QStringLiteral("NZBidxmaxage"),
                   m_ageCombo->currentIndex());
  ini.writeBool(SearchTabControls::MiscSection, QStringLiteral("NZBidxSSL"),
                m_sslButton->isChecked());
  writeSettings(ini, FileName);
}

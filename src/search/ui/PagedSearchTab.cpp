/*
 * Runs a search tab whose service answers with numbered result pages; names, settings keys and
 * optional controls come from a PagedSearchTabShape. Search and browse build a query and keep it
 * in m_baseQuery, and Prev, Next and the page box ask for other pages of that query. Requests
 * leave through startRequest, which notes their kind in m_kind, and come back to requestDone,
 * which shows a page, queues an NZB or stores an NFO accordingly. One request runs at a time: the
 * handlers that start one return while m_busy is set.
 */
#include "search/ui/PagedSearchTab.h"

#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/SubjectUtils.h"
#include "foundation/WindowSettings.h"
#include "foundation/ui/LanguageHook.h"
#include "search/SearchNfoRoad.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The settings file and filters() hold an entry's position, not its text, so inserting or
// reordering entries changes what a saved index selects. Positions run from the empty entry at 0
// to "20G" at 33; "1G" is 15.
QStringList sizeItems() {
  return {QString(), "1M",   "5M",   "15M",  "25M",  "30M",  "40M", "50M", "75M",
          "100M",    "200M", "300M", "400M", "500M", "750M", "1G",  "2G",  "4G",
          "5G",      "6G",   "7G",   "8G",   "9G",   "10G",  "11G", "12G", "13G",
          "14G",     "15G",  "16G",  "17G",  "18G",  "19G",  "20G"};
}

QStringList ageItems() {
  QStringList items{QString(), "1 day",  "2 days",  "3 days",  "4 days",  "5 days",
                    "6 days",  "1 week", "2 weeks", "3 weeks", "4 weeks", "1 month"};
  // The twelve entries above take positions 0 to 11, so "2 months" is 12 and "17 months" is 27. As
  // with the sizes, the position is what gets saved.
  for (int m = 2; m <= 17; ++m) {
    items << QStringLiteral("%1 months").arg(m);
  }
  return items;
}

} // namespace

namespace {

// Puts together the object names the base class is constructed with. It is a free function because
// it runs before the tab's own members exist.
WebSearchTab::Names namesOf(const PagedSearchTabShape &s) {
  const QString &p = s.Prefix;
  WebSearchTab::Names n;
  n.Window = s.ObjectName;
  n.SettingsFile = s.SettingsFile;
  n.LogPrefix = s.LogPrefix;
  n.SearchBox = p + QStringLiteral("search_combo");
  n.SearchButton = p + QStringLiteral("search_button");
  n.AbortButton = p + QStringLiteral("abort_button");
  n.PrevButton = p + QStringLiteral("prev_button");
  n.NextButton = p + QStringLiteral("next_button");
  n.StatusLabel = p + QStringLiteral("status_label");
  n.FilterToggle = p + QStringLiteral("filtertoggle_button");
  n.FilterEdit = p + QStringLiteral("filter_edit");
  n.Tree = s.TreeName;
  n.Popup = s.PopupName;
  for (const char *entry : {"addtoqueuemenuitem", "addtoqueuepausedmenuitem",
                            "addtoqueuefirstmenuitem", "addtoqueuefirstpausedmenuitem"}) {
    n.AddEntries << s.MenuPrefix + QLatin1String(entry);
  }
  // Unlike the four before it, this name is taken whole, without MenuPrefix.
  n.AddEntries << s.PlayEntryName;
  return n;
}

} // namespace

// The base class is initialised first, so namesOf reads shape before it is moved into m_shape.
// m_serviceHost then reads m_shape, because shape has been moved from; m_shape therefore has to be
// declared ahead of it.
PagedSearchTab::PagedSearchTab(const SearchTabHost &host, PagedSearchTabShape shape,
                               QWidget *parent)
    : WebSearchTab(host, namesOf(shape), parent), m_shape(std::move(shape)),
      m_serviceHost(m_shape.DefaultHost) {
  buildControls();
  buildPopup();
  finishConstruction();
}

PagedSearchTab::~PagedSearchTab() = default;

QString PagedSearchTab::key(const char *name) const {
  return m_shape.KeyPrefix + QLatin1String(name);
}

// Fills the toolbars and adds the tree, then connects the buttons. m_sslButton and m_pageSizeCombo
// are made only if the shape asks for them, so code that uses them tests the pointer first.
void PagedSearchTab::buildControls() {
  using namespace SearchTabControls;
  const QString &p = m_shape.Prefix;
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Rows of the dock: search and filter, the size and age boxes, the flags.
  const QList<QToolBar *> bars = addToolbarDock(layout, m_shape.ToolbarPrefix, {0, 1, 2, 0});
  std::copy(bars.begin(), bars.end(), m_tb);

  if (m_shape.SecureButton) {
    m_sslButton = button(m_tb[0], p + QStringLiteral("ssl_button"), QStringLiteral("http"),
                         QStringLiteral("Enable/disable secure protocol (https)"), true);
    // toggled also fires when LoadSettingsFromFile calls setChecked, so the caption follows the
    // saved state too; clicked would not.
    connect(m_sslButton, &QToolButton::toggled, this, [this](bool on) {
      m_sslButton->setText(on ? QStringLiteral("https") : QStringLiteral("http"));
    });
  }
  label(m_tb[0], p + QStringLiteral("searchfor_label"), QStringLiteral("Search for"));
  addSearchBox(m_tb[0], QStringLiteral("Enter words to search for"));
  addSearchButton(m_tb[0]);
  addAbortButton(m_tb[0]);
  // Created ahead of addPageButtons, which is handed the finished box.
  m_pageEdit = new QLineEdit(m_tb[0]);
  m_pageEdit->setObjectName(p + QStringLiteral("directpage_edit"));
  m_pageEdit->setToolTip(QStringLiteral("Direct page access.\nEnter page and press ENTER."));
  m_pageEdit->setMaximumWidth(40);
  m_keys->watch(m_pageEdit, [this] { directPageEnter(); });
  addPageButtons(m_tb[0], m_pageEdit);
  addStatusLabel(m_tb[0]);

  // Adds a label and its drop-down box to the second toolbar and returns the box, whose position
  // filters() reads later.
  const auto box = [this, &p](const char *labelName, const char *text, const char *name,
                              const char *hint, const QStringList &items, int width) {
    label(m_tb[1], p + QLatin1String(labelName), QLatin1String(text));
    QComboBox *c = combo(m_tb[1], p + QLatin1String(name), items, false, width);
    c->setToolTip(QLatin1String(hint));
    return c;
  };
  m_minSize =
      box("minsize_label", "Size min", "minsize_combo", "Minimum size [MB]", sizeItems(), 55);
  m_maxSize = box("maxsize_label", "max", "maxsize_combo", "Maximum size [MB]", sizeItems(), 55);
  m_minAge = box("minage_label", "Age min", "minage_combo", "Minimal file age", ageItems(), 80);
  m_maxAge = box("maxage_label", "max", "maxage_combo", "Maximal file age", ageItems(), 80);
  m_sortCombo =
      box("sortby_label", "Sort by", "sortby_combo", "Sort results by",
          {"Age (newest)", "Age (oldest)", "Size (largest)", "Size (smallest)", "Relevance"}, 120);
  if (m_shape.PageSizeBox) {
    label(m_tb[2], m_shape.KeyPrefix + QStringLiteral("_nrresults_label"),
          QStringLiteral("Nr. of results"));
    m_pageSizeCombo = combo(m_tb[2], m_shape.KeyPrefix + QStringLiteral("_nrresults_combo"),
                            {"25", "50", "100"}, false, 50);
    m_pageSizeCombo->setToolTip(QStringLiteral("Number of results per page"));
  }
  m_nfoButton = button(m_tb[2], p + QStringLiteral("nfo_button"), QStringLiteral("With NFO"),
                       QStringLiteral("Must have NFO"), true);
  m_passButton = button(m_tb[2], p + QStringLiteral("pass_button"), QStringLiteral("No pass"),
                        QStringLiteral("Only show posts with no password"), true);
  m_spamButton = button(m_tb[2], p + QStringLiteral("spam_button"), QStringLiteral("No spam"),
                        QStringLiteral("Don't show possible spam"), true);
  m_adultButton = button(m_tb[2], p + QStringLiteral("adult_button"), QStringLiteral("No adult"),
                         QStringLiteral("Don't show posts from adult groups"), true);

  addFilter(m_tb[3]);
  addTree(layout, m_shape.Headers, m_shape.Widths, m_shape.UnsortedColumns,
          QAbstractItemView::SingleSelection, -1);
  m_tree->setRootIsDecorated(false);

  connect(m_searchButton, &QToolButton::clicked, this, &PagedSearchTab::searchButtonClick);
  connect(m_prevButton, &QToolButton::clicked, this, [this] { pageButtonClick(false); });
  connect(m_nextButton, &QToolButton::clicked, this, [this] { pageButtonClick(true); });
  addOnDoubleClick();
}

void PagedSearchTab::buildPopup() {
  buildAddEntries(true);
  const QString &p = m_shape.MenuPrefix;
  // Names the entry with MenuPrefix in front. popupPopup looks the entries up by these same names,
  // odd spellings included, so a name has to change in both places.
  const auto entry = [this, &p](const QString &name, const char *text, QKeySequence keys) {
    auto *a = new QAction(QLatin1String(text), m_popup);
    a->setObjectName(p + name);
    a->setShortcut(keys);
    addKeyedEntry(a, true);
    return a;
  };
  QAction *byGroup = entry(QStringLiteral("Browsebygroup_menuitem"), "Browse by group",
                           QKeySequence(Qt::CTRL | Qt::Key_B));
  connect(byGroup, &QAction::triggered, this, [this] { browseClick(false); });
  QAction *byPoster = entry(QStringLiteral("Browsebyposter_menuitem"), "Browse by poster",
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
  connect(byPoster, &QAction::triggered, this, [this] { browseClick(true); });
  m_popup->addSeparator();
  QAction *copy = entry(QStringLiteral("copytoclipboardmenuitem"), "Copy subject to clipboard",
                        QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(copy, &QAction::triggered, this, [this] {
    // Only the first selected record's subject is copied; without a selection the clipboard keeps
    // what it had.
    const QList<int> selected = selectedRecords();
    if (!selected.isEmpty()) {
      QApplication::clipboard()->setText(links(selected.first()).Subject);
    }
  });
  // Without NFO support the entry does not exist at all, which is why popupPopup tests the pointer
  // for this one.
  if (m_shape.Nfo) {
    QAction *nfo =
        entry(QStringLiteral("viewnfomenuitem"), "View NFO", QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(nfo, &QAction::triggered, this, &PagedSearchTab::viewNfoClick);
  }
  m_popup->addSeparator();
  QAction *clear = entry(QStringLiteral("cllearresults_menuitem"), "Clear",
                         QKeySequence(Qt::CTRL | Qt::Key_Delete));
  connect(clear, &QAction::triggered, this, &PagedSearchTab::clearResultsClick);
}

// The status line is put together from the page numbers, so it has to be built again in the new
// language.
void PagedSearchTab::ApplyLanguage() {
  WebSearchTab::ApplyLanguage();
  ShowPageStatus();
}

// Takes a snapshot of the boxes and flags. Search and browse put it into their query, and showPage
// uses its ResultsPerPage to work out the page count.
NzbClubFilters PagedSearchTab::filters() const {
  NzbClubFilters f;
  f.SortIndex = m_sortCombo->currentIndex();
  f.MinSize = m_minSize->currentIndex();
  f.MaxSize = m_maxSize->currentIndex();
  f.MinAge = m_minAge->currentIndex();
  f.MaxAge = m_maxAge->currentIndex();
  f.Nfo = m_nfoButton->isChecked();
  f.Pass = m_passButton->isChecked();
  f.Spam = m_spamButton->isChecked();
  f.Adult = m_adultButton->isChecked();
  // A tab without the page size box counts 10 results to a page.
  f.ResultsPerPage = m_pageSizeCombo ? m_pageSizeCombo->currentText() : QStringLiteral("10");
  return f;
}

// Nothing is put between host and path, so the path brings its own leading slash. A tab without
// the secure button uses http.
QUrl PagedSearchTab::address(const QString &path) const {
  const bool secure = m_sslButton && m_sslButton->isChecked();
  return QUrl((secure ? QStringLiteral("https://") : QStringLiteral("http://")) + m_serviceHost +
              path);
}

// Requests ------------------------------------------------------------------

void PagedSearchTab::startRequest(RequestKind kind, const QString &path) {
  // Kept until the answer arrives, since requestDone and showPage choose by it what to do with the
  // body.
  m_kind = kind;
  beginRequest();
  m_prevButton->setEnabled(false);
  m_nextButton->setEnabled(false);
  // Fetching an NZB leaves the list and its pages as they are, so the page box stays usable;
  // requestDone enables it again after the other kinds.
  if (kind != Nzb) {
    m_pageEdit->setEnabled(false);
  }
  m_http->get(address(path));
}

// Shows "page n of m" and enables Prev and Next where there is a page to go to. It never disables
// them, so callers switch both off first: on page 2 of 5 both come on, on page 1 of 1 neither
// does.
void PagedSearchTab::ShowPageStatus() {
  if (m_pageNumber == 0 && m_pageCount == 0) {
    m_statusLabel->setText(LangText(LangConst::str_noresults));
    return;
  }
  if (m_pageNumber < m_pageCount) {
    m_nextButton->setEnabled(true);
  }
  if (m_pageNumber > 1) {
    m_prevButton->setEnabled(true);
  }
  QString text = LangText(LangConst::str_page_nr_of_nr);
  for (const int n : {m_pageNumber, m_pageCount}) {
    // Each pass replaces the first "%s" still left, so for page 2 of 5 the first becomes 2 and the
    // next 5. A translation with fewer placeholders just shows fewer numbers.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0) {
      text.replace(at, 2, QString::number(n));
    }
  }
  m_statusLabel->setText(text);
}

// Takes the end of a request, good or bad, and passes the body on by kind. requestFinished is
// emitted last on both paths, because GlobalSearchReport reads the tab's lastFailure() in answer
// to it.
void PagedSearchTab::requestDone(const SearchHttp::Result &result) {
  const RequestKind kind = m_kind;
  endRequest();
  if (!result.Ok) {
    m_kind = None;
    // Both go off first and ShowPageStatus then enables what the unchanged page number allows. The
    // failure is reported after it, since ShowPageStatus rewrites the status label.
    m_prevButton->setEnabled(false);
    m_nextButton->setEnabled(false);
    m_pageEdit->setEnabled(false);
    ShowPageStatus();
    reportFailure(result);
    emit requestFinished();
    return;
  }
  m_pageEdit->setEnabled(true);
  switch (kind) {
  case List:
  case Page:
  case TypedPage:
    showPage(result.Body);
    break;
  case Nzb:
    // Gives back Prev and Next, and comes before queueFetched, which is handed the same status
    // label.
    ShowPageStatus();
    SearchQueueing::queueFetched(m_host, result.Body, m_pending, result.Url, m_shape.LogPrefix,
                                 m_statusLabel);
    break;
  case Nfo:
    storeNfo(result.Body);
    break;
  // abortRequest leaves this kind behind, so a body that still arrives after an abort is dropped.
  case None:
    break;
  }
  emit requestFinished();
}

void PagedSearchTab::abortButtonClick() {
  abortRequest();
}

void PagedSearchTab::abortRequest() {
  // Set before the base class aborts, so that whatever this brings to requestDone no longer counts
  // as a page, an NZB or an NFO.
  m_kind = None;
  m_prevButton->setEnabled(false);
  m_nextButton->setEnabled(false);
  ShowPageStatus();
  WebSearchTab::abortRequest(); // its end reports the abort
}

// Reads a result page into records, moves the page number and adds the new rows to the model. A
// page without results or one that cannot be read empties the list and returns before the page
// number is touched.
void PagedSearchTab::showPage(const QByteArray &body) {
  const bool pageRequest = m_kind == Page || m_kind == TypedPage;
  // Taken before readPage, which adds to the records: the new ones are numbered from here, so 0
  // before and 25 added gives rows 0 to 24.
  const int before = recordCount();
  const PageRead read = readPage(body, pageRequest);
  if (read.NoResults) {
    m_model->clear();
    clearRecords();
    m_statusLabel->setText(LangText(LangConst::str_noresults));
    return;
  }
  if (read.Unreadable) {
    m_model->clear();
    clearRecords();
    m_statusLabel->setText(LangText(LangConst::str_errorparsingresults));
    logUnreadable(int(body.size()));
    return;
  }
  // A negative count means the page gave no total, so the answer is treated as the only page.
  if (read.ResultCount < 0) {
    m_pageNumber = 1;
    m_pageCount = 1;
  } else {
    if (m_kind == List) {
      m_pageNumber = 1;
    } else if (m_kind == Page) {
      // The number moves here and not at the click, so a failed or aborted request leaves it as it
      // was. From page 3, Prev gives 2 and Next gives 4.
      m_pageNumber += m_goingBack ? -1 : 1;
    } else {
      m_pageNumber = m_typedPage;
      m_pageEdit->clear();
    }
    m_pageCount = NzbClubQuery::pageCount(read.ResultCount, filters().ResultsPerPage);
  }
  ShowPageStatus();
  QList<int> added;
  for (int r = before; r < before + read.Added; ++r) {
    added << r;
  }
  m_model->appendRows(added);
  // Runs the filter at once, so a filter typed earlier also covers the rows just added.
  if (!m_filterWords.isEmpty()) {
    onfiltertimerTimer();
  }
  // Rows that were read stay in the list; the message replaces the page line that ShowPageStatus
  // has just written.
  if (read.RowError) {
    m_statusLabel->setText(LangText(LangConst::str_errorparsingresults));
    logUnreadable(int(body.size()));
  }
}

// Search, pages, browse --------------------------------------------------------

void PagedSearchTab::startList(const QString &query) {
  clearResultsClick();
  // Has to follow clearResultsClick, which empties m_baseQuery. For the same reason query must not
  // be a reference to m_baseQuery itself.
  m_baseQuery = query;
  startRequest(List, query);
}

void PagedSearchTab::searchButtonClick() {
  if (m_busy) {
    return;
  }
  rememberSearch();
  startList(searchQuery(m_searchCombo->currentText(), filters()));
}

void PagedSearchTab::browseClick(bool byPoster) {
  const QList<int> selected = selectedRecords();
  if (m_busy || selected.isEmpty()) {
    return;
  }
  // The links are fetched into a local before startList clears the records they come from.
  const RecordLinks l = links(selected.first());
  startList(browseQuery(byPoster ? l.Poster : l.Group, filters()));
}

// Clears the rows but keeps m_baseQuery, the page number and the count, which clearResultsClick
// would reset; the next page is worked out from them.
void PagedSearchTab::startPage(RequestKind kind, int page) {
  m_model->clear();
  clearRecords();
  startRequest(kind, NzbClubQuery::page(m_baseQuery, page));
}

void PagedSearchTab::pageButtonClick(bool forward) {
  // clearResultsClick empties the query and the count without touching the buttons, so a click
  // after it ends here. The page range is not tested: ShowPageStatus enables Next only below the
  // last page and Prev only above the first.
  if (m_busy || m_baseQuery.isEmpty() || m_pageCount == 0) {
    return;
  }
  m_goingBack = !forward;
  startPage(Page, m_pageNumber + (forward ? 1 : -1));
}

// Goes to the page typed into the box. Empty text, letters and numbers outside 1 to m_pageCount
// are ignored and stay in the box; with no pages the count is 0, so no number passes.
void PagedSearchTab::directPageEnter() {
  if (m_busy) {
    return;
  }
  bool ok = false;
  const int n = m_pageEdit->text().trimmed().toInt(&ok);
  if (!ok || n < 1 || n > m_pageCount || m_baseQuery.isEmpty()) {
    return;
  }
  m_goingBack = false;
  // Remembered for showPage, which makes it the page number and clears the box once the page has
  // arrived.
  m_typedPage = n;
  startPage(TypedPage, n);
}

// Serves the Clear entry and the start of a new list. Page number and count both at 0 are what
// ShowPageStatus takes for "no results".
void PagedSearchTab::clearResultsClick() {
  m_model->clear();
  clearRecords();
  m_pageNumber = 0;
  m_pageCount = 0;
  m_baseQuery.clear();
  m_statusLabel->setText(LangText(LangConst::str_noresults));
}

// Popup, NZB and NFO ---------------------------------------------------------------

void PagedSearchTab::popupPopup() {
  const QList<int> selected = selectedRecords();
  const bool any = !selected.isEmpty();
  offerEntries(any);
  for (const char *name : {"Browsebygroup_menuitem", "Browsebyposter_menuitem"}) {
    popupAction(m_shape.MenuPrefix + QLatin1String(name))->setEnabled(any && !m_busy);
  }
  popupAction(m_shape.MenuPrefix + QStringLiteral("copytoclipboardmenuitem"))->setEnabled(any);
  popupAction(m_shape.MenuPrefix + QStringLiteral("cllearresults_menuitem"))->setEnabled(!m_busy);
  if (QAction *nfo = popupAction(m_shape.MenuPrefix + QStringLiteral("viewnfomenuitem"))) {
    // The size is tested before links() is called, so first() is never used on an empty selection.
    nfo->setEnabled(!m_busy && selected.size() == 1 && !links(selected.first()).View.isEmpty());
  }
}

// Settles the naming first and then fetches the NZB. If no naming comes back, nothing is
// requested.
void PagedSearchTab::addToQueueClick(int tag) {
  const QList<int> selected = selectedRecords();
  if (m_busy || selected.isEmpty() || !SearchQueueing::mayAdd(m_host, tag)) {
    return;
  }
  const RecordLinks l = links(selected.first());
  const std::optional<SearchNzbNaming> naming =
      SearchQueueing::name(m_host, l.Subject, l.PasswordProtected, tag, this);
  if (!naming) {
    return;
  }
  // Held until requestDone passes it to queueFetched along with the body. The m_busy test above
  // keeps a second click from overwriting it in between.
  m_pending = *naming;
  startRequest(Nzb, l.Nzb);
}

void PagedSearchTab::viewNfoClick() {
  const QList<int> selected = selectedRecords();
  if (!m_shape.Nfo || m_busy || selected.size() != 1) {
    return;
  }
  const RecordLinks l = links(selected.first());
  if (l.View.isEmpty()) {
    return;
  }
  // storeNfo sets no title markers, so the saved file takes its name from this subject.
  m_fileBaseName = NfoFileNameFromSubject(l.Subject);
  startRequest(Nfo, l.View);
}

// Saves the NFO text from the detail page and opens it in a window.
void PagedSearchTab::storeNfo(const QByteArray &body) {
  SearchNfoMarkers markers;
  markers.TextStart = QStringLiteral("<pre class=\"nfo\">");
  // Together with SkipBeforeEnd this trims both ends: of 100 characters between the markers, the
  // first 2 and the last 8 are dropped and 90 remain.
  markers.SkipAfterStart = 2;
  markers.TextEnd = QStringLiteral("</pre>");
  markers.SkipBeforeEnd = 8;
  // Stands in for characters code page 437 lacks, such as the euro sign.
  markers.Replacement = "-";
  const SearchNfoOutcome out = storeSearchNfo(body, m_fileBaseName, markers, m_host.NfoFolder);
  if (!out.Error.isEmpty()) {
    m_statusLabel->setText(out.Error);
    transmitmsg(false, m_shape.LogPrefix + out.Error, 2);
  } else if (m_host.NfoWindows) {
    // The window is given the bytes, not the path, so the file can be removed right after when
    // viewed NFOs are not to be kept. Without a window list the file stays.
    m_host.NfoWindows->open(out.Caption, NfoText::displayText(out.Bytes), false);
    if (m_host.Settings && !m_host.Settings->SaveViewedNFOFile) {
      QFile::remove(out.Path);
    }
  }
  // The list has not changed, so Prev and Next, switched off by startRequest, come back as they
  // were.
  ShowPageStatus();
}

// Filter, keys, settings ------------------------------------------------------------

void PagedSearchTab::LoadSettingsFromFile(const QString &FileName, bool Full) {
  IniFile ini;
  ini.load(FileName);
  m_serviceHost =
      ini.readString(SearchTabControls::MiscSection, key("ServiceHost"), m_shape.DefaultHost);
  QList<int> widths;
  for (int c = 0; c < m_shape.Headers.size(); ++c) {
    widths << 95;
  }
  SearchTabControls::loadColumns(ini, m_shape.ColumnSection, m_tree->header(), widths,
                                 m_shape.DefaultPositions);
  if (Full) {
    // A saved position is forced into the box's range: 40 in the size box becomes 33, and a
    // negative one becomes 0. A missing key leaves the box as it is.
    const auto index = [&](const char *name, QComboBox *box) {
      box->setCurrentIndex(
          qBound(0, ini.readInteger(SearchTabControls::MiscSection, key(name), box->currentIndex()),
                 box->count() - 1));
    };
    index("minsize", m_minSize);
    index("maxsize", m_maxSize);
    index("minage", m_minAge);
    index("maxage", m_maxAge);
    index("sortby", m_sortCombo);
    if (m_pageSizeCombo) {
      m_pageSizeCombo->setCurrentIndex(
          qBound(0, ini.readInteger(SearchTabControls::MiscSection, key("res"), 0),
                 m_pageSizeCombo->count() - 1));
    }
    const auto down = [&](const char *name, QToolButton *b) {
      b->setChecked(ini.readBool(SearchTabControls::MiscSection, key(name), b->isChecked()));
    };
    down("nfo", m_nfoButton);
    down("pass", m_passButton);
    down("spam", m_spamButton);
    down("adult", m_adultButton);
    if (m_sslButton) {
      m_sslButton->setChecked(ini.readBool(SearchTabControls::MiscSection, key("SSL"), false));
    }
    loadHistory(ini, SearchTabControls::MiscSection, key("searchstrings"));
  }
  const QString &tb = m_shape.ToolbarPrefix;
  SearchTabControls::loadBoxWidth(ini, tb, tb + QStringLiteral("1SearchWidth"), 250, m_searchCombo);
  SearchTabControls::loadBoxWidth(ini, tb, tb + QStringLiteral("4FilterWidth"), 150, m_filterEdit);
  RestoreToolbarDock(ini, tb, 4);
}

// Full decides something else here than when loading: it adds the columns, box widths and toolbar
// layout, while the host, filters, flags and history are written in either case.
void PagedSearchTab::SaveSettingsToFile(const QString &FileName, bool Full) {
  IniFile ini;
  // The existing file is loaded first, so the values are changed on top of what it already holds.
  ini.load(FileName);
  const QString &tb = m_shape.ToolbarPrefix;
  if (Full) {
    SearchTabControls::saveColumns(ini, m_shape.ColumnSection, m_tree->header());
    SearchTabControls::saveBoxWidth(ini, tb, tb + QStringLiteral("1SearchWidth"), m_searchCombo);
    SearchTabControls::saveBoxWidth(ini, tb, tb + QStringLiteral("4FilterWidth"), m_filterEdit);
    saveToolbarDock(ini, tb, 4);
  }
  // The default host is written as well, so from then on the file's entry is used and a changed
  // DefaultHost no longer takes effect.
  ini.writeString(SearchTabControls::MiscSection, key("ServiceHost"), m_serviceHost);
  ini.writeInteger(SearchTabControls::MiscSection, key("minsize"), m_minSize->currentIndex());
  ini.writeInteger(SearchTabControls::MiscSection, key("maxsize"), m_maxSize->currentIndex());
  ini.writeInteger(SearchTabControls::MiscSection, key("minage"), m_minAge->currentIndex());
  ini.writeInteger(SearchTabControls::MiscSection, key("maxage"), m_maxAge->currentIndex());
  ini.writeInteger(SearchTabControls::MiscSection, key("sortby"), m_sortCombo->currentIndex());
  ini.writeBool(SearchTabControls::MiscSection, key("nfo"), m_nfoButton->isChecked());
  ini.writeBool(SearchTabControls::MiscSection, key("pass"), m_passButton->isChecked());
  ini.writeBool(SearchTabControls::MiscSection, key("spam"), m_spamButton->isChecked());
  ini.writeBool(SearchTabControls::MiscSection, key("adult"), m_adultButton->isChecked());
  if (m_sslButton) {
    ini.writeBool(SearchTabControls::MiscSection, key("SSL"), m_sslButton->isChecked());
  }
  if (m_pageSizeCombo) {
    ini.writeInteger(SearchTabControls::MiscSection, key("res"), m_pageSizeCombo->currentIndex());
  }
  saveHistory(ini, SearchTabControls::MiscSection, key("searchstrings"));
  writeSettings(ini, FileName);
}

/*
 * Builds the Binsearch tab's controls and turns clicks into web requests, one at a time. A click
 * handler makes an address from the controls, startRequest notes the kind of request and sends it,
 * and requestDone uses that kind to pick the method that reads the answer. Results are appended to
 * m_records, and the model, the selection and m_parentOf refer to them by their position there, so
 * positions must hold until the whole list is cleared. Adding several posts separately is a chain:
 * the end of each request starts the next one until the stored ids run out.
 */
#include "search/ui/TBinsearchform.h"

#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/SearchHistory.h"
#include "foundation/SubjectUtils.h"
#include "foundation/WindowSettings.h"
#include "foundation/ui/LanguageHook.h"
#include "search/BinsearchPage.h"
#include "search/SearchNfoRoad.h"
#include "search/ui/ResultColumns.h"
#include "search/ui/SearchBoxKeys.h"
#include "search/ui/SearchGroupFavourites.h"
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
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The order is shared with BinsearchColumns, the widths given to addTree and the column numbers 0
// and 7 in recordData; a new column has to be entered in all of them.
QStringList binsearchHeaders() {
  return {QStringLiteral("Subject"), QStringLiteral("Size"),   QStringLiteral("Files"),
          QStringLiteral("Age"),     QStringLiteral("Poster"), QStringLiteral("Group"),
          QStringLiteral("%"),       QStringLiteral("Nfo")};
}

} // namespace

namespace {

// Object names for the parts the base class handles; the tab's own controls get theirs in
// buildControls. The log prefix ends in a blank because the message follows it directly.
WebSearchTab::Names binsearchNames() {
  WebSearchTab::Names n;
  n.Window = QStringLiteral("Binsearchform");
  n.SettingsFile = TBinsearchform::settingsFileName();
  n.LogPrefix = QStringLiteral("[Binsearch] ");
  n.SearchBox = QStringLiteral("BS_searchcombo");
  n.SearchButton = QStringLiteral("BS_searchbutton");
  n.AbortButton = QStringLiteral("BS_abortbutton");
  n.PrevButton = QStringLiteral("BS_prevbutton");
  n.NextButton = QStringLiteral("BS_nextbutton");
  n.StatusLabel = QStringLiteral("BS_statuslabel");
  n.FilterToggle = QStringLiteral("BS_filtertoggle");
  n.FilterEdit = QStringLiteral("bs_filteredit");
  n.Tree = QStringLiteral("bstree");
  n.Popup = QStringLiteral("BS_popup");
  n.AddEntries = {
      QStringLiteral("BS_addtoqueuemenuitem"), QStringLiteral("BS_addtoqueuepausedmenuitem"),
      QStringLiteral("BS_addasfirstmenuitem"), QStringLiteral("BS_addasfirstpausedmenuitem"),
      QStringLiteral("BS_playnzbmenuitem")};
  return n;
}

} // namespace

// The order matters: the last call comes from this constructor's body, where virtual calls already
// reach this class's overrides, and after the objects they use, such as m_groups, have been made.
TBinsearchform::TBinsearchform(const SearchTabHost &host, QWidget *parent)
    : WebSearchTab(host, binsearchNames(), parent) {
  buildControls();
  buildPopup();
  finishConstruction();
}

TBinsearchform::~TBinsearchform() {
  // With Count back at 0, nextSeparateDownload returns at once, so a request that ends during the
  // tear-down cannot start another download.
  m_separate = SeparateDownloads();
}

void TBinsearchform::buildControls() {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QList<QToolBar *> bars = addToolbarDock(layout, ToolbarSection, {0, 1, 1, 0});
  // The bars are used by index below: 0 for the search, 1 for its options, 2 for the groups and 3
  // for the filter. std::copy checks no bounds, so m_tb needs room for every bar in the list.
  std::copy(bars.begin(), bars.end(), m_tb);

  m_searchNfoButton = SearchTabControls::button(
      m_tb[0], QStringLiteral("bs_searchnfo_button"), QStringLiteral("NFO"),
      QStringLiteral("Search inside yEnc NFO posts"), true);
  addSearchBox(m_tb[0], {});
  addSearchButton(m_tb[0]);
  m_browseButton = SearchTabControls::button(m_tb[0], QStringLiteral("BS_browsebutton"),
                                             QStringLiteral("Browse"));
  // The group box starts on its "all groups" entry, and Browse needs one particular group.
  m_browseButton->setEnabled(false);
  addAbortButton(m_tb[0]);
  addPageButtons(m_tb[0]);
  addStatusLabel(m_tb[0]);

  // Each control says what it sets, as the NZBIndex tab's do.
  using SearchTabControls::label;
  // Makes both size boxes alike. Their values are whole megabytes from 0 up, and queryInput passes
  // them on as text.
  const auto sizeBox = [this](const char *name) {
    auto *box = new QSpinBox(m_tb[1]);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, 99999999);
    box->setToolTip(QStringLiteral("Size [MB]"));
    m_tb[1]->addWidget(box);
    return box;
  };
  label(m_tb[1], QStringLiteral("bs_sizeminlabel"), QStringLiteral("Size min"));
  m_sizeFrom = sizeBox("bs_sizefromedit");
  label(m_tb[1], QStringLiteral("bs_sizemaxlabel"), QStringLiteral("max"));
  m_sizeTo = sizeBox("bs_sizetoedit");
  label(m_tb[1], QStringLiteral("bs_agelabel"), QStringLiteral("Age"));
  // queryInput treats position 0 as no age limit and passes the text of the chosen entry along, so
  // "All" has to stay first.
  m_ageCombo = SearchTabControls::combo(m_tb[1], QStringLiteral("BS_agecombo"),
                                        {"All", "1 day", "7 days", "14 days", "21 days", "50 days",
                                         "70 days", "99 days", "120 days", "365 days", "600 days",
                                         "900 days"},
                                        false, 70);
  // Position 3 is "14 days".
  m_ageCombo->setCurrentIndex(3);
  label(m_tb[1], QStringLiteral("bs_numreslabel"), QStringLiteral("Nr. of results"));
  // The entry's text is converted to a number and becomes the step between result pages, so the
  // entries have to be plain digits.
  m_numResultsCombo =
      SearchTabControls::combo(m_tb[1], QStringLiteral("BS_numresultscombo"),
                               {"25", "50", "100", "250", "500", "1000"}, false, 50);
  label(m_tb[1], QStringLiteral("bs_sortlabel"), QStringLiteral("Sort by"));
  // The query gets the position, not the text: moving an entry changes what it asks for.
  m_sortCombo =
      SearchTabControls::combo(m_tb[1], QStringLiteral("BS_sortbycombo"),
                               {"date (recent)", "date (oldest)", "poster", "subject"}, false, 90);
  m_collectionsButton = SearchTabControls::button(
      m_tb[1], QStringLiteral("bs_collectionsbutton"), QStringLiteral("Collections"),
      QStringLiteral("Only show collections (hide individual files)"), true);
  m_nfoButton =
      SearchTabControls::button(m_tb[1], QStringLiteral("bs_nfobutton"), QStringLiteral("NFO"),
                                QStringLiteral("Only show posts that have .nfo file"), true);

  label(m_tb[2], QStringLiteral("bs_grouplabel"), QStringLiteral("Group"));
  // The second entry stands for server 2; see server().
  m_serverCombo = SearchTabControls::combo(m_tb[2], QStringLiteral("BS_groupcombo"),
                                           {"popular", "others"}, false, 70);
  m_fetchButton =
      SearchTabControls::button(m_tb[2], QStringLiteral("bs_fetchbutton"), QStringLiteral("Fetch"));
  m_favButton = SearchTabControls::button(m_tb[2], QStringLiteral("bs_favbutton"),
                                          QStringLiteral("Favourites"), {}, true);
  m_groupsCombo = SearchTabControls::combo(m_tb[2], QStringLiteral("BS_groupscombo"),
                                           {LangText(LangConst::str_allgroup)}, false, 180);
  m_addFavButton =
      SearchTabControls::button(m_tb[2], QStringLiteral("bs_addfavbutton"), QStringLiteral("+"));
  m_addFavButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
  m_remFavButton =
      SearchTabControls::button(m_tb[2], QStringLiteral("bs_remfavbutton"), QStringLiteral("-"));
  m_remFavButton->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
  m_remFavButton->setEnabled(false);

  addFilter(m_tb[3]);
  // Eight headers and eight widths, matched by position.
  addTree(layout, binsearchHeaders(), {600, 75, 40, 40, 95, 100, 40, 30}, {7},
          QAbstractItemView::ExtendedSelection, 7);

  connect(m_searchButton, &QToolButton::clicked, this, &TBinsearchform::BS_searchbuttonClick);
  connect(m_browseButton, &QToolButton::clicked, this, &TBinsearchform::BS_browsebuttonClick);
  connect(m_prevButton, &QToolButton::clicked, this, &TBinsearchform::BS_prevbuttonClick);
  connect(m_nextButton, &QToolButton::clicked, this, &TBinsearchform::BS_nextbuttonClick);
  connect(m_fetchButton, &QToolButton::clicked, this, &TBinsearchform::bs_fetchbuttonClick);
  // Made after its four controls, which it takes over. The file name is passed as a function
  // because it depends on the server box at the moment of use.
  m_groups = new SearchGroupFavourites(
      {m_groupsCombo, m_favButton, m_addFavButton, m_remFavButton},
      [this](bool favourites) { return groupFile(favourites); }, false,
      [this] { BS_groupscomboChange(); }, this);
  connect(m_favButton, &QToolButton::clicked, this, &TBinsearchform::bs_favbuttonClick);
  connect(m_addFavButton, &QToolButton::clicked, this, &TBinsearchform::bs_addfavbuttonClick);
  connect(m_remFavButton, &QToolButton::clicked, this, &TBinsearchform::bs_remfavbuttonClick);
  // activated comes from a choice by the user, while currentIndexChanged on the group box below
  // also comes when code fills the box or moves its index, so Browse follows both.
  connect(m_serverCombo, &QComboBox::activated, this, &TBinsearchform::BS_groupcomboChange);
  connect(m_groupsCombo, &QComboBox::currentIndexChanged, this,
          &TBinsearchform::BS_groupscomboChange);
  addOnDoubleClick();
}

void TBinsearchform::buildPopup() {
  buildAddEntries();
  // Each row gives an entry its object name, text, key and handler. BS_popupPopup finds the
  // entries again by these names, so a name changed here has to be changed there too.
  const struct {
    const char *name;
    const char *text;
    QKeySequence key;
    void (TBinsearchform::*run)();
  } others[] = {
      {"BS_fetchcollmenuitem", "Fetch collection info", QKeySequence(Qt::Key_Return),
       &TBinsearchform::BS_fetchcollmenuitemClick},
      {"BS_copytoclipboardmenuitem", "Copy subject to clipboard",
       QKeySequence(Qt::CTRL | Qt::Key_C), &TBinsearchform::BS_copytoclipboardmenuitemClick},
      {"BS_viewnfomenuitem", "View NFO", QKeySequence(Qt::CTRL | Qt::Key_V),
       &TBinsearchform::BS_viewnfomenuitemClick},
      {"bs_separatedownload_menuitem", "As separate downloads", QKeySequence(Qt::CTRL | Qt::Key_Z),
       &TBinsearchform::bs_separatedownload_menuitemClick},
      {"BS_clearmenuitem", "Clear", QKeySequence(Qt::CTRL | Qt::Key_Delete),
       &TBinsearchform::BS_clearmenuitemClick},
  };
  for (const auto &o : others) {
    auto *a = new QAction(QString::fromLatin1(o.text), m_popup);
    a->setObjectName(QString::fromLatin1(o.name));
    a->setShortcut(o.key);
    connect(a, &QAction::triggered, this, o.run);
    addKeyedEntry(a, true);
  }
  m_separateAction = popupAction(QStringLiteral("bs_separatedownload_menuitem"));
  // A checkable action flips its state before it emits triggered, so its handler reads the new
  // state.
  m_separateAction->setCheckable(true);
}

// Browse is switched by comparing the group box's text with the current translation of "all
// groups", so that entry has to follow a change of language.
void TBinsearchform::ApplyLanguage() {
  WebSearchTab::ApplyLanguage();
  m_groups->translate();
}

namespace {

namespace Col = ResultColumns;

// One entry per column, in the headers' order. Where two functions are given, the first makes the
// text to show and the second gives the bare value.
const ResultColumn<TBinsearchResult> BinsearchColumns[] = {
    Col::subject<TBinsearchResult>(),
    Col::size<TBinsearchResult>(),
    {[](const TBinsearchResult &r) -> QVariant {
       // UnknownFiles is a marker and not a count, so a word is shown in its place.
       return r.Files == TBinsearchResult::UnknownFiles ? LangText(LangConst::str_unknown)
                                                        : QString::number(r.Files);
     },
     [](const TBinsearchResult &r) -> QVariant { return r.Files; }, Col::Centre},
    Col::age<TBinsearchResult>([](const TBinsearchResult &r) -> QVariant { return r.AgeMinutes; }),
    Col::poster<TBinsearchResult>(),
    Col::group<TBinsearchResult>(),
    Col::percent<TBinsearchResult>(),
    Col::iconOnly<TBinsearchResult>(), // NFO
};

} // namespace

// The record is a position in m_records and has to be a valid one. Column 0 carries the lock and
// the full subject as its hint, column 7 the NFO picture; the other roles go to the column table.
QVariant TBinsearchform::recordData(int record, int column, int role) const {
  const TBinsearchResult &r = m_records.at(record);
  switch (role) {
  case Qt::DecorationRole:
    if (column == 0 && r.PasswordProtected) {
      return SearchTabControls::passwordIcon();
    }
    if (column == 7 && !r.NfoLink.isEmpty()) {
      return SearchTabControls::nfoIcon();
    }
    return {};
  case Qt::ToolTipRole:
    return column == 0 ? QVariant(r.Subject) : QVariant();
  default:
    // Two files or more make a collection, the same limit the row colours use.
    return columnData<TBinsearchResult>(r, BinsearchColumns, column, role, r.Files >= 2);
  }
}

// Position 1 gives server 2; any other position, also -1 for no choice, gives server 1.
int TBinsearchform::server() const {
  return m_serverCombo->currentIndex() == 1 ? 2 : 1;
}

// Takes all controls at one moment, so a request is built from one consistent set of values.
BinsearchQueryInput TBinsearchform::queryInput() const {
  BinsearchQueryInput in;
  in.Server = server();
  // Position 0 is "all groups" and is sent as an empty group.
  in.Group = m_groupsCombo->currentIndex() > 0 ? m_groupsCombo->currentText() : QString();
  in.ResultsPerPage = m_numResultsCombo->currentText().toInt();
  in.AgeAll = m_ageCombo->currentIndex() == 0;
  in.AgeText = m_ageCombo->currentText();
  in.Text = m_searchCombo->currentText();
  // Searching inside NFO posts is a different wish from NfoOnly below, which limits the results to
  // posts that have such a file.
  in.SearchNfo = m_searchNfoButton->isChecked();
  in.SortIndex = m_sortCombo->currentIndex();
  in.MinSize = QString::number(m_sizeFrom->value());
  in.MaxSize = QString::number(m_sizeTo->value());
  in.Collections = m_collectionsButton->isChecked();
  in.NfoOnly = m_nfoButton->isChecked();
  return in;
}

QUrl TBinsearchform::serviceAddress(const QString &path) const {
  QString base = m_serviceUrl;
  // The paths given here begin with a slash, so every slash at the base's end goes: a base ending
  // in two slashes and "/groups.php" are joined by just one.
  while (base.endsWith(QLatin1Char('/'))) {
    base.chop(1);
  }
  return QUrl(base + path);
}

// Request life ------------------------------------------------------------

void TBinsearchform::startRequest(Request kind, const QUrl &url, const QUrl &referer,
                                  const QByteArray *postBody) {
  // The kind is set before anything else because BS_clearmenuitemClick, called further down while
  // the tab is busy, refuses to clear unless the kind is one that replaces the list.
  m_kind = kind;
  beginRequest();
  // Only a group list holds Browse and Fetch (Previous holds Fetch too):
  // pressed during any other request they replace it.
  if (kind == Request::GroupList) {
    m_browseButton->setEnabled(false);
    m_fetchButton->setEnabled(false);
  }
  // These three fill the list anew, so the old rows go and the answer sets the paging buttons.
  // NFO, NZB and collection requests keep the list, so the state of the buttons is saved before
  // they are switched off.
  const bool replacesList =
      kind == Request::Search || kind == Request::Page || kind == Request::Browse;
  if (replacesList) {
    BS_clearmenuitemClick();
  } else if (kind != Request::GroupList) {
    savePrevNext();
  }
  m_prevButton->setEnabled(false);
  m_nextButton->setEnabled(false);
  // Without a body the request is a GET, with one a POST.
  if (postBody) {
    m_http->post(url, *postBody, referer);
  } else {
    m_http->get(url, referer);
  }
}

// One saved pair is enough because requests do not overlap.
void TBinsearchform::savePrevNext() {
  m_savedPrev = m_prevButton->isEnabled();
  m_savedNext = m_nextButton->isEnabled();
}

void TBinsearchform::restorePrevNext() {
  m_prevButton->setEnabled(m_savedPrev);
  m_nextButton->setEnabled(m_savedNext);
}

void TBinsearchform::requestDone(const SearchHttp::Result &result) {
  // Copied because m_kind is reset before the failure branch needs to know what had been asked.
  const Request kind = m_kind;
  if (!result.Ok) {
    // The group pages still waiting belong to the failed list and must not be fetched.
    m_groupPages.clear();
    endRequest();
    m_fetchButton->setEnabled(true);
    enableBrowse();
    m_kind = Request::None;
    // A request that kept the list gives back the paging it found.
    if (kind == Request::Nfo || kind == Request::Nzb || kind == Request::Collection) {
      restorePrevNext();
    }
    reportFailure(result);
    // One failed download does not end a run of separate downloads: the next id is asked for. This
    // has to come after endRequest, because a busy tab starts nothing.
    nextSeparateDownload();
    emit requestFinished();
    return;
  }
  switch (kind) {
  case Request::Search:
  case Request::Page:
    showResults(result.Body, false);
    break;
  case Request::Browse:
    showResults(result.Body, true);
    break;
  case Request::GroupList:
    showGroupList(result.Body);
    // A group list may need several pages. The next one is sent with the page just read as its
    // referer, and the return skips requestEnd, so Browse and Fetch stay held until the last page
    // is in.
    if (!m_groupPages.isEmpty()) {
      const QUrl next = m_groupPages.takeFirst();
      m_http->get(next, result.Url);
      return; // still busy: the list goes on
    }
    break;
  case Request::Collection:
    showCollection(result.Body);
    break;
  case Request::Nfo: {
    // The NFO text lies between the page's title and body markup; the title markers say where a
    // name can be read, and m_nfoFallback is the name made from the subject.
    SearchNfoMarkers markers;
    markers.TitleStart = QStringLiteral("<title>");
    markers.TitleEnd = QStringLiteral("</title>");
    showNfo(result.Body, m_nfoFallback, markers);
    restorePrevNext();
    break;
  }
  case Request::Nzb:
    storeNzb(result.Body);
    break;
  case Request::None:
    break;
  }
  // The tab is freed first, then the next separate download may start, and the signal comes last.
  // A receiver of requestFinished can therefore find the tab busy again.
  requestEnd();
  nextSeparateDownload();
  emit requestFinished();
}

void TBinsearchform::requestEnd() {
  endRequest();
  m_fetchButton->setEnabled(true);
  enableBrowse();
  m_kind = Request::None;
  m_timedStatus->forget();
}

void TBinsearchform::enableBrowse() {
  m_browseButton->setEnabled(m_groupsCombo->currentText() != LangText(LangConst::str_allgroup));
}

void TBinsearchform::abortRequest() {
  // Dropped before the base class aborts, so that the ending request finds no further page to
  // fetch.
  m_groupPages.clear();
  // Abort ends a run of separate downloads too: the ids still to come are
  // not asked for (the answer of the abort would start the next one).
  m_separate = SeparateDownloads();
  WebSearchTab::abortRequest();
}

// Search, browse and pages --------------------------------------------------

void TBinsearchform::BS_searchbuttonClick() {
  if (m_busy) {
    return;
  }
  rememberSearch();

  // Page size and server are copied with the list, so later changes to the boxes do not upset its
  // paging or its NZB requests.
  const BinsearchQueryInput in = queryInput();
  m_page = 1;
  m_perPage = in.ResultsPerPage;
  m_offset = 0;
  m_listServer = in.Server;
  m_pageMarkers.clear();
  // Kept without a page position; Next and Previous append theirs to it.
  m_baseUrl = serviceAddress(BinsearchQuery::searchPath(in));
  startRequest(Request::Search, m_baseUrl, serviceAddress(QStringLiteral("/")));
}

// True when the tab is free for a new request. A running group list is not interrupted, and then
// the click that asked is dropped.
bool TBinsearchform::takeOverRequest() {
  if (m_busy && m_kind != Request::GroupList) {
    abortRequest(); // the running request ends as aborted; this one follows
  }
  return !m_busy;
}

void TBinsearchform::BS_browsebuttonClick() {
  // takeOverRequest stands last because it aborts a running request: a click that fails the other
  // tests must leave that request alone.
  if (m_groupsCombo->currentIndex() <= 0 || !m_browseButton->isEnabled() || !takeOverRequest()) {
    return;
  }
  BinsearchQueryInput in = queryInput();
  // Holds the start marker of each page visited, page 1 at position 0.
  m_pageMarkers = {QStringLiteral("0")};
  m_page = 1;
  m_perPage = in.ResultsPerPage;
  m_listServer = in.Server;
  m_baseUrl = serviceAddress(BinsearchQuery::browsePath(in));
  startRequest(Request::Browse, m_baseUrl, serviceAddress(QStringLiteral("/groups.php")));
}

void TBinsearchform::BS_nextbuttonClick() {
  if (m_busy) {
    return;
  }
  // A browsed list is paged by markers found in its pages, a search by a row offset. A marker of
  // either direction tells that the list was browsed.
  const bool browse = !m_prevMarker.isEmpty() || !m_nextMarker.isEmpty();
  ++m_page;
  QString url = m_baseUrl.toString();
  if (browse) {
    // From page 1 the list holds one marker and m_page has become 2, so 1 == 1 and page 2's marker
    // is added. After going back and forward again it holds two, and nothing is added twice.
    if (m_pageMarkers.size() == m_page - 1) {
      m_pageMarkers << m_nextMarker;
    }
    url += QStringLiteral("&s=") + m_nextMarker;
  } else {
    // With 100 results per page, page 2 asks for min=100 and page 3 for min=200.
    m_offset += m_perPage;
    url += QStringLiteral("&min=") + QString::number(m_offset);
  }
  // Cleared after the address has used them; the answer brings the new ones.
  m_prevMarker.clear();
  m_nextMarker.clear();
  startRequest(browse ? Request::Browse : Request::Page, QUrl(url), m_baseUrl);
}

void TBinsearchform::BS_prevbuttonClick() {
  if (m_busy || m_page <= 1) {
    return;
  }
  const bool browse = !m_prevMarker.isEmpty() || !m_nextMarker.isEmpty();
  const QUrl referer = m_http->lastUrl();
  --m_page;
  QString url = m_baseUrl.toString();
  if (!browse) {
    // Goes back one page size but not below the first row.
    m_offset = qMax(0, m_offset - m_perPage);
    url += QStringLiteral("&min=") + QString::number(m_offset);
  } else if (!m_prevMarker.isEmpty() && m_page - 1 < m_pageMarkers.size()) {
    // From page 3, m_page has become 2 and position 1 holds that page's marker. Without a marker
    // the plain base address is asked for.
    url += QStringLiteral("&s=") + m_pageMarkers.at(m_page - 1);
  }
  m_prevMarker.clear();
  m_nextMarker.clear();
  startRequest(browse ? Request::Browse : Request::Page, QUrl(url), referer);
  m_fetchButton->setEnabled(false);
}

void TBinsearchform::showResults(const QByteArray &page, bool browse) {
  const QString group = m_groupsCombo->currentText();
  // The filter words include rows while the toggle is up and exclude them while it is down.
  // Without settings the comparison ignores case.
  const BinsearchPage::Parsed parsed = BinsearchPage::parse(
      page, browse ? BinsearchPage::ListKind::Browse : BinsearchPage::ListKind::Search, group,
      m_filterWords, !m_filterToggle->isChecked(),
      !m_host.Settings || m_host.Settings->CaseInsensitiveSubjectfilters);
  QList<int> added;
  for (const TBinsearchResult &row : parsed.Rows) {
    // The size before the append is the position the row is about to get, so the first row of a
    // cleared list is record 0.
    added << int(m_records.size());
    m_records << row;
  }
  m_model->appendRows(added);
  m_prevButton->setEnabled(parsed.PrevEnabled);
  m_nextButton->setEnabled(parsed.NextEnabled);
  m_prevMarker = parsed.PrevMarker;
  m_nextMarker = parsed.NextMarker;
  if (parsed.Rows.isEmpty()) {
    m_statusLabel->setText(LangText(LangConst::str_noresults));
    // The heading shows that the page has the expected form and just gave no rows; without it the
    // page is logged as unreadable.
    if (!page.contains("<h3>Results</h3>")) {
      logUnreadable(int(page.size()));
    }
  } else {
    m_statusLabel->setText(QString::number(m_page) + QStringLiteral("/???"));
  }
}

// Newsgroup lists and favourites -------------------------------------------

QString TBinsearchform::groupFile(bool favourites) const {
  // Server 2 gives bsglist2.zdk for the fetched groups and bsglistfav2.zdk for the favourites.
  return QDir(m_host.MiscFolder)
      .filePath(QStringLiteral("bsglist%1%2.zdk")
                    .arg(favourites ? QStringLiteral("fav") : QString())
                    .arg(server()));
}

void TBinsearchform::bs_fetchbuttonClick() {
  // As with Browse, the test that may abort a request comes last.
  if (!m_fetchButton->isEnabled() || !takeOverRequest()) {
    return;
  }
  m_listServer = server();
  // Tells showGroupList that the next page opens a new list and does not continue one.
  m_groupListFirst = true;
  m_groupPages.clear();
  QUrl first;
  if (m_listServer == 2) {
    first = serviceAddress(QStringLiteral("/groups.php?server=2"));
    // This server's list is asked for in four parts; requestDone takes these three in turn after
    // the first.
    m_groupPages << serviceAddress(QStringLiteral("/groups.php?server=2&min=1000"))
                 << serviceAddress(QStringLiteral("/groups.php?server=2&min=2001"))
                 << serviceAddress(QStringLiteral("/groups.php?server=2&min=3002"));
  } else {
    first = serviceAddress(QStringLiteral("/groups.php"));
  }
  startRequest(
      Request::GroupList, first,
      serviceAddress(m_listServer == 2 ? QStringLiteral("/groups.php") : QStringLiteral("/")));
}

void TBinsearchform::showGroupList(const QByteArray &page) {
  const QStringList binsearchNames = BinsearchPage::groupNames(page, m_listServer);
  if (binsearchNames.isEmpty()) {
    logUnreadable(int(page.size()));
  }
  m_groups->addFetched(binsearchNames, m_groupListFirst);
  m_groupListFirst = false;
  // Written once, after the last page, and just when the box holds a group besides "all groups",
  // so an empty answer does not replace a stored list.
  if (m_groupPages.isEmpty() && m_groupsCombo->count() > 1) {
    QDir().mkpath(m_host.MiscFolder);
    SearchTabControls::writeListFile(
        QDir(m_host.MiscFolder).filePath(QStringLiteral("bsglist%1.zdk").arg(m_listServer)),
        SearchTabControls::items(m_groupsCombo));
  }
  // "All groups" is not counted: 251 entries are 250 groups. The text is renewed after each page,
  // so the number grows while the list loads.
  m_statusLabel->setText(LangText(LangConst::search_groups_found).arg(m_groupsCombo->count() - 1));
}

void TBinsearchform::BS_groupcomboChange() {
  // The groups of the chosen server are shown before Browse is judged by the entry in the box.
  m_groups->showChosen();
  if (server() == 2) {
    // Searching in NFO posts is not offered for server 2. The button is also released, because
    // queryInput reads its state even while it is disabled.
    m_searchNfoButton->setChecked(false);
    m_searchNfoButton->setEnabled(false);
  } else {
    m_searchNfoButton->setEnabled(true);
  }
  // Called directly because the box sends no signal when its index stays the same.
  BS_groupscomboChange();
}

void TBinsearchform::BS_groupscomboChange() {
  // As at a request's start, only a group list holds Browse.
  const bool groupList = m_busy && m_kind == Request::GroupList;
  m_browseButton->setEnabled(!groupList &&
                             m_groupsCombo->currentText() != LangText(LangConst::str_allgroup));
}

void TBinsearchform::bs_favbuttonClick() {
  m_groups->favouritesClicked();
}

void TBinsearchform::bs_addfavbuttonClick() {
  m_groups->addFavourite();
}

void TBinsearchform::bs_remfavbuttonClick() {
  m_groups->removeFavourite();
}

// Popup ------------------------------------------------------------------

void TBinsearchform::BS_popupPopup() {
  const QList<int> selected = selectedRecords();
  const bool any = !selected.isEmpty();
  offerEntries(any);
  popupAction(QStringLiteral("BS_copytoclipboardmenuitem"))->setEnabled(any);
  // The count is tested before first(), which needs a selection that is not empty.
  popupAction(QStringLiteral("BS_viewnfomenuitem"))
      ->setEnabled(!m_busy && selected.size() == 1 &&
                   !m_records.at(selected.first()).NfoLink.isEmpty());
  // Offered for a single collection with a link whose files have not been fetched yet; a row that
  // is itself a file of a collection is left out.
  popupAction(QStringLiteral("BS_fetchcollmenuitem"))
      ->setEnabled(!m_busy && selected.size() == 1 && m_records.at(selected.first()).Files > 1 &&
                   !m_records.at(selected.first()).CollectionLink.isEmpty() &&
                   !m_model->hasChildren(selected.first()) &&
                   !m_parentOf.contains(selected.first()));
  popupAction(QStringLiteral("BS_clearmenuitem"))->setEnabled(!m_busy);
}

void TBinsearchform::BS_clearmenuitemClick() {
  // A running NFO, NZB or collection request still relies on the list, so it may not be emptied
  // then. The three kinds let through are those for which startRequest itself calls this.
  if (m_busy && m_kind != Request::Search && m_kind != Request::Page && m_kind != Request::Browse) {
    return;
  }
  // The model goes first: it reads m_records through recordData and must not ask for a record that
  // is gone.
  m_model->clear();
  m_records.clear();
  m_parentOf.clear();
}

void TBinsearchform::BS_copytoclipboardmenuitemClick() {
  const QList<int> selected = selectedRecords();
  if (!selected.isEmpty()) {
    QApplication::clipboard()->setText(m_records.at(selected.first()).Subject);
  }
}

void TBinsearchform::bs_separatedownload_menuitemClick() {
  showStatusFor3Seconds(m_separateAction->isChecked()
                            ? LangText(LangConst::str_separate_dwnlds_on)
                            : LangText(LangConst::str_separate_dwnlds_off));
}

void TBinsearchform::BS_fetchcollmenuitemClick() {
  const QList<int> selected = selectedRecords();
  // Tested here as well as in the popup, since the entry also has a key and the selection may have
  // changed since the popup was last open.
  if (m_busy || selected.size() != 1) {
    return;
  }
  const TBinsearchResult &row = m_records.at(selected.first());
  if (row.CollectionLink.isEmpty()) {
    return;
  }
  // showCollection hangs the answer's rows under this record.
  m_collectionRecord = selected.first();
  // The link comes from the page's markup, where "a=1&amp;b=2" stands for "a=1&b=2". It is changed
  // in a copy because replace works in place.
  const QString link =
      QString(row.CollectionLink).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  startRequest(Request::Collection, serviceAddress(link), m_http->lastUrl());
}

void TBinsearchform::showCollection(const QByteArray &page) {
  const BinsearchPage::Parsed parsed =
      BinsearchPage::parse(page, BinsearchPage::ListKind::Collection, m_groupsCombo->currentText(),
                           m_filterWords, !m_filterToggle->isChecked(),
                           !m_host.Settings || m_host.Settings->CaseInsensitiveSubjectfilters);
  QList<int> added;
  for (const TBinsearchResult &row : parsed.Rows) {
    // The key is the position the file is about to get: with 100 records and collection 4, the
    // first file is noted as 100 under 4. It has to be noted before the append changes the size.
    m_parentOf.insert(int(m_records.size()), m_collectionRecord);
    added << int(m_records.size());
    m_records << row;
  }
  m_model->appendChildren(m_collectionRecord, added);
  const int top = m_model->topRowOf(m_collectionRecord);
  if (top >= 0) {
    // The tree shows the sorted and filtered proxy, so the model's index is translated first.
    m_tree->expand(m_proxy->mapFromSource(m_model->index(top, 0)));
  }
  if (parsed.Rows.isEmpty()) {
    logUnreadable(int(page.size()));
  }
  restorePrevNext();
}

void TBinsearchform::BS_viewnfomenuitemClick() {
  const QList<int> selected = selectedRecords();
  if (m_busy || selected.size() != 1 || m_records.at(selected.first()).NfoLink.isEmpty()) {
    return;
  }
  const TBinsearchResult &row = m_records.at(selected.first());
  // Used when the page itself yields no file name.
  m_nfoFallback = NfoFileNameFromSubject(row.Subject);
  startRequest(Request::Nfo, serviceAddress(row.NfoLink), m_http->lastUrl());
}

// Adding to the queue -------------------------------------------------------

std::optional<SearchNzbNaming> TBinsearchform::nameRow(int record, int tag, bool passwordWarning) {
  // A file of a collection is named after its collection; any other record is not in m_parentOf
  // and stands for itself. An empty result means there is no naming and the caller stops.
  const TBinsearchResult &row = m_records.at(m_parentOf.value(record, record));
  return SearchQueueing::name(m_host, row.Subject, passwordWarning && row.PasswordProtected, tag,
                              this);
}

void TBinsearchform::BS_addtoqueuemenuitemClick(int tag) {
  // A negative tag does not come from a popup entry: it is the queued call below that sets a run
  // of separate downloads going.
  if (tag < 0) {
    nextSeparateDownload();
    return;
  }
  const QList<int> selected = selectedRecords();
  if (m_busy || selected.isEmpty() || !SearchQueueing::mayAdd(m_host, tag)) {
    return;
  }
  m_separate = SeparateDownloads();
  // The first selected row decides for the whole selection: its subject gives the name, and its
  // collection, if it is a file of one, gives the link.
  const int first = selected.first();
  const bool fileRow = m_parentOf.contains(first);
  const QString collectionLink =
      fileRow ? m_records.at(m_parentOf.value(first)).CollectionLink : QString();
  QStringList ids;
  for (int r : selected) {
    ids << m_records.at(r).Id;
  }
  if (m_separateAction->isChecked()) {
    // The name is asked for once for the whole run, and without the password warning.
    std::optional<SearchNzbNaming> naming = nameRow(first, tag, false);
    if (!naming) {
      return;
    }
    // A run of several downloads does not start playing.
    naming->Choice.Play = false;
    m_separate.Naming = *naming;
    m_separate.CollectionLink = collectionLink;
    // The run keeps its own server, link and ids, so it does not depend on the list or the
    // selection while it lasts.
    m_separate.Server = m_listServer;
    m_separate.Ids = ids;
    m_separate.Count = int(ids.size());
    m_separate.Index = 0;
    // Queued so that this handler returns before the first download starts.
    QMetaObject::invokeMethod(
        this, [this] { BS_addtoqueuemenuitemClick(-1); }, Qt::QueuedConnection);
    return;
  }
  const std::optional<SearchNzbNaming> naming = nameRow(first, tag, true);
  if (!naming) {
    return;
  }
  // Set before the request goes out, because storeNzb reads it when the answer comes.
  m_pending = *naming;
  const QByteArray body = BinsearchQuery::nzbBody(ids).toUtf8();
  startRequest(Request::Nzb, serviceAddress(BinsearchQuery::nzbPath(collectionLink, m_listServer)),
               m_http->lastUrl(), &body);
}

void TBinsearchform::nextSeparateDownload() {
  // Count is 0 when no run is going on, which is the usual case at the end of a request.
  if (m_separate.Count < 1) {
    return;
  }
  if (m_busy) {
    return; // the run goes on when this request ends
  }
  if (m_separate.Index > m_separate.Count - 1) {
    m_separate = SeparateDownloads();
    return;
  }
  // Moved on before the request is sent, so an id that fails is not tried again.
  const int index = m_separate.Index++;
  SearchNzbNaming naming = m_separate.Naming;
  // The first download keeps the chosen name. With the name Foo and the folder /d/Foo/, the second
  // becomes Foo(2) in /d/Foo(2)/ and the third Foo(3). Each starts from the stored naming, so
  // suffixes do not pile up.
  if (index > 0) {
    const QString suffix = QStringLiteral("(%1)").arg(index + 1);
    naming.Name += suffix;
    for (QString *dir : {&naming.DownloadDir, &naming.UnrarDir}) {
      // The closing slash goes first so that the suffix joins the folder's name and does not
      // become a folder inside it.
      if (dir->endsWith(QLatin1Char('/')) || dir->endsWith(QLatin1Char('\\'))) {
        dir->chop(1);
      }
      *dir += suffix + QLatin1Char('/');
    }
  }
  m_pending = naming;
  const QByteArray body = BinsearchQuery::nzbBody({m_separate.Ids.at(index)}).toUtf8();
  startRequest(
      Request::Nzb,
      serviceAddress(BinsearchQuery::nzbPath(m_separate.CollectionLink, m_separate.Server)),
      m_http->lastUrl(), &body);
}

// Hands the answer over with the name chosen before the request. The list was kept meanwhile, so
// its paging buttons come back as they were.
void TBinsearchform::storeNzb(const QByteArray &page) {
  SearchQueueing::queueFetched(m_host, page, m_pending, m_http->lastUrl(), m_names.LogPrefix,
                               m_statusLabel);
  restorePrevNext();
}

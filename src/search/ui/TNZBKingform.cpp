/*
 * Runs the NZBKing tab on top of the base class's toolbar, tree and HTTP object. A click builds a
 * path and goes through startRequest, which notes the kind of request; the reply reaches
 * requestDone, which picks the handler by that kind. Rows live in m_records, and the model,
 * m_parentOf and m_expandingRecord refer to them by index, so they are cleared together. Handlers
 * that start a request return early while m_busy is set, because the kind, the pending naming and
 * the saved paging state have one slot each.
 */
#include "search/ui/TNZBKingform.h"

#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/SearchHistory.h"
#include "foundation/SubjectUtils.h"
#include "foundation/WindowSettings.h"
#include "foundation/ui/LanguageHook.h"
#include "search/NzbKingPage.h"
#include "search/NzbKingQuery.h"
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
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString NzbKingColumnSection = QStringLiteral("NZBKing tree");
const QString NzbKingToolbarSection = QStringLiteral("NZBKingTB");
// Counts from 0, so 6 is the seventh and last entry of nzbKingHeaders and NzbKingColumns. Moving
// that column means changing this number too.
constexpr int NfoColumn = 6;
// The amount a page turn moves m_pageOffset: pages 1, 2 and 3 have the offsets 0, 50 and 100.
constexpr int PageStep = 50;

// The order has to match NzbKingColumns and the width lists, which are tied to these headers by
// position alone.
QStringList nzbKingHeaders() {
  return {QStringLiteral("Subject"), QStringLiteral("Size"),  QStringLiteral("Age"),
          QStringLiteral("Poster"),  QStringLiteral("Group"), QStringLiteral("%"),
          QStringLiteral("Nfo")};
}

} // namespace

namespace {

// A free function, because the names are needed as a base class argument before the tab itself
// exists. AddEntries keeps the order of the tags 0 to 4, with the play entry last.
WebSearchTab::Names nzbKingNames() {
  WebSearchTab::Names n;
  n.Window = QStringLiteral("NZBKingform");
  n.SettingsFile = TNZBKingform::settingsFileName();
  n.LogPrefix = QStringLiteral("[NZBKing] ");
  n.SearchBox = QStringLiteral("NZBKing_searchcombo");
  n.SearchButton = QStringLiteral("NZBKing_searchbutton");
  n.AbortButton = QStringLiteral("NZBKing_abortbutton");
  n.PrevButton = QStringLiteral("NZBKing_prevbutton");
  n.NextButton = QStringLiteral("NZBKing_nextbutton");
  n.StatusLabel = QStringLiteral("NZBKing_statuslabel");
  n.FilterToggle = QStringLiteral("NZBKing_filtertoggle");
  n.FilterEdit = QStringLiteral("NZBKing_filteredit");
  n.Tree = QStringLiteral("NZBKingtree");
  n.Popup = QStringLiteral("NZBKing_popup");
  n.AddEntries = {QStringLiteral("NZBKing_addtoqueuemenuitem"),
                  QStringLiteral("NZBKing_addtoqueuepausedmenuitem"),
                  QStringLiteral("NZBKing_addtoqueuefirstmenuitem"),
                  QStringLiteral("NZBKing_addtoqueuefirstpausedmenuitem"),
                  QStringLiteral("NZBKing_playnzb_menuItem")};
  return n;
}

} // namespace

// The popup is built after the controls, and finishConstruction runs last, when widgets, actions
// and m_groups are in place.
TNZBKingform::TNZBKingform(const SearchTabHost &host, QWidget *parent)
    : WebSearchTab(host, nzbKingNames(), parent) {
  buildControls();
  buildPopup();
  finishConstruction();
}

TNZBKingform::~TNZBKingform() = default;

void TNZBKingform::buildControls() {
  using namespace SearchTabControls;
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QList<QToolBar *> bars = addToolbarDock(layout, NzbKingToolbarSection, {0, 1, 1});
  // The copy has no bounds check: the list of three numbers above and the three slots of m_tb must
  // grow together.
  std::copy(bars.begin(), bars.end(), m_tb);

  label(m_tb[0], QStringLiteral("NZBKing_searchlabel"), QStringLiteral("Search for"));
  addSearchBox(m_tb[0], QStringLiteral("Enter substrings to search for.\nUse \" \" for special "
                                       "characters or you'll get empty subjects"));
  addSearchButton(m_tb[0]);
  addAbortButton(m_tb[0]);
  addPageButtons(m_tb[0]);
  addStatusLabel(m_tb[0]);

  label(m_tb[1], QStringLiteral("NZBKing_grouplabel"), QStringLiteral("Group"));
  // The list starts with the entry for all groups, which is why showGroupList takes one off the
  // count it reports.
  m_groupsCombo = combo(m_tb[1], QStringLiteral("NZBKing_groupscombo"),
                        {LangText(LangConst::str_allgroup)}, false, 180);
  m_groupsCombo->setToolTip(QStringLiteral("Select group to search or browse."));
  m_addFavButton = button(m_tb[1], QStringLiteral("NZBKing_addfavbutton"), QStringLiteral("+"),
                          QStringLiteral("Add current group to favourites"));
  m_addFavButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
  m_remFavButton = button(m_tb[1], QStringLiteral("NZBKing_remfavbutton"), QStringLiteral("-"),
                          QStringLiteral("Remove current group from favorites"));
  m_remFavButton->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
  m_remFavButton->setEnabled(false);
  m_favButton = button(m_tb[1], QStringLiteral("NZBKing_favbutton"), QStringLiteral("Favourites"),
                       QStringLiteral("Show favourite groups"), true);
  m_browseButton = button(m_tb[1], QStringLiteral("NZBKing_browsebutton"), QStringLiteral("Browse"),
                          QStringLiteral("Browse newsgroup"));
  // Browsing needs one particular group, and at first the box holds just the entry for all groups.
  // NZBKing_groupscomboChange enables the button later.
  m_browseButton->setEnabled(false);
  m_fetchButton = button(m_tb[1], QStringLiteral("NZBKing_fetchbutton"), QStringLiteral("Fetch"),
                         QStringLiteral("Fetch newsgroup list"));
  addFilter(m_tb[2]);
  addTree(layout, nzbKingHeaders(), {600, 75, 40, 95, 100, 40, 30}, {NfoColumn},
          QAbstractItemView::SingleSelection, NfoColumn);

  connect(m_searchButton, &QToolButton::clicked, this, &TNZBKingform::NZBKing_searchbuttonClick);
  connect(m_prevButton, &QToolButton::clicked, this, &TNZBKingform::NZBKing_prevbuttonClick);
  connect(m_nextButton, &QToolButton::clicked, this, &TNZBKingform::NZBKing_nextbuttonClick);
  connect(m_browseButton, &QToolButton::clicked, this, &TNZBKingform::NZBKing_browsebuttonClick);
  connect(m_fetchButton, &QToolButton::clicked, this, &TNZBKingform::NZBKing_fetchbuttonClick);
  // Created after the four widgets it is handed, and before the box's index signal is connected:
  // NZBKing_groupscomboChange uses m_groups, so a change arriving earlier would go through a null
  // pointer. Passing this as the parent ties its lifetime to the tab.
  m_groups = new SearchGroupFavourites(
      {m_groupsCombo, m_favButton, m_addFavButton, m_remFavButton},
      [this](bool favourites) { return groupFile(favourites); }, true,
      [this] { NZBKing_groupscomboChange(); }, this);
  connect(m_favButton, &QToolButton::clicked, this, &TNZBKingform::NZBKing_favbuttonClick);
  connect(m_addFavButton, &QToolButton::clicked, this, &TNZBKingform::NZBKing_addfavbuttonClick);
  connect(m_remFavButton, &QToolButton::clicked, this, &TNZBKingform::NZBKing_remfavbuttonClick);
  connect(m_groupsCombo, &QComboBox::currentIndexChanged, this,
          &TNZBKingform::NZBKing_groupscomboChange);
}

void TNZBKingform::buildPopup() {
  buildAddEntries();
  // One row holds what an entry needs, including its handler as a member pointer, so a new entry
  // is a new row here and no further code in the loop.
  const struct {
    const char *name;
    const char *text;
    QKeySequence key;
    void (TNZBKingform::*run)();
    bool shown; // in the menu; the others act by their keys only
  } others[] = {
      {"NZBKing_fetchcollmenuitem", "Fetch collection info", QKeySequence(Qt::Key_Return),
       &TNZBKingform::NZBKing_fetchcollmenuitemClick, false},
      {"NZBKing_copytoclipboardmenuitem", "Copy subject to clipboard",
       QKeySequence(Qt::CTRL | Qt::Key_C), &TNZBKingform::NZBKing_copytoclipboardmenuitemClick,
       true},
      {"NZBKing_viewnfomenuitem", "View NFO", QKeySequence(Qt::CTRL | Qt::Key_V),
       &TNZBKingform::NZBKing_viewnfomenuitemClick, true},
      {"NZBKing_separatedownload_menuitem", "As separate downloads",
       QKeySequence(Qt::CTRL | Qt::Key_Z), &TNZBKingform::NZBKing_separatedownload_menuitemClick,
       false},
      {"NZBKing_clearmenuitem", "Clear", QKeySequence(Qt::CTRL | Qt::Key_Delete),
       &TNZBKingform::NZBKing_clearmenuitemClick, true},
  };
  for (const auto &o : others) {
    auto *a = new QAction(QString::fromLatin1(o.text), m_popup);
    // The object name is the key by which popupAction finds the entry later, so it must agree with
    // the names used below and in NZBKing_popupPopup.
    a->setObjectName(QString::fromLatin1(o.name));
    a->setShortcut(o.key);
    connect(a, &QAction::triggered, this, o.run);
    addKeyedEntry(a, o.shown);
  }
  m_fetchCollAction = popupAction(QStringLiteral("NZBKing_fetchcollmenuitem"));
  m_separateAction = popupAction(QStringLiteral("NZBKing_separatedownload_menuitem"));
  // A checkable action flips its state before it emits triggered, so the handler already reads the
  // new setting.
  m_separateAction->setCheckable(true);
}

// The Browse button is worked out again at the end, because translating the group controls comes
// before it and its state depends on the chosen entry.
void TNZBKingform::ApplyLanguage() {
  WebSearchTab::ApplyLanguage();
  m_groups->translate();
  NZBKing_groupscomboChange();
}

namespace {

namespace Col = ResultColumns;

// Indexed by column number, so the order is that of nzbKingHeaders. The age is handed over as
// minutes.
const ResultColumn<TNZBKingResult> NzbKingColumns[] = {
    Col::subject<TNZBKingResult>(),
    Col::size<TNZBKingResult>(),
    Col::age<TNZBKingResult>([](const TNZBKingResult &r) -> QVariant { return r.AgeMinutes; }),
    Col::poster<TNZBKingResult>(),
    Col::group<TNZBKingResult>(),
    Col::percent<TNZBKingResult>(),
    Col::iconOnly<TNZBKingResult>(), // NfoColumn
};

} // namespace

// Answers icons and tooltips here and leaves the other roles to the shared column code. The record
// number must be a valid index into m_records, since at() does not allow one outside the list.
QVariant TNZBKingform::recordData(int record, int column, int role) const {
  const TNZBKingResult &r = m_records.at(record);
  switch (role) {
  case Qt::DecorationRole:
    // A row without an NFO link gets an empty value, so the icon shows at a glance which postings
    // have one.
    if (column == NfoColumn && !r.NfoLink.isEmpty()) {
      return SearchTabControls::nfoIcon();
    }
    return {};
  case Qt::ToolTipRole:
    return column == 0 ? QVariant(r.Subject) : QVariant();
  default:
    // Rows have no file count: every row is coloured as a collection.
    return columnData<TNZBKingResult>(r, NzbKingColumns, column, role, true);
  }
}

// Host and path are joined with nothing between them, so the path has to bring its own leading
// slash, as "/groups/" does.
QUrl TNZBKingform::address(const QString &path) const {
  return QUrl(QStringLiteral("http://") + m_serviceHost + path);
}

// Request life ------------------------------------------------------------

void TNZBKingform::startRequest(Request kind, const QString &path, const QUrl &referer,
                                const QByteArray *postBody) {
  // Noted before the request goes out, since requestDone has no other way to tell what a reply
  // belongs to.
  m_kind = kind;
  beginRequest();
  // These three kinds leave the list on screen, so its paging must come back afterwards. The state
  // is saved before the buttons are disabled below; saved later, it would be false for both.
  if (kind == Request::Nfo || kind == Request::Collection || kind == Request::Nzb) {
    savePrevNext();
  }
  m_prevButton->setEnabled(false);
  m_nextButton->setEnabled(false);
  // A body makes the request a POST, and null makes it a GET. The body is read during this call,
  // so callers may pass the address of a local.
  if (postBody) {
    m_http->post(address(path), *postBody, referer);
  } else {
    m_http->get(address(path), referer);
  }
}

// Empties the list and both markers before asking for a new page. A caller that needs a marker for
// its path must build that path first.
void TNZBKingform::startListing(Request kind, const QString &path, const QUrl &referer) {
  NZBKing_clearmenuitemClick();
  m_prevMarker.clear();
  m_nextMarker.clear();
  startRequest(kind, path, referer);
}

// There is room for one saved state, which is enough because a second request is refused while one
// runs.
void TNZBKingform::savePrevNext() {
  m_prevWasEnabled = m_prevButton->isEnabled();
  m_nextWasEnabled = m_nextButton->isEnabled();
}

void TNZBKingform::restorePrevNext() {
  m_prevButton->setEnabled(m_prevWasEnabled);
  m_nextButton->setEnabled(m_nextWasEnabled);
}

// Shared by success and failure. The Browse button comes last, because its state depends on m_busy
// and endRequest has to run before it is worked out.
void TNZBKingform::requestEnd() {
  endRequest();
  m_fetchButton->setEnabled(true);
  m_kind = Request::None;
  NZBKing_groupscomboChange();
}

void TNZBKingform::requestDone(const SearchHttp::Result &result) {
  // Copied first, because requestEnd sets m_kind back to None and the failure branch still needs
  // the kind after that.
  const Request kind = m_kind;
  if (!result.Ok) {
    requestEnd();
    // A request that kept the list gives back the paging it found.
    if (kind == Request::Nfo || kind == Request::Nzb || kind == Request::Collection) {
      restorePrevNext();
    }
    reportFailure(result);
    emit requestFinished();
    return;
  }
  // Search and Browse share one handler and differ in the flag that tells the parser which layout
  // to expect.
  switch (kind) {
  case Request::Search:
  case Request::Browse:
    showResults(result.Body, kind == Request::Browse);
    break;
  case Request::GroupList:
    showGroupList(result.Body);
    // Page numbers count from 0. If GroupListPages were 3, the replies for pages 0 and 1 would
    // each ask for the next one, and the reply for page 2 would fall through to requestEnd.
    if (m_groupPage + 1 < NzbKingQuery::GroupListPages) {
      ++m_groupPage;
      // Goes to the HTTP object directly, so m_kind stays GroupList and the next reply lands in
      // this case again. The page just read serves as the referer.
      m_http->get(address(NzbKingQuery::groupListPath(m_groupPage)), result.Url);
      return; // still busy: the list goes on
    }
    break;
  case Request::Collection:
    showCollection(result.Body);
    break;
  case Request::Nfo: {
    SearchNfoMarkers markers;
    markers.TitleStart = QStringLiteral("<title>");
    markers.TitleEnd = QStringLiteral("</title>");
    // Uses the file name that NZBKing_viewnfomenuitemClick stored before it sent the request.
    showNfo(result.Body, m_fileBaseName, markers);
    restorePrevNext();
    break;
  }
  case Request::Nzb:
    // m_pending was filled when the user chose the row, so the naming does not depend on what is
    // selected by now.
    SearchQueueing::queueFetched(m_host, result.Body, m_pending, result.Url, m_names.LogPrefix,
                                 m_statusLabel);
    restorePrevNext();
    break;
  case Request::None:
    break;
  }
  requestEnd();
  m_timedStatus->forget();
  // Sent last, so a listener finds the rows, the buttons and m_kind in their final state.
  emit requestFinished();
}

// Search, browse and pages --------------------------------------------------

void TNZBKingform::NZBKing_searchbuttonClick() {
  if (m_busy) {
    return;
  }
  rememberSearch();
  // A new search starts at page 1 with offset 0, whatever page the earlier listing had reached.
  m_pageNumber = 1;
  m_pageOffset = 0;
  m_searchMode = true;
  // Kept as the root of the listing: the page buttons build their paths from it and refuse to run
  // while it is empty.
  m_baseUrl = NzbKingQuery::searchPath(m_searchCombo->currentText());
  startListing(Request::Search, m_baseUrl, address(QStringLiteral("/")));
}

void TNZBKingform::NZBKing_browsebuttonClick() {
  // The entry for all groups names no newsgroup, so there would be nothing to browse.
  if (m_busy || m_groups->allGroupsChosen()) {
    return;
  }
  m_pageNumber = 1;
  m_pageOffset = 0;
  m_searchMode = false;
  m_baseUrl = NzbKingQuery::browsePath(m_groupsCombo->currentText());
  startListing(Request::Browse, m_baseUrl, address(QStringLiteral("/groups/")));
  // Stays off until requestEnd works the state out again.
  m_browseButton->setEnabled(false);
}

void TNZBKingform::NZBKing_nextbuttonClick() {
  if (m_busy || m_baseUrl.isEmpty()) {
    return;
  }
  ++m_pageNumber;
  m_pageOffset += PageStep;
  // Built before startListing, which clears m_nextMarker. Going on from page 1 passes offset 50,
  // from page 2 offset 100; the mode flag tells pagePath which kind of listing it is.
  const QString path = NzbKingQuery::pagePath(m_baseUrl, m_searchMode, m_nextMarker, m_pageOffset);
  startListing(m_searchMode ? Request::Search : Request::Browse, path, address(m_baseUrl));
  m_browseButton->setEnabled(false);
}

void TNZBKingform::NZBKing_prevbuttonClick() {
  // Page 1 has nothing before it, so the number never drops below 1 here.
  if (m_busy || m_baseUrl.isEmpty() || m_pageNumber <= 1) {
    return;
  }
  --m_pageNumber;
  // The floor of 0 keeps the offset from going negative; from page 3 the step is 100 to 50.
  m_pageOffset = qMax(0, m_pageOffset - PageStep);
  const QString path = NzbKingQuery::pagePath(m_baseUrl, m_searchMode, m_prevMarker, m_pageOffset);
  // The path holds the old marker already, so clearing the markers in startListing does no harm.
  // The referer is the last address requested, where going forward uses the start of the listing.
  startListing(m_searchMode ? Request::Search : Request::Browse, path, m_http->lastUrl());
  m_browseButton->setEnabled(false);
  m_fetchButton->setEnabled(false);
}

void TNZBKingform::showResults(const QByteArray &page, bool browse) {
  const NzbKingPage::Parsed parsed = NzbKingPage::parse(page, browse);
  // A page without a token leaves the earlier one in place, so a later NZB request can still use
  // it.
  if (parsed.HasToken) {
    m_csrfToken = parsed.Token;
  }
  QList<int> added;
  for (const TNZBKingResult &row : parsed.Rows) {
    // The size before the append is the index the row is about to get: on an empty list, three
    // rows become records 0, 1 and 2. The model receives these numbers, not the rows.
    added << int(m_records.size());
    m_records << row;
  }
  m_model->appendRows(added);
  // New rows have not been through the filter yet, so it runs again when filter words are set.
  if (!m_filterWords.isEmpty()) {
    onfiltertimerTimer();
  }
  m_prevButton->setEnabled(parsed.PrevEnabled);
  m_nextButton->setEnabled(parsed.NextEnabled);
  // Stored for the next page turn; startListing emptied both before this page was requested.
  m_prevMarker = parsed.PrevMarker;
  m_nextMarker = parsed.NextMarker;
  // Tested before the empty case, because an unreadable page may also yield no rows and would then
  // be reported as a search without results.
  if (parsed.Unreadable) {
    m_statusLabel->setText(LangText(LangConst::str_errorparsingresults));
    logUnreadable(int(page.size()));
  } else if (parsed.Rows.isEmpty()) {
    m_statusLabel->setText(LangText(LangConst::str_noresults));
  } else {
    m_statusLabel->setText(QString::number(m_pageNumber) + QStringLiteral("/???"));
  }
  if (parsed.BrokenRows > 0) {
    logUnreadable(int(page.size()));
  }
}

// Collections, NFO, NZB ------------------------------------------------------

void TNZBKingform::NZBKing_fetchcollmenuitemClick() {
  const QList<int> selected = selectedRecords();
  // Needs exactly one posting that has not been expanded. Without the child test a second call
  // would add the files again, and a file row has no collection of its own to open.
  if (m_busy || selected.size() != 1 || m_model->hasChildren(selected.first()) ||
      m_parentOf.contains(selected.first())) {
    return;
  }
  TNZBKingResult &row = m_records[selected.first()];
  if (row.CollectionLink.isEmpty()) {
    return;
  }
  // Remembered for showCollection, as the selection may have changed by the time the reply
  // arrives.
  m_expandingRecord = selected.first();
  row.CollectionLink = NzbKingQuery::collectionPath(row.CollectionLink);
  startRequest(Request::Collection, row.CollectionLink, m_http->lastUrl());
}

void TNZBKingform::showCollection(const QByteArray &page) {
  const NzbKingPage::Parsed parsed = NzbKingPage::parseCollection(page);
  QList<int> added;
  for (const TNZBKingResult &row : parsed.Rows) {
    // Ties the new file row to its posting. With 50 records held and record 7 being expanded, two
    // files become records 50 and 51, and both map to 7.
    m_parentOf.insert(int(m_records.size()), m_expandingRecord);
    added << int(m_records.size());
    m_records << row;
  }
  m_model->appendChildren(m_expandingRecord, added);
  if (!m_filterWords.isEmpty()) {
    onfiltertimerTimer();
  }
  // The tree shows the proxy, so the model's row has to be mapped before it can be expanded. A
  // negative row means the posting is not found at the top level, and nothing is expanded.
  const int top = m_model->topRowOf(m_expandingRecord);
  if (top >= 0) {
    m_tree->expand(m_proxy->mapFromSource(m_model->index(top, 0)));
  }
  if (parsed.Rows.isEmpty()) {
    logUnreadable(int(page.size()));
  }
  // The listing itself has not changed, so the page buttons return to the state saved by
  // startRequest.
  restorePrevNext();
}

void TNZBKingform::NZBKing_viewnfomenuitemClick() {
  const QList<int> selected = selectedRecords();
  // The size test comes before first(), which must not be called on an empty list.
  if (m_busy || selected.size() != 1 || m_records.at(selected.first()).NfoLink.isEmpty()) {
    return;
  }
  const TNZBKingResult &row = m_records.at(selected.first());
  // Taken now, from the row the user picked, and used when the reply is shown.
  m_fileBaseName = NfoFileNameFromSubject(row.Subject);
  startRequest(Request::Nfo, NzbKingQuery::collectionPath(row.NfoLink), m_http->lastUrl());
}

void TNZBKingform::NZBKing_addtoqueuemenuitemClick(int tag) {
  const QList<int> selected = selectedRecords();
  // mayAdd is asked last, after the cheap tests have ruled out a running request and an empty
  // selection.
  if (m_busy || selected.isEmpty() || !SearchQueueing::mayAdd(m_host, tag)) {
    return;
  }
  // With several records selected, the first one is queued.
  const int record = selected.first();
  const bool fileRow = m_parentOf.contains(record);
  // A file row takes its name from its posting, while a posting falls back to itself. If record 51
  // belongs to 7, the subject comes from 7, but the id sent below is still that of 51.
  const TNZBKingResult &named = m_records.at(m_parentOf.value(record, record));
  std::optional<SearchNzbNaming> naming =
      SearchQueueing::name(m_host, named.Subject, false, tag, this);
  // No naming means the add stops here, before m_pending or the cookie is touched.
  if (!naming) {
    return;
  }
  if (m_separateAction->isChecked()) {
    naming->Choice.Play = false; // separate downloads never play
  }
  m_pending = *naming;
  // The same token goes into the cookie and the form body, so both must be built from the same
  // m_csrfToken.
  m_http->FixedCookie = NzbKingQuery::tokenCookie(m_csrfToken);
  const QByteArray body = NzbKingQuery::nzbBody(m_csrfToken, m_records.at(record).Id);
  // A file row is posted with its posting's collection path, a posting with an empty path.
  startRequest(Request::Nzb,
               NzbKingQuery::nzbPath(fileRow ? NzbKingQuery::collectionPath(named.CollectionLink)
                                             : QString()),
               m_http->lastUrl(), &body);
}

// Group list and favourites ---------------------------------------------------

QString TNZBKingform::groupFile(bool favourites) const {
  // Two files in the same folder: favourites and the fetched list are stored apart, so fetching a
  // new list does not write over the favourites.
  return QDir(m_host.MiscFolder)
      .filePath(favourites ? QStringLiteral("NZBKinggroupfav.zdk")
                           : QStringLiteral("NZBKinggrouplist.zdk"));
}

void TNZBKingform::NZBKing_groupscomboChange() {
  // Browsing needs an idle tab, a box that is not empty and a choice other than all groups.
  // Whoever changes one of these has to call this again.
  m_browseButton->setEnabled(!m_busy && !m_groups->allGroupsChosen() && m_groupsCombo->count() > 0);
}

void TNZBKingform::NZBKing_fetchbuttonClick() {
  if (m_busy) {
    return;
  }
  // Page 0 marks the start of a fetch; showGroupList uses it to tell the first reply from the
  // later ones.
  m_groupPage = 0;
  startRequest(Request::GroupList, NzbKingQuery::groupListPath(0),
               address(QStringLiteral("/groups/")));
  // Both buttons stay off over the whole chain of pages, since requestEnd is not reached before
  // the last reply or a failure.
  m_browseButton->setEnabled(false);
  m_fetchButton->setEnabled(false);
}

void TNZBKingform::showGroupList(const QByteArray &page) {
  const QStringList nzbKingNames = NzbKingPage::groupNames(page);
  // An empty page is logged but does not stop the chain: requestDone still asks for the next one.
  if (nzbKingNames.isEmpty()) {
    logUnreadable(int(page.size()));
  }
  // The flag is true for page 0 alone, so the first page can be told from those that continue the
  // list.
  m_groups->addFetched(nzbKingNames, m_groupPage == 0);
  // Saved once, after the last page, and only when the box holds more than the entry for all
  // groups. If saving fails, the file's path goes to the log.
  if (m_groupPage + 1 == NzbKingQuery::GroupListPages && m_groupsCombo->count() > 1 &&
      !m_groups->saveList()) {
    transmitmsg(false, m_names.LogPrefix + groupFile(false), 2);
  }
  // The entry for all groups is left out: 501 entries are reported as 500 groups.
  m_statusLabel->setText(LangText(LangConst::search_groups_found).arg(m_groupsCombo->count() - 1));
}

void TNZBKingform::NZBKing_favbuttonClick() {
  m_groups->favouritesClicked();
}

void TNZBKingform::NZBKing_addfavbuttonClick() {
  m_groups->addFavourite();
}

void TNZBKingform::NZBKing_remfavbuttonClick() {
  m_groups->removeFavourite();
}

// Popup ------------------------------------------------------------------

void TNZBKingform::NZBKing_popupPopup() {
  const QList<int> selected = selectedRecords();
  // Guards the first() calls below: each stands behind this test in an && chain, so an empty
  // selection never reaches them.
  const bool any = !selected.isEmpty();
  offerEntries(any);
  popupAction(QStringLiteral("NZBKing_copytoclipboardmenuitem"))->setEnabled(any);
  popupAction(QStringLiteral("NZBKing_viewnfomenuitem"))
      ->setEnabled(any && !m_busy && !m_records.at(selected.first()).NfoLink.isEmpty());
  // Repeats the conditions of NZBKing_fetchcollmenuitemClick, which also acts by key and therefore
  // checks them itself.
  m_fetchCollAction->setEnabled(any && !m_busy && !m_model->hasChildren(selected.first()) &&
                                !m_parentOf.contains(selected.first()));
}

// Record numbers start again at 0 afterwards, so a parent entry left behind would attach new rows
// to the wrong posting. The model goes first, while the records it refers to still exist.
void TNZBKingform::NZBKing_clearmenuitemClick() {
  m_model->clear();
  m_records.clear();
  m_parentOf.clear();
  m_expandingRecord = -1;
}

void TNZBKingform::NZBKing_copytoclipboardmenuitemClick() {
  // Copies the subject of the first selected record and leaves the clipboard alone when nothing is
  // selected.
  const QList<int> selected = selectedRecords();
  if (!selected.isEmpty()) {
    QApplication::clipboard()->setText(m_records.at(selected.first()).Subject);
  }
}

void TNZBKingform::NZBKing_separatedownload_menuitemClick() {
  // The setting lives in the action's check mark; NZBKing_addtoqueuemenuitemClick reads it from
  // there.
  showStatusFor3Seconds(m_separateAction->isChecked()
                            ? LangText(LangConst::str_separate_dwnlds_on)
                            : LangText(LangConst::str_separate_dwnlds_off));
}

// Settings ---------------------------------------------------------------

void TNZBKingform::LoadSettingsFromFile(const QString &FileName, bool Full) {
  IniFile ini;
  ini.load(FileName);
  // Falls back to the built-in host when the key is not in the file.
  m_serviceHost = ini.readString(SearchTabControls::MiscSection,
                                 QStringLiteral("NZBKingServiceHost"), defaultServiceHost());
  SearchTabControls::loadColumns(ini, NzbKingColumnSection, m_tree->header(),
                                 {95, 95, 95, 95, 95, 95, 30}, {1, 2, 3, 4, 5, 6, 0});
  // The group list and the search history are read on a full load only, while the host, columns,
  // widths and toolbars are read each time.
  if (Full) {
    // Without a saved list the box keeps the entries it already has.
    if (QFile::exists(groupFile(false))) {
      m_groups->showList();
    }
    loadHistory(ini, SearchTabControls::MiscSection, QStringLiteral("NZBKingsearchstrings"));
  }
  // The numbers 250, 180 and 150 are the widths handed over as defaults for the three boxes.
  SearchTabControls::loadBoxWidth(ini, NzbKingToolbarSection,
                                  QStringLiteral("NZBKingTB1SearchWidth"), 250, m_searchCombo);
  SearchTabControls::loadBoxWidth(ini, NzbKingToolbarSection,
                                  QStringLiteral("NZBKingTB2GroupsWidth"), 180, m_groupsCombo);
  SearchTabControls::loadBoxWidth(ini, NzbKingToolbarSection,
                                  QStringLiteral("NZBKingTB3FilterWidth"), 150, m_filterEdit);
  RestoreToolbarDock(ini, NzbKingToolbarSection, 3);
}

void TNZBKingform::SaveSettingsToFile(const QString &FileName, bool Full) {
  IniFile ini;
  ini.load(FileName); // keeps the keys of others
  // The layout of columns, boxes and toolbars is written on a full save only. The host and the
  // history below are written each time.
  if (Full) {
    SearchTabControls::saveColumns(ini, NzbKingColumnSection, m_tree->header());
    SearchTabControls::saveBoxWidth(ini, NzbKingToolbarSection,
                                    QStringLiteral("NZBKingTB1SearchWidth"), m_searchCombo);
    SearchTabControls::saveBoxWidth(ini, NzbKingToolbarSection,
                                    QStringLiteral("NZBKingTB2GroupsWidth"), m_groupsCombo);
    SearchTabControls::saveBoxWidth(ini, NzbKingToolbarSection,
                                    QStringLiteral("NZBKingTB3FilterWidth"), m_filterEdit);
    saveToolbarDock(ini, NzbKingToolbarSection, 3);
  }
  ini.writeString(SearchTabControls::MiscSection, QStringLiteral("NZBKingServiceHost"),
                  m_serviceHost);
  saveHistory(ini, SearchTabControls::MiscSection, QStringLiteral("NZBKingsearchstrings"));
  // The changes are made in memory up to here, so nothing reaches the file before this call.
  writeSettings(ini, FileName);
}

/*
 * Adapts the shared paged search tab to NZBSearch by supplying names, columns, query paths and
 * page parsing. The base class asks for a path through searchQuery or browseQuery and hands the
 * reply to readPage, which stores the rows in m_records. From then on links and recordData look
 * rows up by their index in that list.
 */
#include "search/ui/TNZBSearchForm.h"

#include "search/NzbSearchPage.h"
#include "search/ui/ResultColumns.h"
#include "search/ui/SearchResultModel.h"
#include "search/ui/SearchTabControls.h"

namespace {

// A free function, since the shape is passed to the base constructor before the form exists.
PagedSearchTabShape nzbSearchShape() {
  PagedSearchTabShape s;
  s.ObjectName = QStringLiteral("NZBSearchForm");
  s.Prefix = QStringLiteral("NZBSrch_");
  s.MenuPrefix = QStringLiteral("NZBSrch_");
  s.KeyPrefix = QStringLiteral("NZBSrch");
  s.ToolbarPrefix = QStringLiteral("NZBSrchTB");
  s.ColumnSection = QStringLiteral("NZBSrch tree");
  s.TreeName = QStringLiteral("nzbsrch_tree");
  s.PopupName = QStringLiteral("NZBSrch_popup");
  s.PlayEntryName = QStringLiteral("NZBSrch_playNZB_menuitem");
  s.SettingsFile = TNZBSearchForm::settingsFile();
  s.DefaultHost = TNZBSearchForm::defaultServiceHost();
  s.LogPrefix = QStringLiteral("[NZBSearch] ");
  // The six headers, widths and positions belong together by order, and NzbSearchColumns follows
  // the same order.
  s.Headers = {QStringLiteral("Subject"), QStringLiteral("Size"),  QStringLiteral("Files"),
               QStringLiteral("Age"),     QStringLiteral("Group"), QStringLiteral("Poster")};
  s.Widths = {600, 75, 40, 40, 100, 100};
  s.DefaultPositions = {1, 2, 3, 4, 5, 6};
  return s;
}

namespace Col = ResultColumns;

// Files is column 2 and age column 3, as in the headers. The age goes out as a double, so the
// value stays a number and not text.
const ResultColumn<TNZBSearchResult> NzbSearchColumns[] = {
    Col::subject<TNZBSearchResult>(),
    Col::size<TNZBSearchResult>(),
    Col::files<TNZBSearchResult>(),
    Col::age<TNZBSearchResult>(
        [](const TNZBSearchResult &r) -> QVariant { return double(r.AgeMinutes); }),
    Col::group<TNZBSearchResult>(),
    Col::poster<TNZBSearchResult>(),
};

} // namespace

TNZBSearchForm::TNZBSearchForm(const SearchTabHost &host, QWidget *parent)
    : PagedSearchTab(host, nzbSearchShape(), parent) {}

QString TNZBSearchForm::searchQuery(const QString &text, const NzbClubFilters &f) const {
  return NzbSearchQuery::search(text, f);
}

QString TNZBSearchForm::browseQuery(const QString &link, const NzbClubFilters &f) const {
  return NzbSearchQuery::browse(link, f);
}

PagedSearchTab::PageRead TNZBSearchForm::readPage(const QByteArray &body, bool pageRequest) {
  const NzbSearchPage::Parsed parsed = NzbSearchPage::parse(body, pageRequest);
  // Appending keeps the indexes of earlier records valid: with 100 held, the next page starts at
  // record 100.
  m_records << parsed.Rows;
  return pageRead(parsed);
}

// Copies the fields into a neutral form, so the base class can work without knowing
// TNZBSearchResult.
PagedSearchTab::RecordLinks TNZBSearchForm::links(int record) const {
  const TNZBSearchResult &r = m_records.at(record);
  RecordLinks l;
  l.Subject = r.Subject;
  l.Nzb = r.NzbLink;
  l.Group = r.GroupLink;
  l.Poster = r.PosterLink;
  l.PasswordProtected = r.PasswordProtected;
  return l;
}

QVariant TNZBSearchForm::recordData(int record, int column, int role) const {
  const TNZBSearchResult &r = m_records.at(record);
  // The lock icon belongs to the subject column; for other columns and unprotected rows the answer
  // is an empty value.
  if (role == Qt::DecorationRole) {
    return column == 0 && r.PasswordProtected ? QVariant(SearchTabControls::passwordIcon())
                                              : QVariant();
  }
  // Two or more files count as a collection: a row with 1 passes false, a row with 2 passes true.
  return columnData<TNZBSearchResult>(r, NzbSearchColumns, column, role, r.Files >= 2);
}

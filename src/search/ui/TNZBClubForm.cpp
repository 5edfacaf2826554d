/*
 * Supplies a paged search tab with the parts that differ for one service: control names and column
 * layout, the query for a search or a browse, and the reading of a reply. Parsed rows collect in
 * m_records, and the record numbers passed to links and recordData are positions in that list. The
 * column numbers tie the shape's headers, the column table and the icon choice together, so a
 * column moved in one place must move in the others.
 */
#include "search/ui/TNZBClubForm.h"

#include "foundation/ui/ThemeIcons.h"
#include "search/NzbClubPage.h"
#include "search/ui/ResultColumns.h"
#include "search/ui/SearchResultModel.h"
#include "search/ui/SearchTabControls.h"

#include <QIcon>

namespace {

// Filled before the base class is constructed, so it may call only static members of TNZBClubForm.
PagedSearchTabShape nzbClubShape() {
  PagedSearchTabShape s;
  s.ObjectName = QStringLiteral("NZBClubForm");
  s.Prefix = QStringLiteral("NZBclub_");
  s.MenuPrefix = QStringLiteral("NZBClub_");
  s.KeyPrefix = QStringLiteral("nzbclub");
  s.ToolbarPrefix = QStringLiteral("nzbclubTB");
  s.ColumnSection = QStringLiteral("nzbclub tree");
  s.TreeName = QStringLiteral("nzbclub_tree");
  s.PopupName = QStringLiteral("NZBClub_popup");
  s.PlayEntryName = QStringLiteral("NZBClub_playNZB_menuitem");
  s.SettingsFile = TNZBClubForm::settingsFile();
  s.DefaultHost = TNZBClubForm::defaultServiceHost();
  s.LogPrefix = QStringLiteral("[NZBClub] ");
  // Headers, Widths and DefaultPositions each hold eight entries, one per column in the order of
  // NzbClubColumns.
  s.Headers = {QStringLiteral("Subject"), QStringLiteral("Size"),  QStringLiteral("Files"),
               QStringLiteral("Age"),     QStringLiteral("Group"), QStringLiteral("Poster"),
               QStringLiteral("Nfo"),     QStringLiteral("%")};
  s.Widths = {600, 75, 40, 40, 100, 100, 30, 40};
  s.DefaultPositions = {1, 2, 3, 4, 5, 6, 7, 8};
  s.SecureButton = true;
  s.PageSizeBox = true;
  s.Nfo = true;
  return s;
}

QIcon problemIcon() {
  return ThemeIcon(QStringLiteral("dialog-error"));
}

QIcon warningIcon() {
  return ThemeIcon(QStringLiteral("dialog-warning"));
}

namespace Col = ResultColumns;

// The NFO column sorts by whether there is one; the percentage stands where
// the list puts text.
const ResultColumn<TNZBClubResult> NzbClubColumns[] = {
    Col::subject<TNZBClubResult>(),
    Col::size<TNZBClubResult>(),
    Col::files<TNZBClubResult>(),
    Col::age<TNZBClubResult>(
        [](const TNZBClubResult &r) -> QVariant { return double(r.AgeMinutes); }),
    Col::group<TNZBClubResult>(),
    Col::poster<TNZBClubResult>(),
    {[](const TNZBClubResult &) -> QVariant { return QString(); },
     [](const TNZBClubResult &r) -> QVariant { return r.HasNfo ? 1 : 0; }},
    Col::percent<TNZBClubResult>(0),
};

} // namespace

TNZBClubForm::TNZBClubForm(const SearchTabHost &host, QWidget *parent)
    : PagedSearchTab(host, nzbClubShape(), parent) {}

QString TNZBClubForm::searchQuery(const QString &text, const NzbClubFilters &f) const {
  return NzbClubQuery::search(text, f);
}

QString TNZBClubForm::browseQuery(const QString &link, const NzbClubFilters &f) const {
  return NzbClubQuery::browse(link, f);
}

// Appends to m_records and does not empty it, so earlier record numbers stay valid until
// clearRecords runs.
PagedSearchTab::PageRead TNZBClubForm::readPage(const QByteArray &body, bool pageRequest) {
  const NzbClubPage::Parsed parsed = NzbClubPage::parse(body, pageRequest);
  m_records << parsed.Rows;
  return pageRead(parsed);
}

PagedSearchTab::RecordLinks TNZBClubForm::links(int record) const {
  const TNZBClubResult &r = m_records.at(record);
  RecordLinks l;
  l.Subject = r.Subject;
  l.Nzb = r.NzbLink;
  l.Group = r.GroupLink;
  l.Poster = r.PosterLink;
  // An empty View link stands for a row without an NFO, whatever ViewLink holds.
  l.View = r.HasNfo ? r.ViewLink : QString();
  l.PasswordProtected = r.PasswordProtected;
  return l;
}

QVariant TNZBClubForm::recordData(int record, int column, int role) const {
  const TNZBClubResult &r = m_records.at(record);
  if (role != Qt::DecorationRole) {
    return columnData<TNZBClubResult>(r, NzbClubColumns, column, role, r.Files >= 2);
  }
  // The subject has room for one icon, so the first match wins: a protected posting that also has
  // a problem shows the password icon.
  if (column == 0) {
    if (r.PasswordProtected) {
      return SearchTabControls::passwordIcon();
    }
    if (r.Problem) {
      return problemIcon();
    }
    if (r.Warning) {
      return warningIcon();
    }
  }
  // Column 6 is the Nfo column, whose display text is empty; the icon is what marks it.
  if (column == 6 && r.HasNfo) {
    return SearchTabControls::nfoIcon();
  }
  return {};
}

#include "search/ui/TNZBSearchForm.h"

#include "search/NzbSearchPage.h"
#include "search/ui/SearchResultModel.h"
#include "search/ui/SearchTabControls.h"

namespace {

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
  s.Headers = {QStringLiteral("Subject"), QStringLiteral("Size"),  QStringLiteral("Files"),
               QStringLiteral("Age"),     QStringLiteral("Group"), QStringLiteral("Poster")};
  s.Widths = {600, 75, 40, 40, 100, 100};
  s.DefaultPositions = {1, 2, 3, 4, 5, 6};
  return s;
}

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
  m_records << parsed.Rows;
  return pageRead(parsed);
}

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
  switch (role) {
  case Qt::DisplayRole:
    switch (column) {
    case 0:
      return r.Subject;
    case 1:
      return r.SizeText;
    case 2:
      return QString::number(r.Files);
    case 3:
      return r.AgeText;
    case 4:
      return r.Group;
    default:
      return r.Poster;
    }
  case SearchResultModel::SortRole:
    switch (column) {
    case 0:
      return r.Subject;
    case 1:
      return double(r.Size);
    case 2:
      return r.Files;
    case 3:
      return double(r.AgeMinutes);
    case 4:
      return r.Group;
    default:
      return r.Poster;
    }
  case SearchResultModel::SubjectRole:
    return r.Subject;
  case Qt::DecorationRole:
    if (column == 0 && r.PasswordProtected) {
      return SearchTabControls::passwordIcon();
    }
    return {};
  case Qt::TextAlignmentRole:
    if (column == 1 || column == 3) {
      return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (column == 2) {
      return int(Qt::AlignCenter);
    }
    return {};
  case Qt::BackgroundRole:
  case Qt::ForegroundRole:
    return SearchTabControls::rowColour(r.Incomplete, r.Files >= 2, role);
  default:
    return {};
  }
}

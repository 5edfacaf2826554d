#include "search/ui/TNZBClubForm.h"

#include "foundation/ui/ThemeIcons.h"
#include "search/NzbClubPage.h"
#include "search/ui/SearchResultModel.h"
#include "search/ui/SearchTabControls.h"

#include <QIcon>

namespace {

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

} // namespace

TNZBClubForm::TNZBClubForm(const SearchTabHost &host, QWidget *parent)
    : PagedSearchTab(host, nzbClubShape(), parent) {}

QString TNZBClubForm::searchQuery(const QString &text, const NzbClubFilters &f) const {
  return NzbClubQuery::search(text, f);
}

QString TNZBClubForm::browseQuery(const QString &link, const NzbClubFilters &f) const {
  return NzbClubQuery::browse(link, f);
}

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
  l.View = r.HasNfo ? r.ViewLink : QString();
  l.PasswordProtected = r.PasswordProtected;
  return l;
}

QVariant TNZBClubForm::recordData(int record, int column, int role) const {
  const TNZBClubResult &r = m_records.at(record);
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
    case 5:
      return r.Poster;
    case 7:
      return QString::number(double(r.Percent), 'f', 1);
    default:
      return QString();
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
    case 5:
      return r.Poster;
    case 6:
      return r.HasNfo ? 1 : 0;
    default:
      return double(r.Percent);
    }
  case SearchResultModel::SubjectRole:
    return r.Subject;
  case Qt::DecorationRole:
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
    if (column == 6 && r.HasNfo) {
      return SearchTabControls::nfoIcon();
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

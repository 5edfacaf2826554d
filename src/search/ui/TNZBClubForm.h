#pragma once

#include "search/TNZBClubResult.h"
#include "search/ui/PagedSearchTab.h"

// The NZBClub tab: searches the service with the filters of its option
// toolbars, lists the results page by page, browses a row's group or poster,
// shows a posting's NFO and queues a posting.
class TNZBClubForm : public PagedSearchTab {
  Q_OBJECT
public:
  explicit TNZBClubForm(const SearchTabHost &host, QWidget *parent = nullptr);

  static QString settingsFile() { return QStringLiteral("nzbclub_tab.zdk"); }
  static QString defaultServiceHost() { return QStringLiteral("www.nzbclub.com"); }
  const QList<TNZBClubResult> &records() const { return m_records; }

protected:
  QString searchQuery(const QString &text, const NzbClubFilters &f) const override;
  QString browseQuery(const QString &link, const NzbClubFilters &f) const override;
  PageRead readPage(const QByteArray &body, bool pageRequest) override;
  int recordCount() const override { return int(m_records.size()); }
  void clearRecords() override { m_records.clear(); }
  QVariant recordData(int record, int column, int role) const override;
  RecordLinks links(int record) const override;

private:
  QList<TNZBClubResult> m_records;
};

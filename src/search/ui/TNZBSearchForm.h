/*
 * Holds what is particular to this service in a paged search tab: the query strings, the page
 * reader and the row data, with one list of results behind the count, the links and the tree's
 * cells.
 */
#pragma once

#include "search/TNZBSearchResult.h"
#include "search/ui/PagedSearchTab.h"

// The NZBSearch tab: the NZBClub tab's design over the NZBSearch service,
// ten results a page, without NFO viewing.
class TNZBSearchForm : public PagedSearchTab {
  Q_OBJECT
public:
  explicit TNZBSearchForm(const SearchTabHost &host, QWidget *parent = nullptr);

  static QString settingsFile() { return QStringLiteral("nzbsearch_tab.zdk"); }
  static QString defaultServiceHost() { return QStringLiteral("www.nzbsearch.net"); }
  // Hands out a reference to the live list, so clearRecords empties it for a caller that still
  // holds it.
  const QList<TNZBSearchResult> &records() const { return m_records; }

protected:
  QString searchQuery(const QString &text, const NzbClubFilters &f) const override;
  QString browseQuery(const QString &link, const NzbClubFilters &f) const override;
  PageRead readPage(const QByteArray &body, bool pageRequest) override;
  int recordCount() const override { return int(m_records.size()); }
  void clearRecords() override { m_records.clear(); }
  QVariant recordData(int record, int column, int role) const override;
  RecordLinks links(int record) const override;

private:
  QList<TNZBSearchResult> m_records;
};

/*
 * Filters and sorts the group list for display. It reads the records straight from GroupListModel,
 * which is also its source model, so source row numbers index the records directly and the model
 * must outlive the filter. Each setter invalidates the filter, and the rows are tested again.
 */
#include "newsgroups/GroupListFilter.h"

#include "foundation/SubjectUtils.h"
#include "newsgroups/GroupListModel.h"

GroupListFilter::GroupListFilter(GroupListModel &groups, QObject *parent)
    : QSortFilterProxyModel(parent), m_groups(groups) {
  setSourceModel(&groups);
  // Checking a row changes what the favourite view shows.
  setDynamicSortFilter(true);
}

void GroupListFilter::setWords(const QStringList &words, bool caseInsensitive) {
  m_words = words;
  m_caseInsensitive = caseInsensitive;
  invalidateFilter();
}

void GroupListFilter::setFavouritesOnly(bool on) {
  m_favouritesOnly = on;
  invalidateFilter();
}

QString GroupListFilter::statusText() const {
  return QString::number(rowCount()) + QLatin1Char('/') + QString::number(m_groups.rowCount());
}

bool GroupListFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
  const TNewsgroupRecord &g = m_groups.group(sourceRow);
  if (m_favouritesOnly && !g.Checked) {
    return false;
  }
  return MatchSubjectFilter(m_words, g.Name, true, m_caseInsensitive);
}

bool GroupListFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const {
  const TNewsgroupRecord &a = m_groups.group(left.row());
  const TNewsgroupRecord &b = m_groups.group(right.row());
  // The views show counts as text, so the records are compared instead: as text "10" would sort
  // before "9". Unknown columns sort by name.
  switch (left.column()) {
  case GroupListModel::CountColumn:
    return a.ArticleCount < b.ArticleCount;
  case GroupListModel::PostingColumn:
    return !a.PostingAllowed && b.PostingAllowed;
  default:
    return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
  }
}

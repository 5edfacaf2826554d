/*
 * Filters and sorts the XPAT results between the model and its view. Both overrides read the row
 * records straight from the source model, so they work on raw values, not on display texts, and
 * the model must outlive the filter.
 */
#include "newsgroups/XpatResultFilter.h"

#include "foundation/SubjectUtils.h"
#include "newsgroups/XpatResultModel.h"

XpatResultFilter::XpatResultFilter(XpatResultModel &results, QObject *parent)
    : QSortFilterProxyModel(parent), m_results(results) {
  setSourceModel(&results);
  // Rows are filtered and placed again when the model reports changed data, so a growing post
  // moves while lines arrive.
  setDynamicSortFilter(true);
}

void XpatResultFilter::setWords(const QStringList &words, bool include, bool caseInsensitive) {
  m_words = words;
  m_include = include;
  m_caseInsensitive = caseInsensitive;
  // Must follow the three assignments, because the rows are tested again with the stored values.
  invalidateFilter();
}

bool XpatResultFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
  if (m_words.isEmpty()) {
    return true;
  }
  return MatchSubjectFilter(m_words, m_results.row(sourceRow)->Subject, m_include,
                            m_caseInsensitive);
}

// The proxy passes source indexes here, so their rows fit m_results directly.
bool XpatResultFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const {
  const TXPATResultData &a = *m_results.row(left.row());
  const TXPATResultData &b = *m_results.row(right.row());
  switch (left.column()) {
  case XpatResultModel::SubjectColumn:
    return a.Subject.compare(b.Subject, Qt::CaseInsensitive) < 0;
  case XpatResultModel::SizeColumn:
    return a.Bytes < b.Bytes;
  case XpatResultModel::PartsColumn:
    return a.FoundCount < b.FoundCount;
  case XpatResultModel::AgeColumn:
    // Rows without a readable date hold 0 and come first in ascending order.
    return a.PostDate < b.PostDate;
  case XpatResultModel::GroupColumn:
    return a.Group.compare(b.Group, Qt::CaseInsensitive) < 0;
  case XpatResultModel::PosterColumn:
    return a.Poster.compare(b.Poster, Qt::CaseInsensitive) < 0;
  default:
    return left.row() < right.row();
  }
}

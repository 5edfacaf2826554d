#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

class XpatResultModel;

// What xptree shows of the XPAT results: every row, or with filter words
// the rows whose subject holds every word (include) or not (exclude);
// sorted by subject or group or poster (ignoring case), size, parts found or
// post date. The status column does not sort.
class XpatResultFilter : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit XpatResultFilter(XpatResultModel &results, QObject *parent = nullptr);

  void setWords(const QStringList &words, bool include, bool caseInsensitive);
  const QStringList &words() const { return m_words; }
  bool include() const { return m_include; }

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
  bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
  XpatResultModel &m_results;
  QStringList m_words;
  bool m_include = true;
  bool m_caseInsensitive = true;
};

#pragma once

#include "search/SearchTarget.h"

#include <QPointer>

class QAbstractButton;
class QComboBox;

// A search tab's search box and Search button as a global-search target.
class SearchBoxTarget : public SearchTarget {
public:
  explicit SearchBoxTarget(QComboBox *box = nullptr, QAbstractButton *searchButton = nullptr);

  void setSearchWords(const QString &words) override;
  bool searchIdle() const override;
  void startSearch() override;
  void clearSearchHistory() override;

private:
  QPointer<QComboBox> m_box;
  QPointer<QAbstractButton> m_button;
};

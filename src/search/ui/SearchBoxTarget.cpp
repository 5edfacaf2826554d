/*
 * Drives a search combo box and its button from outside, both held by a QPointer so that a deleted
 * widget turns the call into a no-op.
 */
#include "search/ui/SearchBoxTarget.h"

#include <QAbstractButton>
#include <QComboBox>

SearchBoxTarget::SearchBoxTarget(QComboBox *box, QAbstractButton *searchButton)
    : m_box(box), m_button(searchButton) {}

void SearchBoxTarget::setSearchWords(const QString &words) {
  if (m_box) {
    m_box->setEditText(words);
  }
}

bool SearchBoxTarget::searchIdle() const {
  return m_button && m_button->isEnabled();
}

void SearchBoxTarget::startSearch() {
  if (searchIdle()) {
    m_button->click();
  }
}

void SearchBoxTarget::clearSearchHistory() {
  if (!m_box) {
    return;
  }
  // clear() would also empty the edit line, hence the copy.
  const QString text = m_box->currentText();
  m_box->clear();
  m_box->setEditText(text);
}

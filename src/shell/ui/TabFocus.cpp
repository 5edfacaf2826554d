#include "shell/ui/TabFocus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <iterator>

namespace {

// The search boxes by tab, as the tabs name them.
const char *const SearchBoxes[] = {
    "downtoolfilteredit",  "NG_filteredit",        "XPAT_searchcombo",    "NZBSrch_search_combo",
    "NZBidx_search_combo", "NZBclub_search_combo", "NZBKing_searchcombo", "BS_searchcombo"};
// Those that the automatic focus gives the focus to (not the queue's and the
// newsgroups' filters).
constexpr int FirstAutofocusBox = 2;

QWidget *findBox(QWidget *sheet, int first) {
  if (sheet == nullptr) {
    return nullptr;
  }
  for (int i = first; i < int(std::size(SearchBoxes)); ++i) {
    if (auto *box = sheet->findChild<QWidget *>(QString::fromLatin1(SearchBoxes[i]))) {
      return box;
    }
  }
  return nullptr;
}

} // namespace

QWidget *TabSearchBox(QWidget *sheet) {
  return findBox(sheet, 0);
}

QWidget *TabAutofocusSearchBox(QWidget *sheet) {
  return findBox(sheet, FirstAutofocusBox);
}

bool SelectAllInFocusedWidget() {
  QWidget *focus = QApplication::focusWidget();
  if (auto *edit = qobject_cast<QLineEdit *>(focus)) {
    edit->selectAll();
    return true;
  }
  if (auto *combo = qobject_cast<QComboBox *>(focus); combo && combo->lineEdit()) {
    combo->lineEdit()->selectAll();
    return true;
  }
  if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
    plain->selectAll();
    return true;
  }
  if (auto *rich = qobject_cast<QTextEdit *>(focus)) {
    rich->selectAll();
    return true;
  }
  auto *view = qobject_cast<QAbstractItemView *>(focus);
  if (view == nullptr && focus != nullptr) {
    view = qobject_cast<QAbstractItemView *>(focus->parentWidget()); // its viewport
  }
  if (view != nullptr && view->selectionMode() != QAbstractItemView::SingleSelection &&
      view->selectionMode() != QAbstractItemView::NoSelection) {
    view->selectAll();
    return true;
  }
  return false;
}

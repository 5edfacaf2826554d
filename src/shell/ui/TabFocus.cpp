#include "shell/ui/TabFocus.h"

#include "foundation/SearchTabKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <iterator>

namespace {

// The search boxes of the tabs that are no web search, in the order the
// automatic focus counts them: the queue's and the newsgroups' filters (which
// it skips), then the XPAT search.
const char *const OwnTabBoxes[] = {"downtoolfilteredit", "NG_filteredit", "XPAT_searchcombo"};
constexpr int FirstAutofocusBox = 2;

// A web search tab's search box is the first box its layout keeps, so a new
// row of SearchTabKeyRows brings its box along.
QWidget *findWebSearchBox(QWidget *sheet) {
  for (const SearchTabKeys &row : SearchTabKeyRows) {
    if (auto *box = sheet->findChild<QWidget *>(QString::fromLatin1(row.layout.widths[0].widget))) {
      return box;
    }
  }
  return nullptr;
}

QWidget *findBox(QWidget *sheet, int first) {
  if (sheet == nullptr) {
    return nullptr;
  }
  for (int i = first; i < int(std::size(OwnTabBoxes)); ++i) {
    if (auto *box = sheet->findChild<QWidget *>(QString::fromLatin1(OwnTabBoxes[i]))) {
      return box;
    }
  }
  return findWebSearchBox(sheet);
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

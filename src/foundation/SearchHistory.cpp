/*
 * Keeps a most-recent-first list of search texts within a limit.
 */
#include "foundation/SearchHistory.h"

void ManageSearchCombos(QStringList &items, const QString &text, int limit) {
  if (text.trimmed().isEmpty()) {
    return;
  }
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (items.at(i).compare(text, Qt::CaseInsensitive) == 0) {
      items.removeAt(i);
      break;
    }
  }
  items.prepend(text);
  // A zero or negative limit empties the list, the new text included.
  while (items.size() > qMax(0, limit)) {
    items.removeLast();
  }
}

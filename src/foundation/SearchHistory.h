#pragma once

#include <QString>
#include <QStringList>

// The search box's history before a search: the trimmed text empty leaves it;
// otherwise the text goes to the top as typed (an item that differs only in
// letter case is replaced by it) and the oldest items go while more than
// limit remain.
void ManageSearchCombos(QStringList &items, const QString &text, int limit);

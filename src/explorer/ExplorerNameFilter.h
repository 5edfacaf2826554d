#pragma once

#include <QString>
#include <QStringList>

// The explorer's name filter: the box's text, trimmed, split at blanks into
// words; a name passes when every word occurs in it. Without regard to case
// only the letters A to Z are folded.
namespace ExplorerNameFilter {

QStringList words(const QString &text);
bool matches(const QStringList &words, const QString &name, bool caseInsensitive);

} // namespace ExplorerNameFilter

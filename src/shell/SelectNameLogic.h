#pragma once

#include <QString>
#include <QStringList>

// What the "Enter name" dialog computes, apart from its window: the names it
// offers for a subject, the folders a name gives, and the previous names.
namespace SelectNameLogic {

struct Candidates {
  QStringList Names; // the subject first, a release name (when found) second, then its words
  int Selected = 0;
};

// The subject, its blank-separated words, and a release name guessed from
// it (a dotted release token, or the base of a quoted or blank-delimited
// file name) at position 1. With preferReleaseName, entry 1 is chosen when
// there is more than one entry.
Candidates candidateNames(const QString &subject, bool preferReleaseName);

// A file name without its extension and without a second suffix after the
// last "-" (".part01", ".vol00+01"): "Show-GRP.part01.rar" gives "Show-GRP".
QString baseName(const QString &fileName);

// The name a collection gets from the name box: a bare safe file name, so
// no typed or guessed name can reach outside the chosen folder.
QString collectionName(const QString &typed);

// The folder of a collection: base, then "/$GROUP" when addGroup, then
// "/" and the collection name when addName; normalised, ending in "/".
QString folderFor(const QString &base, bool addGroup, bool addName, const QString &typedName);

// Puts name at the top of the previous names: an entry equal without
// regard to case is replaced by it; the list is then cut to limit entries.
void rememberName(QStringList &history, const QString &name, int limit);

} // namespace SelectNameLogic

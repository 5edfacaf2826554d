/*
 * Works out which list rows stay visible for the words typed and steps the filter toggles to their
 * next mode. Both filters fill a Visibility with one flag per row and count the shown ones as they
 * go, which statusText() then prints.
 */
#include "shell/ListFilters.h"

#include "foundation/SubjectUtils.h"

namespace ListFilters {

QStringList filterWords(const QString &boxText) {
  return boxText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

int nextQueueMode(int mode) {
  switch (mode) {
  case 20:
    return 21;
  case 21:
    return 23;
  case 23:
    return 24;
  // Takes in 24, the end of the round, as well as unknown values.
  default:
    return 20;
  }
}

int nextXpatMode(int mode) {
  return mode == XpatInclude ? XpatExclude : XpatInclude;
}

QString Visibility::statusText() const {
  return QString::number(VisibleCount) + QLatin1Char('/') + QString::number(TotalCount());
}

Visibility filterNewsgroups(const QList<NewsgroupRow> &rows, const QStringList &words, bool allDown,
                            bool caseInsensitive) {
  Visibility result;
  result.Visible.reserve(rows.size());
  for (const NewsgroupRow &row : rows) {
    const bool passes = MatchSubjectFilter(words, row.Name, true, caseInsensitive);
    const bool visible = passes && (allDown || row.Favourite);
    result.Visible.append(visible);
    result.VisibleCount += visible ? 1 : 0;
  }
  return result;
}

Visibility filterXpat(const QStringList &subjects, const QStringList &words, int mode,
                      bool caseInsensitive) {
  Visibility result;
  result.Visible.reserve(subjects.size());
  // A mode other than 7 counts as include, not only 6.
  const bool include = mode != XpatExclude;
  for (const QString &subject : subjects) {
    const bool visible =
        words.isEmpty() || MatchSubjectFilter(words, subject, include, caseInsensitive);
    result.Visible.append(visible);
    result.VisibleCount += visible ? 1 : 0;
  }
  return result;
}

} // namespace ListFilters

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The word filters of the main window's lists: the newsgroup list and the
// XPAT results (the download queue's filter lives with its view and uses
// the same word test, MatchSubjectFilter). Rows are shown or hidden, never
// removed; these routines decide which.
namespace ListFilters {

// The words of a filter box: split at blanks, empty words dropped (a box of
// blanks alone gives none).
QStringList filterWords(const QString &boxText);

// The toggles' modes: the queue 20, 21, 23, 24 and round again (any other
// value gives 20); XPAT 6 and 7.
int nextQueueMode(int mode);
int nextXpatMode(int mode);
inline constexpr int XpatInclude = 6;
inline constexpr int XpatExclude = 7;

struct NewsgroupRow {
  QString Name;
  bool Favourite = false; // checked
};

struct Visibility {
  QList<bool> Visible; // one per row, in row order
  int VisibleCount = 0;
  // The newsgroup list's status label: visible count, "/" and all rows.
  QString statusText() const;
  int TotalCount() const { return int(Visible.size()); }
};

// Newsgroups: a row passes when every word is in its name; with "All" down
// every passing row shows, otherwise only the passing favourites.
Visibility filterNewsgroups(const QList<NewsgroupRow> &rows, const QStringList &words, bool allDown,
                            bool caseInsensitive);

// XPAT results by subject: every row with no words, otherwise the rows the
// words include (mode 6) or exclude (mode 7).
Visibility filterXpat(const QStringList &subjects, const QStringList &words, int mode,
                      bool caseInsensitive);

} // namespace ListFilters

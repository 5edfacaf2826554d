#pragma once

#include <QString>
#include <QStringList>

// Reading part counters and file names out of Usenet subjects, and the
// wildcard and word filters. Stateless; any thread unless said otherwise.

// Reads the part counter "(x/y)" (or "x/y)") at the end of an NZB file's
// subject. True when a counter was read; it is then cut out of Subject with
// one blank before it (an x of 0 leaves " (0part)" and gives 1 of 1). A total
// below 1 or a part above the total gives 1 of 1 and leaves Subject as it is.
// Trailing blanks are trimmed from Subject in every case. A counter whose
// numbers do not fit 32 bits counts as no counter.
bool ExtractPartCounter(QString &Subject, int &Part, int &Total);

// Reads the last strict "(x/y)" counter of an XOVER subject. The counter is
// removed (with the blank before it) only when it starts the subject or
// follows a blank; a counter glued to a word stays, its numbers are still
// returned. True when a counter was found.
bool ExtractLastPartCounter(QString &Subject, int &Part, int &Total);

// The file name a subject announces: the first quoted name with a known
// extension, else the first blank-delimited one, else the whole subject.
// Uses one expression compiled on first use: call it from the main thread.
void ExtractFileNameFromSubject(const QString &Subject, QString &FileName);

// The base name (without extension) under which an NFO from a search result
// is saved, made a bare safe file name.
QString NfoFileNameFromSubject(const QString &Subject);

// Case-sensitive match of the whole Text: '*' any run, '?' one character,
// "[set]" and "[^set]" with ranges. Runs in time bounded by the product of
// the two lengths.
bool MatchWildcard(const QString &Text, const QString &Pattern);

// True when every word occurs in Text (lower-cased on both sides when
// caseInsensitive); an empty list counts as found. Include false inverts it.
bool MatchSubjectFilter(const QStringList &Words, const QString &Text, bool Include,
                        bool caseInsensitive);

#pragma once

#include "engine/IncompleteFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A collection whose report (its "Download complete", its history row)
// waits for the end of its post-processing.
struct TOwedReport {
  QString Name;
  QString DownloadDir;
  // Decoded without all their parts and not repaired by a set (yet).
  QList<TIncompleteFile> Files;
  // A set of the collection was judged beyond repair.
  bool Damaged = false;
  // Names this report in the history file, which holds its row at most once.
  QString Key;
};

// The reports still owed, by collection id, kept in a file of their own
// that is written before each change returns: whatever stops the program
// once a report is owed, the next start still gives it, and a report given
// is never given again. Main thread only.
class CollectionReports {
public:
  // Reads the file when it exists; later changes are written to it. A file
  // that does not read is named in the log, kept aside, and owes nothing.
  void load(const QString &path);

  const TOwedReport *find(const QString &collectionId) const;
  // Records the report (new or changed).
  void owe(const QString &collectionId, const TOwedReport &report);
  // The report was given: owed no more.
  void settle(const QString &collectionId);

private:
  void save() const;

  QString m_path; // empty: kept in memory only
  QHash<QString, TOwedReport> m_owed;
};

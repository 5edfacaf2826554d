#pragma once

#include <QString>

// The files an extraction moved into place from its private folder, kept in
// "misc/unrarplaced.zdk" of the data folder until the extraction of their
// archive has ended well. An extraction cut short by a kill (or failed) has
// put some of its entries into place already; the next extraction of the
// set finds them in its way, and they are the program's own: it replaces
// them instead of stopping at "already exists" or writing a second copy
// beside them. A file is known by its identity (device, inode, modification
// time, size), which the move keeps, so a file the user put under the same
// name since is not taken for one of them. Post-processing thread only.
//
//   ExtractionPlacements placed(dataDir + "misc/unrarplaced.zdk", firstVolume);
//   placed.Record(staged, target);    // before each move into place
//   if (placed.Holds(existing)) ...   // an entry in the way
//   placed.Forget();                  // the archive came out whole
class ExtractionPlacements {
public:
  // An empty Path records nothing and holds nothing.
  ExtractionPlacements(QString Path, QString Archive);

  void Record(const QString &Staged, const QString &Target);
  // Whether File was put into place by an extraction that has not ended
  // well since (of any archive).
  bool Holds(const QString &File) const;
  // The archive's extraction ended well: its entries leave the record, and
  // so do those whose file is gone or changed.
  void Forget();

private:
  QString m_path;
  QString m_archive;
};

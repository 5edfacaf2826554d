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
// name since is not taken for one of them.
//
// The entries of an archive that came out whole move on to a second record
// beside the first ("unrarplaced-whole.zdk", the newest WholeKept only): the
// play thread of a collection whose set post-processing extracted before it
// got to run plays the video found there instead of stopping at "already
// exists". Record, Holds and Forget run on the post-processing thread; the
// play thread only reads (Placed).
//
//   ExtractionPlacements placed(dataDir + "misc/unrarplaced.zdk", firstVolume);
//   placed.Record(staged, target);    // before each move into place
//   if (placed.Holds(existing)) ...   // an entry in the way
//   placed.Forget();                  // the archive came out whole
//   placed.Placed(video)              // the program's own, whole or not yet
class ExtractionPlacements {
public:
  // An empty Path records nothing and holds nothing.
  ExtractionPlacements(QString Path, QString Archive);

  void Record(const QString &Staged, const QString &Target);
  // Whether File was put into place by an extraction that has not ended
  // well since (of any archive).
  bool Holds(const QString &File) const;
  // The archive's extraction ended well: its entries leave the record for
  // the whole record, and those whose file is gone or changed leave both.
  void Forget();
  // Whether File is the program's own: held (above), or put into place by
  // one of the newest extractions that ended well and unchanged since.
  bool Placed(const QString &File) const;

  static constexpr int WholeKept = 64;
  // The record's place in the data folder (with its trailing '/'); empty
  // without one.
  static QString RecordIn(const QString &DataDir);

private:
  QString m_path;
  QString m_archive;
};

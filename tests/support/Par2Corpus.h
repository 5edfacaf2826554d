#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A small posting protected by a PAR2 set that the real par2 program makes,
// and the damages a download brings to it: shifted, cut and flipped data,
// lost articles and lost files. Post-processing tests feed it to the program
// and compare the outcome with what par2 itself can do.
namespace testsupport {

enum class Par2Damage {
  None,
  FirstByteRemoved,
  LastByteRemoved,
  ByteInsertedAtStart,
  BitFlippedInTwinBlock, // the damaged block's twin follows it in its file
  TruncatedByFewKB,      // cut in a run of zeros, a byte before it damaged
  FileNotPosted,
  ArticlesMissing, // holes of zeros in two files
  FileWithoutArticles,
  BeyondRepair, // more blocks lost than the set has recovery blocks
  // Kinds of the whole-program verdict tests:
  ByteChanged,             // one byte of a file changed
  DataUnderAnotherName,    // part1's data posted as gamma.txt, part3 a byte short
  SwappedNames,            // part1 and part2 posted under each other's names, one byte changed
  DamagedUnderAnotherName, // part1's data posted as gamma.txt with one byte changed
  // Bytes of no set file posted first as part1, part1's data posted after
  // part3 as gamma.txt: part1 is judged missing while its data downloads.
  DataLateUnderAnotherName,
};

const char *Par2DamageName(Par2Damage damage);
QList<Par2Damage> AllPar2Damages();

// One file of a posting.
struct Par2PostedFile {
  QString name;
  QByteArray original; // what the set protects (par2 files: their bytes)
  QByteArray posted;   // what the download writes
  bool dataFile = false;
  bool recoveryVolume = false; // queued paused until a repair needs it
  bool decoded = true;         // false: every article is gone
  bool uuencoded = false;      // posted as one uuencoded article, not yEnc
  bool plainText = false;      // posted as one article of plain text lines, no encoding
  bool secondEncoder = false;  // its yEnc lines made by yencode (SecondYencEncoder.h)
  // Articles (1-based, of ArticleSize bytes) the server lacks; posted holds
  // zeros there, as the decoder writes a missing article.
  QList<int> missingArticles;
};

class Par2Corpus {
public:
  static constexpr int BlockSize = 4096;
  static constexpr int ArticleSize = 16384; // the posting's article size (holes)
  static constexpr int RecoveryBlocks = 60;

  // The set's recovery blocks in that many volumes (par2's exponential
  // sizes: the smallest holds one block).
  explicit Par2Corpus(int recoveryBlocks = RecoveryBlocks, int volumes = 5)
      : m_recoveryBlocks(recoveryBlocks), m_volumes(volumes) {}

  // Makes the data files and their set with the par2 program in
  // workFolder (once; later calls with the same folder read it back).
  bool build(const QString &workFolder, QString *error);

  // The files as a download of the posting with that damage finds them:
  // data files, the index file, then the recovery volumes. A file the
  // posting lacks is left out.
  QList<Par2PostedFile> posting(Par2Damage damage) const;

  QStringList dataNames() const;
  QByteArray original(const QString &name) const;
  QString indexName() const { return QStringLiteral("corpus.par2"); }

private:
  int m_recoveryBlocks;
  int m_volumes;
  QList<Par2PostedFile> m_files;
};

// True when the par2 program can be run.
bool Par2ProgramAvailable();

// Writes the posting as yEnc articles of Par2Corpus::ArticleSize bytes into
// spoolFolder (one file per article, for the loopback news server), leaving
// out the articles the posting lacks, and its NZB (every article listed) at
// nzbPath.
bool WritePar2Posting(const QList<Par2PostedFile> &files, const QString &spoolFolder,
                      const QString &nzbPath, const QString &group, QString *error);

} // namespace testsupport

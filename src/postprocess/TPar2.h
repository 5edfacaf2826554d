#pragma once

#include "postprocess/Par2Digest.h"
#include "postprocess/TIntegerList.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <unordered_set>
#include <vector>

class TStateReader;
class TStateWriter;

// One file of a verification set.
struct Tfileinfo {
  TPar2Digest Id{};          // PAR2 file id (SFV: zero)
  TPar2Digest MD5{};         // of the whole file (SFV: zero)
  TPar2Digest MD5First16K{}; // of its first 16384 bytes (SFV: zero)
  qint64 Length = 0;
  QString Name; // a bare safe file name, never a path
  std::vector<TPar2Digest> BlockMD5;
  std::vector<quint32> BlockCRC;
  std::vector<quint8> BlockFound; // 1 found, 0 not
  bool Seen = false;              // a block was found since the row last showed it
  qint32 FoundCount = 0;
  qint32 BlockCount = 0;
  bool JoinTarget = false; // created by the block scan from split pieces
  bool Missing = false;    // arrived, but none of its blocks was in it
  // The file under its exact name has the described length and content:
  // whole-file MD5 (or CRC-32 of an SFV entry) or every block in its place.
  // Found blocks alone do not make a file intact (shifted data, a block
  // found through its twin). Not stored: worked out again after a start.
  bool Intact = false;
};

// One recovery volume that was seen.
struct Trecblckinfo {
  QString Name;
  qint64 Size = 0;
  quint8 Reserved = 0;
  qint32 BlockCount = 0;     // recovery blocks counted from this file
  qint32 DeclaredBlocks = 0; // what its name declares
};

// The result of loading a set, adding a volume or scanning a file.
struct TPar2LoadResult {
  qint32 Added = 0;
  qint32 Blocks = 0;
  qint32 SetIndex = -1;
  bool Success = false;
};

// One verification set: a PAR2 recovery set (from its index file or any of
// its volumes) or an SFV checksum list. It knows the set's files with their
// block checksums and which blocks were found among the downloaded files,
// and the recovery volumes seen with the recovery blocks each holds. Owned
// and changed by the post-processing thread only.
//
// Safety: every name read from a packet or an SFV line is made a bare safe
// name when it is read, and every path built from it must lie inside Folder.
class TPar2 {
public:
  // The largest block size accepted from a Main packet. The block scan holds
  // a buffer of a few blocks, so the size bounds what a file can make us
  // allocate.
  static constexpr qint64 MaxSliceSize = 256LL * 1024 * 1024;

  TPar2();

  // Parses one ".par2" file into this new set. Result.Added: recovery blocks
  // of this file; Result.Success: the set is Complete. Raises EStreamError
  // when the file cannot be read.
  void LoadPar2File(const QString &FileName, TPar2LoadResult &Result);
  // Adds the recovery blocks of a further volume of this set.
  void LoadRecoveryVolume(const QString &FileName, TPar2LoadResult &Result);
  // Loads a ".sfv" list into this new set; false when it holds no usable entry.
  bool LoadSfvFile(const QString &FileName);

  void ResetFoundBlocks();
  // The whole-file matches return the blocks newly marked; BecameIntact
  // (when given) tells whether a file entry became intact, which a match
  // whose blocks were all found before does without marking any.
  int MarkFileByNameAndMD5(const TPar2Digest &MD5, const QString &FilePath,
                           bool *BecameIntact = nullptr);
  int MarkFileByNameAndCRC(quint32 CRC, const QString &FilePath, bool *BecameIntact = nullptr);
  // Marks the first entry with that MD5 whatever its name, then gives the
  // file the entry's name in its folder (never replacing a file, never a
  // name the queue may still bring: then it is one of ExtraFiles).
  int MarkFileByMD5(const TPar2Digest &MD5, const QString &FilePath, bool *BecameIntact = nullptr);
  // Every file of the set is intact (nothing left to repair).
  bool AllIntact() const;
  // After the state file was read: a file whose blocks were all found
  // counts as intact when it stands under its exact name with its length
  // (the state file keeps no more than the found flags), or when the set
  // was extracted (its clean-up may have deleted it).
  void JudgeIntactAfterLoad();
  // The set row's status: PAR2 0 not enough blocks, 1 repairable, 2
  // complete (every file intact); SFV 0 or 1.
  qint32 Status() const;

  bool IsKnownExponent(quint32 Exponent) const;
  void AddKnownExponent(quint32 Exponent);
  int FindFileById(const TPar2Digest &Id) const;

  // The block scan (TPar2Scan.cpp): finds the set's blocks in a data file.
  void ScanFile(const QString &FilePath, TPar2LoadResult &Result);
  void BuildCandidates();
  // Frees the block index a scan builds (about 400 KiB whatever the set's
  // size: its bucket table and prefix map); a later scan builds it again.
  // For sets that expect no more scans: their collection's verdict is taken.
  void ReleaseScanIndex();
  // Every block of file entry FileIndex stands at its place in the file of
  // its name, which has the described length (read block by block).
  bool BlocksInPlace(int FileIndex) const;
  void ComputeWindowMask();
  void ComputeWindowEntry(quint8 b);

  // The state-file record (Par2StateFile.cpp). ReadState returns false when
  // the record cannot be read whole or holds an impossible value.
  bool ReadState(TStateReader &In, int Version);
  void WriteState(TStateWriter &Out) const;

  // Folder + the set file's name; the path the par2 program is given.
  QString SetFilePath() const { return Folder + SetFileName; }
  // The path of file entry i in the set's folder; empty when its name is
  // not usable there.
  QString FilePathOf(int FileIndex) const;
  // Why the last LoadPar2File refused the set (for the log); empty when not.
  QString RejectReason() const { return m_rejectReason; }

  bool CandidatesBuilt = false;
  std::array<bool, 256> WindowReady{};
  std::array<quint32, 256> WindowTable{};
  bool Complete = false;
  bool Finished = false;
  bool CheckPassLogged = false; // "Par2 check passed" is in the log (this run)
  TPar2Digest SetId{};
  QString Creator;
  QString CollectionName;
  qint64 SliceSize = 0;
  bool PredictValid = false;
  bool IsSfv = false;
  QString CollectionId;
  qint32 UnrarState = 0;
  // Why the last extraction failed (UnrarState 4), for the run's verdict.
  QString UnrarFailure;
  // Why the last repair of this run failed when par2 could not write (the
  // full disk), for the run's verdict; empty otherwise.
  QString RepairFailure;
  // Further recovery volumes were resumed for the set and its verdict waits
  // for them: a start after a crash resumes them again (the queue may not
  // have been saved since) and judges the set when they are in.
  bool FetchingMoreBlocks = false;
  QString Password;
  QString UnrarDir;
  QString ExecuteCommand;
  quint8 DeleteArchives = 0;
  qint32 PredictFile = 0;
  qint32 PredictBlock = 0;
  bool MainSeen = false;
  qint32 FileDescCount = 0;
  qint32 IfscCount = 0;
  bool HasCreator = false;
  qint32 FoundBlocks = 0;
  qint32 RecoveryBlocks = 0;
  qint32 TotalBlocks = 0;
  quint32 WindowMask = 0;
  TIntegerList Candidates;
  QString IndexFileName;
  QString SetFileName;
  QString Folder; // ends in '/'
  std::vector<quint32> KnownExponents;
  qint32 FileCount = 0;
  std::vector<Tfileinfo> Files;
  qint32 VolumeCount = 0;
  std::vector<Trecblckinfo> Volumes;

  // Not stored in the state file:
  // Files in the set's folder that are none of the set's files but hold
  // blocks counted as found; the repair hands them to par2, which reads
  // no other files than the set's own.
  QStringList ExtraFiles;
  // Whether a file may be given the set's name Name (by a whole-file match
  // or a scan that found an intact copy): false while the queue may still
  // bring the set's own file of that name. Unset: any free name.
  std::function<bool(const QString &Name)> MayTakeName;

private:
  int markAllBlocks(Tfileinfo &File);
  // Gives the file at FilePath the entry's exact name, never replacing a
  // file and never a name the queue may still bring. True when the file
  // bears that name afterwards.
  bool takeName(const Tfileinfo &File, const QString &FilePath);
  void noteExtraFile(const QString &FilePath);
  // Sets File.Intact; true when it was not before.
  static bool makeIntact(Tfileinfo &File);
  void countSlice(quint32 Exponent, const QString &FileName, qint64 FileSize, int Declared,
                  bool &FirstNewSlice, TPar2LoadResult &Result);

  std::unordered_set<quint32> m_exponents;
  QString m_rejectReason;
};

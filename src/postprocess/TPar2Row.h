#pragma once

#include <QString>

#include <memory>
#include <vector>

class TPar2;

// The record behind one row of the PAR2 list: a set row with one child row
// per data file, then one per received recovery volume.
struct TPar2Row {
  enum Kind : quint8 { SetRow, FileRow, VolumeRow };
  // Progress codes of a set row.
  enum : quint8 {
    ProgressNone = 0,
    ProgressUnraring = 1,
    ProgressCheckingBeforeRepair = 2,
    ProgressRepairing = 3,
    ProgressRepairSuccessful = 4,
    ProgressRepairFailed = 5,
    ProgressNothingToUnrar = 6,
    ProgressMovingJoinedFile = 7,
    ProgressJoinedFileMoved = 8,
  };

  Kind RowKind = SetRow;
  QString Name;
  qint32 Blocks = 0;
  qint32 Needed = 0;
  QString Info;
  qint64 Size = 0;
  TPar2 *Set = nullptr;  // set rows only
  qint32 UnrarState = 0; // 0 none, 1 wanted, 2 extracting, 3 extracted, 4 failed
  QString Password;
  QString UnrarDir;
  quint8 Percent = 0;
  quint8 Progress = ProgressNone;
  // Set row: PAR2 0 not enough blocks, 1 repairable, 2 complete, 3 repairing,
  // 4 repair failed; SFV 0 some file not good, 1 all good; a negative value
  // ~v while the row waits for its removal. File row: 1 incomplete,
  // 2 complete. Volume row: 3.
  qint32 Status = 0;
  bool IsSfv = false;
  bool Finished = false;
  bool Hidden = false; // a complete file row while complete files are hidden

  TPar2Row *Parent = nullptr;
  std::vector<std::unique_ptr<TPar2Row>> Children; // files first, then volumes
  int FileRows = 0;                                // how many children are file rows
};

// The progress texts of a set row, in the loaded language (main thread).
QString Par2ProgressText(quint8 Progress);

// Status of a PAR2 set: 2 complete (every file intact), 0 not enough blocks,
// else 1 repairable. Every block found does not make a set complete: a file
// whose blocks are all found may still be shifted or hold a block twice.
qint32 Par2SetStatus(qint32 Found, qint32 Recovery, qint32 Needed, bool AllIntact);
inline qint32 Par2SetStatus(qint32 Found, qint32 Recovery, qint32 Needed) {
  return Par2SetStatus(Found, Recovery, Needed, Found == Needed);
}
// Status of an SFV set: 1 all files good, else 0.
qint32 SfvSetStatus(qint32 Found, qint32 Needed);
// The new status of a row with Old, keeping the waiting-for-removal form.
qint32 KeepRemovalSign(qint32 Old, qint32 New);
// The extraction state after a job's unpack value: "1" turns 0 into 1, "0"
// turns 1 into 0; anything else and the states 2 to 4 stay.
qint32 UnrarStateAfterUnpack(qint32 State, int Unpack);
// The set row's description in the loaded language (main thread): "<n> files,
// <size> bytes block size, <creator>", or for an SFV set "<n> files[,
// <creator>]".
QString Par2SetInfo(const TPar2 &Set);

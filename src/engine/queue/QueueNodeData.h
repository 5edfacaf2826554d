#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The row of the XPAT result list a queued file came from (owned by the
// search subsystem).
struct TXPATResultData;

// Collection states.
inline constexpr quint8 CollectionActive = 0;
inline constexpr quint8 CollectionPaused = 99;

// File states.
inline constexpr quint8 FileQueued = 1;
inline constexpr quint8 FilePaused = 2;
inline constexpr quint8 FileRunning = 3;
inline constexpr quint8 FileRetryWait = 4;

// Part states, one character per part slot in TQueueNodeData::PartStates.
inline constexpr char PartGivenUp = '0';
inline constexpr char PartWaiting = '1';
inline constexpr char PartFetching = '2';
inline constexpr char PartDone = '3';

// True for the file states that count towards QueueRemainingBytes and that the
// task hand-out serves: queued, running, waiting for a retry.
inline bool IsServableFileState(quint8 state) {
  return state == FileQueued || state == FileRunning || state == FileRetryWait;
}

// One record per node of the download queue; one type serves collections
// (level 0) and files (level 1). Fields marked C are used on collections, F on
// files. Dates are TDateTime values: days since 1899-12-30, local time.
//
// Per-slot data of a file: MessageIds, PartStates, PartSizes, RetryCounts and
// RetryTimes always have the same number of entries (the part slots). The part
// states are kept as one character per slot ('0' given up, '1' waiting,
// '2' being fetched, '3' done) and the sizes as numbers; the queue files store
// both as decimal text.
//
// PostingFolder: an NZB may hold several postings whose files share names
// (each with its own PAR2 set and archives); the files of each one after the
// first go to a folder of its own below the collection's download and
// extraction folders. Empty for the first posting.
//
// While a node belongs to a QueueModel, change part states, retry data and
// file or collection states only through the model's operations: the model
// keeps QueueRemainingBytes and its hand-out index in step with them.
struct TQueueNodeData {
  qint64 ReceivedBytes = 0;            // C, F
  qint64 Size = 0;                     // C, F
  qint64 Remaining = 0;                // C, F
  quint32 ItemKey = 0;                 // F
  qint32 Percent = 0;                  // C, F
  qint32 RunningParts = 0;             // C, F
  qint32 AvailableParts = 0;           // F
  qint32 RetryParts = 0;               // F
  double PostDate = 0;                 // C, F
  quint8 DeleteArchives = 0;           // C: 0 as the setting says, 1 yes, 2 no
  quint8 State = 0;                    // C, F
  QString Name;                        // C, F
  QString FileName;                    // F, never saved
  QString SizeText;                    // C, F
  QString PartsText;                   // C, F
  QString AgeText;                     // C, F, never saved
  QString Groups;                      // F
  QString Poster;                      // F
  QString DownloadDir;                 // C
  QString PostingFolder;               // F: below DownloadDir, a further posting's (see below)
  QString Id;                          // C, F: 32 lower-case hexadecimal digits
  QString Password;                    // C
  QString UnrarDir;                    // C
  QString TempDir;                     // F, never saved
  QString ExecuteCommand;              // C
  TXPATResultData *XPATNode = nullptr; // F
  QList<QByteArray> MessageIds;        // F
  QByteArray PartStates;               // F
  QList<qint64> PartSizes;             // F
  QList<qint32> RetryCounts;           // F
  QList<double> RetryTimes;            // F
  bool Unpack = false;                 // C
  bool DownloadedBefore = false;       // F
  bool DecodePending = false;          // F
  QString DecodeError;                 // F, never saved: why its assembly failed (parts kept)
  bool DecodeWaitsForSpace = false;    // F, never saved: the decoder retries it when there is room
  bool OpenAfterDecode = false;        // C, F
  bool NZBPlay = false;                // C
  bool Incomplete = false;             // F
  bool PlayStarted = false;            // C
  bool HeadOnly = false;               // F
  bool Dirty = false;                  // C
  bool CompletionRecorded = false;     // C
  bool HasSmallPar2 = false;           // C
  bool RefundEligible = false;         // C

  int PartCount() const { return int(PartStates.size()); }

  // Gives every per-slot list exactly `count` entries; new slots are empty
  // message ids in state '0' with size 1 and no retries.
  void ResizeParts(int count);
};

// Folder (a collection's download or extraction folder), or the posting
// folder below it when PostingFolder is not empty.
QString InPostingFolder(const QString &Folder, const QString &PostingFolder);

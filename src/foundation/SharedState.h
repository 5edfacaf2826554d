#pragma once

#include "foundation/JobList.h"
#include "foundation/SharedList.h"

#include <QStringList>

#include <array>
#include <memory>
#include <mutex>

// The lists and locks through which the threads of the program exchange work.
// They exist for the whole process, before the first window and the first
// thread. Each lock guards only its own list or value, and no code holds two
// of them at once.

// Sizes (in strings) of one job in each job list.
inline constexpr int SpecialJobSize = 6;
inline constexpr int XoverJobSize = 3;
inline constexpr int XoverResultSize = 2;
inline constexpr int GroupListLineSize = 1;
inline constexpr int FinishResultSize = 7;

extern std::mutex SpecialJobLock;
extern TJobList SpecialJobs; // TSpecialJob ("XPAT", "GetGroups") -> hand-out, workers
extern std::mutex XoverJobLock;
extern TJobList XoverJobs; // TXoverJob: workers (one per XPAT match) -> hand-out
extern std::mutex XoverResultLock;
extern TJobList XoverResults; // TXoverResult: workers -> main timer
extern std::mutex GroupListLock;
extern TJobList GroupListLines; // one LIST answer line per entry: worker -> main window
extern std::mutex FinishLock;
extern TJobList FinishList; // TDownloadResult: workers -> main timer

// Collection names entered before in the name dialog; main thread only.
extern QStringList AddToQueueHistory;

// Guards the article memory cache, its byte total and the writing of cached
// articles to part files. Re-entrant: the cache routines run under it and may
// be called by code that already holds it.
extern std::recursive_mutex ArticleCacheLock;

// Bytes received by all download workers since the last one-second tick.
extern std::mutex ReceivedBytesLock;
extern qint64 BytesSinceTick;
void addReceivedBytes(qint64 bytes);
qint64 takeBytesSinceTick(); // returns the count and zeroes it

// The flags that tell the shut-down which threads have finished; each is read
// and written only under ThreadDoneLock (use the two helpers below).
extern std::mutex ThreadDoneLock;
extern bool ConnectionsStopped;
extern bool DecoderThreadDone;
extern bool ImportThreadDone;
extern bool Par2ThreadDone;
void setThreadFlag(bool &flag, bool value);
bool threadFlag(const bool &flag);
// ConnectionsStopped, DecoderThreadDone, ImportThreadDone and Par2ThreadDone
// tested in this order, each under the lock.
bool allThreadsDone();

// Lock i guards slot i + 1 of the connection table. Re-entrant: a routine that
// holds a slot's lock may call another that takes it again.
inline constexpr int MaxConnections = 200;
extern std::array<std::recursive_mutex, MaxConnections> ConnectionLocks;

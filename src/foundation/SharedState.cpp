#include "foundation/SharedState.h"

std::array<std::recursive_mutex, MaxConnections> ConnectionLocks;

std::recursive_mutex ArticleCacheLock;
std::mutex ReceivedBytesLock;
std::mutex FinishLock;
std::mutex ThreadDoneLock;
std::mutex SpecialJobLock;
std::mutex XoverJobLock;
std::mutex XoverResultLock;
std::mutex GroupListLock;

TJobList GroupListLines(GroupListLineSize, GroupListLock);
TJobList XoverResults(XoverResultSize, XoverResultLock);
TJobList XoverJobs(XoverJobSize, XoverJobLock);
TJobList SpecialJobs(SpecialJobSize, SpecialJobLock);
TJobList FinishList(FinishResultSize, FinishLock);
QStringList AddToQueueHistory;

qint64 BytesSinceTick = 0;

bool ConnectionsStopped = false;
bool DecoderThreadDone = false;
bool ImportThreadDone = false;
bool Par2ThreadDone = false;

void addReceivedBytes(qint64 bytes) {
  std::lock_guard guard(ReceivedBytesLock);
  BytesSinceTick += bytes;
}

qint64 takeBytesSinceTick() {
  std::lock_guard guard(ReceivedBytesLock);
  const qint64 bytes = BytesSinceTick;
  BytesSinceTick = 0;
  return bytes;
}

void setThreadFlag(bool &flag, bool value) {
  std::lock_guard guard(ThreadDoneLock);
  flag = value;
}

bool threadFlag(const bool &flag) {
  std::lock_guard guard(ThreadDoneLock);
  return flag;
}

bool allThreadsDone() {
  return threadFlag(ConnectionsStopped) && threadFlag(DecoderThreadDone) &&
         threadFlag(ImportThreadDone) && threadFlag(Par2ThreadDone);
}

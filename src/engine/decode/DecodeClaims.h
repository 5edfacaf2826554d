#pragma once

#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The files the decoder threads of a pool assemble right now: a thread
// claims a file before it assembles it, so that a file queued twice is never
// written by two threads at once (the second waits for the first).
class TDecodeClaims {
public:
  // Waits while another thread holds FileId, then holds it; false (nothing
  // held) when *Stop was set and wake() called meanwhile.
  bool acquire(const QString &FileId, const std::atomic<bool> &Stop);
  void release(const QString &FileId);
  // Ends the waits, so that they look at their stop flag.
  void wake();

  // A thread is about to write its work file at Path. Work files of the pool
  // that no thread writes now, left in that folder by a run that ended in the
  // middle of an assembly, are removed first: each thread overwrites only its
  // own name, so nothing else would ever remove them. A followed file's work
  // file is kept: its record says what it holds, and the queue's clean-up of
  // the file's part folder removes it.
  void beginWorkFile(const QString &Path);
  void endWorkFile(const QString &Path);

private:
  std::mutex m_lock;
  std::condition_variable m_released;
  QSet<QString> m_held;
  QSet<QString> m_workFiles; // being written
};

// One work file for the length of a scope.
class TWorkFileClaim {
public:
  TWorkFileClaim(TDecodeClaims *Claims, const QString &Path) : m_claims(Claims), m_path(Path) {
    if (m_claims)
      m_claims->beginWorkFile(m_path);
  }
  ~TWorkFileClaim() {
    if (m_claims)
      m_claims->endWorkFile(m_path);
  }
  TWorkFileClaim(const TWorkFileClaim &) = delete;
  TWorkFileClaim &operator=(const TWorkFileClaim &) = delete;

private:
  TDecodeClaims *m_claims;
  QString m_path;
};

// One claim for the length of a scope.
class TDecodeClaim {
public:
  TDecodeClaim(TDecodeClaims *Claims, const QString &FileId, const std::atomic<bool> &Stop)
      : m_claims(Claims), m_fileId(FileId), m_held(!Claims || Claims->acquire(FileId, Stop)) {}
  ~TDecodeClaim() {
    if (m_claims && m_held)
      m_claims->release(m_fileId);
  }
  TDecodeClaim(const TDecodeClaim &) = delete;
  TDecodeClaim &operator=(const TDecodeClaim &) = delete;
  bool held() const { return m_held; }

private:
  TDecodeClaims *m_claims;
  QString m_fileId;
  bool m_held;
};

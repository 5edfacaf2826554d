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

private:
  std::mutex m_lock;
  std::condition_variable m_released;
  QSet<QString> m_held;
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

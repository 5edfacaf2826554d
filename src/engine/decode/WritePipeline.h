#pragma once

#include <QByteArray>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class TDecodeSink;

// Positioned writes of the decoder's filled buffers, done on a helper thread
// one after the other in the order given: copying the bytes into the file is
// the dearest step of an assembly, and this way it runs beside the decoding
// (and beside the digest, which may read the same buffer meanwhile). A
// buffer handed over is shared, not copied; once written and no longer
// shared it comes back through freeBuffer. At most MaxPending writes wait.
//
// A failed write fails every later one: write() answers false from then on,
// and drain() says whether everything handed over was written. The target
// must outlive this object, whose end waits for the writes queued.
class TWritePipeline {
public:
  // Each waiting write holds a decode buffer; more than two waiting made
  // no assembly faster (a 1 GB posting, bench_file_assembly), only the
  // decoders' buffers more.
  static constexpr size_t MaxPending = 2;

  explicit TWritePipeline(TDecodeSink &Target);
  ~TWritePipeline();
  TWritePipeline(const TWritePipeline &) = delete;
  TWritePipeline &operator=(const TWritePipeline &) = delete;

  // Queues the first Len bytes of Buffer for Offset; waits while MaxPending
  // writes wait. False when an earlier write failed (nothing is queued).
  bool write(qint64 Offset, const QByteArray &Buffer, qint64 Len);
  // Waits until every queued write is done; false when one failed.
  bool drain();
  // The count of writes queued so far, and whether the first Count of them
  // are done (without a wait; false once one failed): a record of what the
  // file holds may name them then.
  quint64 queued() const;
  bool written(quint64 Count) const;
  // An unshared buffer of at least AtLeast bytes: one that was written, or a
  // new one.
  QByteArray freeBuffer(qsizetype AtLeast);

private:
  struct Write {
    qint64 Offset = 0;
    QByteArray Bytes;
    qint64 Len = 0;
  };
  void run();

  TDecodeSink &m_target;
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<Write> m_pending;
  std::vector<QByteArray> m_free;
  bool m_writing = false; // a write taken from m_pending is under way
  quint64 m_queued = 0;
  quint64 m_written = 0;
  bool m_failed = false;
  bool m_quit = false;
  std::thread m_thread;
};

#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <openssl/ssl.h>
#include <string>
#include <string_view>

// One accepted socket (plain or TLS) with its output queue. Replies are queued
// as slices of shared buffers (an article is never copied per request) and
// written with sendmsg over many slices at once. The queue also applies the
// scripted cut (close after N more bytes) and the sending rate cap.
class Connection {
public:
  using Clock = std::chrono::steady_clock;

  Connection(int fd, SSL *ssl) : m_fd(fd), m_ssl(ssl) {}
  ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  int fd() const { return m_fd; }

  void queue(std::string text);
  void queueShared(std::shared_ptr<const void> owner, std::string_view bytes);
  // Close once `bytes` more bytes (from the next one queued) have been sent.
  void cutAfter(std::uint64_t bytes) { m_cutAt = m_totalQueued + bytes; }
  // Send `bytes` more bytes, then nothing at all, the connection left open.
  void stallAfter(std::uint64_t bytes) {
    m_cutAt = m_totalQueued + bytes;
    m_stall = true;
  }
  // Once the queue is empty, send `filler` again and again, for ever.
  void repeatForever(std::shared_ptr<const std::string> filler) { m_filler = std::move(filler); }
  void closeWhenFlushed() { m_closeWhenFlushed = true; }
  // The bytes queued from now on wait until `delay` has passed (a late reply).
  void holdNextFor(std::chrono::milliseconds delay) {
    m_holds.push_back({m_totalQueued, Clock::now() + delay});
  }
  void limitRate(long long bytesPerSecond);

  std::size_t pendingBytes() const { return m_pending; }
  std::uint64_t bytesSent() const { return m_totalWritten; }

  enum class Io { Ok, Closed };
  // Reads what the socket has into input. Closed when the peer closed or failed.
  Io readAvailable(std::string &input);
  // Sends what the queue and the rate allow. Closed when the connection is done.
  Io flush();

  // Whether the socket must be watched for writability.
  bool wantsWrite() const { return m_blocked || m_sslWantsWrite; }
  // A TLS read stopped because it must write first: read again when writable.
  bool readWaitsForWrite() const { return m_sslWantsWrite; }
  // Set while the rate cap holds output back: when to flush again.
  bool throttled() const { return m_throttled; }
  Clock::time_point wakeAt() const { return m_wakeAt; }

private:
  struct Slice {
    std::shared_ptr<const void> owner;
    const char *data;
    std::size_t length;
  };

  std::size_t allowance();
  // What the holds let through now; sets the wake-up time when one holds.
  std::size_t heldAllowance();

  int m_fd;
  SSL *m_ssl;
  std::deque<Slice> m_slices;
  std::size_t m_pending = 0;
  std::uint64_t m_totalQueued = 0;
  std::uint64_t m_totalWritten = 0;
  std::uint64_t m_cutAt = UINT64_MAX;
  bool m_closeWhenFlushed = false;
  bool m_stall = false;
  std::shared_ptr<const std::string> m_filler;
  bool m_blocked = false;
  bool m_sslWantsWrite = false;

  long long m_rate = 0;
  double m_tokens = 0;
  Clock::time_point m_lastRefill;
  bool m_throttled = false;
  Clock::time_point m_wakeAt;

  struct Hold {
    std::uint64_t from; // the offset of the first byte held
    Clock::time_point until;
  };
  std::deque<Hold> m_holds;
};

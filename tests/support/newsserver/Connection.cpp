/*
 * Sends queued replies over a socket, plain or TLS, and can cap the rate, hold bytes back until a
 * set time, or stall or cut the stream after a number of bytes. Replies are queued as slices that
 * keep their buffers alive until flush has written them in order. Holds and the cut are positions
 * in the connection's whole output, compared with a running total of written bytes. When a hold or
 * the rate cap stops flush, it returns Ok with the wake-up time set, and the worker has to call it
 * again.
 */
#include "Connection.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
constexpr int kMaxSlicesPerWrite = 64;
constexpr std::size_t kMaxBytesPerWrite = std::size_t(8) << 20;
} // namespace

// TLS shutdown may still send on the socket, so the descriptor is closed last.
Connection::~Connection() {
  if (m_ssl != nullptr) {
    SSL_shutdown(m_ssl);
    SSL_free(m_ssl);
  }
  ::close(m_fd);
}

void Connection::queue(std::string text) {
  // The view must point into the string the slice will own, so the text is moved to its final
  // place before the view is taken.
  auto owner = std::make_shared<std::string>(std::move(text));
  const std::string_view bytes(*owner);
  queueShared(std::move(owner), bytes);
}

void Connection::queueShared(std::shared_ptr<const void> owner, std::string_view bytes) {
  // A lone empty slice would keep flush looping, since it pops slices only while written bytes
  // remain to be accounted for.
  if (bytes.empty()) {
    return;
  }
  m_slices.push_back({std::move(owner), bytes.data(), bytes.size()});
  m_pending += bytes.size();
  m_totalQueued += bytes.size();
}

void Connection::limitRate(long long bytesPerSecond) {
  m_rate = bytesPerSecond;
  // The bucket starts full: at 1,000,000 bytes per second, 100,000 may go at once.
  m_tokens = static_cast<double>(std::max<long long>(bytesPerSecond / 10, 1));
  m_lastRefill = Clock::now();
}

std::size_t Connection::allowance() {
  if (m_rate <= 0) {
    return SIZE_MAX;
  }
  // A token bucket holding at most a tenth of a second's worth.
  const Clock::time_point now = Clock::now();
  const double burst = static_cast<double>(std::max<long long>(m_rate / 10, 1));
  m_tokens = std::min(burst, m_tokens + std::chrono::duration<double>(now - m_lastRefill).count() *
                                            static_cast<double>(m_rate));
  m_lastRefill = now;
  if (m_tokens >= 1) {
    m_throttled = false;
    return static_cast<std::size_t>(m_tokens);
  }
  // Waits for enough tokens to send all that is pending, or a full burst, instead of waking for
  // single bytes. At 1,000,000 bytes per second with an empty bucket and 20,000 pending, that is
  // 0.02 s.
  const double wanted = std::min(burst, static_cast<double>(m_pending));
  const double seconds = (wanted - m_tokens) / static_cast<double>(m_rate);
  m_throttled = true;
  m_wakeAt = now + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(std::max(seconds, 0.001)));
  return 0;
}

std::size_t Connection::heldAllowance() {
  const Clock::time_point now = Clock::now();
  while (!m_holds.empty() && m_holds.front().until <= now) {
    m_holds.pop_front();
  }
  if (m_holds.empty()) {
    return SIZE_MAX;
  }
  const Hold &hold = m_holds.front();
  // Bytes ahead of the held position may still go: with from at 500 and 300 written, 200 are
  // allowed.
  if (m_totalWritten < hold.from) {
    return static_cast<std::size_t>(hold.from - m_totalWritten);
  }
  m_throttled = true;
  m_wakeAt = hold.until;
  return 0;
}

// Reads until the socket has nothing more, so it must be non-blocking. For TLS this also empties
// data already decrypted inside the library, which polling the socket would not report.
Connection::Io Connection::readAvailable(std::string &input) {
  m_sslWantsWrite = false;
  char buffer[65536];
  for (;;) {
    if (m_ssl != nullptr) {
      const int n = SSL_read(m_ssl, buffer, sizeof buffer);
      if (n > 0) {
        input.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      const int error = SSL_get_error(m_ssl, n);
      if (error == SSL_ERROR_WANT_READ) {
        return Io::Ok;
      }
      if (error == SSL_ERROR_WANT_WRITE) {
        // A TLS read can need to send first; the flag records that the socket must become
        // writable.
        m_sslWantsWrite = true;
        return Io::Ok;
      }
      return Io::Closed;
    }
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      input.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return errno == EINTR ? readAvailable(input) : Io::Ok;
    }
    return Io::Closed;
  }
}

Connection::Io Connection::flush() {
  m_blocked = false;
  for (;;) {
    // The filler is queued again whenever the queue runs dry, so output goes on until a limit, a
    // full socket or an error stops it.
    if (m_slices.empty() && m_filler) {
      queueShared(m_filler, *m_filler);
    }
    if (m_slices.empty()) {
      break;
    }
    std::size_t limit = std::min<std::uint64_t>(kMaxBytesPerWrite, m_cutAt - m_totalWritten);
    if (limit == 0) {
      return m_stall ? Io::Ok : Io::Closed; // the scripted stall or cut
    }
    limit = std::min(limit, heldAllowance());
    if (limit == 0) {
      return Io::Ok; // a late reply: the worker wakes us at wakeAt()
    }
    limit = std::min(limit, allowance());
    if (limit == 0) {
      return Io::Ok; // the rate cap: the worker wakes us at wakeAt()
    }
    ssize_t written = 0;
    if (m_ssl != nullptr) {
      const Slice &slice = m_slices.front();
      // On a retry the unsent slice is still at the front, so the same data is offered again.
      const int n = SSL_write(m_ssl, slice.data, static_cast<int>(std::min(slice.length, limit)));
      if (n <= 0) {
        const int error = SSL_get_error(m_ssl, n);
        if (error == SSL_ERROR_WANT_WRITE) {
          m_blocked = true;
          return Io::Ok;
        }
        if (error == SSL_ERROR_WANT_READ) {
          return Io::Ok; // retried when the peer's data arrives
        }
        return Io::Closed;
      }
      written = n;
    } else {
      iovec vectors[kMaxSlicesPerWrite];
      int count = 0;
      std::size_t total = 0;
      for (const Slice &slice : m_slices) {
        if (count == kMaxSlicesPerWrite || total >= limit) {
          break;
        }
        // With a limit of 100 and slices of 60 and 80, this takes 60 and then 40.
        const std::size_t take = std::min(slice.length, limit - total);
        vectors[count].iov_base = const_cast<char *>(slice.data);
        vectors[count].iov_len = take;
        total += take;
        ++count;
      }
      msghdr message{};
      message.msg_iov = vectors;
      message.msg_iovlen = static_cast<std::size_t>(count);
      // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
      // end the process.
      written = ::sendmsg(m_fd, &message, MSG_NOSIGNAL);
      if (written < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          m_blocked = true;
          return Io::Ok;
        }
        if (errno == EINTR) {
          continue;
        }
        return Io::Closed;
      }
    }
    m_totalWritten += static_cast<std::uint64_t>(written);
    m_pending -= static_cast<std::size_t>(written);
    if (m_rate > 0) {
      m_tokens -= static_cast<double>(written);
    }
    std::size_t left = static_cast<std::size_t>(written);
    // A write may end inside a slice: 100 bytes over slices of 60 and 80 pop the first and leave
    // 40 of the second.
    while (left > 0) {
      Slice &slice = m_slices.front();
      if (slice.length <= left) {
        left -= slice.length;
        m_slices.pop_front();
      } else {
        slice.data += left;
        slice.length -= left;
        left = 0;
      }
    }
  }
  // Reached only with an empty queue, so no wake-up is pending, and a requested close cannot drop
  // unsent replies.
  m_throttled = false;
  if ((m_totalWritten >= m_cutAt && !m_stall) || m_closeWhenFlushed) {
    return Io::Closed;
  }
  return Io::Ok;
}

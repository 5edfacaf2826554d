/*
 * Runs many client connections on one thread around an epoll loop. adopt queues a socket under a
 * mutex and signals an eventfd; the worker thread then picks it up in takeHandoffs and from there
 * on handles that client alone. serve does one round for a connection: read, run the buffered
 * commands through its session, flush, and update what epoll watches. Commands pause while much
 * output is queued, and the epoll timeout brings back connections held by a rate cap.
 */
#include "Worker.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// Commands wait while this much output is queued, so a client that pipelines
// many requests cannot make the server buffer without bound.
constexpr std::size_t kOutputHighWater = std::size_t(8) << 20;
// A command line longer than this is refused and the connection closed.
constexpr std::size_t kMaxLine = 64 * 1024;
} // namespace

Worker::Worker(ServerContext &context)
    : m_context(context), m_epoll(epoll_create1(EPOLL_CLOEXEC)),
      m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = m_wakeFd;
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &ev);
  // Started last, since run uses the epoll and wake descriptors at once.
  m_thread = std::thread([this] { run(); });
}

Worker::~Worker() {
  // The thread must have ended before the clients are destroyed, because run uses them without a
  // lock.
  stop();
  m_clients.clear();
  // Sockets still queued here never got a Connection to own them, so they are released by hand.
  for (const Handoff &handoff : m_handoffs) {
    if (handoff.ssl != nullptr) {
      SSL_free(handoff.ssl);
    }
    ::close(handoff.fd);
  }
  ::close(m_wakeFd);
  ::close(m_epoll);
}

void Worker::stop() {
  if (m_thread.joinable()) {
    // Set before the wake-up: in the other order the loop could wake, still read false and go back
    // to sleep.
    m_stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
  }
}

void Worker::adopt(int fd, SSL *ssl, int index, bool refuse) {
  {
    std::lock_guard lock(m_handoffMutex);
    m_handoffs.push_back({fd, ssl, index, refuse});
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void Worker::takeHandoffs() {
  std::uint64_t count = 0;
  // Resets the eventfd before the queue is taken. An adopt in between signals again and costs at
  // most an empty pass; the reverse order could swallow its signal.
  [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
  std::vector<Handoff> handoffs;
  {
    std::lock_guard lock(m_handoffMutex);
    handoffs.swap(m_handoffs);
  }
  for (const Handoff &handoff : handoffs) {
    Client &client = m_clients[handoff.fd];
    client.connection = std::make_unique<Connection>(handoff.fd, handoff.ssl);
    // The session keeps a reference to the connection, so the connection is created first.
    client.session = std::make_unique<NntpSession>(m_context, *client.connection, handoff.index);
    client.index = handoff.index;
    m_context.timing.event(handoff.index, "OPEN");
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = handoff.fd;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, handoff.fd, &ev);
    client.session->start(handoff.refuse);
    // Sends what start queued without waiting for an event; epoll reports the client's input
    // later.
    serve(handoff.fd, false);
  }
}

void Worker::run() {
  std::vector<epoll_event> events(256);
  while (!m_stopping) {
    const int count =
        epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), timeoutMs());
    for (int i = 0; i < count; ++i) {
      const int fd = events[i].data.fd;
      if (fd == m_wakeFd) {
        takeHandoffs();
      } else if (m_clients.count(fd) != 0) {
        serve(fd, (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0);
      }
    }
    // Connections held back by their rate cap whose time has come.
    const Connection::Clock::time_point now = Connection::Clock::now();
    // Collected first because serve may drop a client, which would erase from m_clients during the
    // iteration.
    std::vector<int> due;
    for (const auto &[fd, client] : m_clients) {
      if (client.connection->throttled() && client.connection->wakeAt() <= now) {
        due.push_back(fd);
      }
    }
    for (int fd : due) {
      serve(fd, false);
    }
  }
}

int Worker::timeoutMs() const {
  bool any = false;
  Connection::Clock::time_point earliest = Connection::Clock::time_point::max();
  for (const auto &[fd, client] : m_clients) {
    if (client.connection->throttled()) {
      any = true;
      earliest = std::min(earliest, client.connection->wakeAt());
    }
  }
  if (!any) {
    return -1;
  }
  const auto wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Connection::Clock::now())
          .count();
  // The cast drops fractions, so 2.7 ms becomes 2 and the added 1 makes it 3; otherwise the loop
  // would wake early and spin. A time already past gives 0.
  return static_cast<int>(std::clamp<long long>(wait + 1, 0, INT_MAX));
}

void Worker::serve(int fd, bool readable) {
  Client &client = m_clients.at(fd);
  readable = readable || client.connection->readWaitsForWrite();
  if (readable && client.connection->readAvailable(client.input) == Connection::Io::Closed) {
    drop(fd);
    return;
  }
  // process can stop at the high-water mark with whole lines left in input. Those bytes have
  // already been read, so epoll would not report them again; the loop goes on until no full line
  // is left or the output is held up.
  for (;;) {
    process(client);
    if (client.connection->flush() == Connection::Io::Closed) {
      drop(fd);
      return;
    }
    // More buffered commands can run once the queue has drained.
    const bool more = !client.input.empty() && client.input.find('\n') != std::string::npos &&
                      !client.session->closing() &&
                      client.connection->pendingBytes() < kOutputHighWater &&
                      !client.connection->wantsWrite() && !client.connection->throttled();
    if (!more) {
      break;
    }
  }
  if (client.connection->pendingBytes() == 0) {
    logSent(client);
  }
  updateWatch(client);
}

void Worker::process(Client &client) {
  std::size_t start = 0;
  while (!client.session->closing() && client.connection->pendingBytes() < kOutputHighWater) {
    const std::size_t end = client.input.find('\n', start);
    if (end == std::string::npos) {
      break;
    }
    std::string_view line(client.input.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    m_context.timing.event(client.index, "REQ", line);
    client.session->handleLine(line);
    start = end + 1;
  }
  // Handled lines are removed in one go and an unfinished one stays: "DATE\r\nHEL" runs DATE and
  // keeps "HEL" for the next read.
  client.input.erase(0, start);
  // Only a remainder without a line end counts, so a long backlog of complete commands held back
  // by queued output is not refused.
  if (client.input.size() > kMaxLine && client.input.find('\n') == std::string::npos) {
    client.input.clear();
    client.connection->queue("501 Command line too long\r\n");
    client.connection->closeWhenFlushed();
  }
}

void Worker::updateWatch(Client &client) {
  const bool want = client.connection->wantsWrite();
  // EPOLLOUT is level-triggered here and would fire constantly on an idle socket, so it is watched
  // only while a write is waiting.
  if (want == client.watchingWrite) {
    return;
  }
  client.watchingWrite = want;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP | (want ? EPOLLOUT : 0u);
  ev.data.fd = client.connection->fd();
  epoll_ctl(m_epoll, EPOLL_CTL_MOD, client.connection->fd(), &ev);
}

void Worker::logSent(Client &client) {
  // sentLogged prevents a second SENT line when a round has sent nothing new.
  if (m_context.timing.enabled() && client.connection->bytesSent() > client.sentLogged) {
    client.sentLogged = client.connection->bytesSent();
    m_context.timing.event(client.index, "SENT", std::to_string(client.sentLogged));
  }
}

void Worker::drop(int fd) {
  Client &client = m_clients.at(fd);
  logSent(client);
  m_context.timing.event(client.index, "CLOSE");
  // Removed from epoll while the descriptor is still open. The erase ends the life of client, so
  // callers return right after drop.
  epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
  m_clients.erase(fd); // closes the socket
  --m_context.activeConnections;
}

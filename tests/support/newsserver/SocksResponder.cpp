/*
 * Answers SOCKS4 and SOCKS4a requests. acceptOne takes one connection and hands it to a detached
 * thread running serve, which reads the request, settles the target address, connects, replies and
 * then relays bytes until either side ends. That thread owns both sockets and has its own copy of
 * the required user id, so it does not depend on the responder object.
 */
#include "SocksResponder.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint8_t kGranted = 90;
constexpr std::uint8_t kRejected = 91;
constexpr std::size_t kMaxField = 255;

// recv may return fewer bytes than asked for, hence the loop. End of stream, an error and a
// receive timeout all give false.
bool readExact(int fd, void *data, std::size_t length) {
  auto *bytes = static_cast<std::uint8_t *>(data);
  while (length > 0) {
    const ssize_t n = ::recv(fd, bytes, length, 0);
    if (n <= 0) {
      return false;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const void *data, std::size_t length) {
  const auto *bytes = static_cast<const std::uint8_t *>(data);
  while (length > 0) {
    // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE, which ends the process
    // by default.
    const ssize_t n = ::send(fd, bytes, length, MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// A NUL-terminated field of at most kMaxField bytes.
bool readField(int fd, std::string &field) {
  field.clear();
  for (;;) {
    char c = 0;
    // Reading byte by byte leaves whatever follows the NUL in the socket, be it the host name or
    // the first relayed data.
    if (!readExact(fd, &c, 1)) {
      return false;
    }
    if (c == '\0') {
      return true;
    }
    if (field.size() >= kMaxField) {
      return false;
    }
    field += c;
  }
}

// Resolves a SOCKS4a host name, loopback only; 0 when refused.
std::uint32_t loopbackAddress(const std::string &host) {
  if (host == "localhost") {
    return htonl(INADDR_LOOPBACK);
  }
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127) {
    return address.s_addr;
  }
  return 0;
}

void reply(int fd, std::uint8_t code, const std::uint8_t *portAndAddress) {
  std::uint8_t answer[8] = {0, code, 0, 0, 0, 0, 0, 0};
  // Echoes the six request bytes that hold the port and the address.
  std::memcpy(answer + 2, portAndAddress, 6);
  writeAll(fd, answer, sizeof answer);
}

void relay(int a, int b) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buffer[65536];
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up or error without POLLIN also goes on to recv, whose result then ends the relay
      // for both directions.
      if (fds[i].revents == 0) {
        continue;
      }
      const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0 || !writeAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(n))) {
        return;
      }
    }
  }
}

void serve(int client, std::string requiredUser) {
  // Limits each handshake read to five seconds, so a silent client cannot hold the thread; lifted
  // again before relaying.
  timeval timeout{5, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::uint8_t head[8];
  std::string user;
  std::string host;
  if (!readExact(client, head, sizeof head) || head[0] != 4 || !readField(client, user)) {
    ::close(client);
    return;
  }
  std::uint32_t address = 0;
  // address stays in network byte order, as sin_addr needs it; hostOrder serves the comparisons
  // only.
  std::memcpy(&address, head + 4, 4);
  const std::uint32_t hostOrder = ntohl(address);
  if (hostOrder != 0 && hostOrder < 256) {
    // SOCKS4a: the host name follows the user id.
    if (!readField(client, host)) {
      ::close(client);
      return;
    }
    address = loopbackAddress(host);
  } else if ((hostOrder >> 24) != 127) {
    address = 0;
  }
  const bool allowed =
      head[1] == 1 && address != 0 && (requiredUser.empty() || user == requiredUser);
  int target = -1;
  if (allowed) {
    target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_port, head + 2, 2);
    to.sin_addr.s_addr = address;
    if (::connect(target, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
      ::close(target);
      target = -1;
    }
  }
  if (target < 0) {
    reply(client, kRejected, head + 2);
    ::close(client);
    return;
  }
  reply(client, kGranted, head + 2);
  timeval none{0, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
  const int one = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(target, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  relay(client, target);
  ::close(target);
  ::close(client);
}

} // namespace

void SocksResponder::acceptOne() const {
  const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) {
    return;
  }
  std::thread(serve, client, m_requiredUser).detach();
}

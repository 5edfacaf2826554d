#pragma once

#include <string>

// A tiny SOCKS4/4a responder: CONNECT requests to loopback targets only
// (127.x.x.x, or for 4a the names "localhost" and dotted 127.x.x.x), which it
// relays in both directions; every other request gets "rejected" (91). When
// a user id is configured, requests carrying another one are rejected too.
// Each accepted connection is served by a thread of its own: the responder
// is for a handful of test connections, not for throughput.
class SocksResponder {
public:
  SocksResponder(int listenFd, std::string requiredUser)
      : m_listenFd(listenFd), m_requiredUser(std::move(requiredUser)) {}

  // Called by the acceptor when the listening socket is readable.
  void acceptOne() const;

private:
  int m_listenFd;
  std::string m_requiredUser;
};

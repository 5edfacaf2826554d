#pragma once

#include "Connection.h"
#include "NntpSession.h"
#include "ServerContext.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <openssl/ssl.h>
#include <thread>
#include <unordered_map>
#include <vector>

// One event-loop thread (epoll, non-blocking sockets) serving the NNTP
// connections handed to it by the acceptor.
class Worker {
public:
  explicit Worker(ServerContext &context);
  ~Worker();
  Worker(const Worker &) = delete;
  Worker &operator=(const Worker &) = delete;

  // Thread-safe: the worker takes over fd (ssl may be null). With refuse set
  // the connection gets "502 Too many connections" and is closed.
  void adopt(int fd, SSL *ssl, int index, bool refuse);
  void stop();

private:
  struct Client {
    std::unique_ptr<Connection> connection;
    std::unique_ptr<NntpSession> session;
    std::string input;
    bool watchingWrite = false;
    int index = 0;
    std::uint64_t sentLogged = 0; // bytes sent at the last SENT of the timing log
  };
  struct Handoff {
    int fd;
    SSL *ssl;
    int index;
    bool refuse;
  };

  void run();
  void takeHandoffs();
  void serve(int fd, bool readable);
  // Runs the commands buffered in input while the output queue is short.
  void process(Client &client);
  void drop(int fd);
  // The timing log's SENT line, when bytes left since the last one.
  void logSent(Client &client);
  void updateWatch(Client &client);
  int timeoutMs() const;

  ServerContext &m_context;
  int m_epoll;
  int m_wakeFd;
  std::mutex m_handoffMutex;
  std::vector<Handoff> m_handoffs;
  std::unordered_map<int, Client> m_clients;
  std::atomic<bool> m_stopping{false};
  std::thread m_thread;
};

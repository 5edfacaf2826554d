// zendrik_newsserver: the project's loopback news server for tests,
// benchmarks and the demo command. Options: see README.md beside this file.

#include "ServerConfig.h"
#include "ServerContext.h"
#include "SocksResponder.h"
#include "Worker.h"
#include "support/GeneratedPosting.h"

#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Returns a non-blocking listening socket, or -1 after printing the system error. boundPort is
// written only on success.
int listenOn(const std::string &address, int port, int &boundPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(fd, 512) != 0) {
    std::perror("zendrik_newsserver: listen");
    ::close(fd);
    return -1;
  }
  // Reads the address back because port 0 lets the kernel choose a free port. The caller needs the
  // real number for the LISTENING line.
  socklen_t length = sizeof at;
  getsockname(fd, reinterpret_cast<sockaddr *>(&at), &length);
  boundPort = ntohs(at.sin_port);
  return fd;
}

// Returns null after printing the OpenSSL errors if the certificate or key cannot be loaded or
// they do not match. Otherwise the caller owns the context and frees it.
SSL_CTX *makeTlsContext(const ServerConfig &config) {
  SSL_CTX *context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // On a non-blocking socket SSL_write may take only part of the data, and a retry may come from a
  // buffer that has moved. Without the second mode OpenSSL rejects such a retry.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_use_certificate_chain_file(context, config.certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, config.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    ERR_print_errors_fp(stderr);
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

// Writes beside the target and then renames, so a reader polling for path finds either no new file
// or the full text, never half of it.
bool writeFileAtomically(const std::string &path, const std::string &text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the check brings a full disk or similar failure into the stream state. The
    // enclosing block then closes the file before the rename.
    out.flush();
    if (!out) {
      return false;
    }
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void addToEpoll(int epoll, int fd) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
}

} // namespace

// Setup runs in one thread: the store, fault rules and logs are filled before any Worker starts. A
// setup failure returns 2, a requested stop returns 0.
int main(int argc, char **argv) {
  ServerConfig config;
  std::string error;
  if (!parseCommandLine(argc, argv, config, error)) {
    std::fprintf(stderr, "zendrik_newsserver: %s\n", error.c_str());
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  // Both signals must be blocked for signalfd to deliver them. A thread that left them unblocked
  // could take the default action and end the process without the shutdown below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // the threads made below inherit it

  ServerContext context(config);
  for (const auto &[name, first] : config.groups) {
    context.store.addGroup(name, first);
  }
  for (const std::string &dir : config.spoolDirs) {
    if (!context.store.loadSpool(dir, error)) {
      std::fprintf(stderr, "zendrik_newsserver: %s\n", error.c_str());
      return 2;
    }
  }
  for (const PostingOption &option : config.postings) {
    context.store.addPosting(option.posting, option.group);
    if (!option.nzbPath.empty()) {
      // The fallback name goes only into the NZB; addPosting above gets the group as given, even
      // when empty.
      const std::string group = option.group.empty() ? "alt.binaries.zendrik.test" : option.group;
      if (!writeFileAtomically(option.nzbPath,
                               testsupport::generatedNzb({option.posting}, group))) {
        std::fprintf(stderr, "zendrik_newsserver: cannot write %s\n", option.nzbPath.c_str());
        return 2;
      }
    }
  }
  for (const FaultRule &rule : config.faults) {
    context.faults.add(rule);
  }
  if (!config.timingLog.empty() && !context.timing.open(config.timingLog)) {
    std::fprintf(stderr, "zendrik_newsserver: cannot write %s\n", config.timingLog.c_str());
    return 2;
  }

  if (!config.servedLog.empty() && !context.served.open(config.servedLog)) {
    std::fprintf(stderr, "zendrik_newsserver: cannot write %s\n", config.servedLog.c_str());
    return 2;
  }

  SSL_CTX *tls = nullptr;
  if (config.tlsPort >= 0 && (tls = makeTlsContext(config)) == nullptr) {
    return 2;
  }
  int plainPort = 0;
  int tlsPort = 0;
  int socksPort = 0;
  const int plainFd = listenOn(config.bindAddress, config.port, plainPort);
  // -2 means the listener was not asked for and -1 that opening it failed, so the check below
  // stops only on real failures. Port 0 counts as asked for.
  const int tlsFd =
      config.tlsPort >= 0 ? listenOn(config.bindAddress, config.tlsPort, tlsPort) : -2;
  const int socksFd =
      config.socksPort >= 0 ? listenOn(config.bindAddress, config.socksPort, socksPort) : -2;
  if (plainFd < 0 || tlsFd == -1 || socksFd == -1) {
    return 2;
  }
  std::optional<SocksResponder> socks;
  if (socksFd >= 0) {
    socks.emplace(socksFd, config.socksUser);
  }

  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < config.threads; ++i) {
    workers.push_back(std::make_unique<Worker>(context));
  }

  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  addToEpoll(epoll, signals);
  addToEpoll(epoll, plainFd);
  if (tlsFd >= 0) {
    addToEpoll(epoll, tlsFd);
  }
  if (socksFd >= 0) {
    addToEpoll(epoll, socksFd);
  }
  if (config.exitOnStdinEof) {
    addToEpoll(epoll, STDIN_FILENO);
  }

  // The sockets already listen here, so a client may connect as soon as it reads this line.
  // Connections wait in the backlog until the loop accepts them.
  std::string listening = "LISTENING " + std::to_string(plainPort);
  if (tlsFd >= 0) {
    listening += " tls=" + std::to_string(tlsPort);
  }
  if (socksFd >= 0) {
    listening += " socks=" + std::to_string(socksPort);
  }
  context.report(listening);

  std::size_t next = 0;
  bool running = true;
  while (running) {
    epoll_event events[8];
    // A failed wait, for example one interrupted by a signal, gives -1, so the inner loop is
    // skipped and the wait repeats.
    const int count = epoll_wait(epoll, events, 8, -1);
    for (int i = 0; i < count && running; ++i) {
      const int fd = events[i].data.fd;
      if (fd == signals) {
        running = false;
      } else if (fd == STDIN_FILENO) {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
          running = false; // the test that started us is gone
        }
      } else if (fd == socksFd) {
        socks->acceptOne();
      } else {
        // One accept per event is enough: the watch is level-triggered, so further pending
        // connections are reported by the next wait. The non-blocking listener keeps a vanished
        // client from stalling the loop.
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
          continue;
        }
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int index = ++context.acceptedConnections;
        const int active = ++context.activeConnections;
        // active already includes this connection. With a limit of 2, the third simultaneous one
        // gives 3 > 2 and is refused; a limit of 0 means no limit.
        const bool refuse = config.maxConnections > 0 && active > config.maxConnections;
        SSL *ssl = nullptr;
        if (fd == tlsFd) {
          ssl = SSL_new(tls);
          SSL_set_fd(ssl, client);
          // Only sets the server role. The handshake happens in later I/O on the worker's thread,
          // so a slow client does not hold up accepting.
          SSL_set_accept_state(ssl);
        }
        if (config.logCommands) {
          context.report("CONN " + std::to_string(index) + (fd == tlsFd ? " tls" : " plain"));
        }
        // Deals connections out in turn: three workers get 0, 1, 2, 0 and so on. A refused
        // connection goes through a worker too, which sends the 502 reply.
        workers[next++ % workers.size()]->adopt(client, ssl, index, refuse);
      }
    }
  }
  // Workers hold a reference to context and run their own threads, so they are destroyed first,
  // while context and the TLS context still exist.
  workers.clear();
  if (tls != nullptr) {
    SSL_CTX_free(tls);
  }
  return 0;
}

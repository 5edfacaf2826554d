// Throughput of the loopback news server: 8 plain-socket client threads, each
// on its own connection, fetching BODY replies of a generated posting
// (768,000-byte parts, about 790 kB on the wire) one after another.
//
//   build/bench/bench_newsserver_throughput [--benchmark_min_time=3]
//
// "bytes_per_second" is the total over the 8 connections. BM_CachedBodies
// serves from the server's article cache (the usual case: an article is
// built once); BM_GeneratedBodies builds and yEnc-encodes every reply anew.
// The server program is found beside this one
// (../tests/support/newsserver/zendrik_newsserver) or through ZENDRIK_NEWSSERVER.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts two server processes, one with its default cache and one with a cache size of 0, and
// keeps their pid and port in globals that are set before the benchmark threads run and only read
// by them. Each thread connects, takes the banner, then sends one command and reads its reply to
// the end before sending the next. Both processes are stopped and reaped after the run, and also
// when either of them reported no port.
extern char **environ;

namespace {

constexpr int kClients = 8;
constexpr std::uint64_t kFileSize = 100'000'000;
constexpr std::uint32_t kPartSize = 768'000;
// Rounded up so that the short last part counts: 100,000,000 / 768,000 is a little over 130, which
// gives 131 parts.
constexpr std::uint32_t kParts = (kFileSize + kPartSize - 1) / kPartSize;

// A pid of -1 means no process and a port of 0 means none was reported. A process can run without
// having reported a port, so stopping goes by the pid.
struct Server {
  pid_t pid = -1;
  int port = 0;
};

std::string serverPath() {
  if (const char *path = std::getenv("ZENDRIK_NEWSSERVER")) {
    return path;
  }
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path() / "../tests/support/newsserver/zendrik_newsserver").string();
}

Server startServer(const std::vector<std::string> &extra) {
  int out[2];
  if (pipe(out) != 0) {
    return {};
  }
  std::vector<std::string> args = {serverPath(), "--threads", "4"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char *> argv;
  for (std::string &arg : args) {
    // These pointers lead into the strings of args, which must stay unchanged until the spawn is
    // done.
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  Server server;
  if (posix_spawn(&server.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    server.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the read loop; otherwise a server that
  // exits without printing a line would never cause an end of file here.
  close(out[1]);
  std::string line;
  char c = 0;
  while (server.pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
    line += c;
  }
  close(out[0]);
  // "LISTENING 5000" gives port 5000: the prefix is 10 characters long. Any other first line
  // leaves the port at 0.
  if (line.rfind("LISTENING ", 0) == 0) {
    server.port = std::atoi(line.c_str() + 10);
  }
  return server;
}

void stopServer(const Server &server) {
  // Without this test a pid of -1 would make kill signal every process this user may signal.
  if (server.pid > 0) {
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
  }
}

Server g_cached;
Server g_generating;

int connectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  // Sends the short commands at once instead of letting the kernel hold them back to fill a
  // packet.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Reads one reply ending in terminator (the reply's last bytes); returns its size.
std::size_t readReply(int fd, std::vector<char> &buffer, const char *terminator) {
  const std::size_t tail = std::strlen(terminator);
  std::size_t total = 0;
  // Limits the terminator to 8 bytes; the longest one used here has 5.
  char last[8] = {};
  std::size_t kept = 0;
  for (;;) {
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) {
      return 0;
    }
    total += static_cast<std::size_t>(n);
    // Keep the last bytes received, across reads.
    for (ssize_t i = std::max<ssize_t>(0, n - static_cast<ssize_t>(tail)); i < n; ++i) {
      // Dropping the oldest byte lets a terminator split over two reads be found: after a read
      // ending in "\r\n.", a following "\r\n" pushes out two older bytes and leaves exactly
      // "\r\n.\r\n".
      if (kept == tail) {
        std::memmove(last, last + 1, tail - 1);
        --kept;
      }
      last[kept++] = buffer[static_cast<std::size_t>(i)];
    }
    // Only the end of what has arrived is compared, so the caller must not have a second request
    // under way.
    if (kept == tail && std::memcmp(last, terminator, tail) == 0) {
      return total;
    }
  }
}

void fetchBodies(benchmark::State &state, const Server &server) {
  const int fd = connectTo(server.port);
  if (fd < 0) {
    state.SkipWithError("cannot connect to the news server");
    return;
  }
  std::vector<char> buffer(1 << 20);
  readReply(fd, buffer, "\r\n"); // the banner
  // Spreads the threads over the file: 131 / 8 is 16, so they start at parts 1, 17, 33 and so on
  // up to 113.
  std::uint32_t part = 1 + static_cast<std::uint32_t>(state.thread_index()) * (kParts / kClients);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string command = "BODY <gen.1." + std::to_string(kFileSize) + "." +
                                std::to_string(part) + "." + std::to_string(kPartSize) +
                                "@zendrik.test>\r\n";
    // MSG_NOSIGNAL turns a closed connection into an error result instead of a SIGPIPE that would
    // end the whole program.
    if (send(fd, command.data(), command.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(command.size())) {
      state.SkipWithError("send failed");
      break;
    }
    const std::size_t n = readReply(fd, buffer, "\r\n.\r\n");
    if (n == 0) {
      state.SkipWithError("reply cut off");
      break;
    }
    bytes += n;
    // Part numbers run from 1 to kParts: 130 leads to 131, and 131 back to 1.
    part = part % kParts + 1;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  close(fd);
}

void BM_CachedBodies(benchmark::State &state) {
  fetchBodies(state, g_cached);
}
void BM_GeneratedBodies(benchmark::State &state) {
  fetchBodies(state, g_generating);
}

// Rates go by wall-clock time, since the threads spend part of it blocked in recv, which CPU time
// would leave out.
BENCHMARK(BM_CachedBodies)->Threads(kClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GeneratedBodies)->Threads(kClients)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  g_cached = startServer({});
  g_generating = startServer({"--cache-mb", "0"});
  if (g_cached.port == 0 || g_generating.port == 0) {
    std::fprintf(stderr, "news server did not start (%s)\n", serverPath().c_str());
    stopServer(g_cached);
    stopServer(g_generating);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopServer(g_cached);
  stopServer(g_generating);
  return 0;
}

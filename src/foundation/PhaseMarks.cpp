/*
 * Appends timestamped event lines to a log file that is opened once. The environment is read at
 * the first mark only.
 */
#include "foundation/PhaseMarks.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

int phaseLogFile() {
  // Holds -1 when the variable is unset or the open fails, and markPhase then returns early.
  static const int fd = [] {
    const QByteArray path = qgetenv("ZENDRIK_PHASE_LOG");
    return path.isEmpty()
               ? -1
               : ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

} // namespace

void markPhase(const char *event) {
  const int fd = phaseLogFile();
  if (fd < 0) {
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[96];
  // 12 s and 345678901 ns print as "12345.678".
  const int length =
      std::snprintf(line, sizeof line, "%lld.%03ld %s\n",
                    static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                    (now.tv_nsec / 1000) % 1000, event);
  if (length > 0) {
    [[maybe_unused]] const ssize_t written =
        ::write(fd, line, std::min<size_t>(size_t(length), sizeof line - 1));
  }
}

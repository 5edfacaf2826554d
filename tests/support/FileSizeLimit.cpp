/*
 * Ignores SIGXFSZ first, whose default action would end the process, then lowers the soft limit.
 */
#include "support/FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>

void limitFileSize(qint64 Bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(Bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

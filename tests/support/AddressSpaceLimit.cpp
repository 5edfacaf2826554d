/*
 * Sets the soft RLIMIT_AS to the page count that /proc/self/statm gives first, times the page
 * size, plus the room asked for.
 */
#include "support/AddressSpaceLimit.h"

#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

void limitAddressSpace(qint64 Room) {
  QFile statm(QStringLiteral("/proc/self/statm"));
  qint64 pages = 0;
  if (statm.open(QIODevice::ReadOnly))
    pages = statm.readAll().split(' ').value(0).toLongLong();
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = rlim_t(pages * sysconf(_SC_PAGESIZE) + Room);
  setrlimit(RLIMIT_AS, &limit);
}

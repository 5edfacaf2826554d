#include "foundation/ChildProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void EndWithParent() {
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died before the request took effect.
  if (::getppid() != parent) {
    ::_exit(127);
  }
}

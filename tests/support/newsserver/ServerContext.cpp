/*
 * Writes each report line, newline included, under one mutex and continues after short writes, so
 * lines of different threads do not mix.
 */
#include "ServerContext.h"

#include <string>
#include <unistd.h>

void ServerContext::report(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::lock_guard lock(m_reportMutex);
  const char *data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, left);
    if (n <= 0) {
      return; // nobody reads: nothing to do about it
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

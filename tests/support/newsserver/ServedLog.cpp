/*
 * Appends one line per message id to a file opened in append mode; until an open succeeds the
 * descriptor stays -1 and nothing is written.
 */
#include "ServedLog.h"

#include <fcntl.h>
#include <unistd.h>

ServedLog::~ServedLog() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

bool ServedLog::open(const std::string &path) {
  m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return m_fd >= 0;
}

void ServedLog::served(std::string_view messageId) {
  if (m_fd < 0) {
    return;
  }
  std::string line = "<";
  line += messageId;
  line += ">\n";
  [[maybe_unused]] const ssize_t n = ::write(m_fd, line.data(), line.size());
}

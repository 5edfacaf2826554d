/*
 * Stamps each event with monotonic time and its connection number, then appends it as one line
 * built in full beforehand. Without an open file, event returns at once.
 */
#include "TimingLog.h"

#include "TextUtil.h"

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

TimingLog::~TimingLog() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

bool TimingLog::open(const std::string &path) {
  m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return m_fd >= 0;
}

void TimingLog::event(int connection, std::string_view what, std::string_view detail) {
  if (m_fd < 0) {
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 2 s and 5000999 ns give 2005000; the remainder below a microsecond is dropped.
  const long long micros = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  std::string line = std::to_string(micros) + ' ' + std::to_string(connection) + ' ';
  line += what;
  if (!detail.empty()) {
    line += ' ';
    line += shownCommand(detail.substr(0, 512));
  }
  line += '\n';
  [[maybe_unused]] const ssize_t n = ::write(m_fd, line.data(), line.size());
}

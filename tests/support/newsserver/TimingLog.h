#pragma once

#include <string>
#include <string_view>

// Off unless --timing-log FILE is given: one line per event, appended with a
// single write(2) so lines of different worker threads never interleave.
//
//   <CLOCK_MONOTONIC microseconds> <connection> OPEN
//   <us> <connection> REQ <command line>     (AUTHINFO PASS masked)
//   <us> <connection> SENT <bytes sent on this connection so far>
//   <us> <connection> CLOSE
//
// SENT is written each time the output queue has drained, so the last SENT of
// a connection is when its last reply left the server. Benchmarks compare
// these times with the client's own, on the same monotonic clock.
class TimingLog {
public:
  TimingLog() = default;
  ~TimingLog();
  TimingLog(const TimingLog &) = delete;
  TimingLog &operator=(const TimingLog &) = delete;

  bool open(const std::string &path);
  bool enabled() const { return m_fd >= 0; }

  void event(int connection, std::string_view what, std::string_view detail = {});

private:
  int m_fd = -1;
};

#pragma once

#include <string>
#include <string_view>

// Off unless --served-log FILE is given: the message id of every article
// whose whole BODY or ARTICLE reply the server sent, one line each
// ("<id>"), appended with a single write(2). Tests count the lines per id to
// see which articles a client fetched more than once.
class ServedLog {
public:
  ServedLog() = default;
  ~ServedLog();
  ServedLog(const ServedLog &) = delete;
  ServedLog &operator=(const ServedLog &) = delete;

  bool open(const std::string &path);
  void served(std::string_view messageId);

private:
  int m_fd = -1;
};

#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Scripted faults of the test news server. A rule is written as
//
//     KIND [key=value ...]
//
// Keys that narrow where a rule applies:
//   id=MSGID     only this message id (with or without angle brackets)
//   group=NAME   only this group
//   conn=K       only the K-th accepted connection (1-based)
//   cmd=WORD     (respond) only this command word
// Keys that count: skip=N lets the first N matching events pass untouched,
// times=N fires on the next N only (default: every time). So
// "missing id=a@b times=2" answers 430 twice for <a@b>, then serves it.
//
// Kinds:
//   missing  [code=430] [text=...]   article commands answer code (423, 430, 499 ...)
//   nogroup                          GROUP answers "411 No such newsgroup"
//   volume   [at=user|pass]          AUTHINFO USER (default) or PASS answers "502 ...
//                                    downloadvolumen ..."
//   banner400                        the connection gets a 400 banner and is closed
//   greeting text=LINE               the connection is greeted with LINE (stays open)
//   silent   [after=N]               answer N commands, then read and never answer
//                                    (after=0: not even a banner)
//   drop     [after=N]               close the connection after N commands (after=0:
//                                    right after the banner)
//   slow     rate=BYTES_PER_SECOND   cap the connection's sending rate
//   cut      bytes=N                 send N bytes of an ARTICLE/BODY/HEAD reply
//                                    (status line included), then close
//   stall    bytes=N                 send N bytes of such a reply, then send nothing
//                                    more and answer nothing, the connection open
//   longline bytes=N                 answer such a request with its status line and a
//                                    line of N bytes that never ends, then close
//   endless                          answer such a request with its status line and
//                                    body lines that never end
//   corrupt  [bytes=N]               flip N data bytes of the body (yEnc CRC fails)
//   respond  cmd=WORD text=LINE      answer that command with LINE (text= takes the
//                                    rest of the rule, blanks included; "\n" in it
//                                    breaks the line, for a multi-line answer)
//   delay    ms=N                    send an ARTICLE/BODY/HEAD reply N ms after the
//                                    request was read (later replies keep their order)
// An id= ending in '*' matches every message id that starts with what precedes it.
enum class FaultKind {
  Missing,
  NoGroup,
  Volume,
  Banner400,
  Silent,
  Drop,
  Slow,
  Cut,
  Corrupt,
  Respond,
  Greeting,
  Stall,
  LongLine,
  Endless,
  Delay
};

struct FaultRule {
  FaultKind kind = FaultKind::Missing;
  std::string id;
  std::string group;
  std::string command;
  int conn = 0;
  long long skip = 0;
  long long times = -1;
  long long after = 0;
  long long bytes = 0;
  long long rate = 0;
  long long ms = 0;
  int code = 0;
  std::string text;

  // Counters, kept by FaultTable.
  long long seen = 0;
  long long fired = 0;
};

// Parses one rule; nullopt and error set when it is malformed.
std::optional<FaultRule> parseFaultRule(std::string_view line, std::string &error);

// What an event looks like to the rules.
struct FaultEvent {
  int conn = 0;
  std::string_view id;
  std::string_view group;
  std::string_view command;
};

// The rules of a server, shared by all its threads.
class FaultTable {
public:
  void add(FaultRule rule);
  bool empty() const { return m_rules.empty(); }

  // The first rule of kind that matches event and is due to fire; its counts
  // are advanced. A copy is returned so the caller needs no lock.
  std::optional<FaultRule> fire(FaultKind kind, const FaultEvent &event);

private:
  std::mutex m_mutex;
  std::vector<FaultRule> m_rules;
};

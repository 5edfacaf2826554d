#pragma once

#include "ArticleStore.h"
#include "Connection.h"
#include "ServerContext.h"

#include <string>
#include <string_view>

// The NNTP reader commands of one connection (RFC 3977, AUTHINFO of
// RFC 4643, XOVER/XPAT/XHDR of RFC 2980), with the connection's scripted
// faults. Replies go to the connection's output queue.
class NntpSession {
public:
  NntpSession(ServerContext &context, Connection &connection, int index);

  // Queues the banner, or applies the connection's banner-time faults.
  void start(bool refuseForLimit);
  // Handles one command line (without its line end).
  void handleLine(std::string_view line);
  bool closing() const { return m_closing; }

private:
  void reply(std::string line);
  void dispatch(std::string_view command, std::string_view arguments);
  void authinfo(std::string_view arguments);
  void selectGroup(std::string_view name, bool listNumbers);
  void article(std::string_view command, std::string_view argument);
  void list(std::string_view arguments);
  void overview(std::string_view argument);
  void headerLines(std::string_view arguments, bool withPattern);
  void nextOrLast(bool next);

  // Resolves "<id>", a number or the current article. Sends the error reply
  // and returns null when there is none; number is 0 for a message id.
  std::shared_ptr<const Article> resolve(std::string_view argument, std::uint64_t &number);
  // Articles of the range ("n", "n-", "n-m") in the current group; false
  // after an error reply.
  bool range(std::string_view text, std::uint64_t &from, std::uint64_t &to);
  FaultEvent event(std::string_view id = {}, std::string_view group = {}) const;

  ServerContext &m_context;
  Connection &m_connection;
  int m_index;
  bool m_authenticated;
  std::string m_user;
  bool m_userGiven = false;
  const Group *m_group = nullptr;
  std::uint64_t m_current = 0; // 0: none
  long long m_answered = 0;
  long long m_silentAfter = -1;
  long long m_dropAfter = -1;
  bool m_silenced = false;
  bool m_closing = false;
};

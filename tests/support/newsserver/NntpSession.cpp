/*
 * Answers the command lines of one news client from an article store and spoils the answers where
 * a scripted fault says so. start greets the client and sets up the faults that last for the whole
 * connection. handleLine then splits off the command word and passes it to dispatch, which
 * enforces the login and picks the handler. Handlers only queue bytes on the Connection, so cuts,
 * stalls and delays must be set before the bytes they concern. The handlers share the selected
 * group and the current article number, where 0 means none. Once m_closing is set, further lines
 * are ignored.
 */
#include "NntpSession.h"

#include "TextUtil.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr const char *kVolumeText =
    "502 Ihr downloadvolumen ist aufgebraucht (download volume exhausted)";

// Tells which bytes may be altered and also which may result from an alteration. '=' starts a yEnc
// escape, a dot can act as stuffing or as the terminator, and CR or LF would change the division
// into lines.
bool safeReplacement(char c) {
  return c != '=' && c != '.' && c != '\r' && c != '\n' && c != '\0' && c != ' ' && c != '\t';
}

// A copy of a wire slice with `count` data bytes changed, spread over the
// lines that are neither yEnc control lines nor the terminator. An escape
// pair and a leading dot are left alone, so the reply stays well-formed and
// only the decoded bytes (and so the CRC) differ.
std::string corrupted(std::string_view wire, long long count) {
  std::string copy(wire);
  std::vector<std::size_t> candidates;
  std::size_t start = 0;
  while (start < copy.size()) {
    std::size_t end = copy.find("\r\n", start);
    if (end == std::string::npos) {
      end = copy.size();
    }
    const std::string_view line(copy.data() + start, end - start);
    // The length test drops empty lines and the lone "." of the terminator.
    if (line.size() > 2 && line.substr(0, 2) != "=y") {
      for (std::size_t i = 1; i < line.size(); ++i) {
        // Position 0 is skipped for the sake of a leading dot, and a byte after '=' because it is
        // the second half of an escape pair.
        if (line[i - 1] != '=' && safeReplacement(line[i])) {
          candidates.push_back(start + i);
          break; // one per line is plenty
        }
      }
    }
    start = end + 2;
  }
  if (candidates.empty()) {
    return copy;
  }
  const std::size_t wanted =
      std::min<std::size_t>(static_cast<std::size_t>(count), candidates.size());
  for (std::size_t k = 0; k < wanted; ++k) {
    // Takes the middle of each of `wanted` equal shares. With 10 candidates and 2 wanted, the
    // picks are 0 + 2 = 2 and 5 + 2 = 7.
    const std::size_t pos =
        candidates[(k * candidates.size()) / wanted + candidates.size() / (2 * wanted)];
    // Flips the lowest bit that gives an allowed byte. For '<' (0x3C), bit 0 would give '=' and is
    // refused, so bit 1 makes it '>' (0x3E). A single flipped bit also guarantees that the byte
    // really differs.
    for (int mask = 1; mask < 256; mask <<= 1) {
      const char replacement = static_cast<char>(copy[pos] ^ mask);
      if (safeReplacement(replacement)) {
        copy[pos] = replacement;
        break;
      }
    }
  }
  return copy;
}

// One megabyte of filler: body lines of 127 bytes each ended by CR LF, or one
// piece of a line without an end; shared by every connection that sends it.
std::shared_ptr<const std::string> fillerBlock(bool lines) {
  // Built once, on first use. Whole 129-byte lines are added until 1,048,576 bytes are reached,
  // which takes 8,129 lines or 1,048,641 bytes. The block ends on a line break, so sending it over
  // and over keeps each line at 127 characters.
  static const std::shared_ptr<const std::string> withLines = [] {
    std::string block;
    while (block.size() < (std::size_t(1) << 20)) {
      block += std::string(127, 'y') + "\r\n";
    }
    return std::make_shared<const std::string>(std::move(block));
  }();
  static const std::shared_ptr<const std::string> withoutLines =
      std::make_shared<const std::string>(std::size_t(1) << 20, 'x');
  return lines ? withLines : withoutLines;
}

// Tabs separate the overview fields, so a tab inside a header value would shift every column after
// it.
std::string overviewField(std::string value) {
  std::replace(value.begin(), value.end(), '\t', ' ');
  return value;
}

// Negative numbers are refused before the cast, which would turn -1 into a huge article number. On
// failure value keeps what it had.
bool parseNumber(std::string_view text, std::uint64_t &value) {
  long long number = 0;
  if (!parseInt(text, number) || number < 0) {
    return false;
  }
  value = static_cast<std::uint64_t>(number);
  return true;
}

} // namespace

// With no accounts configured, the session counts as logged in from the start.
NntpSession::NntpSession(ServerContext &context, Connection &connection, int index)
    : m_context(context), m_connection(connection), m_index(index),
      m_authenticated(context.config.accounts.empty()) {}

// Holds views only, so the text behind id and group must outlive the call to fire. The command
// stays empty unless the caller fills it in, and a rule that has a command does not match until
// then.
FaultEvent NntpSession::event(std::string_view id, std::string_view group) const {
  FaultEvent e;
  e.conn = m_index;
  e.id = id;
  e.group = group;
  return e;
}

// Adds just the final line break. A multi-line answer must therefore be passed ending in "\r\n.",
// which this completes to the terminator line.
void NntpSession::reply(std::string line) {
  line += "\r\n";
  m_connection.queue(std::move(line));
}

// The order of the tests decides which fault wins. A refusal or a 400 banner ends the setup at
// once, so the rules of the other kinds do not count this connection. The sending rate is set
// before the greeting is queued.
void NntpSession::start(bool refuseForLimit) {
  FaultTable &faults = m_context.faults;
  if (refuseForLimit) {
    reply("502 Too many connections");
    m_connection.closeWhenFlushed();
    m_closing = true;
    return;
  }
  if (faults.fire(FaultKind::Banner400, event())) {
    reply("400 Service temporarily unavailable");
    m_connection.closeWhenFlushed();
    m_closing = true;
    return;
  }
  if (const auto rule = faults.fire(FaultKind::Slow, event())) {
    m_connection.limitRate(rule->rate);
  }
  if (const auto rule = faults.fire(FaultKind::Drop, event())) {
    m_dropAfter = rule->after;
  }
  if (const auto rule = faults.fire(FaultKind::Silent, event())) {
    m_silentAfter = rule->after;
    // With after=0 even the greeting is left out. The return also skips the drop test below, so a
    // connection with both faults at 0 stays open and mute.
    if (m_silentAfter == 0) {
      m_silenced = true;
      return;
    }
  }
  if (const auto rule = faults.fire(FaultKind::Greeting, event())) {
    reply(rule->text);
  } else {
    reply(m_context.config.postingAllowed ? "200 Zendrik test news server ready (posting ok)"
                                          : "201 Zendrik test news server ready (no posting)");
  }
  // The greeting is already queued here, so the client still receives it before the close.
  if (m_dropAfter == 0) {
    m_connection.closeWhenFlushed();
    m_closing = true;
  }
}

void NntpSession::handleLine(std::string_view line) {
  if (m_closing) {
    return;
  }
  // Logged before the silence test, so commands that get no answer still show up in the report.
  if (m_context.config.logCommands) {
    m_context.report("CMD " + std::to_string(m_index) + " " + shownCommand(line));
  }
  // A negative limit means the fault is off. With after=2, two commands are answered and the third
  // finds m_answered at 2, which silences the session for good.
  if (m_silenced || (m_silentAfter >= 0 && m_answered >= m_silentAfter)) {
    m_silenced = true;
    return;
  }
  const std::string_view text = trim(line);
  const std::size_t blank = text.find_first_of(" \t");
  const std::string command = upper(text.substr(0, blank));
  const std::string_view arguments =
      blank == std::string_view::npos ? std::string_view() : trim(text.substr(blank));

  FaultEvent respondEvent = event();
  respondEvent.command = command;
  // Asked before dispatch, so a scripted answer replaces the whole command, including its login
  // check and its effects: a QUIT answered this way does not close the connection.
  if (const auto rule = m_context.faults.fire(FaultKind::Respond, respondEvent)) {
    reply(rule->text);
  } else if (command.empty()) {
    reply("500 Empty command");
  } else {
    dispatch(command, arguments);
  }
  ++m_answered;
  // Tested after the answer is queued. With after=2 the second answer still goes out, then the
  // connection closes.
  if (m_dropAfter >= 0 && m_answered >= m_dropAfter) {
    m_connection.closeWhenFlushed();
    m_closing = true;
  }
}

void NntpSession::dispatch(std::string_view command, std::string_view arguments) {
  if (command == "QUIT") {
    reply("205 Closing connection - goodbye");
    m_connection.closeWhenFlushed();
    m_closing = true;
    return;
  }
  if (command == "AUTHINFO") {
    authinfo(arguments);
    return;
  }
  if (command == "MODE") {
    reply(m_context.config.postingAllowed ? "200 Posting allowed" : "201 Posting prohibited");
    return;
  }
  if (command == "CAPABILITIES") {
    std::string text = "101 Capability list:\r\nVERSION 2\r\nREADER\r\n";
    // The login is offered only while it is needed: accounts exist and the client has not logged
    // in yet.
    if (!m_context.config.accounts.empty() && !m_authenticated) {
      text += "AUTHINFO USER\r\n";
    }
    text += "OVER\r\nHDR\r\nLIST ACTIVE NEWSGROUPS OVERVIEW.FMT\r\n.";
    reply(text);
    return;
  }
  if (command == "DATE") {
    char text[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(text, sizeof text, "111 %Y%m%d%H%M%S", &utc);
    reply(text);
    return;
  }
  if (command == "HELP") {
    reply("100 Help text follows\r\nARTICLE BODY HEAD STAT GROUP LISTGROUP LIST XOVER OVER XPAT "
          "XHDR HDR NEXT LAST MODE DATE CAPABILITIES AUTHINFO QUIT\r\n.");
    return;
  }
  // The commands above work without a login. Anything below, an unknown word included, gets 480
  // first, so a new command's place relative to this test decides whether it needs a login.
  if (!m_authenticated) {
    reply("480 Authentication required");
    return;
  }
  if (command == "GROUP" || command == "LISTGROUP") {
    selectGroup(arguments.substr(0, arguments.find_first_of(" \t")), command == "LISTGROUP");
  } else if (command == "ARTICLE" || command == "HEAD" || command == "BODY" || command == "STAT") {
    article(command, arguments);
  } else if (command == "LIST") {
    list(arguments);
  } else if (command == "XOVER" || command == "OVER") {
    overview(arguments);
  } else if (command == "XPAT") {
    headerLines(arguments, true);
  } else if (command == "XHDR" || command == "HDR") {
    headerLines(arguments, false);
  } else if (command == "NEXT" || command == "LAST") {
    nextOrLast(command == "NEXT");
  } else if (command == "POST" || command == "IHAVE") {
    reply("440 Posting not permitted");
  } else {
    reply("500 Unknown command");
  }
}

void NntpSession::authinfo(std::string_view arguments) {
  const std::vector<std::string_view> words = splitWords(arguments);
  const std::string kind = words.empty() ? std::string() : upper(words[0]);
  // Takes everything after the first word, not just the second word, so a name or password may
  // contain blanks. The pointer difference works because the words are views into arguments.
  const std::string_view value =
      words.size() < 2
          ? std::string_view()
          : trim(arguments.substr(static_cast<std::size_t>(words[1].data() - arguments.data())));
  if (kind != "USER" && kind != "PASS") {
    reply("501 Syntax: AUTHINFO USER name | AUTHINFO PASS password");
    return;
  }
  // Without accounts the session is authenticated from the start, so the second condition lets a
  // client that logs in anyway go through USER and PASS.
  if (m_authenticated && !m_context.config.accounts.empty()) {
    reply("502 Already authenticated");
    return;
  }
  FaultEvent loginEvent = event();
  loginEvent.command = kind;
  // Comes before any check of the name or password, so the scripted refusal hits valid logins as
  // well. The command set above tells the USER step from the PASS step.
  if (const auto rule = m_context.faults.fire(FaultKind::Volume, loginEvent)) {
    reply(rule->text.empty() ? kVolumeText : rule->text);
    return;
  }
  if (kind == "USER") {
    m_user = std::string(value);
    m_userGiven = true;
    // An account with an empty password is accepted on its name alone. Any other name gets 381,
    // whether it exists or not, and is judged at the PASS step.
    for (const Account &account : m_context.config.accounts) {
      if (account.user == m_user && account.password.empty()) {
        m_authenticated = true;
        reply("281 Authentication accepted");
        return;
      }
    }
    reply("381 Password required");
    return;
  }
  if (!m_userGiven) {
    reply("482 Authentication commands issued out of sequence");
    return;
  }
  // Each PASS uses up the USER before it, so after a failed login the client has to send USER
  // again.
  m_userGiven = false;
  if (m_context.config.accounts.empty()) {
    m_authenticated = true;
    reply("281 Authentication accepted");
    return;
  }
  for (const Account &account : m_context.config.accounts) {
    if (account.user == m_user && account.password == value) {
      m_authenticated = true;
      reply("281 Authentication accepted");
      return;
    }
  }
  reply("481 Authentication failed");
}

void NntpSession::selectGroup(std::string_view name, bool listNumbers) {
  if (name.empty()) {
    // A LISTGROUP without a name falls back to the selected group, while GROUP needs a name.
    if (!listNumbers || m_group == nullptr) {
      reply(listNumbers ? "412 No newsgroup selected" : "501 Syntax: GROUP name");
      return;
    }
    name = m_group->name;
  }
  const Group *group = m_context.store.group(name);
  // The fault is asked first, so requests for groups the store does not have also count towards
  // its skip and times. Both refusals leave the earlier selection in place.
  if (m_context.faults.fire(FaultKind::NoGroup, event({}, name)) || group == nullptr) {
    reply("411 No such newsgroup");
    return;
  }
  m_group = group;
  // An empty group has no article to point at, hence the 0.
  m_current = group->ids.empty() ? 0 : group->first;
  const std::uint64_t count = group->ids.size();
  // The numbers are count, first and last. Three articles from number 1 give "211 3 1 3"; an empty
  // group starting at 1 gives "211 0 1 0", with last one below first.
  std::string text = "211 " + std::to_string(count) + " " + std::to_string(group->first) + " " +
                     std::to_string(group->first + count - 1) + " " + group->name;
  if (listNumbers) {
    text += " list follows";
    for (std::uint64_t i = 0; i < count; ++i) {
      text += "\r\n" + std::to_string(group->first + i);
    }
    text += "\r\n.";
  }
  reply(text);
}

// Finds an article by message id, by number, or by the current position when argument is empty. On
// null the error reply has already been queued, so the caller must just return. number stays 0 for
// a lookup by id, which needs no selected group and does not move the current position.
std::shared_ptr<const Article> NntpSession::resolve(std::string_view argument,
                                                    std::uint64_t &number) {
  number = 0;
  if (!argument.empty() && argument.front() == '<') {
    std::shared_ptr<const Article> found = m_context.store.find(argument);
    if (!found) {
      reply("430 No article with that message-id");
    }
    return found;
  }
  if (m_group == nullptr) {
    reply("412 No newsgroup selected");
    return nullptr;
  }
  if (argument.empty()) {
    if (m_current == 0) {
      reply("420 Current article number is invalid");
      return nullptr;
    }
    number = m_current;
  } else if (!parseNumber(argument, number)) {
    reply("501 Syntax error in article number");
    return nullptr;
  }
  std::shared_ptr<const Article> found;
  // The lower bound is tested first because the subtraction is unsigned and would wrap for a
  // number below first. In a group starting at 100, number 102 is index 2.
  if (number >= m_group->first && number - m_group->first < m_group->ids.size()) {
    found = m_context.store.find(m_group->ids[number - m_group->first]);
  }
  if (!found) {
    reply(argument.empty() ? "420 Current article number is invalid"
                           : "423 No article with that number");
    return nullptr;
  }
  // Moved only after the article was found, so a failed request leaves the position alone.
  m_current = number;
  return found;
}

void NntpSession::article(std::string_view command, std::string_view argument) {
  argument = argument.substr(0, argument.find_first_of(" \t"));
  const bool byId = !argument.empty() && argument.front() == '<';
  const std::string_view groupName = m_group != nullptr ? std::string_view(m_group->name) : "";
  // Tested before the store is searched, so a rule can also answer for ids the store does not
  // hold. A request by number has to wait until its article, and with it the id, is known.
  if (byId) {
    if (const auto rule = m_context.faults.fire(FaultKind::Missing, event(argument, groupName))) {
      const int code = rule->code != 0 ? rule->code : 430;
      reply(rule->text.empty() ? std::to_string(code) + " No article with that message-id"
                               : rule->text);
      return;
    }
  }
  std::uint64_t number = 0;
  const std::shared_ptr<const Article> found = resolve(argument, number);
  if (!found) {
    return;
  }
  if (!byId) {
    if (const auto rule =
            m_context.faults.fire(FaultKind::Missing, event(found->messageId, groupName))) {
      const int code = rule->code != 0 ? rule->code : 423;
      reply(rule->text.empty() ? std::to_string(code) + " No article with that number"
                               : rule->text);
      return;
    }
  }
  // For a request by message id the number is 0, giving for example "220 0 <a@b>".
  const std::string tail = std::to_string(number) + " <" + found->messageId + ">";
  std::string_view content;
  std::string status;
  std::string_view terminator;
  // wire and body() are sent as they are, but head() needs the terminator added, which is why only
  // HEAD sets one.
  if (command == "ARTICLE") {
    status = "220 " + tail + " article retrieved - head and body follow\r\n";
    content = found->wire;
  } else if (command == "HEAD") {
    status = "221 " + tail + " article retrieved - head follows\r\n";
    content = found->head();
    terminator = ".\r\n";
  } else if (command == "BODY") {
    status = "222 " + tail + " article retrieved - body follows\r\n";
    content = found->body();
  } else {
    reply("223 " + tail + " article exists");
    return;
  }
  const FaultEvent articleEvent = event(found->messageId, groupName);
  if (const auto rule = m_context.faults.fire(FaultKind::LongLine, articleEvent)) {
    m_connection.queue(std::move(status));
    const std::shared_ptr<const std::string> block = fillerBlock(false);
    // The same block is queued several times without copying. For bytes=2500000 the slices are
    // 1048576, 1048576 and 402848 long; left then drops below 0 and ends the loop.
    for (long long left = rule->bytes; left > 0; left -= static_cast<long long>(block->size())) {
      m_connection.queueShared(block, std::string_view(*block).substr(
                                          0, static_cast<std::size_t>(std::min<long long>(
                                                 left, static_cast<long long>(block->size())))));
    }
    m_connection.closeWhenFlushed();
    m_closing = true;
    return;
  }
  if (m_context.faults.fire(FaultKind::Endless, articleEvent)) {
    m_connection.queue(std::move(status));
    m_connection.repeatForever(fillerBlock(true));
    // The filler has no end, so a later answer could not get through. Ignoring further commands
    // keeps them from adding to the queue.
    m_closing = true;
    return;
  }
  if (const auto rule = m_context.faults.fire(FaultKind::Delay, articleEvent)) {
    // The hold starts at the next byte queued, so it must be set before the status line is.
    m_connection.holdNextFor(std::chrono::milliseconds(rule->ms));
  }
  const std::uint64_t replyLength = status.size() + content.size() + terminator.size();
  // A reply cut or stalled on purpose is not the article served.
  bool whole = true;
  if (const auto rule = m_context.faults.fire(FaultKind::Cut, articleEvent)) {
    whole = false;
    // Counted from the next byte queued, so this too precedes the status line. The limit is
    // clamped to the reply: bytes=5000 on a reply of 1200 bytes cuts after 1200. Without that the
    // connection would wait for bytes that do not come, since m_closing stops further answers.
    m_connection.cutAfter(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(rule->bytes), replyLength));
    m_closing = true;
  } else if (const auto stall = m_context.faults.fire(FaultKind::Stall, articleEvent)) {
    whole = false;
    m_connection.stallAfter(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(stall->bytes), replyLength));
    m_closing = true;
  }
  m_connection.queue(std::move(status));
  if (const auto rule =
          m_context.faults.fire(FaultKind::Corrupt, event(found->messageId, groupName))) {
    m_connection.queue(corrupted(content, rule->bytes));
  } else {
    // content points into the article, so the queue holds a share of it until the bytes are sent.
    // The corrupted copy above is handed over as a string of its own, and the stored article stays
    // unchanged.
    m_connection.queueShared(found, content);
  }
  if (!terminator.empty()) {
    // The terminator is a string literal that lives as long as the program, so it needs no owner.
    m_connection.queueShared(nullptr, terminator);
  }
  // Recorded when the reply is queued, not when it has been sent. A corrupted reply counts as
  // served; HEAD and STAT do not.
  if (whole && command != "HEAD") {
    m_context.served.served(found->messageId);
  }
}

void NntpSession::list(std::string_view arguments) {
  const std::vector<std::string_view> words = splitWords(arguments);
  const std::string keyword = words.empty() ? "ACTIVE" : upper(words[0]);
  const std::string_view pattern = words.size() > 1 ? words[1] : "*";
  if (keyword == "OVERVIEW.FMT") {
    reply("215 Order of fields in overview database\r\nSubject:\r\nFrom:\r\nDate:\r\n"
          "Message-ID:\r\nReferences:\r\n:bytes\r\n:lines\r\n.");
    return;
  }
  if (keyword != "ACTIVE" && keyword != "NEWSGROUPS") {
    reply("501 Unknown LIST keyword");
    return;
  }
  std::string text =
      keyword == "ACTIVE" ? "215 list of newsgroups follows" : "215 information follows";
  for (const auto &[name, group] : m_context.store.groups()) {
    if (!wildmat(name, pattern)) {
      continue;
    }
    if (keyword == "ACTIVE") {
      // The last number comes before the first, and an empty group shows a last number one below
      // its first.
      text += "\r\n" + name + " " + std::to_string(group.first + group.ids.size() - 1) + " " +
              std::to_string(group.first) + " " + (m_context.config.postingAllowed ? "y" : "n");
    } else {
      text += "\r\n" + name + "\tZendrik test group";
    }
  }
  text += "\r\n.";
  reply(text);
}

// Reads "5", "5-" or "5-9", or takes the current article when text is empty. On false an error has
// been queued. On true both ends lie within the selected group, so callers can index ids with n -
// first without further checks; the current position does not move.
bool NntpSession::range(std::string_view text, std::uint64_t &from, std::uint64_t &to) {
  if (m_group == nullptr) {
    reply("412 No newsgroup selected");
    return false;
  }
  if (text.empty()) {
    if (m_current == 0) {
      reply("420 Current article number is invalid");
      return false;
    }
    from = to = m_current;
    return true;
  }
  const std::size_t dash = text.find('-');
  if (!parseNumber(text.substr(0, dash), from)) {
    reply("501 Syntax error in range");
    return false;
  }
  if (dash == std::string_view::npos) {
    to = from;
  } else if (dash + 1 == text.size()) {
    to = m_group->first + m_group->ids.size() - 1;
  } else if (!parseNumber(text.substr(dash + 1), to)) {
    reply("501 Syntax error in range");
    return false;
  }
  const std::uint64_t last = m_group->first + m_group->ids.size() - 1;
  // In a group holding 1 to 10, "8-20" becomes 8 to 10. "20-30" becomes 20 to 10, which is how a
  // range wholly outside the group is recognised.
  from = std::max(from, m_group->first);
  to = std::min(to, last);
  if (m_group->ids.empty() || from > to) {
    reply("423 No articles in that range");
    return false;
  }
  return true;
}

void NntpSession::overview(std::string_view argument) {
  argument = trim(argument);
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  if (!range(argument, from, to)) {
    return;
  }
  std::string text = "224 Overview information follows";
  for (std::uint64_t n = from; n <= to; ++n) {
    const std::shared_ptr<const Article> found =
        m_context.store.find(m_group->ids[n - m_group->first]);
    // A number whose article is not in the store is left out of the listing and does not end it.
    if (!found) {
      continue;
    }
    // The byte count leaves out the 3 bytes of the closing ".\r\n" that wire carries.
    text += "\r\n" + std::to_string(n) + "\t" + overviewField(found->header("Subject")) + "\t" +
            overviewField(found->header("From")) + "\t" + overviewField(found->header("Date")) +
            "\t<" + found->messageId + ">\t" + overviewField(found->header("References")) + "\t" +
            std::to_string(found->wire.size() - 3) + "\t" + std::to_string(found->bodyLines());
  }
  text += "\r\n.";
  reply(text);
}

void NntpSession::headerLines(std::string_view arguments, bool withPattern) {
  const std::vector<std::string_view> words = splitWords(arguments);
  if (words.empty() || (withPattern && words.size() < 3)) {
    reply(withPattern ? "501 Syntax: XPAT header range|<message-id> pattern..."
                      : "501 Syntax: XHDR header [range|<message-id>]");
    return;
  }
  const std::string_view header = words[0];
  const std::string_view where = words.size() > 1 ? words[1] : std::string_view();
  std::string patterns;
  for (std::size_t i = 2; withPattern && i < words.size(); ++i) {
    // Several patterns become one comma-separated list: "*a* *b*" is matched as "*a*,*b*".
    patterns += (patterns.empty() ? "" : ",") + std::string(words[i]);
  }
  auto matches = [&](const std::string &value) { return !withPattern || wildmat(value, patterns); };
  std::string text = withPattern ? "221 Header follows" : "221 " + std::string(header) + " follows";
  // A lookup by message id works without a selected group and labels its line with the id instead
  // of a number. If the value does not match, the answer is still 221, with an empty list.
  if (!where.empty() && where.front() == '<') {
    const std::shared_ptr<const Article> found = m_context.store.find(where);
    if (!found) {
      reply("430 No article with that message-id");
      return;
    }
    const std::string value = found->header(header);
    if (matches(value)) {
      text += "\r\n<" + found->messageId + "> " + value;
    }
  } else {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    if (!range(where, from, to)) {
      return;
    }
    for (std::uint64_t n = from; n <= to; ++n) {
      const std::shared_ptr<const Article> found =
          m_context.store.find(m_group->ids[n - m_group->first]);
      if (!found) {
        continue;
      }
      const std::string value = found->header(header);
      if (matches(value)) {
        text += "\r\n" + std::to_string(n) + " " + value;
      }
    }
  }
  text += "\r\n.";
  reply(text);
}

void NntpSession::nextOrLast(bool next) {
  if (m_group == nullptr) {
    reply("412 No newsgroup selected");
    return;
  }
  // An empty group also has position 0, so it ends here and the subtraction below is not reached
  // with a size of 0.
  if (m_current == 0) {
    reply("420 Current article number is invalid");
    return;
  }
  const std::uint64_t last = m_group->first + m_group->ids.size() - 1;
  if ((next && m_current >= last) || (!next && m_current <= m_group->first)) {
    reply(next ? "421 No next article in this group" : "422 No previous article in this group");
    return;
  }
  // The position is unsigned, so adding -1 wraps around to one less. The bounds test above keeps
  // the result inside ids, which is indexed right after.
  m_current += next ? 1 : -1;
  reply("223 " + std::to_string(m_current) + " <" + m_group->ids[m_current - m_group->first] +
        "> article retrieved - request text separately");
}

#pragma once

#include <QString>

#include <stdexcept>

enum class TNntpState {
  nntpNotConnected,
  nntpDnsLookup,
  nntpWaitingBanner,
  nntpReady,
  nntpWaitingResponse
};

enum class TNntpRequest {
  nntpGroup,
  nntpList,
  nntpConnect,
  nntpPost,
  nntpHelp,
  nntpNewGroups,
  nntpNewNews,
  nntpArticleByNumber,
  nntpArticleByID,
  nntpBodyByID,
  nntpBodyByNumber,
  nntpHeadByID,
  nntpHeadByNumber,
  nntpStatByID,
  nntpStatByNumber,
  nntpNext,
  nntpLast,
  nntpQuit,
  nntpAbort,
  nntpXOver,
  nntpListOverViewFmt,
  nntpDate,
  nntpAuthenticate,
  nntpModeReader,
  nntpXHdr,
  nntpListNewsgroups,
  nntpXPAT,
  nntpListMotd
};

// Raised by a request method that cannot send its command.
class NntpException : public std::runtime_error {
public:
  explicit NntpException(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Raised when an argument would break the command line (CR, LF or NUL in a
// message id, group name, range or pattern). Nothing is sent.
class NntpInvalidArgument : public NntpException {
public:
  using NntpException::NntpException;
};

// Error codes of requests that did not end with a server reply. Server
// refusals end with the reply's own code (100 to 599).
namespace nntperror {
inline constexpr int ConnectionClosed = 10053; // the peer closed or the connection broke
inline constexpr int ConnectionRefused = 10061;
inline constexpr int HostNotFound = 11001;
inline constexpr int Timeout = 10060;
inline constexpr int TlsFailed = 10200;     // handshake, certificate or host name
inline constexpr int ProxyFailed = 10201;   // the SOCKS proxy refused or broke the handshake
inline constexpr int LineTooLong = 10202;   // a reply line longer than LineLimit
inline constexpr int ReplyTooLarge = 10203; // a multi-line reply past its size limit
inline constexpr int BadGreeting = 10204;   // the server's greeting is not a status number
inline constexpr int SocketError = 10000;   // any other socket error
} // namespace nntperror

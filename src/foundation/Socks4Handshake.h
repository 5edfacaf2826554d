#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

// The SOCKS 4 and 4a CONNECT request and reply (Qt speaks only SOCKS 5).
namespace socks4 {

// SOCKS 4: an IPv4 address; SOCKS 4a: a host name the proxy resolves.
// userId is sent as the request's user id (may be empty). Answers an empty
// array when the address is not IPv4 or a text holds a NUL.
QByteArray connectRequest(const QHostAddress &address, quint16 port, const QByteArray &userId);
QByteArray connectRequest4a(const QString &hostName, quint16 port, const QByteArray &userId);

inline constexpr int ReplySize = 8;
// The reply code of an 8-byte reply: 90 granted, 91 to 93 refused; -1 when the
// reply is malformed.
int replyCode(const QByteArray &reply);
// What a refusing reply code means, with the code.
QString refusalText(int code);

} // namespace socks4

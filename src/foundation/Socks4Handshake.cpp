/*
 * Builds SOCKS 4 and 4a CONNECT requests on one shared header and reads the proxy's reply; an
 * input that cannot be encoded gives an empty array.
 */
#include "foundation/Socks4Handshake.h"

namespace socks4 {
namespace {

// Version 4, command 1, then port and address, high byte first: port 8080 becomes 0x1F 0x90.
QByteArray header(quint16 port, quint32 ip) {
  QByteArray r;
  r.reserve(64);
  r.append(char(4)).append(char(1));
  r.append(char(port >> 8)).append(char(port & 0xff));
  r.append(char(ip >> 24))
      .append(char((ip >> 16) & 0xff))
      .append(char((ip >> 8) & 0xff))
      .append(char(ip & 0xff));
  return r;
}

} // namespace

QByteArray connectRequest(const QHostAddress &address, quint16 port, const QByteArray &userId) {
  bool ok = false;
  const quint32 ip = address.toIPv4Address(&ok);
  // A NUL ends the user id in the request, so one inside it would cut it short.
  if (!ok || userId.contains('\0'))
    return {};
  return header(port, ip).append(userId).append('\0');
}

QByteArray connectRequest4a(const QString &hostName, quint16 port, const QByteArray &userId) {
  const QByteArray name = hostName.toUtf8();
  if (name.isEmpty() || name.contains('\0') || userId.contains('\0'))
    return {};
  // 0.0.0.1: "the host name follows".
  return header(port, 1).append(userId).append('\0').append(name).append('\0');
}

int replyCode(const QByteArray &reply) {
  if (reply.size() != ReplySize || reply[0] != 0)
    return -1;
  // Read as unsigned, a byte of 0xFF gives 255 and not -1, the mark of a malformed reply.
  return static_cast<unsigned char>(reply[1]);
}

QString refusalText(int code) {
  switch (code) {
  case -1:
    return QStringLiteral("its answer is not a SOCKS 4 reply");
  case 91:
    return QStringLiteral("request rejected or failed (code 91)");
  case 92:
    return QStringLiteral("request rejected: the proxy cannot reach the identd service of this "
                          "computer (code 92)");
  case 93:
    return QStringLiteral("request rejected: identd reports another user id than the request "
                          "(code 93)");
  // Code 90 would land here too, as it is no refusal.
  default:
    return QStringLiteral("unknown reply code %1").arg(code);
  }
}

} // namespace socks4

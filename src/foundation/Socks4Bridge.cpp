/*
 * Lets a SOCKS 5 client use a SOCKS 4 or 4a proxy. Socks4Bridge accepts loopback connections and
 * gives each its own BridgeConnection, which collects the client's bytes in m_in and steps through
 * greeting, login and request, with a host lookup where needed. It then opens the proxy socket,
 * waits for the reply and copies bytes both ways. start() must succeed before port() is of use.
 * Handshake failures and closed sockets lead to finish(), which schedules the deletion.
 */
#include "foundation/Socks4Bridge.h"

#include "foundation/Socks4Handshake.h"

#include <QHostInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {

// A login nobody else can guess (the system's secure source).
QString randomSecret() {
  // Four 32-bit words are 16 bytes, which toHex() turns into 32 characters, short enough for the
  // one-byte length in the login message.
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

// One client connection of the bridge: SOCKS 5 from the client, SOCKS 4 to
// the proxy, then bytes both ways. Deletes itself (and both sockets) when
// either side closes or the handshake fails.
class BridgeConnection : public QObject {
public:
  BridgeConnection(QTcpSocket *client, const QString &proxyHost, quint16 proxyPort,
                   bool resolveAtProxy, const QByteArray &userId, const QByteArray &login)
      : m_client(client), m_proxyHost(proxyHost), m_proxyPort(proxyPort),
        m_resolveAtProxy(resolveAtProxy), m_userId(userId), m_login(login) {
    m_client->setParent(this);
    connect(m_client, &QTcpSocket::readyRead, this, &BridgeConnection::fromClient);
    connect(m_client, &QTcpSocket::disconnected, this, &BridgeConnection::finish);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BridgeConnection::finish);
    m_timer.start(Socks4Bridge::HandshakeTimeoutMs);
  }

private:
  // The stages run in this order; Resolving is skipped when no lookup is needed, and Done can
  // follow any of the others.
  enum class Stage { Greeting, Login, Request, Resolving, Proxy, Relay, Done };

  void fromClient() {
    m_in += m_client->readAll();
    if (m_stage == Stage::Relay) {
      m_proxy->write(m_in);
      m_in.clear();
      return;
    }
    // Holds in each stage before Relay, so bytes the client sends ahead during a lookup or the
    // proxy's handshake count towards it too.
    if (m_in.size() > 600) { // no SOCKS 5 greeting or request is this long
      finish();
      return;
    }
    if (m_stage == Stage::Greeting && m_in.size() >= 2) {
      const int methods = quint8(m_in.at(1));
      if (m_in.at(0) != 5) {
        finish();
        return;
      }
      // An incomplete message stays in m_in and is parsed again from its start when more bytes
      // arrive.
      if (m_in.size() < 2 + methods) {
        return;
      }
      // Only the user name and password login (RFC 1929) of the bridge's own.
      const bool login = m_in.mid(2, methods).contains(char(2));
      m_client->write(login ? QByteArray("\x05\x02") : QByteArray("\x05\xff"));
      if (!login) {
        // Sends the refusal now, because finish() schedules the deletion of the socket.
        m_client->flush();
        finish();
        return;
      }
      m_in.remove(0, 2 + methods);
      m_stage = Stage::Login;
    }
    // Plain ifs, not else branches: a client may send several messages at once, and bytes already
    // taken from the socket raise no further readyRead.
    if (m_stage == Stage::Login) {
      readLogin();
    }
    if (m_stage == Stage::Request) {
      readRequest();
    }
  }

  // VER 1, ULEN, UNAME, PLEN, PASSWD; m_login holds the same bytes.
  void readLogin() {
    if (m_in.size() < 2) {
      return;
    }
    // With the 7-byte user name the password length sits at index 9; a 32-character secret then
    // ends the message at 42.
    const int userEnd = 2 + quint8(m_in.at(1));
    if (m_in.size() < userEnd + 1 || m_in.size() < userEnd + 1 + quint8(m_in.at(userEnd))) {
      return;
    }
    const int end = userEnd + 1 + quint8(m_in.at(userEnd));
    const bool granted = m_in.left(end) == m_login;
    m_client->write(granted ? QByteArray("\x01\x00", 2) : QByteArray("\x01\x01"));
    if (!granted) {
      m_client->flush();
      finish();
      return;
    }
    m_in.remove(0, end);
    m_stage = Stage::Request;
  }

  void readRequest() {
    if (m_in.size() < 5) {
      return;
    }
    if (m_in.at(0) != 5 || m_in.at(1) != 1) {
      refuse(7); // only CONNECT
      return;
    }
    const int type = quint8(m_in.at(3));
    int addressEnd = 0;
    // Four fixed bytes come first; a name adds its length byte at index 4. An 11-byte name ends at
    // 16, so 18 bytes with the port are needed.
    if (type == 1) {
      addressEnd = 4 + 4;
    } else if (type == 3) {
      addressEnd = 5 + quint8(m_in.at(4));
    } else {
      refuse(8); // IPv6 is not a SOCKS 4 address
      return;
    }
    if (m_in.size() < addressEnd + 2) {
      return;
    }
    m_port = quint16((quint8(m_in.at(addressEnd)) << 8) | quint8(m_in.at(addressEnd + 1)));
    if (type == 1) {
      m_address = QHostAddress(qFromBigEndian<quint32>(m_in.constData() + 4));
    } else {
      m_host = QString::fromLatin1(m_in.mid(5, addressEnd - 5));
    }
    m_in.remove(0, addressEnd + 2);
    // A host name may be an IPv4 address in text form, which needs no lookup. With
    // m_resolveAtProxy the address stays null, and openProxy() then picks the 4a request.
    if (type == 3 && !m_resolveAtProxy && m_address.isNull()) {
      m_address = QHostAddress(m_host);
      if (m_address.protocol() != QAbstractSocket::IPv4Protocol) {
        m_stage = Stage::Resolving;
        // Passing this as the context drops the callback if the connection is deleted first.
        QHostInfo::lookupHost(m_host, this, [this](const QHostInfo &info) {
          for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
              m_address = a;
              openProxy();
              return;
            }
          }
          refuse(4); // host unreachable
        });
        return;
      }
    }
    openProxy();
  }

  void openProxy() {
    m_request = m_address.isNull() ? socks4::connectRequest4a(m_host, m_port, m_userId)
                                   : socks4::connectRequest(m_address, m_port, m_userId);
    if (m_request.isEmpty()) {
      refuse(1);
      return;
    }
    m_stage = Stage::Proxy;
    m_proxy = new QTcpSocket(this);
    connect(m_proxy, &QTcpSocket::connected, this, [this] { m_proxy->write(m_request); });
    connect(m_proxy, &QTcpSocket::readyRead, this, &BridgeConnection::fromProxy);
    connect(m_proxy, &QTcpSocket::disconnected, this, &BridgeConnection::finish);
    // Before the proxy's reply the client still awaits its answer and gets a failure code; in
    // Relay it already has a success, so only closing is left.
    connect(m_proxy, &QTcpSocket::errorOccurred, this, [this] {
      if (m_stage == Stage::Proxy) {
        refuse(5); // connection refused
      } else {
        finish();
      }
    });
    m_proxy->connectToHost(m_proxyHost, m_proxyPort);
  }

  void fromProxy() {
    if (m_stage == Stage::Relay) {
      m_client->write(m_proxy->readAll());
      return;
    }
    m_reply += m_proxy->readAll();
    if (m_reply.size() < socks4::ReplySize) {
      return;
    }
    if (socks4::replyCode(m_reply.left(socks4::ReplySize)) != 90) {
      refuse(5);
      return;
    }
    m_timer.stop();
    m_stage = Stage::Relay;
    // Has to precede any relayed data. The length is given because the literal holds zero bytes,
    // at which the array would otherwise end.
    m_client->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    const QByteArray early = m_reply.mid(socks4::ReplySize);
    if (!early.isEmpty()) {
      m_client->write(early);
    }
    // Data the client sent without waiting for the success reply.
    if (!m_in.isEmpty()) {
      m_proxy->write(m_in);
      m_in.clear();
    }
  }

  // A SOCKS 5 failure reply, then the end.
  void refuse(char code) {
    if (m_client->state() == QAbstractSocket::ConnectedState) {
      m_client->write(QByteArray("\x05", 1) + code +
                      QByteArray("\x00\x01\x00\x00\x00\x00\x00\x00", 8));
      m_client->flush();
    }
    finish();
  }

  void finish() {
    // disconnectFromHost() below can emit disconnected and come back here, so the stage is set
    // first and a second call does nothing.
    if (m_stage == Stage::Done) {
      return;
    }
    m_stage = Stage::Done;
    m_timer.stop();
    if (m_proxy) {
      m_proxy->disconnectFromHost();
    }
    m_client->disconnectFromHost();
    deleteLater();
  }

  QTcpSocket *m_client;
  QPointer<QTcpSocket> m_proxy;
  QString m_proxyHost;
  quint16 m_proxyPort;
  bool m_resolveAtProxy;
  QByteArray m_userId;
  QByteArray m_login;
  QTimer m_timer;
  Stage m_stage = Stage::Greeting;
  QByteArray m_in;
  QByteArray m_reply;
  QByteArray m_request;
  QHostAddress m_address;
  QString m_host;
  quint16 m_port = 0;
};

} // namespace

Socks4Bridge::Socks4Bridge(QString proxyHost, quint16 proxyPort, bool resolveAtProxy,
                           QByteArray userId, QObject *parent)
    : QObject(parent), m_proxyHost(std::move(proxyHost)), m_proxyPort(proxyPort),
      m_resolveAtProxy(resolveAtProxy), m_userId(std::move(userId)), m_secret(randomSecret()) {
  connect(&m_server, &QTcpServer::newConnection, this, &Socks4Bridge::onConnection);
}

bool Socks4Bridge::start() {
  // Port 0 lets the system choose a free one; a repeated call keeps the port already in use.
  return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, 0);
}

void Socks4Bridge::onConnection() {
  while (QTcpSocket *client = m_server.nextPendingConnection()) {
    if (!client->peerAddress().isLoopback()) {
      client->abort();
      client->deleteLater();
      continue;
    }
    const QByteArray user = userName().toLatin1();
    const QByteArray secret = m_secret.toLatin1();
    const QByteArray login =
        QByteArray("\x01") + char(user.size()) + user + char(secret.size()) + secret;
    new BridgeConnection(client, m_proxyHost, m_proxyPort, m_resolveAtProxy, m_userId, login);
    // Owned by nobody but itself: it deletes itself when done, and the
    // bridge's end closes the listening socket only.
  }
}

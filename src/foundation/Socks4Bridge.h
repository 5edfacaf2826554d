#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// The network layer speaks SOCKS 5 only. A SOCKS 4 or 4a proxy is reached
// through this bridge: a SOCKS 5 endpoint on a free port of 127.0.0.1 for the
// web client of its owner, which turns each CONNECT into a SOCKS 4 (the
// target resolved here) or 4a (resolved by the proxy) request to the real
// proxy and then relays both ways. Only connections from the loopback
// interface that log in with the bridge's own random secret are taken, so
// no other program on the machine can use the user's proxy through it.
class Socks4Bridge : public QObject {
  Q_OBJECT
public:
  Socks4Bridge(QString proxyHost, quint16 proxyPort, bool resolveAtProxy, QByteArray userId,
               QObject *parent = nullptr);

  // Listens; false when no loopback port could be had.
  bool start();
  quint16 port() const { return m_server.serverPort(); }
  // The SOCKS 5 login a client of the bridge gives (user name and password).
  QString userName() const { return QStringLiteral("zendrik"); }
  QString secret() const { return m_secret; }
  static constexpr int HandshakeTimeoutMs = 30000;

private:
  void onConnection();

  QTcpServer m_server;
  QString m_proxyHost;
  quint16 m_proxyPort;
  bool m_resolveAtProxy;
  QByteArray m_userId;
  QString m_secret;
};

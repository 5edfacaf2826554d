#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP/1.0 server on a free port of 127.0.0.1 (or another loopback
// address) for web-client tests: every request is answered with the status
// and body set here and the connection closed, unless a route for the
// request's path (query included) gives its own answer. Runs in the test's
// event loop (the client's waits drive it). requests() holds each request's
// head as received (with its body, when it had one).
class LoopbackHttpServer : public QObject {
  Q_OBJECT
public:
  explicit LoopbackHttpServer(QObject *parent = nullptr);

  bool start(const QHostAddress &address = QHostAddress::LocalHost);
  quint16 port() const { return m_server.serverPort(); }
  // "http://<address>:<port>"
  QByteArray baseUrl() const;
  void setAnswer(int status, const QByteArray &body) {
    m_status = status;
    m_body = body;
  }
  // The answer to one path; extraHeaders are whole header lines ("Location:
  // /x"), each ending in CR LF.
  void setRoute(const QByteArray &path, int status, const QByteArray &body,
                const QByteArray &extraHeaders = {});
  // Requests of this path get no answer at all (the connection stays open).
  void setSilent(const QByteArray &path) { m_silent << path; }
  // Requests of this path wait for their answer until release() (a slow
  // service: the test acts while the request is in flight).
  void hold(const QByteArray &path) { m_held << path; }
  // Every request waits for its answer until release().
  void holdAll() { m_holdAll = true; }
  // Sends the answers held back so far and stops holding.
  void release();
  const QList<QByteArray> &requests() const { return m_requests; }
  // The heads of the requests for one path.
  QList<QByteArray> requestsFor(const QByteArray &path) const;

private:
  struct Route {
    int status;
    QByteArray body;
    QByteArray headers;
  };
  void serve();
  static QByteArray pathOf(const QByteArray &head);

  QTcpServer m_server;
  int m_status = 200;
  QByteArray m_body = QByteArrayLiteral("ok");
  QHash<QByteArray, Route> m_routes;
  QList<QByteArray> m_silent;
  QList<QByteArray> m_held;
  bool m_holdAll = false;
  QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_waiting;
  QList<QByteArray> m_requests;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// A small HTTP/1.0 server on a free port of 127.0.0.1 for web-client tests:
// every request is answered with the status and body set here and the
// connection closed. Runs in the test's event loop (the client's waits drive
// it). requests() holds each request's head as received.
class LoopbackHttpServer : public QObject {
  Q_OBJECT
public:
  explicit LoopbackHttpServer(QObject *parent = nullptr);

  bool start();
  quint16 port() const { return m_server.serverPort(); }
  void setAnswer(int status, const QByteArray &body) {
    m_status = status;
    m_body = body;
  }
  const QList<QByteArray> &requests() const { return m_requests; }

private:
  void serve();

  QTcpServer m_server;
  int m_status = 200;
  QByteArray m_body = QByteArrayLiteral("ok");
  QList<QByteArray> m_requests;
};

/*
 * Answers requests with prepared replies and records what arrived. Each connection collects bytes
 * in its own buffer until the request is complete; the request is then recorded and met with
 * silence, a held reply or an immediate one. Routes, silent paths and holds are looked up at that
 * moment, so they must be set before the request comes in.
 */
#include "support/LoopbackHttpServer.h"

#include <QTcpSocket>

#include <memory>
#include <utility>

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent) {
  connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::serve);
}

bool LoopbackHttpServer::start(const QHostAddress &address) {
  return m_server.listen(address);
}

QByteArray LoopbackHttpServer::baseUrl() const {
  return "http://" + m_server.serverAddress().toString().toLatin1() + ':' +
         QByteArray::number(port());
}

void LoopbackHttpServer::setRoute(const QByteArray &path, int status, const QByteArray &body,
                                  const QByteArray &extraHeaders) {
  m_routes.insert(path, Route{status, body, extraHeaders});
}

QByteArray LoopbackHttpServer::pathOf(const QByteArray &head) {
  // "GET /a?b=1 HTTP/1.1" gives "/a?b=1"; a request line of fewer than two words gives an empty
  // path.
  const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
  return words.size() >= 2 ? words[1] : QByteArray();
}

QList<QByteArray> LoopbackHttpServer::requestsFor(const QByteArray &path) const {
  QList<QByteArray> heads;
  for (const QByteArray &head : m_requests) {
    if (pathOf(head) == path) {
      heads << head;
    }
  }
  return heads;
}

void LoopbackHttpServer::serve() {
  while (QTcpSocket *socket = m_server.nextPendingConnection()) {
    // The socket frees itself once the connection ends; otherwise it would stay until the server
    // is destroyed.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Shared with the handler below, so it lives as long as the connection does and keeps the
    // pieces of one request together.
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
      *head += socket->readAll();
      const qsizetype headEnd = head->indexOf("\r\n\r\n");
      if (headEnd < 0) {
        return;
      }
      // A request with a body (a form POST) is recorded once all of it came.
      const QByteArray lower = head->left(headEnd).toLower();
      const qsizetype length = lower.indexOf("\r\ncontent-length:");
      if (length >= 0) {
        const qsizetype eol = lower.indexOf("\r\n", length + 2);
        // 17 is the length of "\r\ncontent-length:". When this is the last header there is no line
        // end after it, and -1 takes the rest. With headEnd 60 and a length of 5, the request is
        // complete at 69 bytes.
        const qsizetype want =
            lower.mid(length + 17, eol < 0 ? -1 : eol - length - 17).trimmed().toLongLong();
        if (head->size() < headEnd + 4 + want) {
          return;
        }
      }
      m_requests << *head;
      const QByteArray path = pathOf(*head);
      if (m_silent.contains(path)) {
        return;
      }
      const auto route = m_routes.constFind(path);
      const int status = route != m_routes.cend() ? route->status : m_status;
      const QByteArray &body = route != m_routes.cend() ? route->body : m_body;
      const QByteArray headers = route != m_routes.cend() ? route->headers : QByteArray();
      const QByteArray reply = "HTTP/1.0 " + QByteArray::number(status) +
                               " Answer\r\nContent-Type: text/plain\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body;
      if (m_holdAll || m_held.contains(path)) {
        // The reply is already built, so later changes to a route do not alter it. The client may
        // hang up meanwhile, which the QPointer shows as null.
        m_waiting << qMakePair(QPointer<QTcpSocket>(socket), reply);
        return;
      }
      socket->write(reply);
      socket->disconnectFromHost();
    });
  }
}

void LoopbackHttpServer::release() {
  m_held.clear();
  m_holdAll = false;
  // Empties the list before sending, so no reply can go out twice.
  for (const auto &[socket, reply] : std::exchange(m_waiting, {})) {
    if (socket) {
      socket->write(reply);
      socket->disconnectFromHost();
    }
  }
}

#include "support/LoopbackHttpServer.h"

#include <QTcpSocket>

#include <memory>

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent) {
  connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::serve);
}

bool LoopbackHttpServer::start() {
  return m_server.listen(QHostAddress::LocalHost);
}

void LoopbackHttpServer::serve() {
  while (QTcpSocket *socket = m_server.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
      *head += socket->readAll();
      if (!head->contains("\r\n\r\n")) {
        return;
      }
      m_requests << *head;
      const QByteArray reply = "HTTP/1.0 " + QByteArray::number(m_status) +
                               " Answer\r\nContent-Type: text/plain\r\nContent-Length: " +
                               QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body;
      socket->write(reply);
      socket->disconnectFromHost();
    });
  }
}

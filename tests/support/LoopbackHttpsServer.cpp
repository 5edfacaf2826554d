/*
 * Serves prepared answers over TLS. start() writes the certificates into a temporary folder, loads
 * them and listens; after that, everything happens in handlers run by the event loop. A request's
 * target is recorded, its answer chosen by path prefix, and the reply sent from a timer, even when
 * the delay is 0.
 */
#include "support/LoopbackHttpsServer.h"

#include "support/TestCertificates.h"

#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <memory>

LoopbackHttpsServer::LoopbackHttpsServer(QObject *parent) : QObject(parent) {
  // QSslServer queues a connection only after the TLS handshake, and this signal tells of that.
  // newConnection can come earlier, when there is nothing to take yet.
  connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpsServer::serve);
}

bool LoopbackHttpsServer::start() {
  if (!m_dir.isValid() || !testsupport::writeTestCertificates(m_dir.path(), {})) {
    return false;
  }
  QFile keyFile(m_dir.filePath(QStringLiteral("server.key")));
  if (!keyFile.open(QIODevice::ReadOnly)) {
    return false;
  }
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificateChain(
      QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("server.pem"))));
  // The key is read as an elliptic curve key, so it must stay of the kind that
  // writeTestCertificates() writes.
  tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
  // Clients are not asked for a certificate of their own.
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  m_server.setSslConfiguration(tls);
  return m_server.listen(QHostAddress::LocalHost);
}

QString LoopbackHttpsServer::baseUrl() const {
  return QStringLiteral("https://127.0.0.1:%1/").arg(port());
}

void LoopbackHttpsServer::answer(const QByteArray &pathPrefix, int status, const QByteArray &body,
                                 int delayMs, const QByteArray &contentType) {
  m_answers.insert(pathPrefix, Answer{status, body, delayMs, contentType});
}

QList<QByteArray> LoopbackHttpsServer::targetsUnder(const QByteArray &prefix) const {
  QList<QByteArray> found;
  for (const QByteArray &t : m_targets) {
    if (t.startsWith(prefix)) {
      found << t;
    }
  }
  return found;
}

LoopbackHttpsServer::Answer LoopbackHttpsServer::answerFor(const QByteArray &target) const {
  Answer best;
  // Starts below zero so that an empty prefix can match as a catch-all. With "/api" and "/api/v1"
  // set, "/api/v1/x" gets the answer of "/api/v1"; with no match the default Answer, a 404, is
  // returned.
  qsizetype bestLength = -1;
  for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it) {
    if (target.startsWith(it.key()) && it.key().size() > bestLength) {
      best = it.value();
      bestLength = it.key().size();
    }
  }
  return best;
}

void LoopbackHttpsServer::serve() {
  while (QTcpSocket *socket = m_server.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
      // One answer per connection: bytes after the head, such as a request body, are neither
      // awaited nor recorded.
      if (head->contains("\r\n\r\n")) {
        return; // answered already
      }
      *head += socket->readAll();
      if (!head->contains("\r\n\r\n")) {
        return;
      }
      const QList<QByteArray> words = head->left(head->indexOf("\r\n")).split(' ');
      const QByteArray target = words.value(1);
      m_targets << target;
      const Answer a = answerFor(target);
      // Must come before the timer, as Silent is a marker and not a delay. The target has been
      // recorded by then.
      if (a.delayMs == Silent) {
        return;
      }
      const QByteArray reply = "HTTP/1.0 " + QByteArray::number(a.status) +
                               " Answer\r\nContent-Type: " + a.contentType +
                               "\r\nContent-Length: " + QByteArray::number(a.body.size()) +
                               "\r\nConnection: close\r\n\r\n" + a.body;
      // The client may disconnect during the delay, which deletes the socket; the timer then finds
      // null and sends nothing.
      QPointer<QTcpSocket> guarded(socket);
      QTimer::singleShot(a.delayMs, this, [guarded, reply] {
        if (guarded) {
          guarded->write(reply);
          guarded->disconnectFromHost();
        }
      });
    });
  }
}

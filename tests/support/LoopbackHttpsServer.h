#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslServer>
#include <QTemporaryDir>

// An HTTPS/1.0 server on a free port of 127.0.0.1 with a certificate of the
// test CA (testsupport::writeTestCertificates), standing in for a web service
// of the provider. Answers go by path: the answer of the longest path prefix
// set with answer(), else 404. An answer may wait before it is sent, or never
// come (a host that accepts and stays silent). Runs in the test's event loop.
// targets() holds each request's target (path and query) as received.
class LoopbackHttpsServer : public QObject {
  Q_OBJECT
public:
  static constexpr int Silent = -1;

  explicit LoopbackHttpsServer(QObject *parent = nullptr);

  // Makes the certificates and listens; false when either fails.
  bool start();
  quint16 port() const { return m_server.serverPort(); }
  // "https://127.0.0.1:<port>/"
  QString baseUrl() const;
  // The CA that signed the server's certificate (for SSL_CERT_FILE).
  QString caCertificatePath() const { return m_dir.filePath(QStringLiteral("ca.pem")); }

  void answer(const QByteArray &pathPrefix, int status, const QByteArray &body, int delayMs = 0,
              const QByteArray &contentType = "text/plain");
  const QList<QByteArray> &targets() const { return m_targets; }
  // The targets that began with prefix.
  QList<QByteArray> targetsUnder(const QByteArray &prefix) const;

private:
  struct Answer {
    int status = 404;
    QByteArray body;
    int delayMs = 0;
    QByteArray contentType = "text/plain";
  };
  void serve();
  Answer answerFor(const QByteArray &target) const;

  QTemporaryDir m_dir;
  QSslServer m_server;
  QMap<QByteArray, Answer> m_answers;
  QList<QByteArray> m_targets;
};

/*
 * Runs one GET at a time over one network manager, either reported through requestDone or waited
 * for in a local event loop. Both ways begin in start, which ends the former request and settles
 * proxy and TLS, and end in finish, which turns the reply into a Result. m_reply marks the current
 * request; a reply that no longer matches it still gets its Result but leaves the newer request's
 * timer and flag alone.
 */
#include "foundation/HttpClient.h"

#include "foundation/TrustedCertificates.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

HttpClient::HttpClient(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_timeout(new QTimer(this)) {
  m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  m_timeout->setSingleShot(true);
  connect(m_timeout, &QTimer::timeout, this, [this] {
    if (m_reply) {
      // Set before the abort, because the abort leads to finish, which reads the flag.
      m_timedOut = true;
      m_reply->abort();
    }
  });
}

HttpClient::~HttpClient() {
  if (m_reply) {
    // Disconnected first, so that the abort emits no requestDone from an object being destroyed.
    m_reply->disconnect(this);
    m_reply->abort();
  }
}

QNetworkReply *HttpClient::start(const QUrl &url, QString *refusal) {
  Abort();
  m_timeout->stop();
  m_timedOut = false;
  const QNetworkProxy proxy = m_proxy.route(*this, url, refusal);
  if (!refusal->isEmpty()) {
    return nullptr;
  }
  m_manager->setProxy(proxy);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
  // Peers are verified (host name and chain) against the trusted CAs.
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setCaCertificates(TrustedCertificates());
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  request.setSslConfiguration(tls);
  m_reply = m_manager->get(request);
  return m_reply;
}

HttpClient::Result HttpClient::finish(QNetworkReply *reply) {
  Result r;
  r.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // An aborted reply is closed, and reading it would only give a warning.
  if (reply->isOpen()) {
    r.Body = reply->readAll();
  }
  if (reply->error() != QNetworkReply::NoError) {
    r.Error = reply->errorString();
  }
  if (m_reply == reply) {
    m_reply = nullptr;
    m_timeout->stop();
    r.TimedOut = m_timedOut;
    if (r.TimedOut) {
      r.Error = QStringLiteral("No answer within %1 ms").arg(m_timeout->interval());
    }
  }
  reply->deleteLater();
  return r;
}

void HttpClient::Get(const QUrl &url, int TimeoutMs) {
  QString refused;
  QNetworkReply *reply = start(url, &refused);
  if (!reply) {
    // Deferred to the event loop, so that a refusal arrives after Get has returned.
    QTimer::singleShot(0, this, [this, refused] { emit requestDone(Result{0, {}, refused}); });
    return;
  }
  connect(reply, &QNetworkReply::finished, this,
          [this, reply] { emit requestDone(finish(reply)); });
  if (TimeoutMs > 0) {
    m_timeout->start(TimeoutMs);
  }
}

HttpClient::Result HttpClient::GetBlocking(const QUrl &url, int TimeoutMs) {
  QString refused;
  QNetworkReply *reply = start(url, &refused);
  if (!reply) {
    return Result{0, {}, refused};
  }
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(TimeoutMs);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!reply->isFinished()) {
    reply->disconnect(&loop);
    reply->abort();
    Result r = finish(reply);
    // Replaces the abort's own error text, which finish has just stored.
    r.Error = QStringLiteral("No answer within %1 ms").arg(TimeoutMs);
    r.TimedOut = true;
    return r;
  }
  return finish(reply);
}

void HttpClient::Abort() {
  if (m_reply) {
    QNetworkReply *reply = m_reply;
    // Cleared before the abort, so that finish takes the reply for an outdated one and Busy is
    // already false when requestDone is emitted.
    m_reply = nullptr;
    reply->abort();
  }
}

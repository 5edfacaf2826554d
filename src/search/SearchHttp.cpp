/*
 * Runs one web request at a time and reports its end through the finished signal. get and post
 * both lead to start, which ends a running request, picks the proxy route, sets headers and limits
 * and connects the reply to onFinished; a request refused before sending reports through failLater
 * instead. m_reply marks the current request, and signals of another reply are not passed on. The
 * free functions turn a result into text for the log or the user.
 */
#include "search/SearchHttp.h"

#include "foundation/LangConsts.h"
#include "foundation/ProxySettings.h"
#include "foundation/TrustedCertificates.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

const QByteArray SearchHttp::UserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-GB; rv:1.9.2.8) Gecko/20100722 Firefox/3.6.8";

namespace {
const QByteArray AcceptValue = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray AcceptLanguageValue = "en-us,en;q=0.5";
} // namespace

QString searchUrlForLog(const QUrl &url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

SearchHttp::SearchHttp(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)) {
  // Redirects are followed, but not from https down to http.
  m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

SearchHttp::~SearchHttp() {
  if (m_reply) {
    // Disconnected first, so that abort() cannot call onFinished on an object that is being
    // destroyed.
    m_reply->disconnect(this);
    m_reply->abort();
  }
}

void SearchHttp::applyProxySettings(const TOptions &settings) {
  ::ApplyProxySettings(settings, {&m_proxyFields});
}

void SearchHttp::get(const QUrl &url, const QUrl &referer) {
  start(url, referer, nullptr);
}

void SearchHttp::post(const QUrl &url, const QByteArray &formBody, const QUrl &referer) {
  start(url, referer, &formBody);
}

void SearchHttp::failLater(const QUrl &url, const QString &reason) {
  // The zero timer lets get or post return before finished is emitted, so a refused request
  // reports from the event loop. Bound to this, it does not fire once the object is gone.
  QTimer::singleShot(0, this, [this, url, reason] {
    Result r;
    r.Url = url;
    r.Error = reason;
    r.ErrorCode = QNetworkReply::ProtocolUnknownError;
    emit finished(r);
  });
}

void SearchHttp::start(const QUrl &url, const QUrl &referer, const QByteArray *body) {
  // Comes before the resets below: a finished raised inside abort() still reports the old
  // request's address, body and aborted mark.
  abort();
  m_lastUrl = url;
  m_body.start(MaxBodyBytes);
  m_aborted = false;
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    failLater(url, LangText(LangConst::rss_not_web_address).arg(searchUrlForLog(url)));
    return;
  }
  QString refusal;
  const QNetworkProxy proxy = m_proxy.route(m_proxyFields, url, &refusal);
  if (!refusal.isEmpty()) {
    failLater(url, refusal);
    return;
  }
  m_manager->setProxy(proxy);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
  request.setRawHeader("Accept", AcceptValue);
  request.setRawHeader("Accept-Language", AcceptLanguageValue);
  request.setRawHeader("Connection", "keep-alive");
  if (referer.isValid() && !referer.isEmpty()) {
    request.setRawHeader("Referer", referer.toEncoded());
  }
  if (!FixedCookie.isEmpty()) {
    request.setRawHeader("Cookie", FixedCookie);
  }
  // Peers are verified (host name and chain) against the trusted CAs.
  QSslConfiguration tls = request.sslConfiguration();
  tls.setCaCertificates(TrustedCertificates());
  request.setSslConfiguration(tls);
  // Keeps to HTTP/1.1; HTTP/2 does not allow the Connection header set above.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setMaximumRedirectsAllowed(MaxRelocations);
  request.setTransferTimeout(TimeoutMs);
  // The pointer, not the content, chooses the method: an empty form body is still a POST.
  if (body) {
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    m_reply = m_manager->post(request, *body);
  } else {
    m_reply = m_manager->get(request);
  }
  QNetworkReply *reply = m_reply;
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    if (reply == m_reply && m_body.take(reply)) {
      emit dataReceived();
    }
  });
  connect(reply, &QNetworkReply::finished, this, &SearchHttp::onFinished);
}

void SearchHttp::onFinished() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) {
    return;
  }
  reply->deleteLater();
  // A reply that is no longer the current one is freed but not reported.
  if (reply != m_reply) {
    return;
  }
  // Cleared before finished is emitted, so busy() is already false in the receiver and it can
  // start the next request from there.
  m_reply = nullptr;
  Result r;
  r.Url = m_lastUrl;
  r.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The flag is set by abort() alone; a request ended by the transfer timeout leaves it false and
  // counts as a failure.
  r.Aborted = m_aborted;
  m_body.finish(reply);
  r.Error = m_body.failure(reply, r.Status, searchUrlForLog(reply->url()), r.ErrorCode);
  r.Ok = r.Error.isEmpty();
  QByteArray body = m_body.takeBody();
  r.Body = r.Ok ? std::move(body) : QByteArray();
  emit finished(r);
}

void SearchHttp::abort() {
  if (m_reply) {
    // Set before the call, since onFinished may run inside it and reads the flag.
    m_aborted = true;
    m_reply->abort(); // finished follows with OperationCanceledError
  }
}

QString searchFailureText(const SearchHttp::Result &result) {
  return result.Aborted || result.Status == 404 ? LangText(LangConst::str_aborted)
                                                : LangText(LangConst::str_errorduringtransfer);
}

QString searchFailureWithReason(const SearchHttp::Result &result) {
  const QString text = searchFailureText(result);
  if (result.Aborted || result.Status == 404 || result.Error.isEmpty()) {
    return text;
  }
  return text + QLatin1Char(' ') + result.Error;
}

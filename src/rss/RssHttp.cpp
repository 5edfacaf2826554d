/*
 * Fetches one URL at a time and reports the outcome through the finished signal. get checks the
 * address and picks the proxy, send issues the request, and onFinished either calls send again for
 * a relocation or builds the result. m_reply marks the current request; signals from any other
 * reply are ignored.
 */
#include "rss/RssHttp.h"

#include "foundation/LangConsts.h"
#include "foundation/ProxySettings.h"
#include "rss/RssUrlLine.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
const QByteArray AcceptValue = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
}

RssHttp::RssHttp(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {
  // Qt must not follow relocations itself, because onFinished counts them and checks their scheme,
  // and send decides anew about the cookie.
  m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

RssHttp::~RssHttp() {
  if (m_reply) {
    // Disconnected first, as abort makes the reply emit finished, which would otherwise reach an
    // object being destroyed.
    m_reply->disconnect(this);
    m_reply->abort();
  }
}

void RssHttp::applyProxySettings(const TOptions &settings) {
  ::ApplyProxySettings(settings, {&m_proxyFields});
}

void RssHttp::get(const QUrl &url, const QString &cookie) {
  abort();
  m_cookieUrl = url;
  m_cookie = cookie;
  m_relocations = 0;
  const QString scheme = url.scheme().toLower();
  QString refused;
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    refused = LangText(LangConst::rss_not_web_address).arg(urlForLog(url));
  } else {
    m_manager->setProxy(m_proxy.route(m_proxyFields, url, &refused));
  }
  if (!refused.isEmpty()) {
    // The zero timer delays the signal until get has returned, as with a real request. With this
    // as context, the call is dropped if the object is gone by then.
    QTimer::singleShot(0, this, [this, refused] {
      Result r;
      r.Error = RssText::plain(refused);
      r.ErrorCode = QNetworkReply::ProtocolUnknownError;
      emit finished(r);
    });
    return;
  }
  send(url);
}

void RssHttp::send(const QUrl &url) {
  m_body.start(MaxBodyBytes);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
  request.setRawHeader("Accept", AcceptValue);
  request.setTransferTimeout(TimeoutMs);
  // Compared with the URL given to get, not with the previous hop, so each hop is judged on its
  // own.
  if (!m_cookie.isEmpty() && cookieMayFollow(m_cookieUrl, url)) {
    request.setRawHeader("Cookie", m_cookie.toUtf8());
  }
  m_reply = m_manager->get(request);
  QNetworkReply *reply = m_reply;
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    if (reply == m_reply && m_body.take(reply)) {
      emit dataReceived();
    }
  });
  connect(reply, &QNetworkReply::finished, this, &RssHttp::onFinished);
}

void RssHttp::onFinished() {
  QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) {
    return;
  }
  // The reply is still emitting its signal, so it may only be deleted later. This stands before
  // the check below so that replaced replies are freed as well.
  reply->deleteLater();
  if (reply != m_reply) {
    return;
  }
  // Cleared before anything is emitted, so busy() is false in the receiver's slot and a new get
  // can start from there.
  m_reply = nullptr;
  Result r;
  r.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.FinalUrl = reply->url();
  m_body.finish(reply);
  const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
  if (reply->error() == QNetworkReply::NoError && !m_body.tooLarge() && r.Status >= 300 &&
      r.Status < 400 && target.isValid()) {
    // A relative target such as "/b" takes scheme and host from the URL that answered.
    const QUrl next = reply->url().resolved(target);
    const QString scheme = next.scheme().toLower();
    // Counted before comparing: with a limit of 5, the fifth relocation is still followed and the
    // sixth fails.
    if (++m_relocations > MaxRelocations) {
      r.Error = RssText::of(LangConst::rss_too_many_relocations, MaxRelocations);
    } else if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
      r.Error = RssText::of(LangConst::rss_relocation_refused);
    } else {
      send(next);
      return;
    }
    r.ErrorCode = QNetworkReply::TooManyRedirectsError;
    emit finished(r);
    return;
  }
  r.Error.Shown =
      m_body.failure(reply, r.Status, urlForLog(reply->url()), r.ErrorCode, &r.Error.Logged);
  r.Ok = r.Error.isEmpty();
  QByteArray body = m_body.takeBody();
  r.Body = r.Ok ? std::move(body) : QByteArray();
  emit finished(r);
}

void RssHttp::abort() {
  if (m_reply) {
    m_reply->abort(); // finished follows with OperationCanceledError
  }
}

#pragma once

#include "foundation/WebProxy.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One web client of the provider's services (version check, quota and
// refund requests) on QNetworkAccessManager: redirects, cookies, gzip and the
// user agent are the manager's. Requests take the proxy of the fields
// (WebProxyFields, set by ApplyProxySettings) through WebProxy, read at each
// request. Requests start on the thread that owns the client (the main
// thread) and end with requestDone.
class HttpClient : public QObject, public WebProxyFields {
  Q_OBJECT
public:
  explicit HttpClient(QObject *parent = nullptr);
  ~HttpClient() override;

  QByteArray UserAgent = QByteArrayLiteral("Zendrik");

  struct Result {
    int Status = 0; // HTTP status; 0 when no answer came
    QByteArray Body;
    QString Error;         // empty on success
    bool TimedOut = false; // no whole answer within the time-out
  };

  // Starts a GET; requestDone follows (also for a refused request). A
  // request still running is aborted first. With TimeoutMs above 0 a request
  // without a whole answer by then is aborted and reported TimedOut.
  void Get(const QUrl &url, int TimeoutMs = 0);
  // A GET that waits for its answer in a local event loop, at most TimeoutMs.
  Result GetBlocking(const QUrl &url, int TimeoutMs);
  // Aborts the running request; its requestDone reports the abort.
  void Abort();
  bool Busy() const { return m_reply != nullptr; }

signals:
  void requestDone(const HttpClient::Result &result);

private:
  // The reply, or null with refusal set when the proxy cannot be used.
  QNetworkReply *start(const QUrl &url, QString *refusal);
  Result finish(QNetworkReply *reply);

  QNetworkAccessManager *m_manager;
  WebProxy m_proxy;
  QNetworkReply *m_reply = nullptr;
  QTimer *m_timeout;
  bool m_timedOut = false;
};

Q_DECLARE_METATYPE(HttpClient::Result)

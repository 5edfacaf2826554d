#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One web client of the program (search services, version check, quota and
// refund requests) on QNetworkAccessManager: redirects, cookies, gzip and the
// user agent are the manager's. The proxy fields are those the settings set
// (ApplyProxySettings): an HTTP proxy when Proxy is not empty, a SOCKS proxy
// when SocksServer is not empty, else the environment's (EnvironmentProxy). Requests start on the
// thread that owns the client (the main thread) and end with requestDone.
class HttpClient : public QObject {
  Q_OBJECT
public:
  explicit HttpClient(QObject *parent = nullptr);
  ~HttpClient() override;

  QString Proxy;
  QString ProxyPort = QStringLiteral("80");
  QString ProxyUsername;
  QString ProxyPassword;
  QString SocksServer;
  QString SocksPort = QStringLiteral("1080");
  QString SocksLevel = QStringLiteral("5"); // "4", "4a" or "5"
  QString SocksUsercode;
  QString SocksPassword;
  QByteArray UserAgent = QByteArrayLiteral("Zendrik");

  struct Result {
    int Status = 0; // HTTP status; 0 when no answer came
    QByteArray Body;
    QString Error;         // empty on success
    bool TimedOut = false; // no whole answer within the time-out
  };

  // The proxy the fields describe. SOCKS 4 and 4a are not offered by the
  // network layer: such a client refuses to send rather than go around the
  // proxy the user asked for (see proxyError).
  QNetworkProxy EffectiveProxy() const;
  // Why no request can be sent with the current fields; empty when it can.
  QString proxyError() const;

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
  QNetworkReply *start(const QUrl &url);
  Result finish(QNetworkReply *reply);

  QNetworkAccessManager *m_manager;
  QNetworkReply *m_reply = nullptr;
  QTimer *m_timeout;
  bool m_timedOut = false;
};

Q_DECLARE_METATYPE(HttpClient::Result)

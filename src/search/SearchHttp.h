#pragma once

#include "foundation/BoundedReplyBody.h"
#include "foundation/WebProxy.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
struct TOptions;
class QNetworkReply;

// The web client of one search tab: one GET or form POST at a time with the
// browser headers the services expect, a Referer, the service's cookies, at
// most 5 relocations, gzip and deflate (the network layer asks for them and
// inflates), HTTP/1.1, TLS verified against the system's store. No traffic
// for 30 s ends a request; an answer longer than the limit is cut off as a
// failure, so a huge or endless page cannot fill memory.
class SearchHttp : public QObject {
  Q_OBJECT
public:
  explicit SearchHttp(QObject *parent = nullptr);
  ~SearchHttp() override;

  struct Result {
    bool Ok = false;      // no transfer error and status 200
    bool Aborted = false; // ended by abort()
    int ErrorCode = 0;    // the network layer's error number, 0 when none
    int Status = 0;       // HTTP status, 0 when no answer came
    QString Error;        // a readable reason when not Ok (for the log)
    QByteArray Body;      // only when Ok
    QUrl Url;             // the address asked for
  };

  static const QByteArray UserAgent;
  int TimeoutMs = 30000;
  qint64 MaxBodyBytes = 32LL * 1024 * 1024;
  static constexpr int MaxRelocations = 5;
  // A Cookie header some services want on every request.
  QByteArray FixedCookie;

  // The web proxy of the settings ([Connection] HTTPProxy_*), taken by
  // every request through WebProxy; a request the proxy cannot carry fails
  // rather than go around it.
  void applyProxySettings(const TOptions &settings);

  // Start a request; finished follows (also for a refused one).
  void get(const QUrl &url, const QUrl &referer = {});
  void post(const QUrl &url, const QByteArray &formBody, const QUrl &referer = {});
  // Ends the running request; its finished reports the abort.
  void abort();
  bool busy() const { return m_reply != nullptr; }
  // The address of the request last started (the Referer of the next page).
  QUrl lastUrl() const { return m_lastUrl; }

signals:
  // A piece of the answer came in (the busy spinner steps on these).
  void dataReceived();
  void finished(const SearchHttp::Result &result);

private:
  void start(const QUrl &url, const QUrl &referer, const QByteArray *body);
  void onFinished();
  void failLater(const QUrl &url, const QString &reason);

  QNetworkAccessManager *m_manager;
  QNetworkReply *m_reply = nullptr;
  WebProxyFields m_proxyFields;
  WebProxy m_proxy;
  QUrl m_lastUrl;
  BoundedReplyBody m_body;
  bool m_aborted = false;
};

// The address without its query, for the log (queries may carry keys).
QString searchUrlForLog(const QUrl &url);

// The status text a failed request leaves: "Aborted!" after an abort or a
// status 404, "Error during transfer!" otherwise.
QString searchFailureText(const SearchHttp::Result &result);
// The same with the reason beside it when the transfer failed ("Error
// during transfer! Host example.com not found"), for the user.
QString searchFailureWithReason(const SearchHttp::Result &result);

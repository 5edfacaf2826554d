#pragma once

#include "foundation/BoundedReplyBody.h"
#include "foundation/WebProxy.h"
#include "rss/RssText.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
struct TOptions;

// The web client of one feed tab: one GET at a time, at most 5 relocations,
// gzip and deflate, no answer for 30 s ends the request, TLS verified. The
// Cookie header goes only to the host of the URL it was given for: a
// relocation to another host drops it. An answer longer than the limit is
// cut off as a failure, so a huge or endless answer cannot fill memory.
class RssHttp : public QObject {
  Q_OBJECT
public:
  explicit RssHttp(QObject *parent = nullptr);
  ~RssHttp() override;

  struct Result {
    bool Ok = false;   // no transfer error and status 200
    int ErrorCode = 0; // the network layer's error number, 0 when none
    int Status = 0;    // HTTP status, 0 when no answer came
    RssText Error;     // a readable reason when not Ok
    QByteArray Body;
    QUrl FinalUrl; // after the relocations
  };

  QByteArray UserAgent;
  int TimeoutMs = 30000;
  qint64 MaxBodyBytes = 32LL * 1024 * 1024;
  static constexpr int MaxRelocations = 5;

  // The web proxy of the settings ([Connection] HTTPProxy_*), taken by
  // every request through WebProxy; a request the proxy cannot carry fails
  // rather than go around it.
  void applyProxySettings(const TOptions &settings);
  // Starts a GET; finished follows (also for a refused URL).
  void get(const QUrl &url, const QString &cookie);
  // Ends the running request; its finished reports the abort.
  void abort();
  bool busy() const { return m_reply != nullptr; }

signals:
  void dataReceived();
  void finished(const RssHttp::Result &result);

private:
  void send(const QUrl &url);
  void onFinished();

  QNetworkAccessManager *m_manager;
  QNetworkReply *m_reply = nullptr;
  WebProxyFields m_proxyFields;
  WebProxy m_proxy;
  QUrl m_cookieUrl; // the host the cookie belongs to
  QString m_cookie;
  int m_relocations = 0;
  BoundedReplyBody m_body;
};

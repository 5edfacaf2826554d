#pragma once

#include "foundation/HttpClient.h"
#include "shell/StringCipher.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The two-step refund of the volume spent on an unrepairable collection: the
// first request names the user and the byte count and is answered
// "id|cipher"; the cipher deciphers with the refund key to an exchange key,
// with which the second request carries the byte count enciphered. The
// requests are asynchronous, each step with a time-out: the refund is asked
// for inside the post-processing thread's synchronised call, which must not
// wait for a web server. Refunds asked for while one is on its way are sent
// after it, in order. A refund that fails is not granted; the caller goes on
// in every case. Main thread only.
class RefundExchange : public QObject {
  Q_OBJECT
public:
  static constexpr int DefaultTimeoutMs = 20'000;
  // Called once the refund ended: true when both steps were answered with
  // status 200.
  using Done = std::function<void(bool granted)>;

  explicit RefundExchange(HttpClient &client, QObject *parent = nullptr);

  void setAccount(const QString &user) { m_user = user; }
  // The refund base URL and refund key, deciphered on the first request.
  void setProviderValues(const DeferredDecipher &refundURL, const DeferredDecipher &refundKey) {
    m_refundURL = refundURL;
    m_refundKey = refundKey;
  }
  void setTimeout(int ms) { m_timeoutMs = ms; }

  // Bytes: the collection's byte count as decimal text, for the account set
  // now. Returns at once; done follows from the event loop, also for a
  // refund that cannot be asked for (no account, no refund URL).
  void SendRefundRequest(const QString &Bytes, Done done);
  // A refund is waiting or on its way.
  bool Busy() const { return !m_requests.isEmpty(); }

private:
  struct Request {
    QString user;
    QString bytes;
    Done done;
  };
  void sendNext();
  void answered(const HttpClient::Result &result);
  void end(bool granted);

  HttpClient &m_client;
  QString m_user;
  DeferredDecipher m_refundURL;
  DeferredDecipher m_refundKey;
  int m_timeoutMs = DefaultTimeoutMs;
  QList<Request> m_requests; // the first one is on its way
  int m_step = 0;            // of the first request: 1 or 2; 0 before it went out
};

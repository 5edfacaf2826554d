#pragma once

#include "shell/StringCipher.h"

#include <QString>

class HttpClient;

// The two-step refund of the volume spent on an unrepairable collection: the
// first request names the user and the byte count and is answered
// "id|cipher"; the cipher deciphers with the refund key to an exchange key,
// with which the second request carries the byte count enciphered. Both are
// blocking requests with a time-out on the main thread (the post-processing
// thread waits in a synchronised call). A refund that fails is not granted;
// the caller goes on in every case.
class RefundExchange {
public:
  static constexpr int DefaultTimeoutMs = 20'000;

  explicit RefundExchange(HttpClient &client) : m_client(client) {}

  void setAccount(const QString &user) { m_user = user; }
  // The refund base URL and refund key, deciphered on the first request.
  void setProviderValues(const DeferredDecipher &refundURL, const DeferredDecipher &refundKey) {
    m_refundURL = refundURL;
    m_refundKey = refundKey;
  }
  void setTimeout(int ms) { m_timeoutMs = ms; }

  // Bytes: the collection's byte count as decimal text. True when both steps
  // were answered with status 200.
  bool SendRefundRequest(const QString &Bytes);

private:
  HttpClient &m_client;
  QString m_user;
  DeferredDecipher m_refundURL;
  DeferredDecipher m_refundKey;
  int m_timeoutMs = DefaultTimeoutMs;
};

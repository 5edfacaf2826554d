/*
 * Sends queued refunds one at a time, each as two GET requests, with m_step telling which answer
 * is awaited. SendRefundRequest appends, sendNext sends the first step for the head of the list,
 * answered sends the second step or finishes, and end drops the head, schedules the next and
 * reports. The head stays in the list while it is on its way, so a non-empty list also means busy.
 */
#include "shell/RefundExchange.h"

#include "foundation/UrlCoding.h"

#include <QUrl>

#include <utility>

RefundExchange::RefundExchange(HttpClient &client, QObject *parent)
    : QObject(parent), m_client(client) {
  // The client is this exchange's alone, so every answer is the first
  // request's.
  connect(&m_client, &HttpClient::requestDone, this, &RefundExchange::answered);
}

void RefundExchange::SendRefundRequest(const QString &Bytes, Done done) {
  // The user is copied now, so a later setAccount does not alter a refund already queued.
  m_requests.append(Request{m_user, Bytes, std::move(done)});
  // Only the entry that makes the list non-empty schedules sendNext; for later ones end() does it,
  // which keeps two refunds from overlapping.
  if (m_requests.size() == 1) {
    QMetaObject::invokeMethod(this, &RefundExchange::sendNext, Qt::QueuedConnection);
  }
}

void RefundExchange::sendNext() {
  if (m_requests.isEmpty()) {
    return;
  }
  const Request &request = m_requests.first();
  const QString &refundURL = m_refundURL.text();
  if (request.user.isEmpty() || refundURL.isEmpty()) {
    end(false);
    return;
  }
  m_step = 1;
  m_client.Get(QUrl(refundURL + QStringLiteral("?step=1&nick=") + UrlEncode(request.user) +
                    QStringLiteral("&bytes=") + request.bytes),
               m_timeoutMs);
}

void RefundExchange::answered(const HttpClient::Result &result) {
  if (m_requests.isEmpty() || m_step == 0) {
    return;
  }
  if (result.Status != 200) {
    end(false);
    return;
  }
  if (m_step == 2) {
    end(true);
    return;
  }
  const qsizetype bar = result.Body.indexOf('|');
  // Both sides of the bar must be non-empty: "17|ab" passes with bar 2 of size 5, while "ab" (-1),
  // "|ab" (0) and "17|" (2 of size 3) end the refund.
  if (bar <= 0 || bar == result.Body.size() - 1) {
    end(false);
    return;
  }
  const Request &request = m_requests.first();
  const QString id = QString::fromUtf8(result.Body.left(bar));
  const QString exchangeKey =
      DecryptString(QString::fromLatin1(result.Body.mid(bar + 1)), m_refundKey.text());
  m_step = 2;
  // The id is the server's text: coded, so it cannot add fields of its own.
  m_client.Get(QUrl(m_refundURL.text() + QStringLiteral("?step=2&nick=") + UrlEncode(request.user) +
                    QStringLiteral("&id=") + UrlEncode(id) + QStringLiteral("&bytes=") +
                    UrlEncode(EncryptString(request.bytes, exchangeKey))),
               m_timeoutMs);
}

void RefundExchange::end(bool granted) {
  // The request is moved out and the step reset before done runs, so the callback may itself call
  // SendRefundRequest.
  const Request request = m_requests.takeFirst();
  m_step = 0;
  if (!m_requests.isEmpty()) {
    QMetaObject::invokeMethod(this, &RefundExchange::sendNext, Qt::QueuedConnection);
  }
  if (request.done) {
    request.done(granted);
  }
}

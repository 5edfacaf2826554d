#include "shell/RefundExchange.h"

#include "foundation/HttpClient.h"
#include "foundation/UrlCoding.h"
#include "shell/StringCipher.h"

#include <QUrl>

bool RefundExchange::SendRefundRequest(const QString &Bytes) {
  if (m_user.isEmpty()) {
    return false;
  }
  const QString &refundURL = m_refundURL.text();
  if (refundURL.isEmpty()) {
    return false;
  }
  m_client.Abort();
  const QString nick = UrlEncode(m_user);
  const HttpClient::Result first = m_client.GetBlocking(
      QUrl(refundURL + QStringLiteral("?step=1&nick=") + nick + QStringLiteral("&bytes=") + Bytes),
      m_timeoutMs);
  if (first.Status != 200) {
    return false;
  }
  const qsizetype bar = first.Body.indexOf('|');
  if (bar <= 0 || bar == first.Body.size() - 1) {
    return false;
  }
  const QString id = QString::fromUtf8(first.Body.left(bar));
  const QString exchangeKey =
      DecryptString(QString::fromLatin1(first.Body.mid(bar + 1)), m_refundKey.text());
  // The id is the server's text: coded, so it cannot add fields of its own.
  const HttpClient::Result second =
      m_client.GetBlocking(QUrl(refundURL + QStringLiteral("?step=2&nick=") + nick +
                                QStringLiteral("&id=") + UrlEncode(id) + QStringLiteral("&bytes=") +
                                UrlEncode(EncryptString(Bytes, exchangeKey))),
                           m_timeoutMs);
  return second.Status == 200;
}

/*
 * Asks the quota server for a byte count and hands it to the host. Asynchronous and blocking
 * requests build the same URL and both end in Quota_CliRequestDone. m_running marks a request
 * under way; asking again during it aborts it and starts no other.
 */
#include "shell/QuotaService.h"

#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"
#include "foundation/UrlCoding.h"
#include "shell/StringCipher.h"

#include <QDateTime>
#include <QUrl>

QuotaService::QuotaService(HttpClient &client, QuotaServiceHost &host, QObject *parent)
    : QObject(parent), m_client(client), m_host(host) {
  connect(&m_client, &HttpClient::requestDone, this,
          [this](const HttpClient::Result &result) { Quota_CliRequestDone(result, false); });
}

void QuotaService::setAccount(const QString &user, const QString &password) {
  // The cached URL contains the user and the enciphered password, so it is dropped when either
  // changes.
  if (user != m_user || password != m_password) {
    m_cachedQuotaURL.clear();
  }
  m_user = user;
  m_password = password;
}

void QuotaService::setProviderValues(const DeferredDecipher &format,
                                     const DeferredDecipher &refundKey) {
  m_format = format;
  m_refundKey = refundKey;
  // The refund key enciphers the password inside the URL, so a new key makes the cached one stale
  // as well.
  m_cachedQuotaURL.clear();
}

QString QuotaService::BuildQuotaURL() {
  // Without an account nothing is deciphered either.
  if (!hasAccount()) {
    return {};
  }
  if (m_cachedQuotaURL.isEmpty() && !m_format.text().isEmpty()) {
    m_cachedQuotaURL =
        FormatText(m_format.text(),
                   {UrlEncode(m_user), UrlEncode(EncryptString(m_password, m_refundKey.text()))});
  }
  return m_cachedQuotaURL;
}

// The same format with both account fields left empty, so the log entry carries neither user nor
// password.
QString QuotaService::LoggedQuotaURL() {
  return FormatText(m_format.text(), {QString(), QString()});
}

std::optional<qint64> QuotaService::ReadQuotaAnswer(int status, const QByteArray &body) {
  if (status != 200 || body.isEmpty()) {
    return std::nullopt;
  }
  // Digits only: "-5" or "12" followed by a line break is refused here, before the conversion.
  for (const char c : body) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  bool ok = false;
  const qint64 value = body.toLongLong(&ok);
  // A number too large for qint64 clears ok. "000" is refused because zero must be written as "0",
  // while "007" reads as 7.
  if (!ok || (value == 0 && body != "0")) {
    return std::nullopt;
  }
  return value;
}

void QuotaService::RequestQuotaAsync() {
  if (m_running) {
    // Cleared before Abort(), so a timed-out result arriving after this is neither logged nor
    // shown.
    m_running = false;
    m_client.Abort();
    return;
  }
  const QString url = BuildQuotaURL();
  if (url.isEmpty()) {
    return;
  }
  m_running = true;
  m_client.Get(QUrl(url), m_timeoutMs);
}

// False only when a request was made and brought no HTTP status. Aborting a running request or
// having no URL returns true, and so does a bad answer that has a status.
bool QuotaService::RequestQuotaSync() {
  if (m_running) {
    m_running = false;
    m_client.Abort();
    return true;
  }
  const QString url = BuildQuotaURL();
  if (url.isEmpty()) {
    return true;
  }
  m_running = true;
  const HttpClient::Result result = m_client.GetBlocking(QUrl(url), m_timeoutMs);
  Quota_CliRequestDone(result, true);
  return result.Status != 0;
}

void QuotaService::Quota_CliRequestDone(const HttpClient::Result &result, bool blocking) {
  // Kept before the reset, because the timeout check below needs to know whether the request was
  // still wanted.
  const bool wasRunning = m_running;
  m_running = false;
  if (result.TimedOut && wasRunning) {
    // A host that accepts and never answers is logged like a bad answer.
    m_log.AppendQuotaErrorLog(
        QuotaErrorLog::entry(m_clock->now(), LoggedQuotaURL(), 0, result.Body));
    if (!blocking) { // the blocking caller shows its own box
      m_host.ShowQuotaError(LangText(LangConst::hov_err_quota_server));
    }
    return;
  }
  if (result.Status == 0) {
    return; // no connection (or aborted): nothing shown or logged
  }
  const std::optional<qint64> bytes = ReadQuotaAnswer(result.Status, result.Body);
  if (!bytes) {
    badAnswer(result.Status, result.Body);
    return;
  }
  m_host.QuotaAnswered(*bytes);
}

// Logs first, then shows an error that names the log file.
void QuotaService::badAnswer(int status, const QByteArray &body) {
  m_log.AppendQuotaErrorLog(QuotaErrorLog::entry(m_clock->now(), LoggedQuotaURL(), status, body));
  m_host.ShowQuotaError(
      FormatText(LangText(LangConst::hov_err_from_quota_server), {NormalizePath(m_log.path())}));
}

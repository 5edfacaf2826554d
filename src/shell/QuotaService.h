#pragma once

#include "foundation/Clock.h"
#include "foundation/HttpClient.h"
#include "shell/QuotaErrorLog.h"
#include "shell/StringCipher.h"

#include <QObject>
#include <QString>

#include <optional>

// What the quota service's answers lead to, on the main thread.
class QuotaServiceHost {
public:
  virtual ~QuotaServiceHost() = default;
  // A good answer: the account's remaining bytes.
  virtual void QuotaAnswered(qint64 bytes) = 0;
  // A text for an error box with an OK button.
  virtual void ShowQuotaError(const QString &text) = 0;
};

// The remaining-volume request of the provider account on its own web
// client: asynchronous (the idle check of the main timer) or blocking (first
// show, the server wizard), both with a time-out. Without an account nothing
// is asked. At most one request runs; asking while one runs aborts it.
class QuotaService : public QObject {
  Q_OBJECT
public:
  static constexpr int DefaultTimeoutMs = 30'000;

  QuotaService(HttpClient &client, QuotaServiceHost &host, QObject *parent = nullptr);

  // The account; a change empties the cached request URL.
  void setAccount(const QString &user, const QString &password);
  // The URL format and the key that enciphers the password in the URL,
  // both deciphered on the first request.
  void setProviderValues(const DeferredDecipher &format, const DeferredDecipher &refundKey);
  void setLogFolder(const QString &folder) { m_log = QuotaErrorLog(folder); }
  void setTimeout(int ms) { m_timeoutMs = ms; }
  // The clock of the error log's entries; the system clock unless set.
  void setClock(const Clock &clock) { m_clock = &clock; }

  bool hasAccount() const { return !m_user.isEmpty() && !m_password.isEmpty(); }
  bool QuotaRequestRunning() const { return m_running; }
  QString logPath() const { return m_log.path(); }

  void RequestQuotaAsync();
  // Waits for the answer and handles it like the asynchronous one. False
  // when no answer came (no connection, TLS refused, time-out): the caller
  // shows hov_err_quota_server.
  bool RequestQuotaSync();

  // The request URL, built once; empty without an account (nothing is
  // deciphered then) or when the format cannot be deciphered.
  QString BuildQuotaURL();
  // The request URL with the user name and password left out (for the log).
  QString LoggedQuotaURL();

  // A good answer's byte count: status 200 and a body that is "0" or a
  // decimal 64-bit number other than 0 (a leading minus sign is not a
  // volume, and nothing may stand around the digits).
  static std::optional<qint64> ReadQuotaAnswer(int status, const QByteArray &body);

private:
  void Quota_CliRequestDone(const HttpClient::Result &result, bool blocking);
  void badAnswer(int status, const QByteArray &body);

  HttpClient &m_client;
  QuotaServiceHost &m_host;
  QuotaErrorLog m_log{QString()};
  const Clock *m_clock = &Clock::system();
  QString m_user;
  QString m_password;
  DeferredDecipher m_format;
  DeferredDecipher m_refundKey;
  QString m_cachedQuotaURL;
  int m_timeoutMs = DefaultTimeoutMs;
  bool m_running = false;
};

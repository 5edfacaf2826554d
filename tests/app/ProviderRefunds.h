#pragma once

#include "shell/StringCipher.h"
#include "support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

// A loopback HTTP service in the place of the provider's refund service,
// for runs of the real program side by side: each run's settings point at a
// path of its own, so the requests of each run can be counted.
class ProviderRefunds {
public:
  bool start() {
    if (!m_server.start()) {
      return false;
    }
    m_server.setAnswer(200, "1|x");
    return true;
  }

  // The [Provider] lines of run `run`'s settings (its account is the login
  // of its first server group).
  QByteArray settingsOf(int run) const {
    const QString url =
        QString::fromLatin1(m_server.baseUrl()) + QStringLiteral("/refund/run-%1").arg(run);
    return "[Provider]\r\nProviderPassPhrase=" + PassPhrase.toUtf8() +
           "\r\nProviderRefundURL=" + EncryptString(url, PassPhrase).toUtf8() +
           "\r\nProviderRefundKey=" +
           EncryptString(QStringLiteral("refund key"), PassPhrase).toUtf8() + "\r\n";
  }

  // A slow service: the answers wait until release().
  void holdAnswers() { m_server.holdAll(); }
  void release() { m_server.release(); }

  // The refund requests of run `run` that reached the service (their first
  // steps, or the steps given).
  int requestsOf(int run, int step = 1) const {
    int count = 0;
    const QByteArray path =
        "/refund/run-" + QByteArray::number(run) + "?step=" + QByteArray::number(step) + "&";
    for (const QByteArray &request : m_server.requests()) {
      count += request.contains(" " + path) ? 1 : 0;
    }
    return count;
  }

private:
  static inline const QString PassPhrase = QStringLiteral("testpassphrase");
  LoopbackHttpServer m_server;
};

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class TSslNntpCli;

// One login test against a news server with the program's own NNTP client:
// connect (plain or TLS), AUTHINFO USER and PASS, QUIT. The result is told
// once through finished(); a time-out without an answer counts as "not
// responding". Each test runs on a client of its own, and an aborted test's
// client is dropped with its events, so nothing of an earlier test can
// reach a later one. Main thread only.
class ProviderLoginTest : public QObject {
  Q_OBJECT
public:
  enum class Outcome {
    Success,
    ConnectFailed, // no connection (refused, no such host, TLS refused)
    AuthRefused,   // the server refused the login
    NoVolume,      // refused because the account's download volume is spent
    Timeout,       // no answer within the time-out
  };
  Q_ENUM(Outcome)

  struct Request {
    QString Host;
    QString Port;
    bool UseSSL = false;
    QString UserName; // as sent, the provider's domain included
    QString Password;
  };

  explicit ProviderLoginTest(QObject *parent = nullptr);
  ~ProviderLoginTest() override;

  void setTimeout(int ms) { m_timeoutMs = ms; }
  // Further trusted CAs (PEM) for TLS, besides the system store.
  void setCaFile(const QString &path) { m_caFile = path; }

  // Starts a test; an earlier one still running is aborted first.
  void start(const Request &request);
  // Drops a running test's connection; nothing is reported for it.
  void abort();
  bool running() const { return m_client != nullptr; }

  // The last reply line of the server (for the no-volume check and the log).
  QString lastResponse() const { return m_lastResponse; }
  // More about a connection that failed (a refused certificate); else empty.
  QString connectErrorText() const { return m_connectError; }

signals:
  void finished(ProviderLoginTest::Outcome outcome);

private:
  void requestDone(int kind, int errCode);
  void finish(Outcome outcome);
  void dropClient();

  std::unique_ptr<TSslNntpCli> m_client;
  QTimer m_timer;
  int m_timeoutMs = 15000;
  QString m_caFile;
  QString m_lastResponse;
  QString m_connectError;
};

#pragma once

#include <QProcess>
#include <QString>

// Starts Debian's microsocks (a SOCKS 5 proxy) on a free port of 127.0.0.1,
// optionally with a login, and stops it when destroyed. available() is false
// when the program is not installed; tests then skip.
//
//   MicrosocksProcess proxy;
//   if (!MicrosocksProcess::available()) GTEST_SKIP();
//   ASSERT_TRUE(proxy.start("user", "secret"));
//   ... connect through 127.0.0.1:proxy.port() ...
class MicrosocksProcess {
public:
  MicrosocksProcess() = default;
  ~MicrosocksProcess();
  MicrosocksProcess(const MicrosocksProcess &) = delete;
  MicrosocksProcess &operator=(const MicrosocksProcess &) = delete;

  static QString program();
  static bool available();

  // Empty user: no login. Waits until the proxy accepts connections (at most
  // timeoutMs, scaled).
  bool start(const QString &user = QString(), const QString &password = QString(),
             int timeoutMs = 5000);
  void stop();
  quint16 port() const { return m_port; }

private:
  QProcess m_process;
  quint16 m_port = 0;
};

#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// inn2's reader daemon (nnrpd) on a free port of 127.0.0.1 with a
// configuration folder of its own: a readers.conf that asks every client
// for a login checked by ckpasswd against a password file of this object.
// The system's inn2 set-up stays untouched (the daemon reads the machine's
// spool, so what was posted to the system's inn2 can be read through it).
// Skips when inn2 is not installed.
//
//   PrivateNnrpd reader;
//   if (!reader.start({{"bob", "secret"}}, &why)) GTEST_SKIP() << why;
//   connect to 127.0.0.1:reader.port() ...
class PrivateNnrpd {
public:
  PrivateNnrpd();
  ~PrivateNnrpd();
  PrivateNnrpd(const PrivateNnrpd &) = delete;
  PrivateNnrpd &operator=(const PrivateNnrpd &) = delete;

  struct Account {
    QString user;
    QString password;
  };
  // False with the reason when inn2's programs are missing or the daemon
  // does not answer.
  bool start(const QList<Account> &accounts, QString *why);
  void stop();
  quint16 port() const { return m_port; }

  static bool installed();

private:
  QTemporaryDir m_dir;
  std::unique_ptr<QProcess> m_process;
  quint16 m_port = 0;
};

/*
 * Runs a SOCKS proxy as a child process. start() finds a free port, launches the program on it and
 * tries to connect until that works, the child exits or time runs out; stop() kills the child and
 * waits for its end.
 */
#include "support/MicrosocksProcess.h"

#include "support/TestWaits.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

MicrosocksProcess::~MicrosocksProcess() {
  stop();
}

QString MicrosocksProcess::program() {
  return QStringLiteral("/usr/bin/microsocks");
}

bool MicrosocksProcess::available() {
  return QFile::exists(program());
}

bool MicrosocksProcess::start(const QString &user, const QString &password, int timeoutMs) {
  if (!available()) {
    return false;
  }
  {
    // The system picks a free port for this listener. The block closes it again, since microsocks
    // could not bind the port otherwise.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) {
      return false;
    }
    m_port = probe.serverPort();
  }
  QStringList args{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                   QString::number(m_port)};
  // Without a user the password is ignored.
  if (!user.isEmpty()) {
    args << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
  }
  m_process.start(program(), args);
  if (!m_process.waitForStarted(testWaitMs(timeoutMs))) {
    return false;
  }
  const QDeadlineTimer deadline(testWaitMs(timeoutMs));
  while (!deadline.hasExpired()) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, m_port);
    if (probe.waitForConnected(100)) {
      return true;
    }
    // A child that has exited will never listen, so there is no point in waiting for the deadline.
    if (m_process.state() != QProcess::Running) {
      return false;
    }
    QThread::msleep(20);
  }
  return false;
}

void MicrosocksProcess::stop() {
  if (m_process.state() != QProcess::NotRunning) {
    m_process.kill();
    m_process.waitForFinished(testWaitMs(3000));
  }
}

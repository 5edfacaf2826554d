/*
 * Runs the installed nnrpd as a private news server on a loopback port, with its own accounts and
 * configuration. start() copies the system's INN settings into a temporary folder, points them at
 * that folder, writes the password and reader files and launches the daemon, then probes the port
 * until a greeting arrives. stop() ends the process; the destructor calls it, and so does a
 * start() that gets no greeting.
 */
#include "support/PrivateNnrpd.h"

#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString NnrpdProgram = QStringLiteral("/usr/lib/news/bin/nnrpd");
const QString Ckpasswd = QStringLiteral("/usr/lib/news/bin/auth/passwd/ckpasswd");
const QString SystemEtc = QStringLiteral("/etc/news");

bool writeFile(const QString &path, const QByteArray &text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// A password line ckpasswd reads: "user:crypt(3) hash".
QByteArray passwordLine(const QString &user, const QString &password) {
  // The password goes in through stdin, so it does not show up in the process list. openssl reads
  // one line, hence the newline.
  QProcess hash;
  hash.start(QStringLiteral("openssl"),
             {QStringLiteral("passwd"), QStringLiteral("-1"), QStringLiteral("-stdin")});
  hash.write(password.toUtf8() + '\n');
  hash.closeWriteChannel();
  if (!hash.waitForFinished(testWaitMs(10000)) || hash.exitCode() != 0) {
    // Empty means failure to start(); a good line has at least the colon and the newline.
    return {};
  }
  return user.toUtf8() + ':' + hash.readAllStandardOutput().trimmed() + '\n';
}

// Listening without a port number lets the system pick one. The probe closes on return, so nnrpd
// can bind the port. 0 means that listening failed.
quint16 freePort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

bool answers(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(500) || !socket.waitForReadyRead(testWaitMs(2000))) {
    return false;
  }
  // Only 200, posting allowed, counts: a server that greets with 201 is taken as not answering.
  return socket.readLine().startsWith("200");
}

} // namespace

PrivateNnrpd::PrivateNnrpd() = default;

// Runs before the members are destroyed, so the daemon ends while its files in m_dir still exist.
PrivateNnrpd::~PrivateNnrpd() {
  stop();
}

bool PrivateNnrpd::installed() {
  return QFileInfo(NnrpdProgram).isExecutable() && QFileInfo(Ckpasswd).isExecutable() &&
         QFileInfo::exists(SystemEtc + QStringLiteral("/inn.conf"));
}

bool PrivateNnrpd::start(const QList<Account> &accounts, QString *why) {
  if (!installed()) {
    *why = QStringLiteral("inn2 is not installed (scripts/start-inn2.sh installs it)");
    return false;
  }
  const QString etc = m_dir.filePath(QStringLiteral("etc"));
  const QString run = m_dir.filePath(QStringLiteral("run"));
  QDir().mkpath(etc);
  QDir().mkpath(run);
  // The system's configuration, with this folder for the readers' rules and
  // the daemon's pid file.
  for (const QFileInfo &entry : QDir(SystemEtc).entryInfoList(QDir::Files)) {
    // The result is not checked: a file this user may not read is left out of the copy. Only
    // inn.conf is required, and the open below tests for it.
    QFile::copy(entry.filePath(), etc + QLatin1Char('/') + entry.fileName());
  }
  QFile conf(etc + QStringLiteral("/inn.conf"));
  if (!conf.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("inn.conf cannot be read");
    return false;
  }
  QString text = QString::fromUtf8(conf.readAll());
  conf.close();
  for (const auto &[key, value] :
       {std::pair{QStringLiteral("pathetc"), etc}, std::pair{QStringLiteral("pathrun"), run}}) {
    // Matches the setting whether active or commented out, so "#pathrun: /run/news" becomes
    // "pathrun: " and the private folder. A key found nowhere is appended, after a newline in case
    // the file's last line has none.
    const QRegularExpression line(QStringLiteral("^#?[ \\t]*%1:.*$").arg(key),
                                  QRegularExpression::MultilineOption);
    if (text.contains(line)) {
      text.replace(line, key + QStringLiteral(": ") + value);
    } else {
      text += QLatin1Char('\n') + key + QStringLiteral(": ") + value + QLatin1Char('\n');
    }
  }
  QByteArray passwords;
  for (const Account &account : accounts) {
    const QByteArray line = passwordLine(account.user, account.password);
    if (line.isEmpty()) {
      *why = QStringLiteral("openssl passwd failed");
      return false;
    }
    passwords += line;
  }
  const QString passwd = m_dir.filePath(QStringLiteral("passwd"));
  const QByteArray readers = "auth \"zendrik-test\" {\n  auth: \"ckpasswd -f " + passwd.toUtf8() +
                             "\"\n}\naccess \"zendrik-test\" {\n  users: \"*\"\n"
                             "  newsgroups: \"*\"\n}\n";
  if (!writeFile(etc + QStringLiteral("/inn.conf"), text.toUtf8()) ||
      !writeFile(etc + QStringLiteral("/readers.conf"), readers) || !writeFile(passwd, passwords)) {
    *why = QStringLiteral("the private configuration cannot be written");
    return false;
  }
  // Started by root the daemon turns into the news user: it must reach its
  // files and write its pid file.
  QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup);
  // Without root nnrpd keeps the caller's user, who already owns the folder. Where no news user
  // exists the step is skipped.
  if (geteuid() == 0) {
    if (const struct passwd *news = getpwnam("news")) {
      if (chown(run.toLocal8Bit().constData(), news->pw_uid, news->pw_gid) != 0) {
        *why = QStringLiteral("cannot hand the run folder to the news user");
        return false;
      }
    }
  }

  m_port = freePort();
  m_process = std::make_unique<QProcess>();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Makes nnrpd read the private inn.conf, whose pathetc in turn leads to the private
  // readers.conf.
  environment.insert(QStringLiteral("INNCONF"), etc + QStringLiteral("/inn.conf"));
  m_process->setProcessEnvironment(environment);
  m_process->setProcessChannelMode(QProcess::MergedChannels);
  // -D makes nnrpd accept connections itself and -f keeps it in the foreground. Detached, it would
  // leave m_process, and stop() could not end it.
  m_process->start(NnrpdProgram,
                   {QStringLiteral("-D"), QStringLiteral("-f"), QStringLiteral("-b"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port)});
  if (!m_process->waitForStarted(testWaitMs(5000))) {
    *why = QStringLiteral("nnrpd does not start: ") + m_process->errorString();
    return false;
  }
  const QDeadlineTimer deadline(testWaitMs(5000));
  while (!deadline.hasExpired()) {
    if (answers(m_port)) {
      return true;
    }
    if (m_process->state() != QProcess::Running) {
      break;
    }
    QThread::msleep(100);
  }
  *why = QStringLiteral("nnrpd does not answer: ") + QString::fromLocal8Bit(m_process->readAll());
  // Has to come after the output is read for the message, because stop() deletes m_process.
  stop();
  return false;
}

// Does nothing without a process, so repeated calls are fine. A daemon that ignores terminate()
// for the scaled three seconds is killed.
void PrivateNnrpd::stop() {
  if (m_process && m_process->state() != QProcess::NotRunning) {
    m_process->terminate();
    if (!m_process->waitForFinished(testWaitMs(3000))) {
      m_process->kill();
      m_process->waitForFinished(testWaitMs(3000));
    }
  }
  m_process.reset();
}

/*
 * Runs the test news server as a child process, steered by its command line and observed through
 * its output and a file of served articles. The add and enable calls only collect arguments, so
 * they count from the next start(). start() reads the output until a LISTENING line brings the
 * ports; other lines go into the log, which grows only when one of the methods here reads the
 * pipe. stop() clears the ports but keeps the arguments and the log.
 */
#include "support/NewsServerProcess.h"

#include "BuildPaths.h"
#include "support/TestCertificates.h"
#include "support/TestWaits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

NewsServerProcess::NewsServerProcess() = default;

NewsServerProcess::~NewsServerProcess() {
  stop();
}

void NewsServerProcess::addAccount(const QString &user, const QString &password) {
  m_arguments << QStringLiteral("--account") << user + QLatin1Char(':') + password;
}

void NewsServerProcess::addFault(const QString &rule) {
  m_arguments << QStringLiteral("--fault") << rule;
}

void NewsServerProcess::addPosting(const testsupport::GeneratedPosting &posting,
                                   const QString &group) {
  // Builds one argument of words with spaces between them, such as "seed=7 size=1000 partsize=400
  // name=a.bin group=alt.test". Name and group are left out when empty.
  QString text = QStringLiteral("seed=%1 size=%2 partsize=%3")
                     .arg(posting.seed)
                     .arg(posting.fileSize)
                     .arg(posting.partSize);
  if (!posting.name.empty()) {
    text += QStringLiteral(" name=") + QString::fromStdString(posting.name);
  }
  if (!group.isEmpty()) {
    text += QStringLiteral(" group=") + group;
  }
  m_arguments << QStringLiteral("--posting") << text;
}

void NewsServerProcess::addSpool(const QString &dir) {
  m_arguments << QStringLiteral("--spool") << dir;
}

void NewsServerProcess::enableSocks(const QString &requiredUser) {
  // The port really used is not known here; readOutput() takes it from the "socks=" word of the
  // LISTENING line.
  m_arguments << QStringLiteral("--socks-port") << QStringLiteral("0");
  if (!requiredUser.isEmpty()) {
    m_arguments << QStringLiteral("--socks-user") << requiredUser;
  }
}

QString NewsServerProcess::programPath() {
  // The environment variable puts another server program in place of the one in the build folder.
  const QString fromEnvironment = qEnvironmentVariable("ZENDRIK_NEWSSERVER");
  if (!fromEnvironment.isEmpty()) {
    return fromEnvironment;
  }
  return QStringLiteral(ZENDRIK_BINARY_DIR "/tests/support/newsserver/zendrik_newsserver");
}

QString NewsServerProcess::caCertificatePath() const {
  return m_tls ? m_dir.filePath(QStringLiteral("ca.pem")) : QString();
}

bool NewsServerProcess::makeTestCertificates(const QString &dir, QString *error) {
  return testsupport::writeTestCertificates(dir, {}, error);
}

bool NewsServerProcess::start(int timeoutMs) {
  // Ends an earlier run and resets m_listening; with the flag still set, the loop below would be
  // skipped and no ports read.
  stop();
  m_error.clear();
  m_log.clear();
  if (!m_dir.isValid()) {
    m_error = QStringLiteral("no temporary folder");
    return false;
  }
  // Works on a copy, so the options added below do not pile up in m_arguments when the server is
  // started again.
  QStringList arguments = m_arguments;
  if (m_tls) {
    // Certificates are made once per object and reused after a restart, so a client that loaded
    // the CA file can go on using it.
    if (!QFileInfo::exists(m_dir.filePath(QStringLiteral("server.pem"))) &&
        !makeTestCertificates(m_dir.path(), &m_error)) {
      return false;
    }
    arguments << QStringLiteral("--tls-port") << QStringLiteral("0") << QStringLiteral("--cert")
              << m_dir.filePath(QStringLiteral("server.pem")) << QStringLiteral("--key")
              << m_dir.filePath(QStringLiteral("server.key"));
  }
  if (m_logCommands) {
    arguments << QStringLiteral("--log-commands");
  }
  if (m_countServed) {
    arguments << QStringLiteral("--served-log") << m_dir.filePath(QStringLiteral("served.log"));
  }
  // The server ends when its input closes. stop() relies on this, and the pipe also closes when
  // the test process dies.
  arguments << QStringLiteral("--exit-on-stdin-eof");

  m_process = std::make_unique<QProcess>();
  // Standard output is read line by line for ports and log, so error text must stay out of it; it
  // goes into m_error instead.
  m_process->setProcessChannelMode(QProcess::SeparateChannels);
  m_process->start(programPath(), arguments);
  if (!m_process->waitForStarted(testWaitMs(timeoutMs))) {
    m_error = QStringLiteral("cannot start %1: %2").arg(programPath(), m_process->errorString());
    m_process.reset();
    return false;
  }
  const QDeadlineTimer deadline(testWaitMs(timeoutMs));
  while (!m_listening) {
    readOutput();
    if (m_listening) {
      break;
    }
    // Reached only after the output was read without finding LISTENING. The short wait lets the
    // last error text arrive, and it is read before stop() discards the process.
    if (m_process->state() != QProcess::Running || deadline.hasExpired()) {
      m_process->waitForFinished(100);
      m_error = QStringLiteral("news server did not start: ") +
                QString::fromLocal8Bit(m_process->readAllStandardError());
      stop();
      return false;
    }
    // Returns as soon as there is output, so a quick start is noticed at once; the deadline limits
    // the wait.
    m_process->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
  }
  return true;
}

void NewsServerProcess::readOutput() {
  if (!m_process) {
    return;
  }
  m_pending += m_process->readAllStandardOutput();
  // Takes whole lines only; an unfinished one stays in m_pending until the rest comes. "LISTENING
  // 4001 tls=4002 socks=4003" sets all three ports, and a port whose word is missing stays 0.
  for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
    const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
    m_pending.remove(0, end + 1);
    if (line.startsWith(QLatin1String("LISTENING "))) {
      const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      m_port = words.value(1).toUShort();
      for (const QString &word : words) {
        if (word.startsWith(QLatin1String("tls="))) {
          m_tlsPort = word.mid(4).toUShort();
        } else if (word.startsWith(QLatin1String("socks="))) {
          m_socksPort = word.mid(6).toUShort();
        }
      }
      m_listening = true;
    } else if (!line.isEmpty()) {
      m_log << line;
    }
  }
}

QStringList NewsServerProcess::commandLog() {
  if (m_process) {
    // Collects output that has already arrived without blocking, so it works when no event loop is
    // running.
    m_process->waitForReadyRead(0);
  }
  readOutput();
  return m_log;
}

bool NewsServerProcess::waitForLog(const QString &text, int timeoutMs) {
  const QDeadlineTimer deadline(testWaitMs(timeoutMs));
  for (;;) {
    // Reads and searches before looking at the deadline, so text logged before the call counts,
    // and so does output that came with the last wait.
    readOutput();
    for (const QString &line : std::as_const(m_log)) {
      if (line.contains(text)) {
        return true;
      }
    }
    if (!m_process || deadline.hasExpired()) {
      return false;
    }
    m_process->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
  }
}

bool NewsServerProcess::isRunning() const {
  return m_process && m_process->state() == QProcess::Running;
}

void NewsServerProcess::stop() {
  if (m_process) {
    if (m_process->state() != QProcess::NotRunning) {
      m_process->closeWriteChannel(); // --exit-on-stdin-eof: ends it cleanly
      // Killing is the fallback for a server that does not end by itself in time.
      if (!m_process->waitForFinished(testWaitMs(2000))) {
        m_process->kill();
        m_process->waitForFinished(testWaitMs(2000));
      }
    }
    m_process.reset();
  }
  // Done even when there was no process. m_log is left alone so that a test can read it after
  // stopping; the next start() clears it.
  m_listening = false;
  m_port = m_tlsPort = m_socksPort = 0;
  m_pending.clear();
}

QHash<QString, int> NewsServerProcess::servedCounts() const {
  QHash<QString, int> counts;
  // Reads the file and not the process, so it also works after stop(), as the folder lives as long
  // as this object. Without the file the result is empty.
  QFile log(m_dir.filePath(QStringLiteral("served.log")));
  if (!log.open(QIODevice::ReadOnly)) {
    return counts;
  }
  for (const QByteArray &line : log.readAll().split('\n')) {
    // Only whole "<...>" lines count, which skips an empty or half-written last line. "<a@b>" is
    // counted under "a@b".
    if (line.size() > 2 && line.startsWith('<') && line.endsWith('>')) {
      ++counts[QString::fromUtf8(line.mid(1, line.size() - 2))];
    }
  }
  return counts;
}

QStringList NewsServerProcess::servedTwice() const {
  QStringList twice;
  const QHash<QString, int> counts = servedCounts();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    if (it.value() > 1) {
      twice << it.key();
    }
  }
  // A QHash has no fixed order, so sorting gives tests the same list each time.
  twice.sort();
  return twice;
}

/*
 * Runs a dbus-daemon and a fake logind as child processes and reads what the fake logind prints.
 * start() has to succeed first: it takes the bus address from the daemon's output, hands it to the
 * fake logind and waits for its "ready" line. From then on m_output collects the printed lines,
 * which calls() and releases() split between them, while announceShutdown() talks back through
 * standard input.
 */
#include "support/PrivateSystemBus.h"

#include "BuildPaths.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QFile>

PrivateSystemBus::PrivateSystemBus() = default;

PrivateSystemBus::~PrivateSystemBus() {
  // The fake logind goes first, as it is a client of the bus that the daemon provides.
  for (QProcess *process : {&m_logind, &m_daemon}) {
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished(testWaitMs(5000));
    }
  }
}

bool PrivateSystemBus::start(const QStringList &refusedMethods) {
  const QString socket = m_dir.filePath(QStringLiteral("bus"));
  QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
  if (!config.open(QIODevice::WriteOnly)) {
    m_error = config.errorString();
    return false;
  }
  config.write(
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig><type>system</type><listen>unix:path=" +
      QFile::encodeName(socket) +
      "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
      "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
      "<allow receive_sender=\"*\"/></policy></busconfig>\n");
  config.close();
  // With --nofork the daemon stays this object's child, so the destructor's kill() reaches it.
  // --print-address makes its first output line the address read below.
  m_daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address")});
  if (!m_daemon.waitForStarted(testWaitMs(5000)) || !m_daemon.waitForReadyRead(testWaitMs(10000))) {
    m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString() +
              QString::fromUtf8(m_daemon.readAllStandardError());
    return false;
  }
  m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
  m_logind.start(QStringLiteral(ZENDRIK_BINARY_DIR "/tests/support/fakelogind/zendrik_fakelogind"),
                 QStringList{m_address} + refusedMethods);
  QElapsedTimer waited;
  waited.start();
  while (!m_output.contains("ready\n")) {
    // A wait of 200 ms may simply run out, so a false result counts as failure only once the
    // process has ended or the whole time is used up.
    if (waited.elapsed() > testWaitMs(10000) || !m_logind.waitForReadyRead(200)) {
      if (m_logind.state() == QProcess::NotRunning || waited.elapsed() > testWaitMs(10000)) {
        m_error = QStringLiteral("the fake logind did not start: ") +
                  QString::fromUtf8(m_logind.readAllStandardError());
        return false;
      }
    }
    m_output += m_logind.readAllStandardOutput();
  }
  return true;
}

// Gives late lines up to 50 ms to arrive. m_output is never cleared, so each call returns the
// lines since the start, not just new ones.
QStringList PrivateSystemBus::output() {
  m_logind.waitForReadyRead(50);
  m_output += m_logind.readAllStandardOutput();
  QStringList lines = QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  lines.removeAll(QStringLiteral("ready"));
  return lines;
}

QStringList PrivateSystemBus::calls() {
  QStringList lines = output();
  lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("Released ")); });
  return lines;
}

QStringList PrivateSystemBus::releases() {
  QStringList lines = output();
  lines.removeIf([](const QString &line) { return !line.startsWith(QLatin1String("Released ")); });
  return lines;
}

// Returns once the line is handed to the pipe, which doesn't mean that the signal has already gone
// out on the bus.
void PrivateSystemBus::announceShutdown() {
  m_logind.write("PrepareForShutdown\n");
  m_logind.waitForBytesWritten(testWaitMs(5000));
}

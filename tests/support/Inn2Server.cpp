/*
 * Gets an inn2 server going and fills it with generated articles. ensureRunning() runs the start
 * script at most once per process and remembers the outcome, while post() opens a connection of
 * its own for each call and sends the parts one after another. The two share no connection, only
 * the port from port(), so a test calls ensureRunning() first and goes on to post() when it
 * returns true.
 */
#include "support/Inn2Server.h"

#include "BuildPaths.h"
#include "support/TestWaits.h"

#include <QDateTime>
#include <QLocale>
#include <QProcess>
#include <QTcpSocket>

#include <mutex>

namespace Inn2Server {

namespace {

constexpr int ReplyTimeoutMs = 10000;

QString startScript() {
  return QStringLiteral(ZENDRIK_SOURCE_DIR "/scripts/start-inn2.sh");
}

// A reply can arrive in pieces, so this waits until a whole line is buffered. The time limit
// starts anew with each wait, and on failure *line is left as it was.
bool readReply(QTcpSocket &s, QByteArray *line) {
  while (!s.canReadLine()) {
    if (!s.waitForReadyRead(testWaitMs(ReplyTimeoutMs)))
      return false;
  }
  *line = s.readLine().trimmed();
  return true;
}

// Compares only the start of the line with code, so "20" accepts both 200 and 201.
bool expect(QTcpSocket &s, const char *code, QString *why, const char *context) {
  QByteArray line;
  if (!readReply(s, &line)) {
    *why = QStringLiteral("inn2: no reply to %1").arg(QLatin1String(context));
    return false;
  }
  if (!line.startsWith(code)) {
    *why = QStringLiteral("inn2: %1 answered \"%2\"")
               .arg(QLatin1String(context), QString::fromLatin1(line));
    return false;
  }
  return true;
}

// The C locale keeps day and month names English whatever the machine's language, and the fixed
// "+0000" is right because the time is taken in UTC: "Tue, 15 Dec 2026 08:00:00 +0000".
QByteArray rfc5322Now() {
  return QLocale::c()
             .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
             .toLatin1() +
         " +0000";
}

} // namespace

quint16 port() {
  bool ok = false;
  const uint p = qEnvironmentVariable("INN_PORT").toUInt(&ok);
  // An unset, non-numeric, zero or too large value falls back to 1119; INN_PORT=70000 does so too.
  return ok && p > 0 && p < 65536 ? quint16(p) : quint16(1119);
}

bool ensureRunning(QString *why) {
  static std::mutex lock;
  static int state = 0; // 0 unknown, 1 running, 2 unavailable
  static QString reason;
  // Held while the script runs, so threads that call at the same time wait for the one result
  // instead of starting the script again.
  std::lock_guard guard(lock);
  if (state == 0) {
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("INN_NO_INSTALL"), QStringLiteral("1"));
    // Hands on the checked port, so the script and post() agree even when INN_PORT held something
    // unusable.
    env.insert(QStringLiteral("INN_PORT"), QString::number(port()));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), {startScript()});
    const bool finished =
        script.waitForStarted(testWaitMs(5000)) && script.waitForFinished(testWaitMs(60000));
    const QByteArray out = script.readAllStandardOutput();
    // Success needs a finished script, exit code 0 and the word LISTENING in its output. Anything
    // else is remembered as unavailable, and later calls get the same reason without another try.
    if (finished && script.exitCode() == 0 && out.contains("LISTENING")) {
      state = 1;
    } else {
      state = 2;
      reason = QStringLiteral("inn2 is not available (scripts/start-inn2.sh: %1)")
                   .arg(QString::fromLocal8Bit(script.readAllStandardError()).trimmed());
    }
  }
  if (state != 1 && why)
    *why = reason;
  return state == 1;
}

bool post(const testsupport::GeneratedPosting &posting, const QString &group, QString *why) {
  // Lets the code below write a reason without checking for a null pointer each time.
  QString ignored;
  if (!why)
    why = &ignored;
  QTcpSocket s;
  s.connectToHost(QStringLiteral("127.0.0.1"), port());
  if (!s.waitForConnected(testWaitMs(5000))) {
    *why = QStringLiteral("inn2: no connection to 127.0.0.1:%1").arg(port());
    return false;
  }
  if (!expect(s, "20", why, "the connection"))
    return false;
  s.write("MODE READER\r\n");
  if (!expect(s, "20", why, "MODE READER"))
    return false;
  const std::string g = group.toStdString();
  // The checksum covers the whole file, not one part, so it is computed once and given to every
  // article.
  const std::uint32_t crc = testsupport::generatedCrc32(posting.seed, 0, posting.fileSize);
  for (std::uint32_t n = 1; n <= posting.partCount(); ++n) {
    const testsupport::GeneratedArticle article =
        testsupport::buildGeneratedArticle({posting, n}, crc, g, true);
    // A date of today: inn2 refuses articles older than its cut-off.
    QByteArray head = QByteArray::fromStdString(std::string(article.head()));
    const qsizetype at = head.indexOf("Date: ");
    // Cuts out the generated Date line up to and including its line feed and puts the new one in
    // the same place.
    if (at >= 0)
      head =
          head.left(at) + "Date: " + rfc5322Now() + "\r\n" + head.mid(head.indexOf('\n', at) + 1);
    // The article goes up without a Path line of its own; the generated value stays readable under
    // another name.
    head.replace("Path: ", "X-Path: ");
    s.write("POST\r\n");
    QByteArray line;
    if (!readReply(s, &line) || !line.startsWith("340")) {
      *why = QStringLiteral("inn2: POST answered \"%1\"").arg(QString::fromLatin1(line));
      return false;
    }
    const std::string_view body = article.body();
    // The empty line ends the head. The lone dot sent after the body ends the article, which works
    // only when the body itself ends with a line end.
    s.write(head + "\r\n");
    s.write(body.data(), qint64(body.size()));
    s.write(".\r\n");
    // Pushes the article out before the reply is awaited. A stalled write only leaves the loop;
    // the missing reply then reports the failure.
    while (s.bytesToWrite() > 0)
      if (!s.waitForBytesWritten(testWaitMs(ReplyTimeoutMs)))
        break;
    if (!readReply(s, &line)) {
      *why = QStringLiteral("inn2: no reply to an article");
      return false;
    }
    // 441 with "435" or "Duplicate": it is there from an earlier run.
    if (!line.startsWith("240") && !line.contains("Duplicate") && !line.contains("435")) {
      *why = QStringLiteral("inn2: the article was refused: \"%1\"").arg(QString::fromLatin1(line));
      return false;
    }
  }
  s.write("QUIT\r\n");
  // Gives QUIT a chance to leave before the socket is destroyed. Its result does not matter, since
  // each article has been answered by now.
  s.waitForBytesWritten(testWaitMs(1000));
  return true;
}

} // namespace Inn2Server

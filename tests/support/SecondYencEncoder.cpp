/*
 * Encodes yEnc lines by running Node.js as a child process: the data goes in on its standard input
 * and the encoded lines come back on its standard output. The availability check and the encoder
 * take the module's folder from the same function, so both look at the same copy.
 */
#include "support/SecondYencEncoder.h"

#include "support/TestWaits.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace testsupport {

namespace {

QString modulePath() {
  const QString chosen = qEnvironmentVariable("ZENDRIK_YENCODE_MODULE");
  return chosen.isEmpty() ? QStringLiteral("/usr/local/lib/zendrik-tests/node_modules/yencode")
                          : chosen;
}

// Reads the data on standard input, writes yencode's lines on standard output.
const char *const EncodeScript =
    "const y = require(process.argv[1]); const chunks = [];"
    "process.stdin.on('data', c => chunks.push(c)).on('end', () =>"
    " process.stdout.write(y.encode(Buffer.concat(chunks), +process.argv[2])));";

} // namespace

bool SecondYencEncoderAvailable() {
  return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() &&
         QFileInfo::exists(modulePath() + QStringLiteral("/build/Release/yencode.node"));
}

QByteArray SecondYencEncodeLines(const QByteArray &Data, int LineLength) {
  QProcess node;
  // With -e there is no script file, so the module path is argv[1] and the line length argv[2].
  node.start(QStringLiteral("node"), {QStringLiteral("-e"), QString::fromLatin1(EncodeScript),
                                      modulePath(), QString::number(LineLength)});
  if (!node.waitForStarted(testWaitMs(10000))) {
    return {};
  }
  node.write(Data);
  // The script encodes on the "end" event, which comes only once its input is closed.
  node.closeWriteChannel();
  if (!node.waitForFinished(testWaitMs(30000)) || node.exitCode() != 0) {
    return {};
  }
  const QByteArray lines = node.readAllStandardOutput();
  // Ends the last line too; empty output stays empty, so callers can still tell a failure.
  return lines.isEmpty() ? lines : lines + "\r\n";
}

} // namespace testsupport

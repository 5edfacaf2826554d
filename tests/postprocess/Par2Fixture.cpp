/*
 * Makes test data and drives the external par2 program for other tests. Buffers come from a seeded
 * generator, while creating and verifying a set both go through run(), which starts one par2
 * process in the given folder and waits for it. The verify result is read out of par2's printed
 * text with regular expressions, so it depends on the exact English wording of those lines.
 */
#include "Par2Fixture.h"

#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace par2fixture {

QByteArray randomBytes(qint64 size, quint32 seed) {
  QRandomGenerator gen(seed);
  QByteArray out(size, Qt::Uninitialized);
  qint64 i = 0;
  // Whole 32-bit words first, then single bytes: size 10 takes two words and two more draws of one
  // byte each. The buffer starts uninitialised, so the two loops together must reach its end.
  for (; i + 4 <= size; i += 4) {
    const quint32 v = gen.generate();
    memcpy(out.data() + i, &v, 4);
  }
  for (; i < size; ++i) {
    out[i] = char(gen.generate());
  }
  return out;
}

// Gives par2's exit code, or -1 when it cannot start, runs past the time limit or crashes. On the
// first two, *output is left as it was.
static int run(const QString &folder, const QStringList &args, QString *output) {
  QProcess p;
  p.setWorkingDirectory(folder);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("par2"), args);
  if (!p.waitForFinished(testWaitMs(60000))) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  if (output) {
    *output = QString::fromUtf8(p.readAll());
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool par2Available() {
  QProcess p;
  p.start(QStringLiteral("par2"), {QStringLiteral("-V")});
  return p.waitForFinished(testWaitMs(10000)) && p.exitCode() == 0;
}

bool par2Create(const QString &folder, const QString &base, const QStringList &files, int blockSize,
                int recovery, int volumes, QString *output) {
  QStringList args{QStringLiteral("create"), QStringLiteral("-q"),
                   QStringLiteral("-s%1").arg(blockSize), QStringLiteral("-c%1").arg(recovery)};
  // With 0 volumes the option is left out and par2 chooses the number of volume files.
  if (volumes > 0) {
    args << QStringLiteral("-n%1").arg(volumes);
  }
  args << base << files;
  return run(folder, args, output) == 0;
}

QMap<QString, int> par2VerifyCounts(const QString &folder, const QString &base,
                                    const QStringList &extra, QString *output) {
  QString text;
  // The exit code is dropped: a damaged set ends non-zero too, and its lines still count. If par2
  // never ran, the text is empty and so is the map.
  run(folder, QStringList{QStringLiteral("verify"), base} + extra, &text);
  if (output) {
    *output = text;
  }
  // Progress is redrawn after carriage returns; as separate lines, the patterns anchored at both
  // ends can match.
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMap<QString, int> counts;
  static const QRegularExpression targetFound(QStringLiteral("^Target: \"(.+)\" - found\\.$"));
  static const QRegularExpression targetDamaged(
      QStringLiteral("^Target: \"(.+)\" - damaged\\. Found (\\d+) of (\\d+) data blocks\\.$"));
  static const QRegularExpression targetMissing(QStringLiteral("^Target: \"(.+)\" - missing\\.$"));
  static const QRegularExpression fileFound(
      QStringLiteral("^File: \"(.+)\" - found (\\d+) of (\\d+) data blocks from \"(.+)\"\\.$"));
  static const QRegularExpression fileMatch(
      QStringLiteral("^File: \"(.+)\" - is a match for \"(.+)\"\\.$"));
  static const QRegularExpression fileNone(QStringLiteral("^File: \"(.+)\" - no data found\\.$"));
  // A later line for the same name replaces the earlier count.
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    QRegularExpressionMatch m;
    if ((m = targetDamaged.match(line)).hasMatch()) {
      counts[m.captured(1)] = m.captured(2).toInt();
    } else if ((m = targetMissing.match(line)).hasMatch()) {
      counts[m.captured(1)] = 0;
    } else if ((m = targetFound.match(line)).hasMatch()) {
      counts[m.captured(1)] = -1; // all of its blocks
    } else if ((m = fileFound.match(line)).hasMatch()) {
      // Keyed by the scanned file, not by the target whose blocks it holds, which is the fourth
      // capture.
      counts[m.captured(1)] = m.captured(2).toInt();
    } else if ((m = fileMatch.match(line)).hasMatch()) {
      counts[m.captured(1)] = -1;
    } else if ((m = fileNone.match(line)).hasMatch()) {
      counts[m.captured(1)] = 0;
    }
  }
  return counts;
}

} // namespace par2fixture

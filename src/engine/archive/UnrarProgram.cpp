/*
 * Runs unrar as a child process and turns its text output into listings, progress figures and exit
 * results. The listing, both extractions and the identity check go through runUnrar, which starts
 * the program, feeds it the password and hands its output to a callback whose false answer ends
 * it. list() keeps the whole output and parses it after the program has ended; the extractions
 * keep none of it and look in each piece for a percentage or a question. Error output is gathered
 * in every run and becomes the result's error text.
 */
#include "engine/archive/UnrarProgram.h"

#include "foundation/ChildProcess.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// unrar shows its progress at least once a percent; a program silent for
// this long is taken for hung.
constexpr qint64 kSilenceLimitMs = 5 * 60 * 1000;
// The longest wait before the callback runs again, so a caller can cancel about ten times a second
// even while unrar is silent.
constexpr int kPollMs = 100;

// When started is false, err holds Qt's start error, not unrar's words. exitCode stays -1 for a
// program that never ran, was killed or crashed.
struct ProcessResult {
  bool started = false;
  bool stopped = false;
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// Runs unrar with `arguments`; the password (when not empty) is its first
// line of standard input, which is then closed unless keepInput. onOutput
// sees each piece of standard output (and may answer on the process's
// input); false from it ends the program.
ProcessResult runUnrar(const QString &program, const QStringList &arguments,
                       const QString &password, bool keepOutput, bool keepInput,
                       const std::function<bool(const QByteArray &, QProcess &)> &onOutput) {
  ProcessResult result;
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Names in UTF-8 whatever the user's locale; no switches from the user's
  // environment.
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  environment.remove(QStringLiteral("RAR"));
  environment.remove(QStringLiteral("RARINISWITCHES"));
  process.setProcessEnvironment(environment);
  // A session of its own: no controlling terminal to ask a password on; and
  // it ends with the program.
  process.setChildProcessModifier([] {
    ::setsid();
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed: no
    // allocation, no locks.
    EndWithParent();
  });
  process.start(program, arguments);
  if (!process.waitForStarted()) {
    result.err = process.errorString().toUtf8();
    return result;
  }
  result.started = true;
  // The line is only buffered here and goes out during the waits below. Closing the channel right
  // after loses nothing, since QProcess sends pending bytes first.
  if (!password.isEmpty()) {
    process.write(password.toUtf8() + '\n');
  }
  if (!keepInput) {
    process.closeWriteChannel();
  }
  QElapsedTimer silent;
  silent.start();
  // The callback runs on every pass, with empty bytes when nothing came; that is how a stop
  // request gets through while unrar is quiet. Both channels are joined for it, so it need not
  // know on which one a question appears.
  const auto drain = [&] {
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    if (keepOutput) {
      result.out += out;
    }
    result.err += err;
    const bool go = onOutput(out + err, process);
    // Counted from here: the answer to a question may have waited long.
    if (!out.isEmpty() || !err.isEmpty()) {
      silent.restart();
    }
    return go;
  };
  // Woken by each piece of output, so a question is answered at once.
  while (process.state() != QProcess::NotRunning) {
    // The result is ignored: new output, a timeout and the program's end all lead to the same
    // drain, and the loop condition tells the end apart.
    process.waitForReadyRead(kPollMs);
    // Draining first lets output that just arrived restart the clock before the silence is
    // measured.
    if (!drain() || silent.elapsed() > kSilenceLimitMs) {
      result.stopped = true;
      process.kill();
      process.waitForFinished(-1);
      break;
    }
  }
  // Output that came between the last drain and the exit is still buffered. The callback's answer
  // no longer matters, as the program is gone.
  if (!result.stopped) {
    drain();
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return result;
}

// Joins the lines into one text without blank ones and the password prompt: the lines "Enter
// password:", "A" and " B " give "A; B".
QString errorText(const QByteArray &err) {
  QStringList lines;
  for (const QString &line : QString::fromUtf8(err).split('\n')) {
    const QString text = line.trimmed();
    if (!text.isEmpty() && !text.startsWith(QLatin1String("Enter password"))) {
      lines << text;
    }
  }
  return lines.join(QStringLiteral("; "));
}

// The listing's "Label: value" lines, grouped per entry.
void parseListing(const QString &text, UnrarProgram::Listing &listing) {
  // The label cannot hold a colon, so the first one ends it: "Name: a: b.txt" gives the label Name
  // and the value "a: b.txt". Lines of another shape are skipped.
  static const QRegularExpression field(QStringLiteral("^ {0,12}([A-Za-z][A-Za-z0-9 -]*): (.*)$"));
  UnrarProgram::Entry entry;
  bool inEntry = false;
  bool service = false;
  // Closes the entry being read: appends it, folds it into the one before, or drops a service
  // record. It runs at each line that starts something new and once after the last line; with no
  // entry open it does nothing.
  const auto finish = [&] {
    if (!inEntry || service) {
      inEntry = false;
      return;
    }
    inEntry = false;
    UnrarProgram::Entry *last = listing.entries.isEmpty() ? nullptr : &listing.entries.last();
    // A file over three volumes comes as three entries. The first is appended and the others are
    // folded into it, leaving firstVolume 0, lastVolume 2 and splitAfter false. Name, size and
    // kind stay those of the first part, while the CRC is the last part's.
    if (entry.splitBefore && last && last->splitAfter && last->name == entry.name) {
      // The next part of a file split over volumes.
      last->splitAfter = entry.splitAfter;
      last->lastVolume = entry.lastVolume;
      last->crc32 = entry.crc32;
      last->hasCrc = entry.hasCrc;
      last->encrypted = last->encrypted || entry.encrypted;
      return;
    }
    listing.entries.append(entry);
  };
  for (const QString &line : text.split('\n')) {
    const QRegularExpressionMatch m = field.match(line);
    if (!m.hasMatch()) {
      continue;
    }
    const QString label = m.captured(1);
    const QString value = m.captured(2);
    if (label == QLatin1String("Archive")) {
      finish();
      listing.volumes << value;
    } else if (label == QLatin1String("Details")) {
      listing.headersEncrypted =
          listing.headersEncrypted || value.contains(QLatin1String("encrypted headers"));
    } else if (label == QLatin1String("Name")) {
      finish();
      entry = UnrarProgram::Entry();
      entry.name = value;
      // Entries belong to the volume announced last: after two Archive lines the index is 1. The
      // lower bound gives 0, not -1, if a name comes before any volume.
      entry.firstVolume = entry.lastVolume =
          int(std::max<qsizetype>(0, listing.volumes.size() - 1));
      inEntry = true;
      service = false;
    } else if (label == QLatin1String("Service")) {
      // With the open entry closed, the fields that follow are ignored until the next Name line.
      finish();
    } else if (!inEntry) {
      continue;
    } else if (label == QLatin1String("Type")) {
      // The type is only known after Name has opened the entry, so a service record is flagged
      // here and dropped by finish().
      service = value == QLatin1String("Service");
      if (value == QLatin1String("Directory")) {
        entry.kind = UnrarProgram::Entry::Directory;
      } else if (value.contains(QLatin1String("symbolic link")) ||
                 value == QLatin1String("Junction")) {
        entry.kind = UnrarProgram::Entry::SymbolicLink;
      } else if (value == QLatin1String("Hard link") || value == QLatin1String("File reference")) {
        entry.kind = UnrarProgram::Entry::HardLink;
      }
    } else if (label == QLatin1String("Target")) {
      entry.target = value;
    } else if (label == QLatin1String("Size")) {
      entry.size = value.trimmed().toLongLong();
    } else if (label == QLatin1String("CRC32")) {
      // A value that is not hexadecimal or exceeds 32 bits leaves crc32 at 0; hasCrc tells that
      // from a real CRC of 0.
      bool ok = false;
      entry.crc32 = value.trimmed().toUInt(&ok, 16);
      entry.hasCrc = ok;
    } else if (label == QLatin1String("Ratio")) {
      // An entry cut by a volume end shows an arrow in place of a percentage: "-->" goes on in the
      // next volume, "<--" ends here and "<->" does both.
      entry.splitBefore = value.startsWith(QLatin1String("<"));
      entry.splitAfter = value.endsWith(QLatin1String(">"));
    } else if (label == QLatin1String("Flags")) {
      entry.encrypted = value.contains(QLatin1String("encrypted"));
    }
  }
  finish();
}

// Returns the last percentage in this piece, or `before` when it has none, so the figure holds
// between updates. "41% 42%" gives 42, and anything above 100 is cut to 100.
int lastPercent(const QByteArray &out, int before) {
  static const QRegularExpression percent(QStringLiteral("(\\d{1,3})%"));
  int shown = before;
  QRegularExpressionMatchIterator it = percent.globalMatch(QString::fromUtf8(out));
  while (it.hasNext()) {
    shown = std::min(100, it.next().captured(1).toInt());
  }
  return shown;
}

UnrarProgram::Run toRun(const ProcessResult &r) {
  UnrarProgram::Run run;
  run.started = r.started;
  run.stopped = r.stopped;
  run.exitCode = r.exitCode;
  run.errorText = errorText(r.err);
  return run;
}

// Must agree with runUnrar, which writes a password line only when the password is not empty. With
// -p- unrar does not ask at all, so an encrypted archive fails instead of prompting.
QString passwordSwitch(const QString &password) {
  return password.isEmpty() ? QStringLiteral("-p-") : QStringLiteral("-p");
}

} // namespace

bool UnrarProgram::isRarlabUnrar(const QString &program) {
  if (program.isEmpty()) {
    return false;
  }
  QByteArray banner;
  // Started without arguments, unrar prints its banner. Both channels are searched and the exit
  // code is not looked at.
  const ProcessResult r = runUnrar(program, {}, QString(), true, false,
                                   [](const QByteArray &, QProcess &) { return true; });
  banner = r.out + r.err;
  return r.started && banner.contains("UNRAR") && banner.contains("Alexander Roshal");
}

QString UnrarProgram::installed() {
  static QMutex lock;
  static bool looked = false;
  static QString found;
  // Held during the whole check, so a second thread waits for the answer instead of starting
  // another unrar. A failed search is remembered too.
  QMutexLocker locker(&lock);
  if (!looked) {
    looked = true;
    const QString path = QStandardPaths::findExecutable(QStringLiteral("unrar"));
    if (isRarlabUnrar(path)) {
      found = path;
    }
  }
  return found;
}

UnrarProgram::Listing UnrarProgram::list(const QString &archive, const QString &password) const {
  // lta prints the labelled lines that parseListing reads, and -cfg- keeps a configuration file
  // from adding switches. After -- an archive name that begins with a dash is not taken for a
  // switch.
  const QStringList arguments{QStringLiteral("lta"),  QStringLiteral("-v"),
                              QStringLiteral("-c-"),  QStringLiteral("-cfg-"),
                              QStringLiteral("-idc"), passwordSwitch(password),
                              QStringLiteral("--"),   archive};
  const ProcessResult r = runUnrar(m_program, arguments, password, true, false,
                                   [](const QByteArray &, QProcess &) { return true; });
  Listing listing;
  listing.started = r.started;
  // The callback here never stops the program, so stopped means it fell silent. Listing has no
  // flag for that; -1 reports it, and what was printed before is still parsed.
  listing.exitCode = r.stopped ? -1 : r.exitCode;
  listing.errorText = errorText(r.err);
  parseListing(QString::fromUtf8(r.out), listing);
  return listing;
}

UnrarProgram::Run UnrarProgram::extract(const QString &archive, const QString &password,
                                        const QString &destDir, const QString &listFile,
                                        const std::function<bool(int)> &keepGoing) const {
  // -o- never replaces a file, -ver extracts old versions (name;1) too, -y
  // answers the questions that remain with yes.
  QStringList arguments{QStringLiteral("x"),    QStringLiteral("-y"),    QStringLiteral("-o-"),
                        QStringLiteral("-ver"), QStringLiteral("-c-"),   QStringLiteral("-cfg-"),
                        QStringLiteral("-idc"), passwordSwitch(password)};
  // -scfl has unrar read the list file as UTF-8. Without a list file it extracts every entry.
  if (!listFile.isEmpty()) {
    arguments << QStringLiteral("-scfl") << QStringLiteral("-n@") + listFile;
  }
  // The trailing slash marks the last argument as the destination folder; without it unrar could
  // take it for the name of an entry.
  arguments << QStringLiteral("--") << archive << destDir + '/';
  int shown = 0;
  const ProcessResult r = runUnrar(m_program, arguments, password, false, false,
                                   [&](const QByteArray &out, QProcess &) {
                                     shown = lastPercent(out, shown);
                                     return keepGoing(shown);
                                   });
  return toRun(r);
}

UnrarProgram::Run
UnrarProgram::extractArriving(const QString &archive, const QString &password,
                              const QString &destDir,
                              const std::function<bool(const QString &)> &nextVolume,
                              const std::function<bool()> &keepGoing) const {
  // -vp: unrar asks before it opens each next volume; the answer waits until
  // the volume is there.
  const QStringList arguments{QStringLiteral("x"),    QStringLiteral("-vp"),
                              QStringLiteral("-o-"),  QStringLiteral("-ver"),
                              QStringLiteral("-c-"),  QStringLiteral("-cfg-"),
                              QStringLiteral("-idc"), passwordSwitch(password),
                              QStringLiteral("--"),   archive,
                              destDir + '/'};
  // Anchored at the end, so it matches only while the question is the last thing shown and unrar
  // is waiting for an answer.
  static const QRegularExpression ask(
      QStringLiteral("Insert disk with (.+) \\[C\\]ontinue, \\[Q\\]uit\\s*$"));
  // A question may arrive in several pieces, so the tail of the output is collected. Keeping 4096
  // characters bounds it over a long extraction.
  QString pending;
  bool wrongPassword = false;
  const ProcessResult r = runUnrar(
      m_program, arguments, password, false, true, [&](const QByteArray &out, QProcess &process) {
        pending += QString::fromUtf8(out);
        pending = pending.right(4096);
        if (pending.contains(QLatin1String("Incorrect password")) ||
            pending.contains(QLatin1String("wrong password"))) {
          wrongPassword = true; // it would go on asking for volumes it cannot read
          return false;
        }
        const QRegularExpressionMatch m = ask.match(pending);
        if (m.hasMatch()) {
          // Cleared before the wait, or the next pass would match the same question and answer it
          // twice.
          pending.clear();
          if (!nextVolume(m.captured(1))) {
            return false;
          }
          process.write("C\n");
        }
        return keepGoing();
      });
  Run run = toRun(r);
  // The kill above left stopped true and no exit code of unrar's. Both are replaced, so the caller
  // sees a bad password and not a cancelled run.
  if (wrongPassword) {
    run.stopped = false;
    run.exitCode = BadPassword;
  }
  return run;
}

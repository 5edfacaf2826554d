/*
 * Runs par2 on one set and turns its printed lines into progress, log entries and an Outcome.
 * RepairSet builds the arguments and the environment, passes Par2OutputLine to the runner as the
 * line callback, and then searches the collected output with the static parsers. m_lastPercent
 * links the two: RepairSet resets it, the callback updates it, and a failed run reports it.
 * RepairSet does not call CleanupAfterRepair, so removing the left-overs is a separate step for
 * the caller.
 */
#include "postprocess/Par2Repair.h"

#include "foundation/FileOps.h"
#include "foundation/KeptFiles.h"
#include "postprocess/PostProcessHooks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QString RepairingLabel = QStringLiteral("Repairing: ");
const QString CompleteLine = QStringLiteral("Repair complete.");
const QString NotPossibleLine = QStringLiteral("Repair is not possible.");
const QString NotRequiredLine = QStringLiteral("All files are correct, repair is not required.");

// Compares whole trimmed lines, so a phrase that is only part of a longer line does not count.
bool saysLine(const QStringList &output, const QString &line) {
  return std::any_of(output.cbegin(), output.cend(),
                     [&](const QString &l) { return l.trimmed() == line; });
}

QString quoted(const QString &path) {
  return '"' + path + '"';
}

} // namespace

// "Repairing: 12.3%" gives 12, while "Repairing: 7%", having no dot, gives 0. Only a line without
// the label gives -1, which tells the callback to ignore it.
int Par2Repair::repairPercent(const QString &line) {
  const qsizetype at = line.indexOf(RepairingLabel);
  if (at < 0) {
    return -1;
  }
  const qsizetype from = at + RepairingLabel.size();
  const qsizetype dot = line.indexOf('.', from);
  if (dot < 0) {
    return 0;
  }
  bool ok = false;
  const int value = line.mid(from, dot - from).toInt(&ok);
  return ok && value >= 0 ? value : 0;
}

int Par2Repair::neededBlocks(const QStringList &output) {
  static const QRegularExpression re(
      QStringLiteral("^You need (\\d+) more recovery blocks? to be able to repair\\.$"));
  for (const QString &line : output) {
    const QRegularExpressionMatch m = re.match(line.trimmed());
    if (m.hasMatch()) {
      return m.captured(1).toInt();
    }
  }
  return -1;
}

// par2 prints Target lines in its check before the repair as well, so names are taken only below
// the heading, and a further heading starts the list anew. The greedy group runs to the last
// closing quote that fits, so a name may contain quotes itself.
QStringList Par2Repair::verifiedFiles(const QStringList &output) {
  static const QRegularExpression re(QStringLiteral("^Target: \"(.+)\" - found\\.$"));
  QStringList names;
  bool afterRepair = false;
  for (const QString &line : output) {
    const QString text = line.trimmed();
    if (text == QLatin1String("Verifying repaired files:")) {
      afterRepair = true;
      names.clear();
    } else if (const QRegularExpressionMatch m = re.match(text); afterRepair && m.hasMatch()) {
      names << m.captured(1);
    }
  }
  return names;
}

void Par2Repair::Par2OutputLine(const QString &line) {
  const int percent = repairPercent(line);
  // Lines with 12.3% and 12.9% both give 12, so the second is dropped. RepairSet has already
  // reported 0 and stored it, so a first line below 1% sends nothing.
  if (percent < 0 || percent == m_lastPercent) {
    return;
  }
  m_lastPercent = percent;
  m_hooks.ReportProgress(3, percent);
}

Par2Repair::Outcome Par2Repair::RepairSet(const QString &par2Program, const QString &setPath,
                                          bool pauseWhileRepairing, const QStringList &extraFiles) {
  Outcome outcome;
  // Lives until the function returns, so the closing reports of both exits still fall within the
  // busy scope.
  PostProcessBusyScope busy(m_hooks, PostProcessBusyScope::Repairing, pauseWhileRepairing);
  m_hooks.Log(false, quoted(setPath) + " Par2 repair started", 0);
  m_hooks.ReportProgress(2, 0);
  m_lastPercent = 0;
  QStringList arguments{QStringLiteral("r")};
  if (m_threads > 0) {
    arguments << QStringLiteral("-T%1").arg(m_threads);
  }
  if (m_memoryMB > 0) {
    arguments << QStringLiteral("-m%1").arg(m_memoryMB);
  }
  // The double dash ends the options, so a path that begins with "-" is not read as one.
  arguments << QStringLiteral("--") << setPath;
  for (const QString &extra : extraFiles) {
    // An extra file that is gone by now is left out, and so is one already in the list, such as
    // the set file itself or a repeated entry.
    if (QFile::exists(extra) && !arguments.contains(extra)) {
      arguments << extra;
    }
  }
  // par2's worker threads spin while they wait, which on a machine busy
  // with downloading and unpacking makes a repair of seconds take minutes.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // PASSIVE asks the OpenMP runtime to let waiting threads give up the processor; a value already
  // in the environment is left as it is.
  if (!environment.contains(QStringLiteral("OMP_WAIT_POLICY"))) {
    environment.insert(QStringLiteral("OMP_WAIT_POLICY"), QStringLiteral("PASSIVE"));
  }
  m_runner.setEnvironment(environment);
  const ConsoleApp::Result run =
      m_runner.RunConsoleApp(par2Program, arguments, outcome.output,
                             [this](const QString &line) { Par2OutputLine(line); });
  outcome.started = run.started;
  outcome.stopped = run.stopped;
  outcome.crashed = run.crashed;
  outcome.exitCode = run.exitCode;
  outcome.notPossible = saysLine(outcome.output, NotPossibleLine);
  outcome.neededBlocks = neededBlocks(outcome.output);
  // The text may stand inside a longer line, so this looks for a part instead of using saysLine.
  // Once found, the flag stays set.
  for (const QString &line : std::as_const(outcome.output)) {
    outcome.noSpace = outcome.noSpace || line.contains(NoSpaceLeftText());
  }
  // A repair went through only when par2 says so ("Repair complete.", or
  // nothing needed repair) and ends with 0; an exit code alone proves
  // nothing, nor does a stopped or crashed run.
  const bool saysWhole =
      saysLine(outcome.output, CompleteLine) || saysLine(outcome.output, NotRequiredLine);
  outcome.success = run.started && !run.stopped && !run.crashed && run.exitCode == 0 && saysWhole &&
                    !outcome.notPossible;
  if (outcome.success) {
    // When no repair was required, nothing was rewritten, so verifiedFiles stays empty although
    // the run counts as a success.
    if (saysLine(outcome.output, CompleteLine)) {
      outcome.verifiedFiles = verifiedFiles(outcome.output);
    }
    m_hooks.Log(false, quoted(setPath) + " Par2 repair successful", 0);
    m_hooks.ReportProgress(4, 100);
    return outcome;
  }
  m_hooks.Log(false, quoted(setPath) + " Par2 repair failed", 2);
  if (!run.started) {
    m_hooks.Log(false, run.error, 2);
  }
  for (const QString &line : std::as_const(outcome.output)) {
    m_hooks.Log(false, line, 2);
  }
  // The row keeps the point the run had reached: one that broke off at 42.7% reports 42.
  m_hooks.ReportProgress(5, m_lastPercent < 0 ? 0 : m_lastPercent);
  return outcome;
}

void Par2Repair::CleanupAfterRepair(const QString &folder, const QString &indexFileName,
                                    const QStringList &setFileNames) {
  const QDir dir(folder);
  // QDir leaves out hidden and special entries unless asked for them, and a set's file may have a
  // name that starts with a dot.
  const QStringList present = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  // par2's backups of a set's file: name.1, or name.2 and on (one digit)
  // when a repair done again after a crash found the first one's there.
  QSet<QString> names;
  for (const QString &name : setFileNames) {
    names.insert(name.toLower());
  }
  // With "movie.mkv" in the set, "movie.mkv.1" is a backup; "movie.mkv.10" has no dot in the last
  // place but one and stays. The test dot > 0 comes first because a one-letter name would give
  // index -1.
  const auto isBackup = [&names](const QString &lower) {
    const qsizetype dot = lower.size() - 2;
    return dot > 0 && lower[dot] == '.' && lower.back() >= '1' && lower.back() <= '9' &&
           names.contains(lower.left(dot));
  };
  QString base = indexFileName.toLower();
  if (base.endsWith(QStringLiteral(".par2"))) {
    base.chop(5);
  }
  // For "show.par2" the prefix is "show.vol", so "show.vol03+04.par2" goes while the index file
  // stays. An empty base would leave ".vol" alone as the prefix, hence the check in the loop.
  const QString volumePrefix = base + ".vol";
  for (const QString &name : present) {
    const QString lower = name.toLower();
    if (isBackup(lower) || (!base.isEmpty() && lower.startsWith(volumePrefix) &&
                            lower.endsWith(QStringLiteral(".par2")))) {
      RemoveUnlessKept(dir.filePath(name));
    }
  }
}

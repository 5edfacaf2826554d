#pragma once

#include "postprocess/ConsoleApp.h"

#include <QString>
#include <QStringList>

class PostProcessHooks;

// The repair of one PAR2 set by the external par2 program, run in the
// post-processing thread: "par2 r <set file>" as an argument list, with
// par2's options for threads and memory when they are set, the progress
// lines turned into the set row's percentage, the outcome judged by the exit
// code together with the program's texts.
class Par2Repair {
public:
  struct Outcome {
    bool success = false;
    bool started = false;     // false: the par2 program is missing or did not start
    bool stopped = false;     // ended by the stop command
    bool crashed = false;     // ended by a signal
    bool notPossible = false; // "Repair is not possible."
    int neededBlocks = -1;    // from "You need N more recovery blocks ..." (-1: not said)
    bool noSpace = false;     // par2 could not write: "No space left on device"
    int exitCode = -1;
    QStringList output;
    // The files par2 repaired and then found whole in its own check of them
    // (after a "Repair complete." run only): their MD5 is the set's.
    QStringList verifiedFiles;
  };

  explicit Par2Repair(PostProcessHooks &hooks) : m_hooks(hooks) {}

  // Repairs the set whose PAR2 file is setPath with the par2 program
  // `par2Program` (a path, or a name found on PATH). extraFiles: files that
  // hold blocks of the set besides its own files (par2 reads no others).
  // Logs and reports as the set row expects; with pauseWhileRepairing the
  // downloads are held for the run and always given back.
  Outcome RepairSet(const QString &par2Program, const QString &setPath, bool pauseWhileRepairing,
                    const QStringList &extraFiles = {});

  // par2's resources for the next runs: "-T<threads>" (files hashed at
  // once) and "-m<memoryMB>" (its working memory in MiB, so that a repair
  // of a large set makes fewer passes); 0 leaves that one to par2.
  void setResources(int threads, int memoryMB) {
    m_threads = threads;
    m_memoryMB = memoryMB;
  }

  // Ends the running par2 program (ours only); nothing when none runs. Any thread.
  void stop() { m_runner.stop(); }
  bool running() const { return m_runner.running(); }

  // The repair's line callback: a "Repairing: " line reports its whole-number
  // percentage when it changed.
  void Par2OutputLine(const QString &line);

  // The percentage of a "Repairing: 12.3%" line: the whole number before the
  // first "." after the label, 0 when that is no number; -1 for other lines.
  static int repairPercent(const QString &line);
  // N of "You need N more recovery blocks to be able to repair."; -1 when absent.
  static int neededBlocks(const QStringList &output);
  // The names of "Verifying repaired files:"' `Target: "name" - found.`
  // lines, which par2 prints after it wrote the repaired files.
  static QStringList verifiedFiles(const QStringList &output);

  // Deletes the repair's left-overs in `folder`: the backups par2 made of
  // this set's own files (name + ".1", or ".2" to ".9" after a repair done
  // again) and the set's recovery volumes (base + ".vol*.par2", base =
  // indexFileName less ".par2"). Files of other
  // sets in the same folder stay. Files that cannot be deleted are left.
  static void CleanupAfterRepair(const QString &folder, const QString &indexFileName,
                                 const QStringList &setFileNames);

private:
  PostProcessHooks &m_hooks;
  ConsoleApp m_runner;
  int m_lastPercent = -1;
  int m_threads = 0;
  int m_memoryMB = 0;
};

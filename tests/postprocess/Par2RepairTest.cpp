/*
 * Tests the repair runner in two ways: the fixture lets the real par2 work on a freshly made set,
 * and the plain tests put small shell scripts in its place to choose output and exit code.
 * RecordingHooks collects the log, errors, progress and the pause, restore and idle calls, which
 * are checked after the run. A progress entry is a pair of state and percent: 2 comes first, 3
 * while repairing, then 4 for success or 5 for failure. The last tests check how settings and
 * single output lines are read.
 */
#include "postprocess/Par2Repair.h"

#include "PostProcessTestSupport.h"
#include "foundation/Options.h"
#include "foundation/Par2Settings.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A linear congruential generator, so the same seed gives the same bytes on each run. The top byte
// is taken because the low bits of such a generator repeat after short periods; the unsigned
// overflow is well defined.
QByteArray pseudoRandom(int size, quint32 seed) {
  QByteArray out(size, '\0');
  for (int i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = char(seed >> 24);
  }
  return out;
}

// Three data files and a par2 set made by the real par2 program.
class Par2RepairFixture : public ::testing::Test {
protected:
  // A skip here also keeps the test body from running, so machines without par2 report these tests
  // as skipped, not failed.
  void SetUp() override {
    if (QStandardPaths::findExecutable("par2").isEmpty()) {
      GTEST_SKIP() << "par2 is not installed";
    }
    // The third name has a space and square brackets, which must survive the command line and are
    // wildcards in file patterns.
    m_names = {"a.bin", "b.bin", "c [1].bin"};
    for (int i = 0; i < m_names.size(); ++i) {
      // Sizes are 40000, 41000 and 42000 bytes. In blocks of 4000 that is 10 + 11 + 11 = 32 data
      // blocks, and 50 percent redundancy adds 16 recovery blocks; the damage in the tests is
      // measured against these 16.
      ASSERT_TRUE(writeFileBytes(path(m_names[i]), pseudoRandom(40000 + i * 1000, 17 + i)));
      m_md5 << fileMd5(path(m_names[i]));
    }
    QProcess par2;
    par2.setWorkingDirectory(m_dir.path());
    par2.start("par2", QStringList{"create", "-q", "-s4000", "-r50", "-n2", "set.par2"} + m_names);
    ASSERT_TRUE(par2.waitForFinished(testWaitMs(20000)));
    ASSERT_EQ(par2.exitCode(), 0) << par2.readAll().toStdString();
  }
  QString path(const QString &name) const { return m_dir.filePath(name); }
  // XOR with a non-zero value changes every byte it touches and leaves the size alone; a range
  // past the end is cut off. Damaging the same range twice would restore it.
  void damage(const QString &name, int at, int length) {
    QByteArray data = fileBytesOrMissing(path(name));
    for (int i = at; i < at + length && i < data.size(); ++i) {
      data[i] = char(data[i] ^ 0x5a);
    }
    ASSERT_TRUE(writeFileBytes(path(name), data));
  }

  QTemporaryDir m_dir;
  QStringList m_names;
  QList<QByteArray> m_md5;
  RecordingHooks m_hooks;
};

TEST_F(Par2RepairFixture, DamagedSetIsRepairedByPar2) {
  // This costs one block of a.bin, and the removed file costs 11 more: 12 lost blocks against 16
  // recovery blocks, so the repair can succeed.
  damage("a.bin", 100, 50);
  ASSERT_TRUE(QFile::remove(path("c [1].bin")));
  Par2Repair repair(m_hooks);
  // The program's defaults: par2's threads and memory from the machine.
  const TPar2Settings settings = ReadPar2Settings(TOptions());
  repair.setResources(settings.Par2Threads, settings.Par2MemoryMB);
  // The last argument asks for downloads to be paused during the repair: one pause and one restore
  // are expected below, against no pause in the test that passes false.
  const Par2Repair::Outcome out = repair.RepairSet("par2", path("set.par2"), true);
  ASSERT_TRUE(out.success) << out.output.join('\n').toStdString();
  for (int i = 0; i < m_names.size(); ++i) {
    EXPECT_EQ(fileMd5(path(m_names[i])), m_md5[i]) << m_names[i].toStdString();
  }
  EXPECT_TRUE(m_hooks.logged('"' + path("set.par2") + "\" Par2 repair started"));
  EXPECT_TRUE(m_hooks.logged('"' + path("set.par2") + "\" Par2 repair successful"));
  EXPECT_TRUE(out.output.contains("Repair complete."));
  // par2's own check of the files it wrote names the repaired ones only.
  QStringList verified = out.verifiedFiles;
  // Sorted because the order in which par2 reports the files is not what is tested.
  verified.sort();
  EXPECT_EQ(verified, QStringList({"a.bin", "c [1].bin"}));
  ASSERT_FALSE(m_hooks.progress.isEmpty());
  EXPECT_EQ(m_hooks.progress.first(), qMakePair(2, 0));
  EXPECT_EQ(m_hooks.progress.last(), qMakePair(4, 100));
  bool repairing = false;
  // State 3 must turn up somewhere in between; how many steps par2 prints is left open.
  for (const auto &p : m_hooks.progress) {
    repairing = repairing || p.first == 3;
  }
  EXPECT_TRUE(repairing);
  EXPECT_EQ(m_hooks.pauses, 1);
  EXPECT_EQ(m_hooks.restores, 1);
  EXPECT_EQ(m_hooks.idle, 1);

  // The clean-up takes par2's backups of this set (the second one of a
  // repair done again too) and the set's volumes only.
  ASSERT_TRUE(QFile::exists(path("a.bin.1")));
  ASSERT_TRUE(writeFileBytes(path("b.bin.2"), "x"));
  ASSERT_TRUE(writeFileBytes(path("c [1].bin.002"), "x"));
  ASSERT_TRUE(writeFileBytes(path("other.mkv.1"), "x"));
  ASSERT_TRUE(writeFileBytes(path("a.bin.10"), "x"));
  ASSERT_TRUE(writeFileBytes(path("other.vol0+1.par2"), "x"));
  // Of the names above, a.bin.1 and b.bin.2 go, together with the volumes of "set". The suffixes
  // ".10" and ".002" are not taken for backups, files of other names stay, and so does the index
  // set.par2.
  Par2Repair::CleanupAfterRepair(m_dir.path(), "set.par2", m_names);
  QStringList left = QDir(m_dir.path()).entryList(QDir::Files);
  left.sort();
  EXPECT_EQ(left, QStringList({"a.bin", "a.bin.10", "b.bin", "c [1].bin", "c [1].bin.002",
                               "other.mkv.1", "other.vol0+1.par2", "set.par2"}));
}

TEST_F(Par2RepairFixture, UnrepairableSetFailsWithTheBlocksItNeeds) {
  // The first 30000 bytes touch 8 blocks in each file. That makes 24 lost blocks against 16
  // recovery blocks, so par2 must ask for more.
  for (const QString &name : m_names) {
    damage(name, 0, 30000);
  }
  Par2Repair repair(m_hooks);
  const Par2Repair::Outcome out = repair.RepairSet("par2", path("set.par2"), false);
  EXPECT_FALSE(out.success);
  // started and notPossible together tell a set with too few blocks from a program that could not
  // be run.
  EXPECT_TRUE(out.started);
  EXPECT_TRUE(out.notPossible);
  EXPECT_GT(out.neededBlocks, 0);
  EXPECT_TRUE(m_hooks.errors.contains('"' + path("set.par2") + "\" Par2 repair failed"));
  EXPECT_TRUE(m_hooks.errors.contains("Repair is not possible."));
  EXPECT_EQ(m_hooks.progress.last().first, 5);
  EXPECT_EQ(m_hooks.pauses, 0);
  // The idle call comes after a failure too, and without any pause before it.
  EXPECT_EQ(m_hooks.idle, 1);
}

TEST_F(Par2RepairFixture, CompleteSetCountsAsRepaired) {
  Par2Repair repair(m_hooks);
  const Par2Repair::Outcome out = repair.RepairSet("par2", path("set.par2"), false);
  // With nothing to repair, par2 reports that all files are correct, which counts as success just
  // like a finished repair.
  EXPECT_TRUE(out.success);
  EXPECT_TRUE(out.verifiedFiles.isEmpty()); // nothing repaired, nothing verified after
}

TEST(Par2Repair, MissingOrFailingProgramNeverLeavesDownloadsPaused) {
  QTemporaryDir dir;
  const QString crashing = dir.filePath("par2-crash");
  // The shell kills itself after printing the success line, so the process ends by a signal; the
  // printed text must not outweigh that.
  ASSERT_TRUE(writeScript(crashing, "echo 'Repair complete.'\nkill -9 $$\n"));
  const QString lying = dir.filePath("par2-exit1");
  ASSERT_TRUE(writeScript(lying, "echo 'Repair complete'\nexit 1\n"));
  // Three ways to fail: the program does not exist, it crashes, or it exits with 1. Each pause
  // must be matched by one restore, or the downloads would stand still for good.
  for (const QString &program : {dir.filePath("missing-par2"), crashing, lying}) {
    RecordingHooks hooks;
    Par2Repair repair(hooks);
    const Par2Repair::Outcome out = repair.RepairSet(program, dir.filePath("x.par2"), true);
    EXPECT_FALSE(out.success) << program.toStdString();
    EXPECT_EQ(hooks.pauses, 1);
    EXPECT_EQ(hooks.restores, 1);
    EXPECT_EQ(hooks.idle, 1);
    EXPECT_EQ(hooks.progress.last().first, 5);
  }
  RecordingHooks hooks;
  Par2Repair repair(hooks);
  repair.RepairSet(dir.filePath("missing-par2"), dir.filePath("x.par2"), false);
  EXPECT_TRUE(hooks.errors.contains("Could not find file " + dir.filePath("missing-par2")));
}

// A repair counts as done only when par2 says the set is whole and ends
// with 0: an exit code of 0 alone is no repair.
TEST(Par2Repair, SuccessOnlyWhenPar2SaysTheSetIsWhole) {
  struct Case {
    const char *output;
    int exitCode;
    bool success;
  };
  // The full line "Repair complete." is needed: without its full stop it does not count, while a
  // carriage return after it does no harm. "Repair is not possible." overrules it, and so does an
  // exit code of 2.
  const Case cases[] = {
      {"Repairing: 50.0%\nRepair complete.\n", 0, true},
      {"All files are correct, repair is not required.\n", 0, true},
      {"Repair complete.\r\n", 0, true},
      {"Repair is required.\n", 0, false},
      {"", 0, false},
      {"Verifying: 100.0%\nRepair complete\n", 0, false},
      {"Repair complete.\nRepair is not possible.\n", 0, false},
      {"Repair complete.\n", 2, false},
  };
  QTemporaryDir dir;
  int n = 0;
  for (const Case &c : cases) {
    const QString program = dir.filePath(QStringLiteral("par2-%1").arg(n++));
    // The text is an argument of printf, not its format, so the "%" in "50.0%" is printed as it
    // is. It stands in single quotes and therefore must not contain one.
    ASSERT_TRUE(writeScript(program, QByteArray("printf '%b' '") + c.output + "'\nexit " +
                                         QByteArray::number(c.exitCode) + "\n"));
    RecordingHooks hooks;
    Par2Repair repair(hooks);
    const Par2Repair::Outcome out = repair.RepairSet(program, dir.filePath("x.par2"), false);
    EXPECT_EQ(out.success, c.success) << c.output << " exit " << c.exitCode;
    EXPECT_EQ(hooks.progress.last().first, c.success ? 4 : 5) << c.output;
  }
}

// par2 gets its thread and memory options before the set's files, and only
// when they are set; the set and the extra files stay where par2 reads them.
TEST(Par2Repair, TheCommandLineCarriesThreadsAndMemoryWhenSet) {
  struct Case {
    int threads;
    int memoryMB;
    QStringList options;
  };
  // A value of 0 means not set and adds no option; when both are set, threads come before memory.
  const Case cases[] = {
      {0, 0, {}}, {6, 0, {"-T6"}}, {0, 512, {"-m512"}}, {16, 2048, {"-T16", "-m2048"}}};
  QTemporaryDir dir;
  const QString program = dir.filePath("par2-args");
  const QString seen = dir.filePath("args");
  // Writes each argument on a line of its own. The file is emptied on each run, so a case sees
  // only its own arguments, and the echoed line makes the run count as a success.
  ASSERT_TRUE(writeScript(program, "printf '%s\\n' \"$@\" > '" + seen.toUtf8() +
                                       "'\necho 'Repair complete.'\n"));
  const QString extra = dir.filePath("extra.bin");
  ASSERT_TRUE(writeFileBytes(extra, "x"));
  for (const Case &c : cases) {
    RecordingHooks hooks;
    Par2Repair repair(hooks);
    repair.setResources(c.threads, c.memoryMB);
    const Par2Repair::Outcome out =
        repair.RepairSet(program, dir.filePath("x.par2"), false, {extra});
    EXPECT_TRUE(out.success) << c.threads << " " << c.memoryMB;
    // "--" ends the options, so a file name that begins with a dash is still read as a file.
    const QStringList expected =
        QStringList{"r"} + c.options + QStringList{"--", dir.filePath("x.par2"), extra};
    EXPECT_EQ(QString::fromUtf8(fileBytesOrMissing(seen)).split('\n', Qt::SkipEmptyParts), expected)
        << c.threads << " " << c.memoryMB;
  }
}

// Left to the machine, par2 hashes one file per core and works in a quarter
// of the memory; a setting of its own wins.
TEST(Par2Repair, ResourcesComeFromTheMachineUnlessSet) {
  // Fresh options leave both values unset, so the machine's own figures are expected first.
  TOptions options;
  TPar2Settings settings = ReadPar2Settings(options);
  EXPECT_EQ(settings.Par2Threads, MachinePar2Threads());
  EXPECT_EQ(settings.Par2MemoryMB, MachinePar2MemoryMB());
  EXPECT_GE(settings.Par2Threads, 1);
  EXPECT_GE(settings.Par2MemoryMB, 64);
  options.PAR2Threads = 3;
  options.PAR2MemoryMB = 300;
  settings = ReadPar2Settings(options);
  EXPECT_EQ(settings.Par2Threads, 3);
  EXPECT_EQ(settings.Par2MemoryMB, 300);
}

TEST(Par2Repair, ProgressLinesAndNeededBlocks) {
  struct Case {
    const char *line;
    int percent;
  };
  // The percent is the whole number before the dot: "7.5" gives 7. A repair line without a dot or
  // without a number gives 0, and any other line gives -1, which means no progress.
  const Case cases[] = {{"Repairing: 7.5%", 7}, {"Repairing: 100.0%", 100}, {"Repairing: 12", 0},
                        {"Repairing: x.5%", 0}, {"Verifying: 10.0%", -1},   {"", -1}};
  for (const Case &c : cases) {
    EXPECT_EQ(Par2Repair::repairPercent(c.line), c.percent) << c.line;
  }
  RecordingHooks hooks;
  Par2Repair repair(hooks);
  // Traced: 0.5 reports 0, 7.5 reports 7, 7.9 is still 7 and stays silent, the first "12" falls
  // back to 0 and is reported, the second changes nothing.
  for (const char *line : {"Repairing: 0.5%", "Repairing: 7.5%", "Repairing: 7.9%", "Repairing: 12",
                           "Repairing: 12"}) {
    repair.Par2OutputLine(line);
  }
  // Only changes are reported; a line without "." counts as 0.
  EXPECT_EQ(hooks.progress, (QList<QPair<int, int>>{{3, 0}, {3, 7}, {3, 0}}));
  EXPECT_EQ(
      Par2Repair::neededBlocks({"x", "You need 12 more recovery blocks to be able to repair."}),
      12);
  // par2 writes "block" in the singular for 1, so both forms must be understood; -1 means that no
  // line asked for blocks.
  EXPECT_EQ(Par2Repair::neededBlocks({"You need 1 more recovery block to be able to repair."}), 1);
  EXPECT_EQ(Par2Repair::neededBlocks({"Repair complete."}), -1);
  // Only the targets found in the check after the repair count.
  EXPECT_EQ(Par2Repair::verifiedFiles(
                {"Target: \"a\" - found.", "Verifying repaired files:", "Opening: \"b\"",
                 "Target: \"b\" - found.", "Target: \"c\" - damaged. Found 3 of 4 data blocks."}),
            QStringList({"b"}));
}

} // namespace

// The real program (zendrik /connect NZB /quitwhendone) repairs a damaged
// posting with the real par2, started through a wrapper that notes its
// arguments: par2 gets "-T<threads> -m<MiB>" before the set's file, from the
// machine's cores and memory unless the settings give them, and the repair
// still goes through (par2's lines read the same with the options).
#include "ProgramFiles.h"
#include "ProgramRuns.h"
#include "foundation/Par2Settings.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using testsupport::Par2Damage;

class Par2ResourcesProgram : public ProgramRuns {
protected:
  Par2ResourcesProgram() : ProgramRuns(100, 7) {}
};

TEST_F(Par2ResourcesProgram, Par2GetsItsThreadsAndMemoryFromTheSettingsOrTheMachine) {
  const QString par2 = QStandardPaths::findExecutable(QStringLiteral("par2"));
  ASSERT_FALSE(par2.isEmpty());
  const QString nzb = writePosting("damaged", Par2Damage::FirstByteRemoved);
  ASSERT_FALSE(nzb.isEmpty());

  struct Case {
    QByteArray settings;
    QString options;
  };
  const Case cases[] = {
      {"", QStringLiteral("-T%1 -m%2").arg(MachinePar2Threads()).arg(MachinePar2MemoryMB())},
      {"PAR2Threads=3\r\nPAR2MemoryMB=77\r\n", QStringLiteral("-T3 -m77")},
  };
  std::vector<QString> noted;
  for (const Case &c : cases) {
    const Run run = addRun(folder.filePath("damaged-spool"));
    const QString wrapper = run.home.filePath("par2-noting");
    noted.push_back(run.home.filePath("par2-arguments"));
    QFile script(wrapper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$*\" >> '" + noted.back().toUtf8() + "'\nexec '" +
                 par2.toUtf8() + "' \"$@\"\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner));
    QString error = run.home.writeServers(run.port, {2});
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    error =
        run.home.writeSettings("[PAR2]\r\nPAR2cmdpath=" + wrapper.toUtf8() + "\r\n" + c.settings);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    ASSERT_TRUE(run.home.start({"/connect", nzb, "/quitwhendone"}));
  }
  ASSERT_TRUE(WaitForPrograms(runs, 120000)) << "a run did not end";

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].options.toStdString());
    ProgramHome &run = *runs[i];
    const QString log = run.log();
    EXPECT_EQ(run.process().exitCode(), 0) << qPrintable(run.process().output()) << qPrintable(log);
    EXPECT_TRUE(log.contains("Par2 repair successful")) << qPrintable(log);
    const QString arguments = QString::fromUtf8(fileBytesOrMissing(noted[i])).trimmed();
    EXPECT_TRUE(arguments.startsWith("r " + cases[i].options + " -- ")) << qPrintable(arguments);
    for (const QString &name : corpus.dataNames()) {
      QFile file(findFile(run.downloads(), name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name) << qPrintable(log);
      EXPECT_TRUE(file.readAll() == corpus.original(name)) << qPrintable(name);
    }
  }
}

} // namespace

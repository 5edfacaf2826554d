// Undocked tabs across restarts: every undocked tab keeps its own place and
// size in misc/undocked.zdk and comes back there at the next start; a tab
// the user docks again starts docked; the real program ended by a
// termination signal keeps both the flags and the places.
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "foundation/IniFile.h"
#include "support/TestWaits.h"

#include <QFile>
#include <QTabWidget>

#include <csignal>

namespace {

struct Placement {
  const char *sheet;
  const char *section;
  QRect rect;
};

class UndockedTabsProgram : public ProgramFixture {
protected:
  QString undockedFile() const { return misc() + QStringLiteral("/undocked.zdk"); }

  // The close road of the running program, then the window and runtime
  // gone, as at the end of main().
  void stop() {
    runtime->terminate();
    wiring.reset();
    delete window;
    window = nullptr;
    runtime.reset();
  }

  bool tabDocked(const char *sheet) const {
    QTabWidget *pages = window->mainpagecontrol();
    return window->undockedWindow(QString::fromLatin1(sheet)) == nullptr &&
           pages->isTabVisible(pages->indexOf(window->tabSheet(QString::fromLatin1(sheet))));
  }
};

TEST_F(UndockedTabsProgram, EachTabComesBackAtItsOwnPlaceAndADockedOneStaysDocked) {
  writeServers(1, {1});
  writeSettings();
  const Placement placements[] = {{"log_tabsheet", "log", QRect(40, 50, 500, 380)},
                                  {"par2_tabsheet", "par2", QRect(220, 90, 430, 310)}};
  start();
  for (const Placement &p : placements) {
    QWidget *undocked = window->UndockTab(QString::fromLatin1(p.sheet));
    ASSERT_NE(undocked, nullptr) << p.sheet;
    undocked->setGeometry(p.rect);
  }
  stop();

  // One section per tab, each with its own window's place and size.
  IniFile ini;
  ASSERT_TRUE(ini.load(undockedFile()));
  for (const Placement &p : placements) {
    const QString section = QString::fromLatin1(p.section);
    EXPECT_EQ(QRect(ini.readInteger(section, "Left", -1), ini.readInteger(section, "Top", -1),
                    ini.readInteger(section, "Width", -1), ini.readInteger(section, "Height", -1)),
              p.rect)
        << p.section;
    EXPECT_EQ(ini.readInteger(section, "State", -1), 0) << p.section;
  }

  start();
  for (const Placement &p : placements) {
    QWidget *undocked = window->undockedWindow(QString::fromLatin1(p.sheet));
    ASSERT_NE(undocked, nullptr) << p.sheet;
    EXPECT_TRUE(undocked->isVisible()) << p.sheet;
    EXPECT_EQ(undocked->geometry(), p.rect) << p.sheet;
  }
  // The user puts the PAR2 tab back: it starts docked next time, the log
  // window where it was.
  window->undockedWindow(QStringLiteral("par2_tabsheet"))->close();
  ASSERT_TRUE(spinUntil([this] { return tabDocked("par2_tabsheet"); }, 5000));
  stop();

  start();
  EXPECT_TRUE(tabDocked("par2_tabsheet"));
  QWidget *log = window->undockedWindow(QStringLiteral("log_tabsheet"));
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->geometry(), placements[0].rect);
  stop();
}

TEST_F(UndockedTabsProgram, TheRealProgramKeepsFlagsAndPlacesThroughATerminationSignal) {
  writeServers(1, {1});
  writeSettings("[Undocked tabs]\r\nlog=1\r\nxpat=1\r\n");
  {
    QFile file(undockedFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[log]\r\nLeft=40\r\nTop=50\r\nHeight=380\r\nWidth=500\r\nState=0\r\n"
               "[xpat]\r\nLeft=300\r\nTop=120\r\nHeight=300\r\nWidth=420\r\nState=0\r\n");
  }
  ProgramProcess program;
  ASSERT_TRUE(program.start({}));
  spinFor(testWaitMs(3000)); // started and shown
  ASSERT_TRUE(program.running()) << qPrintable(program.output());
  ASSERT_TRUE(program.terminate(30000)) << qPrintable(program.output());

  IniFile config;
  ASSERT_TRUE(config.load(misc() + QStringLiteral("/config.zdk")));
  EXPECT_TRUE(config.readBool("Undocked tabs", "log", false));
  EXPECT_TRUE(config.readBool("Undocked tabs", "xpat", false));
  EXPECT_FALSE(config.readBool("Undocked tabs", "par2", true));
  IniFile ini;
  ASSERT_TRUE(ini.load(undockedFile()));
  EXPECT_EQ(QRect(ini.readInteger("log", "Left", -1), ini.readInteger("log", "Top", -1),
                  ini.readInteger("log", "Width", -1), ini.readInteger("log", "Height", -1)),
            QRect(40, 50, 500, 380));
  EXPECT_EQ(QRect(ini.readInteger("xpat", "Left", -1), ini.readInteger("xpat", "Top", -1),
                  ini.readInteger("xpat", "Width", -1), ini.readInteger("xpat", "Height", -1)),
            QRect(300, 120, 420, 300));
}

// The process has a handler for SIGTERM (its caught-signals mask in /proc).
bool catchesTermination(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) {
    return false;
  }
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) {
      bool ok = false;
      const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
      return ok && (mask & (quint64(1) << (SIGTERM - 1))) != 0;
    }
  }
  return false;
}

// A signal that comes while the program is still starting up (before its
// window is up) must not end it in the middle: the close road runs once the
// window is up and saves the settings.
TEST_F(UndockedTabsProgram, ATerminationSignalDuringStartUpStillTakesTheCloseRoad) {
  writeServers(1, {1});
  writeSettings("[Undocked tabs]\r\nlog=1\r\n");
  ProgramProcess program;
  ASSERT_TRUE(program.start({}));
  // The signal goes as soon as the program catches it, long before its
  // window is up.
  ASSERT_TRUE(spinUntil([&program] { return catchesTermination(program.pid()); }, 10000));
  ASSERT_TRUE(program.terminate(30000)) << qPrintable(program.output());
  EXPECT_FALSE(program.crashed()) << qPrintable(program.output());
  EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output());
  IniFile config;
  ASSERT_TRUE(config.load(misc() + QStringLiteral("/config.zdk")));
  EXPECT_TRUE(config.readBool("Undocked tabs", "log", false));
  EXPECT_FALSE(config.readBool("Undocked tabs", "par2", true)); // written by the close road
}

} // namespace

// The real program's start: the portal browser's libraries (Qt WebEngine)
// are not loaded until a portal pane opens a page.
#include "ProgramFixture.h"
#include "ProgramProcess.h"

namespace {

QByteArray mappedFiles(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

class StartupProgram : public ProgramFixture {};

TEST_F(StartupProgram, StartsWithoutLoadingTheWebBrowser) {
  writeServers(1, {1});
  writeSettings();
  ProgramProcess program;
  ASSERT_TRUE(program.start({}));
  // Up once the window's start-up has logged its first lines.
  ASSERT_TRUE(spinUntil([&] { return !todaysLog(home.dataFolder()).isEmpty(); }, 30000))
      << qPrintable(program.output());
  const QByteArray maps = mappedFiles(program.pid());
  ASSERT_TRUE(maps.contains("libQt6Widgets")) << "the program's own libraries are mapped";
  EXPECT_FALSE(maps.contains("libQt6WebEngine"));
  EXPECT_TRUE(program.terminate(30000));
}

} // namespace

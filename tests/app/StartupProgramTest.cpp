// The real program's start: the portal browser's libraries (Qt WebEngine)
// are not loaded until a portal pane opens a page, nor the statistics
// window's (Qt Charts, and with it Qt OpenGL) until that window opens.
#include "ProgramFixture.h"
#include "ProgramProcess.h"

namespace {

QByteArray mappedFiles(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

class StartupProgram : public ProgramFixture {};

// The libraries of the windows no start shows.
const char *const LoadedOnlyWhenOpened[] = {"libQt6WebEngine", "libQt6Charts",
                                            "zendrik_stats_window.so", "zendrik_portal_browser.so"};

TEST_F(StartupProgram, StartsWithoutLoadingTheWebBrowserOrTheCharts) {
  writeServers(1, {1});
  writeSettings();
  ProgramProcess program;
  ASSERT_TRUE(program.start({}));
  // Up once the window's start-up has logged its first lines.
  ASSERT_TRUE(spinUntil([&] { return !todaysLog(home.dataFolder()).isEmpty(); }, 30000))
      << qPrintable(program.output());
  const QByteArray maps = mappedFiles(program.pid());
  ASSERT_TRUE(maps.contains("libQt6Widgets")) << "the program's own libraries are mapped";
  for (const char *library : LoadedOnlyWhenOpened) {
    EXPECT_FALSE(maps.contains(library)) << library;
  }
  EXPECT_TRUE(program.terminate(30000));
}

} // namespace

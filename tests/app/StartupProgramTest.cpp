// The real program's start: the portal browser's libraries (Qt WebEngine)
// are not loaded until a portal pane opens a page, nor the statistics
// window's (Qt Charts, and with it Qt OpenGL) until that window opens; the
// NZB association is written after the window has come up.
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

TEST_F(StartupProgram, WritesTheNzbAssociationOnceTheWindowIsUp) {
  writeServers(1, {1});
  writeSettings();
  // A stand-in for the MIME database's update, which the association starts
  // once its files are written: it notes in the program's phase log whether
  // the window had been shown by then.
  const QString bin = home.filePath(QStringLiteral("bin"));
  const QString phases = home.filePath(QStringLiteral("phases.log"));
  ASSERT_TRUE(QDir().mkpath(bin));
  {
    QFile update(bin + QStringLiteral("/update-mime-database"));
    ASSERT_TRUE(update.open(QIODevice::WriteOnly));
    update.write(
        "#!/bin/sh\n"
        "if grep -q window-shown \"$ZENDRIK_PHASE_LOG\"; then state=after; else state=before; fi\n"
        "echo \"0 mime-update-$state\" >>\"$ZENDRIK_PHASE_LOG\"\n");
    update.close();
    ASSERT_TRUE(update.setPermissions(update.permissions() | QFile::ExeOwner));
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", bin + QLatin1Char(':') + environment.value("PATH"));
  environment.insert("ZENDRIK_PHASE_LOG", phases);
  ProgramProcess program;
  program.setEnvironment(environment);
  ASSERT_TRUE(program.start({}));
  const auto log = [&] {
    QFile file(phases);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  ASSERT_TRUE(spinUntil([&] { return log().contains("mime-update"); }, 30000))
      << qPrintable(program.output()) << log().constData();
  EXPECT_TRUE(log().contains("mime-update-after")) << log().constData();
  EXPECT_TRUE(
      QFileInfo::exists(home.filePath(QStringLiteral("xdg/applications/zendrik-nzb.desktop"))));
  EXPECT_TRUE(program.terminate(30000));
}

} // namespace

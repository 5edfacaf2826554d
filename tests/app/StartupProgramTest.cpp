// The real program's start: the portal browser's libraries (Qt WebEngine)
// are not loaded until a portal pane opens a page, nor the statistics
// window's (Qt Charts, and with it Qt OpenGL) until that window opens; the
// NZB association is written after the window has come up.
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "engine/queue/QueueModel.h"
#include "foundation/Categories.h"
#include "foundation/FileNames.h"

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

// A command line that waited for the first show (a second start handed it
// over before) names its NZB by the categories: the import takes a
// collection's folders from them when it queues the NZB, so they are loaded
// before the waiting command lines run.
TEST_F(StartupProgram, AWaitingCommandLinesNzbTakesItsCategorysFolder) {
  writeServers(1, {1});
  writeSettings();
  const QString folder = NormalizePath(home.filePath("holidays"));
  TCategory holidays;
  holidays.Name = QStringLiteral("Holidays");
  holidays.DownloadDir = folder;
  holidays.UnrarDir = folder;
  holidays.Keywords = QStringLiteral("holiday");
  QString error;
  ASSERT_TRUE(saveCategoriesTo({holidays}, misc() + "/categories.zdk", &error))
      << qPrintable(error);
  const QString nzb = home.filePath("holiday.nzb");
  {
    QFile file(nzb);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<nzb><file poster=\"p\" date=\"1700000000\" subject=\"holiday.rar (1/1)\">"
               "<groups><group>a.b</group></groups><segments><segment bytes=\"1000\" "
               "number=\"1\">holiday@h</segment></segments></file></nzb>");
  }
  beforeShow = [&] { runtime->queueCommandLine({"other-instance", nzb}); };
  start();
  QueueModel &queue = runtime->engine().queue();
  ASSERT_TRUE(spinUntil([&] { return queue.collectionCount() == 1; }, 10000));
  EXPECT_TRUE(NormalizePath(queue.collection(0)->DownloadDir).startsWith(folder))
      << qPrintable(queue.collection(0)->DownloadDir);
}

// zendrik_demo: downloads a sample posting with the real program. It starts
// the loopback news server with a generated posting (several files and their
// PAR2 set), writes a server list and settings for it into a data folder of
// its own, runs zendrik with the NZB and "/connect", waits for it to close on
// its own and checks every downloaded file's CRC-32.
#include "BuildPaths.h"
#include "foundation/Crc32.h"
#include "foundation/ServersFile.h"
#include "support/NewsServerProcess.h"
#include "support/PassiveOpenMp.h"
#include "support/SamplePosting.h"
#include "support/Screenshots.h"
#include "support/TestWaits.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void say(const QString &text) {
  std::printf("%s\n", qPrintable(text));
  // zendrik writes to the same output, so each line is flushed at once to keep the two in order
  // even when the output is a pipe.
  std::fflush(stdout);
}

// Returns the exit code 1, so main can report and leave in one statement.
int fail(const QString &text) {
  std::fprintf(stderr, "zendrik_demo: %s\n", qPrintable(text));
  return 1;
}

// Carries the checksum from block to block of at most 1 MiB, so a large file is never held in
// memory whole. An unreadable file gives 0, which is why the caller also compares the size.
quint32 fileCrc(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return 0;
  }
  quint32 crc = 0;
  while (!file.atEnd()) {
    const QByteArray block = file.read(1 << 20);
    crc = UpdateCRC32(crc, block.constData(), block.size());
  }
  return crc;
}

// The first file of that name under the folder.
QString findFile(const QString &folder, const QString &name) {
  // Searches subfolders too, so the caller needn't know which folder zendrik made for the
  // download. Should the name occur twice, the directory order decides.
  QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
  return it.hasNext() ? it.next() : QString();
}

// A picture of a window, not an empty or single-coloured area: a fair size
// and many colours (text, icons, frames).
QString screenshotProblem(const QString &path) {
  const QImage image(path);
  // A null image covers both a missing file and one that cannot be decoded.
  if (image.isNull()) {
    return QStringLiteral("no screenshot at ") + path;
  }
  if (image.width() < 400 || image.height() < 300) {
    return QStringLiteral("screenshot only %1x%2").arg(image.width()).arg(image.height());
  }
  const int colours = screenshots::colourCount(image);
  if (colours < 16) {
    return QStringLiteral("screenshot is blank (%1 colours)").arg(colours);
  }
  return {};
}

bool writeText(const QString &path, const QByteArray &text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// Ends with 0 only when zendrik closed normally, no file is wrong, none but recovery volumes is
// missing, and a requested screenshot passes its check. The first stage that fails ends the run
// with 1.
int main(int argc, char **argv) {
  // Inherited by the posting's par2 create and by zendrik's par2 runs.
  letOpenMpThreadsSleepWhileTheyWait();
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Downloads a sample posting from the loopback news server.");
  parser.addHelpOption();
  const QCommandLineOption zendrikOption("zendrik", "The zendrik program.", "path",
                                         QStringLiteral(ZENDRIK_BINARY_DIR "/src/app/zendrik"));
  const QCommandLineOption workOption("work",
                                      "Folder for the posting, data and downloads "
                                      "(default: a temporary folder, kept).",
                                      "folder");
  const QCommandLineOption screenshotOption(
      "screenshot", "Save a PNG of the main window during the download.", "file");
  const QCommandLineOption timeoutOption("timeout", "Seconds to wait for zendrik.", "s", "120");
  const QCommandLineOption freshOption("fresh",
                                       "Empty the work folder first (the data folder of an "
                                       "earlier run would remember its downloads).");
  const QCommandLineOption damageOption(
      "damage", "The news server lacks one article, so zendrik must repair the file with "
                "the PAR2 set (it fetches a recovery volume for it).");
  parser.addOptions(
      {zendrikOption, workOption, screenshotOption, timeoutOption, freshOption, damageOption});
  // Ends the program itself for --help or an unknown option, before any folder is touched.
  parser.process(app);

  QString work;
  if (parser.isSet(workOption)) {
    // Made absolute because the paths derived from it go into zendrik's environment and settings,
    // where they must not depend on a current folder.
    work = QDir(parser.value(workOption)).absolutePath();
    // Looked at only together with --work, as a temporary folder is new in each run.
    if (parser.isSet(freshOption)) {
      QDir(work).removeRecursively();
    }
  } else {
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/zendrik-demo-XXXXXX"));
    temp.setAutoRemove(false); // the downloads stay for the user to look at
    work = temp.path();
  }
  QDir().mkpath(work);

  SamplePosting posting(work);
  QString error;
  // Everything below, from the file list to the NZB path, is read from the posting after this
  // succeeds.
  if (!posting.build(&error)) {
    return fail(error);
  }
  say(QStringLiteral("Sample posting: %1 files%2, NZB %3")
          .arg(posting.files().size())
          .arg(posting.hasPar2() ? QStringLiteral(" with a PAR2 set") : QString())
          .arg(posting.nzbPath()));

  NewsServerProcess server;
  server.addSpool(posting.spoolFolder());
  for (const auto &p : posting.postings()) {
    server.addPosting(p, SamplePosting::Group);
  }
  // Without a PAR2 set nothing could repair the file, so the option then has no effect and the
  // posting is served whole.
  if (parser.isSet(damageOption) && posting.hasPar2()) {
    const auto &damaged = posting.postings()[2];
    // The fault names one article by its message id, so the other articles of that file can still
    // be fetched.
    server.addFault(QStringLiteral("missing id=") + QString::fromStdString(damaged.messageId(3)));
    say(QStringLiteral("The news server lacks article 3 of ") +
        QString::fromStdString(damaged.fileName()));
  }
  if (!server.start()) {
    return fail(QStringLiteral("news server: ") + server.errorString());
  }
  say(QStringLiteral("Loopback news server on 127.0.0.1:%1").arg(server.port()));

  // A data folder of the demo's own: the server list and the download folder.
  const QString xdg = work + QStringLiteral("/xdg");
  const QString misc = xdg + QStringLiteral("/Zendrik.HOV/misc");
  const QString downloads = work + QStringLiteral("/downloads");
  QDir().mkpath(misc);
  QDir().mkpath(downloads);
  Tserver s;
  s.Enabled = true;
  s.Name = QStringLiteral("Loopback demo server");
  s.Host = QStringLiteral("127.0.0.1");
  // The port is read from the running server, so the server list can be written only after the
  // start above.
  s.Port = QString::number(server.port());
  s.Connections = QStringLiteral("4");
  TMultiservers servers{Tserversarray{s}};
  if (!saveServersTo(servers, misc, QStringLiteral("servers.zdk"), &error)) {
    return fail(error);
  }
  // The download folder lies inside the work folder, where the check at the end searches for the
  // files.
  if (!writeText(misc + QStringLiteral("/config.zdk"),
                 "[Basic]\r\nDownloadDir=" + downloads.toUtf8() +
                     "/\r\n[Dialogs]\r\nClose=0\r\n[Startup]\r\nVersion=0\r\n"
                     "[Log]\r\nDetailedLog=1\r\n")) {
    return fail(QStringLiteral("cannot write the settings"));
  }

  // A copy of this process's environment: the changes below reach zendrik alone, while the demo
  // and the news server keep theirs.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
  env.insert(QStringLiteral("HOME"), work + QStringLiteral("/home"));
  // A runtime folder of its own: a Zendrik the user already runs, or another
  // demo at the same time, is not the one this NZB is handed to.
  const QString runtimeDir = work + QStringLiteral("/runtime");
  QDir().mkpath(runtimeDir);
  // The XDG rules want a runtime folder that only its owner can enter, read or write, which is
  // mode 0700.
  QFile::setPermissions(runtimeDir,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
  // Without a display, as on a build machine, Qt could open no window, so the offscreen platform
  // stands in. A platform the user has set is kept, and so is a session with either kind of
  // display.
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
      !env.contains(QStringLiteral("DISPLAY")) &&
      !env.contains(QStringLiteral("WAYLAND_DISPLAY"))) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
  if (parser.isSet(screenshotOption)) {
    // The absolute form is used here and in the check after the run, so both mean the same file.
    env.insert(QStringLiteral("ZENDRIK_SCREENSHOT"),
               QFileInfo(parser.value(screenshotOption)).absoluteFilePath());
  }
  QProcess zendrik;
  zendrik.setProcessEnvironment(env);
  // zendrik's output and errors appear directly in the demo's own, so nothing has to be read from
  // the process while it runs.
  zendrik.setProcessChannelMode(QProcess::ForwardedChannels);
  zendrik.start(parser.value(zendrikOption),
                {posting.nzbPath(), QStringLiteral("/connect"), QStringLiteral("/quitwhendone")});
  if (!zendrik.waitForStarted(testWaitMs(10000))) {
    return fail(QStringLiteral("cannot start ") + parser.value(zendrikOption));
  }
  // The user's limit is taken as given, without the test scale: "120" becomes 120000 ms.
  const int timeoutMs = parser.value(timeoutOption).toInt() * 1000;
  if (!zendrik.waitForFinished(timeoutMs)) {
    // Asks zendrik to close and gives it time to do so; the demo fails in either case, since the
    // download did not end within the limit.
    zendrik.terminate();
    zendrik.waitForFinished(testWaitMs(15000));
    return fail(QStringLiteral("zendrik did not finish within %1 s").arg(timeoutMs / 1000));
  }
  // Both are tested because the exit code means something only after a normal exit, not after a
  // crash.
  if (zendrik.exitStatus() != QProcess::NormalExit || zendrik.exitCode() != 0) {
    return fail(QStringLiteral("zendrik ended with code %1").arg(zendrik.exitCode()));
  }

  int bad = 0;
  int downloaded = 0;
  QString folder;
  for (const TSampleFile &f : posting.files()) {
    const QString path = findFile(downloads, f.name);
    const quint32 crc = path.isEmpty() ? 0 : fileCrc(path);
    // An absent file has 0 as its checksum here, so the path is tested first. Checksum and size
    // must then both match the values recorded when the posting was built.
    const bool ok = !path.isEmpty() && crc == f.crc32 && QFileInfo(path).size() == f.size;
    // An absent recovery volume counts neither as bad nor as downloaded. One that is present is
    // checked like any other file, so a wrong one still fails the run.
    if (path.isEmpty() && f.recoveryVolume) {
      say(QStringLiteral("-       %1 %2 (recovery volume: left paused, or used for the repair "
                         "and deleted)")
              .arg(QString::number(f.crc32, 16).rightJustified(8, QLatin1Char('0')).toUpper())
              .arg(f.name));
      continue;
    }
    say(QStringLiteral("%1 %2 %3 %4")
            .arg(ok ? QStringLiteral("OK     ") : QStringLiteral("WRONG  "))
            .arg(QString::number(f.crc32, 16).rightJustified(8, QLatin1Char('0')).toUpper())
            .arg(f.name)
            .arg(path.isEmpty() ? QStringLiteral("(missing)") : path));
    if (!ok) {
      ++bad;
    } else {
      ++downloaded;
      // The folder of the first good file stands for the whole posting in the closing message.
      if (folder.isEmpty()) {
        folder = QFileInfo(path).absolutePath();
      }
    }
  }
  if (bad > 0) {
    return fail(
        QStringLiteral("%1 of %2 files missing or wrong").arg(bad).arg(posting.files().size()));
  }
  // Checked after the files, so a bad download is reported ahead of a bad picture; a bad picture
  // alone still fails the run.
  if (parser.isSet(screenshotOption)) {
    const QString shot = QFileInfo(parser.value(screenshotOption)).absoluteFilePath();
    const QString problem = screenshotProblem(shot);
    if (!problem.isEmpty()) {
      return fail(problem);
    }
    say(QStringLiteral("Screenshot of the main window: ") + shot);
  }
  // Counts the files found and right, not the whole posting: with eight files of which three
  // recovery volumes are absent, it says 5.
  say(QStringLiteral("All %1 files downloaded with the right CRC-32 into %2")
          .arg(downloaded)
          .arg(folder));
  return 0;
}

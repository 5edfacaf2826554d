// Every form of the command line: prefix switches, whole-word switches, the
// path forms, ZIP archives, and Linux paths that start like a switch.
#include "shell/CommandLine.h"

#include "shell/DesktopEndpoints.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Feeds fixed argument lists to parseCommandLine, withAbsoluteFiles and
// DesktopEndpoints::instanceName and compares what comes back. The first test runs through a table
// of TForm rows, each giving one argument and the kind, path and job options of the single item it
// must produce. The kind is an int so that -1 can mean an empty result; path and options are then
// not compared. That test creates real files first, because an archive's kind depends on what is
// on disk.
struct TForm {
  const char *argument;
  int kind; // -1: no item
  const char *path;
  const char *options;
};

// The temporary folder's name is known only at run time, so table rows write $T for it. Argument
// and expected path both pass through here, which keeps them equal; text without $T comes back
// unchanged.
QString expand(const QString &text, const QString &folder) {
  QString out = text;
  return out.replace(QStringLiteral("$T"), folder);
}

TEST(CommandLineForms, EachArgumentGivesItsItem) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Existing files that start like switches once their folder is the root
  // of a path: "/connect..." and "/pause..." are folders here.
  for (const char *name : {"connections/x.nzb", "pause-list/a.nzb", "two.zip", "plain.nzb"}) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    // QFile::open creates a file but not its folders, so connections and pause-list must exist
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  using K = TCommandLineItem;
  // Neighbouring rows show the rules: "/connectnow" still gives Connect but "-traynow" gives
  // nothing, so one matches as a prefix and the other as a whole word. "/pf:" and "/fp:" both
  // report "fp". An existing two.zip is a Zip, while missing.zip, or two.zip behind "/p:", is an
  // Nzb.
  const TForm forms[] = {
      {"/connect", K::Connect, "", ""},
      {"/CONNECT", K::Connect, "", ""},
      {"/connectnow", K::Connect, "", ""},
      {"/disconnect", K::Disconnect, "", ""},
      {"/pause", K::Pause, "", ""},
      {"/Pause", K::Pause, "", ""},
      {"/unpause", K::Unpause, "", ""},
      {"-minimize", K::Minimize, "", ""},
      {"-tray", K::Tray, "", ""},
      {"-Tray", K::Tray, "", ""},
      {"-traynow", -1, "", ""},
      {"-mi", -1, "", ""},
      {"/MI", -1, "", ""},
      {"mi", -1, "", ""},
      {"", -1, "", ""},
      {"somewords", -1, "", ""},
      {"/p:/data/a.nzb", K::Nzb, "/data/a.nzb", "p"},
      {"/P:C:\\a.nzb", K::Nzb, "C:\\a.nzb", "p"},
      {"/f:/data/a.nzb", K::Nzb, "/data/a.nzb", "f"},
      {"/fp:/data/a.nzb", K::Nzb, "/data/a.nzb", "fp"},
      {"/pf:/data/a.nzb", K::Nzb, "/data/a.nzb", "fp"},
      {"/p:", -1, "", ""},
      {"/quitwhendone", K::QuitWhenDone, "", ""},
      // Paths are paths, existing or not, whatever they start with.
      {"/connections/x.nzb", K::Nzb, "/connections/x.nzb", ""},
      {"/pause/x.nzb", K::Nzb, "/pause/x.nzb", ""},
      {"$T/connections/x.nzb", K::Nzb, "$T/connections/x.nzb", ""},
      {"$T/pause-list/a.nzb", K::Nzb, "$T/pause-list/a.nzb", ""},
      {"$T/plain.nzb", K::Nzb, "$T/plain.nzb", ""},
      {"$T/two.zip", K::Zip, "$T/two.zip", ""},
      {"$T/missing.zip", K::Nzb, "$T/missing.zip", ""},
      {"/p:$T/two.zip", K::Nzb, "$T/two.zip", "p"},
      {"relative.nzb", K::Nzb, "relative.nzb", ""},
  };
  for (const TForm &form : forms) {
    const QString argument = expand(QString::fromLatin1(form.argument), dir.path());
    const QList<TCommandLineItem> items = parseCommandLine({"zendrik", argument});
    if (form.kind < 0) {
      EXPECT_TRUE(items.isEmpty()) << form.argument;
      continue;
    }
    // Stops the test on a wrong count, because items[0] below would be out of range for an empty
    // list.
    ASSERT_EQ(items.size(), 1) << form.argument;
    EXPECT_EQ(items[0].kind, form.kind) << form.argument;
    EXPECT_EQ(items[0].path, expand(QString::fromLatin1(form.path), dir.path())) << form.argument;
    EXPECT_EQ(items[0].jobOptions, QString::fromLatin1(form.options)) << form.argument;
  }
}

TEST(CommandLineForms, ProgramPathIsSkippedAndOrderKept) {
  // If the first entry were parsed too, its "/connect" path could add an item ahead of Pause; the
  // count of three rules that out.
  const QList<TCommandLineItem> items =
      parseCommandLine({"/connect/zendrik", "/pause", "/p:/a.nzb", "/connect"});
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].kind, TCommandLineItem::Pause);
  EXPECT_EQ(items[1].kind, TCommandLineItem::Nzb);
  EXPECT_EQ(items[2].kind, TCommandLineItem::Connect);
}

TEST(CommandLineForms, FilesAreMadeAbsoluteForTheHandOver) {
  // "../up.nzb" against /home/u becomes /home/up.nzb, so dot segments are resolved, and "/p:"
  // stays in front of its path.
  const QStringList given = {"zendrik",   "x.nzb",    "/p:sub/y.nzb", "/pause",
                             "-minimize", "/a/z.nzb", "../up.nzb",    "word"};
  const QStringList want = {"zendrik",   "/home/u/x.nzb", "/p:/home/u/sub/y.nzb", "/pause",
                            "-minimize", "/a/z.nzb",      "/home/up.nzb",         "word"};
  EXPECT_EQ(withAbsoluteFiles(given, "/home/u"), want);
}

TEST(InstanceName, PerDataFolderOrPerStartWithTheSwitch) {
  // Starts on a whole second, so the 400 ms added below stay within 01:02:03.
  const QDateTime when(QDate(2026, 12, 16), QTime(1, 2, 3));
  const QString data = "/home/u/.local/share/Zendrik.HOV/";
  const QString user = DesktopEndpoints::instanceName({"zendrik", "/p:/a.nzb"}, when, data);
  EXPECT_TRUE(user.startsWith("zendrik-"));
  // One data folder, however it is written, is one instance; another is another.
  EXPECT_EQ(DesktopEndpoints::instanceName({"zendrik"}, when, "/home/u/.local/share/Zendrik.HOV"),
            user);
  EXPECT_EQ(
      DesktopEndpoints::instanceName({"zendrik"}, when, "/home/u/x/../.local/share/Zendrik.HOV/"),
      user);
  EXPECT_NE(DesktopEndpoints::instanceName({"zendrik"}, when, "/opt/zendrik/"), user);
  EXPECT_NE(user, DesktopEndpoints::instanceName({"zendrik", "-mi"}, when, data));
  // Two starts with "mi" in the same second share one name.
  EXPECT_EQ(DesktopEndpoints::instanceName({"zendrik", "/MI"}, when, data),
            DesktopEndpoints::instanceName({"zendrik", "-mi", "/pause"}, when.addMSecs(400), data));
  // The program path is no switch.
  EXPECT_EQ(DesktopEndpoints::instanceName({"-mi"}, when, data), user);
}

} // namespace

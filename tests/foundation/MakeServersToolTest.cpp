/*
 * Runs the command-line tool that writes a servers file as a separate process, then reads its
 * output back with LoadServers. Each test first requires exit code 0 and then looks into the
 * global Servers list, indexed by group and then by server, so the tool and the loader are checked
 * against each other. Rejected arguments are judged by the exit code alone.
 */
#include "BuildPaths.h"
#include "foundation/ServersFile.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kTool =
    QStringLiteral(ZENDRIK_BINARY_DIR "/tests/support/make_servers/zendrik_make_servers");

int runTool(const QStringList &args) {
  QProcess tool;
  tool.start(kTool, args);
  // waitForFinished returns false both for a tool that could not start and for one still running
  // when the wait ends, so -1 covers the two.
  if (!tool.waitForFinished(testWaitMs(10000))) {
    return -1;
  }
  return tool.exitCode();
}

} // namespace

TEST(MakeServersTool, WritesTheWizardsTwoGroups) {
  QTemporaryDir dir;
  const QString file = dir.filePath("misc/servers.zdk");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("misc")));
  ASSERT_EQ(runTool({"--out", file, "--host", "127.0.0.1", "--port", "1190", "--user", "alice",
                     "--password", "s3cret", "--tls", "on", "--connections", "8", "--two-groups",
                     "--host2", "localhost"}),
            0);
  ASSERT_TRUE(LoadServers(file));
  ASSERT_EQ(Servers.size(), 2);
  const Tserver &first = Servers[0][0];
  EXPECT_TRUE(first.Enabled);
  EXPECT_EQ(first.Host, "127.0.0.1");
  EXPECT_EQ(first.Port, "1190");
  EXPECT_EQ(first.Connections, "8");
  EXPECT_TRUE(first.LoginRequired);
  EXPECT_EQ(first.UserName, "alice");
  EXPECT_EQ(first.Password, "s3cret");
  EXPECT_TRUE(first.UseSSL);
  EXPECT_EQ(Servers[1][0].Host, "localhost");
  // No name is passed on the command line, so this one comes from the tool itself.
  EXPECT_EQ(Servers[1][0].Name, "Holvane usenet server USA");
}

TEST(MakeServersTool, OneGroupWithoutLoginAndBadArguments) {
  QTemporaryDir dir;
  const QString file = dir.filePath("servers.zdk");
  ASSERT_EQ(runTool({"-o", file, "--host", "::1", "--connections", "2"}), 0);
  ASSERT_TRUE(LoadServers(file));
  ASSERT_EQ(Servers.size(), 1);
  // Neither a port nor a TLS choice was given here, so 119 is the tool's default.
  EXPECT_EQ(Servers[0][0].Port, "119");
  EXPECT_FALSE(Servers[0][0].LoginRequired);
  EXPECT_NE(runTool({"-o", file}), 0);
  EXPECT_NE(runTool({"-o", file, "--host", "h", "--tls", "maybe"}), 0);
  EXPECT_NE(runTool({"-o", file, "--host", "h", "--connections", "0"}), 0);
}

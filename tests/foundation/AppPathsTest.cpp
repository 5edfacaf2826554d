/*
 * Gives chooseDataFolder temporary program folders with and without a misc subfolder and checks
 * the choice it returns. One such choice then goes to applyDataFolder, which has to create the
 * folders below DataDir.
 */
#include "foundation/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AppPaths, ProgramFolderWithWritableMiscIsTheDataFolder) {
  QTemporaryDir program;
  ASSERT_TRUE(QDir(program.path()).mkdir("misc"));
  const DataFolderChoice choice = chooseDataFolder(program.path());
  EXPECT_TRUE(choice.programFolderIsDataFolder);
  EXPECT_EQ(choice.dataDir, QDir::cleanPath(program.path()) + "/");
  EXPECT_TRUE(choice.defaultDownloadBase.isEmpty());
}

TEST(AppPaths, OtherwiseTheXdgFolderWithPrivateMode) {
  QTemporaryDir program;
  QTemporaryDir xdg;
  qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
  const DataFolderChoice choice = chooseDataFolder(program.path());
  // The variable is cleared right after the choice, so no later test sees the temporary folder.
  qunsetenv("XDG_DATA_HOME");
  EXPECT_FALSE(choice.programFolderIsDataFolder);
  EXPECT_EQ(choice.dataDir, xdg.path() + "/Zendrik.HOV/");
  EXPECT_TRUE(choice.defaultDownloadBase.endsWith("/Downloads/holvane-usenet"));

  ASSERT_TRUE(applyDataFolder(choice));
  for (const char *sub : {"misc", "queue", "log"}) {
    EXPECT_TRUE(QFileInfo(DataDir + sub).isDir()) << sub;
  }
  // The mask 0x0077 covers the group and other bits, so only the owner may have access.
  EXPECT_EQ(QFileInfo(xdg.path() + "/Zendrik.HOV").permissions() & 0x0077, 0);
}

TEST(AppPaths, StreamBufferSizeIsTheFirstBlockMultipleAbove32767) {
  EXPECT_EQ(streamBufferSizeFor(512), 32768);
  EXPECT_EQ(streamBufferSizeFor(4096), 32768);
  // Ten blocks of 3000 make 30000, which is too small, so eleven are taken.
  EXPECT_EQ(streamBufferSizeFor(3000), 33000);
  EXPECT_EQ(streamBufferSizeFor(2000), 34000);
  EXPECT_EQ(streamBufferSizeFor(0), 32768);
}

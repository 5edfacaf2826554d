/*
 * Checks which folder ResolveTempDir leaves in TempDir, and that the folder exists afterwards. An
 * existing configured folder is kept; otherwise the choice falls on a temp folder under the
 * download base, or under DataDir when the program folder is the data folder or the base cannot be
 * used. Each case builds a new tree and sets the globals the function reads.
 */
#include "foundation/ResolveTempDir.h"

#include "foundation/AppPaths.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TempCase {
  const char *name;
  const char *tempDir; // "@" stands for the test folder
  bool programFolder;
  bool baseBlocked; // a file where the download base's temp folder would go
  const char *expected;
};

class ResolveTempDirTest : public testing::TestWithParam<TempCase> {};

TEST_P(ResolveTempDirTest, Resolves) {
  const TempCase &c = GetParam();
  QTemporaryDir root;
  const QString at = root.path();
  ASSERT_TRUE(QDir(at).mkpath("data"));
  ASSERT_TRUE(QDir(at).mkpath("existing/part"));
  ASSERT_TRUE(QDir(at).mkpath("base"));
  if (c.baseBlocked) {
    // A plain file under the name temp keeps a folder of that name from being made, which forces
    // the fallback to DataDir.
    QFile blocker(at + "/base/temp");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  DataDir = at + "/data/";
  ProgramFolderIsDataFolder = c.programFolder;
  DefaultDownloadBase = at + "/base";
  TOptions o;
  o.TempDir = QString::fromUtf8(c.tempDir).replace("@", at);
  ResolveTempDir(o);
  EXPECT_EQ(o.TempDir, QString::fromUtf8(c.expected).replace("@", at));
  EXPECT_TRUE(QFileInfo(o.TempDir).isDir());
  // These globals outlive the test and point into a folder that is about to be deleted.
  DataDir.clear();
  ProgramFolderIsDataFolder = false;
  DefaultDownloadBase.clear();
}

// The first case shows that surrounding spaces are trimmed while the doubled separator stays. A
// configured folder that does not exist, "@/gone", is replaced and not created.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveTempDirTest,
    testing::Values(TempCase{"existingDoubledSeparatorKept", " @/existing//part ", false, false,
                             "@/existing/part"},
                    TempCase{"emptyUsesDownloadBase", "", false, false, "@/base/temp/"},
                    TempCase{"missingUsesDownloadBase", "@/gone", false, false, "@/base/temp/"},
                    TempCase{"programFolderUsesDataFolder", "", true, false, "@/data/temp/"},
                    TempCase{"blockedBaseFallsBackToDataFolder", "", false, true, "@/data/temp/"}),
    [](const testing::TestParamInfo<TempCase> &info) { return std::string(info.param.name); });

} // namespace

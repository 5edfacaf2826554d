// Files on a read-only mount (a disc image, a share mounted read-only) are
// checked like any other: they cannot be opened for writing, which is not
// being in use. The mount is a tmpfs in a mount namespace of the test's own,
// made by read_only_mount.sh (ctest postprocess_read_only_mount); without it
// the test skips.
#include "Par2Fixture.h"
#include "foundation/FileProbes.h"
#include "foundation/Options.h"
#include "postprocess/DroppedPar2Job.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace par2fixture;

TEST(ReadOnlyMount, TheFilesOfASetThereAreChecked) {
  const QString mount = qEnvironmentVariable("ZENDRIK_PRIVATE_MOUNT");
  if (mount.isEmpty()) {
    GTEST_SKIP() << "runs in a mount namespace of its own (ctest postprocess_read_only_mount)";
  }
  if (!par2Available()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  const QString folder = mount + QStringLiteral("/set/");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(writeFileBytes(folder + "a.bin", randomBytes(200000, 21)));
  ASSERT_TRUE(writeFileBytes(folder + "b.bin", randomBytes(90001, 22)));
  ASSERT_TRUE(par2Create(folder, "set.par2", {"a.bin", "b.bin"}, 16384, 2, 1));
  ASSERT_EQ(QProcess::execute("mount", {"-o", "remount,ro", mount}), 0);
  QFile probe(folder + "a.bin");
  ASSERT_FALSE(probe.open(QIODevice::ReadWrite)) << "the mount is not read-only";
  EXPECT_FALSE(IsFileInUse(folder + "a.bin"));

  QTemporaryDir data;
  QDir().mkpath(data.filePath("misc"));
  TOptions options;
  TPar2RowModel rows;
  Par2Queues queues;
  TNoPostProcessSteps steps;
  TPar2thread::Context ctx;
  ctx.Rows = &rows;
  ctx.DataDir = data.path() + QStringLiteral("/");
  ctx.Settings = [&options] { return ReadPar2Settings(options); };
  ctx.Steps = &steps;
  TPar2thread thread(ctx, queues);
  thread.ReadSettings();
  queues.Par2Jobs.push(DroppedPar2Job(folder + "set.par2"));
  while (thread.RunPass()) {
  }
  ASSERT_EQ(rows.SetRowCount(), 1);
  const TPar2Row *set = rows.SetRowAt(0);
  EXPECT_EQ(set->Status, 2) << "blocks " << set->Blocks << " of " << set->Needed;
}

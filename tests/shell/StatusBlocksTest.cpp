// The status blocks under their keys: written and read back by this user,
// and a segment that someone made first under the same key, open to
// others, is neither written nor read.
#include "shell/StatusBlocks.h"

#include "shell/DesktopEndpoints.h"
#include "shell/StatusBlockLayout.h"
#include "support/PrivateHome.h"

#include <QFile>
#include <QSharedMemory>

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

class StatusBlockKeys : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(folder.isEmpty()); }
  void TearDown() override {
    if (squatted != -1) {
      ::shmctl(squatted, IPC_RMID, nullptr);
    }
  }

  // A segment under block 1's key, made before the program with mode 0666.
  void squat() {
    const QString keyFile = QSharedMemory(DesktopEndpoints::statusBlockKey(folder, 1)).nativeKey();
    QFile file(keyFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const key_t key = ::ftok(QFile::encodeName(keyFile).constData(), 'Q');
    ASSERT_NE(key, -1);
    squatted = ::shmget(key, StatusBlockLayout::Block1Size, 0666 | IPC_CREAT | IPC_EXCL);
    ASSERT_NE(squatted, -1);
  }

  PrivateHome home;
  QString folder = DesktopEndpoints::folder();
  int squatted = -1;
};

TEST_F(StatusBlockKeys, OwnBlockIsWrittenAndReadBack) {
  StatusBlocks blocks(folder);
  QString error;
  ASSERT_TRUE(blocks.write(1, "version=1", &error)) << qPrintable(error);
  const QByteArray read = StatusBlocks::read(folder, 1, &error);
  EXPECT_TRUE(read.startsWith("version=1")) << qPrintable(error);
}

TEST_F(StatusBlockKeys, SegmentOpenToOthersIsRefused) {
  squat();
  StatusBlocks blocks(folder);
  QString error;
  EXPECT_FALSE(blocks.write(1, "version=1", &error));
  EXPECT_TRUE(error.contains("another user or is open to others")) << qPrintable(error);
  error.clear();
  EXPECT_TRUE(StatusBlocks::read(folder, 1, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
}

} // namespace

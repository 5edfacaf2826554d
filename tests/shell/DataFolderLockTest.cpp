// One program per data folder: a second lock on the same folder is refused
// with a message naming the holder, another folder is free, and a lock left
// by a program that was killed is taken over.
#include "shell/DataFolderLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(DataFolderLock, SecondHolderOfOneFolderIsRefusedAnotherFolderIsFree) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString data = dir.filePath(QStringLiteral("Zendrik.HOV/"));
  QString error;
  auto first = std::make_unique<DataFolderLock>();
  ASSERT_TRUE(first->take(data, &error)) << qPrintable(error);
  DataFolderLock second;
  EXPECT_FALSE(second.take(data, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
      << qPrintable(error);
  DataFolderLock elsewhere;
  EXPECT_TRUE(elsewhere.take(dir.filePath(QStringLiteral("other")), &error));
  first.reset(); // the program ended
  EXPECT_TRUE(second.take(data, &error)) << qPrintable(error);
}

TEST(DataFolderLock, LockOfAKilledProgramIsTakenOver) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile left(dir.filePath(DataFolderLock::FileName));
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.write("999999\nzendrik\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  left.close();
  DataFolderLock next;
  QString error;
  EXPECT_TRUE(next.take(dir.path(), &error)) << qPrintable(error);
}

} // namespace

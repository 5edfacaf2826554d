/*
 * Checks a memory stream by watching its size, position, capacity and block pointer through
 * writes, seeks, resizes and saves. Capacity grows in steps of Step bytes, but setting the size
 * the stream already has cuts the capacity to exactly that size. Seeking has no bounds, so Read
 * and Write do the checking and return 0 where they cannot act. Saving takes the content from its
 * start whatever the position, and throws EStreamError when the target folder is missing.
 */
#include "foundation/MyMemoryStream.h"

#include "foundation/FileStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 Step = 524288;

TEST(MyMemoryStreamTest, CapacityGrowsInSteps) {
  TMyMemoryStream stream;
  EXPECT_EQ(stream.Memory(), nullptr);
  EXPECT_EQ(stream.Capacity(), 0);
  EXPECT_EQ(stream.Write("x", 1), 1);
  EXPECT_EQ(stream.Capacity(), Step);
  const void *block = stream.Memory();
  const QByteArray chunk(4096, 'a');
  // With 1 byte already written, 127 chunks fit: 1 + 127 * 4096 = 520193. The write after the loop
  // adds the last 4095 bytes, so the size lands exactly on Step.
  while (stream.Size() + chunk.size() <= Step) {
    stream.Write(chunk.constData(), chunk.size());
  }
  stream.Write(chunk.constData(), Step - stream.Size());
  EXPECT_EQ(stream.Size(), Step);
  EXPECT_EQ(stream.Capacity(), Step);
  EXPECT_EQ(stream.Memory(), block) << "no reallocation up to 524,288 bytes";
  stream.Write("y", 1);
  EXPECT_EQ(stream.Capacity(), 2 * Step);
  EXPECT_EQ(stream.Size(), Step + 1);
}

TEST(MyMemoryStreamTest, SetSizeTrimsAndFrees) {
  TMyMemoryStream stream;
  stream.SetSize(1000);
  EXPECT_EQ(stream.Size(), 1000);
  EXPECT_EQ(stream.Capacity(), Step);
  stream.SetSize(1000);
  EXPECT_EQ(stream.Capacity(), 1000) << "the current size is taken exactly";
  stream.Seek(800, soFromBeginning);
  stream.SetSize(500);
  EXPECT_EQ(stream.Position(), 500) << "a position beyond the new end moves to it";
  stream.SetSize(0);
  EXPECT_EQ(stream.Memory(), nullptr);
  EXPECT_EQ(stream.Capacity(), 0);
  stream.Write("abc", 3);
  stream.Clear();
  EXPECT_EQ(stream.Memory(), nullptr);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_THROW(stream.SetSize(-1), EStreamError);
}

TEST(MyMemoryStreamTest, ReadWriteSeekBounds) {
  TMyMemoryStream stream;
  char out[8] = {};
  EXPECT_EQ(stream.Write("abcdef", 6), 6);
  EXPECT_EQ(stream.Seek(-2, soFromEnd), 4);
  EXPECT_EQ(stream.Read(out, 8), 2);
  EXPECT_EQ(QByteArray(out, 2), "ef");
  EXPECT_EQ(stream.Read(out, 8), 0);
  // The reads left the position at 6, so moving by -10 gives -4, where reading and writing
  // transfer nothing.
  EXPECT_EQ(stream.Seek(-10, soFromCurrent), -4) << "no bounds on seeking";
  EXPECT_EQ(stream.Read(out, 1), 0);
  EXPECT_EQ(stream.Write("z", 1), 0);
  EXPECT_EQ(stream.Seek(1, soFromBeginning), 1);
  EXPECT_EQ(stream.Read(out, -1), 0);
  EXPECT_EQ(stream.Write("z", -1), 0);
  EXPECT_EQ(stream.Seek(0, soFromBeginning), 0);
  EXPECT_EQ(stream.Write("z", 0), 0);
  // A write after a seek beyond the end fills the gap with zeros.
  stream.Seek(10, soFromBeginning);
  // The content is 6 bytes long, so offsets 6 to 9 become zeros, the mark goes to offset 10 and
  // the size is 11.
  EXPECT_EQ(stream.Write("!", 1), 1);
  EXPECT_EQ(stream.data(), QByteArrayView(QByteArray("abcdef\0\0\0\0!", 11)));
}

TEST(MyMemoryStreamTest, SaveWritesTheWholeContent) {
  QTemporaryDir dir;
  TMyMemoryStream stream;
  stream.Write("part data", 9);
  // With the position at the end, a save that started from the position would write nothing.
  stream.Seek(0, soFromEnd);
  const QString path = dir.filePath("part.1");
  {
    // These 24 bytes outnumber the 9 saved over them, so a file that was not truncated would show
    // a leftover tail.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older and longer content");
  }
  stream.SaveToFile(path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "part data");

  TMyMemoryStream copy;
  stream.SaveToStream(copy);
  EXPECT_EQ(copy.data(), stream.data());
  TMyMemoryStream empty;
  empty.SaveToStream(copy);
  EXPECT_EQ(copy.Size(), 9);
  EXPECT_THROW(stream.SaveToFile(dir.filePath("missing/part.1")), EStreamError);
}

} // namespace

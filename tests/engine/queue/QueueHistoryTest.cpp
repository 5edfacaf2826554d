/*
 * Checks the download history in TDownlist: its item keys, its file format and its pruning by age.
 * The list maps a 32-bit key to the time an item was last seen. On disk that is a 4-byte header
 * followed by 12-byte records, which the tests build with record() to feed the loader or to
 * compare with a saved file. Times are day counts, so subtracting 1 means one day earlier.
 */
#include "engine/queue/QueueTime.h"
#include "engine/queue/TDownlist.h"
#include "foundation/Clock.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Builds one record as it stands in the file: 4 bytes of key, then the 8 bytes of the double, both
// little-endian. The double goes through memcpy so that its bits can be byte-swapped as an
// integer.
QByteArray record(quint32 key, double lastSeen) {
  uchar b[12];
  qToLittleEndian(key, b);
  quint64 bits;
  std::memcpy(&bits, &lastSeen, 8);
  qToLittleEndian(bits, b + 4);
  return QByteArray(reinterpret_cast<const char *>(b), 12);
}

} // namespace

TEST(QueueItemKey, IgnoresBlanksQuotesAndCaseButNotThePartTotal) {
  // The part total is appended to the subject as text, so 12 and 13 parts give different keys for
  // the same subject.
  const auto key = [](const QString &subject, int total) {
    return TDownlist::ItemKey(subject.toLower() + QString::number(total));
  };
  EXPECT_EQ(key(QStringLiteral("My \"Post\" file.rar"), 12),
            key(QStringLiteral("myPOSTfile.rar"), 12));
  EXPECT_NE(key(QStringLiteral("myPOSTfile.rar"), 12), key(QStringLiteral("myPOSTfile.rar"), 13));
  // The raw table walk from 0, without zlib's inversions.
  EXPECT_EQ(TDownlist::ItemKey(QStringLiteral("abc")), 0xCA6598D0u);
  EXPECT_EQ(TDownlist::ItemKey(QStringLiteral("a b\"c")), 0xCA6598D0u);
  EXPECT_EQ(TDownlist::ItemKey(QString()), 0u);
}

TEST(QueueHistory, LoadsWhatIsThereAndIgnoresDamage) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("dhistory.zdk"));
  // Key 7 stands before key 3, so the loader cannot rely on the records being sorted.
  const QByteArray two = record(7, 45000.25) + record(3, 45001.5);
  struct Case {
    const char *what;
    QByteArray bytes;
    int count;
  };
  // The length decides how much is read: the cut case has 4 + 24 + 7 bytes, and the last 7 do not
  // make a record. A wrong letter in the header drops the whole file, while another fourth byte
  // does not.
  const Case cases[] = {
      {"empty", QByteArray(), 0},
      {"1 byte", QByteArray("V"), 0},
      {"3 bytes", QByteArray("Ver"), 0},
      {"header only", QByteArray("Ver\0", 4), 0},
      {"no header", QByteArray("Vex\0", 4) + two, 0},
      {"version 7", QByteArray("Ver\7", 4) + two, 2},
      {"cut last record", QByteArray("Ver\0", 4) + two + record(9, 1).left(7), 2},
      {"key twice", QByteArray("Ver\0", 4) + two + record(7, 1.0), 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeFileOrFail(path, c.bytes);
    TDownlist list;
    list.LoadFromFile(path);
    EXPECT_EQ(list.Count(), c.count);
    if (c.count == 2) {
      EXPECT_TRUE(list.Exists(3));
      EXPECT_DOUBLE_EQ(list.LastSeen(7), 45000.25); // the first record wins
    }
  }
  TDownlist missing;
  missing.LoadFromFile(dir.filePath(QStringLiteral("none.zdk")));
  EXPECT_EQ(missing.Count(), 0);
}

TEST(QueueHistory, SavesInKeyOrderAndReloads) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("dhistory.zdk"));
  TDownlist list;
  list.SaveToFile(path);
  EXPECT_EQ(fileBytes(path), QByteArray("Ver\0", 4));

  // Two of the keys are at or above 2^31; a signed comparison would put them before 0 and change
  // the order of the saved records.
  EXPECT_TRUE(list.Add(4294967295u, 45002.0));
  EXPECT_TRUE(list.Add(0, 45000.0));
  EXPECT_TRUE(list.Add(2147483648u, 45001.0));
  EXPECT_FALSE(list.Add(0, 45003.0)); // touched, not added
  ASSERT_TRUE(list.SaveToFile(path));
  EXPECT_EQ(fileBytes(path), QByteArray("Ver\0", 4) + record(0, 45003.0) +
                                 record(2147483648u, 45001.0) + record(4294967295u, 45002.0));
  TDownlist back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.entries(), list.entries());
}

// A save that cannot be written whole (the folder missing, the disk full)
// fails and leaves the old file as it was, with no temporary file beside it.
TEST(QueueHistoryDeathTest, FailedSaveKeepsTheOldFile) {
  QTemporaryDir dir;
  TDownlist list;
  list.Add(1, 45000.0);
  list.Add(2, 45001.0);
  EXPECT_FALSE(list.SaveToFile(dir.filePath(QStringLiteral("sub/dhistory.zdk"))));
  const QString good = dir.filePath(QStringLiteral("dhistory.zdk"));
  const QByteArray old = QByteArray("Ver\0", 4) + record(5, 1.0);
  writeFileOrFail(good, old);
  // The save runs in a child process, so the size limit does not touch the other tests, and the
  // exit code carries its result back.
  EXPECT_EXIT(
      {
        limitFileSize(old.size()); // the new list is longer
        std::_Exit(list.SaveToFile(good) ? 0 : 1);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(fileBytes(good), old);
  // Hidden files are listed too, so a leftover temporary file would show up under a dotted name as
  // well.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("dhistory.zdk")});
}

TEST(QueueHistory, PruneRemovesEntriesUpToTheCutOff) {
  TDownlist list;
  list.Add(1, 100.0);
  list.Add(2, 200.0);
  list.Add(3, 300.0);
  EXPECT_EQ(list.Prune(200.0), 2); // equal is removed
  EXPECT_FALSE(list.Exists(2));
  EXPECT_TRUE(list.Exists(3));

  const Clock &clock = Clock::system();
  const double now = NowAsTDateTime(clock);
  list.Add(4, now - 3);
  list.Add(5, now - 1);
  // The cut-off is two days ago: the entry at 300.0 and the one three days old go, the one from
  // yesterday stays.
  EXPECT_EQ(PruneDownloadHistory(list, 2, clock), 2); // 3 and 4
  EXPECT_TRUE(list.Exists(5));
  list.Add(6, NowAsTDateTime(clock));
  // With 0 days the cut-off is the present. Entry 6 was stamped just before, and an equal time is
  // removed too, so 5 and 6 both go.
  EXPECT_EQ(PruneDownloadHistory(list, 0, clock), 2); // 0 days empties the list
  EXPECT_EQ(list.Count(), 0);
}

// The ZIP folder's reader and copier on ZIP files written by python3's
// zipfile: what a directory lists, the bound on its size, and copies that
// stay inside their destination.
#include "explorer/ZipFolder.h"

#include "support/FileSizeLimit.h"
#include "support/PrivateHome.h"
#include "support/PythonZip.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class ZipFolderReading : public ::testing::Test {
protected:
  QString file(const char *name) const { return home.filePath(QString::fromLatin1(name)); }
  PrivateHome home;
};

TEST_F(ZipFolderReading, ListsEntriesAndTheFoldersTheirNamesImply) {
  ASSERT_TRUE(writePythonZip(
      file("a.zip"),
      {{"top.txt", "12345"}, {"x/y/z.bin", "z", 0600}, {"backslash\\name.txt", "b"}}));
  const ZipFolder::Listing listing = ZipFolder::read(file("a.zip"));
  EXPECT_TRUE(listing.Error.isEmpty()) << listing.Error.toStdString();
  QStringList paths;
  for (const ZipFolder::Entry &e : listing.Entries) {
    paths << e.Path + (e.Folder ? "/" : "");
    if (e.Path == QLatin1String("top.txt")) {
      EXPECT_EQ(e.Size, 5);
      EXPECT_EQ(e.Modified.date(), QDate(2024, 5, 6));
    }
    if (e.Path == QLatin1String("x/y/z.bin")) {
      EXPECT_EQ(e.Mode, 0600u);
    }
  }
  paths.sort();
  EXPECT_EQ(paths, (QStringList{"backslash/", "backslash/name.txt", "top.txt", "x/", "x/y/",
                                "x/y/z.bin"}));
}

// A directory of more entries than the bound is refused whole.
TEST_F(ZipFolderReading, ADirectoryLargerThanTheBoundIsRefused) {
  QList<PythonZipItem> items;
  QList<QByteArray> names;
  for (int i = 0; i < 6; ++i) {
    names << QByteArray("f") + QByteArray::number(i);
  }
  for (const QByteArray &name : names) {
    items.append(PythonZipItem{name.constData(), "x"});
  }
  ASSERT_TRUE(writePythonZip(file("six.zip"), items));
  EXPECT_TRUE(ZipFolder::read(file("six.zip"), 6).Error.isEmpty());
  EXPECT_EQ(ZipFolder::read(file("six.zip"), 5).Error, QStringLiteral("more than 5 entries"));
}

// A directory that says it holds more than the bound is refused before it
// is read (its reading would take the whole directory in first).
TEST_F(ZipFolderReading, ADirectoryThatClaimsMoreThanTheBoundIsRefusedUnread) {
  ASSERT_TRUE(writePythonZip(file("claims.zip"), {{"one.txt", "1"}, {"two.txt", "2"}}));
  QFile zip(file("claims.zip"));
  ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
  QByteArray bytes = zip.readAll();
  const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
  ASSERT_GT(end, 0);
  for (const qsizetype field : {end + 8, end + 10}) { // entries here and in all
    bytes[field] = char(0x10);
    bytes[field + 1] = char(0x27); // 10000
  }
  ASSERT_TRUE(zip.seek(0));
  ASSERT_EQ(zip.write(bytes), bytes.size());
  zip.close();
  EXPECT_EQ(ZipFolder::read(file("claims.zip"), 9999).Error,
            QStringLiteral("more than 9999 entries"));
  EXPECT_NE(ZipFolder::read(file("claims.zip"), 10000).Error,
            QStringLiteral("more than 10000 entries"));
}

TEST_F(ZipFolderReading, LocatesPathsIntoZipFilesOnly) {
  ASSERT_TRUE(writePythonZip(file("b.ZIP"), {{"in/side.txt", "s"}}));
  ASSERT_TRUE(QDir().mkpath(file("folder.zip")));
  const struct {
    const char *path;
    const char *zip; // null: not into a ZIP file
    const char *inner;
  } cases[] = {{"b.ZIP", "b.ZIP", ""},
               {"b.ZIP/in", "b.ZIP", "in"},
               {"b.ZIP/in/side.txt", "b.ZIP", "in/side.txt"},
               {"b.ZIP/in/../in//side.txt", "b.ZIP", "in/side.txt"},
               {"folder.zip", nullptr, nullptr}, // a folder of that name
               {"none.zip/x", nullptr, nullptr},
               {"", nullptr, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    const auto found = ZipFolder::locate(file(c.path));
    ASSERT_EQ(found.has_value(), c.zip != nullptr);
    if (found) {
      EXPECT_EQ(found->Zip, file(c.zip));
      EXPECT_EQ(found->Inner, QString::fromLatin1(c.inner));
    }
  }
}

// Copies go under the destination, relative to the folder shown, and never
// over a file: an existing one is named as kept.
TEST_F(ZipFolderReading, CopiesStayInsideTheDestination) {
  ASSERT_TRUE(writePythonZip(file("c.zip"), {{"dir/a.txt", "a"}, {"dir/sub/b.txt", "b"}}));
  const QString out = file("out");
  ASSERT_TRUE(QDir().mkpath(out + "/sub"));
  QFile kept(out + "/sub/b.txt");
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write("mine");
  kept.close();
  ZipFolder::Entry sub;
  sub.Path = QStringLiteral("dir/sub");
  sub.Folder = true;
  ZipFolder::Entry a;
  a.Path = QStringLiteral("dir/a.txt");
  const ZipFolder::Extraction done = ZipFolder::extract(file("c.zip"), {a, sub}, "dir", out);
  EXPECT_TRUE(done.Error.isEmpty()) << done.Error.toStdString();
  EXPECT_EQ(done.Written, QStringList{out + "/a.txt"});
  EXPECT_EQ(done.Kept, QStringList{"sub/b.txt"});
  QFile b(out + "/sub/b.txt");
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  EXPECT_EQ(b.readAll(), "mine");
}

// A disk that fills while a copy is written: the copy stops with the
// reason and leaves no part of the file behind, nor files after it.
TEST_F(ZipFolderReading, AFullDiskStopsTheCopyAndLeavesNoPartOfTheFile) {
  const QByteArray big(256 * 1024, 'b');
  ASSERT_TRUE(writePythonZip(file("big.zip"), {{"big.bin", big}, {"after.txt", "after"}}));
  const QString out = file("out");
  ASSERT_TRUE(QDir().mkpath(out));
  ZipFolder::Entry bigEntry;
  bigEntry.Path = QStringLiteral("big.bin");
  ZipFolder::Entry after;
  after.Path = QStringLiteral("after.txt");
  EXPECT_EXIT(
      {
        limitFileSize(64 * 1024);
        const ZipFolder::Extraction done =
            ZipFolder::extract(file("big.zip"), {bigEntry, after}, QString(), out);
        std::_Exit(done.Written.isEmpty() && done.Error.startsWith("big.bin: ") ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace

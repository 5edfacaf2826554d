// The reports still owed survive a stop: what one store wrote, the next one
// (the next start) reads; a report settled is gone from the file, and a file
// that does not read owes nothing and is kept aside.
#include "engine/CollectionReports.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CollectionReports, AnOwedReportIsReadAtTheNextStartAndASettledOneIsGone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("reports.zdk");
  {
    CollectionReports reports;
    reports.load(path);
    reports.owe("c1", {"first", "/downloads/first", {{"a.bin", 2, 19}}, false});
    reports.owe("c2", {"second", "/downloads/second", {}, true});
  }
  CollectionReports next;
  next.load(path);
  const TOwedReport *first = next.find("c1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name, "first");
  EXPECT_EQ(first->DownloadDir, "/downloads/first");
  ASSERT_EQ(first->Files.size(), 1);
  EXPECT_EQ(first->Files[0].text(), "a.bin (2 of 19 parts missing)");
  EXPECT_FALSE(first->Damaged);
  ASSERT_NE(next.find("c2"), nullptr);
  EXPECT_TRUE(next.find("c2")->Damaged);
  // The key that names the report's history row stays the report's.
  EXPECT_FALSE(first->Key.isEmpty());
  EXPECT_NE(first->Key, next.find("c2")->Key);
  const QString key = first->Key;
  TOwedReport repaired = *first;
  repaired.Files.clear();
  next.owe("c1", repaired);
  EXPECT_EQ(next.find("c1")->Key, key);

  next.settle("c1");
  CollectionReports after;
  after.load(path);
  EXPECT_EQ(after.find("c1"), nullptr);
  EXPECT_NE(after.find("c2"), nullptr);
  after.settle("c2");
  EXPECT_FALSE(QFile::exists(path)) << "nothing owed, no file";
}

TEST(CollectionReports, AReportOwedBeforeReportsHadKeysIsNamedByItsCollection) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("reports.zdk");
  writeFileOrFail(path, R"([{"id":"c1","name":"first","folder":"/d","damaged":false,"files":[]}])");
  CollectionReports reports;
  reports.load(path);
  ASSERT_NE(reports.find("c1"), nullptr);
  EXPECT_EQ(reports.find("c1")->Key, "c1");
}

TEST(CollectionReports, AFileThatDoesNotReadOwesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("reports.zdk");
  writeFileOrFail(path, "[{\"id\":\"c1\",\"name\":\"cut");
  CollectionReports reports;
  reports.load(path);
  EXPECT_EQ(reports.find("c1"), nullptr);
  EXPECT_FALSE(QFile::exists(path)) << "kept aside";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

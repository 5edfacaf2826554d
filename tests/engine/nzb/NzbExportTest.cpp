#include "engine/nzb/NzbExport.h"

#include "NzbTestSupport.h"
#include "engine/nzb/NzbReader.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What a queued file is made of, for comparing two queues.
QString describeFile(const QueueTreeNode *f) {
  QStringList slotTexts;
  for (int i = 0; i < f->PartCount(); ++i) {
    slotTexts.append(QString::fromLatin1(f->MessageIds[i]) + '=' +
                     QString::number(f->PartSizes[i]) + '/' + QChar(f->PartStates[i]));
  }
  return QStringList({f->Name, f->Poster, f->Groups, QString::number(f->PostDate, 'f', 6),
                      QString::number(f->ItemKey), QString::number(f->State), f->PartsText,
                      QString::number(f->Remaining), slotTexts.join(',')})
      .join('|');
}

QStringList describe(QueueTreeNode *c) {
  QStringList lines;
  for (int i = 0; i < c->childCount(); ++i) {
    lines.append(describeFile(c->child(i)));
  }
  return lines;
}

// An NZB of the given file entries imported, its collection exported, and the
// NZB written imported again.
class ExportRoundTrip {
public:
  void run(const QByteArray &entries) {
    writeFileBytes(m_dir.filePath("in.nzb"), nzbDocument(entries));
    ASSERT_TRUE(m_first.run(jobFor(m_dir.filePath("in.nzb"))));
    ASSERT_EQ(m_first.model.collectionCount(), 1);
    once = m_first.model.collection(0);
    const QString out = m_dir.filePath("out.nzb");
    ASSERT_TRUE(NzbExport::ExportSelection({once}, out));
    ASSERT_TRUE(m_second.run(jobFor(out)));
    ASSERT_EQ(m_second.model.collectionCount(), 1);
    again = m_second.model.collection(0);
  }

  QueueTreeNode *once = nullptr;  // the collection of the first import
  QueueTreeNode *again = nullptr; // the collection of the exported NZB

private:
  QTemporaryDir m_dir;
  TOptions m_options;
  ImportRig m_first{m_options};
  ImportRig m_second{m_options};
};

} // namespace

TEST(NzbExport, ImportExportReimportGivesAnEqualQueueAndNoPassword) {
  QTemporaryDir dir;
  const QByteArray files =
      nzbFile("x.par2 (1/1)", {"1:5:<p1@h>"}) +
      nzbFile("x.part01.rar (1/4)", {"1:100:a1@h", "2:100:a2@h", "4:60:a4@h"}) +
      nzbFile("Caf\u00e9 & \"co\" <x>.nfo", {"1:7:n1@h"}, "alt.bin.other") +
      nzbFile("x.vol00+01.par2 (1/3)", {"1:9:v1@h", "3:9:v3@h"});
  writeFileBytes(dir.filePath("in.nzb"),
                 nzbDocument(files, "<head><meta type=\"password\">secret</meta></head>"));
  TOptions options;
  ImportRig first(options);
  ASSERT_TRUE(first.run(jobFor(dir.filePath("in.nzb"), "Coll")));
  QueueTreeNode *c = first.model.collection(0);
  EXPECT_EQ(c->Password, "secret");
  EXPECT_EQ(c->child(0)->MessageIds.value(0), "p1@h"); // read without its brackets
  c->child(0)->MessageIds[0] = "<p1@h>"; // as a queue saved by an older version holds it

  const QString out = dir.filePath(NzbExport::WithNzbEnding("backup.txt"));
  EXPECT_TRUE(out.endsWith("backup.txt.nzb"));
  EXPECT_EQ(NzbExport::WithNzbEnding("b.NZB"), "b.NZB");
  EXPECT_EQ(NzbExport::ProposedCollection({c->child(2)}), c);
  QString error;
  ASSERT_TRUE(NzbExport::ExportSelection({c}, out, &error)) << error.toStdString();
  EXPECT_EQ(c->child(0)->MessageIds.value(0), "p1@h"); // stored back without brackets
  QFile written(out);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray text = written.readAll();
  EXPECT_FALSE(text.contains("secret"));
  EXPECT_TRUE(text.contains("subject=\"x.part01.rar (1/4)\""));

  ImportRig second(options);
  ASSERT_TRUE(second.run(jobFor(out, "Coll")));
  ASSERT_EQ(second.model.collectionCount(), 1);
  ASSERT_EQ(describe(c).size(), 4);
  EXPECT_EQ(describe(second.model.collection(0)).join('\n').toStdString(),
            describe(c).join('\n').toStdString());
  EXPECT_TRUE(second.model.collection(0)->Password.isEmpty());
}

// A document that claims UTF-8 but holds other bytes: the import takes them
// one for one, the export writes them so into its ISO-8859-1 document, where
// each becomes a character of two bytes in UTF-8. A long run of them in any
// field still imports again to the same file, nothing cut, refused or left
// out.
struct NotUtf8Case {
  const char *name;
  QByteArray subject = "x.rar (1/1)";
  QByteArray poster = "p@x";
  QByteArray group = "alt.binaries.test";
  QByteArray id = "a1@h";
};

void PrintTo(const NotUtf8Case &c, std::ostream *os) {
  *os << c.name;
}

class NzbExportNotUtf8 : public testing::TestWithParam<NotUtf8Case> {};

TEST_P(NzbExportNotUtf8, ReimportGivesTheSameFile) {
  const NotUtf8Case &c = GetParam();
  QTemporaryDir dir;
  const QString in = dir.filePath("in.nzb");
  writeFileBytes(in, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nzb><file poster=\"" + c.poster +
                         "\" date=\"1700000000\" subject=\"" + c.subject + "\"><groups><group>" +
                         c.group +
                         "</group></groups><segments><segment bytes=\"100\" number=\"1\">" + c.id +
                         "</segment></segments></file></nzb>\n");
  TOptions options;
  ImportRig first(options);
  ASSERT_TRUE(first.run(jobFor(in)));
  QueueTreeNode *imported = first.model.collection(0);
  ASSERT_EQ(imported->childCount(), 1);
  EXPECT_EQ(imported->child(0)->MessageIds.value(0), c.id); // as the document held it

  const QString out = dir.filePath("out.nzb");
  ASSERT_TRUE(NzbExport::ExportSelection({imported}, out));
  ImportRig second(options);
  ASSERT_TRUE(second.run(jobFor(out)));
  ASSERT_EQ(second.model.collectionCount(), 1);
  EXPECT_EQ(describe(second.model.collection(0)).join('\n').toStdString(),
            describe(imported).join('\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NzbExportNotUtf8,
    testing::Values(NotUtf8Case{.name = "id", .id = QByteArray(130, '\x8d') + "@h"},
                    NotUtf8Case{.name = "subject",
                                .subject = QByteArray(3000, '\xe9') + ".rar (1/1)"},
                    NotUtf8Case{.name = "poster", .poster = QByteArray(800, '\xe9')},
                    NotUtf8Case{.name = "group", .group = "alt." + QByteArray(200, '\xe9')}),
    [](const testing::TestParamInfo<NotUtf8Case> &info) { return std::string(info.param.name); });

// Segments the import leaves out (no number, a number already taken, one
// beyond the slots believed) are not in the NZB the export writes: the file
// still imports again to the same slots, also where a part counter or a
// segment number claims more parts than its segments can bear.
TEST(NzbExport, SegmentsLeftOutDoNotChangeTheSlotsOnReimport) {
  struct Case {
    const char *name;
    QByteArray entry;
    int slotCount;
  };
  const Case cases[] = {
      {"counter beyond belief, a segment without number",
       nzbFile("a.rar (1/5555)", {"0:10:z@h", "1:10:a@h"}), 1004},
      {"counter beyond belief, a number twice", nzbFile("a.rar (1/9999)", {"1:10:a@h", "1:10:b@h"}),
       1004},
      {"no counter, a number beyond the slots believed",
       nzbFile("a.rar", {"0:10:z@h", "1:10:a@h", "1010:10:b@h"}), 1},
      {"counter within the limit", nzbFile("a.rar (1/3)", {"0:10:z@h", "2:10:a@h"}), 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExportRoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(trip.run(c.entry));
    ASSERT_EQ(trip.once->childCount(), 1);
    EXPECT_EQ(trip.once->child(0)->PartCount(), c.slotCount);
    ASSERT_EQ(trip.again->childCount(), 1);
    const QueueTreeNode *again = trip.again->child(0);
    const QueueTreeNode *once = trip.once->child(0);
    EXPECT_EQ(again->PartsText, once->PartsText);
    EXPECT_EQ(again->MessageIds, once->MessageIds);
    EXPECT_EQ(again->PartSizes, once->PartSizes);
    EXPECT_EQ(again->Remaining, once->Remaining);
  }
}

// A file's key counts the slots it has, which the export writes as its part
// counter: the exported NZB imports again to the same files under the same
// keys. Files of one name with as many slots and no slot of other articles
// are one file, dropped as duplicates on both imports alike (counters beyond
// belief cut to the same slots; a subject without counter beside one whose
// counter is its slot count; parts of one file in two entries); files of
// one name with other slot counts stay two on both.
TEST(NzbExport, ReimportKeepsEveryFileUnderItsKey) {
  struct Case {
    const char *name;
    QByteArray entries;
    int files;
  };
  const Case cases[] = {
      {"two counters beyond belief, cut to the same slots",
       nzbFile("a.rar (5/5555)", {"5:10:a@h"}) + nzbFile("a.rar (5/5556)", {"5:10:a@h"}), 1},
      {"two counters beyond belief, cut to other slots",
       nzbFile("a.rar (5/5555)", {"5:10:a@h"}) +
           nzbFile("a.rar (5/5556)", {"5:10:b@h", "6:10:c@h"}),
       2},
      {"no counter beside the counter of its slots",
       nzbFile("a.rar", {"1:10:a@h", "2:10:c@h"}) + nzbFile("a.rar (1/2)", {"1:10:a@h"}), 1},
      {"no counter beside another counter",
       nzbFile("a.rar", {"1:10:a@h", "2:10:c@h"}) +
           nzbFile("a.rar (1/3)", {"1:10:b@h", "3:10:d@h"}),
       2},
      {"no counter, several segments", nzbFile("a.rar", {"1:10:a@h", "3:10:c@h"}), 1},
      {"a counter, parts of one file",
       nzbFile("a.rar (1/3)", {"1:10:a@h"}) + nzbFile("a.rar (2/3)", {"2:10:b@h"}), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExportRoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(trip.run(c.entries));
    EXPECT_EQ(trip.once->childCount(), c.files);
    EXPECT_EQ(describe(trip.again).join('\n').toStdString(),
              describe(trip.once).join('\n').toStdString());
  }
}

TEST(NzbExport, SelectionsAndOneFilePerCollection) {
  QTemporaryDir dir;
  writeFileBytes(dir.filePath("a.nzb"),
                 nzbDocument(nzbFile("a1.par2", {"1:1:a1@h"}) + nzbFile("a2", {"1:1:a2@h"})));
  writeFileBytes(dir.filePath("b.nzb"), nzbDocument(nzbFile("b1.par2", {"1:1:b1@h"})));
  TOptions options;
  options.MergeNZB = false;
  ImportRig rig(options);
  ASSERT_TRUE(rig.run(jobFor(dir.filePath("a.nzb"), "../Same")));
  ASSERT_TRUE(rig.run(jobFor(dir.filePath("b.nzb"), "../Same")));
  QueueTreeNode *a = rig.model.collection(0);
  QueueTreeNode *b = rig.model.collection(1);

  // Files first: only the selected files, in queue order.
  const QString one = dir.filePath("one.nzb");
  ASSERT_TRUE(NzbExport::ExportSelection({b->child(0), a->child(1)}, one));
  TNzbDocument doc;
  ASSERT_TRUE(NzbReader::readFile(one, doc));
  ASSERT_EQ(doc.Files.size(), 2);
  EXPECT_EQ(doc.Files[0].Subject, "a2 (1/1)");
  EXPECT_EQ(doc.Files[1].Subject, "b1.par2 (1/1)");
  EXPECT_FALSE(NzbExport::ExportSelection({}, one));

  QDir(dir.path()).mkdir("out");
  const QStringList written = NzbExport::ExportCollections({b, a}, dir.filePath("out"));
  EXPECT_EQ(written,
            QStringList({dir.filePath("out/..Same.nzb"), dir.filePath("out/..Same.1.nzb")}));
  EXPECT_TRUE(NzbExport::ExportCollections({a->child(0)}, dir.filePath("out")).isEmpty());
}

TEST(NzbExport, XpatEntriesSkipMissingParts) {
  QTemporaryDir dir;
  TNzbExportEntry e;
  e.Subject = "post";
  e.MessageIds = {"<1@h>", "", "3@h", "4@h", "", "6@h"};
  e.PartSizes = {1, 1, 3, 4, 1, 6};
  QList<TNzbExportEntry> entries{e};
  ASSERT_TRUE(NzbExport::ExportEntries(entries, dir.filePath("x.nzb")));
  EXPECT_EQ(entries[0].MessageIds[0], "1@h");
  TNzbDocument doc;
  ASSERT_TRUE(NzbReader::readFile(dir.filePath("x.nzb"), doc));
  ASSERT_EQ(doc.Files.value(0).Segments.size(), 4);
  EXPECT_EQ(doc.Files[0].Subject, "post (1/6)");
  QList<int> numbers;
  for (const auto &s : doc.Files[0].Segments) {
    numbers.append(s.Number);
  }
  EXPECT_EQ(numbers, QList<int>({1, 3, 4, 6}));
}

// The download engine against Debian's inn2, a real news server on loopback.
// Skipped, with the reason, where inn2 is not installed.
#include "DownloadRig.h"
#include "engine/queue/QueueTreeNode.h"
#include "support/GeneratedFiles.h"
#include "support/Inn2Server.h"
#include "support/SamplePosting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The second number is the file size and the third the part size: 1'700'000 in parts of 400'000
// makes four full parts and one of 100'000, and the other file is a single part, so six in all.
std::vector<testsupport::GeneratedPosting> postings() {
  return {{101, 1'700'000, 400'000, "inn2-alpha.bin"}, {102, 300'000, 300'000, "inn2-beta.bin"}};
}

class Inn2 : public ::testing::Test {
protected:
  void SetUp() override {
    QString why;
    if (!Inn2Server::ensureRunning(&why))
      GTEST_SKIP() << qPrintable(why);
    for (const auto &p : postings())
      ASSERT_TRUE(Inn2Server::post(p, SamplePosting::Group, &why)) << qPrintable(why);
    ASSERT_TRUE(m_dir.isValid());
  }

  // Declared ahead of the rig, whose initializer asks it for a path; the directory is also removed
  // only after the rig is destroyed.
  QTemporaryDir m_dir;
  DownloadRig rig{m_dir.filePath("temp")};
};

} // namespace

TEST_F(Inn2, DownloadsEverySegment) {
  const QString nzb = m_dir.filePath("inn2.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, postings(), SamplePosting::Group));
  ASSERT_TRUE(rig.importNzb(nzb, QStringLiteral("inn2"), m_dir.filePath("done")));
  // The server's options must be set before connect() below starts using them.
  rig.addServer(Inn2Server::port(), 3).SelectGroup = true;
  rig.connect();
  ASSERT_TRUE(rig.waitForDecoderJobs(2, 20000)) << rig.DecoderJobs.count();
  QueueTreeNode *c = rig.model.collection(0);
  int checked = 0;
  for (int i = 0; i < c->childCount(); ++i) {
    QueueTreeNode *file = c->child(i);
    for (const auto &p : postings()) {
      if (!file->Name.contains(QString::fromStdString(p.name)))
        continue;
      // The CRC covers the whole file, not one part, and goes into every article rebuilt below.
      const std::uint32_t crc = testsupport::generatedCrc32(p.seed, 0, p.fileSize);
      for (uint n = 1; n <= p.partCount(); ++n) {
        QFile part(file->TempDir + "/" + file->Id + "/part." + QString::number(n));
        ASSERT_TRUE(part.open(QIODevice::ReadOnly)) << part.fileName().toStdString();
        const auto article = testsupport::buildGeneratedArticle({p, n}, crc, "", false);
        EXPECT_EQ(part.readAll().toStdString(), std::string(article.body())) << p.name << n;
        ++checked;
      }
    }
    EXPECT_FALSE(file->Incomplete);
  }
  // Five parts of the first file and one of the second. Names that match no posting are passed
  // over in silence, so without this count the test could succeed having compared nothing.
  EXPECT_EQ(checked, 6);
  EXPECT_EQ(rig.model.QueueRemainingBytes, 0);
  EXPECT_TRUE(rig.disconnect());
}

TEST_F(Inn2, SearchOverviewAndGroupList) {
  rig.addServer(Inn2Server::port(), 2);
  rig.host.ShowXPATRunning();
  // Both jobs are queued before connect(), so they are already waiting when the connections start.
  rig.queues.SpecialJobs.push(
      TSpecialJob{"XPAT", SamplePosting::Group, "*inn2-alpha.bin*", "subject", "", ""});
  rig.queues.SpecialJobs.push(TSpecialJob::getGroups());
  rig.connect();
  // One overview line is expected for each matching article: five for the alpha file, while the
  // pattern keeps the beta file out.
  const int parts = int(postings()[0].partCount());
  ASSERT_TRUE(spinUntil([&] { return rig.queues.XoverResults.count() == parts; }, 15000))
      << rig.queues.XoverResults.count();
  for (const TXoverResult &r : rig.queues.XoverResults.takeAll()) {
    EXPECT_TRUE(r.OverviewLine.contains("inn2-alpha.bin")) << r.OverviewLine.toStdString();
    EXPECT_EQ(r.Group, SamplePosting::Group);
  }
  EXPECT_TRUE(rig.handout.XPATButtons.XPATSearchDone);
  ASSERT_TRUE(spinUntil([&] { return rig.results.GroupListLoaded; }, 10000));
  EXPECT_TRUE(rig.disconnect());
}

// Several decoder threads on one job list: files that land in one folder are
// assembled side by side, each under a work file of its own thread, and a
// file queued twice is never written by two threads at once.
#include "DecoderThreadFixture.h"
#include "engine/decode/DecodeClaims.h"
#include "engine/decode/DecodedFileName.h"
#include "support/ArticleEncoder.h"

#include <QFileInfo>

namespace {

class DecoderPoolTest : public DecoderThreadFixture {
protected:
  void SetUp() override {
    DecoderThreadFixture::SetUp();
    m_thread->joinPool(0, &m_claims);
    for (int slot = 1; slot < 3; ++slot) {
      auto thread = std::make_unique<TDecoderThread>(m_host, m_jobs, m_cache);
      thread->joinPool(slot, &m_claims);
      m_others.push_back(std::move(thread));
    }
  }
  void TearDown() override {
    for (auto &thread : m_others)
      EXPECT_TRUE(thread->stop(10000));
    DecoderThreadFixture::TearDown();
  }
  void startAll() {
    start();
    for (auto &thread : m_others)
      thread->start();
  }
  // A posting of Parts parts of PartSize bytes, its part files written.
  QByteArray post(const QString &fileId, const QByteArray &name, int parts, qint64 partSize,
                  quint32 seed) {
    const QByteArray original = RandomBytes(parts * partSize, seed);
    TYencFixture f;
    f.Name = name;
    const QList<QByteArray> articles = YencPosting(original, partSize, f);
    for (int n = 0; n < articles.size(); ++n)
      writePart(fileId, n + 1, articles[n]);
    return original;
  }
  QStringList destFiles() const { return QDir(m_dest).entryList(QDir::Files, QDir::Name); }

  TDecodeClaims m_claims;
  std::vector<std::unique_ptr<TDecoderThread>> m_others;
};

TEST_F(DecoderPoolTest, FilesInOneFolderAreAssembledSideBySideEachRight) {
  constexpr int Files = 9;
  std::vector<QByteArray> originals;
  for (int i = 0; i < Files; ++i) {
    const QString id = QStringLiteral("f%1").arg(i);
    originals.push_back(post(id, "file" + QByteArray::number(i) + ".bin", 4, 256 * 1024, 70 + i));
    queue(id, 4);
  }
  startAll();
  ASSERT_TRUE(m_host.waitReports(Files));
  for (int i = 0; i < Files; ++i) {
    SCOPED_TRACE(i);
    const TDecodedReport r = m_host.report(QStringLiteral("f%1").arg(i));
    EXPECT_EQ(QFileInfo(r.Path).fileName(), QStringLiteral("file%1.bin").arg(i));
    EXPECT_EQ(fileBytes(r.Path), originals[i]);
    EXPECT_EQ(r.Md5, Md5Of(originals[i]));
    EXPECT_EQ(r.Crc.toLatin1(), CrcHex(Crc32Of(originals[i])));
  }
  EXPECT_TRUE(m_host.failures().empty());
  // Every work file was renamed into place; nothing else is left.
  EXPECT_EQ(destFiles().size(), Files) << destFiles().join(' ').toStdString();
}

TEST_F(DecoderPoolTest, AFileQueuedTwiceIsWrittenOnce) {
  const QByteArray original = post(QStringLiteral("twice"), "twice.bin", 8, 256 * 1024, 5);
  queue(QStringLiteral("twice"), 8);
  queue(QStringLiteral("twice"), 8);
  startAll();
  ASSERT_TRUE(m_host.waitReports(2));
  // The second job finds its parts spent: the one file stands.
  EXPECT_EQ(destFiles(), QStringList{QStringLiteral("twice.bin")});
  EXPECT_EQ(fileBytes(m_dest + QStringLiteral("/twice.bin")), original);
}

// A run ended in the middle of an assembly leaves its work file; each thread
// overwrites only its own name, so the next run's thread removes the others'
// that no thread writes now, and leaves alone those being written.
TEST_F(DecoderPoolTest, WorkFilesLeftByAnEndedRunGoWhileThoseBeingWrittenStay) {
  ASSERT_TRUE(QDir().mkpath(m_dest));
  const auto make = [&](const QString &name) {
    QFile f(m_dest + QLatin1Char('/') + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("left over");
  };
  for (const char *name : {"zendrik.temp", "zendrik.1.temp", "zendrik.2.temp", "keep.bin"})
    make(QString::fromLatin1(name));
  {
    const TWorkFileClaim writing(&m_claims, m_dest + QStringLiteral("/zendrik.1.temp"));
    EXPECT_EQ(destFiles(), QStringList({"keep.bin", "zendrik.1.temp"}));
    // Another thread of the pool begins its file meanwhile.
    const TWorkFileClaim other(&m_claims, m_dest + QStringLiteral("/zendrik.2.temp"));
    make(QStringLiteral("zendrik.2.temp"));
    EXPECT_EQ(destFiles(), QStringList({"keep.bin", "zendrik.1.temp", "zendrik.2.temp"}));
  }
  // A whole assembly in that folder later: only its file and keep.bin stand.
  const QByteArray original = post(QStringLiteral("f"), "file.bin", 2, 64 * 1024, 9);
  queue(QStringLiteral("f"), 2);
  startAll();
  ASSERT_TRUE(m_host.waitReports(1));
  EXPECT_EQ(fileBytes(m_dest + QStringLiteral("/file.bin")), original);
  EXPECT_EQ(destFiles(), QStringList({"file.bin", "keep.bin"}));
}

TEST(DecoderWorkFileName, OneWorkFilePerThreadOfThePool) {
  EXPECT_EQ(DecoderWorkFileNameFor(0), QStringLiteral("zendrik.temp"));
  EXPECT_EQ(DecoderWorkFileNameFor(2), QStringLiteral("zendrik.2.temp"));
  struct Case {
    const char *name;
    bool work;
  };
  for (const Case &c : {Case{"zendrik.temp", true}, Case{"ZENDRIK.TEMP", true},
                        Case{"zendrik.1.temp", true}, Case{"zendrik.12.temp", true},
                        Case{"zendrik.x.temp", false}, Case{"zendrik.temp.rar", false},
                        Case{"my.zendrik.temp", false}, Case{"zendrik..temp", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsDecoderWorkFileName(QString::fromLatin1(c.name)), c.work);
  }
}

} // namespace

// The leading-parts hasher: the MD5 of a file's consecutive cached parts,
// computed while the file downloads and taken over by the decoder thread.
// Every case runs the real cache and decoder thread with and without the
// hasher; the reports must agree with each other, with the file written and
// with the bytes the posting was made from.
#include "engine/decode/LeadingDigest.h"

#include "DecoderThreadFixture.h"
#include "support/ArticleEncoder.h"
#include "support/TestFiles.h"

#include <QFileInfo>

#include <functional>

namespace {

constexpr qint64 PartSize = 20'000;

// A cache and a decoder thread of their own, optionally with a hasher.
struct TRig {
  explicit TRig(bool withHasher, bool correctOffset = false) {
    temp = dir.filePath(QStringLiteral("temp"));
    dest = dir.filePath(QStringLiteral("dest"));
    QDir().mkpath(dest);
    host.Settings.DataDir = dir.filePath(QStringLiteral("data"));
    host.Settings.CorrectPartOffset = correctOffset;
    if (withHasher) {
      hasher = std::make_unique<TLeadingDigest>(cache);
      hasher->start();
    }
    thread = std::make_unique<TDecoderThread>(host, jobs, cache);
    thread->setLeadingDigest(hasher.get());
    TDecoderTimings t;
    t.IdleLookMs = 20;
    t.RetryDelayMs = 1;
    t.ProgressEveryMs = 0;
    thread->setTimings(t);
    thread->setFreeSpace([](const QString &) { return qint64(-1); });
  }
  ~TRig() {
    EXPECT_TRUE(thread->stop(10000));
    thread.reset();
    hasher.reset();
  }
  QString partFolder() const { return temp + QStringLiteral("/f1"); }
  void admit(int n, const QByteArray &body) {
    QByteArray b = body;
    ASSERT_TRUE(cache.Admit(temp, QStringLiteral("f1"), n, b, qint64(1) << 40));
  }
  void writePart(int n, const QByteArray &body) {
    QDir().mkpath(partFolder());
    QFile f(partFolder() + QStringLiteral("/part.") + QString::number(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
  }
  // Queues the file and waits for its report.
  TDecodedReport decode(int parts) {
    jobs.push({partFolder(), dest, parts, QStringLiteral("s"), QStringLiteral("f1")});
    thread->start();
    thread->Resume();
    EXPECT_TRUE(host.waitReports(1));
    return host.report(QStringLiteral("f1"));
  }

  QTemporaryDir dir;
  QString temp;
  QString dest;
  RecordingDecoderHost host;
  JobQueue<TDecoderJob> jobs;
  TArticleCache cache;
  std::unique_ptr<TLeadingDigest> hasher;
  std::unique_ptr<TDecoderThread> thread;
};

QByteArray original() {
  return RandomBytes(5 * PartSize - 3000, 41); // five parts, the last one shorter
}

QList<QByteArray> posting() {
  return YencPosting(original(), PartSize);
}

// The posting with every part from part 3 on placed Shift bytes further
// (their begin= and end= moved, the bytes the same).
QList<QByteArray> shiftedPosting(qint64 shift) {
  QList<QByteArray> parts = posting();
  for (int p = 2; p < parts.size(); ++p) {
    const qint64 begin = p * PartSize + 1;
    const qint64 end = std::min<qint64>(begin + PartSize - 1, original().size());
    parts[p].replace("=ypart begin=" + QByteArray::number(begin) +
                         " end=" + QByteArray::number(end),
                     "=ypart begin=" + QByteArray::number(begin + shift) +
                         " end=" + QByteArray::number(end + shift));
  }
  return parts;
}

// Other bytes in the place of part 2.
QByteArray otherPart2() {
  QByteArray changed = original();
  changed.replace(PartSize, PartSize, RandomBytes(PartSize, 99));
  return changed;
}

struct TPrehashCase {
  const char *label;
  bool correctOffset;
  QList<QByteArray> articles;
  // How the parts arrive (cache or part files).
  std::function<void(TRig &, const QList<QByteArray> &)> arrive;
  // After the hasher has caught up, before the job is queued.
  std::function<void(TRig &)> beforeJob;
  int hashedParts;     // the leading run the hasher gets to
  QByteArray expected; // the file as it must be written
};

void admitInOrder(TRig &rig, const QList<QByteArray> &a, std::initializer_list<int> order) {
  for (int n : order)
    rig.admit(n, a[n - 1]);
}

std::vector<TPrehashCase> cases() {
  const QByteArray file = original();
  const QByteArray withoutPart3 = file.left(2 * PartSize) + file.mid(3 * PartSize);
  QByteArray zerosForPart3 = file;
  zerosForPart3.replace(2 * PartSize, PartSize, QByteArray(PartSize, '\0'));
  QByteArray shifted = file;
  shifted.insert(2 * PartSize, QByteArray(700, '\0'));
  const auto inOrder = [](TRig &rig, const QList<QByteArray> &a) {
    admitInOrder(rig, a, {1, 2, 3, 4, 5});
  };
  const auto nothing = [](TRig &) {};
  return {
      {"all parts cached in order", false, posting(), inOrder, nothing, 5, file},
      {"parts out of order", false, posting(),
       [](TRig &rig, const QList<QByteArray> &a) {
         admitInOrder(rig, a, {3, 5, 1, 4, 2});
       },
       nothing, 5, file},
      {"a missing part in the middle", false, posting(),
       [](TRig &rig, const QList<QByteArray> &a) {
         admitInOrder(rig, a, {1, 2, 4, 5});
       },
       nothing, 2, withoutPart3},
      {"a missing part placed by begin", true, posting(),
       [](TRig &rig, const QList<QByteArray> &a) {
         admitInOrder(rig, a, {1, 2, 4, 5});
       },
       nothing, 2, zerosForPart3},
      {"begin jumps with CorrectPartOffset", true, shiftedPosting(700), inOrder, nothing, 2,
       shifted},
      {"a part on disk before the hasher got it", false, posting(),
       [](TRig &rig, const QList<QByteArray> &a) {
         admitInOrder(rig, a, {2, 3});
         // Oldest first: part 2 goes to its part file, part 3 stays.
         rig.cache.TrimArticleCache(a[2].size());
         ASSERT_EQ(rig.cache.CachedArticleSize(QStringLiteral("f1"), 2), -1);
         admitInOrder(rig, a, {1, 4, 5});
       },
       nothing, 1, file},
      {"a hashed part that differs at assembly", false, posting(), inOrder,
       [](TRig &rig) {
         // Every part to its part file, then part 2 replaced: the digest
         // taken over no longer describes the file.
         rig.cache.TrimArticleCache(0);
         rig.writePart(2, YencPartArticle(otherPart2(), 2, 5, PartSize + 1, 2 * PartSize));
       },
       5, otherPart2()},
  };
}

QString crcHexOf(const QByteArray &bytes) {
  return QString::fromLatin1(CrcHex(Crc32Of(bytes)));
}

TEST(LeadingDigestTest, ReportsMatchWithAndWithoutTheHasher) {
  for (const TPrehashCase &c : cases()) {
    SCOPED_TRACE(c.label);
    // The hasher alone: how far it gets, and the digest of that run.
    {
      TRig rig(true, c.correctOffset);
      c.arrive(rig, c.articles);
      ASSERT_TRUE(rig.hasher->waitIdle(10000));
      std::unique_ptr<TLeadingRun> run = rig.hasher->TakeOver(QStringLiteral("f1"));
      ASSERT_TRUE(run);
      EXPECT_EQ(int(run->Parts.size()), c.hashedParts);
      EXPECT_EQ(run->Md5.finish(), Md5Of(original().left(run->Bytes)));
    }
    TDecodedReport reports[2];
    for (const bool withHasher : {false, true}) {
      TRig rig(withHasher, c.correctOffset);
      c.arrive(rig, c.articles);
      if (withHasher) {
        ASSERT_TRUE(rig.hasher->waitIdle(10000));
        EXPECT_EQ(rig.hasher->fileCount(), 1);
      }
      c.beforeJob(rig);
      const TDecodedReport r = rig.decode(int(c.articles.size()));
      const QByteArray written = fileBytes(r.Path);
      EXPECT_EQ(written, c.expected) << "with hasher " << withHasher;
      EXPECT_EQ(r.Md5, Md5Of(c.expected)) << "with hasher " << withHasher;
      EXPECT_EQ(r.Crc, crcHexOf(c.expected)) << "with hasher " << withHasher;
      if (withHasher) {
        EXPECT_EQ(rig.hasher->fileCount(), 0); // taken over, then discarded
      }
      reports[withHasher] = r;
    }
    EXPECT_EQ(reports[0].Md5, reports[1].Md5);
    EXPECT_EQ(reports[0].Crc, reports[1].Crc);
    EXPECT_EQ(QFileInfo(reports[0].Path).fileName(), QFileInfo(reports[1].Path).fileName());
    EXPECT_EQ(reports[0].NoPostProcessing, reports[1].NoPostProcessing);
  }
}

// Larger parts, so that the hasher is still at work when things happen.
QList<QByteArray> bigPosting(QByteArray *file) {
  *file = RandomBytes(40 * 250'000, 5);
  return YencPosting(*file, 250'000);
}

TEST(LeadingDigestTest, JobQueuedWhileTheHasherIsBehind) {
  QByteArray file;
  const QList<QByteArray> articles = bigPosting(&file);
  {
    // Taken over at once, not after the hasher has gone through the file.
    TRig rig(true);
    for (int n = 1; n <= articles.size(); ++n)
      rig.admit(n, articles[n - 1]);
    std::unique_ptr<TLeadingRun> run = rig.hasher->TakeOver(QStringLiteral("f1"));
    const qsizetype hashed = run ? qsizetype(run->Parts.size()) : 0;
    EXPECT_LT(hashed, articles.size());
    if (run) {
      EXPECT_EQ(run->Md5.finish(), Md5Of(file.left(run->Bytes)));
    }
    ASSERT_TRUE(rig.hasher->waitIdle(10000));
    EXPECT_EQ(rig.hasher->hashedBytes(), run ? run->Bytes : 0); // and left alone since
  }
  TRig rig(true);
  for (int n = 1; n <= articles.size(); ++n)
    rig.admit(n, articles[n - 1]);
  const TDecodedReport r = rig.decode(int(articles.size()));
  EXPECT_EQ(r.Md5, Md5Of(file));
  EXPECT_EQ(r.Crc, crcHexOf(file));
}

TEST(LeadingDigestTest, DiscardFlushAndStopWhileHashing) {
  QByteArray file;
  const QList<QByteArray> articles = bigPosting(&file);
  const auto admitAll = [&](TRig &rig) {
    for (int n = 1; n <= articles.size(); ++n)
      rig.admit(n, articles[n - 1]);
  };
  {
    TRig rig(true);
    admitAll(rig);
    rig.cache.DiscardCachedArticles(QStringLiteral("f1"));
    ASSERT_TRUE(rig.hasher->waitIdle(10000));
    EXPECT_EQ(rig.hasher->fileCount(), 0);
    EXPECT_EQ(rig.cache.entryCount(), 0);
    // The same file id comes again: hashed from the start.
    admitAll(rig);
    ASSERT_TRUE(rig.hasher->waitIdle(10000));
    std::unique_ptr<TLeadingRun> run = rig.hasher->TakeOver(QStringLiteral("f1"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Bytes, file.size());
    EXPECT_EQ(run->Md5.finish(), Md5Of(file));
  }
  {
    TRig rig(true);
    admitAll(rig);
    EXPECT_TRUE(rig.cache.FlushArticleCache().isEmpty());
    ASSERT_TRUE(rig.hasher->waitIdle(10000));
    EXPECT_EQ(rig.hasher->fileCount(), 0);
  }
  {
    // Shut-down order: the hasher stops (joined) while it works, then the
    // cache is flushed; a decoder job after that hashes on its own.
    TRig rig(true);
    admitAll(rig);
    rig.hasher->stop();
    EXPECT_EQ(rig.hasher->fileCount(), 0);
    EXPECT_FALSE(rig.hasher->TakeOver(QStringLiteral("f1")));
    rig.hasher->stop();
    const TDecodedReport r = rig.decode(int(articles.size()));
    EXPECT_EQ(r.Md5, Md5Of(file));
  }
  {
    // Destroyed while it works.
    TRig rig(true);
    admitAll(rig);
    rig.thread->setLeadingDigest(nullptr);
    rig.hasher.reset();
    EXPECT_TRUE(rig.cache.FlushArticleCache().isEmpty());
  }
}

} // namespace

// The decoder thread's own behaviour: hostile names and sizes, the hold for
// free space, parts that never become readable, failures during assembly,
// idle and bounded shut-down.
#include "DecoderThreadFixture.h"
#include "support/ArticleEncoder.h"

#include <QFileInfo>
#include <QProcess>

#include <stdexcept>
#include <unistd.h>

namespace {

class DecoderThreadTest : public DecoderThreadFixture {};

// Names from articles and subjects land as bare safe names inside the
// destination folder.
TEST_F(DecoderThreadTest, HostileNamesLandInsideTheDestination) {
  const QByteArray original = RandomBytes(2000, 21);
  struct Case {
    QByteArray name;
    QString expected;
  };
  const Case cases[] = {
      {"../../evil.bin", QStringLiteral("evil.bin")},
      {"/etc/passwd", QStringLiteral("passwd")},
      {"a\\b\\..\\c.txt", QStringLiteral("c.txt")},
      {"sub/dir/", QStringLiteral("noname.ync")},
      // The same bytes as the case before under the same name: that file.
      {"..", QStringLiteral("noname.ync")},
      {"CON", QStringLiteral("_CON")},
      {"nul.txt", QStringLiteral("_nul.txt")},
  };
  int n = 0;
  for (const Case &c : cases) {
    TYencFixture f;
    f.Name = c.name;
    writePart(QStringLiteral("y%1").arg(n), 1, YencArticle(original, f));
    queue(QStringLiteral("y%1").arg(n++), 1);
  }
  // Undecoded text is named after the subject.
  writePart(QStringLiteral("text"), 1, "just text\r\n");
  queue(QStringLiteral("text"), 1, QStringLiteral("../../up/and/away"));
  runJobs(n + 1);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].name.constData());
    const TDecodedReport r = m_host.report(QStringLiteral("y%1").arg(i));
    EXPECT_EQ(QFileInfo(r.Path).fileName(), cases[i].expected);
    EXPECT_EQ(QFileInfo(r.Path).absolutePath(), m_dest);
    EXPECT_EQ(fileBytes(r.Path), original);
  }
  const TDecodedReport text = m_host.report(QStringLiteral("text"));
  EXPECT_EQ(QFileInfo(text.Path).absolutePath(), m_dest);
  EXPECT_EQ(fileBytes(text.Path), "just text\r\n");
  // Nothing was written beside the destination.
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("dest"), QStringLiteral("temp")}));
}

TEST_F(DecoderThreadTest, LongNamesAreShortenedToThePathLimit) {
  const QByteArray original = RandomBytes(500, 2);
  TYencFixture f;
  f.Name = QByteArray(240, 'n') + ".part01.rar";
  writePart(QStringLiteral("long"), 1, YencArticle(original, f));
  queue(QStringLiteral("long"), 1);
  runJobs(1);
  const QString path = m_host.report(QStringLiteral("long")).Path;
  EXPECT_LE(path.size(), 250);
  EXPECT_TRUE(path.endsWith(QStringLiteral(".rar")));
  EXPECT_EQ(fileBytes(path), original);
}

// A huge size= or begin= is bounded by the stored parts: no hold, no huge
// file, and the next file is decoded.
TEST_F(DecoderThreadTest, HugeSizeAndBeginAreBoundedByTheParts) {
  const QByteArray original = RandomBytes(4000, 4);
  QByteArray article = YencPartArticle(original, 1, 1, 1, 4000);
  article.replace("size=4000 name", "size=1000000000000000 name");
  article.replace("begin=1 ", "begin=100000000000000 ");
  writePart(QStringLiteral("huge"), 1, article);
  writePart(QStringLiteral("next"), 1, YencArticle(original));
  m_free = 1'000'000; // far less than size=, more than the parts
  m_host.Settings.CorrectPartOffset = true;
  queue(QStringLiteral("huge"), 1);
  queue(QStringLiteral("next"), 1);
  runJobs(2);
  EXPECT_EQ(m_host.Holds, 0);
  const TDecodedReport huge = m_host.report(QStringLiteral("huge"));
  EXPECT_LE(QFileInfo(huge.Path).size(), article.size());
  EXPECT_EQ(fileBytes(huge.Path).left(4000), original);
  EXPECT_EQ(fileBytes(m_host.report(QStringLiteral("next")).Path), original);
}

// A ybegin line whose size= is not a number is no reason to retry for ever:
// the parts give the size and the file is decoded.
TEST_F(DecoderThreadTest, UnreadableSizeIsDecodedWithThePartSizes) {
  const QByteArray original = RandomBytes(3000, 13);
  QByteArray article = YencArticle(original);
  article.replace("size=3000 name", "size=lots name");
  writePart(QStringLiteral("size"), 1, article);
  queue(QStringLiteral("size"), 1);
  runJobs(1);
  EXPECT_EQ(fileBytes(m_host.report(QStringLiteral("size")).Path), original);
  EXPECT_EQ(QFileInfo(m_host.report(QStringLiteral("size")).Path).fileName(),
            QStringLiteral("file.bin"));
}

// Free bytes equal to the size hold the thread; one byte more lets it go on.
TEST_F(DecoderThreadTest, HoldsForFreeSpaceAndResumesWhenItReturns) {
  const QByteArray original = RandomBytes(5000, 6);
  writePart(QStringLiteral("space"), 1, YencArticle(original));
  m_free = 5000;
  queue(QStringLiteral("space"), 1);
  start();
  ASSERT_TRUE(m_host.waitUntil([&] { return m_host.Holds > 0; }));
  EXPECT_EQ(m_host.HeldNeed, 5000);
  EXPECT_EQ(m_host.HeldDrive, m_dest);
  EXPECT_TRUE(m_host.reports().empty());
  // Woken while the space is still short: it holds again.
  m_thread->Resume();
  ASSERT_TRUE(m_host.waitUntil([&] { return m_host.Holds > 1; }));
  m_free = 5001;
  m_thread->Resume();
  ASSERT_TRUE(m_host.waitReports(1));
  EXPECT_EQ(fileBytes(m_host.report(QStringLiteral("space")).Path), original);
  EXPECT_TRUE(anyContains(logLines(), QStringLiteral("Suspending decoder thread! No free space on "
                                                     "destination drive ")));
}

// A part that never becomes readable (here a folder in its place) is given
// up after its bounded retries; the file is finished broken and the files
// behind it are decoded.
TEST_F(DecoderThreadTest, UnreadablePartsAreGivenUpAfterBoundedRetries) {
  const QByteArray original = RandomBytes(6000, 7);
  const QList<QByteArray> parts = YencPosting(original, 2000);
  // Part 2 unreadable during assembly.
  writePart(QStringLiteral("mid"), 1, parts[0]);
  QDir().mkpath(partFolder(QStringLiteral("mid")) + QStringLiteral("/part.2"));
  writePart(QStringLiteral("mid"), 3, parts[2]);
  // Part 1 unreadable at detection: the job goes back to the list, then
  // part 2 is used.
  QDir().mkpath(partFolder(QStringLiteral("first")) + QStringLiteral("/part.1"));
  writePart(QStringLiteral("first"), 2, parts[1]);
  writePart(QStringLiteral("first"), 3, parts[2]);
  writePart(QStringLiteral("next"), 1, YencArticle(original));
  queue(QStringLiteral("mid"), 3);
  queue(QStringLiteral("first"), 3);
  queue(QStringLiteral("next"), 1);
  runJobs(3);
  const TDecodedReport mid = m_host.report(QStringLiteral("mid"));
  EXPECT_EQ(fileBytes(mid.Path), original.left(2000) + original.mid(4000));
  const TDecodedReport first = m_host.report(QStringLiteral("first"));
  EXPECT_EQ(fileBytes(first.Path), original.mid(2000));
  EXPECT_EQ(fileBytes(m_host.report(QStringLiteral("next")).Path), original);
  const QStringList log = logLines();
  EXPECT_TRUE(anyContains(log, QStringLiteral("/part.1 is locked by another program!")));
  EXPECT_TRUE(anyContains(log, QStringLiteral("/part.2 could not be read, skipped")));
}

// An exception while assembling is reported as a failure, never as a file
// decoded; the unfinished output is deleted, the parts stay, and the files
// behind it are decoded.
TEST_F(DecoderThreadTest, ExceptionInAssemblyReportsAFailedFile) {
  const QByteArray original = RandomBytes(1000, 1);
  writePart(QStringLiteral("bad"), 1, YencArticle(original));
  writePart(QStringLiteral("good"), 1, YencArticle(original));
  std::atomic<bool> fail{true};
  m_thread->setFreeSpace([&](const QString &) -> qint64 {
    if (fail.exchange(false))
      throw std::runtime_error("drive vanished");
    return qint64(1) << 40;
  });
  queue(QStringLiteral("bad"), 1);
  queue(QStringLiteral("good"), 1);
  runJobs(1);
  ASSERT_TRUE(m_host.waitFailures(1));
  EXPECT_EQ(m_host.reports().size(), 1u);
  EXPECT_TRUE(m_host.report(QStringLiteral("bad")).FileId.isEmpty());
  const TDecodeFailure failure = m_host.failures().front();
  EXPECT_EQ(failure.FileId, QStringLiteral("bad"));
  EXPECT_EQ(failure.Error, QStringLiteral("drive vanished"));
  EXPECT_FALSE(failure.WaitsForSpace);
  EXPECT_TRUE(QFileInfo::exists(partFolder(QStringLiteral("bad")) + QStringLiteral("/part.1")));
  EXPECT_FALSE(QFileInfo::exists(m_dest + QStringLiteral("/zendrik.temp")));
  EXPECT_EQ(fileBytes(m_host.report(QStringLiteral("good")).Path), original);
  EXPECT_TRUE(anyContains(logLines(), QStringLiteral("Exception drive vanished")));
}

// The same hold against a real small file system (a tmpfs, root only): the
// free space is the file system's own.
TEST_F(DecoderThreadTest, HoldsOnAFullTmpfsUntilItGrows) {
  const QString small = m_dir.filePath(QStringLiteral("small"));
  QDir().mkpath(small);
  auto mount = [&](const QStringList &args) {
    return QProcess::execute(QStringLiteral("mount"), args) == 0;
  };
  if (::geteuid() != 0 ||
      !mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
              QStringLiteral("size=1m"), QStringLiteral("zendrik-test"), small}))
    GTEST_SKIP() << "needs root and tmpfs mounts";
  struct Unmount {
    QString path;
    ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path}); }
  } unmount{small};

  TDecoderThread thread(m_host, m_jobs, m_cache); // QStorageInfo's free space
  const QByteArray original = RandomBytes(2'000'000, 3);
  const QList<QByteArray> parts = YencPosting(original, 1'000'000);
  writePart(QStringLiteral("big"), 1, parts[0]);
  writePart(QStringLiteral("big"), 2, parts[1]);
  m_jobs.push(
      {partFolder(QStringLiteral("big")), small, 2, QStringLiteral("s"), QStringLiteral("big")});
  thread.start();
  ASSERT_TRUE(m_host.waitUntil([&] { return m_host.Holds > 0; }));
  EXPECT_EQ(m_host.HeldNeed, 2'000'000);
  ASSERT_TRUE(mount({QStringLiteral("-o"), QStringLiteral("remount,size=8m"), small}));
  thread.Resume();
  ASSERT_TRUE(m_host.waitReports(1));
  EXPECT_EQ(fileBytes(small + QStringLiteral("/file.bin")), original);
  EXPECT_TRUE(thread.stop(5000));
}

TEST_F(DecoderThreadTest, GoesIdleAndStopsWithinItsBound) {
  start();
  ASSERT_TRUE(m_host.waitUntil([&] { return m_host.Idles > 0; }));
  EXPECT_FALSE(m_thread->isDone());
  EXPECT_TRUE(m_thread->stop(5000));
  EXPECT_TRUE(m_thread->isDone());
}

// An idle thread waits on its queue: a job pushed there wakes it, with no
// Resume() and long before its second look at the queue.
TEST_F(DecoderThreadTest, AJobPushedWakesTheIdleThread) {
  TDecoderTimings t;
  t.IdleLookMs = 600'000;
  t.RetryDelayMs = 1;
  t.ProgressEveryMs = 0;
  m_thread->setTimings(t);
  start();
  ASSERT_TRUE(m_host.waitUntil([&] { return m_host.Idles > 0; }));
  const QByteArray original = RandomBytes(3000, 8);
  writePart(QStringLiteral("late"), 1, YencArticle(original));
  m_jobs.push(
      {partFolder(QStringLiteral("late")), m_dest, 1, QStringLiteral("s"), QStringLiteral("late")});
  ASSERT_TRUE(m_host.waitReports(1));
  EXPECT_EQ(fileBytes(m_host.report(QStringLiteral("late")).Path), original);
  EXPECT_TRUE(m_thread->stop(5000));
}

TEST_F(DecoderThreadTest, StopsWhileHeldForSpace) {
  writePart(QStringLiteral("held"), 1, YencArticle(RandomBytes(100, 1)));
  m_free = 0;
  queue(QStringLiteral("held"), 1);
  start();
  ASSERT_TRUE(m_host.waitUntil([&] { return m_host.Holds > 0; }));
  EXPECT_TRUE(m_thread->stop(5000));
  EXPECT_TRUE(m_host.reports().empty());
  EXPECT_FALSE(QFileInfo::exists(m_dest + QStringLiteral("/zendrik.temp")));
}

} // namespace

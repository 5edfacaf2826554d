// The decoder thread with the main window's side: the last part's result
// queues the file, the thread decodes it in synchronised calls to this
// (main) thread, and FileDecoded takes it off the queue; the hold for space
// is released by the one-second watcher.
#include "BuildPaths.h"
#include "DecoderMainHostFixture.h"

namespace {

class DecoderMainHostTest : public DecoderMainHostFixture {};

TEST_F(DecoderMainHostTest, LastPartQueuesTheFileAndItIsDecodedAndTakenOffTheQueue) {
  addFile();
  ASSERT_TRUE(spinUntil([&] { return m_host.DecoderIdle; }));
  finishParts();
  EXPECT_FALSE(m_host.DecoderIdle);
  EXPECT_TRUE(m_file->DecodePending);
  ASSERT_TRUE(decodedAndGone());
  EXPECT_EQ(decoded(), m_original);
  EXPECT_EQ(m_model.collectionCount(), 0);
  EXPECT_TRUE(spinUntil([&] { return m_host.DecoderIdle; }));
}

// In a pool, one thread says it is idle while another may be in the middle
// of a file (or about to take the job that came meanwhile): the decoder is
// idle only when no thread works on a job it took.
TEST_F(DecoderMainHostTest, AThreadInTheMiddleOfAFileKeepsTheDecoderBusy) {
  bool working = false;
  m_host.onDecoded = [&] {
    // Another thread of the pool found the list empty just before this one
    // took its job: the flag says idle, the thread still works.
    m_host.SetIdle();
    m_host.DecoderIdle = true;
    working = m_host.anyThreadWorking();
  };
  addFile();
  finishParts();
  ASSERT_TRUE(decodedAndGone());
  m_host.onDecoded = nullptr;
  EXPECT_TRUE(working);
  EXPECT_TRUE(spinUntil([&] { return !m_host.anyThreadWorking(); }));
}

// The parts of a decoded file are handed on only once the queue took the
// file off (they go when the saved queue no longer lists it); without a
// taker they go at once.
TEST_F(DecoderMainHostTest, PartsOfADecodedFileGoOnlyAfterTheQueueStruckItOff) {
  QStringList handed;
  bool fileStillQueued = true;
  m_host.setPartDisposal([&](const QStringList &files, const QString &folder, const QString &) {
    fileStillQueued = m_model.FindFileById(m_fileId) != nullptr;
    handed = files;
    handed << folder;
  });
  addFile();
  const QString folder = partFolder();
  finishParts();
  ASSERT_TRUE(decodedAndGone());
  EXPECT_EQ(decoded(), m_original);
  EXPECT_FALSE(fileStillQueued);
  ASSERT_FALSE(handed.isEmpty());
  EXPECT_EQ(handed.last(), folder);
  for (const QString &path : handed.mid(0, handed.size() - 1)) {
    EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path); // still there
  }
}

// The hold pauses downloading until the file is decoded.
TEST_F(DecoderMainHostTest, HoldForSpaceIsReleasedByTheWatcher) {
  bool pauseDown = false;
  m_host.setPauseButton({[&] { return pauseDown; }, [&](bool down) { pauseDown = down; }});
  addFile();
  m_free = 100;
  finishParts();
  ASSERT_TRUE(spinUntil([&] { return m_host.DecoderHeldForSpace; }));
  EXPECT_EQ(m_host.SpaceNeeded, 6000);
  EXPECT_EQ(m_host.SpaceDrive, m_coll->DownloadDir);
  EXPECT_TRUE(pauseDown);
  EXPECT_TRUE(m_host.PausedForSpace);
  // Still short: the watcher keeps the hold; a new job does not wake it.
  m_host.WatchSpaceHold();
  m_host.ResumeDecoder();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(m_host.DecoderHeldForSpace);
  EXPECT_NE(m_model.FindFileById(m_fileId), nullptr);

  LogQueue.clear();
  m_free = 6001;
  m_host.WatchSpaceHold();
  EXPECT_FALSE(m_host.DecoderHeldForSpace);
  EXPECT_TRUE(m_host.SpaceDrive.isEmpty());
  bool logged = false;
  for (const auto &e : LogQueue.takeAll())
    logged |= e->Text.endsWith(QStringLiteral("[Dec] Resuming thread.")) && e->Level == 1;
  EXPECT_TRUE(logged);
  ASSERT_TRUE(decodedAndGone());
  EXPECT_EQ(decoded(), m_original);
  EXPECT_FALSE(pauseDown);
  EXPECT_FALSE(m_host.PausedForSpace);
}

} // namespace

namespace {

QByteArray fixture(const char *name) {
  QFile f(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/yenc/") + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// yEnc articles whose headers real posters got wrong: one without name=
// takes the name the queue shows for the file (from the NZB's subject), one
// with a garbled ypart line keeps its own. Both come out whole.
TEST_F(DecoderMainHostTest, HeadersWithoutANameOrWithAGarbledPartLineDecodeWhole) {
  const struct {
    const char *fixture;
    QString expectedName;
  } cases[] = {{"noname.ync", QStringLiteral("holiday.mkv")},
               {"garbled-ypart.ync", QStringLiteral("garbled.bin")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fixture);
    addFile({fixture(c.fixture)}, QStringLiteral("[3/7] - \"holiday.mkv\" yEnc (1/1)"));
    finishParts();
    ASSERT_TRUE(decodedAndGone());
    const QByteArray data = bytesOf(decodedPath(c.expectedName));
    EXPECT_EQ(data.size(), 38400);
    EXPECT_EQ(Crc32Of(data), 0x6BB638F1u);
  }
  EXPECT_EQ(QDir(m_dest).entryList(QDir::Files).size(), 2);
}

} // namespace

// The real program from outside with "/connect NZB /quitwhendone" while
// downloading is paused for lack of disk space: it says once on standard
// error why it waits (the run cannot end until the user or the disk acts),
// and keeps waiting; a run with room enough never says it.
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "ServedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"

#include <ostream>

namespace quit_when_done_waits {
namespace {

const QString Said = QStringLiteral("Waiting: downloading is paused because the drive of");

struct WaitCase {
  const char *name;
  QByteArray settings;  // beside the fixture's
  qint64 fileSizeLimit; // -1: none; else every larger file fails as on a full disk
  const char *reason;   // in the line said; null: the run ends by itself, saying nothing
};

void PrintTo(const WaitCase &c, std::ostream *os) {
  *os << c.name;
}

const WaitCase Cases[] = {
    // The free-space guard: less free than the setting keeps free.
    {"DriveBelowTheFreeSpaceSetting", "[Basic]\r\nLowFreeSpace=2000000000", -1,
     "MB free, less than the 2000000000 MB the settings keep free"},
    // The decoder's hold: the decoded file does not fit.
    {"DecodedFileDoesNotFit", "[Basic]\r\nLowFreeSpace=1", 600'000,
     "has no room for the file being decoded"},
    {"RoomEnough", "[Basic]\r\nLowFreeSpace=1", -1, nullptr},
};

class QuitWhenDoneWaits : public ProgramFixture, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(QuitWhenDoneWaits, SaysOnceWhyItWaitsForDiskSpace) {
  const WaitCase &c = GetParam();
  SamplePosting posting(home.filePath("posting"));
  QString error;
  ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
  NewsServerProcess server;
  servePosting(server, posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  writeSettings(c.settings);

  ProgramProcess program;
  program.setFileSizeLimit(c.fileSizeLimit);
  ASSERT_TRUE(program.start({posting.nzbPath(), "/connect", "/quitwhendone"}));
  if (!c.reason) {
    ASSERT_TRUE(program.waitForExit(60000)) << qPrintable(program.output());
    EXPECT_FALSE(program.output().contains(QStringLiteral("Waiting:")))
        << qPrintable(program.output());
    return;
  }
  ASSERT_TRUE(
      spinUntil([&] { return program.output().contains(Said) || !program.running(); }, 60000))
      << qPrintable(program.output());
  // Said once, with its reason, and the run goes on waiting.
  spinFor(3000, [&] { return !program.running(); });
  const QString said = program.output();
  EXPECT_TRUE(program.running()) << qPrintable(said);
  EXPECT_EQ(said.count(Said), 1) << qPrintable(said);
  EXPECT_TRUE(said.contains(QString::fromLatin1(c.reason))) << qPrintable(said);
  EXPECT_TRUE(program.terminate(60000)) << qPrintable(program.output());
}

INSTANTIATE_TEST_SUITE_P(Waits, QuitWhenDoneWaits, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<WaitCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace quit_when_done_waits

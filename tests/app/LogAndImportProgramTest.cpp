// The daily log and the NZB import as the user meets them: the real program
// killed with SIGKILL keeps what it logged, text from outside (a file name, a
// server's reply) reaches the log escaped, the import's warnings break their
// lines cleanly, and a compressed NZB given on the command line is imported.
#include "BuildPaths.h"
#include "ProgramFixture.h"
#include "engine/queue/QueueModel.h"
#include "support/ArchiveFixtures.h"
#include "support/NewsServerProcess.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QProcess>

#include <string>

namespace {

QByteArray readLogFolder(const QString &folder) {
  QByteArray text;
  for (const QString &name : QDir(folder).entryList({"*.log"}, QDir::Files, QDir::Name)) {
    QFile file(folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::ReadOnly)) {
      text += file.readAll();
    }
  }
  return text;
}

// True when every CR is part of a line's CR LF end.
bool onlyLineEndsBreakLines(const QByteArray &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
      return false;
    }
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      return false;
    }
  }
  return true;
}

// An NZB of one file whose subject and date are given.
QByteArray oneFileNzb(const QByteArray &subject, const QByteArray &date) {
  return "<nzb><file poster=\"p\" date=\"" + date + "\" subject=\"" + subject +
         "\"><groups><group>a.b</group></groups><segments><segment bytes=\"10\" "
         "number=\"1\">one@h</segment></segments></file></nzb>";
}

class LogAndImportProgram : public ProgramFixture {
protected:
  // The program in process, with the file written under name given on its
  // command line.
  void startWithNzb(const QString &name, const QByteArray &bytes) {
    writeServers(1, {1});
    writeSettings();
    start();
    const QString nzb = home.filePath(name);
    ASSERT_TRUE(writeFileBytes(nzb, bytes));
    runtime->processcmdlineparametars({"zendrik", nzb});
  }
};

// Lines reach the daily file within moments, not at the minute's flush, so a
// SIGKILL loses none of them; a file name and a server reply with control
// characters in them stand there escaped, each entry on one line.
TEST_F(LogAndImportProgram, KilledProgramKeepsItsEscapedLogLines) {
  testsupport::GeneratedPosting posting;
  posting.seed = 5;
  posting.fileSize = 200000;
  posting.partSize = 100000;
  posting.name = "sample.par2";
  // The server refuses the login with a reply full of control characters.
  NewsServerProcess server;
  server.addAccount(QStringLiteral("user"), QStringLiteral("secret"));
  server.addFault(
      QStringLiteral("respond cmd=AUTHINFO text=481 No\x1b[31m such\x7f user\rFAKE LINE"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {1}, QStringLiteral("user"), QStringLiteral("secret"));
  writeSettings();
  const QString nzb = home.filePath(QStringLiteral("in\x1b[2J\x7f.nzb"));
  ASSERT_TRUE(writeFileBytes(nzb, QByteArray::fromStdString(testsupport::generatedNzb(
                                      {posting}, "alt.binaries.zendrik.test"))));

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  const QString binary = qEnvironmentVariable("ZENDRIK_PROGRAM");
  program.start(binary.isEmpty() ? QStringLiteral(ZENDRIK_BINARY_DIR "/src/app/zendrik") : binary,
                {nzb, QStringLiteral("/connect")});
  ASSERT_TRUE(program.waitForStarted(testWaitMs(10000))) << qPrintable(program.errorString());

  const QString logFolder = home.dataFolder() + QStringLiteral("/log");
  const auto logged = [&] {
    const QByteArray text = readLogFolder(logFolder);
    return text.contains(" imported - 1 files") && text.contains("FAKE LINE");
  };
  const bool seen = spinUntil(logged, 30000);
  program.kill(); // SIGKILL: no shut-down, no flush
  program.waitForFinished(testWaitMs(10000));
  ASSERT_TRUE(seen) << "the log file holds:\n" << readLogFolder(logFolder).constData();

  const QByteArray text = readLogFolder(logFolder);
  EXPECT_TRUE(text.contains("] started.\r\n")) << text.constData();
  EXPECT_TRUE(text.contains("in\\x1B[2J\\x7F.nzb imported - 1 files")) << text.constData();
  EXPECT_TRUE(text.contains(") - 481 No\\x1B[31m such\\x7F user\\rFAKE LINE")) << text.constData();
  for (const char raw : {'\x1b', '\x7f', '\0'}) {
    EXPECT_FALSE(text.contains(raw)) << int(raw);
  }
  EXPECT_TRUE(onlyLineEndsBreakLines(text));
  EXPECT_FALSE(text.contains("\r\nFAKE LINE"));
}

// The import's warnings (no PAR2 data, an age above 1200 days) are logged as
// one line each, and the questions they raise break their lines with CR LF
// only (no literal "\n" left in them).
TEST_F(LogAndImportProgram, ImportWarningsAreSingleLogLinesAndTheirTextsBreakCleanly) {
  startWithNzb("old.nzb", oneFileNzb("old.rar (1/1)", "1000"));
  const auto warned = [&] {
    const QByteArray text = readLogFolder(DataDir + "log");
    return text.contains("it has no PAR2 data") && text.contains("older than 1200 days");
  };
  ASSERT_TRUE(spinUntil(warned, 10000)) << readLogFolder(DataDir + "log").constData();
  const QByteArray text = readLogFolder(DataDir + "log");
  EXPECT_TRUE(onlyLineEndsBreakLines(text));
  EXPECT_FALSE(text.contains("\\n")) << text.constData();
  EXPECT_FALSE(text.contains("\\r")) << text.constData();
  QStringList texts;
  for (const TCollectionQuestion &q : runtime->questions().waiting()) {
    texts << q.Text;
  }
  ASSERT_GE(texts.size(), 2);
  for (const QString &t : texts) {
    EXPECT_FALSE(t.contains("\\n")) << qPrintable(t);
    EXPECT_EQ(t.count('\n'), t.count("\r\n")) << qPrintable(t);
  }
  EXPECT_TRUE(texts.contains("Age of the collection:\r\nold\r\nis older then 1200 days!\r\nYou "
                             "will not be refunded for unsuccessful download."))
      << qPrintable(texts.join('|'));
  runtime->terminate();
}

// "name.nzb.gz" on the command line becomes a collection like "name.nzb".
TEST_F(LogAndImportProgram, CompressedNzbOnTheCommandLineIsImported) {
  startWithNzb("Packed.Show.nzb.gz", gzipFixture(oneFileNzb("s.par2 (1/1)", "1700000000")));
  ASSERT_TRUE(spinUntil([&] { return runtime->engine().queue().collectionCount() == 1; }, 10000))
      << readLogFolder(DataDir + "log").constData();
  EXPECT_EQ(runtime->engine().queue().collection(0)->Name, "Packed.Show");
  EXPECT_EQ(runtime->engine().queue().collection(0)->child(0)->Name, "s.par2");
  runtime->terminate();
}

} // namespace

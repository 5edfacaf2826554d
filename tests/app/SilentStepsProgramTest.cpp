// Steps the program takes without a word are said: a posting whose PAR2 set
// (made by the real par2) covers a ZIP archive posted under an obfuscated
// name and a 7z archive. The real program (zendrik /connect NZB
// /quitwhendone) renames the ZIP back to its name in the set and says so
// with both names, and says of each archive that it is left as it is (only
// RAR archives are extracted), and names the data file beside the set that
// no set checks; exit 0, "Download complete" once.
#include "ProgramFiles.h"
#include "ProgramHome.h"
#include "support/ArchiveFixtures.h"
#include "support/NewsServerProcess.h"
#include "support/Par2Corpus.h"
#include "support/SamplePosting.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace silent_steps {
namespace {

QByteArray randomBytes(qsizetype size, quint32 seed) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator gen(seed);
  for (qsizetype i = 0; i < size; ++i) {
    data[i] = char(gen.generate());
  }
  return data;
}

bool writeBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(SilentStepsProgram, RenamesAndArchivesLeftAsTheyAreAreSaid) {
  if (!testsupport::Par2ProgramAvailable()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString source = folder.filePath("source");
  ASSERT_TRUE(QDir().mkpath(source));
  ASSERT_TRUE(
      writeZipFixture(source + "/packed.zip", {{"inside.bin", randomBytes(60'000, 1)}}, true));
  // A 7z archive as its signature tells one: nothing here reads further.
  ASSERT_TRUE(writeBytes(source + "/packed.7z",
                         QByteArray("7z\xBC\xAF\x27\x1C\x00\x04", 8) + randomBytes(40'000, 2)));
  QProcess par2;
  par2.setWorkingDirectory(source);
  par2.setProcessChannelMode(QProcess::MergedChannels);
  par2.start("par2", {"create", "-q", "-t1", "-s4096", "-c10", "-n1", "packed.par2", "packed.zip",
                      "packed.7z"});
  ASSERT_TRUE(par2.waitForFinished(testWaitMs(60000)) && par2.exitCode() == 0)
      << qPrintable(QString::fromUtf8(par2.readAll()));

  QList<testsupport::Par2PostedFile> files;
  for (const QString &name : QDir(source).entryList(QDir::Files, QDir::Name)) {
    testsupport::Par2PostedFile f;
    f.name = name == "packed.zip" ? QStringLiteral("q7x2k9.bin") : name; // obfuscated
    f.original = f.posted = fileBytes(source + '/' + name);
    f.dataFile = !name.endsWith(".par2");
    f.recoveryVolume = name.contains(".vol");
    files << f;
  }
  testsupport::Par2PostedFile beside; // a data file the set does not name
  beside.name = QStringLiteral("beside.bin");
  beside.original = beside.posted = randomBytes(20'000, 3);
  beside.dataFile = true;
  files << beside;
  const QString nzb = folder.filePath("packed.nzb");
  QString error;
  ASSERT_TRUE(testsupport::WritePar2Posting(files, folder.filePath("spool"), nzb,
                                            SamplePosting::Group, &error))
      << qPrintable(error);
  NewsServerProcess server;
  server.addSpool(folder.filePath("spool"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());

  ProgramHome home(folder.filePath("home"));
  ASSERT_TRUE(home.writeServers(server.port(), {4}).isEmpty());
  ASSERT_TRUE(home.writeSettings("[UIMisc]\r\nLanguage=en\r\n").isEmpty());
  ASSERT_TRUE(home.start({"/connect", nzb, "/quitwhendone"}));
  ASSERT_TRUE(home.process().waitForExit(120000)) << qPrintable(home.process().output());
  const QString log = home.log();
  EXPECT_EQ(home.process().exitCode(), 0) << qPrintable(log);
  EXPECT_EQ(log.count(QLatin1String("Download complete")), 1) << qPrintable(log);
  EXPECT_EQ(log.count("q7x2k9.bin renamed to packed.zip, its name in the set packed.par2"), 1)
      << qPrintable(log);
  EXPECT_EQ(log.count("packed.zip\" is a ZIP archive, left as it is"), 1) << qPrintable(log);
  EXPECT_EQ(log.count("packed.7z\" is a 7z archive, left as it is"), 1) << qPrintable(log);
  EXPECT_FALSE(findFile(home.downloads(), "packed.zip").isEmpty());
  const QRegularExpression unchecked(
      QStringLiteral("Not checked by any PAR2 set of \"packed\": [^\\n]*/beside\\.bin\\b"));
  EXPECT_EQ(log.count(unchecked), 1) << qPrintable(log);
}

} // namespace
} // namespace silent_steps

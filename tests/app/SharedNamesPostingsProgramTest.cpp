// One NZB holding three postings of one release, each with its own PAR2 set
// "release.par2" and its own RAR volumes "release.partN.rar" (made by the
// real rar and par2), one volume of the second posting spoilt on its way:
// the real program (zendrik /connect NZB /quitwhendone) keeps every
// posting, each after the first in a folder of its own, checks each file
// against its own set, repairs the second posting with its own recovery
// volumes and extracts all three archives, exit 0, "Download complete"
// once, no file left unchecked.
#include "ProgramFiles.h"
#include "ProgramHome.h"
#include "engine/archive/UnrarProgram.h"
#include "support/NewsServerProcess.h"
#include "support/Par2Corpus.h"
#include "support/RarVolumeSet.h"
#include "support/SamplePosting.h"
#include "support/TestFiles.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace shared_names_postings {
namespace {

constexpr int Postings = 3;
constexpr qint64 DataSize = 150'000;

// The bytes MakeRarVolumeSet stores for that seed.
QByteArray dataOf(quint32 seed) {
  QByteArray data(DataSize, Qt::Uninitialized);
  QRandomGenerator gen(seed);
  for (qint64 i = 0; i < data.size(); ++i) {
    data[i] = char(gen.generate());
  }
  return data;
}

// The <file> elements of an NZB document.
QByteArray fileElements(const QByteArray &nzb) {
  const qsizetype first = nzb.indexOf("<file ");
  const qsizetype last = nzb.lastIndexOf("</file>");
  return first < 0 || last < 0 ? QByteArray() : nzb.mid(first, last + 7 - first) + "\n";
}

// The message id of the first segment of the file whose subject names `name`.
QString firstSegmentOf(const QByteArray &nzb, const QString &name) {
  const QString text = QString::fromUtf8(nzb);
  const qsizetype at = text.indexOf(QStringLiteral("&quot;") + name + QStringLiteral("&quot;"));
  const QRegularExpression segment(QStringLiteral("<segment [^>]*>([^<]+)</segment>"));
  const QRegularExpressionMatch m = segment.match(text, at < 0 ? 0 : at);
  return at < 0 || !m.hasMatch() ? QString() : m.captured(1);
}

TEST(SharedNamesPostingsProgram, EveryPostingChecksRepairsAndExtractsItsOwnFiles) {
  if (!testsupport::Par2ProgramAvailable() || !testsupport::RarProgramAvailable() ||
      UnrarProgram::installed().isEmpty()) {
    GTEST_SKIP() << "par2, rar or unrar is not installed";
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  NewsServerProcess server;
  QByteArray files;
  for (int k = 1; k <= Postings; ++k) {
    const QString work = folder.filePath(QStringLiteral("posting-%1").arg(k));
    testsupport::RarVolumeSetSpec spec;
    spec.baseName = QStringLiteral("release");
    spec.dataSize = DataSize;
    spec.seed = quint32(k);
    spec.volumeKB = 64;
    QString error;
    const QStringList volumes = testsupport::MakeRarVolumeSet(work + "/rar", spec, &error);
    ASSERT_EQ(volumes.size(), 3) << qPrintable(error);
    TSampleLayout layout = ReadyFilesLayout(spec.baseName, volumes);
    layout.MessageIdPrefix = QStringLiteral("p%1.").arg(k);
    SamplePosting posting(work, layout);
    ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
    ASSERT_TRUE(posting.hasPar2());
    server.addSpool(posting.spoolFolder());
    const QByteArray nzb = fileBytes(posting.nzbPath());
    files += fileElements(nzb);
    if (k == 2) {
      const QString spoilt = firstSegmentOf(nzb, QStringLiteral("release.part2.rar"));
      ASSERT_FALSE(spoilt.isEmpty());
      server.addFault(QStringLiteral("corrupt bytes=1 id=") + spoilt);
    }
  }
  const QString nzb = folder.filePath("release.nzb");
  {
    QFile out(nzb);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n" +
              files + "</nzb>\n");
  }
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());

  ProgramHome home(folder.filePath("home"));
  ASSERT_TRUE(home.writeServers(server.port(), {4}).isEmpty());
  ASSERT_TRUE(home.writeSettings("[UIMisc]\r\nLanguage=en\r\n").isEmpty());
  ProgramProcess &program = home.process();
  ASSERT_TRUE(home.start({"/connect", nzb, "/quitwhendone"}));
  ASSERT_TRUE(program.waitForExit(180000)) << qPrintable(program.output());
  const QString log = home.log();
  EXPECT_EQ(program.exitCode(), 0) << qPrintable(log);
  EXPECT_EQ(log.count(QLatin1String("Download complete")), 1) << qPrintable(log);
  EXPECT_TRUE(log.contains("3 postings share file names")) << qPrintable(log);
  EXPECT_TRUE(log.contains("Par2 repair successful")) << qPrintable(log);
  EXPECT_FALSE(log.contains("Not checked by any PAR2 set")) << qPrintable(log);
  EXPECT_FALSE(log.contains("dupes")) << qPrintable(log);

  // Each posting's archive came out whole, each in a folder of its own.
  QList<QByteArray> extracted;
  QStringList where;
  for (QDirIterator it(home.downloads(), {QStringLiteral("release.bin")}, QDir::Files,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString path = it.next();
    extracted << fileBytes(path);
    where << QFileInfo(path).absolutePath();
  }
  ASSERT_EQ(extracted.size(), Postings)
      << qPrintable(filesBelow(home.downloads()).join(", ")) << "\n"
      << qPrintable(log);
  where.removeDuplicates();
  EXPECT_EQ(where.size(), Postings);
  for (int k = 1; k <= Postings; ++k) {
    EXPECT_EQ(extracted.count(dataOf(quint32(k))), 1) << "posting " << k;
  }
}

} // namespace
} // namespace shared_names_postings

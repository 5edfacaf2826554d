// The decoder thread assembles part folders and cached parts into files: every
// encoding, CRC failures and missing parts, part placement by begin=, naming
// and the case options.
#include "DecoderThreadFixture.h"
#include "support/ArticleEncoder.h"

#include <QFileInfo>

namespace {

// One row of the encoding table. The articles are built by a function, so the same row can make
// its posting once for the part files and again for the cache. The undecoded flag selects the
// expectations for text without encoding markers.
struct TEncodingCase {
  const char *label;
  QString expectedName;
  bool undecoded = false;
  // The articles of the posting for the original file.
  std::function<QList<QByteArray>(const QByteArray &)> articles;
};

// Cuts at 1800 bytes, which is 40 full lines of 45 bytes, so no encoded line is split between two
// articles. The last article takes all the rest: 6000 bytes give pieces of 1800, 1800 and 2400.
QList<QByteArray> lineParts(const QByteArray &file, bool xx) {
  // Three articles: the begin line with the first piece, a middle piece, the
  // last piece with the end lines.
  const qsizetype piece = 45 * 40;
  auto lines = [&](const QByteArray &d) {
    return xx ? XXEncodeLines(d, true) : UUEncodeLines(d, true);
  };
  QList<QByteArray> parts;
  // The name and the start of the encoding stand in the first article alone; the other two are
  // bare data lines that rely on their part number for their place.
  parts << "begin 644 lines.dat\r\n" + lines(file.left(piece));
  parts << lines(file.mid(piece, piece));
  // A line of length zero closes the data before the end line. Zero is written as a backquote in
  // UU and as a plus sign in XX.
  parts << lines(file.mid(2 * piece)) + (xx ? "+\r\nend\r\n" : "`\r\nend\r\n");
  return parts;
}

// The fixtures are captured by value because the functions run after these locals are gone. With
// the 6000 bytes used below, the cut at 2500 gives parts of 2500, 2500 and 1000. The Unknown row
// has no name in its articles, so its expected name is the job's subject with .txt added.
std::vector<TEncodingCase> encodingCases() {
  TYencFixture named;
  named.Name = "Movie.Part.bin";
  TLineFixture b64;
  b64.Name = "mime.dat";
  return {
      {"yEnc single", "Movie.Part.bin", false,
       [named](const QByteArray &f) { return QList<QByteArray>{YencArticle(f, named)}; }},
      {"yEnc multi", "Movie.Part.bin", false,
       [named](const QByteArray &f) { return YencPosting(f, 2500, named); }},
      {"UU", "lines.dat", false, [](const QByteArray &f) { return lineParts(f, false); }},
      {"XX", "lines.dat", false, [](const QByteArray &f) { return lineParts(f, true); }},
      {"Base64", "mime.dat", false,
       [b64](const QByteArray &f) { return QList<QByteArray>{Base64Article(f, b64)}; }},
      {"Unknown", "Some subject.txt", true,
       [](const QByteArray &) {
         return QList<QByteArray>{"plain text, part one\r\n", "and part two\r\n"};
       }},
  };
}

class DecoderAssemblyTest : public DecoderThreadFixture {};

// Runs the six rows twice, from part files under the even ids and from the cache under the odd
// ones, which makes twelve jobs, id0 to id11. All are queued before the thread starts and checked
// after the last report.
TEST_F(DecoderAssemblyTest, EveryEncodingFromPartFilesAndFromTheCache) {
  const QByteArray original = RandomBytes(6000, 11);
  const std::vector<TEncodingCase> cases = encodingCases();
  int n = 0;
  for (const TEncodingCase &c : cases) {
    for (bool cached : {false, true}) {
      const QString id = QStringLiteral("id%1").arg(n++);
      // Rows share file names, so each job gets a folder of its own; in a common one the second
      // Movie.Part.bin would meet a taken name.
      const QString dest = m_dest + QLatin1Char('/') + id;
      const QList<QByteArray> parts = c.articles(original);
      for (int p = 0; p < parts.size(); ++p)
        cached ? cachePart(id, p + 1, parts[p]) : writePart(id, p + 1, parts[p]);
      queue(id, int(parts.size()), QStringLiteral("Some subject"), dest);
    }
  }
  runJobs(n);
  // The ids are counted afresh, so this loop must visit the cases in the same order as the one
  // that queued them.
  n = 0;
  for (const TEncodingCase &c : cases) {
    for (bool cached : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (cached ? " cached" : " files"));
      const QString id = QStringLiteral("id%1").arg(n++);
      const TDecodedReport r = m_host.report(id);
      EXPECT_EQ(r.Path, m_dest + QLatin1Char('/') + id + QLatin1Char('/') + c.expectedName);
      const QByteArray out = fileBytes(r.Path);
      EXPECT_FALSE(QFileInfo::exists(partFolder(id)));
      if (c.undecoded) {
        EXPECT_EQ(out, "plain text, part one\r\nand part two\r\n");
        EXPECT_TRUE(r.NoPostProcessing);
        // Unrecognised text is passed through as it is and reported with the CRC text 0 and no
        // MD5, not with digests of the bytes written.
        EXPECT_EQ(r.Crc, QStringLiteral("0"));
        EXPECT_TRUE(r.Md5.isEmpty());
        continue;
      }
      EXPECT_EQ(out, original);
      EXPECT_FALSE(r.NoPostProcessing);
      EXPECT_EQ(r.Crc, QString::fromLatin1(CrcHex(Crc32Of(original))));
      EXPECT_EQ(r.Md5, Md5Of(original));
    }
  }
  // Assembly has to take the cached parts out again; an entry or byte count left here would mean
  // that a finished file still holds cache memory.
  EXPECT_EQ(m_cache.entryCount(), 0);
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 0);
}

// The three postings differ only in part 2: a right CRC, a wrong one and none. Both of the latter
// make the file broken. The posted name Set.RAR is neither all lower nor all upper case, so each
// expected name shows that one of the two case options acted.
TEST_F(DecoderAssemblyTest, WrongPartCrcMarksTheFileBroken) {
  const QByteArray original = RandomBytes(7000, 3);
  TYencFixture good, wrong, none;
  good.Name = wrong.Name = none.Name = "Set.RAR";
  wrong.PartCrc = TFixtureCrc::Wrong;
  none.PartCrc = TFixtureCrc::Missing;
  none.FileCrcOnLastPart = false;
  m_host.Settings.LowercaseOKfile = true;
  m_host.Settings.Uppercasebrokenfile = true;
  struct Case {
    const char *id;
    const TYencFixture *second;
    QString name;
  };
  const Case cases[] = {{"good", &good, QStringLiteral("set.rar")},
                        {"wrong", &wrong, QStringLiteral("SET.RAR")},
                        {"nocrc", &none, QStringLiteral("SET.RAR")}};
  for (const Case &c : cases) {
    const QString dest = m_dest + QLatin1Char('/') + QLatin1String(c.id);
    writePart(QLatin1String(c.id), 1, YencPartArticle(original, 1, 3, 1, 3000, good));
    writePart(QLatin1String(c.id), 2, YencPartArticle(original, 2, 3, 3001, 6000, *c.second));
    writePart(QLatin1String(c.id), 3, YencPartArticle(original, 3, 3, 6001, 7000, good));
    queue(QLatin1String(c.id), 3, QStringLiteral("s"), dest);
  }
  runJobs(3);
  // Reading the log empties it, so the lines are kept here for the check after the loop.
  const QStringList log = logLines();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    const TDecodedReport r = m_host.report(QLatin1String(c.id));
    EXPECT_EQ(QFileInfo(r.Path).fileName(), c.name);
    // The data stays in the file.
    EXPECT_EQ(fileBytes(r.Path), original);
  }
  // The log gives the name as posted, before the case option turns it into SET.RAR.
  EXPECT_TRUE(anyContains(log, QStringLiteral("File Set.RAR part 2 failed crc check [Expected ")));
}

// Missing parts: without CorrectPartOffset the next part follows on; with it
// each part lies at its begin= and a missing one leaves a hole of zeros.
TEST_F(DecoderAssemblyTest, MissingPartsAreLoggedAndLeaveHoles) {
  // Part 3 holds the last 3000 of 9000 bytes. Without offsets the file is just those 3000 bytes;
  // with them it is 9000 bytes long and starts with 6000 zeros.
  const QByteArray original = RandomBytes(9000, 5);
  const QList<QByteArray> parts = YencPosting(original, 3000);
  for (bool offsets : {false, true}) {
    const QString id = offsets ? QStringLiteral("offsets") : QStringLiteral("plain");
    writePart(id, 3, parts[2]); // parts 1 and 2 missing
  }
  m_host.Settings.CorrectPartOffset = false;
  queue(QStringLiteral("plain"), 3, QStringLiteral("s"), m_dest + QStringLiteral("/plain"));
  runJobs(1);
  const TDecodedReport plain = m_host.report(QStringLiteral("plain"));
  EXPECT_EQ(fileBytes(plain.Path), original.mid(6000));
  EXPECT_EQ(plain.Crc, QString::fromLatin1(CrcHex(Crc32Of(original.mid(6000)))));
  const QStringList log = logLines();
  EXPECT_TRUE(anyContains(log, QStringLiteral(" is missing part 1")));
  EXPECT_TRUE(anyContains(log, QStringLiteral(" is missing part 2")));

  // The first job has been reported by now, so the option changes between two jobs of the same
  // running thread.
  m_host.Settings.CorrectPartOffset = true;
  queue(QStringLiteral("offsets"), 3, QStringLiteral("s"), m_dest + QStringLiteral("/offsets"));
  // The thread already runs, so this waits directly instead of calling runJobs. Reports are
  // counted from the start of the test, hence 2 for the second job.
  ASSERT_TRUE(m_host.waitReports(2));
  const TDecodedReport holes = m_host.report(QStringLiteral("offsets"));
  const QByteArray expected = QByteArray(6000, '\0') + original.mid(6000);
  EXPECT_EQ(fileBytes(holes.Path), expected);
  EXPECT_EQ(holes.Crc, QString::fromLatin1(CrcHex(Crc32Of(expected))));
  EXPECT_EQ(holes.Md5, Md5Of(expected));
}

// Holes anywhere (start, middle, end, several) are zeros in the file and in
// its CRC-32 and MD5, whether the parts come from the cache or part files.
TEST_F(DecoderAssemblyTest, HolesCountAsZerosInTheDigests) {
  const QByteArray original = RandomBytes(12'000, 6);
  const QList<QByteArray> parts = YencPosting(original, 2000); // six parts
  const struct {
    const char *id;
    QList<int> present;
    bool cached;
  } cases[] = {
      {"start", {2, 3, 4, 5, 6}, false}, {"middle", {1, 2, 4, 6}, true}, {"end", {1, 2, 3}, false},
      {"several", {2, 4}, true},         {"only last", {6}, true},
  };
  m_host.Settings.CorrectPartOffset = true;
  // Started before there are jobs, so the parts of a case must be complete before it is queued:
  // the thread may take the job at once.
  start();
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    // Starting from zeros at full size makes holes at the end count too: the case with parts 1 to
    // 3 must still give 12000 bytes, the last 6000 of them zeros.
    QByteArray expected(original.size(), '\0');
    for (int p : c.present) {
      if (c.cached)
        cachePart(QLatin1String(c.id), p, parts[p - 1]);
      else
        writePart(QLatin1String(c.id), p, parts[p - 1]);
      // Part numbers start at 1, so part 4 covers the bytes from offset 6000 up to 7999.
      expected.replace((p - 1) * 2000, 2000, original.mid((p - 1) * 2000, 2000));
    }
    queue(QLatin1String(c.id), 6, QStringLiteral("s"), m_dest + QLatin1Char('/') + c.id);
    ASSERT_TRUE(m_host.waitReports(++n));
    const TDecodedReport r = m_host.report(QLatin1String(c.id));
    EXPECT_EQ(fileBytes(r.Path), expected);
    EXPECT_EQ(r.Crc, QString::fromLatin1(CrcHex(Crc32Of(expected))));
    EXPECT_EQ(r.Md5, Md5Of(expected));
  }
}

// Part file 1 holds the last quarter of the original and part file 4 the first. With offsets the
// file must come out in its true order, and so must its MD5, which depends on the order of the
// bytes although the parts are numbered backwards.
TEST_F(DecoderAssemblyTest, CorrectPartOffsetPlacesPartsByBegin) {
  const QByteArray original = RandomBytes(10'000, 8);
  const QList<QByteArray> parts = YencPosting(original, 2500);
  // Stored in the reverse order of their place in the file.
  for (const char *id : {"placed", "joined"})
    for (int p = 0; p < 4; ++p)
      writePart(QLatin1String(id), p + 1, parts[3 - p]);
  m_host.Settings.CorrectPartOffset = true;
  queue(QStringLiteral("placed"), 4, QStringLiteral("s"), m_dest + QStringLiteral("/placed"));
  runJobs(1);
  const TDecodedReport placed = m_host.report(QStringLiteral("placed"));
  EXPECT_EQ(fileBytes(placed.Path), original);
  EXPECT_EQ(placed.Crc, QString::fromLatin1(CrcHex(Crc32Of(original))));
  EXPECT_EQ(placed.Md5, Md5Of(original));

  m_host.Settings.CorrectPartOffset = false;
  queue(QStringLiteral("joined"), 4, QStringLiteral("s"), m_dest + QStringLiteral("/joined"));
  ASSERT_TRUE(m_host.waitReports(2));
  // Without offsets the part number alone decides, so the quarters stand in reverse: from 7500,
  // 5000, 2500 and 0.
  const QByteArray joined = original.mid(7500) + original.mid(5000, 2500) +
                            original.mid(2500, 2500) + original.left(2500);
  EXPECT_EQ(fileBytes(m_host.report(QStringLiteral("joined")).Path), joined);
}

// A part whose begin= lies beyond the plausible size is said so in the log
// (file and part) and written after the bytes before it; the file is not
// padded up to the header's size.
TEST_F(DecoderAssemblyTest, RejectedBeginIsLoggedAndTheFileIsNotPadded) {
  const QByteArray original = RandomBytes(768000, 10);
  QByteArray first = YencPartArticle(original, 1, 2, 1, 384000);
  QByteArray second = YencPartArticle(original, 2, 2, 384001, 768000);
  // Both headers now claim 1000000 bytes while the two parts hold 768000. The match includes the
  // following word name, so a size standing elsewhere in the article is left alone.
  for (QByteArray *a : {&first, &second})
    a->replace("size=768000 name", "size=1000000 name");
  // The false range is still 384000 bytes long, as 1284000 - 900001 + 1 shows, so only the place
  // is wrong and not the length. Part 2 is then expected at offset 384000, right behind part 1,
  // which gives back the original.
  second.replace("begin=384001 end=768000", "begin=900001 end=1284000");
  writePart(QStringLiteral("far"), 1, first);
  writePart(QStringLiteral("far"), 2, second);
  m_host.Settings.CorrectPartOffset = true;
  queue(QStringLiteral("far"), 2);
  runJobs(1);
  const TDecodedReport r = m_host.report(QStringLiteral("far"));
  EXPECT_EQ(fileBytes(r.Path), original);
  EXPECT_EQ(r.Crc, QString::fromLatin1(CrcHex(Crc32Of(original))));
  EXPECT_TRUE(anyContains(logLines(), QStringLiteral("File file.bin part 2 begin=900001 lies "
                                                     "beyond the file's size")));
}

// The case options and taken names: a decoded file never replaces another.
TEST_F(DecoderAssemblyTest, CaseOptionsAndTakenNamesNeverOverwrite) {
  const QByteArray original = RandomBytes(3000, 9);
  // A failed ASSERT leaves only this lambda, not the test. The file is closed when the lambda
  // returns, before a job can look at it.
  auto put = [&](const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  put(m_dest + QStringLiteral("/FILE.BIN"), "other upper");
  put(m_dest + QStringLiteral("/file.rar"), "other lower");
  put(m_dest + QStringLiteral("/same.bin"), "other same");
  TYencFixture broken;
  broken.Name = "file.bin";
  broken.PartCrc = TFixtureCrc::Wrong;
  TYencFixture good;
  good.Name = "File.RAR";
  TYencFixture same;
  same.Name = "same.bin";
  writePart(QStringLiteral("a"), 1, YencArticle(original, broken));
  writePart(QStringLiteral("b"), 1, YencArticle(original, good));
  writePart(QStringLiteral("c"), 1, YencArticle(original, same));
  m_host.Settings.LowercaseOKfile = true;
  m_host.Settings.Uppercasebrokenfile = true;
  queue(QStringLiteral("a"), 1);
  queue(QStringLiteral("b"), 1);
  queue(QStringLiteral("c"), 1);
  runJobs(3);
  EXPECT_EQ(QFileInfo(m_host.report(QStringLiteral("a")).Path).fileName(),
            QStringLiteral("FILE.1.BIN"));
  EXPECT_EQ(QFileInfo(m_host.report(QStringLiteral("b")).Path).fileName(),
            QStringLiteral("file.1.rar"));
  EXPECT_EQ(QFileInfo(m_host.report(QStringLiteral("c")).Path).fileName(),
            QStringLiteral("same.1.bin"));
  EXPECT_EQ(fileBytes(m_dest + QStringLiteral("/FILE.BIN")), "other upper");
  EXPECT_EQ(fileBytes(m_dest + QStringLiteral("/file.rar")), "other lower");
  EXPECT_EQ(fileBytes(m_dest + QStringLiteral("/same.bin")), "other same");
  EXPECT_EQ(fileBytes(m_host.report(QStringLiteral("a")).Path), original);
}

// A file decoded again after a crash that came before the queue heard of it:
// the same bytes under its name are that file; other bytes of the same size
// are another file.
TEST_F(DecoderAssemblyTest, TheSameBytesAlreadyUnderTheNameAreTakenNotWrittenTwice) {
  const QByteArray original = RandomBytes(5000, 3);
  QByteArray other = original;
  // One flipped bit keeps the size at 5000, so only a comparison of the content can tell the two
  // files apart.
  other[100] = char(other[100] ^ 1);
  for (const auto &[name, there] : {std::pair{"again.bin", original}, {"other.bin", other}}) {
    QFile f(m_dest + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(there);
  }
  // Both jobs decode to the original bytes and differ only in what already lies under their name.
  // The name also serves as the file id.
  for (const char *name : {"again.bin", "other.bin"}) {
    TYencFixture yenc;
    yenc.Name = name;
    const QList<QByteArray> parts = YencPosting(original, 2000, yenc);
    for (int p = 0; p < parts.size(); ++p)
      writePart(QString::fromLatin1(name), p + 1, parts[p]);
    queue(QString::fromLatin1(name), int(parts.size()));
  }
  runJobs(2);
  EXPECT_EQ(m_host.report(QStringLiteral("again.bin")).Path, m_dest + QStringLiteral("/again.bin"));
  EXPECT_EQ(m_host.report(QStringLiteral("again.bin")).Md5, Md5Of(original));
  EXPECT_EQ(QFileInfo(m_host.report(QStringLiteral("other.bin")).Path).fileName(),
            QStringLiteral("other.1.bin"));
  EXPECT_EQ(fileBytes(m_dest + QStringLiteral("/other.bin")), other);
  // Neither a numbered copy nor the work file may remain when the existing file is taken.
  EXPECT_FALSE(QFileInfo::exists(m_dest + QStringLiteral("/again.1.bin")));
  EXPECT_FALSE(QFileInfo::exists(m_dest + QStringLiteral("/zendrik.temp")));
}

TEST_F(DecoderAssemblyTest, NoPartAtAllIsReportedWithoutAPath) {
  // The empty folder is made on purpose, so that its removal can be checked below.
  QDir().mkpath(partFolder(QStringLiteral("none")));
  queue(QStringLiteral("none"), 4, QStringLiteral("lost.par2"));
  runJobs(1);
  // A job without parts still ends in a report, so whoever waits for it is not left hanging. The
  // empty path and the NoPostProcessing flag tell it from a decoded file.
  const TDecodedReport r = m_host.report(QStringLiteral("none"));
  EXPECT_TRUE(r.Path.isEmpty());
  EXPECT_TRUE(r.NoPostProcessing);
  EXPECT_TRUE(r.Md5.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(partFolder(QStringLiteral("none"))));
  const QStringList log = logLines();
  EXPECT_TRUE(anyContains(log, QStringLiteral("No files found")));
  // There was no article to take a name from, so the log identifies the job by its subject.
  EXPECT_TRUE(anyContains(log, QStringLiteral("Subject: lost.par2")));
}

} // namespace

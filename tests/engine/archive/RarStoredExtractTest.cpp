// Stored entries copied straight from the volumes: entries that span several
// volumes and several read pieces, and the checks that must hold on the way
// (CRC-32, size, volumes cut short or gone, names kept inside the folder).

#include "engine/archive/RarArchive.h"
#include "engine/archive/RarStoredReader.h"
#include "support/RarFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

namespace {

using Format = RarFixtureOptions::Format;
using Naming = RarFixtureOptions::Naming;

// One MiB is 1,048,576 bytes, so the 3,800,005 bytes of spanningEntries() need four volumes.
constexpr qint64 kVolumeData = 1024 * 1024;

// Larger than one read piece, spread over three and four volumes.
QList<RarFixtureEntry> spanningEntries() {
  // The second argument of RarFixtureNoise picks the content. The same size and number give the
  // same bytes again, so tests can rebuild what they expect to read.
  return {{"small.txt", "tiny\n"},
          {"video/a.mkv", RarFixtureNoise(2'500'000, 1)},
          {"escape/b.bin", RarFixtureNoise(1'300'000, 2)}};
}

// What one extraction reported. Results are kept in archive order with successes as 0, so a list
// also shows where the extraction stopped.
struct Extraction {
  bool ok = false;
  QList<int> results; // per processed entry
  QStringList changedVolumes;
};

// Sets its handlers anew on each call because they refer to this call's Extraction. A missing
// volume is declined, so it ends as a failure of the entry.
Extraction extract(RarArchive &rar, const QString &dest) {
  Extraction run;
  rar.events.onFileProcessed = [&](const QString &, const QString &, RarArchive::Operation,
                                   int result) { run.results << result; };
  rar.events.onVolumeChanged = [&](const QString &v) { run.changedVolumes << v; };
  rar.events.onNextVolumeRequired = [](const QString &, QString &) { return false; };
  run.ok = rar.extract(dest, true);
  return run;
}

QStringList writeSet(const QString &base, Format format, Naming naming) {
  return RarWriter::write(base, spanningEntries(), RarSetOptions(format, naming, kVolumeData));
}

struct Scheme {
  const char *label;
  Format format;
  Naming naming;
};

// Each test of this suite runs once per scheme listed at the end, so it must not rely on how the
// volumes are named.
class RarStoredSets : public ::testing::TestWithParam<Scheme> {};

TEST_P(RarStoredSets, EntriesSpanningVolumesArriveWhole) {
  QTemporaryDir dir;
  const QStringList paths = writeSet(dir.filePath("set"), GetParam().format, GetParam().naming);
  ASSERT_EQ(paths.size(), 4);
  RarArchive rar;
  ASSERT_TRUE(rar.openAndList(paths.first())) << rar.lastError().toStdString();
  ASSERT_EQ(rar.files().size(), 3);
  // The video fills bytes 5 to 2,500,005 of the data. Volume index 2 starts at 2,097,152 and ends
  // at 3,145,728, so the video begins in volume 0 and ends in volume 2.
  EXPECT_EQ(rar.files()[1].firstVolume, 0);
  EXPECT_EQ(rar.files()[1].lastVolume, 2);

  qint64 done = 0;
  rar.events.onProgress = [&](qint64, qint64 archiveDone, qint64, qint64) { done = archiveDone; };
  const Extraction run = extract(rar, dir.filePath("out"));
  ASSERT_TRUE(run.ok) << rar.lastError().toStdString();
  EXPECT_EQ(run.results, QList<int>({0, 0, 0}));
  // Four volumes are crossed with three changes. The volume shared by the end of the video and the
  // start of b.bin is not announced twice.
  EXPECT_EQ(run.changedVolumes.size(), 3);
  EXPECT_EQ(done, 5 + 2'500'000 + 1'300'000);
  EXPECT_EQ(RarFixtureRead(dir.filePath("out/small.txt")), "tiny\n");
  EXPECT_EQ(RarFixtureRead(dir.filePath("out/video/a.mkv")), RarFixtureNoise(2'500'000, 1));
  EXPECT_EQ(RarFixtureRead(dir.filePath("out/escape/b.bin")), RarFixtureNoise(1'300'000, 2));
  EXPECT_EQ(RarFixtureFilesUnder(dir.filePath("out")).size(), 3); // no temporary files left
}

TEST_P(RarStoredSets, CorruptByteInALaterVolumeFailsTheCrc) {
  QTemporaryDir dir;
  const QStringList paths = writeSet(dir.filePath("set"), GetParam().format, GetParam().naming);
  ASSERT_EQ(paths.size(), 4);
  // The second volume holds only the middle of a.mkv: flip a byte near its end.
  QFile f(paths[1]);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // 5000 bytes from the end is still data, since the block that closes a volume is far smaller.
  const qint64 at = f.size() - 5000;
  ASSERT_TRUE(f.seek(at));
  const char byte = f.read(1)[0];
  // Reading the byte moved the position on by one, so it is set back before the write.
  ASSERT_TRUE(f.seek(at));
  f.write(QByteArray(1, char(byte ^ 0x01)));
  f.close();

  RarArchive rar;
  // Needed for the third result: without it the extraction would stop at the damaged video.
  rar.ForceTestToEnd = true;
  ASSERT_TRUE(rar.openAndList(paths.first()));
  const Extraction run = extract(rar, dir.filePath("out"));
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.results, QList<int>({0, RarArchive::ErrBadData, 0}));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/video/a.mkv")));
  EXPECT_EQ(RarFixtureRead(dir.filePath("out/escape/b.bin")), RarFixtureNoise(1'300'000, 2));
  // The two good entries only. A partial video or a temporary file would raise the count.
  EXPECT_EQ(RarFixtureFilesUnder(dir.filePath("out")).size(), 2)
      << RarFixtureFilesUnder(dir.filePath("out")).join(' ').toStdString();
}

TEST_P(RarStoredSets, VolumesCutShortOrGoneFailTheEntry) {
  struct Damage {
    const char *label;
    int volume;
    bool afterListing; // damaged between listing and extraction
    bool remove;       // else cut to half its size
    QList<int> results;
    QStringList files;
  };
  const QStringList first{"small.txt"};
  const QStringList firstTwo{"small.txt", "video/a.mkv"};
  // The moment of the damage decides the code: a volume already gone at listing gives ErrOpen, one
  // that vanishes afterwards gives ErrBadData. Results end at the failure because ForceTestToEnd
  // is not set. In the last case the video is finished in volume index 2, so only b.bin, which
  // runs on into index 3, fails.
  const Damage cases[] = {
      {"middle cut short", 1, false, false, {0, RarArchive::ErrBadData}, first},
      {"middle cut after listing", 1, true, false, {0, RarArchive::ErrBadData}, first},
      {"middle removed after listing", 1, true, true, {0, RarArchive::ErrBadData}, first},
      {"middle missing", 1, false, true, {0, RarArchive::ErrOpen}, first},
      {"last cut after listing", 3, true, false, {0, 0, RarArchive::ErrBadData}, firstTwo},
  };
  for (const Damage &d : cases) {
    QTemporaryDir dir;
    const QStringList paths = writeSet(dir.filePath("set"), GetParam().format, GetParam().naming);
    ASSERT_EQ(paths.size(), 4);
    // Called at one of two points below, so the damage meets either the scan of the headers or
    // only the copying.
    const auto damage = [&] {
      if (d.remove) {
        ASSERT_TRUE(QFile::remove(paths[d.volume]));
      } else {
        ASSERT_TRUE(QFile::resize(paths[d.volume], QFileInfo(paths[d.volume]).size() / 2));
      }
    };
    if (!d.afterListing) {
      damage();
    }
    RarArchive rar;
    // Listing succeeds in all five cases, even when the damage is done before it.
    ASSERT_TRUE(rar.openAndList(paths.first())) << d.label;
    if (d.afterListing) {
      damage();
    }
    const Extraction run = extract(rar, dir.filePath("out"));
    EXPECT_FALSE(run.ok) << d.label;
    EXPECT_EQ(run.results, d.results) << d.label;
    EXPECT_EQ(RarFixtureFilesUnder(dir.filePath("out")), d.files) << d.label;
  }
}

// Entries cut into chunks that the workers copy in any order: volume ends
// fall inside chunks, entries are shorter than one chunk or empty, and one
// runs across three volumes.
TEST_P(RarStoredSets, ChunksAcrossVolumeEndsAndTinyEntries) {
  constexpr qint64 C = RarStoredReader::kChunk;
  // Sizes sit on both sides of a chunk: C - 1 fits in one, C + 1 needs a second chunk for a single
  // byte, and 3C + 777 takes four. The empty entries must still produce files and results.
  const QList<RarFixtureEntry> entries{{"empty.nfo", {}},
                                       {"one.txt", "x"},
                                       {"under.bin", RarFixtureNoise(C - 1, 3)},
                                       {"over.bin", RarFixtureNoise(C + 1, 4)},
                                       {"empty2.nfo", {}},
                                       {"long.mkv", RarFixtureNoise(3 * C + 777, 5)}};
  QTemporaryDir dir;
  // A volume size of one and a half chunks plus 7 keeps volume ends off the chunk borders, so
  // single chunks have to be put together from two volumes.
  const QStringList paths =
      RarWriter::write(dir.filePath("set"), entries,
                       RarSetOptions(GetParam().format, GetParam().naming, C + C / 2 + 7));
  ASSERT_GE(paths.size(), 4);
  RarArchive rar;
  ASSERT_TRUE(rar.openAndList(paths.first())) << rar.lastError().toStdString();
  ASSERT_EQ(rar.files().size(), entries.size());
  // The last entry starts at 2C + 1 of the data. Volumes end at 1.5C + 7, 3C + 14 and 4.5C + 21,
  // so it runs from volume index 1 to 3.
  EXPECT_GE(rar.files().last().lastVolume - rar.files().last().firstVolume, 2);

  qint64 total = 0;
  // Below zero, so that a first report of 0 bytes passes the test for order.
  qint64 last = -1;
  bool monotonic = true;
  QList<qint64> fileEnds; // fileDone when it reached fileTotal
  rar.events.onProgress = [&](qint64 archiveTotal, qint64 done, qint64 fileTotal, qint64 fileDone) {
    total = archiveTotal;
    // Chunks may finish out of order, yet the reported progress must not go back or exceed the
    // size of the entry.
    monotonic = monotonic && done >= last && fileDone <= fileTotal;
    last = done;
    if (fileDone == fileTotal) {
      fileEnds << fileDone;
    }
  };
  const Extraction run = extract(rar, dir.filePath("out"));
  ASSERT_TRUE(run.ok) << rar.lastError().toStdString();
  // One 0 for each entry, the empty ones included.
  EXPECT_EQ(run.results, QList<int>(entries.size(), 0));
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(last, total);
  // Adds up to 5C + 778, the empty entries giving nothing.
  EXPECT_EQ(total, 1 + (C - 1) + (C + 1) + 3 * C + 777);
  // Asks only whether the long entry reached its full size; how often a report arrives at the end
  // of a file is left open.
  EXPECT_TRUE(fileEnds.contains(3 * C + 777));
  for (const RarFixtureEntry &e : entries) {
    EXPECT_EQ(RarFixtureRead(dir.filePath("out/" + e.name)), e.data) << e.name.toStdString();
  }
  EXPECT_EQ(RarFixtureFilesUnder(dir.filePath("out")).size(), entries.size());
}

// One flipped byte in a chunk that the other workers copy around: the CRC
// of the whole fails and nothing is left behind.
TEST_P(RarStoredSets, CorruptByteInTheMiddleChunkFailsTheEntry) {
  constexpr qint64 C = RarStoredReader::kChunk;
  // Five chunks and 100 bytes in volumes of 2C + 333 make three volumes, the second holding entry
  // bytes 2C + 333 to 4C + 666.
  const QByteArray data = RarFixtureNoise(5 * C + 100, 9);
  QTemporaryDir dir;
  const QStringList paths =
      RarWriter::write(dir.filePath("set"), {{"movie.mkv", data}},
                       RarSetOptions(GetParam().format, GetParam().naming, 2 * C + 333));
  ASSERT_EQ(paths.size(), 3);
  // Entry offset 2.5 chunks lies in the second volume: find it by its bytes.
  const qint64 at = 2 * C + C / 2;
  QFile f(paths[1]);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Headers shift the data inside the volume, so the place is looked up by 64 bytes of noise,
  // which are unlikely to occur twice.
  const qint64 pos = f.readAll().indexOf(data.mid(at, 64));
  ASSERT_GE(pos, 0);
  // readAll() left the position at the end of the file.
  ASSERT_TRUE(f.seek(pos));
  f.write(QByteArray(1, char(data[at] ^ 0x40)));
  f.close();

  RarArchive rar;
  ASSERT_TRUE(rar.openAndList(paths.first()));
  const Extraction run = extract(rar, dir.filePath("out"));
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.results, QList<int>{RarArchive::ErrBadData});
  // The volumes have their full length, so only the checksum can tell that a byte is wrong.
  EXPECT_TRUE(rar.lastError().contains("CRC")) << rar.lastError().toStdString();
  EXPECT_TRUE(RarFixtureFilesUnder(dir.filePath("out")).isEmpty());
}

// A stop asked for from the progress event, and a write that the file size
// limit refuses: the entry fails with its own code and leaves no file.
TEST(RarStoredStops, StopAndWriteErrorLeaveNoFile) {
  // Long enough that the stop and the limit of three chunks both strike while data is still to be
  // copied.
  const QByteArray data = RarFixtureNoise(6 * RarStoredReader::kChunk + 5, 11);
  for (const bool writeError : {false, true}) {
    QTemporaryDir dir;
    const QStringList paths =
        RarWriter::write(dir.filePath("set"), {{"movie.mkv", data}},
                         RarSetOptions(Format::Rar5, Naming::PartN, 2 * RarStoredReader::kChunk));
    RarArchive rar;
    ASSERT_TRUE(rar.openAndList(paths.first()));
    rlimit saved{};
    // The limit holds for the whole process, so the old value is kept and put back right after the
    // extraction, before the checks.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error that the archive can report.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    if (writeError) {
      rlimit limited = saved;
      // Only the soft limit is lowered, as an unprivileged process could not raise the hard one
      // again.
      limited.rlim_cur = rlim_t(3 * RarStoredReader::kChunk);
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    } else {
      // Asks for the stop at each progress report, so the first one already ends the copy.
      rar.events.onProgress = [&](qint64, qint64, qint64, qint64) { rar.abort(); };
    }
    const Extraction run = extract(rar, dir.filePath("out"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(run.ok);
    if (writeError) {
      EXPECT_EQ(run.results, QList<int>{RarArchive::ErrWrite});
      EXPECT_TRUE(rar.lastError().startsWith("cannot write")) << rar.lastError().toStdString();
    } else {
      // A stop has no code of its own here; the text "aborted" tells it from other unknown errors.
      EXPECT_EQ(run.results, QList<int>{RarArchive::ErrUnknown});
      EXPECT_EQ(rar.lastError(), "aborted");
    }
    EXPECT_TRUE(RarFixtureFilesUnder(dir.filePath("out")).isEmpty()) << writeError;
  }
}

// Spans whose lengths and offsets the headers made up: the copy refuses them
// before it takes room for their chunks (one CRC each), and their sum
// saturates instead of wrapping.
TEST(RarStoredClaims, SpansBeyondTheirVolumeFailBeforeAnyCopy) {
  QTemporaryDir dir;
  const QString volume = dir.filePath("set.rar");
  const QString gone = dir.filePath("gone.rar");
  QFile file(volume);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(1000, 'x'));
  file.close();
  constexpr qint64 most = std::numeric_limits<qint64>::max();
  using Span = RarStoredReader::Span;
  struct Case {
    const char *label;
    QList<Span> spans;
    qint64 total;
    QString error;
  };
  const QString shorter = volume + " is shorter than its headers say";
  // A span is a file, an offset and a length; the volume has 1000 bytes. most / 2 + 1 is 2^62, so
  // two such lengths make 2^63, one more than the type holds, and the total stays at most. Offset
  // most - 10 plus 20 would wrap to a negative end if simply added. Spans of 600 and 401 end at
  // 1001, one byte too far. In the last case the first span is sound, so the error has to name the
  // second file.
  const Case cases[] = {
      {"length near the range", {{volume, 100, most - 100}}, most - 100, shorter},
      {"two lengths past the range",
       {{volume, 0, most / 2 + 1}, {volume, 0, most / 2 + 1}},
       most,
       shorter},
      {"offset near the range", {{volume, most - 10, 20}}, 20, shorter},
      {"one byte past the end", {{volume, 0, 600}, {volume, 600, 401}}, 1001, shorter},
      {"volume gone", {{volume, 0, 10}, {gone, 0, most}}, most, "cannot open " + gone},
  };
  for (const Case &c : cases) {
    RarStoredReader reader(c.spans);
    EXPECT_EQ(reader.totalLength(), c.total) << c.label;
    QFile out(dir.filePath("out.bin"));
    // The cases share this file, so it is emptied each time for the size check at the end.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    quint32 crc = 0;
    // The callback agrees to go on every time, so -1 can only come from the reader's own refusal.
    EXPECT_EQ(reader.copyTo(out.handle(), crc, [](qint64) { return true; }), -1) << c.label;
    EXPECT_EQ(reader.failure(), RarStoredReader::Failure::Source) << c.label;
    EXPECT_TRUE(reader.errorString().startsWith(c.error))
        << c.label << reader.errorString().toStdString();
    // The sound first spans must not be written either: all spans are checked before the first
    // byte is copied.
    EXPECT_EQ(out.size(), 0) << c.label;
  }
}

// Large entries, written to the same disk and to another file system
// (tmpfs): every check holds both ways.
TEST(RarStoredLargeEntries, EveryCheckHoldsOnAnyFileSystem) {
  // At 4,500,000 bytes a volume this gives three, the middle one holding nothing but movie data
  // between its headers.
  const QByteArray movie = RarFixtureNoise(12'000'000, 7);
  struct Case {
    const char *label;
    bool otherFileSystem;
    int damage; // 0 none, 1 a flipped byte in the middle volume, 2 that volume cut short
    int expected;
  };
  const Case cases[] = {
      {"same disk", false, 0, 0},
      {"same disk, flipped byte", false, 1, RarArchive::ErrBadData},
      {"same disk, cut short", false, 2, RarArchive::ErrBadData},
      {"tmpfs", true, 0, 0},
      {"tmpfs, flipped byte", true, 1, RarArchive::ErrBadData},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    // Made for each case, but used only by those that ask for another file system.
    QTemporaryDir shm(QStringLiteral("/dev/shm/zendrik-rar-XXXXXX"));
    if (c.otherFileSystem && !shm.isValid()) {
      continue; // no tmpfs here
    }
    const QStringList paths =
        RarWriter::write(dir.filePath("big"), {{"movie.mkv", movie}},
                         RarSetOptions(Format::Rar4, Naming::PartN, 4'500'000));
    ASSERT_EQ(paths.size(), 3) << c.label;
    RarArchive rar;
    ASSERT_TRUE(rar.openAndList(paths.first())) << c.label;
    // Done after the listing, so the headers were read intact and the extraction alone has to
    // notice the damage.
    if (c.damage == 1) {
      QFile f(paths[1]);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.seek(f.size() / 2));
      // peek() leaves the position in place, so the write below hits the same byte without a
      // second seek.
      const char byte = f.peek(1)[0];
      f.write(QByteArray(1, char(byte ^ 0x10)));
    } else if (c.damage == 2) {
      ASSERT_TRUE(QFile::resize(paths[1], QFileInfo(paths[1]).size() / 2));
    }
    // On tmpfs the destination already exists, while "out" on the same disk has yet to be made.
    const QString out = (c.otherFileSystem ? shm.path() : dir.filePath("out"));
    const Extraction run = extract(rar, out);
    EXPECT_EQ(run.ok, c.expected == 0) << c.label << rar.lastError().toStdString();
    EXPECT_EQ(run.results, QList<int>{c.expected}) << c.label;
    if (c.expected == 0) {
      EXPECT_EQ(RarFixtureRead(out + "/movie.mkv"), movie) << c.label;
    }
    // The paths are relative to the destination, so success means exactly one file and failure an
    // empty folder.
    EXPECT_EQ(RarFixtureFilesUnder(out), c.expected == 0 ? QStringList{"movie.mkv"} : QStringList())
        << c.label;
  }
}

// Covers both formats and the three naming schemes, though not each pairing. The label ends the
// test's name and must be unique.
INSTANTIATE_TEST_SUITE_P(Schemes, RarStoredSets,
                         ::testing::Values(Scheme{"rar4_r00", Format::Rar4, Naming::OldStyle},
                                           Scheme{"rar4_001", Format::Rar4, Naming::Numbered},
                                           Scheme{"rar5_partN", Format::Rar5, Naming::PartN}),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace

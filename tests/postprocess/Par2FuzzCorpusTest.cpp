// Runs the corpora of the PAR2 packet and state-file fuzzers through the
// readers in every build.
#include "postprocess/Par2StateFile.h"
#include "postprocess/TPar2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A missing folder gives an empty list, which the tests refuse, so a lost corpus fails instead of
// passing with nothing read.
QStringList corpus(const char *name) {
  // The data folder need not exist: clean the path before it is used.
  const QDir dir(QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../fuzz/corpus/") +
                                 QString::fromLatin1(name)));
  QStringList out;
  for (const QString &f : dir.entryList(QDir::Files)) {
    out << dir.filePath(f);
  }
  return out;
}

// The pointers are borrowed: they hold only as long as the sets vector keeps its objects.
std::vector<const TPar2 *> view(const std::vector<std::unique_ptr<TPar2>> &sets) {
  std::vector<const TPar2 *> out;
  for (const auto &s : sets) {
    out.push_back(s.get());
  }
  return out;
}

} // namespace

TEST(Par2FuzzCorpus, PacketReaderSurvivesEveryInput) {
  const QStringList files = corpus("par2_packets");
  ASSERT_FALSE(files.isEmpty());
  QTemporaryDir dir;
  int complete = 0;
  for (const QString &file : files) {
    SCOPED_TRACE(file.toStdString());
    const QString copy = dir.filePath(QStringLiteral("input.vol00+01.par2"));
    // QFile::copy does not overwrite, so the copy of the previous input has to go first.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(file, copy));
    TPar2 set;
    TPar2LoadResult r;
    set.LoadPar2File(copy, r);
    complete += r.Success ? 1 : 0;
    // The same bytes go into the same set a second time, now as a volume; the block count must
    // still agree with the exponents known.
    set.LoadRecoveryVolume(copy, r);
    EXPECT_EQ(set.RecoveryBlocks, qint32(set.KnownExponents.size()));
    for (const Tfileinfo &f : set.Files) {
      EXPECT_EQ(f.BlockMD5.size(), size_t(f.BlockCount));
      EXPECT_FALSE(f.Name.contains(QLatin1Char('/')));
    }
    // The SFV reader gets the same bytes; it only has to return.
    TPar2 sfv;
    sfv.LoadSfvFile(copy);
  }
  EXPECT_GE(complete, 2); // the valid seeds
}

TEST(Par2FuzzCorpus, StateFileReaderSurvivesEveryInput) {
  const QStringList files = corpus("par2info");
  ASSERT_FALSE(files.isEmpty());
  int sets = 0;
  for (const QString &file : files) {
    SCOPED_TRACE(file.toStdString());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<std::unique_ptr<TPar2>> read;
    // The result is not checked, as a corpus input may be refused; whatever sets were read go on
    // to the round trip.
    ReadPar2InfoBytes(f.readAll(), read);
    sets += int(read.size());
    // The first write need not equal the input, but what was written must read back and give the
    // same bytes again.
    const QByteArray once = WritePar2InfoBytes(view(read));
    std::vector<std::unique_ptr<TPar2>> again;
    ASSERT_TRUE(ReadPar2InfoBytes(once, again));
    EXPECT_EQ(WritePar2InfoBytes(view(again)), once);
  }
  EXPECT_GE(sets, 2);
}

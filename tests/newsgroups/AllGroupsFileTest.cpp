// allgroups.zdk: the two forms of the file, damage that keeps what was read
// and the file itself, and the atomic save.
#include "newsgroups/AllGroupsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <optional>

namespace {

// length: the length field as written; none: the name's own length.
QByteArray record(quint8 checked, const QByteArray &name, qint64 count, quint8 posting,
                  std::optional<qint32> length = {}) {
  // Builds one record by hand: a checked byte, a four-byte little-endian name length, the name, an
  // eight-byte little-endian count and a posting byte. That is 14 bytes plus the name, so alt.b
  // takes 19.
  QByteArray out;
  char buffer[8];
  out.append(char(checked));
  qToLittleEndian<qint32>(length.value_or(qint32(name.size())), buffer);
  out.append(buffer, 4);
  out.append(name);
  qToLittleEndian<qint64>(count, buffer);
  out.append(buffer, 8);
  out.append(char(posting));
  return out;
}

// The explicit size makes the header exactly four bytes, the last one being 0x01.
const QByteArray Header("Ver\x01", 4);

struct ReadCase {
  const char *name;
  QByteArray bytes;
  QStringList groups;
  QList<bool> checked;
  bool damaged;
};

class AllGroupsRead : public ::testing::TestWithParam<ReadCase> {};

// The groups read before the damage are compared too, so a reader that reports the damage but
// drops the good records fails.
TEST_P(AllGroupsRead, ReadsWhatIsThere) {
  const ReadCase &c = GetParam();
  const AllGroupsFile::ReadResult r = AllGroupsFile::parse(c.bytes);
  QStringList names;
  QList<bool> checked;
  for (const TNewsgroupRecord &g : r.Groups) {
    names << g.Name;
    checked << g.Checked;
  }
  EXPECT_EQ(names, c.groups);
  EXPECT_EQ(checked, c.checked);
  EXPECT_EQ(r.Damaged, c.damaged) << qPrintable(r.Error);
}

// The truncated case keeps 9 of the 19 bytes of the alt.b record: the flag, the length and four of
// the five letters. The two bad lengths, -5 and two billion, fit the signed length field, so the
// reader has to check them against the bytes that are left before using them.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllGroupsRead,
    ::testing::Values(
        ReadCase{"header_and_a_favourite",
                 Header + record(1, "alt.a", 10, 1) + record(0, "alt.b", 0, 0),
                 {"alt.a", "alt.b"},
                 {true, false},
                 false},
        ReadCase{
            "older_form_without_header", record(0, "alt.old", 5, 1), {"alt.old"}, {false}, false},
        ReadCase{"three_bytes_hold_nothing", QByteArray("Ver"), {}, {}, false},
        ReadCase{"header_alone", Header, {}, {}, false},
        ReadCase{"truncated_record_keeps_the_first",
                 Header + record(1, "alt.a", 10, 1) + record(0, "alt.b", 3, 0).left(9),
                 {"alt.a"},
                 {true},
                 true},
        ReadCase{"negative_name_length", Header + record(0, "x", 1, 0, -5), {}, {}, true},
        ReadCase{"name_longer_than_the_file",
                 Header + record(1, "alt.a", 1, 1) + record(0, "y", 1, 0, 2'000'000'000),
                 {"alt.a"},
                 {true},
                 true}),
    [](const auto &info) { return std::string(info.param.name); });

// The name with the umlaut has 14 characters but 15 bytes in UTF-8, so a length counted in
// characters would show. Comparing the raw bytes as well as reading them back catches a mistake
// that save and load share.
TEST(AllGroupsFile, SaveWritesHeaderAndRecordsAndReadsBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("allgroups.zdk");
  const QList<TNewsgroupRecord> groups = {{true, QStringLiteral("alt.binaries.ä"), 1234, true},
                                          {false, QStringLiteral("alt.test"), 0, false}};
  ASSERT_TRUE(AllGroupsFile::save(path, groups));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(bytes, Header + record(1, QStringLiteral("alt.binaries.ä").toUtf8(), 1234, 1) +
                       record(0, "alt.test", 0, 0));
  const AllGroupsFile::ReadResult back = AllGroupsFile::load(path);
  EXPECT_FALSE(back.Damaged);
  EXPECT_EQ(back.Groups, groups);
  // Only the list itself is left in the folder (no temporary file).
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"allgroups.zdk"});
}

// The two stray bytes are a checked flag and the first of four length bytes, so the second record
// breaks off inside its length.
TEST(AllGroupsFile, DamagedFileIsKeptAsACopyNotDeleted) {
  QTemporaryDir dir;
  const QString path = dir.filePath("allgroups.zdk");
  const QByteArray damaged = Header + record(1, "alt.a", 10, 1) + QByteArray("\x01\x02", 2);
  {
    // The inner block closes the file, which flushes the bytes to disk before load opens it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
  }
  const AllGroupsFile::ReadResult r = AllGroupsFile::load(path);
  EXPECT_TRUE(r.Damaged);
  ASSERT_EQ(r.Groups.size(), 1);
  EXPECT_EQ(r.Groups.first().Name, QStringLiteral("alt.a"));
  QFile kept(path + ".bad");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), damaged);
  // The .bad file is a copy, not a rename: the original must still be at its path.
  EXPECT_TRUE(QFile::exists(path));
}

// A list that was never saved is a normal start, so it must not be reported as damage.
TEST(AllGroupsFile, MissingFileIsAnEmptyList) {
  QTemporaryDir dir;
  const AllGroupsFile::ReadResult r = AllGroupsFile::load(dir.filePath("none.zdk"));
  EXPECT_FALSE(r.Damaged);
  EXPECT_TRUE(r.Groups.isEmpty());
}

} // namespace

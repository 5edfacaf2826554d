/*
 * Checks the reading and writing of the servers file and the scrambling of its passwords.
 * FixtureWriter builds the expected bytes field by field, so the loader and the saver are each
 * compared with the format and not merely with each other. Pure conversions go through
 * serversFromBytes and serversToBytes; LoadServers and SaveServers add the disk, the log and the
 * global Servers list. Servers, Options and LogQueue are shared by the tests, so each test sets or
 * empties what it relies on.
 */
#include "foundation/ServersFile.h"

#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/PasswordScrambler.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Builds servers.zdk fixtures of any version straight from the file format,
// independently of the code under test.
class FixtureWriter {
public:
  // Version 0 means the oldest layout, which has no header at all and starts directly with the
  // group count; later versions begin with "Ver" and one byte for the number.
  explicit FixtureWriter(int version) : m_version(version) {
    if (version > 0) {
      m_bytes = "Ver";
      m_bytes.append(char(version));
    }
  }
  // Every number is stored as four bytes, lowest byte first, whatever the machine's own order.
  // Returning the writer itself lets a whole file be written as one chain.
  FixtureWriter &int32(qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    m_bytes.append(b, 4);
    return *this;
  }
  FixtureWriter &text(const QByteArray &s) {
    int32(qint32(s.size()));
    m_bytes.append(s);
    return *this;
  }
  FixtureWriter &flag(bool b) {
    m_bytes.append(b ? '\1' : '\0');
    return *this;
  }
  // The order of these calls is the file layout. Nothing in the file names the fields, so moving
  // one would shift every field after it.
  FixtureWriter &server(const Tserver &s) {
    flag(s.Enabled).text(s.Name.toUtf8()).text(s.Host.toUtf8()).text(s.Port.toUtf8());
    text(s.Connections.toUtf8()).flag(s.LoginRequired).text(s.UserName.toUtf8());
    // An empty password is written as a zero length; any other is scrambled first and then stored
    // as Base64 text.
    text(s.Password.isEmpty()
             ? QByteArray()
             : ScramblePassword(s.Password.toUtf8(), DefaultServerPasswordKey).toBase64());
    // Version 2 added two flags and version 3 a third, at the end of each server, so older files
    // simply have shorter server entries.
    if (m_version > 1) {
      flag(s.UseSSL).flag(s.SelectGroup);
    }
    if (m_version > 2) {
      flag(s.UseArticle);
    }
    return *this;
  }
  QByteArray bytes() const { return m_bytes; }

private:
  int m_version;
  QByteArray m_bytes;
};

// The flags argument sets the three options that only newer versions store. With false they equal
// what an older file loads as, so such a server is the same in every version.
Tserver makeServer(const QString &name, bool flags) {
  Tserver s;
  s.Enabled = true;
  s.Name = name;
  s.Host = name.toLower() + ".example.test";
  s.Port = flags ? "563" : "119";
  s.Connections = "8";
  s.LoginRequired = true;
  s.UserName = "user@" + name;
  s.Password = "secret-" + name;
  s.UseSSL = flags;
  s.SelectGroup = flags;
  s.UseArticle = flags;
  return s;
}

// The texts of the error entries logged since the last call.
QStringList takeLoggedErrors() {
  QStringList texts;
  // takeAll empties the queue, entries of other levels included, so a call made only for its
  // effect clears what earlier tests logged.
  for (const auto &entry : LogQueue.takeAll()) {
    if (entry->Level == 2) {
      texts << entry->Text;
    }
  }
  return texts;
}

} // namespace

TEST(PasswordScrambler, RoundTripsEveryByteValue) {
  QByteArray all;
  for (int i = 0; i < 256; ++i) {
    all.append(char(i));
  }
  const QByteArray scrambled = ScramblePassword(all, DefaultServerPasswordKey);
  EXPECT_EQ(scrambled.size(), all.size());
  EXPECT_NE(scrambled, all);
  EXPECT_EQ(UnscramblePassword(scrambled, DefaultServerPasswordKey), all);
  // A wrong key is not noticed by the scrambler: it gives other bytes and no error.
  EXPECT_NE(UnscramblePassword(scrambled, DefaultServerPasswordKey + 1), all);
}

// Stored servers.zdk files hold these bytes: the running value is a 16-bit
// word, so its products are taken modulo 2^16 (they overflow an int for
// almost every password, which the arithmetic must not depend on).
TEST(PasswordScrambler, GivesTheBytesStoredFilesHold) {
  const struct {
    QByteArray plain;
    quint16 key;
    QByteArray scrambled; // hexadecimal
  } cases[] = {
      {"password", DefaultServerPasswordKey, "1b4b28b8d544fd12"},
      {"p\xc3\xa4ssword!", DefaultServerPasswordKey, "1b256cbf65f23f143423"},
      {"zzzzzzzzzzzzzzzz", DefaultServerPasswordKey, "1131e41ebc3aa6acde2c2987eb4b566b"},
      {"secret", 65535, "8c087dc70609"},
      {"\xff\xff\xff\xff", 0, "ff08e9b2"},
  };
  // Each row is checked in both directions. The keys include 0 and 65535, the ends of the 16-bit
  // range, and the last row shows that equal input bytes do not give equal output bytes: four
  // times ff becomes ff, 08, e9, b2.
  for (const auto &c : cases) {
    EXPECT_EQ(ScramblePassword(c.plain, c.key).toHex(), c.scrambled) << c.plain.toStdString();
    EXPECT_EQ(UnscramblePassword(QByteArray::fromHex(c.scrambled), c.key), c.plain);
  }
}

TEST(ServersFile, EveryVersionLoadsWithTheFieldsItHas) {
  const Tserver full = makeServer("Alpha", true);
  for (int version = 0; version <= 3; ++version) {
    // The chain works on a temporary writer, so the bytes have to be copied out with bytes()
    // before the statement ends.
    const QByteArray data = FixtureWriter(version)
                                .int32(1)
                                .int32(2)
                                .server(full)
                                .server(makeServer("Beta", false))
                                .bytes();
    TMultiservers servers;
    const TServersLoadResult result = serversFromBytes(data, servers);
    ASSERT_TRUE(result.Complete) << version << " " << result.Problem.toStdString();
    EXPECT_EQ(result.Version, version);
    ASSERT_EQ(servers.size(), 1);
    ASSERT_EQ(servers[0].size(), 2);
    Tserver expected = full;
    // Alpha has all three options on, so what an older file cannot store must come back as false:
    // version 1 loses all three, version 2 only UseArticle.
    expected.UseSSL = expected.SelectGroup = version >= 2;
    expected.UseArticle = version >= 3;
    EXPECT_EQ(servers[0][0], expected) << "version " << version;
    EXPECT_EQ(servers[0][1], makeServer("Beta", false)) << "version " << version;
  }
}

TEST(ServersFile, WizardListSavesAndReloadsByteForByte) {
  QTemporaryDir dir;
  Tserver nl = makeServer("NL", true);
  // The password mixes two-byte UTF-8 letters with control characters, which must survive
  // scrambling and Base64.
  nl.Password = QString::fromUtf8("p\u00e4ss\u00fc\u00f6rd\x01\x7f");
  Tserver usa = makeServer("USA", false);
  usa.Password.clear();
  Servers = {{nl}, {usa}};
  QString error;
  ASSERT_TRUE(SaveServers(dir.path(), "servers.zdk", &error)) << error.toStdString();
  const QByteArray first = fileBytes(dir.filePath("servers.zdk"));
  // The temporary file is renamed into place, so a successful save leaves none behind.
  EXPECT_FALSE(QFile::exists(dir.filePath("servers.zdk.tmp")));

  // The layout: "Ver", 3, two groups, each with one server.
  const QByteArray expected =
      FixtureWriter(3).int32(2).int32(1).server(nl).int32(1).server(usa).bytes();
  EXPECT_EQ(first, expected);
  // An empty password is a zero length.
  EXPECT_TRUE(first.contains(QByteArray("user@USA") + QByteArray(4, '\0')));

  // The list is emptied so that the checks below can only see what was loaded from disk.
  Servers.clear();
  ASSERT_TRUE(LoadServers(dir.filePath("servers.zdk")));
  ASSERT_EQ(Servers.size(), 2);
  EXPECT_EQ(Servers[0][0], nl);
  EXPECT_EQ(Servers[1][0], usa);
  // Saving what was just loaded must give the same bytes again, so nothing is lost or reordered on
  // the way.
  ASSERT_TRUE(SaveServers(dir.path(), "servers.zdk"));
  EXPECT_EQ(fileBytes(dir.filePath("servers.zdk")), first);
}

TEST(ServersFile, CutFileKeepsWhatWasRead) {
  const Tserver first = makeServer("One", true);
  const Tserver second = makeServer("Two", true);
  // Three groups with 2, 1 and 0 servers; the empty last group still takes up its count of four
  // bytes.
  const QByteArray whole = FixtureWriter(3)
                               .int32(3)
                               .int32(2)
                               .server(first)
                               .server(second)
                               .int32(1)
                               .server(makeServer("Three", false))
                               .int32(0)
                               .bytes();
  // The prefix ends after the first server. The cut then adds 1 byte for Enabled, 4 for the name
  // length, 3 for "Two", 4 for the host length and 2 bytes of the host, 14 in all.
  const QByteArray prefix = FixtureWriter(3).int32(3).int32(2).server(first).bytes();
  // Cut inside the second server's host name.
  const QByteArray cut = whole.left(prefix.size() + 1 + 4 + 3 + 4 + 2);
  TMultiservers servers;
  const TServersLoadResult result = serversFromBytes(cut, servers);
  EXPECT_FALSE(result.Complete);
  EXPECT_FALSE(result.Problem.isEmpty());
  // The lists get their size from the counts before the entries are read, so the groups the cut
  // never reached are present but empty.
  ASSERT_EQ(servers.size(), 3);
  ASSERT_EQ(servers[0].size(), 2);
  EXPECT_EQ(servers[0][0], first);
  EXPECT_TRUE(servers[0][1].Enabled);
  EXPECT_EQ(servers[0][1].Name, "Two");
  // A text that is only partly there is dropped whole: the two host bytes that were read do not
  // appear.
  EXPECT_TRUE(servers[0][1].Host.isEmpty());
  EXPECT_TRUE(servers[1].isEmpty());
  EXPECT_TRUE(servers[2].isEmpty());

  // Every prefix of the file loads without trouble.
  for (qsizetype n = 0; n < whole.size(); ++n) {
    TMultiservers partial;
    // Even the prefix that lacks one byte counts as incomplete, because the last group's count is
    // then cut.
    EXPECT_FALSE(serversFromBytes(whole.left(n), partial).Complete) << n;
  }
  TMultiservers all;
  EXPECT_TRUE(serversFromBytes(whole, all).Complete);
  EXPECT_EQ(all.size(), 3);
}

TEST(ServersFile, DamagedCountsAndLengthsAreBounded) {
  TMultiservers servers;
  // A group count of two billion in a file of a few bytes allocates nothing big.
  auto result = serversFromBytes(FixtureWriter(3).int32(2000000000).int32(0).bytes(), servers);
  EXPECT_FALSE(result.Complete);
  // What is allocated has to follow the bytes that are left and not the stored count.
  EXPECT_LE(servers.size(), 3);

  result = serversFromBytes(FixtureWriter(3).int32(1).int32(1000000000).bytes(), servers);
  EXPECT_FALSE(result.Complete);
  ASSERT_EQ(servers.size(), 1);
  EXPECT_LE(servers[0].size(), 1);

  // The name length is the largest signed 32-bit value, far beyond the end of the data. The flag
  // read before it is kept.
  result = serversFromBytes(FixtureWriter(3).int32(1).int32(1).flag(true).int32(0x7fffffff).bytes(),
                            servers);
  EXPECT_FALSE(result.Complete);
  ASSERT_EQ(servers.size(), 1);
  ASSERT_EQ(servers[0].size(), 1);
  EXPECT_TRUE(servers[0][0].Enabled);

  // A negative count is refused, and the list filled by the call before is emptied.
  result = serversFromBytes(FixtureWriter(3).int32(-1).bytes(), servers);
  EXPECT_FALSE(result.Complete);
  EXPECT_TRUE(servers.isEmpty());
}

TEST(ServersFile, SmallAndOddFiles) {
  TMultiservers servers;
  EXPECT_TRUE(serversFromBytes(FixtureWriter(3).int32(0).bytes(), servers).Complete);
  EXPECT_TRUE(servers.isEmpty());
  // None of these is long enough: "Ver" lacks its version byte, and the other two cannot hold a
  // group count.
  for (const QByteArray &tiny : {QByteArray(), QByteArray("V"), QByteArray("Ver")}) {
    EXPECT_FALSE(serversFromBytes(tiny, servers).Complete);
    EXPECT_TRUE(servers.isEmpty());
  }
  // A Base64 text whose length is not a multiple of 4 gives an empty password.
  const QByteArray odd = FixtureWriter(3)
                             .int32(1)
                             .int32(1)
                             .flag(true)
                             .text("n")
                             .text("h")
                             .text("119")
                             .text("2")
                             .flag(true)
                             .text("u")
                             .text("abcde")
                             .flag(false)
                             .flag(false)
                             .flag(false)
                             .bytes();
  // The password text "abcde" has 5 characters. The rest of the file is intact, so the load still
  // counts as complete.
  ASSERT_TRUE(serversFromBytes(odd, servers).Complete);
  EXPECT_TRUE(servers[0][0].Password.isEmpty());
  // Bytes after the last group are ignored, and said so.
  const auto result = serversFromBytes(FixtureWriter(3).int32(0).bytes() + "junk", servers);
  // Complete and Problem are independent: a file can load in full and still have something to
  // report.
  EXPECT_TRUE(result.Complete);
  EXPECT_FALSE(result.Problem.isEmpty());
}

TEST(ServersFile, LoadFromDiskReportsDamageAndMissingFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath("servers.zdk");
  // The count promises two groups, but the data ends after the first.
  writeFileOrFail(path, FixtureWriter(3).int32(2).int32(1).server(makeServer("A", true)).bytes());
  takeLoggedErrors();
  // A false return does not mean an empty list: the group read before the damage stays in Servers.
  EXPECT_FALSE(LoadServers(path));
  ASSERT_EQ(Servers.size(), 2);
  EXPECT_EQ(Servers[0][0].Name, "A");
  QStringList errors = takeLoggedErrors();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("servers.zdk is cut or damaged")) << errors[0].toStdString();
  EXPECT_FALSE(errors[0].contains("secret")); // passwords never reach the log

  EXPECT_FALSE(LoadServers(dir.filePath("missing.zdk")));
  // A missing file, unlike a damaged one, leaves the list empty, so servers loaded earlier do not
  // linger.
  EXPECT_TRUE(Servers.isEmpty());
  EXPECT_EQ(takeLoggedErrors().size(), 1);

  writeFileOrFail(path, serversToBytes({{makeServer("A", true)}}));
  EXPECT_TRUE(LoadServers(path));
  EXPECT_TRUE(takeLoggedErrors().isEmpty());
}

TEST(ServersFile, FailedSaveKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("servers.zdk");
  // This content is not a servers file, so any write to the path would show in the last check.
  writeFileOrFail(path, "old contents");
  // A folder in the way of the temporary file makes the save fail.
  ASSERT_TRUE(QDir(dir.path()).mkpath("servers.zdk.tmp/x"));
  // The folder made above has a subfolder in it, so deleting it as a file or as an empty folder
  // does not clear the way.
  Servers = {{makeServer("A", true)}};
  QString error;
  EXPECT_FALSE(SaveServers(dir.path(), "servers.zdk", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(fileBytes(path), "old contents");
}

// The scrambled passwords are the user's alone from the first byte written:
// the temporary file is made 0600 (whatever the umask lets through), so even
// one a failed rename leaves behind is no one else's to read.
TEST(ServersFile, TheFileIsTheUsersAloneFromItsFirstByte) {
  QTemporaryDir dir;
  // Under this umask an ordinary new file gets mode 0644, so 0600 can only come from the saver.
  // The umask belongs to the whole process and is therefore put back at the end.
  const mode_t umaskBefore = ::umask(022);
  const QString path = dir.filePath("servers.zdk");
  // Returns the nine permission bits, or -1 when the file does not exist, which can never equal
  // 0600. lstat looks at a link itself and not at its target.
  const auto mode = [](const QString &file) {
    struct stat st {};
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  Servers = {{makeServer("A", true)}};
  writeFileOrFail(path, "from an older version");
  // The old file is readable by others, and the save must not carry that mode over to the new one.
  QFile::setPermissions(path,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  ASSERT_TRUE(SaveServers(dir.path(), "servers.zdk"));
  EXPECT_EQ(mode(path), 0600);

  // A folder in the place of the file makes the rename fail after the write.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir(dir.path()).mkpath("servers.zdk/x"));
  EXPECT_FALSE(SaveServers(dir.path(), "servers.zdk"));
  // The failed rename leaves the temporary file in place, where its mode can be looked at.
  EXPECT_EQ(mode(path + ".tmp"), 0600);
  // A stale temporary file that someone else could read is made anew.
  ASSERT_TRUE(QFile::remove(path + ".tmp"));
  writeFileOrFail(path + ".tmp", "stale");
  QFile::setPermissions(path + ".tmp",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  // The folder still blocks the rename, so this save fails as well, but only after the stale file
  // was replaced by one with the right mode.
  EXPECT_FALSE(SaveServers(dir.path(), "servers.zdk"));
  EXPECT_EQ(mode(path + ".tmp"), 0600);
  ::umask(umaskBefore);
}

TEST(ServersFile, ThePasswordKeyIsASetting) {
  QTemporaryDir dir;
  EXPECT_EQ(TOptions().ServerPasswordKey, DefaultServerPasswordKey);
  // Options is global, so the whole record is saved here and put back at the end.
  const TOptions saved = Options;
  Options.ServerPasswordKey = 4242;
  Servers = {{makeServer("K", true)}};
  ASSERT_TRUE(SaveServers(dir.path(), "servers.zdk"));
  TMultiservers other;
  // Loading with another key succeeds, because the key affects only the password bytes and not the
  // layout. The mismatch shows only as a different password.
  ASSERT_TRUE(loadServersFrom(dir.filePath("servers.zdk"), other, DefaultServerPasswordKey));
  EXPECT_NE(other[0][0].Password, "secret-K");
  // LoadServers takes its key from Options, as SaveServers does, so the two agree while the
  // setting stays at 4242.
  ASSERT_TRUE(LoadServers(dir.filePath("servers.zdk")));
  EXPECT_EQ(Servers[0][0].Password, "secret-K");
  Options = saved;
}

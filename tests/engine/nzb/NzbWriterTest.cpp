/*
 * Checks the NZB writer from both sides: the exact bytes of a small export, and what the NZB
 * reader gets back from text outside the declared ISO-8859-1 encoding. The file-writing case
 * compares the disk with the in-memory output, then forces a failure in a child process and looks
 * at the same folder from the parent. The last test covers the helper that takes the angle
 * brackets off message ids.
 */
#include "engine/nzb/NzbWriter.h"

#include "engine/nzb/NzbReader.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NzbWriter, WritesTheFormatByteForByte) {
  TNzbExportEntry entry;
  entry.Poster = QStringLiteral("A&B <p@q>");
  entry.PostDateUnix = 1700000000;
  entry.Subject = QStringLiteral("\"x.rar\" it's");
  entry.Group = QStringLiteral("alt.binaries.test");
  // A segment's number comes from its place in this list, not from how many were written. The
  // empty second id yields no segment and its size 1 is dropped, yet the third keeps number 3 and
  // size 300, and the subject still says (1/3). Ids come out bare whether or not they had
  // brackets.
  entry.MessageIds = {"<id1@h>", "", "id3@h"};
  entry.PartSizes = {100, 1, 300};
  const QByteArray expected = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n"
                              "<!DOCTYPE nzb PUBLIC \"-//newzBin//DTD NZB 1.0//EN\" "
                              "\"http://www.newzbin.com/DTD/nzb/nzb-1.0.dtd\">\r\n"
                              "<!-- created with Zendrik Holvane Usenet 0.39.23 -->\r\n"
                              "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\r\n"
                              "\r\n"
                              "\t<file poster=\"A&amp;B &lt;p@q&gt;\" date=\"1700000000\" "
                              "subject=\"&quot;x.rar&quot; it&apos;s (1/3)\">\r\n"
                              "\t\t<groups>\r\n"
                              "\t\t\t<group>alt.binaries.test</group>\r\n"
                              "\t\t</groups>\r\n"
                              "\t\t<segments>\r\n"
                              "\t\t\t<segment bytes=\"100\" number=\"1\">id1@h</segment>\r\n"
                              "\t\t\t<segment bytes=\"300\" number=\"3\">id3@h</segment>\r\n"
                              "\t\t</segments>\r\n"
                              "\t</file>\r\n"
                              "\r\n"
                              "</nzb>\r\n";
  EXPECT_EQ(NzbWriter::write({entry}), expected);
}

TEST(NzbWriter, NonLatin1TextSurvivesARoundTrip) {
  TNzbExportEntry entry;
  // The first character fits ISO-8859-1, the next does not, and the last takes a surrogate pair in
  // UTF-16.
  entry.Subject = QStringLiteral("\u00e4\u65e5\U0001F600 & co");
  entry.Poster = QStringLiteral("p");
  entry.Group = QStringLiteral("g");
  // Ids are bytes: one in UTF-8 beyond ISO-8859-1 comes back as it went.
  entry.MessageIds = {"a&b@h", "caf\xc3\xa9\xe2\x82\xac@h"};
  entry.PartSizes = {5, 6};
  TNzbDocument doc;
  ASSERT_TRUE(NzbReader::readData(NzbWriter::write({entry}), doc));
  ASSERT_EQ(doc.Files.size(), 1);
  // The writer adds the part count, here from two ids, so the subject read back is longer than the
  // one given.
  EXPECT_EQ(doc.Files[0].Subject, entry.Subject + QStringLiteral(" (1/2)"));
  ASSERT_EQ(doc.Files[0].Segments.size(), 2);
  EXPECT_EQ(doc.Files[0].Segments[0].MessageId, "a&b@h");
  EXPECT_EQ(doc.Files[0].Segments[1].MessageId, entry.MessageIds[1]);
}

namespace {} // namespace

// An existing export is replaced whole; a write that fails on its way (the
// disk full) leaves the previous file as it was and no temporary file beside
// it; a missing folder fails.
TEST(NzbWriterDeathTest, WriteFileReplacesAtomically) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.nzb"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older export, longer than the new one will be ........................");
  }
  TNzbExportEntry entry;
  entry.Subject = QStringLiteral("new.rar");
  entry.Group = QStringLiteral("alt.test");
  entry.MessageIds = {"a@h"};
  entry.PartSizes = {5};
  QString error;
  ASSERT_TRUE(NzbWriter::writeFile(path, {entry}, &error)) << error.toStdString();
  const QByteArray written = fileBytes(path);
  EXPECT_EQ(written, NzbWriter::write({entry}));

  // The ids alone take 200 * 17 = 3400 bytes, so the 1000-byte limit is hit during the write.
  entry.MessageIds = QList<QByteArray>(200, "another-segment@h");
  entry.PartSizes = QList<qint64>(200, 5);
  // The limit applies to the child process only. Its exit code carries the result: 1 means
  // writeFile returned false, while a child killed by a signal would not match.
  EXPECT_EXIT(
      {
        limitFileSize(1000);
        QString e;
        std::_Exit(NzbWriter::writeFile(path, {entry}, &e) ? 0 : 1);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(fileBytes(path), written);
  // Hidden entries are listed too, so a leftover temporary file with a leading dot would show.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("out.nzb")});

  EXPECT_FALSE(NzbWriter::writeFile(dir.filePath(QStringLiteral("missing/out.nzb")), {}, &error));
}

// The array is edited in place, and true needs both brackets. An empty pair counts and leaves an
// empty id.
TEST(NzbWriter, StripBrackets) {
  QByteArray a = "<x@y>", b = "<x@y", c = "<>", d = "x";
  EXPECT_TRUE(NzbWriter::stripBrackets(a));
  EXPECT_EQ(a, "x@y");
  EXPECT_FALSE(NzbWriter::stripBrackets(b));
  EXPECT_TRUE(NzbWriter::stripBrackets(c));
  EXPECT_EQ(c, "");
  EXPECT_FALSE(NzbWriter::stripBrackets(d));
}

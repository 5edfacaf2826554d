#include "engine/nzb/NzbWriter.h"

#include "engine/nzb/NzbReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NzbWriter, WritesTheFormatByteForByte) {
  TNzbExportEntry entry;
  entry.Poster = QStringLiteral("A&B <p@q>");
  entry.PostDateUnix = 1700000000;
  entry.Subject = QStringLiteral("\"x.rar\" it's");
  entry.Group = QStringLiteral("alt.binaries.test");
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
  entry.Subject = QStringLiteral("\u00e4\u65e5\U0001F600 & co");
  entry.Poster = QStringLiteral("p");
  entry.Group = QStringLiteral("g");
  entry.MessageIds = {"a&b@h"};
  entry.PartSizes = {5};
  TNzbDocument doc;
  ASSERT_TRUE(NzbReader::readData(NzbWriter::write({entry}), doc));
  ASSERT_EQ(doc.Files.size(), 1);
  EXPECT_EQ(doc.Files[0].Subject, entry.Subject + QStringLiteral(" (1/1)"));
  EXPECT_EQ(doc.Files[0].Segments.value(0).MessageId, "a&b@h");
}

TEST(NzbWriter, WriteFileReplacesAtomically) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.nzb"));
  QString error;
  ASSERT_TRUE(NzbWriter::writeFile(path, {}, &error)) << error.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().endsWith("</nzb>\r\n"));
  EXPECT_FALSE(NzbWriter::writeFile(dir.filePath(QStringLiteral("missing/out.nzb")), {}, &error));
}

TEST(NzbWriter, StripBrackets) {
  QByteArray a = "<x@y>", b = "<x@y", c = "<>", d = "x";
  EXPECT_TRUE(NzbWriter::stripBrackets(a));
  EXPECT_EQ(a, "x@y");
  EXPECT_FALSE(NzbWriter::stripBrackets(b));
  EXPECT_TRUE(NzbWriter::stripBrackets(c));
  EXPECT_EQ(c, "");
  EXPECT_FALSE(NzbWriter::stripBrackets(d));
}

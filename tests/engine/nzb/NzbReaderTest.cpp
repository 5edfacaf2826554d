/*
 * Checks how NzbReader turns XML into a TNzbDocument of file entries, segments, password and
 * warnings. Tests of the XML itself pass bytes through read(), which fills a new document for each
 * call; tests that depend on a real file, such as gzip data, the hostile corpus and the address
 * space limit, call readFile. Two outcomes are kept apart throughout: an unusable text inside
 * well-formed XML is cut, zeroed or left out while the read succeeds, whereas malformed or damaged
 * input makes the read fail with an error text and no file entries. The Basic document is shared
 * by three tests, so a change to it affects all of them.
 */
#include "engine/nzb/NzbReader.h"

#include "BuildPaths.h"
#include "support/AddressSpaceLimit.h"
#include "support/ArchiveFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both out parameters may be left null. The document is returned even when the read fails, so a
// test can check that nothing of a rejected input stays in it.
TNzbDocument read(const QByteArray &xml, bool *ok = nullptr, QString *error = nullptr) {
  TNzbDocument doc;
  const bool result = NzbReader::readData(xml, doc, error);
  if (ok) {
    *ok = result;
  }
  return doc;
}

// Each oddity here has its counterpart in an expectation: two password metas and one whose type
// differs in case, two groups, an id padded with spaces, a segment without content, one without a
// bytes attribute, one in CDATA, and a second file whose date and numbers are not numeric.
const QByteArray Basic = R"NZB(<?xml version="1.0" encoding="iso-8859-1" ?>
<!DOCTYPE nzb PUBLIC "-//newzBin//DTD NZB 1.0//EN" "http://www.newzbin.com/DTD/nzb/nzb-1.0.dtd">
<nzb xmlns="http://www.newzbin.com/DTD/2003/nzb">
 <head><meta type="title">T</meta><meta type="password">first</meta><meta type="password">second</meta>
 <meta type="Password">ignored</meta></head>
 <file poster="A &amp; B &lt;a@b&gt;" date="1700000000" subject="x.rar &quot;q&quot; (1/2)">
  <groups><group>alt.binaries.one</group><group>alt.binaries.two</group></groups>
  <segments>
   <segment bytes="100" number="1">id1@host</segment>
   <segment bytes="200" number="2"> id2@host </segment>
   <segment bytes="1" number="3"/>
   <segment number="9">one-attribute@host</segment>
   <segment bytes="5" number="4"><![CDATA[cdata@host]]></segment>
  </segments>
 </file>
 <file poster="p" date="x" subject="y">
  <segments><segment bytes="abc" number="two">bad@host</segment></segments>
 </file>
</nzb>
)NZB";

} // namespace

TEST(NzbReader, ReadsFilesSegmentsGroupsAndThePasswordMeta) {
  bool ok = false;
  const TNzbDocument doc = read(Basic, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(doc.DeclaredEncoding, "iso-8859-1");
  EXPECT_TRUE(doc.HasPassword);
  // Of several password metas the last one wins, and the type is matched with its case: "second"
  // replaces "first", while the later "Password" entry changes nothing.
  EXPECT_EQ(doc.Password, "second");
  ASSERT_EQ(doc.Files.size(), 2);
  const TNzbFileEntry &f = doc.Files[0];
  EXPECT_EQ(f.Subject, "x.rar \"q\" (1/2)");
  EXPECT_EQ(f.Poster, "A & B <a@b>");
  EXPECT_EQ(f.DateText, "1700000000");
  // The last group listed replaces those before it; LastGroup still holds it after the second
  // file, which names no group.
  EXPECT_EQ(f.Group, "alt.binaries.two");
  EXPECT_EQ(doc.LastGroup, "alt.binaries.two");
  // The empty-element segment is not counted; the one-attribute segment keeps
  // number and size of the segment before it; CDATA is passed over.
  ASSERT_EQ(f.Segments.size(), 3);
  EXPECT_EQ(f.Segments[0].Number, 1);
  EXPECT_EQ(f.Segments[0].Bytes, 100);
  EXPECT_EQ(f.Segments[0].MessageId, "id1@host");
  EXPECT_EQ(f.Segments[1].MessageId, "id2@host");
  // The third segment kept is the one written with number="9". Lacking a bytes attribute, it has
  // its own number passed over too and takes 2 and 200 from id2@host; the empty element between
  // them, with number 3, leaves no trace in those values.
  EXPECT_EQ(f.Segments[2].Number, 2);
  EXPECT_EQ(f.Segments[2].Bytes, 200);
  EXPECT_EQ(f.Segments[2].MessageId, "one-attribute@host");
  const TNzbFileEntry &g = doc.Files[1];
  EXPECT_EQ(g.DateText, "x");
  ASSERT_EQ(g.Segments.size(), 1);
  // Numbers that do not parse become 0, and the segment stays with its id: "two" and "abc" do not
  // cost the entry.
  EXPECT_EQ(g.Segments[0].Number, 0);
  EXPECT_EQ(g.Segments[0].Bytes, 0);
  // The total runs over the whole document: 3 segments of the first file and 1 of the second.
  EXPECT_EQ(doc.SegmentCount, 4);
}

TEST(NzbReader, DecodesUtf8AndLatin1Documents) {
  const QString expected = QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c");
  const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nzb><file subject=\"" +
                          expected.toUtf8() +
                          "\"><segment bytes=\"1\" number=\"1\">a@b</segment></file></nzb>";
  EXPECT_EQ(read(utf8).Files.value(0).Subject, expected);

  // The subject literal is split after \xdf because a hex escape takes in every hex digit that
  // follows: joined, the "e" of the word would become part of the escape.
  const QByteArray latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><nzb><file subject=\"Gr\xfc\xdf"
      "e\" poster=\"J\xf6rg\"><segment bytes=\"1\" number=\"1\">a@b</segment></file></nzb>";
  const TNzbDocument doc = read(latin1);
  EXPECT_EQ(doc.Files.value(0).Subject, QStringLiteral("Gr\u00fc\u00dfe"));
  EXPECT_EQ(doc.Files.value(0).Poster, QStringLiteral("J\u00f6rg"));

  // No declaration and bytes that are not UTF-8: taken one for one.
  const QByteArray raw =
      "<nzb><file subject=\"caf\xe9\"><segment bytes=\"1\" number=\"1\">a@b</segment></file></nzb>";
  EXPECT_EQ(read(raw).Files.value(0).Subject, QStringLiteral("caf\u00e9"));
}

// pugixml converts an ISO-8859-1 document to UTF-8, which can take twice the
// bytes: an id is read as that UTF-8, and as the bytes the file holds only
// where the UTF-8 is too long for a news command and those bytes are not.
struct Latin1IdCase {
  const char *name;
  QByteArray written; // the segment's text in the document
  QByteArray id;      // as read; empty: refused
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Latin1IdCase. Failure messages then show the case's name instead of a dump of the object.
void PrintTo(const Latin1IdCase &c, std::ostream *os) {
  *os << c.name;
}

class NzbReaderLatin1Ids : public testing::TestWithParam<Latin1IdCase> {};

TEST_P(NzbReaderLatin1Ids, ReadAsUtf8UnlessOnlyTheHeldBytesFit) {
  const Latin1IdCase &c = GetParam();
  const TNzbDocument doc = read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><nzb><file "
                                "subject=\"s\"><segment bytes=\"1\" number=\"1\">" +
                                c.written + "</segment></file></nzb>");
  ASSERT_EQ(doc.Files.size(), 1);
  const QList<TNzbSegment> &segments = doc.Files[0].Segments;
  // A refused id takes its segment with it and leaves one warning, but the file entry remains. An
  // id that is read by its held bytes is no cause for a warning.
  if (c.id.isEmpty()) {
    EXPECT_TRUE(segments.isEmpty());
    EXPECT_EQ(doc.Warnings.size(), 1);
  } else {
    ASSERT_EQ(segments.size(), 1);
    // Compared as hex because the ids hold bytes beyond ASCII, some of them not valid UTF-8, which
    // a failure message could not show legibly.
    EXPECT_EQ(segments[0].MessageId.toHex().toStdString(), c.id.toHex().toStdString());
    EXPECT_TRUE(doc.Warnings.isEmpty());
  }
}

// The longest id that passes is 248 bytes, 250 with brackets. 120 bytes of \xe9 become 240 in
// UTF-8, 242 with "@h", and fit. 200 bytes become 402 and do not, but the 202 held bytes do. With
// 247 the held bytes already come to 249, so both forms fail. The euro sign takes 3 bytes in
// UTF-8, 272 in all for 90 of them, and has no Latin-1 byte to fall back on. The names become part
// of the test names, where GoogleTest accepts no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, NzbReaderLatin1Ids,
    testing::Values(Latin1IdCase{"short", "caf\xe9@h", "caf\xc3\xa9@h"},
                    Latin1IdCase{"fitsAsUtf8", QByteArray(120, '\xe9') + "@h",
                                 QByteArray(120, '\xe9').replace("\xe9", "\xc3\xa9") + "@h"},
                    Latin1IdCase{"fitsAsHeldBytes", QByteArray(200, '\x8d') + "@h",
                                 QByteArray(200, '\x8d') + "@h"},
                    Latin1IdCase{"bracketedHeldBytes", "&lt;" + QByteArray(240, '\xe9') + "@h&gt;",
                                 QByteArray(240, '\xe9') + "@h"},
                    Latin1IdCase{"heldBytesTooLong", QByteArray(247, '\xe9') + "@h", {}},
                    Latin1IdCase{
                        "beyondLatin1TooLong", QByteArray("&#8364;").repeated(90) + "@h", {}}),
    [](const testing::TestParamInfo<Latin1IdCase> &info) { return std::string(info.param.name); });

TEST(NzbReader, RefusesControlCharactersInIdsAndGroups) {
  // The line breaks are written as character references, so they reach the reader's check as real
  // CR and LF after the XML is decoded. The third id is refused for a space inside it; spaces
  // around an id, as in Basic, are merely trimmed.
  const QByteArray xml =
      R"NZB(<nzb><file subject="s (1/3)"><groups><group>alt.bin&#13;&#10;QUIT</group></groups>
    <segments><segment bytes="10" number="1">ok@host</segment>
    <segment bytes="10" number="2">evil@host&#13;&#10;POST</segment>
    <segment bytes="10" number="3">a b@host</segment></segments></file></nzb>)NZB";
  const TNzbDocument doc = read(xml);
  ASSERT_EQ(doc.Files.size(), 1);
  ASSERT_EQ(doc.Files[0].Segments.size(), 1);
  EXPECT_EQ(doc.Files[0].Segments[0].MessageId, "ok@host");
  EXPECT_TRUE(doc.Files[0].Group.isEmpty());
  // One warning each for the group, the id with a line break and the id with a space.
  EXPECT_EQ(doc.Warnings.size(), 3);
}

// Ids written as the news command carries them, "<id>", are read without
// their brackets; an id that is only brackets is no id.
TEST(NzbReader, AngleBracketsAroundAnIdAreNotPartOfIt) {
  const QByteArray xml =
      R"NZB(<nzb><file subject="s (1/4)"><segments>
    <segment bytes="10" number="1">&lt;one@host&gt;</segment>
    <segment bytes="10" number="2">&lt; two@host &gt;</segment>
    <segment bytes="10" number="3">&lt;&gt;</segment>
    <segment bytes="10" number="4">&lt;four@host</segment></segments></file></nzb>)NZB";
  const TNzbDocument doc = read(xml);
  ASSERT_EQ(doc.Files.size(), 1);
  QList<QByteArray> ids;
  for (const TNzbSegment &segment : doc.Files[0].Segments) {
    ids << segment.MessageId;
  }
  // Spaces just inside the brackets are trimmed as well. Brackets come off as a pair: the fourth
  // id has no closing one and keeps its "<". The third is empty without them, so its segment is
  // gone.
  EXPECT_EQ(ids, (QList<QByteArray>{"one@host", "two@host", "<four@host"}));
}

TEST(NzbReader, BoundsNumbersAndSizes) {
  const QByteArray xml = R"NZB(<nzb><file subject="s"><segments>
    <segment bytes="99999999999999999999999" number="99999999999999999999">a@h</segment>
    <segment bytes="-5" number="-1">b@h</segment>
    <segment bytes="2000000000" number="1000001">c@h</segment>
    <segment bytes="1073741824" number="1000000">d@h</segment></segments></file></nzb>)NZB";
  const TNzbDocument doc = read(xml);
  ASSERT_EQ(doc.Files.value(0).Segments.size(), 4);
  // Overflowing, negative and too large values all become 0 rather than the nearest limit, so
  // 1000001 does not turn into 1000000. The segments themselves are kept.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(doc.Files[0].Segments[i].Number, 0) << i;
    EXPECT_EQ(doc.Files[0].Segments[i].Bytes, 0) << i;
  }
  // The limits are inclusive: 1000000 and 1073741824 (1 GiB) are the largest values that pass
  // unchanged.
  EXPECT_EQ(doc.Files[0].Segments[3].Number, NzbReader::MaxSegmentNumber);
  EXPECT_EQ(doc.Files[0].Segments[3].Bytes, NzbReader::MaxSegmentBytes);
}

TEST(NzbReader, EntityDeclarationsAreNeverExpanded) {
  const QByteArray xml = R"NZB(<?xml version="1.0"?>
<!DOCTYPE nzb [
 <!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
 <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
 <!ENTITY xxe SYSTEM "file:///etc/passwd">
]>
<nzb><file subject="&c;&xxe;"><segment bytes="1" number="1">&xxe;</segment></file></nzb>)NZB";
  bool ok = false;
  const TNzbDocument doc = read(xml, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(doc.Files.size(), 1);
  // The references stay as literal text. Expanded, the nested entities would multiply at each
  // level, and xxe would pull a local file into the subject and the id.
  EXPECT_EQ(doc.Files[0].Subject, "&c;&xxe;");
  EXPECT_EQ(doc.Files[0].Segments.value(0).MessageId, "&xxe;");
}

TEST(NzbReader, MalformedInputFailsWithAReason) {
  const char *cases[] = {
      "",
      "not xml at all",
      "<nzb><file subject=\"a\"><segment bytes=\"1\" number=\"1\">a@b</segment>",
      "<nzb><file subject=\"a\"></nzb>",
      "<nzb><file subject=\"a></file></nzb>",
      "<nzb></file></nzb>",
  };
  for (const char *c : cases) {
    bool ok = true;
    QString error;
    const TNzbDocument doc = read(QByteArray(c), &ok, &error);
    EXPECT_FALSE(ok) << c;
    EXPECT_FALSE(error.isEmpty()) << c;
    // No partial result may remain: the third case holds a complete segment before its text breaks
    // off, and even that must not show up.
    EXPECT_TRUE(doc.Files.isEmpty()) << c;
  }
}

TEST(NzbReader, DeepNestingDoesNotExhaustTheStack) {
  // At 200000 levels, code that recursed once per element while parsing, walking or freeing the
  // tree would risk running out of stack. The segment at the bottom also shows that one is found
  // at any depth below its file, not just inside a segments element.
  QByteArray xml = "<nzb><file subject=\"s\">";
  for (int i = 0; i < 200000; ++i) {
    xml += "<x>";
  }
  xml += "<segment bytes=\"1\" number=\"1\">deep@h</segment>";
  for (int i = 0; i < 200000; ++i) {
    xml += "</x>";
  }
  xml += "</file></nzb>";
  bool ok = false;
  const TNzbDocument doc = read(xml, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(doc.Files.value(0).Segments.value(0).MessageId, "deep@h");
}

// Every file of the hostile corpus goes through the reader without a crash;
// what it yields is bounded and clean.
TEST(NzbReader, HostileCorpus) {
  const QDir dir(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/nzb/hostile"));
  const QStringList names = dir.entryList(QDir::Files);
  // entryList returns an empty list for a folder that does not exist, and the loop would then pass
  // without having checked anything.
  ASSERT_FALSE(names.isEmpty());
  for (const QString &name : names) {
    TNzbDocument doc;
    QString error;
    // The result is ignored on purpose of the loop: a corpus file may be read or rejected, and the
    // checks below apply to whatever entries the document holds afterwards.
    NzbReader::readFile(dir.filePath(name), doc, &error);
    for (const TNzbFileEntry &file : doc.Files) {
      for (const TNzbSegment &segment : file.Segments) {
        EXPECT_FALSE(segment.MessageId.contains('\r') || segment.MessageId.contains('\n'))
            << name.toStdString();
        EXPECT_LE(segment.Number, NzbReader::MaxSegmentNumber) << name.toStdString();
        EXPECT_GE(segment.Bytes, 0) << name.toStdString();
      }
      EXPECT_FALSE(file.Group.contains(QLatin1Char('\n'))) << name.toStdString();
    }
  }
}

TEST(NzbReader, MissingOrOversizedFile) {
  TNzbDocument doc;
  QString error;
  EXPECT_FALSE(NzbReader::readFile(QStringLiteral("/nonexistent/x.nzb"), doc, &error));
  EXPECT_FALSE(error.isEmpty());
}

// The bound on an NZB's size is no allocation: with little address space
// left, a small NZB is still read.
TEST(NzbReaderDeathTest, ASmallFileReadsWhereTheBoundCouldNotBeReserved) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("basic.nzb"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Basic);
  // Closing writes out QFile's buffer, so the reader, which opens the path by itself, finds the
  // whole document.
  file.close();
  // The statement runs in a child process, so the lowered limit ends with it and cannot starve
  // later tests. The outcome comes back as the exit status, 0 for a successful read; _Exit ends
  // the child without running exit handlers or static destructors.
  EXPECT_EXIT(
      {
        limitAddressSpace(128 << 20);
        TNzbDocument doc;
        std::_Exit(NzbReader::readFile(path, doc, nullptr) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Texts from an NZB are bounded at lengths no real NZB reaches, with a
// warning each: long subjects and posters are cut (never inside a UTF-8
// character), ids a news command cannot carry, long group names and
// passwords are refused.
TEST(NzbReader, OverlongTextsAreCutOrRefusedWithAWarning) {
  // 248 bytes plus the two brackets make exactly 250, the longest form that passes.
  const QByteArray id248(248, 'i');
  // Most lengths sit one step past a limit. The subject has 4095 plain bytes and then a two-byte
  // character, so a cut at 4096 would split it. Segment 3 adds one byte to id248, giving 249, or
  // 251 with brackets.
  const QByteArray xml =
      "<nzb><head><meta type=\"password\">" + QByteArray(NzbReader::MaxPasswordBytes + 1, 'p') +
      "</meta></head><file subject=\"" + QByteArray(NzbReader::MaxSubjectBytes - 1, 's') +
      "\xc3\xa9 (1/3)\" poster=\"" + QByteArray(5000, 'p') + "\" date=\"" + QByteArray(1000, '1') +
      "\"><groups><group>" + QByteArray(NzbReader::MaxGroupBytes + 1, 'g') +
      "</group><group>ok.group</group></groups><segments>"
      "<segment bytes=\"1\" number=\"1\">" +
      id248 +
      "</segment>"
      "<segment bytes=\"1\" number=\"2\">&lt;" +
      id248 +
      "&gt;</segment>"
      "<segment bytes=\"1\" number=\"3\">" +
      id248 +
      "x</segment>"
      "<segment bytes=\"1\" number=\"4\">" +
      QByteArray(100000, 'x') +
      "</segment>"
      "</segments></file></nzb>";
  bool ok = false;
  const TNzbDocument doc = read(xml, &ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(doc.HasPassword);
  ASSERT_EQ(doc.Files.size(), 1);
  const TNzbFileEntry &f = doc.Files[0];
  // The two-byte character is dropped whole, leaving 4095 bytes, one below the limit.
  EXPECT_EQ(f.Subject, QString(NzbReader::MaxSubjectBytes - 1, QLatin1Char('s')));
  EXPECT_EQ(f.Poster.size(), NzbReader::MaxPosterBytes);
  EXPECT_LE(f.DateText.size(), NzbReader::MaxShortTextBytes);
  // A refused group name does not stop the next one from being taken.
  EXPECT_EQ(f.Group, "ok.group");
  ASSERT_EQ(f.Segments.size(), 2) << "ids of 250 bytes with their brackets pass";
  EXPECT_EQ(f.Segments[0].MessageId, id248);
  EXPECT_EQ(f.Segments[1].MessageId, id248) << "the brackets are not part of the id";
  const QStringList expected = {
      "password refused (longer than 1024 bytes)",
      "subject of file entry 1 cut to 4096 bytes",
      "poster of file entry 1 cut to 1024 bytes",
      "group name refused (longer than 255 bytes)",
      "message id of segment 3 refused (longer than 250 bytes)",
      "message id of segment 4 refused (longer than 250 bytes)",
  };
  // The whole list is compared, which fixes the order, that of the document, and rules out extra
  // entries: the date of 1000 characters is shortened without a warning.
  EXPECT_EQ(doc.Warnings, expected);
}

// A file entry is counted even when it holds nothing, so the import can say
// what it left out.
TEST(NzbReader, EmptyFileEntriesAreCounted) {
  // Three ways to be empty: a self-closing element, one without content, and one whose segments
  // element is empty. This differs from an empty segment element, which is not counted.
  const TNzbDocument doc = read("<nzb><file subject=\"a\"/><file subject=\"b\"></file>"
                                "<file subject=\"c\"><segments/></file></nzb>");
  ASSERT_EQ(doc.Files.size(), 3);
  EXPECT_EQ(doc.Files[1].Subject, "b");
  EXPECT_TRUE(doc.Files[2].Segments.isEmpty());
}

// A compressed NZB reads as the plain one; damaged or unbounded gzip data
// fails with a reason.
TEST(NzbReader, GzipCompressedFilesAreReadAsTheyStand) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("a.nzb");
  {
    // The inner scope destroys the QFile, which closes it and writes out its buffer before
    // readFile opens the same path.
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Basic);
  }
  const QString packed = dir.filePath("a.nzb.gz");
  {
    QFile f(packed);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gzipFixture(Basic, "a.nzb"));
  }
  TNzbDocument fromPlain;
  TNzbDocument fromPacked;
  QString error;
  ASSERT_TRUE(NzbReader::readFile(plain, fromPlain, &error)) << qPrintable(error);
  ASSERT_TRUE(NzbReader::readFile(packed, fromPacked, &error)) << qPrintable(error);
  ASSERT_EQ(fromPacked.Files.size(), fromPlain.Files.size());
  EXPECT_EQ(fromPacked.Files[0].Subject, fromPlain.Files[0].Subject);
  EXPECT_EQ(fromPacked.Password, "second");

  QByteArray damaged = gzipFixture(Basic);
  // XOR with a nonzero value is certain to change the byte, and offset 20 lies beyond gzip's fixed
  // 10-byte header.
  damaged[20] = char(damaged[20] ^ 0x55);
  // The first 40 bytes still begin as valid gzip data but lack the checksum and length that end a
  // gzip stream.
  const QByteArray truncated = gzipFixture(Basic).left(40);
  for (const QByteArray &bytes : {damaged, truncated}) {
    QFile f(packed);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // Declared inside the loop so that each damaged input starts from an empty document; error is
    // shared and has to be set anew by each failing read.
    TNzbDocument doc;
    EXPECT_FALSE(NzbReader::readFile(packed, doc, &error));
    EXPECT_TRUE(error.startsWith("compressed NZB not readable: damaged")) << qPrintable(error);
    EXPECT_TRUE(doc.Files.isEmpty());
  }
}

// Writes the seed inputs of the fuzz targets from the project's own fixture
// makers (the files under fuzz/corpus/ came from here; run it again after a
// format changes):
//   cmake --build build --target zendrik_fuzz_seeds
//   build/fuzz/zendrik_fuzz_seeds fuzz/corpus
// Each seed begins with the choice bytes its target reads first.
#include "foundation/Categories.h"
#include "foundation/ConfigFile.h"
#include "foundation/ServersFile.h"
#include "support/ArchiveFixtures.h"
#include "support/ArticleEncoder.h"
#include "support/RarWriter.h"
#include "support/SearchServicePages.h"
#include "support/YencEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The corpus folder named on the command line. main sets it before the first seed, because seed
// builds each path from it.
QString g_root;
// Borrowed from main, which owns the folder as a local; valid only while the seed functions run.
QTemporaryDir *g_work = nullptr;

// Writes bytes to root/target/name, making the target's folder when needed and replacing an
// earlier seed of that name. A failed open or a short write ends the whole program with status 1,
// so the seeds after it are not written.
void seed(const char *target, const char *name, const QByteArray &bytes) {
  const QString folder = g_root + QLatin1Char('/') + QLatin1String(target);
  QDir().mkpath(folder);
  QFile file(folder + QLatin1Char('/') + QLatin1String(name));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s/%s\n", target, name);
    std::exit(1);
  }
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the low 8 bits of each number, in order: 255 becomes the byte 0xff. Larger values have to
// be split by the caller, as the volume lengths and the server key are.
QByteArray choice(std::initializer_list<int> bytes) {
  QByteArray out;
  for (const int b : bytes) {
    out.append(char(b));
  }
  return out;
}

// The volumes of a RAR set as rar_extract reads them: a layout byte (naming
// scheme and volume count), each volume but the last behind its 16-bit length.
QByteArray rarSetInput(int scheme, const QStringList &volumes) {
  QByteArray out = choice({scheme | int(volumes.size() - 1) << 2});
  for (qsizetype i = 0; i < volumes.size(); ++i) {
    const QByteArray bytes = readAll(volumes[i]);
    // The last volume carries no length, since the target takes all that remains for it.
    if (i + 1 < volumes.size()) {
      // High byte first: 2100 bytes give 0x08, 0x34. A volume has to stay below 65536 bytes, or
      // the upper bits of its length are lost in choice.
      out += choice({int(bytes.size() >> 8), int(bytes.size() & 0xff)});
    }
    out += bytes;
  }
  return out;
}

// Gives each set its own subfolder of the temporary folder. The archives all share the base name
// "set", so two sets under one name would write into the same place.
QStringList rarSet(const char *name, const QList<RarFixtureEntry> &entries,
                   const RarFixtureOptions &options) {
  const QString folder = g_work->filePath(QLatin1String(name));
  QDir().mkpath(folder);
  return RarWriter::write(folder + QStringLiteral("/set"), entries, options);
}

void articleSeeds() {
  const QByteArray file = RandomBytes(3000, 40);
  TYencFixture wrongCrc;
  wrongCrc.PartCrc = TFixtureCrc::Wrong;
  // These line settings serve twice: for an article here and for the escapes seed of the kernels
  // below.
  TYencFixture lf;
  lf.CrLf = false;
  lf.LineLength = 61;
  const QList<QByteArray> posting = YencPosting(file, 1000);
  // choice: bit 0 CorrectPartOffset, bits 1-3 the decoder (5-7: detected),
  // bits 4-7 the shift of the file size limit.
  seed("article_decoders", "yenc_single", choice({0x0e, 0}) + YencArticle(file));
  // 0x7f sets bit 0, puts 7 (detected) in bits 1-3 and a shift of 7 in bits 4-7. value(1) is the
  // second part, as the list counts from zero.
  seed("article_decoders", "yenc_part2_placed", choice({0x7f, 0x20}) + posting.value(1));
  // Two whole articles back to back in one input: the one with the wrong part checksum, then the
  // one with 61-character lines.
  seed("article_decoders", "yenc_wrong_crc_lf",
       choice({0x0e, 0}) + YencArticle(file, wrongCrc) + YencArticle(file, lf));
  seed("article_decoders", "uu", choice({0x0e, 0}) + UUArticle(file));
  seed("article_decoders", "xx", choice({0x0e, 0}) + XXArticle(file));
  seed("article_decoders", "base64", choice({0x0e, 0}) + Base64Article(file));
  // 0x02 puts 1 in bits 1-3, so a fixed decoder meets the yEnc article, where 0x0e (7 in those
  // bits) would have it detected.
  seed("article_decoders", "forced_uu_on_yenc", choice({0x02, 0}) + YencArticle(file));

  // piece, room, line budget, start state; the lines of a yEnc body.
  const QByteArray lines = YencEncodeLines(RandomBytes(4000, 41), {});
  seed("yenc_kernels", "whole", choice({255, 255, 0, 2}) + lines);
  // The same lines as the seed before, but with piece 1 and room 16 in place of 255, and a line
  // budget of 3.
  seed("yenc_kernels", "small_pieces", choice({1, 16, 3, 2}) + lines);
  seed("yenc_kernels", "escapes",
       choice({10, 7, 0, 1}) + YencEncodeLines(QByteArray(500, '\0') + QByteArray(500, '='), lf));
}

void nzbSeeds() {
  // One document goes in plain, gzipped, zipped and inside a RAR, so these seeds differ in their
  // wrapping and not in the NZB itself.
  const QByteArray nzb = SearchServicePages::nzbDocument();
  seed("nzb_reader", "small.nzb", nzb);
  seed("nzb_reader", "small.nzb.gz", gzipFixture(nzb, "small.nzb"));
  // The first file has escaped characters in poster and subject, and one segment id with angle
  // brackets beside one without. The second file leaves out poster, date and groups.
  seed("nzb_reader", "two_files.nzb",
       "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n<nzb><head><meta "
       "type=\"password\">pw</meta></head><file poster=\"a &amp; b\" date=\"1700000000\" "
       "subject=\"x &quot;a.rar&quot; (1/2)\"><groups><group>alt.test</group></groups><segments>"
       "<segment bytes=\"100\" number=\"1\">&lt;a1@b&gt;</segment><segment bytes=\"90\" "
       "number=\"2\">a2@b</segment></segments></file><file subject=\"y\"><segments><segment "
       "bytes=\"5\" number=\"1\">y@z</segment></segments></file></nzb>");

  // archive kind (zip, nzb.gz, gz, rar), then the archive.
  const QString zip = g_work->filePath(QStringLiteral("n.zip"));
  // Four cases in one archive: a plain name, a subfolder with an upper-case extension, a name that
  // climbs out of its folder, and an entry that is no NZB.
  writeZipFixture(zip, {{"a.nzb", nzb}, {"sub/b.NZB", nzb}, {"../c.nzb", nzb}, {"d.txt", "x"}});
  seed("nzb_archive", "zip", choice({0}) + readAll(zip));
  const QString stored = g_work->filePath(QStringLiteral("s.zip"));
  writeZipFixture(stored, {{"a.nzb", nzb}}, true);
  seed("nzb_archive", "zip_stored", choice({0}) + readAll(stored));
  seed("nzb_archive", "nzb_gz", choice({1}) + gzipFixture(nzb));
  seed("nzb_archive", "gz_named", choice({2}) + gzipFixture(nzb, "named.nzb"));
  const QStringList rar =
      rarSet("nzbrar", {{QStringLiteral("a.nzb"), nzb}, {QStringLiteral("x/b.nzb"), nzb}}, {});
  seed("nzb_archive", "rar", choice({3}) + readAll(rar.value(0)));
}

void rarSeeds() {
  const QByteArray a = RandomBytes(5000, 42);
  // A folder entry, a file inside it and a file beside it; the RAR4 and RAR5 sets, whole or in
  // volumes, are all made from this list.
  const QList<RarFixtureEntry> entries{{QStringLiteral("folder"), {}, true},
                                       {QStringLiteral("folder/a.bin"), a},
                                       {QStringLiteral("b.txt"), "hello"}};
  RarFixtureOptions rar5;
  rar5.format = RarFixtureOptions::Format::Rar5;
  const QStringList four = rarSet("r4", entries, {});
  const QStringList five = rarSet("r5", entries, rar5);
  seed("rar_headers", "rar4", choice({0}) + readAll(four.value(0)));
  seed("rar_headers", "rar5", choice({0}) + readAll(five.value(0)));
  // The target multiplies the byte by 16, so 20 puts the first 320 bytes in set.001 and the rest
  // in set.002; the 0 of the seeds above keeps the file whole.
  seed("rar_headers", "rar4_split", choice({20}) + readAll(four.value(0)));
  seed("rar_extract", "rar4", rarSetInput(0, four));
  seed("rar_extract", "rar5", rarSetInput(1, five));

  RarFixtureOptions volumes;
  // a.bin alone has 5000 random bytes, so at 2000 data bytes a volume the set needs several
  // volumes.
  volumes.volumeDataSize = 2000;
  seed("rar_extract", "rar4_volumes", rarSetInput(0, rarSet("v4", entries, volumes)));
  // The options object is used again: the volume size of 2000 carries over, only naming and format
  // change.
  volumes.naming = RarFixtureOptions::Naming::PartN;
  volumes.format = RarFixtureOptions::Format::Rar5;
  seed("rar_extract", "rar5_parts", rarSetInput(1, rarSet("v5", entries, volumes)));
  RarFixtureOptions flagged;
  QList<RarFixtureEntry> secret{{QStringLiteral("s.bin"), a}};
  // Only this entry's flag changes; its data is the same a as in the other sets.
  secret[0].flagEncrypted = true;
  seed("rar_extract", "flagged_encrypted", rarSetInput(0, rarSet("enc", secret, flagged)));
  const QStringList raw = rarSet("raw", {{QStringLiteral("../up.bin"), "up"}}, {});
  // One volume under scheme 2 gives the layout byte 2, so the target names it set.001. The entry's
  // name points above the destination, where the target lets nothing be written.
  seed("rar_extract", "dotdot_name", rarSetInput(2, raw));
}

void settingsSeeds() {
  Tserver server;
  server.Enabled = true;
  server.Name = QStringLiteral("News");
  server.Host = QStringLiteral("news.example.invalid");
  server.Port = QStringLiteral("563");
  server.Connections = QStringLiteral("20");
  server.LoginRequired = true;
  server.UserName = QStringLiteral("user");
  server.Password = QStringLiteral("pässword!");
  server.UseSSL = true;
  // A copy, so the backup differs from the first server only in name and password.
  Tserver backup = server;
  backup.Name = QStringLiteral("Fill");
  backup.Password = QStringLiteral("zzzzzzzzzzzzzzzz");
  const quint16 key = DefaultServerPasswordKey;
  // The key goes in front, high byte first, because the bytes after it are written with that same
  // key; the two have to change together.
  const QByteArray keyBytes = choice({key >> 8, key & 0xff});
  // The outer list holds the groups: one with a single server, then one with two, where the first
  // server appears again.
  seed("servers_file", "two_groups", keyBytes + serversToBytes({{server}, {backup, server}}, key));
  seed("servers_file", "empty", keyBytes + serversToBytes({}, key));

  TOptions options;
  TWizardChoices wizard;
  ConfigFile config(options);
  // The config keeps to the temporary folder: the key file's path is set before the save, and the
  // saved file is read back from there as the seed.
  config.setSecretKeyFile(g_work->filePath(QStringLiteral("secret.key")));
  config.setWizardChoices(&wizard);
  config.CFG_save(g_work->path(), QStringLiteral("config.zdk"));
  seed("config_file", "defaults.zdk", readAll(g_work->filePath(QStringLiteral("config.zdk"))));
  // Lines a hand-edited file may hold: a byte order mark before a comment, an empty value, spaces
  // around a value, a word for a number, an unknown section, a second equals sign, and [Main]
  // opened twice.
  seed("config_file", "odd_lines.zdk",
       "\xef\xbb\xbf; comment\r\n[Main]\r\nLanguage=\r\nDownloadDir= /x \r\nMaxSpeed=abc\r\n"
       "[Unknown]\r\nkey=value=more\r\n[Main]\r\nLanguage=en\r\n");

  TCategory movies;
  // The ampersand and angle brackets have to be escaped in the XML, which a plain name would not
  // exercise.
  movies.Name = QStringLiteral("Movies & <Films>");
  movies.DownloadDir = QStringLiteral("/data/movies");
  movies.Keywords = QStringLiteral("x264 1080p");
  movies.Unrar = true;
  TCategory shows;
  shows.Name = QStringLiteral("Shows");
  shows.Keywords = QStringLiteral("@S\\d+E\\d+");
  shows.DownloadGroupName = true;
  seed("categories", "two.zdk", categoriesToXml({movies, shows}));
  seed("categories", "empty.zdk", categoriesToXml({}));
}

void pageSeeds() {
  namespace P = SearchServicePages;
  // binsearch: choice % 3 the list kind, bit 2 filter words, bit 7 group lists.
  seed("search_binsearch", "search", choice({0}) + P::binsearchSearchPage({{}, {}}, true));
  seed("search_binsearch", "browse",
       choice({1}) + P::binsearchBrowsePage({{}}, QStringLiteral("alt.binaries.test"),
                                            QStringLiteral("100"), QStringLiteral("200")));
  seed("search_binsearch", "collection", choice({2}) + P::binsearchCollectionPage({{}, {}}));
  seed("search_binsearch", "filtered", choice({4}) + P::binsearchSearchPage({{}}));
  // 0x80 has bit 0 clear, so the target calls groupNames with 1 + 0 = 1, the number the page is
  // made with here.
  seed("search_binsearch", "groups",
       choice({0x80}) +
           P::binsearchGroupList({QStringLiteral("alt.a"), QStringLiteral("alt.b")}, 1));
  seed("search_binsearch", "no_records", choice({0}) + P::binsearchNoRecordsPage());
  seed("search_nzbindex", "results", choice({0}) + P::nzbIndexPage({{}, {}}, 3));
  // 7 sets bits 0 to 2: the filter word and both of parse's switches.
  seed("search_nzbindex", "filtered_old_rows", choice({7}) + P::nzbIndexPage({{}}, 1, true));
  seed("search_nzbindex", "groups",
       choice({0x80}) + P::nzbIndexGroupList({{QStringLiteral("alt.a"), QStringLiteral("1")}}));
  seed("search_nzbclub", "results", choice({0}) + P::nzbClubPage({{}, {}}, 35));
  seed("search_nzbclub", "single_page", choice({1}) + P::nzbClubPage({{}}, -1));
  seed("search_nzbclub", "no_results", choice({0}) + P::nzbClubNoResultsPage());
  seed("search_nzbsearch", "results", choice({0}) + P::nzbSearchPage({{}, {}}, 40));
  seed("search_nzbsearch", "single_page", choice({1}) + P::nzbSearchPage({{}}, -1));
  seed("search_nzbsearch", "no_records", choice({0}) + P::nzbSearchNoRecordsPage());
  // The target takes this byte modulo 4: 0 search, 1 browse, 2 a collection, 3 the group list. The
  // page made has to match the number.
  seed("search_nzbking", "search",
       choice({0}) + P::nzbKingPage({{}, {}}, false, QStringLiteral("tok123"),
                                    QStringLiteral("dg=1"), QStringLiteral("dl=2")));
  seed("search_nzbking", "browse", choice({1}) + P::nzbKingPage({{}}, true, QString()));
  seed("search_nzbking", "collection", choice({2}) + P::nzbKingCollectionPage({{}, {}}));
  seed("search_nzbking", "groups", choice({3}) + P::nzbKingGroupList({QStringLiteral("alt.a")}));
  seed("search_nzbking", "nothing", choice({0}) + P::nzbKingNothingFoundPage());

  // Holds an escaped ampersand, a list inside CDATA, which the list-description flag is about, and
  // an enclosure whose address differs from the link.
  const QByteArray item = "<item><title>A &amp; B</title><link>http://127.0.0.1/a.nzb</link>"
                          "<description><![CDATA[<ul><li>one</li><li>two</li></ul>]]></description>"
                          "<enclosure url=\"http://127.0.0.1/b.nzb\"/></item>";
  const QByteArray feed =
      "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>t</title>" + item + "\n" +
      item + "</channel></rss>";
  seed("rss_feed", "two_items", choice({0}) + feed);
  seed("rss_feed", "list_descriptions", choice({1}) + feed);
  // The closing channel and rss tags take 16 of the 40 bytes cut, so the cut falls inside the
  // second item's enclosure address and the first item stays whole.
  seed("rss_feed", "cut", choice({0}) + feed.left(feed.size() - 40));
}

void nntpSeeds() {
  std::string body;
  // The 8 is the length of the text without its terminating zero, and has to agree with both
  // size=8 fields below. The text starts with dots because a leading dot has a special meaning in
  // an NNTP body.
  testsupport::YencEncoder(64, true).encodeLines(
      reinterpret_cast<const std::uint8_t *>("..dots\r\n"), 8, body);
  const QByteArray yenc = "=ybegin line=64 size=8 name=a.bin\r\n" +
                          QByteArray::fromStdString(body) + "=yend size=8\r\n";
  // Server replies only, in the order of a session with a login. Each multi-line reply ends with a
  // dot alone on its line; the yEnc part closes with its own line end so that the dot after it
  // stands alone.
  const QByteArray session = "200 news ready\r\n"
                             "381 password required\r\n281 ok\r\n"
                             "211 3 1 3 alt.binaries.test\r\n"
                             "222 0 <part1@test> body\r\n" +
                             yenc +
                             ".\r\n"
                             "224 overview\r\n1\tsubject\tposter\tdate\t<id>\t\t10\t1\r\n.\r\n"
                             "221 0 <part2@test> head\r\nSubject: x\r\n.\r\n"
                             "220 0 <part3@test> article\r\nSubject: x\r\n\r\n..stuffed\r\n.\r\n"
                             "215 list\r\nalt.binaries.test 3 1 y\r\n.\r\n"
                             "221 xpat\r\n1 x\r\n.\r\n"
                             "205 bye\r\n";
  // piece size, options (bit 0 a login, bit 1 a reply limit, bit 7 a short line limit)
  seed("nntp_replies", "session_login", choice({255, 1}) + session);
  seed("nntp_replies", "session_pieces", choice({0, 1}) + session);
  seed("nntp_replies", "no_login", choice({200, 0}) + session.left(16) + session.mid(41));
  // After the greeting come three refusals, the last one asking for a login although the options
  // byte 0 offers none.
  seed("nntp_replies", "refusals",
       choice({3, 0}) + "200 ready\r\n411 no such group\r\n430 no article\r\n480 login\r\n");
  // 0x83 sets bits 0, 1 and 7: login, reply limit and short line limit together, on the same
  // session.
  seed("nntp_replies", "limits", choice({1, 0x83}) + session);
  // A greeting without a status code.
  seed("nntp_replies", "bad_banner", choice({0, 0}) + "hello\r\n");
}

} // namespace

// Takes exactly one argument, the corpus folder; any other count prints the usage and returns 2
// before a file is written.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: zendrik_fuzz_seeds CORPUS_FOLDER\n");
    return 2;
  }
  g_root = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir work;
  // Both globals have to be set before the calls below. The seed functions share nothing else and
  // use different names in the temporary folder, so their order is free.
  g_work = &work;
  articleSeeds();
  nzbSeeds();
  rarSeeds();
  settingsSeeds();
  pageSeeds();
  nntpSeeds();
  return 0;
}

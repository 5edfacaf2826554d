// One verdict per posting, whatever the order and the pace in which its
// articles arrive: the real program (zendrik /connect NZB /quitwhendone, 4
// connections) against the loopback news server, postings made at test time
// by the real par2 and rar, repaired by the real par2 and unrar. A posting
// that par2 can repair with the blocks of the queue (a file a byte short or
// a byte longer, cut short, never posted, a byte changed, files posted under
// other names or each other's, articles lost, a body uuencoded or of plain
// text, a plain text beside the set, yEnc lines of a second encoder) ends
// repaired, exit 0, "Download complete" once and only after the repair and
// the extraction, no
// empty checksum line in its log, its history row its plain name, and never
// asks the provider for a refund; a posting beyond repair asks once and
// ends "Damaged", exit 3; a RAR set locked by a password nobody gave waits
// for its password, exit 2, no refund, never "Damaged".
//
// A shape is one posting, one order in which the server delivers its files
// (data first, volumes first, reverse, random: the articles of the file of
// rank r come r * 15 ms late) and one pace (each article at once or 50 ms
// later still, or at once with a slow decoder). In the suite each posting
// runs once, the orders and paces spread over them, and one posting runs
// once more with the slow decoder; scripts/stress-postprocess-order.sh runs
// every shape
// many times (ZENDRIK_VERDICT_RUNS runs of each shape, ZENDRIK_VERDICT_SHAPES
// a filter of shape names, ZENDRIK_VERDICT_SIDE_BY_SIDE runs at once) and
// reads the "shape ...: N runs, M gave the expected verdict" lines.
#include "HistoryNames.h"
#include "ProgramFiles.h"
#include "ProgramRuns.h"
#include "ProviderRefunds.h"
#include "support/RarVolumeSet.h"
#include "support/SamplePosting.h"
#include "support/SecondYencEncoder.h"
#include "support/TestFiles.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using testsupport::Par2Corpus;
using testsupport::Par2Damage;

enum class Order { DataFirst, VolumesFirst, Reverse, Random };
constexpr int RankStepMs = 15;

const char *orderName(Order order) {
  switch (order) {
  case Order::DataFirst:
    return "DataFirst";
  case Order::VolumesFirst:
    return "VolumesFirst";
  case Order::Reverse:
    return "Reverse";
  case Order::Random:
    return "Random";
  }
  return "?";
}

constexpr int PasswordSetVolumes = 20;

enum class Locked { No, Data, Headers };

struct Expected {
  int exitStatus;
  int refunds;
  QStringList said;    // in the log
  QStringList notSaid; // neither in the log nor on standard error
  bool historyIsName;  // the history's one row is the collection's name
  bool dataWhole;      // the corpus's data files downloaded byte for byte
};

struct PostingCase {
  const char *name;
  Par2Damage damage; // of the corpus (Locked::No)
  Locked locked;     // a RAR set of volumes with a password nobody gives
  int recovery;      // the recovery blocks of its corpus: 100, 60 or 30
  Expected expected;
  bool notYenc = false;       // its first data file posted uuencoded
  bool secondEncoder = false; // its data files' yEnc lines made by yencode
  bool plainText = false;     // its first data file posted as plain text lines
  bool textBeside = false;    // a text outside the set posted after it as plain lines
};

const QStringList NoBadVerdict = {"Damaged", "Not done", "cannot be repaired", "Refund request"};

const QList<PostingCase> &postingCases() {
  // clang-format off
  static const QList<PostingCase> cases = {
      {"AByteShort", Par2Damage::FirstByteRemoved, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}},
      {"AnExtraByte", Par2Damage::ByteInsertedAtStart, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}},
      {"Truncated", Par2Damage::TruncatedByFewKB, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}},
      {"FileNotPosted", Par2Damage::FileNotPosted, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}},
      {"AByteChanged", Par2Damage::ByteChanged, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}},
      {"DataUnderAnotherName", Par2Damage::DataUnderAnotherName, Locked::No, 100,
       {0, 0, {}, NoBadVerdict, true, true}},
      {"ChangedUnderAnotherName", Par2Damage::DamagedUnderAnotherName, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}},
      {"SwappedNames", Par2Damage::SwappedNames, Locked::No, 100,
       {0, 0, {}, NoBadVerdict, true, true}},
      // 60 recovery blocks: fewer than the blocks of the files still on
      // their way when the damaged file is checked.
      {"AByteShortFewVolumes", Par2Damage::FirstByteRemoved, Locked::No, 60,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}},
      {"AnotherNameFewVolumes", Par2Damage::DataUnderAnotherName, Locked::No, 60,
       {0, 0, {}, NoBadVerdict, true, true}},
      {"SwappedFewVolumes", Par2Damage::SwappedNames, Locked::No, 60,
       {0, 0, {}, NoBadVerdict, true, true}},
      // A file whose body is not yEnc: no checksum of its own, so nothing
      // says it is whole before the set has checked it.
      {"NotYenc", Par2Damage::ByteChanged, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}, true},
      // A file posted as plain text lines, no encoding at all: what comes
      // out is no file of the set, which repairs the file it lacks.
      {"PlainText", Par2Damage::None, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}, false, false, true},
      // A text beside the set, posted last as plain lines: the collection
      // may end with it, and its set is still to judge.
      {"TextBeside", Par2Damage::ByteChanged, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}, false, false, false, true},
      {"SecondEncoder", Par2Damage::FirstByteRemoved, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}, false, true},
      {"ArticlesMissing", Par2Damage::ArticlesMissing, Locked::No, 100,
       {0, 0, {"Par2 repair successful"}, NoBadVerdict, true, true}},
      {"BeyondRepair", Par2Damage::BeyondRepair, Locked::No, 60,
       {3, 1, {"Damaged: set \"corpus.par2\""}, {"Download complete"}, false, false}},
      {"PasswordOnData", Par2Damage::None, Locked::Data, 100,
       {2, 0, {"waits for its password"}, {"Damaged", "Download complete"}, false, false}},
      {"PasswordOnHeaders", Par2Damage::None, Locked::Headers, 100,
       {2, 0, {"waits for its password"}, {"Damaged", "Download complete"}, false, false}},
      // 30 recovery blocks: fewer than the blocks of part1, whose name holds
      // none of the set's blocks and is judged first, so that the set stays
      // repairable only while gamma.txt, which holds part1's data and is
      // still downloading, counts with the whole length its NZB gives it.
      {"LateDataFewestVolumes", Par2Damage::DataLateUnderAnotherName, Locked::No, 30,
       {0, 0, {}, NoBadVerdict, true, true}},
  };
  // clang-format on
  return cases;
}

const Order Orders[] = {Order::DataFirst, Order::VolumesFirst, Order::Reverse, Order::Random};
const int Paces[] = {0, 50};

// The decoder's pace of a slow shape: it rests DecoderRestMs after every
// DecoderRestLines lines (the program's own decoder sleep setting), so that
// a data file takes a good part of a second: the files decoded and checked
// early meet a queue whose volumes are still being counted.
constexpr int DecoderRestMs = 3;
constexpr int DecoderRestLines = 10;

struct Shape {
  const PostingCase *posting;
  Order order;
  int paceMs;
  bool slowDecoder = false;
  bool articleCache = false; // files assembled while they download

  QString name() const {
    return QStringLiteral("%1/%2/%3ms%4%5")
        .arg(QLatin1String(posting->name), QLatin1String(orderName(order)))
        .arg(paceMs)
        .arg(slowDecoder ? QStringLiteral("/slowdecoder") : QString(),
             articleCache ? QStringLiteral("/cache") : QString());
  }
};

// The posting of the one slow-decoder shape among the suite's shapes.
const char *const SlowDecoderInTheSuite = "AByteShortFewVolumes";

// Shapes the suite runs besides the spread ones: the data files come after
// the PAR2 index, slowly, so that the set is judged while they download.
const QStringList AlsoInTheSuite = {QStringLiteral("LateDataFewestVolumes/VolumesFirst/50ms")};

// The server's rules that deliver the NZB's files in the shape's order at
// its pace: each article of a file is answered its file's rank times
// RankStepMs late, and paceMs more.
QStringList deliveryRules(const Shape &shape, const QString &nzb) {
  struct File {
    bool recovery;
    QStringList ids;
  };
  QList<File> files;
  const QString text = QString::fromUtf8(fileBytes(nzb));
  static const QRegularExpression fileTag(QStringLiteral("<file [^>]*subject=\"([^\"]*)\""));
  static const QRegularExpression segment(QStringLiteral("<segment [^>]*>([^<]+)</segment>"));
  const QStringList chunks = text.split(QStringLiteral("</file>"));
  for (const QString &chunk : chunks) {
    const QRegularExpressionMatch subject = fileTag.match(chunk);
    if (!subject.hasMatch()) {
      continue;
    }
    File f{subject.captured(1).contains(QLatin1String(".par2"), Qt::CaseInsensitive), {}};
    for (auto it = segment.globalMatch(chunk); it.hasNext();) {
      f.ids << it.next().captured(1);
    }
    files << f;
  }
  QList<int> ranked; // indexes into files, first delivered first
  for (int i = 0; i < files.size(); ++i) {
    ranked << i;
  }
  if (shape.order != Order::Reverse && shape.order != Order::Random) {
    const bool volumesFirst = shape.order == Order::VolumesFirst;
    std::stable_partition(ranked.begin(), ranked.end(),
                          [&](int i) { return files[i].recovery == volumesFirst; });
  } else if (shape.order == Order::Reverse) {
    std::reverse(ranked.begin(), ranked.end());
  } else {
    QRandomGenerator random(quint32(qHash(shape.name())));
    std::shuffle(ranked.begin(), ranked.end(), random);
  }
  QStringList rules;
  for (int rank = 0; rank < ranked.size(); ++rank) {
    const int ms = shape.paceMs + rank * RankStepMs;
    for (const QString &id : ms > 0 ? files[ranked[rank]].ids : QStringList()) {
      rules << QStringLiteral("delay ms=%1 id=%2").arg(ms).arg(id);
    }
  }
  return rules;
}

int envNumber(const char *name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok && value > 0 ? value : fallback;
}

// The shapes of this run: every shape when many runs are asked for (each
// order at each pace, and at the first pace with the slow decoder), else
// each posting once with the orders and paces spread over the postings, and
// one slow-decoder shape.
QList<Shape> shapesOfThisRun(bool stress) {
  const QRegularExpression filter(qEnvironmentVariable("ZENDRIK_VERDICT_SHAPES"));
  QList<Shape> shapes;
  for (int p = 0; p < postingCases().size(); ++p) {
    const PostingCase *posting = &postingCases()[p];
    const bool encoder = !posting->secondEncoder || testsupport::SecondYencEncoderAvailable();
    for (int o = 0; o < 4; ++o) {
      for (int pace = 0; pace < 3; ++pace) {
        const bool slow = pace == 2;
        const bool spread = slow ? o == p % 4 && qstrcmp(posting->name, SlowDecoderInTheSuite) == 0
                                 : o == p % 4 && pace == (p / 2) % 2;
        const Shape shape{posting, Orders[o], Paces[slow ? 0 : pace], slow};
        const bool listed = AlsoInTheSuite.contains(shape.name());
        if ((stress || spread || listed) && encoder && filter.match(shape.name()).hasMatch()) {
          shapes << shape;
        }
        // With the article cache: another order and pace of each posting.
        Shape cached = shape;
        cached.articleCache = true;
        const bool spreadCached = !slow && o == (p + 1) % 4 && pace == p % 2;
        if ((stress || spreadCached) && encoder && filter.match(cached.name()).hasMatch()) {
          shapes << cached;
        }
      }
    }
  }
  return shapes;
}

class PostingVerdictsProgram : public ProgramRuns {
protected:
  PostingVerdictsProgram() : ProgramRuns(100, 7) {}

  void SetUp() override {
    ProgramRuns::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    if (!testsupport::RarProgramAvailable()) {
      GTEST_SKIP() << "rar is not installed";
    }
    ASSERT_TRUE(refunds.start());
    QString error;
    ASSERT_TRUE(fewer.build(folder.filePath("corpus-60"), &error)) << qPrintable(error);
    ASSERT_TRUE(fewest.build(folder.filePath("corpus-30"), &error)) << qPrintable(error);
  }

  // The shape's NZB (named after the collection: the posting's name) and
  // its spool, made once per shape.
  struct Posted {
    QString nzb;
    QString spool;
  };
  Posted post(const Shape &shape) {
    const QString key = shape.name();
    if (posted.contains(key)) {
      return posted.value(key);
    }
    const QString work = folder.filePath(QString(key).replace('/', '-'));
    Posted out;
    QString error;
    if (shape.posting->locked == Locked::No) {
      const int recovery = shape.posting->recovery;
      const Par2Corpus &from = recovery == 30 ? fewest : recovery == 60 ? fewer : corpus;
      out.spool = work + QStringLiteral("/spool");
      out.nzb = work + QLatin1Char('/') + QLatin1String(shape.posting->name) + ".nzb";
      QList<testsupport::Par2PostedFile> files = from.posting(shape.posting->damage);
      files.first().uuencoded = shape.posting->notYenc;
      files.first().plainText = shape.posting->plainText;
      if (shape.posting->textBeside) {
        testsupport::Par2PostedFile text;
        text.name = QStringLiteral("readme.txt");
        text.original = text.posted = QByteArray(3000, 'x');
        text.plainText = true;
        files.append(text);
      }
      for (testsupport::Par2PostedFile &f : files) {
        f.secondEncoder = shape.posting->secondEncoder && f.dataFile;
      }
      EXPECT_TRUE(
          testsupport::WritePar2Posting(files, out.spool, out.nzb, SamplePosting::Group, &error))
          << qPrintable(error);
    } else {
      testsupport::RarVolumeSetSpec spec;
      spec.baseName = QLatin1String(shape.posting->name);
      spec.volumeKB = 64;
      spec.dataSize = qint64(PasswordSetVolumes - 1) * 64 * 1024 + 1000;
      spec.password = QStringLiteral("Zendrik-Secret 7");
      spec.encryptHeaders = shape.posting->locked == Locked::Headers;
      const QStringList volumes = testsupport::MakeRarVolumeSet(work + "/rar", spec, &error);
      EXPECT_FALSE(volumes.isEmpty()) << qPrintable(error);
      SamplePosting sample(work, ReadyFilesLayout(spec.baseName, volumes,
                                                  {QStringLiteral("-r10"), QStringLiteral("-n3"),
                                                   QStringLiteral("-s16384")}));
      EXPECT_TRUE(sample.build(&error)) << qPrintable(error);
      out.spool = sample.spoolFolder();
      out.nzb = sample.nzbPath();
    }
    posted.insert(key, out);
    return out;
  }

  // One run of the shape: its own server at the shape's pace, its own home
  // with 4 connections and a provider account whose refund service is the
  // loopback one.
  void addRun(const Shape &shape) {
    const Posted p = post(shape);
    const int number = int(runs.size());
    const Run run = ProgramRuns::addRun(p.spool, deliveryRules(shape, p.nzb));
    QString error = run.home.writeServers(run.port, {4, 1}, QStringLiteral("someone"),
                                          QStringLiteral("secret"));
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    QByteArray basic;
    if (shape.slowDecoder) {
      basic += "DecoderSleepCycle=" + QByteArray::number(DecoderRestMs) +
               "\r\nDecoderSleepCycleLines=" + QByteArray::number(DecoderRestLines) + "\r\n";
    }
    if (shape.articleCache) {
      basic += "ArticleCacheSize=50000000\r\n";
    }
    error = run.home.writeSettings("[UIMisc]\r\nLanguage=en\r\n" +
                                   (basic.isEmpty() ? QByteArray() : "[Basic]\r\n" + basic) +
                                   refunds.settingsOf(number));
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_TRUE(run.home.start({"/connect", p.nzb, "/quitwhendone"}));
  }

  // What run `number` of the shape did against what the shape expects:
  // empty when it gave the expected verdict.
  QStringList differences(const Shape &shape, int number) {
    const Expected &expected = shape.posting->expected;
    ProgramHome &run = *runs[size_t(number)];
    const QString log = run.log();
    const QString output = run.process().output();
    QStringList out;
    if (run.process().exitCode() != expected.exitStatus) {
      out << QStringLiteral("exit %1").arg(run.process().exitCode());
    }
    const int asked = refunds.requestsOf(number);
    if (asked != expected.refunds) {
      out << QStringLiteral("%1 refund requests").arg(asked);
    }
    for (const QString &text : expected.said) {
      if (!log.contains(text)) {
        out << QStringLiteral("not said: ") + text;
      }
    }
    for (const QString &text : expected.notSaid) {
      if (log.contains(text) || output.contains(text)) {
        out << QStringLiteral("said: ") + text;
      }
    }
    // "Download complete" is a verdict too: once, and never before the
    // repair that made the collection whole.
    const qsizetype complete = log.indexOf(QLatin1String("Download complete"));
    if (log.count(QLatin1String("Download complete")) > 1) {
      out << QStringLiteral("said more than once: Download complete");
    }
    if (complete >= 0 && complete < log.indexOf(QLatin1String("Par2 repair successful"))) {
      out << QStringLiteral("said before the repair: Download complete");
    }
    // Nor before the extraction of its sets: it comes once the collection's
    // post-processing ended well.
    if (complete >= 0 && complete < log.lastIndexOf(QLatin1String("Unrar complete"))) {
      out << QStringLiteral("said before the extraction: Download complete");
    }
    if (expected.exitStatus == 0 && complete < 0) {
      out << QStringLiteral("not said: Download complete");
    }
    // A checksum line names its checksum: a body without one says nothing.
    static const QRegularExpression emptyCrc(
        QStringLiteral("crc[^\\n]*(\\[Expected\\s*/|:\\s*$|=\\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    if (const QRegularExpressionMatch m = emptyCrc.match(log); m.hasMatch()) {
      out << QStringLiteral("an empty CRC line: ") + m.captured(0);
    }
    if (expected.historyIsName &&
        historyNames(run.dataFolder()) != QStringList{QLatin1String(shape.posting->name)}) {
      out << QStringLiteral("history: ") + historyNames(run.dataFolder()).join(" | ");
    }
    for (const QString &name : expected.dataWhole ? corpus.dataNames() : QStringList()) {
      if (fileBytes(findFile(run.downloads(), name)) != corpus.original(name)) {
        out << QStringLiteral("not whole: ") + name;
      }
    }
    return out;
  }

  ProviderRefunds refunds;
  Par2Corpus fewer{60, 5};
  Par2Corpus fewest{30, 4};
  QHash<QString, Posted> posted;
};

TEST_F(PostingVerdictsProgram, EachShapeGivesItsVerdictInEveryRun) {
  const int runsOfEach = envNumber("ZENDRIK_VERDICT_RUNS", 1);
  const int sideBySide = envNumber("ZENDRIK_VERDICT_SIDE_BY_SIDE", 8);
  QList<Shape> pending;
  for (const Shape &shape : shapesOfThisRun(runsOfEach > 1)) {
    for (int i = 0; i < runsOfEach; ++i) {
      pending << shape;
    }
  }
  ASSERT_FALSE(pending.isEmpty()) << "no shape matches ZENDRIK_VERDICT_SHAPES";
  QHash<QString, QPair<int, int>> tally; // runs, expected verdicts
  QStringList names;
  for (qsizetype first = 0; first < pending.size(); first += sideBySide) {
    const qsizetype firstRun = qsizetype(runs.size());
    const QList<Shape> batch = pending.mid(first, sideBySide);
    for (const Shape &shape : batch) {
      addRun(shape);
    }
    ASSERT_TRUE(WaitForPrograms(runs, 240000)) << "a run did not end";
    for (qsizetype i = 0; i < batch.size(); ++i) {
      const Shape &shape = batch[i];
      const int number = int(firstRun + i);
      const QStringList wrong = differences(shape, number);
      EXPECT_TRUE(wrong.isEmpty()) << qPrintable(shape.name()) << " (run " << number
                                   << "): " << qPrintable(wrong.join("; ")) << "\n"
                                   << qPrintable(runs[size_t(number)]->log());
      if (!tally.contains(shape.name())) {
        names << shape.name();
      }
      QPair<int, int> &count = tally[shape.name()];
      ++count.first;
      count.second += wrong.isEmpty() ? 1 : 0;
    }
  }
  for (const QString &name : names) {
    std::printf("shape %s: %d runs, %d gave the expected verdict\n", qPrintable(name),
                tally[name].first, tally[name].second);
  }
  std::fflush(stdout);
}

} // namespace

// The corpus of real RAR archives through the extraction the post-processing
// thread runs (RarExtractor): every good archive comes out byte for byte (its
// links as links) and its volumes are deleted as the settings say; every bad
// one is reported failed, keeps its volumes, ends in time and writes nothing
// outside its extraction folder. Once with RARLAB's unrar, which the program
// prefers, and once with the extractors it falls back to, which must never
// report a failure as a success.
#include "support/RarCorpus.h"

#include "PostProcessTestSupport.h"
#include "postprocess/RarExtract.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CorpusResult {
  int right = 0;
  int all = 0;
  int goodExtracted = 0;
  int good = 0;
  QStringList notExtracted; // good archives
};

// Everything below root, as relative paths (links not followed).
QStringList entriesBelow(const QString &root) {
  QStringList out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    out << QDir(root).relativeFilePath(it.next());
  }
  out.sort();
  return out;
}

// Runs one case in a folder of its own: work/set (a copy of the volumes),
// work/out (the extraction folder). Returns what went wrong, empty when right.
QString runCase(const RarCorpusCase &c, const QString &unrar, bool &extracted) {
  QTemporaryDir work;
  const QString set = work.filePath("set");
  const QString out = work.filePath("out");
  QDir().mkpath(set);
  for (const QString &v : c.volumes()) {
    QFile::copy(c.folder + '/' + v, set + '/' + v);
  }
  RecordingHooks hooks;
  RarExtractSettings settings;
  settings.UnrarPath = unrar;
  settings.DeleteUnraredFiles = true;
  settings.DeleteEmptyFolder = false;
  RarExtractJob job;
  job.Folder = set;
  job.DownloadDir = work.path();
  job.UnrarDir = out;
  job.Files = c.volumes();
  job.Password = c.password;
  job.CollectionName = c.name;
  QElapsedTimer took;
  took.start();
  const RarExtractor::Result result = RarExtractor(hooks, settings).ExtractSet(job);
  QStringList wrong;
  if (took.elapsed() > testWaitMs(20000)) {
    wrong << QStringLiteral("took %1 ms").arg(took.elapsed());
  }
  extracted = result == RarExtractor::Result::Extracted;
  const QStringList volumesLeft = QDir(set).entryList(QDir::Files | QDir::Hidden);
  const QString output = CheckRarCorpusOutput(c, out);
  if (extracted) {
    // A success is only ever a true one.
    if (!output.isEmpty()) {
      wrong << "reported extracted, but " + output;
    }
    if (!volumesLeft.isEmpty()) {
      wrong << "volumes left after a good extraction: " + volumesLeft.join(", ");
    }
    if (!c.good) {
      wrong << "a bad archive reported extracted";
    }
  } else {
    if (result != RarExtractor::Result::Failed) {
      wrong << QStringLiteral("result %1, not failed").arg(int(result));
    }
    if (volumesLeft != c.volumes()) {
      wrong << "volumes deleted after a failure: " + volumesLeft.join(", ");
    }
    if (hooks.unrarStates.value(hooks.unrarStates.size() - 1) != 4) {
      wrong << "the row does not say unrar failed";
    }
    if (!c.good && !output.isEmpty()) {
      wrong << "what must still come out: " + output; // the safe entries of a hostile archive
    }
  }
  // Nothing outside the extraction folder, no private folder left in it.
  QStringList outside;
  for (const QString &entry : entriesBelow(work.path())) {
    if (!entry.startsWith(QLatin1String("set")) && !entry.startsWith(QLatin1String("out"))) {
      outside << entry;
    }
  }
  for (const QString &entry : entriesBelow(out)) {
    if (entry.contains(QLatin1String(".zendrik-unrar"))) {
      outside << "out/" + entry;
    }
  }
  for (const char *escaped : {"/tmp/zendrik-corpus-absolute.txt", "/tmp/zendrik-outside"}) {
    if (QFileInfo(QString::fromLatin1(escaped)).exists() ||
        QFileInfo(QString::fromLatin1(escaped)).isSymLink()) {
      outside << QString::fromLatin1(escaped);
      QFile::remove(QString::fromLatin1(escaped));
    }
  }
  if (!outside.isEmpty()) {
    wrong << "written outside: " + outside.join(", ");
  }
  if (!wrong.isEmpty()) {
    wrong << "log: " + hooks.lines.join(" | ");
  }
  return wrong.join("; ");
}

CorpusResult runCorpus(const QString &unrar, bool goodMustExtract) {
  const QList<RarCorpusCase> cases = LoadRarCorpus();
  EXPECT_GE(cases.size(), 50);
  CorpusResult r;
  for (const RarCorpusCase &c : cases) {
    bool extracted = false;
    QString wrong = runCase(c, unrar, extracted);
    if (goodMustExtract && c.good && !extracted && wrong.isEmpty()) {
      wrong = "not extracted";
    }
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(c.name) << " (" << qPrintable(c.note)
                                 << "): " << qPrintable(wrong);
    r.all += 1;
    r.right += wrong.isEmpty() ? 1 : 0;
    r.good += c.good ? 1 : 0;
    r.goodExtracted += c.good && extracted ? 1 : 0;
    if (c.good && !extracted) {
      r.notExtracted << c.name;
    }
  }
  return r;
}

TEST(RarCorpus, EveryGoodArchiveComesOutWholeAndEveryBadOneFailsWithUnrar) {
  const QString unrar = UnrarProgram::installed();
  if (unrar.isEmpty()) {
    GTEST_SKIP() << "RARLAB's unrar is not installed";
  }
  const CorpusResult r = runCorpus(unrar, true);
  std::printf("unrar: %d of %d cases right (%d of %d good archives extracted)\n", r.right, r.all,
              r.goodExtracted, r.good);
}

TEST(RarCorpus, TheFallbackExtractorsNeverReportAFailureAsSuccess) {
  const CorpusResult r = runCorpus(QString(), false);
  std::printf("libarchive and unar: %d of %d cases right (%d of %d good archives extracted; "
              "failed, as reported: %s)\n",
              r.right, r.all, r.goodExtracted, r.good, qPrintable(r.notExtracted.join(", ")));
}

// The passwords of the encrypted cases reach unrar on its standard input,
// never on its command line, which every user of the machine can read
// (/proc/PID/cmdline): unrar runs behind a wrapper that records its
// arguments.
TEST(RarCorpus, PasswordsNeverReachUnrarsCommandLine) {
  const QString unrar = UnrarProgram::installed();
  if (unrar.isEmpty()) {
    GTEST_SKIP() << "RARLAB's unrar is not installed";
  }
  QTemporaryDir tools;
  const QString wrapper = tools.filePath("unrar");
  ASSERT_TRUE(writeScript(wrapper, "printf '%s\\n' \"$@\" >> \"$0.args\"\nexec " +
                                       QFile::encodeName(unrar) + " \"$@\"\n"));
  QStringList passwords;
  for (const RarCorpusCase &c : LoadRarCorpus()) {
    if (c.password.isEmpty()) {
      continue;
    }
    passwords << c.password;
    bool extracted = false;
    const QString wrong = runCase(c, wrapper, extracted);
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(c.name) << ": " << qPrintable(wrong);
    EXPECT_EQ(extracted, c.good) << qPrintable(c.name);
  }
  ASSERT_GE(passwords.size(), 6);
  QFile recorded(wrapper + ".args");
  ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
  const QString arguments = QString::fromUtf8(recorded.readAll());
  EXPECT_TRUE(arguments.contains("-p\n")) << qPrintable(arguments); // read from the input
  for (const QString &password : std::as_const(passwords)) {
    EXPECT_FALSE(arguments.contains(password)) << qPrintable(password);
  }
}

} // namespace

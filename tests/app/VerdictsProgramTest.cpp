// What the real program (zendrik /connect NZB /quitwhendone) says at the end
// of a run that did not get everything, against the loopback news server: a
// collection is complete only when each of its files is whole (or repaired).
// A file that lacks a part no PAR2 set repaired, an extraction that failed, a
// collection the user paused: each ends with a non-zero status, a line on
// standard error and in the log that names the file or the collection and
// why, and no "Download complete"; the download history marks an incomplete
// collection as such. The cases run side by side, each in a home of its own.
#include "HistoryNames.h"
#include "ProgramFiles.h"
#include "ProgramRuns.h"
#include "support/RarCorpus.h"
#include "support/SamplePosting.h"
#include "support/TestFiles.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using testsupport::Par2Corpus;
using testsupport::Par2Damage;
using testsupport::Par2PostedFile;

struct VerdictCase {
  const char *name;
  int exitStatus;
  QStringList said;       // on standard error (and so in the log)
  QStringList notSaid;    // neither on standard error nor in the log
  QString logged;         // in the log
  QString history;        // the history's one entry; empty: none
  QStringList wholeFiles; // downloaded byte for byte
};

class VerdictsProgram : public ProgramRuns {
protected:
  // The intact corpus posting (its set complete, its volumes paused), more
  // files after it; the NZB is named after the collection.
  QString writePosting(const QString &collection, const QList<Par2PostedFile> &more = {}) {
    QString error;
    const QString nzb = folder.filePath(collection + ".nzb");
    EXPECT_TRUE(testsupport::WritePar2Posting(corpus.posting(Par2Damage::None) + more,
                                              folder.filePath(collection + "-spool"), nzb,
                                              SamplePosting::Group, &error))
        << qPrintable(error);
    return nzb;
  }

  // Its message ids written as some NZBs have them: "&lt;id&gt;".
  static void bracketIds(const QString &nzb) {
    QByteArray text = fileBytes(nzb);
    text.replace("\">corpus.", "\">&lt;corpus.")
        .replace("@zendrik.test</segment>", "@zendrik.test&gt;</segment>");
    ASSERT_TRUE(writeFileBytes(nzb, text));
  }

  // A RAR corpus archive with its PAR2 set, spooled; its NZB.
  QString writeRarPosting(const QString &corpusCase) {
    RarCorpusCase rar;
    for (const RarCorpusCase &c : LoadRarCorpus()) {
      if (c.name == corpusCase) {
        rar = c;
      }
    }
    EXPECT_FALSE(rar.name.isEmpty()) << qPrintable(corpusCase);
    QStringList volumes;
    for (const QString &v : rar.volumes()) {
      volumes << rar.folder + '/' + v;
    }
    SamplePosting posting(folder.filePath(corpusCase), ReadyFilesLayout(corpusCase, volumes));
    QString error;
    EXPECT_TRUE(posting.build(&error)) << qPrintable(error);
    spools[posting.nzbPath()] = posting.spoolFolder();
    return posting.nzbPath();
  }

  // One run: its own server (the spool of nzb, the faults), its own home.
  void addRun(const QString &nzb, const QStringList &faults, const QString &argument) {
    const Run run =
        ProgramRuns::addRun(spools.value(nzb, QString(nzb).replace(".nzb", "-spool")), faults);
    QString error = run.home.writeServers(run.port, {2});
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    // English, so that the log's texts read as they are written here.
    error = run.home.writeSettings("[UIMisc]\r\nLanguage=en\r\n");
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    ASSERT_TRUE(run.home.start({"/connect", argument, "/quitwhendone"}));
  }

  QHash<QString, QString> spools; // NZB -> spool, where not beside the NZB
};

TEST_F(VerdictsProgram, EachRunSaysWhatItLeftUndone) {
  // A file the set does not cover, one of its 19 articles cut short three
  // times on the only server: given up.
  Par2PostedFile lone;
  lone.name = QStringLiteral("lone.bin");
  QByteArray bytes(300000, Qt::Uninitialized);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
  lone.original = lone.posted = bytes;
  const QString cutNzb = writePosting("cut", {lone});
  const int loneNumber = int(corpus.posting(Par2Damage::None).size()) + 1;
  const QString cutId = QStringLiteral("corpus.%1.2@zendrik.test").arg(loneNumber);

  const QString bracketNzb = writePosting("bracketed");
  bracketIds(bracketNzb);
  const QString intactNzb = writePosting("intact");
  const QString pausedNzb = writePosting("paused");
  const QString rarNzb = writeRarPosting("bad-wrong-size");
  // The same files without a PAR2 set.
  QList<Par2PostedFile> plain;
  for (const Par2PostedFile &f : corpus.posting(Par2Damage::None)) {
    if (f.dataFile) {
      plain << f;
    }
  }
  QString error;
  const QString pausedPlainNzb = folder.filePath("pausedplain.nzb");
  ASSERT_TRUE(testsupport::WritePar2Posting(plain, folder.filePath("pausedplain-spool"),
                                            pausedPlainNzb, SamplePosting::Group, &error))
      << qPrintable(error);

  const QStringList data = corpus.dataNames();
  struct RunCase {
    VerdictCase expected;
    QString nzb;
    QStringList faults;
    QString argument; // the NZB as the command line gives it
  };
  const QList<RunCase> cases = {
      {{"a part given up, no set covers its file",
        2,
        {"Not done: file \"lone.bin\" of collection \"cut\" is incomplete (1 of 19 parts "
         "missing); no PAR2 set repaired it."},
        {"Download complete", "Downloaded:"},
        "Download incomplete: cut: lone.bin (1 of 19 parts missing)",
        "cut - incomplete: lone.bin (1 of 19 parts missing)",
        data},
       cutNzb,
       {QStringLiteral("cut bytes=3000 id=%1 times=3").arg(cutId)},
       cutNzb},
      {{"message ids in angle brackets",
        0,
        {},
        {"Not done", "invalid message id"},
        "Download complete: bracketed",
        "bracketed",
        data},
       bracketNzb,
       {},
       bracketNzb},
      {{"extraction failed",
        2,
        {"could not be extracted"},
        {"Not done: file"},
        "unrar failed",
        "bad-wrong-size",
        {}},
       rarNzb,
       {},
       rarNzb},
      {{"paused by the user: not undone, nor complete",
        0,
        {},
        {"Download complete", "Downloaded:", "Not done"},
        {},
        {},
        {}},
       pausedNzb,
       {},
       "/p:" + pausedNzb},
      {{"paused by the user, no PAR2 data",
        2,
        {"Not done: collection \"pausedplain\" is paused by the user; a question about it "
         "waits for an answer (it has no PAR2 data)."},
        {"Download complete", "(paused: it has no PAR2 data)"},
        {},
        {},
        {}},
       pausedPlainNzb,
       {},
       "/p:" + pausedPlainNzb},
      {{"intact", 0, {}, {"Not done", "Damaged"}, "Download complete: intact", "intact", data},
       intactNzb,
       {},
       intactNzb},
  };
  for (const RunCase &c : cases) {
    addRun(c.nzb, c.faults, c.argument);
  }
  ASSERT_TRUE(WaitForPrograms(runs, 180000)) << "a run did not end";

  for (int i = 0; i < cases.size(); ++i) {
    const VerdictCase &expected = cases[i].expected;
    SCOPED_TRACE(expected.name);
    ProgramHome &run = *runs[size_t(i)];
    const QString output = run.process().output();
    const QString log = run.log();
    EXPECT_EQ(run.process().exitCode(), expected.exitStatus)
        << qPrintable(output) << qPrintable(log);
    for (const QString &text : expected.said) {
      EXPECT_TRUE(output.contains(text)) << qPrintable(text) << "\n" << qPrintable(output);
      EXPECT_TRUE(log.contains(text)) << qPrintable(text);
    }
    for (const QString &text : expected.notSaid) {
      EXPECT_FALSE(output.contains(text)) << qPrintable(text) << "\n" << qPrintable(output);
      EXPECT_FALSE(log.contains(text)) << qPrintable(text) << "\n" << qPrintable(log);
    }
    EXPECT_TRUE(log.contains(expected.logged)) << qPrintable(expected.logged) << "\n"
                                               << qPrintable(log);
    const QStringList history = historyNames(run.dataFolder());
    EXPECT_EQ(history, expected.history.isEmpty() ? QStringList() : QStringList{expected.history});
    for (const QString &name : expected.wholeFiles) {
      EXPECT_TRUE(fileBytes(findFile(run.downloads(), name)) == corpus.original(name))
          << qPrintable(name);
    }
  }
}

} // namespace

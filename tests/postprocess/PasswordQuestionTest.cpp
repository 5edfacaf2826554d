// The question for a protected collection's password: after the probe (the
// collection paused, the question asked later from the main loop, its answer
// applied to the queue), never during an extraction: a missing or wrong
// password fails the set with "Missing password!" and the thread goes on.
#include "PostProcessTestSupport.h"
#include "engine/QueueTestSupport.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "postprocess/PasswordPrompt.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/TPostProcessSteps.h"
#include "support/RarFixtures.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The texts of the post-processing log lines, without date and tag.
QStringList logTexts() {
  // Text after this marker is the bare message; a line without it is kept whole. Taking the lines
  // out of LogQueue also keeps one case's messages from being counted in the next.
  const QString tag = QStringLiteral("] [PAR2&Unrar] ");
  QStringList out;
  for (auto &node : LogQueue.takeAll()) {
    const qsizetype at = node->Text.indexOf(tag);
    out << (at >= 0 ? node->Text.mid(at + tag.size()) : node->Text);
  }
  return out;
}

// Answers the question with a fixed reply and counts how often it was asked.
struct Answerer {
  // Passed on as the first argument of the answer; false plays the user cancelling, whatever reply
  // holds.
  bool accept = true;
  QString reply;
  QStringList askedFor; // collection names
  TPostProcessSteps::Services services(QueueModel *queue) {
    TPostProcessSteps::Services s;
    s.Queue = queue;
    // The callback holds a pointer to this Answerer, so the object must outlive the steps that
    // receive these services. It answers within the call itself, without waiting.
    s.AskForPassword = [this](const QString &name,
                              TPostProcessSteps::Services::PasswordAnswer answer) {
      askedFor << name;
      answer(accept, reply);
    };
    return s;
  }
};

// The name has to come through literally, so a %s in it is not taken as a format. A long one is
// cut: of 60 characters, 40 remain, followed by three dots.
TEST(PasswordQuestion, PromptNamesTheCollection) {
  const QString text = PasswordPromptText(QStringLiteral("My %s Movie"));
  EXPECT_TRUE(text.startsWith(QStringLiteral("Collection:\nMy %s Movie\nis password protected!\n")))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("cancel download."))) << text.toStdString();
  const QString longName(60, QChar('x'));
  EXPECT_TRUE(PasswordPromptText(longName).contains(QString(40, QChar('x')) + "...\n"));
  EXPECT_EQ(PasswordPromptTitle(), QStringLiteral("Warning"));
}

// Builds a password-protected archive set on disk and a queued collection that goes with it.
// Extractions run directly on the test's own thread, so their results can be checked as soon as
// extract() returns.
class ExtractPasswordQuestion : public ::testing::Test {
protected:
  void SetUp() override {
    LogQueue.clear();
    m_folder = m_dir.filePath("dl/");
    QDir().mkpath(m_folder);
    RarFixtureOptions o =
        RarSetOptions(RarFixtureOptions::Format::Rar5, RarFixtureOptions::Naming::PartN, 5000);
    o.password = "right one";
    const QStringList paths =
        RarWriter::write(m_folder + "movie", {{"movie.mkv", RarFixturePattern(12000, 'm')}}, o);
    // The tests name part1 and part2 directly, so the set must really span several volumes.
    ASSERT_EQ(paths.size(), 3);
    m_set.Folder = m_folder;
    m_set.CollectionName = "Locked Movie";
    m_set.UnrarDir = m_dir.filePath("out");
    for (const QString &p : paths) {
      // Only the bare file name goes in here; the path is in Folder, which ends with a slash.
      Tfileinfo f;
      f.Name = QFileInfo(p).fileName();
      m_set.Files.push_back(f);
    }
    m_collection = queuetest::addCollection(m_queue, "Locked Movie", 1, 1);
    m_options.DeleteUnraredFiles = false; // every case reads the same archives
  }
  void TearDown() override { LogQueue.clear(); }

  // One extraction of the set through the steps, as the thread runs it.
  void extract(TPostProcessSteps &steps) {
    TPar2thread::Context ctx;
    ctx.DataDir = m_dir.filePath("data/");
    ctx.Settings = [settings = &m_options] { return ReadPar2Settings(*settings); };
    ctx.Steps = &steps;
    TPar2thread thread(ctx, m_queues);
    // Loads the options into the thread before the extraction, so that DeleteUnraredFiles set in
    // SetUp is in force. No job is taken from the queues, which is why the collection id is filled
    // in by hand.
    thread.ReadSettings();
    thread.CurrentFile().CollectionId = m_collection->Id;
    steps.ExtractSet(thread, m_set);
  }

  Par2Queues m_queues;
  QTemporaryDir m_dir;
  QString m_folder;
  TOptions m_options;
  TPar2 m_set;
  QueueModel m_queue;
  QueueTreeNode *m_collection = nullptr;
};

// The Answerer would supply the right password, so a question asked by mistake shows up in
// askedFor. An UnrarState of 3 goes with an extracted set, 4 with a failed one.
TEST_F(ExtractPasswordQuestion, NeverAskedAMissingOrWrongPasswordFailsTheSet) {
  struct Case {
    const char *label;
    const char *setPassword;
    int unrarState;
  };
  const Case cases[] = {
      {"no_password", "", 4},
      {"wrong_password", "wrong", 4},
      {"right_password", "right one", 3},
  };
  for (const Case &c : cases) {
    // Clears the previous case's output, so a movie.mkv found afterwards can only come from this
    // extraction.
    QDir(m_dir.filePath("out")).removeRecursively();
    m_set.Password = c.setPassword;
    Answerer answerer{true, "right one", {}};
    TPostProcessSteps steps(answerer.services(&m_queue));
    QElapsedTimer took;
    took.start();
    extract(steps);
    const QStringList log = logTexts();
    // An extraction that stopped to wait for an answer would run past this limit.
    EXPECT_LT(took.elapsed(), testWaitMs(10000)) << c.label;
    EXPECT_TRUE(answerer.askedFor.isEmpty()) << c.label;
    EXPECT_EQ(m_set.UnrarState, c.unrarState) << c.label << log.join('|').toStdString();
    const bool extracted = c.unrarState == 3;
    EXPECT_EQ(RarFixtureRead(m_dir.filePath("out/movie.mkv")),
              extracted ? RarFixturePattern(12000, 'm') : QByteArray("<missing>"))
        << c.label;
    // The list is searched for a whole entry, not a part of one, which works because logTexts()
    // has cut off the date and tag.
    EXPECT_EQ(log.contains("Missing password!"), !extracted)
        << c.label << log.join('|').toStdString();
    // m_set is shared by the cases, so the last one also shows that a successful extraction leaves
    // no failure text from the two before it.
    EXPECT_EQ(m_set.UnrarFailure.isEmpty(), extracted) << c.label;
    for (const QString &line : log) {
      EXPECT_FALSE(line.contains("right one")) << line.toStdString(); // never logged
    }
    if (!extracted) {
      EXPECT_TRUE(log.contains('"' + m_folder + "movie.part1.rar\" unrar failed")) << c.label;
      EXPECT_TRUE(QFileInfo::exists(m_folder + "movie.part1.rar")) << c.label;
    }
  }
}

// The password is right and a middle volume is gone: the set ends in the same state 4 as with a
// wrong password, but the log must name the missing file.
TEST_F(ExtractPasswordQuestion, NotAskedWhenTheFailureIsNoPasswordMatter) {
  m_set.Password = "right one";
  ASSERT_TRUE(QFile::remove(m_folder + "movie.part2.rar"));
  Answerer answerer;
  TPostProcessSteps steps(answerer.services(&m_queue));
  extract(steps);
  EXPECT_TRUE(answerer.askedFor.isEmpty());
  EXPECT_EQ(m_set.UnrarState, 4);
  EXPECT_TRUE(logTexts().contains("Error, file is missing: " + m_folder + "movie.part2.rar"))
      << qPrintable(logTexts().join('\n'));
}

class ProbePasswordQuestion : public ExtractPasswordQuestion {
protected:
  // The notice after the probe found the collection protected; the question
  // runs from the main loop afterwards.
  void notice(TPostProcessSteps &steps) {
    // The context and thread are gone when this returns, before the question is asked, so the
    // pending question cannot rely on them. The steps belong to the caller and live on until the
    // events are processed.
    TPar2thread::Context ctx;
    ctx.Settings = [this] { return ReadPar2Settings(m_options); };
    ctx.Steps = &steps;
    TPar2thread thread(ctx, m_queues);
    thread.CurrentFile().CollectionId = m_collection->Id;
    thread.CurrentFile().CollectionName = m_collection->Name;
    steps.ShowPasswordNotice(thread);
  }
};

TEST_F(ProbePasswordQuestion, CollectionWaitsPausedForTheAnswer) {
  struct Case {
    const char *label;
    bool pausedBefore;
    bool accept;
    const char *reply;
    bool present;
    // Read only when the collection is still present, as is passwordAfter; the cancelled case
    // leaves the queue, so its 0 and empty text are never compared.
    quint8 stateAfter;
    const char *passwordAfter;
  };
  const Case cases[] = {
      {"given", false, true, "pw", true, CollectionActive, "pw"},
      {"empty", false, true, "", true, CollectionActive, ""},
      {"paused_before", true, true, "pw", true, CollectionPaused, "pw"},
      {"cancelled", false, false, "pw", false, 0, ""},
  };
  for (const Case &c : cases) {
    m_collection = queuetest::addCollection(m_queue, c.label, 1, 1);
    m_collection->RefundEligible = true;
    if (c.pausedBefore) {
      // With the collection paused beforehand, the answer must store the password without resuming
      // it.
      m_queue.PauseResumeCollection(m_collection, false, true);
    }
    // Cancelling removes the node, after which m_collection must not be dereferenced; the copied
    // id allows a fresh lookup that yields null instead.
    const QString id = m_collection->Id;
    Answerer answerer{c.accept, c.reply, {}};
    TPostProcessSteps steps(answerer.services(&m_queue));
    notice(steps);
    // Paused and no longer refunded at once; not yet asked.
    EXPECT_EQ(m_collection->State, CollectionPaused) << c.label;
    EXPECT_FALSE(m_collection->RefundEligible) << c.label;
    EXPECT_TRUE(answerer.askedFor.isEmpty()) << c.label;
    // Runs the question the notice left for the event loop; the answer is applied to the queue
    // before this call returns.
    QCoreApplication::processEvents();
    EXPECT_EQ(answerer.askedFor, QStringList{c.label}) << c.label;
    QueueTreeNode *after = m_queue.FindCollectionById(id);
    ASSERT_EQ(after != nullptr, c.present) << c.label;
    if (after) {
      EXPECT_EQ(after->State, c.stateAfter) << c.label;
      EXPECT_EQ(after->Password, QString(c.passwordAfter)) << c.label;
    }
    // Pausing, resuming and removing must each keep the running byte total equal to a full
    // recount.
    EXPECT_EQ(m_queue.RecomputeQueueRemainingBytes(), m_queue.QueueRemainingBytes) << c.label;
  }
}

} // namespace

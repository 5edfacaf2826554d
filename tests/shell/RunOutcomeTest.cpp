/*
 * Checks how the end of a run is summed up in lines for the user and an exit status. Each test
 * builds a real queue, its open questions and, where needed, rows of PAR2 sets, then calls
 * outcome(), which works the result out from their present state. That is why some tests call it
 * twice, before and after a change. Damaged sets and unfinished work are gathered in separate
 * lists, and the exit status follows from which of them hold lines.
 */
#include "shell/RunOutcome.h"

#include "engine/QueueTestSupport.h"
#include "engine/queue/QueueModel.h"
#include "postprocess/TPar2.h"
#include "postprocess/TPar2RowModel.h"
#include "shell/CollectionQuestions.h"

#include <gtest/gtest.h>

namespace {

// The status follows from the counts: 3 of 3 blocks gives 2, for a complete file, and 1 of 3 gives
// 1. A row with 0 blocks found is reported as missing, not as damaged.
std::unique_ptr<TPar2Row> fileRow(const char *name, int found, int blocks) {
  auto row = std::make_unique<TPar2Row>();
  row->RowKind = TPar2Row::FileRow;
  row->Name = QString::fromLatin1(name);
  row->Blocks = found;
  row->Needed = blocks;
  row->Status = found < blocks ? 1 : 2;
  return row;
}

TEST(RunOutcomeTest, ReportsThisRunsDamagedSetsWithTheirFiles) {
  QueueModel queue;
  CollectionQuestions questions(queue);
  RunOutcome outcome(queue, questions);
  TPar2RowModel rows;
  outcome.setPar2Rows(&rows);
  // Judged: only a paused recovery volume is left in the queue.
  QueueTreeNode *mine = queuetest::addCollection(queue, "mine", 1, 1);
  queue.PauseFile(mine->child(0));
  const QString thisRun = mine->Id;

  struct Case {
    const char *name;
    qint32 status;
    bool sfv;
    bool ofThisRun;
    const char *verdict; // empty: not reported
  };
  // A row to be removed holds the bitwise complement of its status, so ~2, which is -3, must be
  // judged like 2. For an SFV row the numbers mean something else: 0 is a bad file and 1 a good
  // one, though 1 on a PAR2 set means that the repair is still to be done.
  const Case cases[] = {
      {"complete", 2, false, true, ""},
      {"complete, to be removed", ~2, false, true, ""},
      {"too few blocks", 0, false, true, ": not enough blocks to repair it (4 of 9"},
      {"repairable, not repaired", 1, false, true, ": not repaired"},
      {"repair failed", 4, false, true, ": repair failed"},
      {"repair failed, to be removed", ~4, false, true, ": repair failed"},
      {"SFV with a bad file", 0, true, true, ": a file does not match its checksum"},
      {"SFV good", 1, true, true, ""},
      {"an earlier run's set", 0, false, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TPar2 set;
    // The other run's set bears the same collection name, so the id alone can tell the two apart.
    set.CollectionId = c.ofThisRun ? thisRun : QStringLiteral("0123456789abcdef0123456789abcdef");
    set.CollectionName = QStringLiteral("mine");
    auto row = std::make_unique<TPar2Row>();
    row->Name = QStringLiteral("mine.par2");
    row->Set = &set;
    row->IsSfv = c.sfv;
    row->Status = c.status;
    row->Blocks = 4;
    row->Needed = 9;
    TPar2Row *setRow = rows.AppendSetRow(std::move(row));
    // A whole, a damaged and a missing file stand under every set, even those that are not
    // reported: the set's own status decides whether there is a line, and its files merely fill in
    // the details.
    rows.AppendChildRow(setRow, fileRow("good.bin", 3, 3));
    rows.AppendChildRow(setRow, fileRow("hole.bin", 1, 3));
    rows.AppendChildRow(setRow, fileRow("gone.bin", 0, 3));

    const TRunOutcome result = outcome.outcome();
    if (*c.verdict == '\0') {
      EXPECT_TRUE(result.DamagedSets.isEmpty()) << qPrintable(result.DamagedSets.join('\n'));
      EXPECT_EQ(result.exitStatus(), TRunOutcome::ExitDone);
    } else {
      ASSERT_EQ(result.DamagedSets.size(), 1);
      const QString line = result.DamagedSets.first();
      EXPECT_TRUE(line.startsWith("Damaged: set \"mine.par2\" of collection \"mine\"" +
                                  QString::fromLatin1(c.verdict)))
          << qPrintable(line);
      EXPECT_TRUE(line.contains("damaged files: hole.bin (1 of 3 blocks)")) << qPrintable(line);
      EXPECT_TRUE(line.contains("missing files: gone.bin.")) << qPrintable(line);
      EXPECT_FALSE(line.contains("good.bin")) << qPrintable(line);
      EXPECT_EQ(result.exitStatus(), TRunOutcome::ExitDamaged);
    }
    // The row points to set, which ends with this pass of the loop, so it has to leave the model
    // first.
    rows.RemoveSetRow(setRow);
  }
}

// What a set row says while its collection still has a file to fetch or to
// decode (paused with its collection or not) is no verdict yet; a collection
// paused as beyond repair is judged whatever it still holds.
TEST(RunOutcomeTest, ASetIsNotJudgedWhileItsCollectionHasFilesToCome) {
  QueueModel queue;
  CollectionQuestions questions(queue);
  RunOutcome outcome(queue, questions);
  TPar2RowModel rows;
  outcome.setPar2Rows(&rows);
  QueueTreeNode *coming = queuetest::addCollection(queue, "coming", 2, 1);
  QueueTreeNode *locked = queuetest::addCollection(queue, "locked", 2, 1);
  QueueTreeNode *hopeless = queuetest::addCollection(queue, "hopeless", 2, 1);
  // The two pauses differ in effect: a collection waiting for its password may still go on, so its
  // set is not judged, whereas PauseCollectionById marks one that is given up.
  queue.PauseForPassword(locked);
  queue.PauseCollectionById(hopeless->Id);

  // The rows hold plain pointers to the sets, so the sets are kept here until outcome() has read
  // them.
  std::vector<std::unique_ptr<TPar2>> sets;
  for (QueueTreeNode *c : {coming, locked, hopeless}) {
    auto set = std::make_unique<TPar2>();
    set->CollectionId = c->Id;
    set->CollectionName = c->Name;
    auto row = std::make_unique<TPar2Row>();
    row->Name = c->Name + QStringLiteral(".par2");
    row->Set = set.get();
    row->Status = 0; // not enough blocks, as far as they came
    TPar2Row *setRow = rows.AppendSetRow(std::move(row));
    rows.AppendChildRow(setRow, fileRow("gone.bin", 0, 3));
    sets.push_back(std::move(set));
  }
  const TRunOutcome result = outcome.outcome();
  ASSERT_EQ(result.DamagedSets.size(), 1) << qPrintable(result.DamagedSets.join('\n'));
  EXPECT_TRUE(result.DamagedSets.first().startsWith("Damaged: set \"hopeless.par2\""));
  EXPECT_TRUE(result.Unfinished.contains(
      "Not done: collection \"locked\" waits for its password (paused)."))
      << qPrintable(result.Unfinished.join('\n'));
  // The locked collection is unfinished as well, but damage takes precedence in the exit status.
  EXPECT_EQ(result.exitStatus(), TRunOutcome::ExitDamaged);
}

TEST(RunOutcomeTest, CollectionsWaitingForAnAnswerOrPausedAsDamagedAreNotDone) {
  QueueModel queue;
  CollectionQuestions questions(queue); // no window: the questions wait
  RunOutcome outcome(queue, questions);
  QueueTreeNode *asked = queuetest::addCollection(queue, "asked", 1, 1);
  QueueTreeNode *damaged = queuetest::addCollection(queue, "damaged", 1, 1);
  QueueTreeNode *byUser = queuetest::addCollection(queue, "paused by the user", 1, 1);
  QueueTreeNode *deleted = queuetest::addCollection(queue, "deleted", 1, 1);
  QueueTreeNode *askedByUser = queuetest::addCollection(queue, "paused and asked", 1, 1);
  // Collections that are neither paused nor asked about do not count as unfinished, although their
  // files are still in the queue.
  EXPECT_EQ(outcome.outcome().exitStatus(), TRunOutcome::ExitDone);

  for (QueueTreeNode *c : {asked, deleted}) {
    // The pause comes first, as when the program itself stops a collection to ask. The false at
    // the end of the question says that the user had not paused it before.
    queue.PauseResumeCollection(c, false, true);
    questions.ask({TImportWarning::NoPar2, c->Id, c->Name, "text", "it has no PAR2 data", false});
  }
  // Paused before the program asked: the user's pause, which the answer
  // would not lift.
  queue.PauseResumeCollection(askedByUser, false, true);
  questions.ask({TImportWarning::NoPar2, askedByUser->Id, askedByUser->Name, "text",
                 "it has no PAR2 data", true});
  // Its question goes with it: no line may speak of a collection that is no longer there.
  queue.DeleteCollection(deleted);
  queue.PauseCollectionById(damaged->Id);
  queue.PauseResumeCollection(byUser, false, true);

  const TRunOutcome result = outcome.outcome();
  // Open questions come first, in the order they were asked, and damaged follows although it was
  // added to the queue earlier. The collection that the user paused without a question gets no
  // line, as that was his own choice.
  EXPECT_EQ(result.Unfinished,
            QStringList({"Not done: collection \"asked\" waits for an answer (paused: it has no "
                         "PAR2 data).",
                         "Not done: collection \"paused and asked\" is paused by the user; a "
                         "question about it waits for an answer (it has no PAR2 data).",
                         "Not done: collection \"damaged\" was left paused: its set cannot be "
                         "repaired."}));
  EXPECT_EQ(result.exitStatus(), TRunOutcome::ExitUnfinished);
}

// Files decoded without all their parts: not done unless a set of their
// collection covers them (its own line says whether it was repaired).
TEST(RunOutcomeTest, IncompleteFilesNoSetCoversAreNotDone) {
  QueueModel queue;
  CollectionQuestions questions(queue);
  RunOutcome outcome(queue, questions);
  TPar2RowModel rows;
  outcome.setPar2Rows(&rows);
  QueueTreeNode *collection = queuetest::addCollection(queue, "mine", 1, 1);
  QHash<QString, TIncompleteCollection> incomplete;
  // The outcome keeps the pointer, so what is inserted later counts without another call. While
  // the hash is empty there is nothing to report.
  outcome.setIncompleteCollections(&incomplete);
  EXPECT_EQ(outcome.outcome().exitStatus(), TRunOutcome::ExitDone);
  // Each file has its name, its missing parts and its total parts: 2 and 19 become "2 of 19 parts
  // missing".
  incomplete.insert(collection->Id, {"mine", {{"covered.bin", 1, 3}, {"Lone.bin", 2, 19}}});
  TPar2 set;
  set.CollectionId = collection->Id;
  auto row = std::make_unique<TPar2Row>();
  row->Name = QStringLiteral("mine.par2");
  row->Set = &set;
  row->Status = 2;
  TPar2Row *setRow = rows.AppendSetRow(std::move(row));
  // The name differs from covered.bin in letter case and must still cover it. The row after it
  // shows that having a set is not enough: the set has to list the file itself.
  rows.AppendChildRow(setRow, fileRow("COVERED.bin", 3, 3));
  rows.AppendChildRow(setRow, fileRow("other.bin", 3, 3));

  const TRunOutcome result = outcome.outcome();
  EXPECT_EQ(result.Unfinished,
            QStringList({"Not done: file \"Lone.bin\" of collection \"mine\" is incomplete (2 of "
                         "19 parts missing); no PAR2 set repaired it."}));
  EXPECT_EQ(result.exitStatus(), TRunOutcome::ExitUnfinished);
}

TEST(RunOutcomeTest, FilesThatCouldNotBeWrittenAreNotDone) {
  QueueModel queue;
  CollectionQuestions questions(queue);
  RunOutcome outcome(queue, questions);
  QueueTreeNode *collection = queuetest::addCollection(queue, "mine", 2, 1);
  QueueTreeNode *failed = collection->child(1);
  failed->Name = QStringLiteral("b.bin");
  // A pending decode alone is normal progress. It turns into unfinished work once DecodeError
  // holds a text, which then appears in the line as the reason.
  failed->DecodePending = true;
  EXPECT_EQ(outcome.outcome().exitStatus(), TRunOutcome::ExitDone); // waits for the decoder

  failed->DecodeError = QStringLiteral("Permission denied");
  const TRunOutcome result = outcome.outcome();
  EXPECT_EQ(result.Unfinished,
            QStringList({"Not done: file \"b.bin\" of collection \"mine\" could not be written "
                         "(Permission denied); its parts are kept."}));
  EXPECT_EQ(result.exitStatus(), TRunOutcome::ExitUnfinished);
}

} // namespace

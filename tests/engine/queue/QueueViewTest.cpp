// What the queue view gets from the model: a consistent item model under
// every queue operation, the roles it paints from, sorting, the double
// click, the in-place edit and dragging rows inside the tree.
#include "QueueTestSupport.h"
#include "engine/queue/QueueServices.h"
#include "foundation/Options.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

using namespace queuetest;

namespace {

// Every test changes settings; each starts from the defaults.
class QueueView : public ::testing::Test {
protected:
  // Options is a global that the settings source reads when the model calls it, so a test that
  // assigns to Options later needs no further call for the model to see the new value.
  void SetUp() override {
    Options = TOptions();
    model.setSettingsSource([] { return TQueueSettings::fromOptions(Options); });
  }
  // The global outlives the fixture, so it is put back here as well and cannot carry one test's
  // settings into other suites of the same program.
  void TearDown() override { Options = TOptions(); }

  // The index is looked up from the node on each call, so a test can hold a node pointer across
  // sorts and moves and still read the right row.
  QVariant at(const QueueTreeNode *node, int column, int role = Qt::DisplayRole) {
    return model.data(model.indexForNode(node, column), role);
  }

  QueueModel model;
};

// Receives the model's callbacks. It keeps the text of path-too-long warnings, drops the other
// kinds, and counts the size panel refreshes so that a test can compare an exact number.
struct WarningServices : QueueServices {
  QStringList warnings;
  int sizeRefreshes = 0;
  void ShowImportWarning(TImportWarning kind, const QString &text, bool, QueueTreeNode *) override {
    if (kind == TImportWarning::PathTooLong) {
      warnings.append(text);
    }
  }
  void Updatequeuesizepanel() override { ++sizeRefreshes; }
};

QStringList names(const QueueTreeNode *c) {
  QStringList out;
  for (int i = 0; i < c->childCount(); ++i) {
    out.append(c->child(i)->Name);
  }
  return out;
}

} // namespace

// The operations run as one chain on the same rows, so each starts from the order the one before
// it left. The steps depend on each other: the join needs the collection that the split returns.
TEST_F(QueueView, TheItemModelStaysConsistentThroughEveryOperation) {
  // Attached while the model is still empty so that it sees the first insert as well. It checks
  // the model when change signals arrive, and in Fatal mode the first inconsistency ends the
  // program instead of only being logged.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 3, 4);
  QueueTreeNode *b = addCollection(model, QStringLiteral("b"), 2, 2);
  QueueTreeNode *c = addCollection(model, QStringLiteral("c"), 2, 3);
  addCollection(model, QStringLiteral("d"), 1, 1);
  model.MoveDown({a});
  model.MoveToTop({c->child(1)});
  model.MoveToBottom({b});
  model.downtreeHeaderClick(QueueModel::ColSubject, {c});
  model.downtreeHeaderClick(QueueModel::ColSubject, {c}); // descending
  Options.AllowRootnodesSort = true;
  model.downtreeHeaderClick(QueueModel::ColSize, {});
  // Files are taken by position because the sorts may have reordered them. Two of a's three files
  // leave and one stays behind.
  QueueTreeNode *split = model.SplitFiles({a->child(0), a->child(2)});
  ASSERT_NE(split, nullptr);
  model.JoinCollections({split, b});
  model.MoveBefore({c}, model.collection(0));
  // This is the last file a has left, so the step also covers a collection that runs out of files;
  // a is not used after it.
  model.DeleteNodes({a->child(0)});
  model.PauseResumeCollection(c, true, false);
  model.DownloadqueueAge(model.clock().now());
  EXPECT_TRUE(model.setData(model.indexForNode(c, 0), QStringLiteral("renamed")));
  model.DeleteNodes({c});
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
}

// The file rows are put into their states by model calls and direct field writes, then read back
// through data(), so no download has to run.
TEST_F(QueueView, RolesTellThePainterWhatToDraw) {
  QueueTreeNode *c = addCollection(model, QStringLiteral("c"), 5, 2);
  QueueTreeNode *queued = c->child(0);
  QueueTreeNode *running = c->child(1);
  QueueTreeNode *decoding = c->child(2);
  QueueTreeNode *paused = c->child(3);
  QueueTreeNode *before = c->child(4);
  running->RunningParts = 2;
  model.SetFileState(running, FileRunning);
  decoding->DecodePending = true;
  decoding->Percent = 37;
  model.PauseFile(paused);
  paused->Incomplete = true;
  before->DownloadedBefore = true;
  // Both flags are set on one file: the table expects the downloaded-before colour and
  // "Downloaded", so that flag has to win over Incomplete.
  before->Incomplete = true;

  // One expected row of the paint roles. In these cases either the bar or the status text fills
  // the status cell: a row with a bar has an empty status, and a row without one has an empty bar
  // text.
  struct Case {
    const QueueTreeNode *node;
    int image;
    int colour;
    int bar;
    QString barText;
    QString status;
  };
  const Case cases[] = {
      {queued, 5, QueueModel::ColourOtherFile, QueueModel::BarNone, "", "OK"},
      {running, 7, QueueModel::ColourOtherFile, QueueModel::BarRunning, "0%", ""},
      {decoding, 9, QueueModel::ColourOtherFile, QueueModel::BarDecoding, "Decoding 37%", ""},
      {paused, 6, QueueModel::ColourIncomplete, QueueModel::BarNone, "", "Incomplete"},
      {before, 5, QueueModel::ColourDownloadedBefore, QueueModel::BarNone, "", "Downloaded"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.node->Name.toStdString());
    EXPECT_EQ(at(k.node, 0, QueueModel::ImageIndexRole).toInt(), k.image);
    EXPECT_EQ(at(k.node, 0, QueueModel::RowColourRole).toInt(), k.colour);
    EXPECT_EQ(at(k.node, QueueModel::ColStatus, QueueModel::BarStyleRole).toInt(), k.bar);
    EXPECT_EQ(at(k.node, QueueModel::ColStatus, QueueModel::BarTextRole).toString(), k.barText);
    EXPECT_EQ(at(k.node, QueueModel::ColStatus).toString(), k.status);
    EXPECT_FALSE(at(k.node, 0, QueueModel::BoldRole).toBool());
  }

  EXPECT_EQ(at(c, 0, QueueModel::ImageIndexRole).toInt(), 2);
  EXPECT_TRUE(at(c, 0, QueueModel::BoldRole).toBool());
  // -1 means no image, as c does not unpack yet. With Unpack set the cell gets image 4, and the
  // password shows as "(*) " in front of the folder.
  EXPECT_EQ(at(c, QueueModel::ColUnrar, QueueModel::ImageIndexRole).toInt(), -1);
  c->Unpack = true;
  c->Password = QStringLiteral("pw");
  c->UnrarDir = QStringLiteral("/x/");
  EXPECT_EQ(at(c, QueueModel::ColUnrar, QueueModel::ImageIndexRole).toInt(), 4);
  EXPECT_EQ(at(c, QueueModel::ColUnrar).toString(), "(*) /x/");
  c->RunningParts = 2;
  EXPECT_EQ(at(c, QueueModel::ColStatus, QueueModel::BarStyleRole).toInt(), QueueModel::BarRunning);
  c->NZBPlay = true;
  EXPECT_EQ(at(c, 0, QueueModel::RowColourRole).toInt(), QueueModel::ColourPlay);
  model.PauseResumeCollection(c, true, false);
  EXPECT_EQ(at(c, 0, QueueModel::ImageIndexRole).toInt(), 3);

  // Delete archives: 0 follows the setting, other values are words.
  const struct {
    quint8 value;
    bool setting;
    const char *shown;
  } archives[] = {
      {0, true, "Yes"}, {0, false, "No"}, {1, false, "Yes"}, {2, true, "No"}, {3, true, "Error"}};
  // Values 1 and 2 are paired with the opposite setting, so "Yes" for 1 and "No" for 2 can only
  // come from the stored value.
  for (const auto &k : archives) {
    c->DeleteArchives = k.value;
    Options.DeleteUnraredFiles = k.setting;
    EXPECT_EQ(at(c, QueueModel::ColDeleteArchives).toString(), k.shown) << int(k.value);
  }
  // The unit is decimal: 2500000 / 1000000 gives 2.5, while dividing by 1024 * 1024 would show
  // 2.4.
  c->Remaining = 2500000;
  Options.DownloadQueueNZBSizeMode = 1;
  Options.DownloadQueueNZBSizeDecimal = 1;
  EXPECT_EQ(at(c, QueueModel::ColSize).toString(), "2.5 MB");
}

// A collection's bar counts the bytes its files have while they come in, not
// only the files that are done: a large file no longer leaves it at 0 %.
TEST_F(QueueView, ACollectionsBarCountsTheBytesOfItsFilesInDownload) {
  // A part is 1000 bytes, so each file holds 4000. The collection's Remaining is left alone while
  // its files receive bytes, so the bar has to find those in the files' Size.
  QueueTreeNode *c = addCollection(model, QStringLiteral("c"), 3, 4); // 12,000 bytes
  QueueTreeNode *half = c->child(0);
  QueueTreeNode *waiting = c->child(1);
  half->Size = 2000; // two of its four parts are in
  half->Percent = 50;
  waiting->Size = 4000; // all in, waiting for the decoder
  waiting->DecodePending = true;
  waiting->Percent = -1;
  // The sum is 2000 + 4000 = 6000 of 12000 bytes, so 50. The -1 in the waiting file's Percent must
  // not enter it.
  EXPECT_EQ(at(c, QueueModel::ColStatus, QueueModel::PercentRole).toInt(), 50);
  EXPECT_EQ(at(c, QueueModel::ColStatus, QueueModel::BarStyleRole).toInt(),
            QueueModel::BarProgress);
  EXPECT_EQ(at(c, QueueModel::ColStatus, QueueModel::BarTextRole).toString(), "50%");
  EXPECT_EQ(c->Percent, 0); // the stored percent keeps its own rule
  // Once decoded, the file's bytes are in the collection's own count.
  c->Remaining -= waiting->Remaining;
  // Both fields are cleared together with the subtraction above so that the 4000 bytes count once:
  // 4000 decoded plus 2000 in the half file is again 6000 of 12000.
  waiting->DecodePending = false;
  waiting->Size = 0;
  EXPECT_EQ(at(c, QueueModel::ColStatus, QueueModel::PercentRole).toInt(), 50);
  // The file rows show their own.
  EXPECT_EQ(at(half, QueueModel::ColStatus, QueueModel::BarTextRole).toString(), "50%");
}

TEST_F(QueueView, FilenameModeShowsAndSortsByTheFileNameOfTheSubject) {
  QueueTreeNode *c = addCollection(model, QStringLiteral("c"), 0, 0);
  for (const char *subject :
       {"[1/3] zebra \"b.part2.rar\" yEnc", "[2/3] alpha \"c.part3.rar\" yEnc",
        "[3/3] mango \"a.part1.rar\" yEnc"}) {
    model.AppendFile(c, makeFile(QString::fromLatin1(subject), 1));
  }
  EXPECT_EQ(at(c->child(0), 0).toString(), "[1/3] zebra \"b.part2.rar\" yEnc");
  Options.FilenameMode = true;
  EXPECT_EQ(at(c->child(0), 0).toString(), "b.part2.rar");
  // The edit role keeps the full subject, so the filename mode changes what is shown and not what
  // is stored.
  EXPECT_EQ(at(c->child(0), 0, Qt::EditRole).toString(), c->child(0)->Name);
  // One selected file is enough to sort all files of its collection. The subjects were added in
  // the order [1/3], [2/3], [3/3], so an order starting with a.part1.rar shows that the file name
  // was the key.
  model.downtreeHeaderClick(QueueModel::ColSubject, {c->child(1)});
  EXPECT_EQ(names(c),
            QStringList({"[3/3] mango \"a.part1.rar\" yEnc", "[1/3] zebra \"b.part2.rar\" yEnc",
                         "[2/3] alpha \"c.part3.rar\" yEnc"}));
  EXPECT_TRUE(c->Dirty);
  Options.FilenameMode = false;
  model.downtreeHeaderClick(QueueModel::ColSubject, {c}); // same column: descending
  EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);
  // With the mode off the key is the full subject again, so [3/3] comes first; a descending sort
  // by file name would have put c.part3.rar there.
  EXPECT_EQ(names(c).first(), "[3/3] mango \"a.part1.rar\" yEnc");
}

TEST_F(QueueView, HeaderClickSortsTheSelectionOrTheCollectionsAndKeepsTheViewsIndexes) {
  QueueTreeNode *old = addCollection(model, QStringLiteral("old"), 3, 1);
  QueueTreeNode *young = addCollection(model, QStringLiteral("young"), 1, 1);
  old->child(0)->PostDate = 45003;
  old->child(1)->PostDate = 45001;
  old->child(2)->PostDate = 45002;
  old->PostDate = 45001;
  young->PostDate = 46000;
  // Held across the sort as a view holds its selection: the node dated 45003 goes from row 0 to
  // row 2, and the persistent index must go with it.
  const QPersistentModelIndex kept = model.indexForNode(old->child(0));
  model.downtreeHeaderClick(QueueModel::ColAge, {old});
  EXPECT_EQ(old->child(0)->PostDate, 45001); // the oldest post first
  EXPECT_EQ(old->child(2)->PostDate, 45003);
  EXPECT_EQ(QueueModel::nodeForIndex(kept)->PostDate, 45003);
  EXPECT_EQ(kept.row(), 2);
  EXPECT_TRUE(model.CheckIndex());

  // Without a selection the collections sort only when allowed.
  model.downtreeHeaderClick(QueueModel::ColAge, {});
  EXPECT_EQ(model.collection(0), old);
  Options.AllowRootnodesSort = true;
  model.downtreeHeaderClick(QueueModel::ColAge, {}); // the current column: descending
  // The refused click must not have flipped the direction. The first click was ascending, so this
  // one is descending and 46000 comes before 45001; a counted refusal would have left old on top.
  EXPECT_EQ(model.collection(0), young);
  EXPECT_TRUE(model.CheckIndex());
}

TEST_F(QueueView, DoubleClickPausesAndResumesOneRow) {
  WarningServices services;
  model.setServices(&services);
  QueueTreeNode *c = addCollection(model, QStringLiteral("c"), 2, 2);
  const qint64 full = model.QueueRemainingBytes;
  // Two selected rows are ignored, so the byte total stays as it was.
  model.downtreeDblClick({c, c->child(0)});
  EXPECT_EQ(model.QueueRemainingBytes, full);
  model.downtreeDblClick({c->child(0)});
  EXPECT_EQ(c->child(0)->State, FilePaused);
  EXPECT_EQ(model.QueueRemainingBytes, full - c->child(0)->Remaining);
  model.downtreeDblClick({c->child(0)});
  EXPECT_EQ(c->child(0)->State, FileQueued);
  model.downtreeDblClick({c});
  EXPECT_EQ(c->State, CollectionPaused);
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  Options.Dblclicktogglesexpcoll = true;
  model.downtreeDblClick({c});
  // With this option a double click on a collection is left to expanding and collapsing, so c
  // stays paused instead of resuming.
  EXPECT_EQ(c->State, CollectionPaused);
  EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
  // The count is exact, so an additional or a lost refresh in the calls above fails here.
  EXPECT_EQ(services.sizeRefreshes, 4);
}

TEST_F(QueueView, RenamingACollectionMovesTheFoldersThatEndInItsName) {
  WarningServices services;
  model.setServices(&services);
  QueueTreeNode *c = addCollection(model, QStringLiteral("Show"), 1, 1);
  // The last folder differs from the name in case and has a trailing slash; it must still count as
  // the collection's own folder.
  c->DownloadDir = QStringLiteral("/downloads/show/");
  c->UnrarDir = QStringLiteral("/unpacked/other");
  c->Dirty = false;
  model.setData(model.indexForNode(c, 0), QStringLiteral("New: Name"));
  EXPECT_EQ(c->Name, "New Name");
  EXPECT_EQ(c->DownloadDir, "/downloads/New Name/");
  EXPECT_EQ(c->UnrarDir, "/unpacked/other");
  EXPECT_TRUE(c->Dirty);
  EXPECT_TRUE(services.warnings.isEmpty());

  c->Dirty = false;
  model.setData(model.indexForNode(c, QueueModel::ColExecute), QStringLiteral("run $col"));
  EXPECT_EQ(c->ExecuteCommand, "run $col");
  EXPECT_TRUE(c->Dirty);
  // Files refuse an edit of their subject; only the collection's name can be changed this way.
  EXPECT_FALSE(model.setData(model.indexForNode(c->child(0), 0), QStringLiteral("x")));
  EXPECT_FALSE(model.flags(model.indexForNode(c, QueueModel::ColSize)) & Qt::ItemIsEditable);

  // "/downloads/New Name/" has 20 characters and fits. The new name makes it 41, over the limit of
  // 30, so the rename goes through but the collection is paused and a warning is sent.
  Options.Max_Path_Length = 30;
  model.setData(model.indexForNode(c, 0), QStringLiteral("a much longer collection name"));
  EXPECT_EQ(c->State, CollectionPaused);
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  ASSERT_EQ(services.warnings.size(), 1);
  EXPECT_TRUE(services.warnings[0].contains("\r\na much longer collection name\r\n"));
}

TEST_F(QueueView, AgeRefreshRewritesEveryAgeText) {
  QueueTreeNode *c = addCollection(model, QStringLiteral("c"), 2, 1);
  c->AgeText.clear();
  c->child(1)->AgeText = QStringLiteral("stale");
  model.DownloadqueueAge(model.clock().now());
  EXPECT_FALSE(c->AgeText.isEmpty());
  // Both the emptied and the stale text must be rewritten, not just the missing one; the two files
  // are equally old and so end up with the same text.
  EXPECT_EQ(c->child(1)->AgeText, c->child(0)->AgeText);
  EXPECT_TRUE(c->child(1)->AgeText.endsWith('d'));
  EXPECT_TRUE(model.LastAgeRefresh.isValid());
}

TEST_F(QueueView, DraggedRowsMoveInFrontOfTheTargetAmongTheirSiblings) {
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 4, 1);
  QueueTreeNode *b = addCollection(model, QStringLiteral("b"), 1, 1);
  // A file can be dropped neither on another collection nor on a file inside one, since a drag
  // only reorders siblings.
  EXPECT_FALSE(model.CanDropOn({a->child(0)}, b));
  EXPECT_FALSE(model.CanDropOn({a->child(0)}, b->child(0)));
  ASSERT_TRUE(model.CanDropOn({a->child(3)}, a->child(1)));
  a->Dirty = false;
  // The moved rows keep their order in the tree, not the order of the list: file3 is named first,
  // yet file0 lands before it, both in front of file2.
  model.MoveBefore({a->child(3), a->child(0)}, a->child(2));
  EXPECT_EQ(names(a), QStringList({"a file1", "a file0", "a file3", "a file2"}));
  EXPECT_TRUE(a->Dirty);
  model.MoveBefore({b}, a);
  EXPECT_EQ(model.collection(0), b);
  EXPECT_TRUE(model.CheckIndex());
  EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
}

// PAR2 list rows: the status and extraction-state rules, the model under
// QAbstractItemModelTester, settings patterns and the busy indication.
#include "PostProcessTestSupport.h"
#include "foundation/Options.h"
#include "foundation/Par2Settings.h"
#include "postprocess/DroppedPar2Job.h"
#include "postprocess/Par2ThreadServices.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/TPar2.h"
#include "postprocess/TPar2RowModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The arguments are blocks found, recovery blocks and blocks needed. Status 2 is complete, 1
// repairable and 0 short of blocks: 8 + 1 is below 10, while 8 + 2 just reaches it.
TEST(Par2Rows, StatusAndUnpackRules) {
  EXPECT_EQ(Par2SetStatus(10, 0, 10), 2);
  // Every block found, but not every file intact (some blocks lie in an
  // extra or joined file): repairable, not complete.
  EXPECT_EQ(Par2SetStatus(10, 0, 10, false), 1);
  EXPECT_EQ(Par2SetStatus(8, 1, 10), 0);
  EXPECT_EQ(Par2SetStatus(8, 2, 10), 1);
  // An SFV set has no recovery blocks, so there are just two results here: 1 when all files are
  // there, otherwise 0.
  EXPECT_EQ(SfvSetStatus(3, 3), 1);
  EXPECT_EQ(SfvSetStatus(2, 3), 0);
  // A row marked for removal holds the bitwise complement of its status, a negative number. A new
  // status takes over the mark: ~1 (-2) with status 2 becomes ~2 (-3), while an unmarked 1 simply
  // becomes 2.
  EXPECT_EQ(KeepRemovalSign(~1, 2), ~2);
  EXPECT_EQ(KeepRemovalSign(1, 2), 2);
  struct {
    int state, unpack, after;
  } cases[] = {{0, 1, 1}, {1, 0, 0}, {0, 0, 0}, {1, 255, 1}, {2, 0, 2}, {3, 1, 3}, {4, 0, 4}};
  // Only states 0 and 1 follow the unpack value, where any non-zero value such as 255 counts as
  // yes. States 2, 3 and 4 are kept whatever it says.
  for (const auto &c : cases) {
    EXPECT_EQ(UnrarStateAfterUnpack(c.state, c.unpack), c.after) << c.state << " " << c.unpack;
  }
  TPar2 set;
  set.Files.resize(2);
  set.SliceSize = 4096;
  set.Creator = QStringLiteral("me");
  EXPECT_EQ(Par2SetInfo(set), QStringLiteral("2 files, 4096 bytes block size, me"));
  // For an SFV set the block size is left out even though SliceSize is still filled; an empty
  // creator drops its comma as well.
  set.IsSfv = true;
  EXPECT_EQ(Par2SetInfo(set), QStringLiteral("2 files, me"));
  set.Creator.clear();
  EXPECT_EQ(Par2SetInfo(set), QStringLiteral("2 files"));
  EXPECT_EQ(Par2ProgressText(TPar2Row::ProgressCheckingBeforeRepair),
            QStringLiteral("Checking files before repair"));
  EXPECT_EQ(Par2ProgressText(TPar2Row::ProgressJoinedFileMoved),
            QStringLiteral("Joined file moved"));
}

TEST(Par2Rows, ModelStaysConsistentThroughAddsAndRemovals) {
  TPar2RowModel model;
  // Attached before the first row is added, so it follows each change through the model's signals
  // and aborts the test at the first inconsistency.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  TPar2 s1, s2;
  // Volumes are added before files on purpose, so the order checked below cannot come from the
  // order of adding. The model owns the row; the returned pointer is only borrowed.
  auto addSet = [&](TPar2 *set, int files, int volumes) {
    auto row = std::make_unique<TPar2Row>();
    row->Set = set;
    row->Name = QStringLiteral("set");
    TPar2Row *r = model.AppendSetRow(std::move(row));
    for (int v = 0; v < volumes; ++v) {
      auto vol = std::make_unique<TPar2Row>();
      vol->RowKind = TPar2Row::VolumeRow;
      vol->Name = QStringLiteral("vol%1").arg(v);
      model.AppendChildRow(r, std::move(vol));
    }
    for (int f = 0; f < files; ++f) {
      auto file = std::make_unique<TPar2Row>();
      file->RowKind = TPar2Row::FileRow;
      file->Name = QStringLiteral("file%1").arg(f);
      model.AppendChildRow(r, std::move(file));
    }
    return r;
  };
  TPar2Row *r1 = addSet(&s1, 2, 1);
  TPar2Row *r2 = addSet(&s2, 1, 0);
  // File rows come before volume rows whatever the order they were added in.
  EXPECT_EQ(r1->Children[0]->Name, QStringLiteral("file0"));
  EXPECT_EQ(r1->Children[2]->Name, QStringLiteral("vol0"));
  EXPECT_EQ(model.rowCount(model.IndexOf(r1)), 3);
  EXPECT_EQ(model.RowOfSet(&s2), r2);
  EXPECT_EQ(model.data(model.index(0, 0, model.IndexOf(r1))).toString(), QStringLiteral("file0"));
  // The field is written directly on the row; RowChanged then tells the views about it.
  r1->Status = 2;
  model.RowChanged(r1);
  EXPECT_EQ(model.data(model.IndexOf(r1), TPar2RowModel::StatusRole).toInt(), 2);

  QSignalSpy select(&model, &TPar2RowModel::selectRowRequested);
  // The return value is the row to select next. Once the first set is gone the second one is row
  // 0, and removing that leaves none, so -1.
  EXPECT_EQ(model.RemoveSetRow(r1), 0);                 // the next row moves up
  EXPECT_EQ(model.RemoveSetRow(model.SetRowAt(0)), -1); // the last: nothing
  // One signal for each removal, also for the last one, when no row is left to select.
  EXPECT_EQ(select.count(), 2);
  EXPECT_EQ(model.SetRowCount(), 0);
}

TEST(Par2Settings, PatternsAndSnapshot) {
  // Patterns are split at "|", and the first character switches each on (1) or off (0). Parts that
  // are off or empty are dropped; duplicates are not merged. With true the patterns come back in
  // lower case.
  EXPECT_EQ(ParsePatternSetting(QStringLiteral("1*.nfo|0*.jpg||1*.NFO"), false),
            (QStringList{QStringLiteral("*.nfo"), QStringLiteral("*.NFO")}));
  EXPECT_EQ(ParsePatternSetting(QStringLiteral("1*.nfo|0*.jpg||1*.NFO"), true),
            (QStringList{QStringLiteral("*.nfo"), QStringLiteral("*.nfo")}));
  // A switch with no text after it still gives one entry, the empty pattern.
  EXPECT_EQ(ParsePatternSetting(QStringLiteral("1"), false), QStringList{QString()});
  TOptions o;
  o.UnImportantPAR2Files = QStringLiteral("1*.NFO|0*.srr");
  o.PAR2ShowOnlyIncomplete = true;
  const TPar2Settings s = ReadPar2Settings(o);
  EXPECT_EQ(s.UnimportantPatterns, QStringList{QStringLiteral("*.nfo")});
  EXPECT_TRUE(s.HideCompleteFiles);
  // Not set above, so this is the default of a fresh TOptions.
  EXPECT_TRUE(s.PauseCollonUnrecoverable);
}

TEST(Par2Indication, BusyStatesAndThePauseHold) {
  RecordingDesktop d;
  TPostProcessIndication ind(&d);
  ind.ShowRepairing(false);
  EXPECT_EQ(d.tray, QStringLiteral("OrangeZ16"));
  EXPECT_EQ(d.app, QStringLiteral("OrangeZ16"));
  EXPECT_EQ(d.progress, IPostProcessDesktop::Progress::Error);
  EXPECT_EQ(d.overlay, 1);
  // A marker value: if ShowUnraring(true) touched the task icon, it would be overwritten.
  d.app = QStringLiteral("program");
  ind.ShowUnraring(true); // the task icon stays
  EXPECT_EQ(d.tray, QStringLiteral("PurpleZ16"));
  EXPECT_EQ(d.app, QStringLiteral("program"));
  EXPECT_EQ(d.progress, IPostProcessDesktop::Progress::Paused);
  EXPECT_EQ(d.overlay, 0);
  ind.ShowIdle();
  EXPECT_EQ(d.tray, QStringLiteral("GreenZ16"));
  EXPECT_EQ(d.app, QString());
  EXPECT_EQ(d.overlay, -1);
  // The restore brings back the state from before the pause, so downloads that were already
  // stopped stay stopped. The global flag is up only between the two calls.
  for (const bool before : {false, true}) {
    d.down = before;
    ind.PauseDownloads();
    EXPECT_TRUE(d.down);
    EXPECT_TRUE(PausedByPostProcessing);
    ind.RestoreDownloads();
    EXPECT_EQ(d.down, before);
    EXPECT_FALSE(PausedByPostProcessing);
  }
}

TEST(Par2Indication, UnrarCompleteBalloonOnlyForAnUnraredSetWithTheSettingOn) {
  // (A collection with no RAR set is "unrared" with nothing extracted.)
  struct Case {
    int state;
    bool trayBalloon;
    const char *destination; // empty: no RAR set was extracted
    bool shown;
  };
  // The first row meets all conditions; each of the others breaks one of them: the setting, the
  // state (only 3 counts) or the destination.
  const Case cases[] = {{3, true, "/ex/My Movie", true},
                        {3, false, "/ex/My Movie", false},
                        {4, true, "/ex/My Movie", false},
                        {2, true, "/ex/My Movie", false},
                        {3, true, "", false}};
  for (const Case &c : cases) {
    RecordingDesktop d;
    TPostProcessIndication ind(&d);
    ind.ReportUnrarState(c.state, c.trayBalloon, QStringLiteral("My Movie"),
                         QString::fromLatin1(c.destination));
    if (c.shown) {
      EXPECT_EQ(d.balloons, QStringList{QStringLiteral("Unrar complete|My Movie|/ex/My Movie")});
    } else {
      EXPECT_TRUE(d.balloons.isEmpty()) << c.state << c.trayBalloon;
    }
  }
  TPostProcessIndication none(nullptr);
  none.ReportUnrarState(3, true, QStringLiteral("x"), QStringLiteral("/x")); // no desktop: no crash
}

TEST(Par2Job, DroppedFiles) {
  const TPar2Job par2 = DroppedPar2Job(QStringLiteral("/d/a.par2"));
  EXPECT_EQ(par2.FilePath, QStringLiteral("/d/a.par2"));
  EXPECT_FALSE(par2.NoPar2Index);
  EXPECT_FALSE(par2.CRC32);
  EXPECT_FALSE(par2.RefundEligible);
  EXPECT_EQ(par2.ReceivedBytes, 0);
  EXPECT_EQ(par2.Kind, TPar2Job::NewFile);
  EXPECT_EQ(par2.Unpack, TPar2Job::DoNotUnpack);
  EXPECT_TRUE(par2.CollectionId.isEmpty());
  // The extension is matched without regard to case. A dropped SFV list is marked as having no
  // PAR2 index, and its own folder, with the trailing slash, becomes the unpack folder.
  const TPar2Job f = DroppedPar2Job(QStringLiteral("/d/list.SFV"));
  EXPECT_TRUE(f.NoPar2Index);
  EXPECT_TRUE(Par2DigestIsZero(f.FileMD5)); // no digest
  EXPECT_EQ(f.CollectionName, QStringLiteral("temp"));
  EXPECT_EQ(f.UnrarDir, QStringLiteral("/d/"));
}

TEST(Par2ThreadServices, PriorityAndStateFileAtExit) {
  // The setting runs from 0 (idle) to 6 (time critical), with 3 as normal.
  EXPECT_EQ(Par2ThreadPriorityFor(3), QThread::NormalPriority);
  EXPECT_EQ(Par2ThreadPriorityFor(0), QThread::IdlePriority);
  EXPECT_EQ(Par2ThreadPriorityFor(6), QThread::TimeCriticalPriority);
  QTemporaryDir dir;
  const QString data = dir.path() + QLatin1Char('/');
  // QFile::open does not create folders, so the one for the state file must exist first.
  QDir().mkpath(data + QStringLiteral("misc"));
  QFile f(Par2InfoPath(data));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  TOptions o;
  // With the setting on the file is kept, and the call still returns true; only the second call,
  // with the setting off, removes it.
  EXPECT_TRUE(DiscardPar2InfoWhenNotKept(o.SavePAR2info, data));
  EXPECT_TRUE(QFile::exists(Par2InfoPath(data)));
  o.SavePAR2info = false;
  EXPECT_TRUE(DiscardPar2InfoWhenNotKept(o.SavePAR2info, data));
  EXPECT_FALSE(QFile::exists(Par2InfoPath(data)));
}

#include "HandoutFixture.h"
#include "engine/decode/AssemblyFollows.h"
#include "foundation/LangConsts.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>

using queuetest::addCollection;

namespace {

class RecordingServices : public DownloadResultServices {
public:
  void StartDeferredWarning() override { ++warnings; }
  void GroupListReady(const QList<TGroupListEntry> &g, int p, int t) override {
    groups = g;
    processed = p;
    total = t;
  }
  void StartNoPar2Dialog() override { ++noPar2Dialogs; }
  void AnnounceFinishedCollection(QueueTreeNode *) override { ++announced; }
  void AddDownloadHistoryRecord(const QString &) override { ++recorded; }
  void ShowHeaderText(const QString &caption, const QString &text) override {
    headers << caption + QLatin1Char('|') + text;
  }
  void ShowQuotaText(const QString &text) override { quotaTexts << text; }

  int warnings = 0;
  int noPar2Dialogs = 0;
  int announced = 0;
  int recorded = 0;
  QStringList headers;
  QStringList quotaTexts;
  QList<TGroupListEntry> groups;
  int processed = 0;
  int total = 0;
};

} // namespace

class Results : public HandoutFixture {
protected:
  Results() {
    results.setServices(&services);
    results.SetRemainingQuota(100'000'000'000);
    services.quotaTexts.clear();
  }

  // Hands out one task, posts its outcome and applies it.
  QStringList fetch(const QString &status, const QString &bytes = QStringLiteral("1100")) {
    const QStringList task = hand();
    EXPECT_EQ(task.size(), 11);
    if (task.size() == 11) {
      post(task, status, bytes);
      results.updatefinishlist();
    }
    return task;
  }

  // Files followed by at most Limit decoders, with the article cache at
  // CacheBytes.
  void followWith(int Limit, qint64 CacheBytes) {
    results.setAssemblyFollows(&follows, Limit);
    options.ArticleCacheSize = CacheBytes;
  }

  RecordingServices services;
  TAssemblyFollows follows;
};

TEST_F(Results, DoneSettlesFileAndQueuesDecoderJob) {
  QueueTreeNode *c = addCollection(model, "d", 1, 3, 1000);
  QueueTreeNode *file = c->child(0);
  const qint64 before = model.QueueRemainingBytes;
  fetch("Done");
  EXPECT_EQ(file->PartStates, QByteArray("311"));
  EXPECT_EQ(file->Size, 1000);
  EXPECT_EQ(file->Percent, 33);
  EXPECT_EQ(file->ReceivedBytes, 1100);
  EXPECT_EQ(c->ReceivedBytes, 1100);
  EXPECT_EQ(file->State, FileQueued);
  EXPECT_TRUE(c->Dirty);
  EXPECT_EQ(model.QueueRemainingBytes, before - 1000);
  EXPECT_TRUE(DecoderJobs.isEmpty());
  consistent();

  fetch("Done");
  fetch("Done", "");
  EXPECT_EQ(file->PartStates, QByteArray("333"));
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  EXPECT_EQ(results.QuotaRemaining, 100'000'000'000 - 2200);
  const auto job = DecoderJobs.takeFirst();
  ASSERT_TRUE(job);
  EXPECT_EQ(*job,
            (TDecoderJob{file->TempDir + "/" + file->Id, c->DownloadDir, 3, file->Name, file->Id}));
  EXPECT_TRUE(file->DecodePending);
  EXPECT_EQ(file->Percent, -1);
  EXPECT_EQ(model.DecodeIndex.Find(file->Id), file);
  consistent();
}

TEST_F(Results, GiveBackWaitsAgainAtOnceWithoutCountingAFailure) {
  QueueTreeNode *file = addCollection(model, "r", 1, 1)->child(0);
  const QStringList first = fetch("GiveBack", "");
  EXPECT_EQ(file->PartStates, QByteArray("1"));
  EXPECT_EQ(file->RetryCounts[0], 0);
  EXPECT_EQ(file->RetryTimes[0], 0);
  EXPECT_EQ(file->RetryParts, 0);
  EXPECT_EQ(file->RunningParts, 0);
  EXPECT_EQ(file->State, FileQueued);
  EXPECT_EQ(hand(), first);
  consistent();
}

// A failed transfer ("Retry") counts. RetryCount 0 would give a refused
// segment up at once; a failed transfer still has two more tries, after 10 s
// and then 20 s, and is given up at its third failure.
TEST_F(Results, FailedTransfersBackOffThenGiveUp) {
  handout.setRetryDelay(5);
  results.setTransferRetryBackoff(10'000);
  const double second = OneMinute / 60;
  QueueTreeNode *c = addCollection(model, "t", 1, 2, 1000);
  QueueTreeNode *file = c->child(0);
  fetch("Done");
  fetch("Retry", "");
  for (int failure = 1; failure <= 2; ++failure) {
    SCOPED_TRACE(failure);
    EXPECT_EQ(file->PartStates, QByteArray("31"));
    EXPECT_EQ(file->RetryCounts[1], failure);
    EXPECT_EQ(file->RetryParts, 1);
    EXPECT_EQ(file->State, FileRetryWait);
    const double wait = 10 * failure * second;
    const double failedAt = now;
    now = failedAt + wait - 0.1 * second;
    EXPECT_TRUE(hand().isEmpty());
    now = failedAt + wait + 0.1 * second;
    fetch("Retry", "");
  }
  EXPECT_EQ(file->PartStates, QByteArray("30"));
  EXPECT_TRUE(file->Incomplete);
  EXPECT_EQ(DecoderJobs.count(), 1);
  consistent();
}

TEST_F(Results, TransferBackOffIsNeverLongerThanRetryDelay) {
  options.RetryDelay = 1;
  handout.setRetryDelay(1);
  results.setTransferRetryBackoff(50'000);
  QueueTreeNode *file = addCollection(model, "b", 1, 1)->child(0);
  fetch("Retry", "");
  const double failedAt = now;
  now = failedAt + 50.1 / 86400;
  fetch("Retry", ""); // the second wait would be 100 s
  EXPECT_EQ(file->RetryCounts[0], 2);
  now += 59.9 / 86400;
  EXPECT_TRUE(hand().isEmpty());
  now += 0.2 / 86400;
  EXPECT_EQ(hand().size(), 11);
}

// A segment given up on the server group that fetched it goes to the other
// groups, its count starting again there, and is given up when every group
// with workers has failed it. Refusals and failed transfers alike.
TEST_F(Results, ASegmentFailedOnOneServerGroupGoesToTheNext) {
  options.RetryDelay = 0; // no waits: this is about where, not when
  handout.setRetryDelay(0);
  ServerGroupSet active = 0b11;
  results.setActiveServerGroups([&] { return active; });
  auto handTo = [&](int group) {
    QStringList task;
    handout.GTask(task, {group, active});
    return task;
  };
  for (const QString &status : {QStringLiteral("Error"), QStringLiteral("Retry")}) {
    SCOPED_TRACE(status.toStdString());
    model.Clear();
    QueueTreeNode *file = addCollection(model, "g", 1, 1, 500)->child(0);
    const int failures = status == QLatin1String("Error") ? 1 : 3;
    for (int group = 0; group < 2; ++group) {
      for (int i = 0; i < failures; ++i) {
        const QStringList task = handTo(group);
        ASSERT_EQ(task.size(), 11) << group << " " << i;
        EXPECT_EQ(model.FetchingGroup(file, 0), group);
        post(task, status);
        results.updatefinishlist();
      }
      if (group == 0) {
        EXPECT_EQ(file->PartStates, QByteArray("1"));
        EXPECT_EQ(model.FailedGroups(file, 0), ServerGroupBit(0));
        EXPECT_EQ(file->RetryCounts[0], 0);
        EXPECT_FALSE(file->Incomplete);
        EXPECT_TRUE(handTo(0).isEmpty()) << "left to group 2";
      }
    }
    EXPECT_EQ(file->PartStates, QByteArray("0"));
    EXPECT_TRUE(file->Incomplete);
    EXPECT_EQ(model.FailedGroups(file, 0), ServerGroupSet(0));
    consistent();
  }
  // When the other group has no workers any more, the group that failed it
  // gets it again rather than leaving it waiting for nobody.
  model.Clear();
  QueueTreeNode *file = addCollection(model, "h", 1, 1, 500)->child(0);
  post(handTo(0), "Error");
  results.updatefinishlist();
  active = 0b01;
  const QStringList again = handTo(0);
  ASSERT_EQ(again.size(), 11);
  post(again, "Error");
  results.updatefinishlist();
  EXPECT_EQ(file->PartStates, QByteArray("0"));
  consistent();
}

TEST_F(Results, ErrorsRetryAfterTheDelayThenGiveUp) {
  options.RetryCount = 2;
  handout.setRetryDelay(5);
  QueueTreeNode *c = addCollection(model, "e", 1, 2, 1000);
  QueueTreeNode *file = c->child(0);
  fetch("Done");
  const qint64 collRemaining = c->Remaining;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    fetch("Error", "");
    EXPECT_EQ(file->PartStates, QByteArray("31"));
    EXPECT_EQ(file->RetryCounts[1], attempt);
    EXPECT_EQ(file->RetryParts, 1);
    EXPECT_EQ(file->State, FileRetryWait);
    EXPECT_TRUE(hand().isEmpty()) << attempt;
    now += 5.5 * OneMinute;
  }
  fetch("Error", "");
  EXPECT_EQ(file->PartStates, QByteArray("30"));
  EXPECT_TRUE(file->Incomplete);
  EXPECT_EQ(file->RetryParts, -1);
  EXPECT_EQ(file->Remaining, 1000);
  EXPECT_EQ(c->Remaining, collRemaining - 1000);
  EXPECT_EQ(file->AvailableParts, 1);
  EXPECT_EQ(file->PartsText, "1/2");
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  // The other part is done: the file goes to the decoder all the same.
  EXPECT_EQ(DecoderJobs.count(), 1);
  EXPECT_TRUE(file->DecodePending);
  consistent();
}

TEST_F(Results, FirstErrorGivesUpWithRetryCountZero) {
  QueueTreeNode *c = addCollection(model, "z", 1, 2, 700);
  QueueTreeNode *file = c->child(0);
  const qint64 before = model.QueueRemainingBytes;
  fetch("Error");
  EXPECT_EQ(file->PartStates, QByteArray("01"));
  EXPECT_TRUE(file->Incomplete);
  EXPECT_EQ(file->Remaining, 700);
  EXPECT_EQ(model.QueueRemainingBytes, before - 700);
  EXPECT_EQ(file->AvailableParts, 1);
  EXPECT_TRUE(DecoderJobs.isEmpty());
  consistent();
}

TEST_F(Results, RepeatedOrMalformedResultsChangeNothing) {
  QueueTreeNode *file = addCollection(model, "m", 1, 2)->child(0);
  const QStringList task = hand();
  post(task, "Done", "10");
  post(task, "Done", "10"); // the same result twice
  QStringList bad = task;
  bad[4] = "x";
  post(bad, "Error");
  bad[4] = "9";
  post(bad, "Retry");
  results.updatefinishlist();
  EXPECT_TRUE(queues.FinishList.isEmpty());
  EXPECT_EQ(file->PartStates, QByteArray("31"));
  EXPECT_EQ(file->ReceivedBytes, 10);
  EXPECT_EQ(file->RunningParts, 0);
  EXPECT_EQ(file->parent()->RunningParts, 0);
  consistent();
}

TEST_F(Results, PausedCollectionKeepsQueueBytes) {
  QueueTreeNode *c = addCollection(model, "p", 1, 2, 1000);
  const QStringList task = hand();
  model.PauseResumeCollection(c, false, true);
  const qint64 paused = model.QueueRemainingBytes;
  post(task, "Done", "1000");
  results.updatefinishlist();
  EXPECT_EQ(model.QueueRemainingBytes, paused);
  model.PauseResumeCollection(c, false, false);
  consistent();
}

TEST_F(Results, DoneOfVanishedFileDeletesItsPartAndCountsQuota) {
  QTemporaryDir temp;
  handout.setTempDir(temp.path());
  QueueTreeNode *c = addCollection(model, "v", 2, 1);
  const QStringList task = hand();
  const QString folder = temp.path() + "/" + task[7];
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile part(folder + "/part.1");
  ASSERT_TRUE(part.open(QIODevice::WriteOnly));
  part.close();
  model.DeleteFileById(task[7]);
  post(task, "Done", "5000");
  results.updatefinishlist();
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(c->ReceivedBytes, 5000);
  EXPECT_EQ(results.QuotaRemaining, 100'000'000'000 - 5000);
}

TEST_F(Results, HeaderOnlyFileShowsItsHeaderAndLeaves) {
  QueueTreeNode *c = addCollection(model, "h", 2, 1);
  c->child(0)->HeadOnly = true;
  const QString name = c->child(0)->Name;
  const QStringList task = hand();
  post(task, "Done", "10", "Subject: x");
  results.updatefinishlist();
  EXPECT_EQ(services.headers, QStringList({name + "|Subject: x"}));
  EXPECT_EQ(c->childCount(), 1);
  EXPECT_EQ(c->RunningParts, 0);
  consistent();
}

TEST_F(Results, LowQuotaWarningRepeatsAfterADay) {
  results.QuotaRemaining = 10'000'000'001;
  results.CountDownQuota(2);
  EXPECT_EQ(services.warnings, 1);
  EXPECT_EQ(results.DeferredWarningText, "Your download quota is less then 10GB!");
  const double first = now;
  now = first + 1440 * OneMinute;
  results.CountDownQuota(1);
  EXPECT_EQ(services.warnings, 1);
  now = first + 1441 * OneMinute;
  results.CountDownQuota(1);
  EXPECT_EQ(services.warnings, 2);
}

TEST_F(Results, QuotaAnswerWarnsBelowTenGigabytesAndReArmsAtIt) {
  const struct {
    qint64 bytes;
    int warnings;
  } cases[] = {{9'999'999'999, 1}, {0, 1}, {10'000'000'000, 1}, {9'999'999'999, 2}};
  for (const auto &c : cases) {
    results.SetRemainingQuota(c.bytes);
    EXPECT_EQ(services.warnings, c.warnings) << c.bytes;
  }
  // In the number format of the machine's locale, as the program writes it.
  EXPECT_EQ(services.quotaTexts.value(1),
            " Download quota: 0" + QLocale().decimalPoint() + QStringLiteral("000 GB"));
}

// Until the provider answers, the volume counts down from its start value,
// unshown and without a warning (without an account it never answers); the
// first answer replaces it.
TEST_F(Results, UnknownQuotaCountsFromItsStartValueUnshown) {
  DownloadResults withoutAccount(model, DecoderJobs, queues);
  RecordingServices recorded;
  withoutAccount.setServices(&recorded);
  EXPECT_EQ(withoutAccount.QuotaRemaining, 100'000'000'000);
  withoutAccount.CountDownQuota(5000);
  EXPECT_FALSE(withoutAccount.QuotaKnown);
  EXPECT_EQ(withoutAccount.QuotaRemaining, 100'000'000'000 - 5000);
  withoutAccount.CountDownQuota(95'000'000'000);
  EXPECT_TRUE(recorded.quotaTexts.isEmpty());
  EXPECT_EQ(recorded.warnings, 0);
  withoutAccount.SetRemainingQuota(50'000'000'000);
  withoutAccount.CountDownQuota(1'000'000'000);
  EXPECT_EQ(withoutAccount.QuotaRemaining, 49'000'000'000);
  EXPECT_EQ(recorded.quotaTexts.size(), 2);
}

TEST_F(Results, GroupListLines) {
  queues.GroupListLines.push("alt.test 100 200 y");
  queues.GroupListLines.push("alt.other 200 100 n");
  queues.GroupListLines.push("alt.broken x 1 y");
  queues.GroupListLines.push("alt.short 5");
  queues.GroupListLines.push("alt.noflag 10 1");
  queues.GroupListLines.push("alt.lowbroken 10 x y");
  queues.GroupListLines.push("");
  queues.FinishList.push(TDownloadResult::getGroups());
  results.updatefinishlist();
  // A line whose numbers do not read keeps its group, named, without an
  // article count or the posting flag; one without the flag takes no posts;
  // an empty line names none. Every line counts as processed. Both ends of a
  // group's range are articles of it.
  EXPECT_EQ(services.groups, (QList<TGroupListEntry>{{"alt.test", 0, true},
                                                     {"alt.other", 101, false},
                                                     {"alt.broken", 0, false},
                                                     {"alt.short", 0, false},
                                                     {"alt.noflag", 10, false},
                                                     {"alt.lowbroken", 0, false}}));
  EXPECT_EQ(services.processed, 7);
  EXPECT_EQ(services.total, 7);
  EXPECT_TRUE(queues.GroupListLines.isEmpty());
  EXPECT_TRUE(results.GroupListLoaded);
}

TEST_F(Results, DecodedFilesLeaveTheQueueAndGoToPostProcessing) {
  QueueTreeNode *c = addCollection(model, "set", 2, 1, 100);
  c->RefundEligible = true;
  const QString firstId = c->child(0)->Id;
  const QString secondId = c->child(1)->Id;
  fetch("Done", "100");
  fetch("Done", "100");
  ASSERT_EQ(DecoderJobs.count(), 2);

  results.DecodeProgress(firstId, 40);
  EXPECT_EQ(c->child(0)->Percent, 40);
  results.FileDecoded(firstId, false, "/dl/set/a.rar", "0123456789abcdef", "ABCDEF01");
  EXPECT_EQ(c->childCount(), 1);
  auto job = par2Jobs.takeFirst();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->FilePath, "/dl/set/a.rar");
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(job->FileMD5.data()), 16),
            "0123456789abcdef");
  EXPECT_EQ(job->CollectionId, c->Id);
  EXPECT_FALSE(job->LastOfCollection);
  EXPECT_EQ(job->CRC32, 0xABCDEF01u);
  EXPECT_TRUE(job->RefundEligible);
  EXPECT_EQ(job->ReceivedBytes, 200);
  EXPECT_EQ(services.announced, 0);

  results.FileDecoded(firstId, false, "/dl/set/a.rar", "", "0"); // no longer pending
  EXPECT_TRUE(par2Jobs.isEmpty());
  results.FileDecoded(secondId, false, "/dl/set/b.rar", "", "0");
  EXPECT_TRUE(par2Jobs.takeFirst()->LastOfCollection);
  EXPECT_EQ(services.announced, 1);
  EXPECT_EQ(services.recorded, 1);
  EXPECT_EQ(results.FinishedCollectionsCount, 1);
  EXPECT_EQ(model.collectionCount(), 0);
  consistent();
}

// The collection's choices and the decoder's digest and CRC reach the
// post-processing job as they are; what the decoder could not give is absent.
TEST_F(Results, DecodedFileJobCarriesTheCollectionsChoices) {
  struct Case {
    const char *label;
    QByteArray md5;
    QString crc;
    std::optional<quint32> expectedCrc;
    bool digest;
  };
  const Case cases[] = {
      {"full", "0123456789abcdef", "0000ABCD", 0xABCDu, true},
      {"no_crc_computed", "0123456789abcdef", "0", 0u, true},
      {"no_digest", "", "FFFFFFFF", 0xFFFFFFFFu, false},
      {"short_digest", "short", "", std::nullopt, false},
      {"bad_crc_text", "0123456789abcdef", "xyz", std::nullopt, true},
  };
  for (const Case &k : cases) {
    QueueTreeNode *c = addCollection(model, k.label, 1, 1, 100);
    c->Unpack = true;
    c->Password = "pw";
    c->UnrarDir = "/out/";
    c->DeleteArchives = 2;
    c->ExecuteCommand = "run";
    c->HasSmallPar2 = true;
    const QString id = c->child(0)->Id;
    fetch("Done", "100");
    results.FileDecoded(id, false, "/dl/a.bin", k.md5, k.crc);
    auto job = par2Jobs.takeFirst();
    ASSERT_TRUE(job) << k.label;
    EXPECT_EQ(job->CRC32, k.expectedCrc) << k.label;
    const bool digest =
        std::any_of(job->FileMD5.begin(), job->FileMD5.end(), [](quint8 b) { return b != 0; });
    EXPECT_EQ(digest, k.digest) << k.label;
    EXPECT_EQ(job->Kind, TPar2Job::NewFile) << k.label;
    EXPECT_EQ(job->Unpack, TPar2Job::DoUnpack) << k.label;
    EXPECT_EQ(job->CollectionName, k.label);
    EXPECT_EQ(job->Password, "pw");
    EXPECT_EQ(job->UnrarDir, "/out/");
    EXPECT_EQ(job->DeleteArchives, 2);
    EXPECT_EQ(job->ExecuteCommand, "run");
    EXPECT_FALSE(job->NoPar2Index) << k.label; // the collection has its small index file
    EXPECT_TRUE(job->LastOfCollection) << k.label;
  }
  // A decoded file that post-processing must not see (a text without any
  // encoding) is never handed over: before the collection's last file it
  // queues nothing, as its last file it queues the collection's end alone,
  // which its sets still wait for.
  QueueTreeNode *c = addCollection(model, "skip", 2, 1, 100);
  const QString first = c->child(0)->Id;
  const QString last = c->child(1)->Id;
  fetch("Done", "100");
  fetch("Done", "100");
  results.FileDecoded(first, true, "/dl/b.txt", "0123456789abcdef", "0");
  EXPECT_TRUE(par2Jobs.isEmpty());
  results.FileDecoded(last, true, "/dl/c.txt", "0123456789abcdef", "0");
  const auto end = par2Jobs.takeFirst();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->FilePath.isEmpty());
  EXPECT_TRUE(end->LastOfCollection);
  EXPECT_EQ(end->CollectionName, "skip");
  EXPECT_TRUE(par2Jobs.isEmpty());
}

TEST_F(Results, MissingIndexPar2PausesTheCollection) {
  struct Case {
    QString name;
    bool dialog;
  };
  for (const Case &k : {Case{"set.par2", true}, Case{"set.vol01+02.par2", false}}) {
    model.Clear();
    QueueTreeNode *c = addCollection(model, "np", 2, 1);
    c->RefundEligible = true;
    c->child(0)->Name = k.name;
    const QString id = c->child(0)->Id;
    fetch("Done");
    results.FileDecoded(id, false, "", "", "0");
    EXPECT_EQ(c->State == CollectionPaused, k.dialog) << k.name.toStdString();
    EXPECT_EQ(!c->RefundEligible, k.dialog);
    EXPECT_EQ(results.NoPar2DialogId == c->Id, k.dialog);
    results.NoPar2DialogId.clear();
    consistent();
  }
  EXPECT_EQ(services.noPar2Dialogs, 1);
}

TEST_F(Results, MissingIndexPar2NoticeTakesTheLanguage) {
  TranslatableStrings()[int(LangConst::hov_no_par2)].Value =
      QStringLiteral("Sammlung:\r\n%s\r\nhat keine PAR2-Daten!");
  QueueTreeNode *c = addCollection(model, "Urlaub", 2, 1);
  c->child(0)->Name = QStringLiteral("set.par2");
  const QString id = c->child(0)->Id;
  fetch("Done");
  results.FileDecoded(id, false, "", "", "0");
  ResetLangConsts();
  EXPECT_EQ(results.NoPar2DialogText,
            QStringLiteral("Sammlung:\r\nUrlaub\r\nhat keine PAR2-Daten!"));
}

// With the article cache on, a file's first part queues a job that follows
// its download; the file's completion seals it instead of queueing a second
// job. A follow given up names the parts to fetch again: they wait again and
// the file's next completion queues a whole job; one given up after the
// seal with nothing lost queues it at once.
TEST_F(Results, WithTheCacheAFileIsFollowedFromItsFirstPartAndSealedAtItsLast) {
  followWith(1, 50'000'000);
  QueueTreeNode *c = addCollection(model, "f", 2, 3, 1000);
  QueueTreeNode *file = c->child(0);

  fetch("Done");
  const auto followJob = DecoderJobs.takeFirst();
  ASSERT_TRUE(followJob);
  EXPECT_TRUE(followJob->Follows);
  EXPECT_EQ(followJob->FileId, file->Id);
  EXPECT_EQ(followJob->SegmentBytes, 1000);
  EXPECT_EQ(follows.count(), 1);
  fetch("Done");
  fetch("Done");
  EXPECT_TRUE(DecoderJobs.isEmpty()); // sealed, not queued again
  EXPECT_TRUE(follows.isSealed(file->Id));
  EXPECT_TRUE(file->DecodePending);
  // The limit: the second file is not followed while the first is.
  QueueTreeNode *second = c->child(1);
  fetch("Done");
  EXPECT_TRUE(DecoderJobs.isEmpty());

  // Given up after the seal with part 2 lost: fetched again, then queued.
  results.FollowEnded(file->Id, {2});
  EXPECT_EQ(follows.count(), 0);
  EXPECT_EQ(file->PartStates, QByteArray("313"));
  EXPECT_FALSE(file->DecodePending);
  EXPECT_TRUE(DecoderJobs.isEmpty());
  consistent();

  // The second file now follows at its next part, and the first, fetched
  // again, is followed no more once complete: a whole job.
  fetch("Done"); // part 2 of the first file comes again first
  const auto firstWhole = DecoderJobs.takeFirst();
  ASSERT_TRUE(firstWhole);
  EXPECT_FALSE(firstWhole->Follows);
  EXPECT_EQ(firstWhole->FileId, file->Id);
  fetch("Done");
  const auto secondFollow = DecoderJobs.takeFirst();
  ASSERT_TRUE(secondFollow);
  EXPECT_TRUE(secondFollow->Follows);
  EXPECT_EQ(secondFollow->FileId, second->Id);
  fetch("Done");
  EXPECT_TRUE(DecoderJobs.isEmpty());
  // Sealed, given up with nothing lost (a stop): queued whole at once.
  results.FollowEnded(second->Id, {});
  const auto secondWhole = DecoderJobs.takeFirst();
  ASSERT_TRUE(secondWhole);
  EXPECT_FALSE(secondWhole->Follows);
  EXPECT_EQ(secondWhole->FileId, second->Id);
  consistent();
}

// A followed file's download goes on while parts are fetched or due in a
// served collection; paused, or deleted, it does not.
TEST_F(Results, AFollowedFilesDownloadGoesOnUntilItIsPausedOrDeleted) {
  followWith(2, 50'000'000);
  QueueTreeNode *c = addCollection(model, "p", 1, 3, 1000);
  QueueTreeNode *file = c->child(0);
  fetch("Done");
  ASSERT_EQ(follows.count(), 1);
  results.RefreshFollows();
  EXPECT_TRUE(follows.isActive(file->Id));
  model.PauseFile(file);
  results.RefreshFollows();
  EXPECT_FALSE(follows.isActive(file->Id));
  model.ResumeFile(file);
  results.RefreshFollows();
  EXPECT_TRUE(follows.isActive(file->Id));
  model.PauseResumeCollection(c, true, false);
  results.RefreshFollows();
  EXPECT_FALSE(follows.isActive(file->Id));
  model.PauseResumeCollection(c, false, false);
  results.RefreshFollows();
  EXPECT_TRUE(follows.isActive(file->Id));
  const QString id = file->Id;
  model.DeleteFileById(id);
  results.RefreshFollows();
  EXPECT_FALSE(follows.isActive(id));
}

TEST_F(Results, WithoutTheCacheNoFileIsFollowed) {
  followWith(3, 0);
  QueueTreeNode *file = addCollection(model, "n", 1, 2, 1000)->child(0);
  fetch("Done");
  EXPECT_TRUE(DecoderJobs.isEmpty());
  fetch("Done");
  const auto job = DecoderJobs.takeFirst();
  ASSERT_TRUE(job);
  EXPECT_FALSE(job->Follows);
  EXPECT_EQ(job->FileId, file->Id);
  EXPECT_EQ(follows.count(), 0);
}

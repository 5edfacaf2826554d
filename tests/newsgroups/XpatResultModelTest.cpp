// XPAT overview lines merged into result rows, their links to queued files
// of the same item key and their status texts.
#include "newsgroups/XpatResultModel.h"

#include "../engine/QueueTestSupport.h"
#include "engine/nntp/TaskRecords.h"
#include "engine/queue/QueueModel.h"
#include "foundation/JobQueue.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

// Overview lines go into XpatResultModel one at a time, and the rows that come out are checked.
// Parts of one post share a row, while a line that can't be used adds none. The fixture joins the
// model to a QueueModel, whose clock gives the ages and whose files are linked to rows by item
// key. updatexpatlist takes its lines from a JobQueue instead. The status cases need no lines,
// since StatusText works from the fields of a row alone.
const QString Group = QStringLiteral("alt.binaries.test");

// Builds the tab-separated fields in overview order: number, subject, poster, date, message id,
// references, bytes, lines. The two tabs in a row are the empty references field; without it the
// byte count would land one field too early.
QString overview(const QString &subject, const QString &id, qint64 bytes,
                 const QString &date = QStringLiteral("Tue, 15 Dec 2026 10:00:00 +0000")) {
  return QStringLiteral("1\t%1\tposter@example.invalid\t%2\t<%3>\t\t%4\t10")
      .arg(subject, date, id)
      .arg(bytes);
}

class XpatRows : public ::testing::Test {
protected:
  TOptions options;
  QueueModel queue;
  XpatResultModel rows{&queue, options};
  bool add(const QString &line) { return rows.addOverviewLine(line, Group); }
};

TEST_F(XpatRows, PartsOfOnePostMergeIntoOneRow) {
  ASSERT_TRUE(add(overview("x (1/2)", "a@b", 100)));
  ASSERT_TRUE(add(overview("x (2/2)", "c@d", 50)));
  ASSERT_EQ(rows.rowCount(), 1);
  const TXPATResultData &r = *rows.row(0);
  // The counter is cut from the subject, so "x (1/2)" and "x (2/2)" both come down to "x" and meet
  // in one row of 100 + 50 bytes.
  EXPECT_EQ(r.Subject, QStringLiteral("x"));
  EXPECT_EQ(r.FoundText, QStringLiteral("2/2"));
  EXPECT_EQ(r.Bytes, 150);
  EXPECT_FALSE(r.Incomplete);
  EXPECT_EQ(r.MessageIds, (QList<QByteArray>{"a@b", "c@d"}));
  EXPECT_EQ(r.Group, Group);
  EXPECT_EQ(r.Poster, QStringLiteral("poster@example.invalid"));
  EXPECT_EQ(r.Key.size(), 32);
  // A repeated part changes nothing.
  ASSERT_TRUE(add(overview("x (1/2)", "other@id", 999)));
  EXPECT_EQ(rows.rowCount(), 1);
  EXPECT_EQ(rows.row(0)->Bytes, 150);
  EXPECT_EQ(rows.row(0)->MessageIds.first(), QByteArray("a@b"));
}

TEST_F(XpatRows, LonePartLeavesTheOtherSlotsEmpty) {
  ASSERT_TRUE(add(overview("y (3/5)", "p3@x", 70)));
  const TXPATResultData &r = *rows.row(0);
  EXPECT_EQ(r.FoundText, QStringLiteral("1/5"));
  EXPECT_TRUE(r.Incomplete);
  EXPECT_EQ(r.HaveFlags, (QList<bool>{false, false, true, false, false}));
  EXPECT_EQ(r.MessageIds, (QList<QByteArray>{"", "", "p3@x", "", ""}));
  // Parts not found carry a size of 1, not 0. Code that adds up these sizes must check HaveFlags
  // first, or this row would come to 74 bytes instead of 70.
  EXPECT_EQ(r.PartSizes, (QList<qint64>{1, 1, 70, 1, 1}));
  EXPECT_EQ(XpatResultModel::StatusText(r), QStringLiteral("Incomplete"));
}

// A counter of 0/1 and a subject with no counter both count as a complete single part. The second
// "plain subject" line is therefore a repeat of part 1: it is accepted, but adds no row, and the
// first message id stays.
TEST_F(XpatRows, SinglePostsAndCounterlessSubjects) {
  ASSERT_TRUE(add(overview("post (0/1)", "z@x", 10)));
  ASSERT_TRUE(add(overview("plain subject", "q@x", 20)));
  ASSERT_TRUE(add(overview("plain subject", "q2@x", 20)));
  ASSERT_EQ(rows.rowCount(), 2);
  EXPECT_EQ(rows.row(0)->FoundText, QStringLiteral("1/1"));
  EXPECT_EQ(rows.row(1)->FoundText, QStringLiteral("1/1"));
  EXPECT_EQ(rows.row(1)->MessageIds, QList<QByteArray>{"q@x"});
}

// Ages count on the queue's clock, far from the machine's own: when a row is
// made, at each ageing, and an unreadable date is the clock's now.
TEST_F(XpatRows, AgesFollowTheQueuesClock) {
  ManualClock clock{QDateTime(QDate(2031, 6, 1), QTime(12, 0))};
  queue.setClock(clock);
  const qint64 hour = 3600;
  // The ages a day later are 26, 96 and 24 hours. 26 hours reads 1.0d although it is nearly 1.1
  // days, so the text is not rounded up, and exactly 24 hours is already given in days.
  const struct {
    const char *subject;
    QString date;
    const char *made;
    const char *dayLater;
  } cases[] = {
      {"two hours", clock.now().addSecs(-2 * hour).toString(Qt::RFC2822Date), "2.0h", "1.0d"},
      {"three days", clock.now().addSecs(-72 * hour).toString(Qt::RFC2822Date), "3.0d", "4.0d"},
      {"unreadable", QStringLiteral("garbage"), "0m", "1.0d"},
  };
  for (const auto &k : cases) {
    ASSERT_TRUE(add(overview(QString::fromLatin1(k.subject), QStringLiteral("id@x"), 10, k.date)));
  }
  // If two of the lines had merged, the ages below would no longer match the cases by position.
  ASSERT_EQ(rows.rowCount(), int(std::size(cases)));
  const auto ages = [&] {
    QStringList texts;
    for (int i = 0; i < rows.rowCount(); ++i) {
      texts << rows.row(i)->AgeText;
    }
    return texts.join(' ').toStdString();
  };
  QStringList made;
  QStringList dayLater;
  for (const auto &k : cases) {
    made << QString::fromLatin1(k.made);
    dayLater << QString::fromLatin1(k.dayLater);
  }
  EXPECT_EQ(ages(), made.join(' ').toStdString());
  // The clock moves in milliseconds, while hour is in seconds, hence the factor of 1000. The rows
  // hold their age as text, so XPATage has to run before the new time shows.
  clock.advance(24 * hour * 1000);
  rows.XPATage();
  EXPECT_EQ(ages(), dayLater.join(' ').toStdString());
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct BadLine {
  const char *name;
  QString line;
};

// XpatRows is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class XpatBadLines : public XpatRows, public ::testing::WithParamInterface<BadLine> {};

TEST_P(XpatBadLines, AreRefusedWithAReasonAndChangeNothing) {
  QString why;
  EXPECT_FALSE(rows.addOverviewLine(GetParam().line, Group, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(rows.rowCount(), 0);
}

// Each line breaks one rule: four fields are too few for a byte count, "lots" is no number, and -5
// is below zero. The last is well formed, but a row keeps a slot for each part of its total, so
// 50,000,000 parts is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, XpatBadLines,
    ::testing::Values(
        BadLine{"too_few_fields", QStringLiteral("1\tsubject\tfrom\tdate")},
        BadLine{"bytes_not_a_number", QStringLiteral("1\ts (1/2)\tf\td\t<i>\t\tlots\t1")},
        BadLine{"negative_bytes", QStringLiteral("1\ts\tf\td\t<i>\t\t-5\t1")},
        BadLine{"part_total_beyond_belief", overview("huge (1/50000000)", "h@x", 10)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(XpatRows, ABadLineEndsThePassAndTheRestWait) {
  JobQueue<TXoverResult> results;
  results.push({overview("a (1/1)", "1@x", 5), Group});
  results.push({QStringLiteral("broken"), Group});
  results.push({overview("b (1/1)", "2@x", 5), Group});
  // The first pass adds "a", takes the broken line off the queue and stops, which leaves "b". The
  // return value counts the lines added, so the second pass also gives 1.
  EXPECT_EQ(rows.updatexpatlist(results), 1);
  EXPECT_EQ(results.count(), 1);
  EXPECT_EQ(rows.updatexpatlist(results), 1);
  EXPECT_EQ(rows.rowCount(), 2);
}

TEST_F(XpatRows, ARowOfAQueuedFileShowsItAndClearUnlinksIt) {
  QueueTreeNode *coll = queuetest::addCollection(queue, QStringLiteral("c"), 0, 0);
  auto file = queuetest::makeFile(QStringLiteral("movie.mkv"), 2);
  QueueTreeNode *queued = queue.AppendFile(coll, std::move(file));
  // The subject without its counter equals the file's name, so both get the same item key. Adding
  // the line is enough to link them, with no further call.
  ASSERT_TRUE(add(overview("movie.mkv (1/2)", "m1@x", 100)));
  TXPATResultData *r = rows.row(0);
  EXPECT_EQ(r->ItemKey, queued->ItemKey);
  EXPECT_TRUE(r->InQueue);
  EXPECT_EQ(queued->XPATNode, r);
  EXPECT_EQ(queue.XPATIndex.Find(r->ItemKey), r);
  EXPECT_EQ(XpatResultModel::StatusText(*r), QStringLiteral("Queued"));
  // The queue's own calls keep the row current: decoding, then decoded.
  queued->Percent = 40;
  rows.UpdateXPATNodeStatus(queued, r, true, false, true);
  EXPECT_EQ(XpatResultModel::StatusText(*r), QStringLiteral("Decoding 40%"));
  rows.UpdateXPATNodeStatus(queued, r, false, true, false);
  // The file's Percent is still 40, but with the row out of the queue the percentage is no longer
  // shown.
  EXPECT_EQ(XpatResultModel::StatusText(*r), QStringLiteral("Downloaded"));
  // The file outlives the rows, so its pointer and the index entry must be dropped with them, or
  // both would lead to a row that no longer exists.
  rows.clear();
  EXPECT_EQ(queued->XPATNode, nullptr);
  EXPECT_EQ(queue.XPATIndex.Find(queued->ItemKey), nullptr);
}

// A percent of -1 stands for no known progress. The flags come in the order the status test copies
// them into a row.
struct StatusCase {
  int percent;
  bool finished, downloaded, inQueue, before, incomplete;
  const char *text;
};

class XpatStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(XpatStatus, FollowsThePrecedence) {
  const StatusCase &c = GetParam();
  TXPATResultData r;
  r.Percent = c.percent;
  r.Finished = c.finished;
  r.Downloaded = c.downloaded;
  r.InQueue = c.inQueue;
  r.DownloadedBefore = c.before;
  r.Incomplete = c.incomplete;
  EXPECT_EQ(XpatResultModel::StatusText(r), QString::fromUtf8(c.text));
}

// The cases run from the strongest state to the weakest, and several set weaker flags as well to
// prove the order. With Finished, InQueue, DownloadedBefore and Incomplete all set, the text is
// "Decoding"; without Finished it is "Queued", and without InQueue too it is "Downloaded".
INSTANTIATE_TEST_SUITE_P(
    Cases, XpatStatus,
    ::testing::Values(StatusCase{12, false, true, true, false, false, "12%"},
                      StatusCase{7, true, false, true, false, false, "Decoding 7%"},
                      StatusCase{-1, true, false, true, true, true, "Decoding"},
                      StatusCase{-1, false, false, true, true, true, "Queued"},
                      StatusCase{-1, false, false, false, true, true, "Downloaded"},
                      StatusCase{-1, false, false, false, false, true, "Incomplete"},
                      StatusCase{-1, false, false, false, false, false, "OK"}));

} // namespace

// The jobs a search and a list fetch queue for the workers, and an abort
// that removes only the search.
#include "newsgroups/XpatSearch.h"

#include "engine/nntp/DownloadQueues.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/TaskHandout.h"

#include <gtest/gtest.h>

namespace {

// XpatSearch puts its jobs into the shared DownloadQueues, and the tests read them back instead of
// running any worker. A search becomes one XPAT job in SpecialJobs, where list fetches wait too,
// and its matches arrive in XoverJobs. Only one search runs at a time, until abort() ends it. The
// search also shares its button state with the TaskHandout, so queues and handout are declared
// before it.
class XpatSearchJobs : public ::testing::Test {
protected:
  // Copies the waiting jobs in order while the lock is held, so a test can compare the whole queue
  // without taking anything from it.
  std::vector<TSpecialJob> jobs() {
    return queues.SpecialJobs.withLock(
        [](std::deque<TSpecialJob> &d) { return std::vector<TSpecialJob>(d.begin(), d.end()); });
  }

  DownloadQueues queues;
  QueueModel queue;
  TaskHandout handout{queue, queues};
  XpatSearch search{queues, handout.XPATButtons, nullptr};
};

struct JobCase {
  const char *name;
  XpatSearch::Request request;
  TSpecialJob job;
};

class XpatSearchJob : public XpatSearchJobs, public ::testing::WithParamInterface<JobCase> {};

TEST_P(XpatSearchJob, QueuesTheSixFields) {
  ASSERT_TRUE(search.search(GetParam().request));
  EXPECT_EQ(jobs(), std::vector<TSpecialJob>{GetParam().job});
  EXPECT_TRUE(search.running());
  EXPECT_TRUE(search.abortEnabled());
}

// The request's three flags are wildmat, case and poster. The last two fields are a count of
// latest articles and a first article, where "0" means no limit and is sent as an empty field.
INSTANTIATE_TEST_SUITE_P(
    Cases, XpatSearchJob,
    ::testing::Values(JobCase{"zeros_send_empty_range_fields",
                              {"alt.test", "foo", false, true, false, "0", "0"},
                              {"XPAT", "alt.test", "*foo*", "subject", "", ""}},
                      JobCase{"poster_with_last_count",
                              {"alt.test", "Bob", false, false, true, "500", "0"},
                              {"XPAT", "alt.test", "*[Bb][Oo][Bb]*", "from", "500", ""}},
                      JobCase{"wildmat_from_an_article",
                              {"alt.test", "*a?b*", true, false, false, "0", "7000"},
                              {"XPAT", "alt.test", "*a?b*", "subject", "", "7000"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(XpatSearchJobs, NothingWithoutAGroupOrTextOrWhileRunning) {
  EXPECT_FALSE(search.search({"", "foo", false, false, false, "0", "0"}));
  EXPECT_FALSE(search.search({"alt.test", "", false, false, false, "0", "0"}));
  EXPECT_TRUE(jobs().empty());
  ASSERT_TRUE(search.search({"alt.test", "a", false, false, false, "0", "0"}));
  // The refused search must leave no job behind, so the queue still holds just the one for "a".
  EXPECT_FALSE(search.search({"alt.test", "b", false, false, false, "0", "0"}));
  EXPECT_EQ(jobs().size(), 1u);
}

TEST_F(XpatSearchJobs, AbortRemovesOnlyTheSearchAndItsMatches) {
  // Queued ahead of the search in the same queue, so abort() has to pick out the XPAT job rather
  // than empty the queue.
  search.fetchGroups();
  ASSERT_TRUE(search.search({"alt.test", "a", false, false, false, "0", "0"}));
  queues.XoverJobs.push({QStringLiteral("alt.test"), 5, 1});
  search.abort();
  EXPECT_EQ(jobs(), std::vector<TSpecialJob>{TSpecialJob::getGroups()});
  EXPECT_EQ(queues.XoverJobs.count(), 0);
  EXPECT_FALSE(search.running());
  EXPECT_FALSE(search.abortEnabled());
  // The waiting list fetch is handed out next.
  QStringList task;
  handout.GTask(task);
  EXPECT_EQ(task.value(0), QStringLiteral("GetGroups"));
}

// No search was started here, yet abort() still drops matches left in XoverJobs.
TEST_F(XpatSearchJobs, AbortWithNothingWaitingEmptiesTheMatches) {
  queues.XoverJobs.push({QStringLiteral("alt.test"), 5, 1});
  search.abort();
  EXPECT_EQ(queues.XoverJobs.count(), 0);
  EXPECT_TRUE(jobs().empty());
}

} // namespace

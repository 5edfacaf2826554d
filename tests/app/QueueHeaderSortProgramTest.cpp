// The queue list's header in the running program: clicks on a column sort
// the collections ascending, descending, and then bring back the order the
// user had given them (a move to the top among it); a collection added while
// the list is sorted takes, once unsorted, the place the queue gives a new
// collection (the end, or the top with "Add NZB to top"). An NZB imported
// while the filter box holds words shows only when it matches them.
#include "ProgramFixture.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/ui/FilterLineEdit.h"
#include "support/GeneratedPosting.h"

#include <QAction>
#include <QHeaderView>

namespace {

struct SortCase {
  const char *name;
  bool addToTop;
  QStringList unsortedAfterAdding; // the user's order with the new one
};

class QueueHeaderSort : public ProgramFixture, public ::testing::WithParamInterface<SortCase> {
protected:
  QueueModel &queue() { return runtime->engine().queue(); }

  void add(const QString &name) {
    testsupport::GeneratedPosting posting;
    posting.seed = quint32(name.size());
    posting.fileSize = 2000;
    posting.partSize = 1000;
    posting.name = name.toStdString() + ".bin";
    const QString nzb = home.filePath(name + ".nzb");
    QFile file(nzb);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(
        testsupport::generatedNzb({posting}, "alt.binaries.zendrik.test")));
    file.close();
    const int before = queue().collectionCount();
    runtime->engine().importEntry()->QueueOneNzb(nzb, QString(), QString());
    ASSERT_TRUE(spinUntil([&] { return queue().collectionCount() == before + 1; }, 10000));
  }

  QStringList names() {
    QStringList out;
    for (int i = 0; i < queue().collectionCount(); ++i) {
      out << queue().collection(i)->Name;
    }
    return out;
  }
  // The names as the list shows its rows.
  QStringList shownNames() {
    QAbstractItemModel *model = window->queueView()->tree()->model();
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i) {
      out << model->index(i, QueueModel::ColSubject).data().toString();
    }
    return out;
  }

  // A click with the mouse on the name column's header.
  void clickNameHeader() {
    DownTree *tree = window->queueView()->tree();
    tree->clearSelection();
    QHeaderView *header = tree->header();
    const QPoint at(header->sectionViewportPosition(QueueModel::ColSubject) + 20,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
  }
};

TEST_P(QueueHeaderSort, ClicksCycleAscendingDescendingAndTheUsersOrder) {
  writeServers(1, {1});
  writeSettings(QByteArray("[Basic]\r\nAllowRootnodesSort=1\r\nAddNZBToTop=") +
                (GetParam().addToTop ? "1" : "0") + "\r\n[UIMisc]\r\nPromptForName=0\r\n");
  start();
  Options.Delete = false;
  for (const char *name : {"bravo", "alpha", "delta"}) {
    ASSERT_NO_FATAL_FAILURE(add(QString::fromLatin1(name)));
  }
  // The user's order: delta moved to the top.
  const int delta = int(names().indexOf("delta"));
  ASSERT_GE(delta, 0) << qPrintable(names().join(", "));
  window->queueView()->tree()->selectNodes({queue().collection(delta)});
  window->queueView()->action(QStringLiteral("DQ_movetotopbutton"))->trigger();
  const QStringList users = names();
  ASSERT_EQ(users.first(), "delta") << qPrintable(users.join(", "));
  ASSERT_NE(users, QStringList({"alpha", "bravo", "delta"}));

  clickNameHeader();
  EXPECT_EQ(names(), QStringList({"alpha", "bravo", "delta"}));
  EXPECT_EQ(shownNames(), names());
  clickNameHeader();
  EXPECT_EQ(names(), QStringList({"delta", "bravo", "alpha"}));
  clickNameHeader();
  EXPECT_EQ(names(), users);
  EXPECT_EQ(shownNames(), users);

  // Sorted again, and a collection added meanwhile.
  clickNameHeader();
  ASSERT_EQ(names(), QStringList({"alpha", "bravo", "delta"}));
  ASSERT_NO_FATAL_FAILURE(add(QStringLiteral("charlie")));
  clickNameHeader();
  clickNameHeader();
  QStringList expected = GetParam().unsortedAfterAdding;
  EXPECT_EQ(names(), expected) << "the user's order was " << qPrintable(users.join(", "));
  EXPECT_EQ(shownNames(), expected);
  EXPECT_TRUE(queue().CheckIndex());
  runtime->terminate();
}

INSTANTIATE_TEST_SUITE_P(
    Program, QueueHeaderSort,
    ::testing::Values(SortCase{"AddedAtTheEnd", false, {"delta", "bravo", "alpha", "charlie"}},
                      SortCase{"AddedAtTheTop", true, {"charlie", "delta", "alpha", "bravo"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The import adds its collection to the queue; the list itself applies the
// filter of its last run to the new rows.
class QueueFilterOnImport : public QueueHeaderSort {
protected:
  bool shown(const QString &name) {
    DownTree *tree = window->queueView()->tree();
    for (int i = 0; i < queue().collectionCount(); ++i) {
      if (queue().collection(i)->Name == name) {
        const QModelIndex row = queue().indexForNode(queue().collection(i));
        return !tree->isRowHidden(row.row(), row.parent());
      }
    }
    return false;
  }
};

TEST_F(QueueFilterOnImport, AnImportedCollectionFollowsTheFiltersWords) {
  writeServers(1, {1});
  writeSettings("[UIMisc]\r\nPromptForName=0\r\n");
  start();
  ASSERT_NO_FATAL_FAILURE(add(QStringLiteral("alpha")));
  DownloadQueueView *view = window->queueView();
  view->FilterMode = 23; // collection names
  view->filterEdit()->setText(QStringLiteral("alp"));
  view->OnFiltertimerTimer();
  EXPECT_TRUE(shown(QStringLiteral("alpha")));
  ASSERT_NO_FATAL_FAILURE(add(QStringLiteral("bravo")));
  ASSERT_NO_FATAL_FAILURE(add(QStringLiteral("alpine")));
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown(QStringLiteral("bravo")));
  EXPECT_TRUE(shown(QStringLiteral("alpine")));
  view->downtoolfiltereditDblClick(); // shows all again
  view->OnFiltertimerTimer();
  EXPECT_TRUE(shown(QStringLiteral("bravo")));
  runtime->terminate();
}

} // namespace
